#pragma once
// The emphasis list <job>.FSA as the viewer reads it at start-up: "EMPHASISE THE FIRST n"
// records emphasise atoms 1..n; comments ("REM") are skipped; any other record ends the read.
namespace vixo {

// Applies the list of the viewer's job when it exists in the current folder.
void read_emphasis_list();

}  // namespace vixo
