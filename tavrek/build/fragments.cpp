#include "tavrek/build/fragments.h"

#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/geometry.h"
#include "model/jobfile.h"
#include "model/linep.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"
#include "tavrek/build/geom_edit.h"
#include "tavrek/build/removal.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace {

// clang-format off
constexpr std::array<std::string_view, fragment_count> relative_paths{
    "\\aromatics\\benzene.xyz",            // Phenyl
    "\\alkanes\\c_hexane.xyz",             // Cyclohexyl
    "\\alkanes\\i_butane.xyz",             // t-Butyl
    "\\alcohols\\methanol.xyz",            // OMe
    "\\alkanes\\c_pentane.xyz",            // Cyclopentyl
    "\\carboxylic_acids\\formic_acid.xyz", // -COOH
    "\\groups\\nitro.xyz",                 // -NO2
    "\\groups\\acetyl.xyz",                // -COCH3
    "\\alkanes\\neo-pentane.xyz",          // -neopentyl
};

constexpr std::array<std::string_view, peptide_count> peptide_texts{
    "Alanine", "Arginine", "Asparagine", "Aspartic", "Cysteine", "Glutamic", "Glutamine",
    "Glycine", "Histidine", "Isoleucine", "Leucine", "Lysine", "Methionine", "Phenylalanine",
    "Serine", "Threonine", "Tryptophan", "Tyrosine", "Valine",
};
// clang-format on

struct GroupAtom {
  Label label;
  float x = 0, y = 0, z = 0, radius = 0;
  int type = 0;
  std::vector<int> neighbours;
};

// Reads the whole group, or says why it cannot be read.
bool read_group(const std::string& path, std::vector<GroupAtom>& group, std::string& why) {
  std::ifstream in(host::resolve(path), std::ios::binary);
  if (!in) {
    why = path + " cannot be opened";
    return false;
  }
  textio::Reader reader(in);
  const auto at = [&](const std::string& what) {
    why = path + " line " + std::to_string(reader.line_number()) + ": " + what;
    return false;
  };
  std::string title;
  if (reader.line(title) != textio::Rd::Ok) return at("no title line");
  int m = 0;
  if (textio::field_int(title, 1, 6, m) != textio::Rd::Ok || m < 1)
    return at("no atom count in columns 1-6");
  if (srot.NATOMS + m > max_atoms)
    return at(std::to_string(m) + " atoms do not fit beside the " + std::to_string(srot.NATOMS) +
              " of the model, at most " + std::to_string(max_atoms) + " can be kept");
  for (int k = 1; k <= m; ++k) {
    std::string line;
    if (reader.line(line) != textio::Rd::Ok)
      return at("the file ends after " + std::to_string(k - 1) + " of " + std::to_string(m) +
                " atoms");
    line.resize(120, ' ');
    GroupAtom a;
    int serial = 0;
    std::string label;
    if (textio::read_fmt(line, "(I6,2X,A4,F11.6,2F12.6)", {&serial, &label, &a.x, &a.y, &a.z}) !=
        textio::Rd::Ok) {
      // A coordinate that is no finite number is named, as the job reader refuses it.
      for (const auto& [first, width] : {std::pair{13, 11}, std::pair{24, 12}, std::pair{36, 12}}) {
        float v = 0;
        std::string item;
        if (numbers::field_finite(line, first, width, 6, v, item) == numbers::Got::NotFinite)
          return at(numbers::not_finite("the coordinate", item));
      }
      return at("unreadable atom line");
    }
    a.label = make_label(label);
    ulcase(a.label);
    Label probe = a.label;
    arad(probe, a.radius, 0);
    std::string rest = line;
    std::fill_n(rest.begin(), 47, ' ');
    int items = 0;
    mparse(rest, items);
    if (items > 1 + max_neighbours)
      return at("more than " + std::to_string(max_neighbours) + " neighbours");
    std::vector<int> values(static_cast<size_t>(items), 0);
    std::vector<textio::Target> targets;
    for (int& v : values) targets.emplace_back(&v);
    if (items > 0 && textio::list_read(rest, targets) != textio::Rd::Ok)
      return at("unreadable type or neighbour numbers");
    if (!values.empty()) a.type = values[0];
    for (size_t t = 1; t < values.size(); ++t)
      if (values[t] > 0) {
        if (values[t] > m) return at("neighbour " + std::to_string(values[t]) + " is no atom");
        a.neighbours.push_back(values[t]);
      }
    group.push_back(std::move(a));
  }
  return true;
}

