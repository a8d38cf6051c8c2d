#include "vixo/reader.h"

#include "model/elements.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "vixo/cell_geometry.h"
#include "vixo/elements.h"
#include "vixo/lobes.h"
#include "vixo/records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace vixo {

CrystalHooks crystal_hooks;

namespace {

constexpr int max_line = 256;

bool begins(std::string_view line, std::string_view keyword) { return line.starts_with(keyword); }

void blank(std::string& line, size_t columns) {
  line.replace(0, std::min(columns, line.size()), std::min(columns, line.size()), ' ');
}

// What a read found wrong, for the one message at its end.
struct Problems {
  std::string file;
  int first_bad_line = 0, bad = 0;
  long long extra_pairs = 0, extra_records = 0;
  int dropped_outlines = 0, lobes = 0;
  void bad_record(int line) {
    if (bad++ == 0) first_bad_line = line;
  }
  void show() const {
    std::vector<std::string> lines;
    if (extra_pairs > 0)
      lines.push_back(file + ": " + std::to_string(max_bonds + extra_pairs) +
                      " bond pairs, at most " + std::to_string(max_bonds) + " are used.");
    if (extra_records > 0)
      lines.push_back(file + ": " + std::to_string(max_records + extra_records) +
                      " atoms and map points, at most " + std::to_string(max_records) +
                      " are read.");
    if (lobes > max_lobes)
      lines.push_back(std::to_string(lobes) + " lobes, at most " + std::to_string(max_lobes) +
                      " are outlined.");
    if (dropped_outlines > 0)
      lines.push_back(std::to_string(max_outline_bonds + dropped_outlines) +
                      " lobe outline bonds, at most " + std::to_string(max_outline_bonds) +
                      " are drawn.");
    if (bad > 0)
      lines.push_back(file + " line " + std::to_string(first_bad_line) +
                      ": numbers that cannot be read; " + std::to_string(bad) +
                      (bad == 1 ? " record was" : " records were") + " skipped.");
    if (lines.empty()) return;
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\r") + l;
    show_message(text, MsgIcon::Warning);
  }
};

void reset_cell() {
  copy_axis_vectors(vcell.p);
  for (int k = 9; k <= 12; ++k) vcell.p[k] = vcell.plane[k - 8];
}

// The block buffer of the reader's files, kept from read to read.
std::string& line_buffer() {
  static std::string buffer;
  return buffer;
}

void read_bonds(const std::string& path, Problems& problems) {
  host::LineSource in(host::resolve(path), line_buffer());
  if (!in.is_open()) return;
  std::string_view record;
  while (in.next(record)) {
    int a = 0, b = 0;
    const textio::Rd rd = textio::list_read(record, {&a, &b});
    if (rd == textio::Rd::End && textio::trimmed_length(record) == 0) continue;
    if (rd != textio::Rd::Ok) {
      problems.bad_record(static_cast<int>(in.line_number()));
      continue;
    }
    if (a == 0) continue;
    if (vmodel.nbonds == max_bonds) {
      ++problems.extra_pairs;
      continue;
    }
    ++vmodel.nbonds;
    vmodel.b1[vmodel.nbonds] = a;
    vmodel.b2[vmodel.nbonds] = b;
  }
}

void write_electron_count(int nelecs) {
  host::replace_file("pppele.dat", textio::list_write({nelecs}) + "\n");
}

// A density map's Fourier map file from fovrik is kept as mo_NNN.fou (NNN the orbital number):
// copied over the file at that number, which an earlier map of the orbital may hold, as a new
// file (a link at the name is replaced, never written through), then deleted. A failed copy
// keeps pptest.fou.
void file_fourier_map() {
  if (!host::exists("pptest.fou")) return;
  if (vfile.ipsi < 0 || vfile.ipsi > 999) {
    show_status(6, "pptest.fou kept: orbital " + std::to_string(vfile.ipsi) +
                       " has no three-digit name");
    return;
  }
  char name[16];
  std::snprintf(name, sizeof name, "mo_%03d.fou", vfile.ipsi);
  if (host::copy("pptest.fou", name)) host::remove("pptest.fou");
}

template <size_t n>
textio::Rd read_reals(std::string_view record, std::array<float, n>& v) {
  return textio::list_read_reals(record, v);
}

bool label_begins(const Label& l, std::string_view prefix) {
  return label_text(l).starts_with(prefix);
}

bool finite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

bool quartered(const Label& l) { return l[0] == 'B' && l[1] == '1' && l[2] >= '1' && l[2] <= '8'; }

// The emphasis and hidden marks of the records read before: a read again of the same job (a
// new scale, the unit cell, the plane, "+XTL") gives them back to the records it reads again,
// so emphasis stays in use with its marks. Records new to this read start without marks.
class KeptMarks {
public:
  KeptMarks() : n_(vmodel.N) {
    emphasis_.assign(vmodel.emphasis.v.begin(), vmodel.emphasis.v.begin() + n_);
    hidden_.assign(vmodel.hidden.v.begin(), vmodel.hidden.v.begin() + n_);
  }
  ~KeptMarks() { restore(); }
  KeptMarks(const KeptMarks&) = delete;
  KeptMarks& operator=(const KeptMarks&) = delete;
  void restore() {
    for (int i = 1; i <= std::min(n_, vmodel.N); ++i) {
      vmodel.emphasis[i] = emphasis_[static_cast<size_t>(i - 1)];
      vmodel.hidden[i] = hidden_[static_cast<size_t>(i - 1)];
    }
    n_ = 0;
  }

private:
  int n_;
  std::vector<float> emphasis_, hidden_;
};

// The legend of labels 1..n with its colours; `numbers` receives the colour file's numbers of
// its keys.
void legend_colours(int n, Arr1<int, max_legend>& numbers) {
  list_element_types(n, vmodel.label);
  read_element_colours(vstart.drive, numbers);
  const std::span<const Label> keys(&vlegend.key[1], static_cast<size_t>(vlegend.n));
  const std::span<const int> values(&numbers[1], static_cast<size_t>(vlegend.n));
  for (int k = 1; k <= vlegend.n; ++k)
    label_lookup(vlegend.key[k], vlegend.colour[k], keys, values);
}

}  // namespace

