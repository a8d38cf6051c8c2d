#include "tools/quenda/orca_opt.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tools/common/fields.h"
#include "tools/common/files.h"

#include <algorithm>
#include <cmath>  // std::isfinite
#include <ostream>
#include <string_view>

namespace quenda {

namespace {

// Markers, with the first column (1-based) at which each stands in the listing.
struct Marker {
  constexpr Marker(int column, std::string_view marker)
      : col(column), text(marker), key(marker.find_first_not_of(' ')) {}
  int col;
  std::string_view text;
  std::size_t key;  // its first character that is not blank, tested first
};
constexpr Marker opt_run{24, "* Geometry Optimization Run"};
constexpr Marker natoms_key{1, "Number of atoms"};
constexpr Marker natoms_dots{41, "...."};
constexpr Marker cycle_mark{27, "GEOMETRY OPTIMIZATION CYCLE"};
constexpr Marker converged_mark{32, "THE OPTIMIZATION HAS CONVERGED"};
constexpr Marker final_mark{22, "FINAL ENERGY EVALUATION AT THE STATIONARY POINT"};
constexpr Marker table_mark{1, "          ----------------------|Geometry convergence|"};
constexpr Marker coordinates_heading{1, "CARTESIAN COORDINATES (ANGSTROEM)"};

constexpr int final_skip = 5;   // lines between the final-evaluation marker and its coordinates
constexpr int table_lines = 7;  // lines of a convergence table after its marker

// A listing line as the markers see it: cut to 120 columns (the blank padding never matches,
// as no marker ends in a blank).
std::string_view cut(std::string_view line) { return line.substr(0, std::min<std::size_t>(line.size(), line_width)); }

// The marker's first character that is not blank stands in its column of the line.
[[gnu::always_inline]] inline bool may_be(std::string_view line, const Marker& m) {
  const std::size_t from = static_cast<std::size_t>(m.col - 1);
  return line.size() >= from + m.text.size() && line[from + m.key] == m.text[m.key];
}

[[gnu::always_inline]] inline bool at(std::string_view line, const Marker& m) {
  return may_be(line, m) && line.substr(static_cast<std::size_t>(m.col - 1), m.text.size()) == m.text;
}

// The markers looked for on every line while no block, table or final geometry is being read;
// a line that may hold none of them is only counted.
[[gnu::always_inline]] inline bool may_mark(std::string_view line) {
  return may_be(line, natoms_key) || may_be(line, table_mark) || may_be(line, final_mark) ||
         may_be(line, opt_run) || may_be(line, cycle_mark) || may_be(line, converged_mark);
}

// The line cut or blank padded to 120 columns, as the numbers and coordinates are read from it
// and the tables copied.
void padded(std::string_view line, std::string& rec) {
  rec.assign(cut(line));
  rec.resize(line_width, ' ');
}

// A file of the current folder named literally: "./" keeps a name such as "c:x" from reading as
// a drive path.
std::string here(const std::string& name) { return "./" + name; }

std::string where(const std::string& file, long index) {
  return file + " line " + std::to_string(index + 1);
}

// The number after a marker: the columns up to the marker's end are blanked and the rest of the
// line is read free format.
bool number_after(std::string_view line, int blank_to, int& value) {
  std::string rec;
  padded(line, rec);
  rec.replace(0, blank_to, blank_to, ' ');
  return textio::list_read(rec, {&value}) == textio::Rd::Ok;
}

// A coordinate line of the listing, element in columns 3-4 and x, y, z after it, each a finite
// number:
//   C     -0.004021    1.386012    0.000000
bool coordinate(std::string_view line, Atom& atom) {
  std::string rec;
  padded(line, rec);
  atom.label = rec.substr(2, 2);
  rec.replace(0, 4, 4, ' ');
  return textio::list_read(rec, {&atom.x, &atom.y, &atom.z}) == textio::Rd::Ok &&
         std::isfinite(atom.x) && std::isfinite(atom.y) && std::isfinite(atom.z);
}

// A block of coordinate lines being read: whole (natoms lines) or not at all.
struct Block {
  int left = -1;        // lines still to come; -1: no block open
  long bad = -1;        // index of the first line that holds no coordinates
  std::vector<Atom> atoms;

