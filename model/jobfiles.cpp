#include "model/jobfiles.h"

#include "model/connect.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "model/names.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A text file of '\n'-ended records, replaced through a temporary file when it is closed. The
// records gather in a buffer that is kept for the next file, and the file is written in one go.
class TextOut {
public:
  // No path: the records are only gathered (text()).
  explicit TextOut(std::string_view path) : path_(path.empty() ? std::string() : host::target(path)) {
    if (!spare().empty()) {
      buf_ = std::move(spare().back());
      spare().pop_back();
    }
    buf_.clear();
  }
  ~TextOut() { close(); }
  // Writes the file now (once); false when it could not be written whole.
  bool close() {
    if (closed_) return written_;
    closed_ = true;
    written_ = !path_.empty() && replace_file(path_, buf_);
    spare().push_back(std::move(buf_));
    return written_;
  }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  void put(std::string_view record) {
    buf_ += record;
    buf_ += '\n';
  }
  // A record written with a format.
  void put(const textio::Format& format, std::initializer_list<textio::Value> values) {
    format.append(buf_, values);
    buf_ += '\n';
  }
  const std::string& text() const { return buf_; }
  // A record without its trailing blanks ("(A<n>)").
  void put_trimmed(std::string_view record) {
    put(record.substr(0, static_cast<size_t>(textio::trimmed_length(record))));
  }

private:
  static std::vector<std::string>& spare() {
    static std::vector<std::string> buffers;
    return buffers;
  }
  std::string path_;
  std::string buf_;
  bool closed_ = false, written_ = false;
};

// A job file in the current folder as a host path: "./" keeps a job name such as "c:x" from
// being taken for a drive path, which would lead outside the folder.
std::string here(std::string_view name) { return "./" + std::string(name); }

const char* const cell_line = "CELL 0.71069 1. 1. 1. 90. 90. 90.";

// The SFAC line: the distinct element symbols of the atoms, in order of first appearance, each
// in two columns followed by two blanks.
std::string sfac_line() {
  std::vector<std::array<char, 2>> seen;
  std::string line = "SFAC  ";
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const std::array<char, 2> sym = label_symbol(srot.LABEL[i]);
    if (std::find(seen.begin(), seen.end(), sym) != seen.end()) continue;
    seen.push_back(sym);
    line += sym[0];
    line += sym[1];
    line += "  ";
  }
  return line;
}

// One atom line of a SHELX-style file; `centre` writes a label starting "Cn" as "CEN".
void put_ins_atom(TextOut& out, int i, bool centre) {
  static const textio::Format format("(A4,'  1  ',3F9.4,' 11.0 ',F7.3)");
  Label l = srot.LABEL[i];
  if (centre && l[0] == 'C' && l[1] == 'n') l[1] = 'E', l[2] = 'N';
  // Single precision on purpose: the stored digits match what the other programs write.
  const float u = 0.05f * srot.REC(i, rec_col::radius);
  out.put(format, {label_text(l), srot.REC(i, rec_col::x), srot.REC(i, rec_col::y),
                   srot.REC(i, rec_col::z), u});
}

// One atom line of a movie frame.
void put_frame_atom(TextOut& out, const Label& l, int i) {
  static const textio::Format format("(A4,'  1  ',3F10.4,' 11.0 .05')");
  out.put(format, {label_text(l), srot.REC(i, rec_col::x), srot.REC(i, rec_col::y),
                   srot.REC(i, rec_col::z)});
}

void put_ins(TextOut& ins, std::string_view title, bool centre, bool latt) {
  ins.put_trimmed("TITL  " + std::string(title));
  ins.put(cell_line);
  if (latt) {
    ins.put("LATT -1");
    ins.put_trimmed(sfac_line());
  }
  ins.put("FVAR");
  for (int i = 1; i <= srot.NATOMS; ++i) put_ins_atom(ins, i, centre);
  ins.put("HKLF 4");
}

bool write_ins(std::string_view path, std::string_view title, bool centre, bool latt) {
  TextOut ins(path);
  put_ins(ins, title, centre, latt);
  return ins.close();
}

}  // namespace

std::string key_parameter_line() {
  return "parameters " + host::map_path(std::string(1, rot.drive) + ":\\tovb\\mm3");
}

bool write_default_key(std::string_view path) {
  if (!replace_file(path, key_parameter_line() + "\n#verbose\n")) return false;
  note_written(path);
  return true;
}

// The trajectory goes only when "Delete dynamics files on Exit" is ticked. Deleting it when the
// box is clear, and keeping it when ticked, would do the opposite of what the box says and lose
// a dynamics run the user chose to keep.
void wipef(const std::string& job, int delete_dyn, int answer) {
  if (delete_dyn == 1) {
    for (const char* p : {".0", ".1", ".2"}) host::remove_matching("", job + p);
    host::remove(job + ".dyn");
  }
  if (answer == 1) host::remove_matching("", "MV", ".INS");
}

std::string job_ins_text() {
  TextOut ins("");
  put_ins(ins, job_name(), true, true);
  return ins.text();
}

