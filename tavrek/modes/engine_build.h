#pragma once
// Build from an engine mode: what the Tinker, MOPAC and Firefly modes do around the build mode.

struct EngineBuild {
  bool copy_back = true;   // the drawn coordinates written back into the model first
  bool mark_entry = true;  // ccpr word 77 set to 1 before the build mode
};

// Refreshes the job, installs the build mode's menu and toolbar (40017, 40043 and 40063
// disabled), runs the build mode, then puts the job at the top of the recent jobs; a model the
// build mode changed loses its spin log, and ccpr word 18 records that the model changed.
void build_from_engine_mode(EngineBuild how = {});