int& mark(int i) { return sdevic.CONN(i, conn_col::mark); }

void set_pick(int k, int atom) {
  for (int c = 1; c <= 3; ++c) gvari.XYZP(k, c) = srot.REC(atom, c);
  gvari.atom[k] = atom;
  gvari.label[k] = srot.LABEL[atom];
}

float distance(int a, int b) {
  const float dx = srot.REC(a, 1) - srot.REC(b, 1), dy = srot.REC(a, 2) - srot.REC(b, 2),
              dz = srot.REC(a, 3) - srot.REC(b, 3);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Half a turn about an axis perpendicular to v.
void half_turn(const float v[3], Arr2<float, 3, 3>& m) {
  // The coordinate axis least along v gives a well-conditioned perpendicular.
  int least = 0;
  for (int c = 1; c < 3; ++c)
    if (std::fabs(v[c]) < std::fabs(v[least])) least = c;
  float e[3] = {0, 0, 0};
  e[least] = 1.0f;
  float k[3] = {v[1] * e[2] - v[2] * e[1], v[2] * e[0] - v[0] * e[2], v[0] * e[1] - v[1] * e[0]};
  const float l = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
  for (float& c : k) c /= l;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) m(r, c) = 2.0f * k[r - 1] * k[c - 1] - (r == c ? 1.0f : 0.0f);
}

// Unit vector from atom a to atom b; false when they lie at one place.
bool direction(int a, int b, float e[3]) {
  const float l = distance(a, b);
  if (l < 1.0e-6f) return false;
  for (int c = 1; c <= 3; ++c) e[c - 1] = (srot.REC(b, c) - srot.REC(a, c)) / l;
  return true;
}

// Turns the marked atoms about `pivot` so that atom c lies on the ray from the pivot along e.
void straighten(const float e[3], int pivot, int c) {
  if (distance(c, pivot) < 1.0e-6f) return;  // c on the pivot: no turn moves it
  // Pick 1 stands one Angstrom behind the pivot, so the angle at pick 2 is to be 180 degrees.
  set_pick(2, pivot);
  set_pick(3, c);
  for (int k = 1; k <= 3; ++k) gvari.XYZP(1, k) = gvari.XYZP(2, k) - e[k - 1];
  float angle = 0.0f;
  angle_silent(angle);
  const float by = 180.0f - angle;
  if (by < 1.0e-4f) return;
  Arr2<float, 3, 3> m;
  // On a line with c behind the pivot: half a turn about any perpendicular.
  if (!aextn(by, m)) half_turn(e, m);
  const float o[3] = {gvari.XYZP(2, 1), gvari.XYZP(2, 2), gvari.XYZP(2, 3)};
  for (int i = 1; i <= srot.NATOMS; ++i) {
    if (mark(i) != 1) continue;
    const float v[3] = {srot.REC(i, 1) - o[0], srot.REC(i, 2) - o[1], srot.REC(i, 3) - o[2]};
    float w[3];
    cartp(m, v, w);
    for (int k = 0; k < 3; ++k) srot.REC(i, k + 1) = o[k] + w[k];
  }
}

}  // namespace

std::string_view fragment_relative_path(int fragment) {
  if (fragment < 1 || fragment > fragment_count) return {};
  return relative_paths[static_cast<size_t>(fragment - 1)];
}

std::string fragment_path(int fragment) {
  return std::string(linep.library_text()) + std::string(fragment_relative_path(fragment));
}

void mparse(std::string_view line, int& count) {
  count = 0;
  const size_t n = std::min<size_t>(line.size(), 120);
  for (size_t k = 0; k + 1 < n && k < 119; ++k)
    if (line[k] == ' ' && line[k + 1] > ',') ++count;
}

