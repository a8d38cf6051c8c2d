#include "tools/quenda/orca_opt.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tools/common/files.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string_view>

namespace quenda {

namespace {

// Markers, with the first column (1-based) at which each stands in the listing.
struct Marker {
  int col;
  std::string_view text;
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

bool at(const std::string& line, Marker m) {
  return line.compare(m.col - 1, m.text.size(), m.text) == 0;
}

// The first coordinate line of the cycle whose marker is lines[marker]: the line after the
// dashes under the cycle's "CARTESIAN COORDINATES (ANGSTROEM)" heading. With symmetry on, ORCA
// prints a symmetry set-up block between the marker and the heading, so the heading is looked
// for up to the next cycle's marker. lines.size() when there is none.
std::size_t cycle_coordinates(const std::vector<std::string>& lines, std::size_t marker) {
  for (std::size_t k = marker + 1; k < lines.size() && !at(lines[k], cycle_mark); ++k)
    if (at(lines[k], coordinates_heading)) return std::min(k + 2, lines.size());
  return lines.size();
}

// A file of the current folder named literally: "./" keeps a name such as "c:x" from reading as
// a drive path.
std::string here(const std::string& name) { return "./" + name; }

std::string where(const std::string& file, std::size_t index) {
  return file + " line " + std::to_string(index + 1);
}

// The number after a marker: the columns up to the marker's end are blanked and the rest of the
// line is read free format.
bool number_after(const std::string& line, int blank_to, int& value) {
  std::string rec = line;
  rec.replace(0, blank_to, blank_to, ' ');
  return textio::list_read(rec, {&value}) == textio::Rd::Ok;
}

// A coordinate line of the listing, element in columns 3-4 and x, y, z after it:
//   C     -0.004021    1.386012    0.000000
bool coordinate(const std::string& line, Atom& atom) {
  atom.label = line.substr(2, 2);
  std::string rec = line;
  rec.replace(0, 4, 4, ' ');
  return textio::list_read(rec, {&atom.x, &atom.y, &atom.z}) == textio::Rd::Ok;
}

// Reads natoms coordinate lines from lines[first]; false (atoms untouched) when the listing ends
// first, with `error` set when a line holds no coordinates.
bool coordinate_block(const std::vector<std::string>& lines, std::size_t first, int natoms,
                      const std::string& file, std::vector<Atom>& atoms, std::string& error) {
  if (first + natoms > lines.size()) return false;
  std::vector<Atom> block(natoms);
  for (int k = 0; k < natoms; ++k) {
    if (!coordinate(lines[first + k], block[k])) {
      error = where(file, first + k) + ": an element and three coordinates expected";
      return false;
    }
  }
  atoms = std::move(block);
  return true;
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
  scan = Scan{};
  error.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (at(line, opt_run)) scan.optimisation = true;
    if (at(line, natoms_key) && at(line, natoms_dots)) {
      if (!number_after(line, 44, scan.natoms) || scan.natoms < 0) {
        error = where(file, i) + ": an atom count expected";
        return false;
      }
      if (scan.natoms > max_atoms) {
        error = where(file, i) + ": " + std::to_string(scan.natoms) + " atoms, at most " +
                std::to_string(max_atoms) + " can be read";
        return false;
      }
    }
    if (at(line, cycle_mark) && !number_after(line, 53, scan.cycle)) {
      error = where(file, i) + ": a cycle number expected";
      return false;
    }
    if (at(line, converged_mark)) scan.converged = true;
  }
  if (!scan.optimisation) return true;

  if (scan.converged) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!at(lines[i], final_mark)) continue;
      if (coordinate_block(lines, i + 1 + final_skip, scan.natoms, file, scan.atoms, error)) {
        scan.have_coordinates = true;
        scan.coordinate_cycle = scan.cycle;
      }
      break;
    }
  } else {
    // Every cycle block replaces the one before; a block cut off by the end of the listing would
    // mix two geometries and is left out.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!at(lines[i], cycle_mark)) continue;
      int cycle = 0;
      number_after(lines[i], 53, cycle);
      const std::size_t first = cycle_coordinates(lines, i);
      if (!coordinate_block(lines, first, scan.natoms, file, scan.atoms, error)) break;
      scan.have_coordinates = true;
      scan.coordinate_cycle = cycle;
      i = first + scan.natoms - 1;
    }
  }
  if (!error.empty()) return false;

  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!at(lines[i], table_mark)) continue;
    std::vector<std::string> table;
    for (std::size_t k = i; k <= i + table_lines && k < lines.size(); ++k)
      table.push_back(lines[k]);
    i += table.size() - 1;
    scan.tables.push_back(std::move(table));
  }
  return true;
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
  std::ifstream in(host::resolve(here(lst)), std::ios::binary);
  if (!in) {
    out << " Orca file not found\n " << lst << '\n';
    return fail("cannot open " + lst);
  }
  Scan scan;
  std::string error;
  if (!scan_listing(read_listing(in), lst, scan, error)) return fail(error);
  if (!scan.optimisation) return fail(lst + " is not a geometry optimisation listing");

  auto write = [](const std::string& file, const std::string& text) {
    return host::replace_file(here(file), text);
  };
  if (!write(name + ".oro", oro_text(scan))) return fail("cannot write " + name + ".oro");
  if (!scan.converged && scan.have_coordinates && !write(name + ".ins", ins_text(name, scan)))
    return fail("cannot write " + name + ".ins");
  return 0;
}

}  // namespace quenda
