#pragma once
// The job structure file <job>.XYZ, the canonical form of the model: a Tinker-style coordinate
// file whose title carries the atom count, the job name, the total charge and the multiplicity.
#include "model/model.h"
#include "platform/host/host.h"

#include "model/linefile.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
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
  bool type_too_wide = false;  // the type is a whole number beyond an int: the line is refused
  std::span<const int> neighbours() const {
    return std::span<const int>(items).subspan(1, static_cast<size_t>(std::max(count - 1, 0)));
  }
};
// False when the number or a coordinate does not read, a coordinate is not finite or the type is
// beyond an int (a neighbour beyond an int is kept as the largest int, which no atom has).
bool read_atom_line(std::string_view line, AtomLine& atom);

// What the title line of a job structure file says: the atom count (columns 1-6) and the
// keywords at its very end, in any case: "charge" and the charge in four columns, or "chamul"
// with the charge and the multiplicity in four columns each.
struct XyzTitle {
  int count = 0;
  std::optional<int> charge, multiplicity;
  std::string ignored;  // "<file> line 1: ..." when a keyword's field holds no whole number
};

// A job structure file read by the job reader's rules and with its messages: the title, the atom
// lines, then what follows them. The job itself and another job merged into it are both read
// through this, so that a line means the same wherever it is read.
class XyzReader {
public:
  // `path` as the host names it (resolve() it first); `shown` names the file in the messages.
  XyzReader(const std::string& path, std::string& buffer, std::string shown);
  bool is_open() const { return in_.is_open(); }
  // The title; false when there is none, or its count does not read or is negative.
  bool title(XyzTitle& t);
  // The next of the `count` atom lines; false when the file ends before it or it does not read.
  bool atom(AtomLine& a, int count);
  // The lines after the atom lines that read as atom lines: atoms that the title does not count
  // (a comment or a blank line after the atoms is no atom).
  int lines_left();
  // Why the last step failed: "<file> line <n>: <cause>"; fail() sets it and gives false.
  const std::string& problem() const { return problem_; }
  bool fail(const std::string& why);

private:
  LineFile in_;
  std::string shown_, problem_;
  int atoms_ = 0;  // atom lines read
};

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
// A job structure file that holds more atom lines than its title counts: ofile reads the atoms
// the title counts, and wfile never replaces the file (which would drop the other lines) until
// the user agrees (agree_to_shorten). `held` is 0 when the last ofile found no such lines.
struct LinesBeyond {
  int counted = 0, held = 0;
};
const LinesBeyond& ofile_lines_beyond();
// What to tell the user of such a file: its name and both counts (of the last ofile's file).
std::string lines_beyond_text(std::string_view file, const LinesBeyond& counts);
std::string lines_beyond_text();
// The question a windowed program asks before it opens such a file (both counts, what a save
// does); on Yes it calls agree_to_shorten: the user agreed that the job file read last be
// rewritten with the atoms its title counts.
std::string shorten_question();
void agree_to_shorten();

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
// ofile found unreadable or holding atom lines beyond its count (unless agreed).
bool wfile_xyz();
// False, with wfile's message, when <job>.XYZ may not be replaced now (see wfile_xyz).
bool xyz_may_be_replaced();
// A save of the job's files that did not come about through wfile: the model is its file's again.
void note_saved();
// A failed save of that kind, told as wfile tells its own: once in a run of failures.
void tell_unsaved(std::initializer_list<std::string_view> lines);

// Writes the current model as the job structure file `name` of the current folder (a name,
// never a path) under the title line, replaced through a temporary file. False, with `problem`
// (file, line and cause), when a field does not fit its columns or the write fails; the old
// file is then left as it was.
bool write_xyz(std::string_view name, std::string_view title, std::string& problem);
// The same as text: atoms first..last of the model numbered from 1, their neighbours within
// that range renumbered alike (the others left out), under `title`; `at`, when given, gives an
// atom's coordinates in place of the model's. False with `problem` when a field does not fit.
using AtomPlace = std::function<void(int atom, float& x, float& y, float& z)>;
bool xyz_text(std::string_view name, std::string_view title, int first, int last,
              std::string& out, std::string& problem, const AtomPlace& at = {});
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
