#include "tools/tobrel/flatness.h"

#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"
#include "tools/common/fields.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <ostream>

namespace tobrel {

namespace {

constexpr const char* input_name = "tobrel.lst";
constexpr const char* report_name = "flatness.lst";
constexpr int max_entries = max_atoms + 3;
constexpr int line_width = 80;  // input lines are read into 80 columns
constexpr float deg = 57.29578f;

std::string line_tag(int line) { return std::string(input_name) + " line " + std::to_string(line); }

float clamp_unit(float v) { return std::clamp(v, -1.0f, 1.0f); }

float zero_small(float v) { return std::fabs(v) < 0.00001f ? 0.0f : v; }

// Folds an angle to the line through the axis: 0 and 180 give 0, 120 gives -60.
float fold(float angle) {
  if (std::fabs(std::fmod(angle, 180.0f)) < 0.001f) angle = 0;
  if (angle > 90) angle -= 180;
  if (angle < -90) angle += 180;
  return angle;
}

float length(const Entry& e) { return std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z); }

bool finite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}
bool finite(const std::array<float, 3>& v) { return finite({v[0], v[1], v[2]}); }

}  // namespace

// tobrel.lst as the modeller writes it, "(A4,3F10.4)" per atom and then the three axes:
// C1        1.2340   -0.5000    0.0000
// A1        1.0000    0.0000    0.0000
bool read_input(std::istream& in, Input& input, std::string& error) {
  input = Input{};
  std::vector<Entry> entries;
  textio::Reader reader(in);
  std::string rec;
  while (reader.line(rec) == textio::Rd::Ok) {
    const int line = reader.line_number();
    if (static_cast<int>(rec.size()) > line_width) rec.resize(line_width);
    const int len = textio::trimmed_length(rec);
    if (len == 0) continue;
    if (len >= 16) {
      if (static_cast<int>(entries.size()) == max_entries) {
        error = line_tag(line) + ": more than " + std::to_string(max_atoms) + " atoms, at most " +
                std::to_string(max_atoms) + " can be read";
        return false;
      }
      Entry e;
      e.label = rec.substr(0, 4);
      e.label.resize(4, ' ');
      rec.replace(0, 4, 4, ' ');
      std::string item;
      const numbers::Got got = numbers::read_finite(rec, {&e.x, &e.y, &e.z}, item);
      if (got == numbers::Got::NotFinite) {
        error = line_tag(line) + ": a coordinate is not a finite number";
        return false;
      }
      if (got != numbers::Got::Ok) {
        error = line_tag(line) + ": three coordinates expected after the label";
        return false;
      }
      entries.push_back(e);
    } else {
      float m = 0;
      std::string item;
      const numbers::Got got = numbers::read_finite(rec, {&m}, item);
      if (got == numbers::Got::NotFinite) {
        error = line_tag(line) + ": the minimum cell dimension is not a finite number";
        return false;
      }
      if (got != numbers::Got::Ok) {
        error = line_tag(line) + ": a number expected";
        return false;
      }
      input.m = m;
    }
  }
  if (entries.size() < 3) {
    error = std::string(input_name) + ": the three cell-axis lines are missing";
    return false;
  }
  input.n = static_cast<int>(entries.size()) - 3;
  for (int i = 1; i <= input.n; ++i) input.atoms[i] = entries[i - 1];
  for (int k = 0; k < 3; ++k) {
    input.axes[k] = entries[input.n + k];
    if (length(input.axes[k]) == 0) {
      error = std::string(input_name) + ": cell axis " + input.axes[k].label + " has no length";
      return false;
    }
  }
  return true;
}

float distb(float x1, float y1, float z1, float x2, float y2, float z2) {
  return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) + (z1 - z2) * (z1 - z2));
}

float dista(const Plane& p, float x, float y, float z) {
  return (p.d - (p.a * x + p.b * y + p.c * z)) / std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
}