void read_structure(float& scale) {
  const std::string job = vstart.job;
  Problems problems;
  KeptMarks marks;

  // Reset.
  reset_cell();
  vmodel.N = 0;
  vmodel.nbonds = 0;
  vmodel.noutline = 0;
  vmodel.ncrystal = 0;
  vfile.fragment = 0;
  vfile.nlobes = 0;
  if (vview.xtl == 1) vfile.crystal = 0;

  problems.file = job + ".BGL";
  read_bonds(job + ".BGL", problems);
  // The bond list's problems name their own file.
  problems.show();
  problems = Problems();

  double sum[3] = {0, 0, 0};
  vcell.fractional = 0;
  vmodel.first_map_point = 0;
  vfile.lobe_switch = 0;

  problems.file = job + ".AGL";
  host::LineSource in(host::resolve(job + ".AGL"), line_buffer());
  if (!in.is_open()) {
    problems.show();
    return;
  }
  std::string_view row;
  std::string head;
  const auto line_number = [&in] { return static_cast<int>(in.line_number()); };

  // Header, up to FVAR.
  for (;;) {
    if (!in.next(row)) {
      problems.show();
      return;
    }
    head.assign(row.substr(0, max_line));
    if (begins(head, "TITL")) continue;
    if (begins(head, "REM XTAL")) vfile.crystal = 1;
    if (begins(head, "REM FRAG")) vfile.fragment = 1;
    if (vfile.crystal == 1) {
      vview.light0_specular = 0.1f;
      vview.light1_diffuse = 0.3f;
    }
    if (begins(head, "    QDXMP")) {
      vfile.map_mode = 2;
      vview.atom_size = 0.1f;
    }
    if (begins(head, "REM  NELECS IPSI")) {
      blank(head, 16);
      int nelecs = 0, ipsi = 0;
      if (textio::list_read(head, {&nelecs, &ipsi}) == textio::Rd::Ok) {
        vfile.nelecs = nelecs;
        vfile.ipsi = ipsi;
        write_electron_count(nelecs);
      } else {
        problems.bad_record(line_number());
      }
    }
    if (begins(head, "REM  NSTEP")) {
      blank(head, 10);
      float s[3] = {0, 0, 0};
      int lobe_switch = 0;
      if (textio::list_read(head, {&s[0], &s[1], &s[2], &lobe_switch}) == textio::Rd::Ok &&
          finite({s[0], s[1], s[2]})) {
        vfile.grid_step = {s[0], s[1], s[2]};
        vfile.lobe_switch = lobe_switch;
      } else {
        problems.bad_record(line_number());
      }
    }
    if (begins(head, "CELL")) {
      blank(head, 4);
      CellRecord c{};
      if (textio::list_read(head, {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]}) ==
              textio::Rd::Ok &&
          finite({c[0], c[1], c[2], c[3], c[4], c[5], c[6]})) {
        vcell.cell = c;
        if (std::fabs(c[1] + c[2] + c[3] - 3.0f) > 0.001f) {
          vcell.fractional = 1;
          orthogonalisation(c, vcell.e);
        }
      } else {
        problems.bad_record(line_number());
      }
    }
    if (begins(head, "FVAR")) {
      if (vcell.fractional == 0) vview.unit_cell = 0;
      break;
    }
  }

  // Atom lines, up to HKLF.
  int& N = vmodel.N;
  int& F = vmodel.first_map_point;
  bool ended = false;
  std::string numbers;
  for (;;) {
    if (!in.next(row)) {
      ended = true;
      break;
    }
    const std::string_view line = row.substr(0, max_line);
    const int length = textio::trimmed_length(line);
    if (F == 0 && length > 47) F = N + 1;
    if (begins(line, "HKLF")) break;
    if (begins(line, "BX")) continue;
    if (N == max_records) {
      ++problems.extra_records;
      continue;
    }
    float s = 0, x = 0, y = 0, z = 0, v = 0, last = 0;
    textio::Rd rd;
    if (length < 60) {
      // The numbers after the label (columns 1-4).
      std::array<float, 5> r{};
      rd = read_reals(line.substr(std::min<size_t>(4, line.size())), r);
      s = r[0], x = r[1], y = r[2], z = r[3], v = r[4];
    } else {
      numbers = line;
      blank(numbers, 4);
      for (size_t c = 0; c + 4 <= 76 && c + 4 <= numbers.size(); c += 4)
        if (numbers.compare(c, 4, "!!!!") == 0) numbers.replace(c, 4, "    ");
      for (size_t c = 76; c <= 78 && c < numbers.size(); ++c)
        if (numbers[c] == '!') numbers[c] = ' ';
      std::array<float, 8> r{};
      rd = read_reals(numbers, r);
      s = r[0], x = r[1], y = r[2], z = r[3], v = r[4], last = r[7];
    }
    Point p = {x, y, z};
    if (rd == textio::Rd::Ok && vcell.fractional == 1) {
      Point copy;
      frac_to_cart(p, copy, vcell.e);
    }
    // Undefined or overflowing numbers would reach the lobe grid and the scene.
    if (rd != textio::Rd::Ok || !finite({s, v, last, p[0], p[1], p[2]})) {
      problems.bad_record(line_number());
      continue;
    }
    ++N;
    const Label label = make_label(line);
    vmodel.label[N] = label;
    vmodel.group[N] = 0;
    if (length >= 60)
      vmodel.group[N] = static_cast<signed char>(std::clamp(std::lround(last), -128L, 127L));
    if (vfile.marker_offset == 0 && label_begins(label, "q1X") &&
        (vfile.crystal == 1 || vview.xtl == 1))
      vfile.marker_offset = N - 1;
    float r = 0;
    covalent_radius(label, r);
    if (quartered(label)) r *= 0.25f;
    if (map_mode()) {
      if (s < 1.5f) {
        r = vfile.lobe_switch != 0 ? v : 4.0f * v;
      } else if (N > 1) {
        vfile.map_mode = N;
      }
    } else if (label_begins(label, "VX")) {
      r = vview.void_size;
    }
    vmodel.radius[N] = r;
    vmodel.lobe[N] = 0;
    vmodel.emphasis[N] = 0;
    vmodel.hidden[N] = 0;
    vmodel.colour[N] = 0;
    vmodel.x[N] = p[0];
    vmodel.y[N] = p[1];
    vmodel.z[N] = p[2];
    sum[0] += p[0];
    sum[1] += p[1];
    sum[2] += p[2];
  }

  // A file without HKLF keeps its atoms as read, at file coordinates.
  if (ended) {
    vmodel.last_atom = N;
    problems.show();
    return;
  }
  // Nothing between FVAR and HKLF: the model stays empty.
  if (N == 0) {
    vmodel.last_atom = 0;
    problems.show();
    return;
  }

  vmodel.last_atom = F == 0 || F == 1 ? N : F - 1;

  // Lobes of the map points; a file without map points has none.
  if (vfile.lobe_switch != 0 && F >= 1 && F <= N) {
    const float reach = 3.0f * vfile.grid_step[0];
    const int lobes = group_lobes(F, N, reach);
    vfile.nlobes = std::min(lobes, max_lobes);
    problems.lobes = lobes;
    outline_lobes(F, N, vfile.nlobes, problems.dropped_outlines);
  }
  if (F == 0) F = 1;
  for (int i = F; i <= N; ++i) vmodel.radius[i] = std::fabs(vmodel.radius[i]);

  if (map_mode()) file_fourier_map();

  if (vcell.fractional == 1)
    for (int k = 1; k <= 12; ++k) {
      Point copy;
      frac_to_cart(vcell.p[k], copy, vcell.e);
    }

  // Centre.
  const bool cell_shown = vview.unit_cell == 1;
  double centre[3] = {sum[0] / N, sum[1] / N, sum[2] / N};
  if (cell_shown) {
    for (int c = 0; c < 3; ++c) {
      double corners = 0;
      for (int k = 1; k <= 8; ++k) corners += vcell.p[k][static_cast<size_t>(c)];
      centre[c] = (sum[c] + corners) / (N + 8);
    }
  }
  if (vstart.morphology == 0) {
    const float cx = static_cast<float>(centre[0]), cy = static_cast<float>(centre[1]),
                cz = static_cast<float>(centre[2]);
    for (int i = 1; i <= N; ++i) {
      vmodel.x[i] -= cx;
      vmodel.y[i] -= cy;
      vmodel.z[i] -= cz;
    }
    if (cell_shown)
      for (int k = 1; k <= 12; ++k) {
        vcell.p[k][0] -= cx;
        vcell.p[k][1] -= cy;
        vcell.p[k][2] -= cz;
      }
  }

  // Legend and colours. The map points take the colours of "O" and "N", but they are not
  // elements of the molecule: a map's legend lists its atoms, the records before the first point.
  Arr1<int, max_legend> numbers_read;
  legend_colours(N, numbers_read);
  const std::span<const Label> keys(&vlegend.key[1], static_cast<size_t>(vlegend.n));
  const std::span<const int> values(&numbers_read[1], static_cast<size_t>(vlegend.n));
  for (int i = 1; i <= N; ++i) {
    int c = 8;
    if (vfile.crystal != 1) label_lookup(vmodel.label[i], c, keys, values);
    vmodel.colour[i] = c == 0 ? 1 : c;
  }
  if (map_mode() && vmodel.last_atom < N) {
    // The legend of the atoms alone, coloured from the colours just read for every record
    // (their elements are among them), without reading the colour file again.
    const std::vector<Label> all_keys(keys.begin(), keys.end());
    const std::vector<int> all_values(values.begin(), values.end());
    list_element_types(vmodel.last_atom, vmodel.label);
    for (int k = 1; k <= vlegend.n; ++k)
      label_lookup(vlegend.key[k], vlegend.colour[k], all_keys, all_values);
  }

  if (vview.xtl == 1 && crystal_hooks.add_crystal) {
    const Point at = {static_cast<float>(centre[0]), static_cast<float>(centre[1]),
                      static_cast<float>(centre[2])};
    if (!crystal_hooks.add_crystal(scale, at)) {
      problems.show();
      return;
    }
  }

  // Scale into -1..1; a model that is one point keeps the scale 1.
  float t = 0.0f;
  for (int i = 1; i <= N; ++i)
    t = std::max({t, std::fabs(vmodel.x[i]), std::fabs(vmodel.y[i]), std::fabs(vmodel.z[i])});
  if (cell_shown)
    for (int k = 1; k <= 12; ++k)
      for (float c : vcell.p[k]) t = std::max(t, std::fabs(c));
  if (t <= 0.0f) t = 1.0f;
  vfile.largest = t;
  vfile.model_scale = 1.0f / t;
  for (int i = 1; i <= N; ++i) {
    vmodel.x[i] *= vfile.model_scale;
    vmodel.y[i] *= vfile.model_scale;
    vmodel.z[i] *= vfile.model_scale;
  }
  if (vcell.fractional == 1)
    for (int k = 1; k <= 12; ++k)
      for (float& c : vcell.p[k]) c *= vfile.model_scale;

  // A map is turned by 3 degrees about y.
  if (map_mode())
    for (int i = 1; i <= N; ++i) {
      const float x = vmodel.x[i], z = vmodel.z[i];
      vmodel.x[i] = 0.9986295f * x + 0.05233598f * z;
      vmodel.z[i] = -0.05233598f * x + 0.9986295f * z;
    }

  problems.show();
  // The inside test of the crystal faces sets marks of its own.
  marks.restore();
  if (vfile.crystal == 1 && crystal_hooks.faces) crystal_hooks.faces();
}

}  // namespace vixo
