#pragma once
// The job structure file <job>.XYZ, the canonical form of the model: a Tinker-style coordinate
// file whose title carries the atom count, the job name, the total charge and the multiplicity.
#include "core/model.h"

#include <string>
#include <string_view>

// Reads <job>.XYZ of the current job in the current folder into srot, sdevic and bonds;
// 1 read, 2 cannot open, 0 bad or short file (the model is then left without atoms).
int ofile();
// Why the last ofile did not give 1 (file name, line and cause); empty after a good read.
const std::string& ofile_problem();
// True when the last ofile of the current job found its file present but unreadable. Such a
// file is never replaced by wfile, so the caller can refuse the job and nothing is lost.
bool job_unreadable();

// Writes all job files: <job>.XYZ, replaced through a temporary file so that a failed write
// leaves the old file whole, then the companion files. False, with a message, when the file
// was not written: a coordinate that does not fit, an unreadable job file, a failed write.
bool wfile();

// One atom line of the job structure file, without its line end.
std::string xyz_atom_line(int i);
// The whole file for the current model with the given title line.
std::string xyz_text(std::string_view title);

// Replaces a file with the content through a temporary file beside it and a rename, checking
// every write; on failure the old file is left as it was and `problem` says why.
bool replace_file(std::string_view path, std::string_view content, std::string& problem);

// Copies x, y, z of slot i into the box-point slot 2610 + k and counts the box point in word 41.
void celxyz(int k, int i, Arr2<float, max_slots, 6>& rec, Arr1<float, 128>& settings);
