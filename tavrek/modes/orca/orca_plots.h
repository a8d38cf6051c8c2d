#pragma once
// The ORCA mode's Properties: the UV-visible, IR and Raman plots and the vibration animation
// from orca_pltvib's frames.
#include <span>
#include <string>


// Plot UVvisible: <job>_UV.LST broadened with the profile g into <job>_UVvis.LST and
// <job>_UVvis.png, the plot left on the main window. Without the list, says why.
void plot_uv_visible(std::span<const float, 40> g);

// Plot IR (kind 1) and Plot Raman (else): <job>_IR.LST or <job>_RA.LST, frequencies times
// `scale`, into the job log, <job>_IR.png or <job>_Raman.png and <job>_irspec.lst or
// <job>_raspec.lst, the plot left on the main window. A negative frequency stops it after the
// job-log lines: no picture, no curve file.
void plot_ir_raman_spectrum(float scale, const std::string& job, int kind);

// Animate IR (kind 1, two passes) and Animate Raman (else, three passes): a vibration chosen in
// dialog 117 played from its frame file, again until Cancel; the coordinates are put back
// after every animation and whenever one cannot be played.
void animate_vibration(int kind);
