#pragma once
// The job structure file <job>.XYZ, the canonical form of the model: a Tinker-style coordinate
// file whose title carries the atom count, the job name, the total charge and the multiplicity.
#include "model/model.h"
#include "platform/host/host.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// One line of the job structure record, read by the same rules wherever such a record is read
// (the job file, Tinker's frames). The title: the atom count "(I6)"; false when it does not read.
bool read_atom_count(std::string_view title, int& count);
// An atom line: "(I6,2X,A4,F11.6,2F12.6)", the number, label, x, y, z; after column 47 the MM3
// type and the neighbours, blank-separated integers, where an item that is not an integer ends
// the list. The label is as written (its case unchanged); the neighbours are not checked
// against the atoms of the record.
struct AtomLine {
  int number = 0;
  Label label{};
  float x = 0, y = 0, z = 0;
  std::array<int, 1 + max_neighbours> items{};  // the type, then the neighbours; 0 past `count`
  int count = 0;                                // items read
  bool crowded = false;  // more items than `items` holds: the first ones are kept
  std::span<const int> neighbours() const {
    return std::span<const int>(items).subspan(1, static_cast<size_t>(std::max(count - 1, 0)));
  }
};
// False when the number or a coordinate does not read or a coordinate is not finite.
bool read_atom_line(std::string_view line, AtomLine& atom);

// Reads <job>.XYZ of the current job in the current folder into srot, sdevic and bonds;
// 1 read, 2 cannot open, 0 bad or short file (the model is then left without atoms).
int ofile();
// Why the last ofile did not give 1 (file name, line and cause); empty after a good read.
const std::string& ofile_problem();
// Copies `file` over the job structure file and reads it with `read` (the program's reader,
// 1 when read). When it does not read, the job structure file and the model are put back as
// they were (read again) and `problem` says why.
bool take_structure(const std::string& file, const std::function<int()>& read,
                    std::string& problem);
// True when the last ofile of the current job found its file present but unreadable. Such a
// file is never replaced by wfile, so the caller can refuse the job and nothing is lost.
bool job_unreadable();

// Writes all job files: <job>.XYZ, replaced through a temporary file so that a failed write
// leaves the old file whole, then the companion files. False when the file was not written: a
// coordinate that does not fit, an unreadable job file, a failed write. The message comes once
// in a run of failures; the next one after a save or a read of the job.
bool wfile();
// True after a failed write of the job structure file until a write or a read succeeds: the
// model in memory is then newer than its file.
bool model_unsaved();

// The files of a job that this run wrote itself, by their full paths: a job left without atoms
// loses these without a question. note_written takes a file just written, written_this_run
// asks about one; both name it relative to the current folder (or by a full path).
void note_written(std::string_view name);
bool written_this_run(std::string_view name);

// The .XYZ part of wfile: <job>.XYZ of the current job, never over a job file that the last
// ofile found unreadable.
bool wfile_xyz();

// Writes the current model as the job structure file `name` of the current folder (a name,
// never a path) under the title line, replaced through a temporary file. False, with a
// message, when a field does not fit its columns or the write fails; the old file is then left
// as it was.
bool write_xyz(std::string_view name, std::string_view title);
// The title line wfile writes: the atom count, the job name, "chamul", charge and multiplicity.
std::string xyz_title();

// Files are replaced through a temporary file and a rename (see the host layer). Every file of
// the job folder is written this way, so a symbolic link in its place is replaced by a file of
// the folder and never followed, and a failed write leaves the old file.
using host::replace_file;
// The file `from` copied whole over `to` through replace_file. False when `from` cannot be
// read or `to` cannot be written (`to` is then as it was).
bool copy_job_file(std::string_view from, std::string_view to);
// The records of `text` ('\n'-ended) added after the last record of `path`, whose last record
// is ended first when it lacks its line end: the old contents and the new go to a temporary
// file, which replaces the old one. A missing file is created. False when the file cannot be
// read or written (it is then as it was).
bool append_job_file(std::string_view path, std::string_view text);

// Copies x, y, z of slot i into the box-point slot 2610 + k and counts the box point in word 41.
void celxyz(int k, int i, Arr2<float, max_slots, 6>& rec, Arr1<float, 128>& settings);
