/*
 * Adds a crystal structure and its faces to the model in two stages, which the structure reader
 * reaches through crystal_hooks. add_crystal settles the crystal's name, appends its atoms to
 * vmodel and, if switched on, its bonds. read_faces then reads the face corners, computes planes
 * from the model coordinates, reads the labels and may mark the atoms outside. The stages share
 * vcrystal, above all its name and atoms_before, so add_crystal has to run first.
 */
#include "vixo/crystal.h"

#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"
#include "vixo/cell_geometry.h"
#include "vixo/elements.h"
#include "vixo/reader.h"
#include "vixo/scene.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace vixo {

Vcrystal vcrystal;

namespace {

// What the crystal files held beyond the tables, shown in one message once the faces are read
// (or when the reader ends early).
std::vector<std::string> pending;

void note(std::string line) { pending.push_back(std::move(line)); }

// The list is emptied before the message opens, so no line can be shown twice.
void show_pending() {
  if (pending.empty()) return;
  std::string text;
  for (const std::string& l : pending) text += (text.empty() ? "" : "\r") + l;
  pending.clear();
  show_message(text, MsgIcon::Warning);
}

// Swaps the last three characters of the name for the suffix: "quartz.AGL" with "TGL" gives
// "quartz.TGL". The min keeps the start position from wrapping below zero when the name is shorter
// than three characters.
std::string file(std::string_view suffix) {
  std::string name = vcrystal.name;
  name.replace(name.size() - std::min<size_t>(3, name.size()), std::string::npos, suffix);
  return name;
}

// Blanks the keyword or atom label so that the numbers behind it can be read free-format. A line
// of fewer than four characters becomes four blanks.
void blank_keyword(std::string& line) { line.replace(0, std::min<size_t>(4, line.size()), 4, ' '); }

bool is_blank(std::string_view line) { return textio::trimmed_length(line) == 0; }

// The crystal's name: the job's own files in the morphology mode, else a face file chosen once.
bool choose_name() {
  if (vstart.morphology == 1) {
    vcrystal.name = vstart.job + ".AGL";
    return true;
  }
  if (vcrystal.chosen == 1) {
    vcrystal.name = file("AGL");
    return true;
  }
  const std::string folder = host::current_folder();
  vcrystal.name.clear();
  const auto chosen =
      kit::the().open_file("TGL file|*.tgl|", "Find the crystal TGL file or Cancel.");
  // Puts the folder back in case the dialog moved it, since names such as the job's own files are
  // relative to it.
  host::change_folder(folder);
  if (!chosen || chosen->size() < 3) return false;
  vcrystal.name = *chosen;
  vcrystal.name = file("AGL");
  vcrystal.chosen = 1;
  return true;
}

// The file numbers the crystal's atoms from 1, and first is the count of atoms before them: with
// 40 atoms before, the record "1 2" becomes the bond 41-42. A missing file simply means no bonds.
void read_crystal_bonds(int first) {
  std::ifstream in(host::resolve(file("BGL")), std::ios::binary);
  if (!in) return;
  textio::Reader reader(in);
  std::string record;
  long long extra = 0;
  int bad = 0;
  while (reader.line(record) == textio::Rd::Ok) {
    if (is_blank(record)) continue;
    int i = 0, j = 0;
    if (textio::list_read(record, {&i, &j}) != textio::Rd::Ok) {
      ++bad;
      continue;
    }
    if (vmodel.ncrystal == max_crystal_bonds) {
      // Bonds past the table are still counted, so that the message can give the full total.
      ++extra;
      continue;
    }
    ++vmodel.ncrystal;
    vmodel.c1[vmodel.ncrystal] = i + first;
    vmodel.c2[vmodel.ncrystal] = j + first;
  }
  if (extra > 0)
    note(file("BGL") + ": " + std::to_string(max_crystal_bonds + extra) +
         " crystal bonds, at most " + std::to_string(max_crystal_bonds) + " are used.");
  if (bad > 0)
    note(file("BGL") + ": " + std::to_string(bad) + " records that cannot be read were skipped.");
}

// The plane of a face through three model atoms; false (no plane) for corners that are not
// atoms or lie on one line.
bool face_plane(const std::array<int, 3>& c, Point& normal, float& d) {
  // Set before any test, so a face without a plane keeps the zero normal and d = 0. inside_test
  // then gets 0 for each atom, which is not above 0, and the face marks nothing.
  normal = {0, 0, 0};
  d = 0;
  for (int a : c)
    if (a < 1 || a > vmodel.N) return false;
  auto at = [](int a) { return Point{vmodel.x[a], vmodel.y[a], vmodel.z[a]}; };
  const Point p1 = at(c[0]), p2 = at(c[1]), p3 = at(c[2]);
  // Both edges start at the second corner, so the order of the corners decides which way the
  // normal points. Corners (1,0,0), (0,0,0), (0,1,0) give the edges (1,0,0) and (0,1,0) and the
  // normal (0,0,1).
  const Point v = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
  const Point w = {p3[0] - p2[0], p3[1] - p2[1], p3[2] - p2[2]};
  Point n{};
  cross_product(v, w, n);
  auto length = [](const Point& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); };
  // The limit below grows with both edge lengths, so the size of the model does not matter. The
  // negated comparison also turns away a length that is not a number.
  const float ln = length(n);
  // Collinear corners leave only rounding in the cross product: no plane.
  if (!(ln > 1e-6f * length(v) * length(w))) return false;
  for (float& e : n) e /= ln;
  normal = n;
  d = -(p1[0] * n[0] + p1[1] * n[1] + p1[2] * n[2]);
  return true;
}