  void open(int natoms) {
    left = natoms;
    bad = -1;
    atoms.assign(static_cast<std::size_t>(natoms), Atom{});
  }
  // Takes the next line of the block; true when that was its last.
  bool take(std::string_view line, long index) {
    Atom& a = atoms[atoms.size() - static_cast<std::size_t>(left)];
    if (!coordinate(line, a) && bad < 0) bad = index;
    return --left == 0;
  }
};

// The cycle blocks of a run that has not converged, line by line: each cycle marker leads to the
// line after the dashes under the next "CARTESIAN COORDINATES (ANGSTROEM)" heading (with
// symmetry on, a symmetry set-up block stands between them), looked for up to the next cycle's
// marker; natoms lines from there replace the block before. A marker met before the heading, or
// a listing that ends inside a block, ends the search with the block before; a block with a line
// that holds no coordinates ends it with an error.
class CycleBlocks {
public:
  // natoms < 0: the atom count read so far is used, and natoms_used() tells which counts were.
  explicit CycleBlocks(int natoms) : fixed_(natoms) {}

  void line(std::string_view line, long index, int natoms_now) {
    if (done_) return;
    const int natoms = fixed_ >= 0 ? fixed_ : natoms_now;
    switch (state_) {
    case State::Look:
      if (!at(line, cycle_mark)) return;
      cycle_ = 0;
      number_after(line, 53, cycle_);
      state_ = State::Heading;
      return;
    case State::Heading:
      if (at(line, cycle_mark)) return end_without_heading(natoms);
      if (at(line, coordinates_heading)) state_ = State::Dashes;
      return;
    case State::Dashes:
      start_block(natoms);
      return;
    case State::Block:
      if (!block_.take(line, index)) return;
      if (block_.bad >= 0) {
        error_ = where(file_, block_.bad) + ": an element and three coordinates expected";
        done_ = true;
        return;
      }
      take_block();
      return;
    }
  }
  // At the end of the listing.
  void finish(int natoms_now) {
    const int natoms = fixed_ >= 0 ? fixed_ : natoms_now;
    // The heading's dashes or its first block line missing, or no heading: an empty block only.
    if (!done_ && (state_ == State::Heading || state_ == State::Dashes)) end_without_heading(natoms);
  }

  // True while a marker's line leads on to lines that are read whatever they hold.
  bool reading() const { return !done_ && state_ != State::Look; }
  void set_file(const std::string& file) { file_ = file; }
  const std::vector<int>& natoms_used() const { return used_; }
  const std::string& error() const { return error_; }
  bool have = false;
  int coordinate_cycle = 0;
  std::vector<Atom> atoms;

private:
  enum class State { Look, Heading, Dashes, Block };

  void start_block(int natoms) {
    used_.push_back(natoms);
    block_.open(natoms);
    state_ = State::Block;
    if (natoms == 0) take_block();
  }
  void take_block() {
    have = true;
    coordinate_cycle = cycle_;
    atoms = std::move(block_.atoms);
    state_ = State::Look;
  }
  // No coordinates before the next marker or the end: only an empty block can be read there.
  void end_without_heading(int natoms) {
    used_.push_back(natoms);
    if (natoms == 0) {
      atoms.clear();
      have = true;
      coordinate_cycle = cycle_;
    }
    done_ = true;
  }