void wfile_companions(Companions who) {
  const bool modeller = who == Companions::Modeller;
  const std::string job = job_name();
  const std::string at = here(job);
  if (modeller && !host::exists(at + ".KEY")) write_default_key(at + ".KEY");

  show_status(4, textio::fmt("(I4)", {srot.NATOMS}));
  show_status(6, textio::fmt("(I4)", {srot.NBONDS}));

  const bool ins = write_ins(at + ".INS", job, true, modeller);
  // A single atom has no structure for the viewer to show.
  if (srot.NATOMS == 1)
    host::remove(at + ".INS");
  else if (ins)
    note_written(at + ".INS");

  // SYMMOL needs at least three atoms; an older input is then left as it was.
  if (srot.NATOMS > 2) {
    static const textio::Format symmol_atom("(A4,' 1',3F9.5)");
    TextOut symmol("SYMMOL.INP");
    symmol.put("  1.  1.  1.  90.  90.  90.");
    symmol.put(" 1 1 .300000 .300000");
    for (int i = 1; i <= srot.NATOMS; ++i)
      symmol.put(symmol_atom, {label_text(srot.LABEL[i]), srot.REC(i, rec_col::x),
                               srot.REC(i, rec_col::y), srot.REC(i, rec_col::z)});
  }

  if (!modeller) return;
  static const textio::Format tobrel_line("(A4,3F10.4)");
  TextOut tobrel("tobrel.lst");
  if (srot.NATOMS > 2)
    for (int i = 1; i <= srot.NATOMS; ++i)
      tobrel.put(tobrel_line, {label_text(srot.LABEL[i]), srot.REC(i, rec_col::x),
                               srot.REC(i, rec_col::y), srot.REC(i, rec_col::z)});
  // The cell axes as unit vectors close the list.
  tobrel.put(tobrel_line, {std::string_view("A1  "), 1.0f, 0.0f, 0.0f});
  tobrel.put(tobrel_line, {std::string_view("B1  "), 0.0f, 1.0f, 0.0f});
  tobrel.put(tobrel_line, {std::string_view("C1  "), 0.0f, 0.0f, 1.0f});
}

void winsf(std::string_view tag) {
  Label t = make_label(tag);
  TextOut mv(std::string("MV0") + t[2] + t[3] + ".INS");
  mv.put(std::string("TITL  ") + std::string(label_text(t)));
  mv.put(cell_line);
  mv.put("LATT -1");
  mv.put("FVAR");
  number_labels(std::span<Label>(&srot.LABEL[1], static_cast<size_t>(std::max(srot.NATOMS, 0))), true);
  for (int i = 1; i <= srot.NATOMS; ++i) put_frame_atom(mv, srot.LABEL[i], i);
  mv.put("HKLF 4");
}

void wfile2(int k) {
  static const char* const suffix[6] = {"XP", "XM", "YP", "YM", "ZP", "ZM"};
  if (k < 1 || k > 6) return;
  // Removing a connection moves the later neighbours up, so each atom's neighbours stay in
  // slots 1..count, which is all the writer reads.
  for (int n = 1; n <= std::min(workspace.marked_bond_count, max_marked_bonds); ++n)
    remove_connection(marked_bonds.pair(n, 1), marked_bonds.pair(n, 2));
  workspace.marked_bond_count = 0;
  lbond();

  const std::string name = job_name() + suffix[k - 1];
  std::string why;
  if (!write_xyz(name + ".XYZ", textio::fmt("(I6)", {srot.NATOMS}) + "  " + name, why)) {
    show_message(why);
    return;
  }
  write_ins(here(name) + ".INS", name, false, true);
}

void copy_ins_to_agl() {
  const std::string at = here(job_name());
  if (!host::exists(at + ".INS")) {
    host::remove(at + ".AGL");
    return;
  }
  std::string text, why = at + ".INS cannot be read";
  if (host::read_file(at + ".INS", text) && replace_file(at + ".AGL", text, why))
    note_written(at + ".AGL");
  else
    show_message({why, "The viewer's copy " + job_name() + ".AGL is left as it was."});
}

bool save_job_files(Companions who, const std::vector<std::pair<std::string, std::string>>& more) {
  if (!xyz_may_be_replaced()) return false;
  const bool modeller = who == Companions::Modeller;
  const std::string job = job_name();
  const std::string at = here(job);
  host::FileGroup group;
  std::vector<std::string> paths;
  std::string why;
  const auto put = [&](const std::string& path, std::string_view text) {
    paths.push_back(path);
    return group.put(path, text, why);
  };
  const auto failed = [&] {
    tell_unsaved({why, "The files of " + job + " are left as they were: the model is not saved."});
    return false;
  };
  std::string xyz;
  if (!xyz_text(job + ".XYZ", xyz_title(), 1, srot.NATOMS, xyz, why) || !put(at + ".XYZ", xyz))
    return failed();
  // A single atom has no structure for the viewer to show.
  if (srot.NATOMS != 1) {
    TextOut ins("");
    put_ins(ins, job, true, modeller);
    if (!put(at + ".INS", ins.text()) || !put(at + ".AGL", ins.text())) return failed();
  }
  if (modeller && !host::exists(at + ".KEY") &&
      !put(at + ".KEY", key_parameter_line() + "\n#verbose\n"))
    return failed();
  for (const auto& [path, text] : more)
    if (!put(path, text)) return failed();
  if (!group.commit(why)) return failed();
  for (const std::string& path : paths) note_written(path);
  if (srot.NATOMS == 1) {
    host::remove(at + ".INS");
    host::remove(at + ".AGL");
  }
  note_saved();
  show_status(4, textio::fmt("(I4)", {srot.NATOMS}));
  show_status(6, textio::fmt("(I4)", {srot.NBONDS}));
  return true;
}