void read_labels() {
  vcrystal.nlabels = 0;
  std::ifstream in(host::resolve(file("NGL")), std::ios::binary);
  if (!in) return;
  textio::Reader reader(in);
  std::string line;
  long long extra = 0;
  while (reader.line(line) == textio::Rd::Ok) {
    if (vcrystal.nlabels == max_face_labels) {
      ++extra;
      continue;
    }
    // Pads or cuts to six characters. An empty line becomes six blanks and still takes a slot,
    // which keeps label m in step with its atom.
    line.resize(6, ' ');
    vcrystal.label[++vcrystal.nlabels] = line;
  }
  if (extra > 0)
    note(file("NGL") + ": " + std::to_string(max_face_labels + extra) + " labels, at most " +
         std::to_string(max_face_labels) + " are used.");
}

// An atom counts as outside as soon as one face gives a positive n.p + d. With normal (0,0,1) and
// d = -2, an atom at z = 3 gives 1 and is marked, while one at z = 2 gives 0 and is not. Earlier
// marks are lost, as each atom is cleared first.
void inside_test() {
  for (int i = 1; i <= vmodel.N; ++i) {
    vmodel.emphasis[i] = 0;
    for (int f = 1; f <= vfaces.n; ++f) {
      const Point& n = vcrystal.normal[f];
      if (n[0] * vmodel.x[i] + n[1] * vmodel.y[i] + n[2] * vmodel.z[i] + vcrystal.d[f] > 0) {
        vmodel.emphasis[i] = 1;
        vview.emphasis_in_use = 1;
        break;
      }
    }
  }
}

}  // namespace