  int fixed_;
  std::string file_;
  State state_ = State::Look;
  bool done_ = false;
  int cycle_ = 0;
  Block block_;
  std::vector<int> used_;
  std::string error_;
};

// pass(each): every line of the listing, once, to `each`; false when it could not be read.
template <class Pass>
bool scan_passes(const Pass& pass, const std::string& file, Scan& scan, std::string& error) {
  scan = Scan{};
  error.clear();
  long index = 0;
  CycleBlocks cycles(-1);
  cycles.set_file(file);
  // The converged run's block: the lines after the first final-evaluation marker, kept until
  // the atom count is known for certain (at most max_atoms lines).
  long final_at = -1;
  std::vector<std::string> final_lines;
  std::vector<std::string>* table = nullptr;  // the table being copied
  std::string rec;
  bool busy = false;  // every line is looked at: a block, table or final geometry being read
  const auto each = [&](std::string_view line, long i) {
    if (at(line, opt_run)) scan.optimisation = true;
    if (at(line, natoms_key) && at(line, natoms_dots)) {
      if (!number_after(line, 44, scan.natoms) || scan.natoms < 0) {
        error = where(file, i) + ": an atom count expected";
        return;
      }
      if (scan.natoms > max_atoms) {
        error = where(file, i) + ": " + std::to_string(scan.natoms) + " atoms, at most " +
                std::to_string(max_atoms) + " can be read";
        return;
      }
    }
    if (at(line, cycle_mark) && !number_after(line, 53, scan.cycle)) {
      error = where(file, i) + ": a cycle number expected";
      return;
    }
    if (at(line, converged_mark)) scan.converged = true;

    cycles.line(line, i, scan.natoms);
    if (final_at < 0 && at(line, final_mark)) {
      final_at = i;
    } else if (final_at >= 0 && i > final_at + final_skip && final_lines.size() < max_atoms) {
      final_lines.emplace_back(line);
    }
    if (table && table->size() < table_lines + 1) {
      padded(line, rec);
      table->push_back(rec);
    } else if (at(line, table_mark)) {
      padded(line, rec);
      table = &scan.tables.emplace_back(std::vector<std::string>{rec});
    }
    busy = (table && table->size() < table_lines + 1) || cycles.reading() ||
           (final_at >= 0 && final_lines.size() < max_atoms);
  };
  const bool read = pass([&](std::string_view whole) {
    const long i = index++;
    const std::string_view line = cut(whole);
    if ((busy || may_mark(line)) && error.empty()) each(line, i);
  });
  if (!error.empty()) {
    scan.tables.clear();
    return false;
  }
  if (!read) {
    error = "cannot read " + file;
    return false;
  }
  cycles.finish(scan.natoms);
  if (!scan.optimisation) {
    scan.tables.clear();
    return true;
  }

  if (scan.converged) {
    if (final_at >= 0 && index - (final_at + 1 + final_skip) >= scan.natoms) {
      Block block;
      block.open(scan.natoms);
      for (int k = 0; k < scan.natoms; ++k) block.take(final_lines[static_cast<std::size_t>(k)], final_at + 1 + final_skip + k);
      if (block.bad >= 0) {
        error = where(file, block.bad) + ": an element and three coordinates expected";
      } else {
        scan.atoms = std::move(block.atoms);
        scan.have_coordinates = true;
        scan.coordinate_cycle = scan.cycle;
      }
    }
  } else {
    // The blocks were read with the atom count known at each; should a later count differ, the
    // listing is read again with the last one.
    const auto& used = cycles.natoms_used();
    const bool same = std::all_of(used.begin(), used.end(), [&](int n) { return n == scan.natoms; });
    CycleBlocks again(scan.natoms);
    if (!same) {
      again.set_file(file);
      long j = 0;
      if (!pass([&](std::string_view line) { again.line(cut(line), j++, scan.natoms); })) {
        error = "cannot read " + file;
        return false;
      }
      again.finish(scan.natoms);
    }
    CycleBlocks& c = same ? cycles : again;
    scan.have_coordinates = c.have;
    scan.coordinate_cycle = c.coordinate_cycle;
    scan.atoms = std::move(c.atoms);
    error = c.error();
  }
  if (!error.empty()) {
    scan.tables.clear();
    return false;
  }
  return true;
}

bool scan_file(const std::string& path, const std::string& file, Scan& scan, std::string& error) {
  return scan_passes(
      [&](auto&& each) {
        host::LineSource src(path);
        std::string_view line;
        while (src.next(line)) each(line);
        return !src.failed();
      },
      file, scan, error);
}

}  // namespace

std::vector<std::string> read_listing(std::istream& in) {
  std::vector<std::string> lines;
  textio::Reader reader(in);
  std::string rec;
  while (reader.line(rec) == textio::Rd::Ok) {
    rec.resize(line_width, ' ');
    lines.push_back(rec);
  }
  return lines;
}

bool scan_listing(const std::vector<std::string>& lines, const std::string& file, Scan& scan,
                  std::string& error) {
  return scan_passes(
      [&](auto&& each) {
        for (const std::string& line : lines) each(std::string_view(line));
        return true;
      },
      file, scan, error);
}

std::string oro_text(const Scan& scan) {
  using textio::fmt;
  std::string text;
  if (scan.have_coordinates) {
    text += std::string(scan.converged ? " OPTIMIZED COORDINATES after " : " COORDINATES after ") +
            std::to_string(scan.coordinate_cycle) + " cycles\n";
    text += "\n";
    for (const Atom& a : scan.atoms) text += fmt("(A2,3F12.6)", {a.label, a.x, a.y, a.z}) + "\n";
  }
  text += "\n";
  for (std::size_t t = 0; t < scan.tables.size(); ++t) {
    const auto& table = scan.tables[t];
    for (const std::string& line : table) text += line + "\n";
    // A table cut off by the end of the listing ends the copy without a number.
    if (table.size() < table_lines + 1) break;
    text += fmt("(A,I3)", {" ", static_cast<int>(t + 1)}) + "\n";
  }
  return text;
}

std::string ins_text(const std::string& name, const Scan& scan) {
  using textio::fmt;
  std::string text = "TITL " + name + "\n";
  text += "CELL  0.71069 1 1 1 90 90 90\n";
  text += "FVAR\n";
  for (const Atom& a : scan.atoms)
    text += fmt("(A2,A6,3F10.4,A8)", {a.label, "   1  ", a.x, a.y, a.z, " 11. .05"}) + "\n";
  text += "HKLF 4\n";
  return text;
}

int quenda_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto fail = [&err](const std::string& message) {
    err << "quenda: " << message << '\n';
    return 1;
  };
  // The listing and the results lie in the current folder; a name never reaches into another.
  std::string name, problem;
  if (!tools_common::job_name(args, name, problem)) return fail(problem);