int add_fragment(int fragment) {
  const int n0 = srot.NATOMS;
  if (fragment < 1 || fragment > fragment_count) return fragment_failed;
  std::vector<GroupAtom> group;
  std::string why;
  if (!read_group(host::map_path(fragment_path(fragment)), group, why)) {
    show_message(why + "; the group was not added.");
    return fragment_failed;
  }
  const int m = static_cast<int>(group.size());
  float min_x = 1.0e30f;
  for (const GroupAtom& a : group) min_x = std::min(min_x, a.x);
  // The group starts half an Angstrom beyond the end of the x axis; an axis end far away (an
  // empty model) leaves the group where the file puts it.
  float s = srot.REC(origin_slot + 1, rec_col::x) + 0.5f - min_x;
  if (std::fabs(s) > 900.0f) s = 0.0f;
  for (int k = 1; k <= m; ++k) {
    const GroupAtom& a = group[static_cast<size_t>(k - 1)];
    const int i = n0 + k;
    store_new_atom(i, a.label, a.x + s, a.y, a.z, a.radius);
    sdevic.CONN(i, conn_col::type) = a.type;
    int count = 0;
    for (int j : a.neighbours) neighbour(i, ++count) = j + n0;
    sdevic.CONN(i, conn_col::count) = count;
    sdevic.CONN(i, conn_col::status) = 2;
  }
  srot.NATOMS = n0 + m;
  workspace.xyz_atoms = srot.NATOMS;
  set_axis_ends();
  lbond();
  wfile();
  return n0 == 0 ? fragment_whole_model : fragment_appended;
}

bool hydrogen_join(int p1, int h1, int h2, int p2) {
  const auto atom = [](int i) { return i >= 1 && i <= srot.NATOMS; };
  if (!atom(p1) || !atom(h1) || !atom(h2) || !atom(p2) || p1 == h1 || p2 == h2 || h1 == h2 ||
      p1 == p2) {
    show_message("The join needs two different atoms, each with its own hydrogen.");
    return false;
  }
  for (const auto& [p, h] : {std::pair{p1, h1}, std::pair{p2, h2}})
    if (distance(p, h) < 1.0e-6f) {
      show_message(label_trimmed(srot.LABEL[h]) + " lies on " + label_trimmed(srot.LABEL[p]) +
                   ": there is no bond direction to join along.");
      return false;
    }
  Arr1<int, 7> L;
  int b = h2, n = srot.NATOMS;
  dring(L, dring_mark, b, n);
  mark(h2) = 1;
  if (mark(p1) == 1 || mark(h1) == 1) {
    show_message("Both hydrogens belong to one molecule; join atoms of one molecule with Mk.Conn.");
    return false;
  }

  // P1, H1, H2 and P2 on one line, in this order: first H2 beyond H1, then P2 beyond H2 (along
  // P1 -> H1 when the two hydrogens lie at one place).
  float e[3];
  direction(p1, h1, e);
  straighten(e, h1, h2);
  float e2[3];
  if (!direction(h1, h2, e2)) std::copy_n(e, 3, e2);
  straighten(e2, h2, p2);

  set_pick(1, p1);
  set_pick(2, p2);
  float d = 0.0f;
  distd(d);
  Label l1 = srot.LABEL[p1], l2 = srot.LABEL[p2];
  float r1 = 0.0f, r2 = 0.0f;
  arad(l1, r1, 0);
  arad(l2, r2, 0);
  const float want = r1 + r2;
  bextn(want - d);
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (mark(i) == 1)
      for (int c = 1; c <= 3; ++c) srot.REC(i, c) -= gvari.XYZP(3, c);

  replace_neighbour(p1, h1, p2);
  replace_neighbour(p2, h2, p1);
  delete_atom(std::max(h1, h2));
  delete_atom(std::min(h1, h2));
  lbond();
  return true;
}

void amino_names(PeptideTable& table) {
  for (int k = 1; k <= peptide_count; ++k) {
    PeptideName& name = table.name[k];
    name.fill(' ');
    const std::string_view t = peptide_texts[static_cast<size_t>(k - 1)];
    std::copy_n(t.begin(), std::min(t.size(), name.size()), name.begin());
  }
}