Plane lsq_plane(const Input& input) {
  const int n = input.n;
  float sx = 0, sy = 0, sz = 0;
  for (int i = 1; i <= n; ++i) {
    sx += input.atoms[i].x;
    sy += input.atoms[i].y;
    sz += input.atoms[i].z;
  }
  const float cx = sx / n, cy = sy / n, cz = sz / n;

  double sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
  for (int i = 1; i <= n; ++i) {
    const double u = input.atoms[i].x - cx, v = input.atoms[i].y - cy, w = input.atoms[i].z - cz;
    sxx += u * u;
    syy += v * v;
    szz += w * w;
    sxy += u * v;
    sxz += u * w;
    syz += v * w;
  }
  Eigen::Matrix3d s;
  s << sxx, sxy, sxz, sxy, syy, syz, sxz, syz, szz;
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(s);
  Eigen::Vector3d normal = solver.eigenvectors().col(0);  // eigenvalues come in increasing order

  // The side the normal points to. The cross product of scatter rows 1 and 2 equals the scatter
  // matrix's adjugate times z, which for a flat molecule is a positive multiple of n_z * n; rows 1
  // and 3 give -n_y * n, rows 2 and 3 give n_x * n. The first product that is not negligible
  // (a component of 0.01 or more) names the axis whose component decides the side, so a flat
  // molecule gets the side that product gives; for a puckered one it only decides the side.
  auto small = [](double a, double b, double c) {
    return std::fabs(a) < 0.01 && std::fabs(b) < 0.01 && std::fabs(c) < 0.01;
  };
  int axis = 2;  // z
  if (small(sxy * syz - syy * sxz, sxy * sxz - sxx * syz, sxx * syy - sxy * sxy)) {
    axis = 1;  // y
    if (small(sxy * szz - sxz * syz, sxz * sxz - sxx * szz, sxx * syz - sxy * sxz)) axis = 0;
  }
  // Side rule per axis, before the flip below: n_z > 0, n_y < 0, n_x > 0. A component that the
  // zero test would clear cannot decide; the next axis (z, y, x) does.
  const int order[4] = {axis, 2, 1, 0};
  for (int k : order) {
    if (std::fabs(normal[k]) < 0.00001) continue;
    const bool want_positive = k != 1;
    if ((normal[k] > 0) != want_positive) normal = -normal;
    break;
  }

  const float a = static_cast<float>(normal.x()), b = static_cast<float>(normal.y()),
              c = static_cast<float>(normal.z());
  const float r = std::sqrt(a * a + b * b + c * c);
  Plane p;
  p.a = -a / r;
  p.b = -b / r;
  p.c = -c / r;
  p.d = p.a * cx + p.b * cy + p.c * cz;
  p.a = zero_small(p.a);
  p.b = zero_small(p.b);
  p.c = zero_small(p.c);
  p.d = zero_small(p.d);
  return p;
}

bool flatness(const Input& input, Result& res, std::string& error) {
  const int n = input.n;
  if (n < 3) {
    error = std::string(input_name) + ": " + std::to_string(n) + (n == 1 ? " atom" : " atoms") +
            ", at least 3 are needed for a plane";
    return false;
  }
  res = Result{};
  res.plane = lsq_plane(input);
  const Plane& p = res.plane;
  // Finite coordinates near the float limit overflow in the sums.
  const std::string too_large = std::string(input_name) + ": the coordinates are too large: ";
  if (!finite({p.a, p.b, p.c, p.d})) {
    error = too_large + "the least-squares plane is not a finite plane";
    return false;
  }

  res.dev_max = -10000.0f;
  res.dev_min = 10000.0f;
  float sum = 0;
  for (int i = 1; i <= n; ++i) {
    const Entry& e = input.atoms[i];
    const float dev = dista(p, e.x, e.y, e.z);
    // Strict comparisons: of equal deviations the first atom is reported.
    if (dev > res.dev_max) {
      res.dev_max = dev;
      res.above = i;
    }
    if (dev < res.dev_min) {
      res.dev_min = dev;
      res.below = i;
    }
    sum += std::fabs(dev);
  }
  res.dev_mean = sum / n;
  res.H = std::fabs(res.dev_max) + std::fabs(res.dev_min);

  res.L = -10000.0f;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (i == j) continue;
      const Entry &ei = input.atoms[i], &ej = input.atoms[j];
      const float dist = distb(ei.x, ei.y, ei.z, ej.x, ej.y, ej.z);
      if (dist > res.L) {  // strict: of equal lengths the first pair (i < j) is kept
        res.L = dist;
        res.li = i;
        res.lj = j;
      }
    }
  }
  if (res.L <= 0) {
    error = std::string(input_name) + ": all atoms lie on one point";
    return false;
  }
  res.HL = res.H / res.L;

  const Entry &ei = input.atoms[res.li], &ej = input.atoms[res.lj];
  const float ux = (ej.x - ei.x) / res.L, uy = (ej.y - ei.y) / res.L, uz = (ej.z - ei.z) / res.L;
  const float pn = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  for (int k = 0; k < 3; ++k) {
    const Entry& ax = input.axes[k];
    const float al = length(ax);
    const float cosine = (ux * ax.x + uy * ax.y + uz * ax.z) / al;
    res.length_angles[k] = fold(std::acos(clamp_unit(cosine)) * deg);
    const float sine = (p.a * ax.x + p.b * ax.y + p.c * ax.z) / (al * pn);
    res.plane_angles[k] = std::asin(clamp_unit(sine)) * deg;
  }
  // An undefined deviation is never the largest, which would leave no atom to report.
  if (res.above == 0 || res.below == 0 ||
      !finite({res.dev_max, res.dev_min, res.dev_mean, res.H, res.L, res.HL}) ||
      !finite(res.length_angles) || !finite(res.plane_angles)) {
    error = too_large + "the height or length of the molecule is not a finite number";
    return false;
  }
  return true;
}