  const std::string lst = name + ".lst";
  const std::string path = host::resolve(here(lst));
  if (!host::BlockReader(path).is_open()) {
    out << " Orca file not found\n " << lst << '\n';
    return fail("cannot open " + lst);
  }
  Scan scan;
  std::string error;
  if (!scan_file(path, lst, scan, error)) return fail(error);
  if (!scan.optimisation) return fail(lst + " is not a geometry optimisation listing");

  // The modeller reads both files by columns: a coordinate too wide for its field is refused
  // before either file is written.
  const bool ins = !scan.converged && scan.have_coordinates;
  if (scan.have_coordinates)
    for (std::size_t k = 0; k < scan.atoms.size(); ++k) {
      const Atom& a = scan.atoms[k];
      for (const auto& [axis, v] : {std::pair{"x", a.x}, {"y", a.y}, {"z", a.z}}) {
        const std::string what = "atom " + std::to_string(k + 1) + " " + axis;
        if (!tools_common::fits_f(v, 12, 6))
          return fail(tools_common::too_wide(lst, what, v, 12, 6, name + ".oro"));
        if (ins && !tools_common::fits_f(v, 10, 4))
          return fail(tools_common::too_wide(lst, what, v, 10, 4, name + ".ins"));
      }
    }
  auto write = [](const std::string& file, const std::string& text) {
    return host::replace_file(here(file), text);
  };
  if (!write(name + ".oro", oro_text(scan))) return fail("cannot write " + name + ".oro");
  if (ins && !write(name + ".ins", ins_text(name, scan)))
    return fail("cannot write " + name + ".ins");
  return 0;
}

}  // namespace quenda