// A cancelled dialog or a file that cannot be opened returns true, and the reader goes on without
// crystal atoms. N is raised only once the loop has met "HKLF", so an early end leaves the atom
// count unchanged.
bool add_crystal(float scale, const Point& centre) {
  pending.clear();
  if (!choose_name()) return true;
  vfile.crystal = 1;
  int& N = vmodel.N;
  vcrystal.atoms_before = static_cast<float>(N);

  std::ifstream in(host::resolve(vcrystal.name), std::ios::binary);
  int added = 0;
  if (in) {
    textio::Reader reader(in);
    std::string line;
    long long extra = 0;
    int bad = 0;
    numbers::Refusal refused;  // the first value that is not a finite number
    bool ended = true;
    while (reader.line(line) == textio::Rd::Ok) {
      if (line.starts_with("HKLF")) {
        ended = false;
        break;
      }
      if (line.starts_with("CELL") || line.starts_with("FVAR") || line.starts_with("REM ") ||
          line.starts_with("TITL"))
        continue;
      if (N + added == max_records) {
        ++extra;
        continue;
      }
      const int i = N + added + 1;
      // The label must be taken before its columns are blanked, and the blanking must precede the
      // read, or the label would be read as the first value.
      Label label = make_label(line);
      blank_keyword(line);
      float s = 0, x = 0, y = 0, z = 0, v = 0;
      std::string item;
      const numbers::Got got = numbers::read_finite(line, {&s, &x, &y, &z, &v}, item);
      if (got == numbers::Got::NotFinite && !refused)
        refused = {static_cast<size_t>(reader.line_number()), numbers::not_finite("the value", item)};
      if (got != numbers::Got::Ok) {
        if (got == numbers::Got::Bad) ++bad;
        continue;
      }
      // Counted only after a successful read, so a skipped record leaves no gap in the atom
      // numbers.
      ++added;
      // The offset is the number of the atom before the first "q1X", so offset + 1 is that atom.
      // The test must come before ulcase, which would turn the "q" into "Q".
      if (vfile.marker_offset == 0 && label_text(label).starts_with("q1X"))
        vfile.marker_offset = i - 1;
      ulcase(label);
      vmodel.label[i] = label;
      covalent_radius(label, vmodel.radius[i]);
      vmodel.lobe[i] = 0;
      vmodel.colour[i] = 8;
      vmodel.group[i] = 0;
      vmodel.emphasis[i] = 0;
      vmodel.hidden[i] = 0;
      // The centre is in scaled units: x = 2 with scale 10 and centre 5 gives 15.
      vmodel.x[i] = x * scale - centre[0];
      vmodel.y[i] = y * scale - centre[1];
      vmodel.z[i] = z * scale - centre[2];
    }
    if (extra > 0)
      note(vcrystal.name + ": " + std::to_string(N + added + extra) +
           " atoms with the crystal, at most " + std::to_string(max_records) + " are read.");
    if (bad > 0)
      note(vcrystal.name + ": " + std::to_string(bad) +
           " records that cannot be read were skipped.");
    if (refused) note(refused.message(vcrystal.name) + "; its atom is not added.");
    if (ended) {
      show_pending();
      return false;
    }
  }
  N += added;
  vcrystal.atoms_total = static_cast<float>(N);
  vcrystal.atoms = static_cast<float>(added);
  if (vview.crystal_bonds_on == 1)
    read_crystal_bonds(static_cast<int>(std::lround(vcrystal.atoms_before)));
  return true;
}

void read_faces() {
  vfaces.n = 0;
  const bool named = vstart.morphology == 1 || vcrystal.chosen == 1;
  if (named) {
    std::ifstream in(host::resolve(file("TGL")), std::ios::binary);
    if (in) {
      textio::Reader reader(in);
      std::string line;
      long long extra = 0;
      int bad = 0;
      const int shift = static_cast<int>(std::lround(vcrystal.atoms_before));
      while (reader.line(line) == textio::Rd::Ok) {
        if (line.starts_with("CELL")) {
          blank_keyword(line);
          CellRecord c{};
          std::string item;
          const numbers::Got got = numbers::read_finite(
              line, {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]}, item);
          if (got == numbers::Got::Ok) {
            reciprocal_cell_matrix(c, vcell.e);
            vcell.fractional = 1;
          } else if (got == numbers::Got::NotFinite) {
            note(numbers::Refusal{static_cast<size_t>(reader.line_number()),
                                  numbers::not_finite("the cell value", item)}
                     .message(file("TGL")) +
                 "; the cell is not used.");
          } else {
            ++bad;
          }
          continue;
        }
        if (is_blank(line)) continue;
        std::array<int, 3> c{};
        if (textio::list_read(line, {&c[0], &c[1], &c[2]}) != textio::Rd::Ok) {
          ++bad;
          continue;
        }
        if (vfaces.n == max_crystal_faces) {
          ++extra;
          continue;
        }
        if (vstart.morphology == 1) {
          // In the morphology mode the corners count the crystal's atoms alone: with 40 atoms
          // before them, corner 3 becomes atom 43. Otherwise the corners are taken as model atom
          // numbers as they stand.
          for (int& a : c) a += shift;
          vfile.crystal = 0;
        }
        vfaces.corner[++vfaces.n] = c;
      }
      if (extra > 0)
        note(file("TGL") + ": " + std::to_string(max_crystal_faces + extra) + " faces, at most " +
             std::to_string(max_crystal_faces) + " are used.");
      if (bad > 0)
        note(file("TGL") + ": " + std::to_string(bad) +
             " records that cannot be read were skipped.");
    }
  }
  vcrystal.faces = static_cast<float>(vfaces.n);
  // Needs the atoms in their final scaled places, and must precede inside_test, which uses these
  // normals and offsets.
  for (int f = 1; f <= vfaces.n; ++f)
    face_plane(vfaces.corner[f], vcrystal.normal[f], vcrystal.d[f]);
  if (named) read_labels();
  if (vcrystal.inside_test == 1) inside_test();
  show_pending();
}

void install_crystal_files() {
  crystal_hooks.add_crystal = add_crystal;
  crystal_hooks.faces = read_faces;
}

}  // namespace vixo