std::vector<std::string> report_lines(const Input& input, const Result& res) {
  // No program reads the report by columns: a number too wide for its field widens the field
  // (tools_common::f_widened) in place of the asterisks of a fixed one.
  const auto F = [](double v, int w, int d) { return tools_common::f_widened(v, w, d); };
  const Plane& p = res.plane;
  const std::string& lab_i = input.atoms[res.li].label;
  const std::string& lab_j = input.atoms[res.lj].label;
  const std::string& lab_hi = input.atoms[res.above].label;
  const std::string& lab_lo = input.atoms[res.below].label;
  std::vector<std::string> out;
  out.push_back(" Molecular flatness No. 1");
  out.push_back(" Molecular flatness for the molecule selected");
  out.push_back(" calculated using H/L as described in");
  // The reference to the published description of H/L: the citation, then the document
  // identifier of the article.
  out.push_back(" the published description of the H/L measure, a journal citation");
  out.push_back(" the article's document identifier");
  out.push_back(" ");
  out.push_back(" EQN of LEAST SQUARES is" + F(p.a, 8, 3) + " x +" + F(p.b, 8, 3) + " y +" +
                F(p.c, 8, 3) + " z + =" + F(p.d, 8, 3));
  out.push_back(" " + lab_hi + " " + F(res.dev_max, 10, 4) + "  above");
  out.push_back(" " + lab_lo + " " + F(res.dev_min, 10, 4) + " below");
  out.push_back("  Length " + lab_i + " " + lab_j + " " + F(res.L, 5, 2) + " Height " +
                F(res.H, 5, 2) + " H/L " + F(res.HL, 5, 2) + " flatness");
  out.push_back(" ");
  out.push_back(" H/L flatness " + F(res.HL, 6, 2));
  out.push_back(" ");
  // Without a minimum cell dimension in the input the ratio has no value.
  if (input.m > 0)
    out.push_back("  Length/min.cell.dim " + F(static_cast<double>(res.L) / input.m, 5, 2));
  else
    out.push_back("  Length/min.cell.dim   n/a");
  const auto& la = res.length_angles;
  out.push_back("  " + lab_i + "-" + lab_j + " angles to 0a, 0b, 0c" + F(la[0], 7, 2) +
                F(la[1], 7, 2) + F(la[2], 7, 2));
  const auto& pa = res.plane_angles;
  out.push_back("  Lsq.plane angles to 0a, 0b, 0c" + F(pa[0], 7, 2) + F(pa[1], 7, 2) +
                F(pa[2], 7, 2));
  out.push_back("  Lsq.plane" + F(p.a, 8, 4) + F(p.b, 8, 4) + F(p.c, 8, 4) + F(p.d, 8, 4));
  // A plane parallel to an axis meets it nowhere (or everywhere): "none" in place of a number.
  std::string intercepts;
  for (float coef : {p.a, p.b, p.c})
    intercepts +=
        coef == 0 ? std::string("    none") : F(static_cast<double>(p.d) / coef + 0.0, 8, 3);
  out.push_back(intercepts + " axis intercepts");
  out.push_back("  Dev.max " + lab_hi + F(res.dev_max, 7, 3) + " min " + lab_lo +
                F(res.dev_min, 7, 3) + " mean" + F(res.dev_mean, 7, 3));
  return out;
}

int run(std::ostream& err) {
  // A failed run leaves an earlier report as it was: the report is only ever replaced whole.
  auto fail = [&err](const std::string& message) {
    err << "tobrel: " << message << '\n';
    return 1;
  };
  std::ifstream in(host::resolve(input_name), std::ios::binary);
  if (!in) return fail(std::string("cannot open ") + input_name);
  Input input;
  Result result;
  std::string error;
  if (!read_input(in, input, error) || !flatness(input, result, error)) return fail(error);

  std::string report;
  for (const std::string& line : report_lines(input, result)) report += line + '\n';
  if (!host::replace_file(report_name, report, error)) return fail(error);
  return 0;
}

}  // namespace tobrel
