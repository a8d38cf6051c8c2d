/*
 * Turns the molecule in SYMMOL.INP into three result files. run() drives it: old results are
 * removed, read_input() checks the text and converts the atoms to Cartesian coordinates,
 * find_point_group() does the symmetry search, and the line-building functions format its Result
 * for writing. An Input may be used only after read_input() has returned true. A failure at any of
 * these steps ends with one message on the error stream and the results removed again.
 */
#include "standins/symmol/symmol.h"

#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>

namespace symmol {

namespace {

constexpr const char* input_name = "SYMMOL.INP";
constexpr const char* result_name = "SYMMOL.OUT";
constexpr const char* coordinates_name = "SYMMETRZ.OUT";
constexpr const char* listing_name = "SYMMOL.LST";
constexpr double deg = 3.14159265358979323846 / 180;
// Atoms closer than this (Angstrom) lie at one place: far below any bond, far above rounding.
constexpr double same_place = 1e-4;
// Coordinates beyond this (Angstrom) are refused.
constexpr double max_coordinate = 1e6;

std::string line_tag(int line) { return std::string(input_name) + " line " + std::to_string(line); }

// Exactly four characters come back, cut or blank-padded, so the coordinate columns stay aligned:
// "H1" becomes "H1" and two blanks.
std::string label4(const std::string& label) {
  std::string l = label.substr(0, 4);
  l.resize(4, ' ');
  return l;
}

// Cartesian from fractional coordinates: a along x, b in the xy plane.
bool cell_matrix(const double cell[6], Eigen::Matrix3d& m) {
  const double ca = std::cos(cell[3] * deg), cb = std::cos(cell[4] * deg);
  const double cg = std::cos(cell[5] * deg), sg = std::sin(cell[5] * deg);
  // Squared volume of a cell with these angles and unit edges. Three right angles give 1 and three
  // of 60 degrees give 0.5; three of 150 degrees give about -2.55, angles that cannot close a
  // cell.
  const double v2 = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
  // These tests also guard the division by sg and the square root below; m is left untouched on
  // refusal.
  if (cell[0] <= 0 || cell[1] <= 0 || cell[2] <= 0 || v2 <= 0 || sg <= 0) return false;
  // The columns are the cell edges a, b and c, so m times a fractional position is the Cartesian
  // one.
  m << cell[0], cell[1] * cg, cell[2] * cb,            //
      0, cell[1] * sg, cell[2] * (ca - cb * cg) / sg,  //
      0, 0, cell[2] * std::sqrt(v2) / sg;
  return true;
}

bool write_lines(const char* name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  return host::replace_file(name, text);
}

// Each name is removed repeatedly until host::remove reports false, so a file that is not there
// costs one call.
void remove_results() {
  // Every spelling of each name goes, so that no result of an earlier molecule is read.
  for (const char* name : {result_name, coordinates_name, listing_name})
    while (host::remove(name)) {
    }
}

}  // namespace

// Stops at the first problem and describes it in error. On false, input may already hold some of
// the atoms.
bool read_input(std::istream& in, Input& input, std::string& error) {
  input = Input{};
  textio::Reader reader(in);
  std::string rec;
  // Kept in step with input.atoms. Blank lines are skipped, so an atom's index alone does not give
  // its line.
  std::vector<int> lines;  // the input line of each atom

  double cell[6] = {};
  if (reader.line(rec) != textio::Rd::Ok ||
      textio::list_read(rec, {&cell[0], &cell[1], &cell[2], &cell[3], &cell[4], &cell[5]}) !=
          textio::Rd::Ok) {
    error = line_tag(1) + ": the cell (a, b, c, alpha, beta, gamma) expected";
    return false;
  }
  Eigen::Matrix3d to_cartesian = Eigen::Matrix3d::Identity();
  // A cell of 1 1 1 90 90 90 marks coordinates that are already Cartesian. They keep the identity
  // matrix, free of the rounding that the cosine of 90 degrees would bring in.
  const bool unit_cell = cell[0] == 1 && cell[1] == 1 && cell[2] == 1 && cell[3] == 90 &&
                         cell[4] == 90 && cell[5] == 90;
  if (!unit_cell && !cell_matrix(cell, to_cartesian)) {
    error = line_tag(1) + ": the cell has no volume";
    return false;
  }

  int flag1 = 0, flag2 = 0;
  std::string item;
  const numbers::Got got =
      reader.line(rec) != textio::Rd::Ok
          ? numbers::Got::Bad
          : numbers::read_finite(rec, {&flag1, &flag2, &input.tolerance, &input.set_tolerance},
                                 item);
  if (got == numbers::Got::Bad) {
    error = line_tag(2) + ": two flags and two tolerances expected";
    return false;
  }
  // Written as !(x > 0) so that a NaN would be refused along with zero and negative values.
  if (got == numbers::Got::NotFinite || !(input.tolerance > 0) || !(input.set_tolerance > 0)) {
    error = line_tag(2) + ": the tolerances must be positive";
    return false;
  }

  while (reader.line(rec) == textio::Rd::Ok) {
    const int line = reader.line_number();
    if (textio::trimmed_length(rec) == 0) continue;
    // Tested before the atom is added: exactly max_atoms atoms are accepted, and blank lines after
    // the last one do no harm.
    if (static_cast<int>(input.atoms.size()) == max_atoms) {
      error = line_tag(line) + ": more than " + std::to_string(max_atoms) + " atoms, at most " +
              std::to_string(max_atoms) + " can be read";
      return false;
    }
    Atom a;
    a.label = std::string(textio::field(rec, 1, 4));
    while (!a.label.empty() && a.label.back() == ' ') a.label.pop_back();
    double f[3] = {};
    for (int k = 0; k < 3; ++k) {
      // The fields start at columns 7, 16 and 25, each nine wide, so the last ends at column 33.
      const int first = 7 + 9 * k;
      std::string value;
      // A blank field is refused here, so a missing coordinate is reported whatever field_finite
      // makes of blanks.
      const numbers::Got read = textio::trimmed_length(textio::field(rec, first, 9)) == 0
                                    ? numbers::Got::Bad
                                    : numbers::field_finite(rec, first, 9, f[k], value);
      if (read == numbers::Got::Bad) {
        error = line_tag(line) + ": x, y and z expected in columns 7-33";
        return false;
      }
      if (read == numbers::Got::NotFinite) {
        error =
            line_tag(line) + ": atom " + a.label + ": x, y and z must be numbers within 1000000 A";
        return false;
      }
    }
    if (a.label.empty()) {
      error = line_tag(line) + ": the atom has no label";
      return false;
    }
    // The size limit is tested after this conversion because the input may be fractional: 0.5
    // along a 20 A edge is 10 A.
    const Eigen::Vector3d p = to_cartesian * Eigen::Vector3d(f[0], f[1], f[2]);
    // Beyond this the squared distances of the group search overflow.
    if (!p.allFinite() || p.cwiseAbs().maxCoeff() > max_coordinate) {
      error =
          line_tag(line) + ": atom " + a.label + ": x, y and z must be numbers within 1000000 A";
      return false;
    }
    a.x = p.x();
    a.y = p.y();
    a.z = p.z();
    input.atoms.push_back(a);
    lines.push_back(line);
  }
  const int n = static_cast<int>(input.atoms.size());
  if (n < 2) {
    error = std::string(input_name) + ": " + std::to_string(n) + (n == 1 ? " atom" : " atoms") +
            ", at least 2 are needed";
    return false;
  }
  // Two atoms at one place are no molecule: an operation could take neither to itself alone.
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  const auto& atoms = input.atoms;
  // Sorts indices, not atoms, because the results must keep the input order. The comparison needs
  // x free of NaN, which the allFinite test above ensures.
  std::sort(order.begin(), order.end(), [&atoms](int i, int j) {
    return atoms[static_cast<size_t>(i)].x < atoms[static_cast<size_t>(j)].x;
  });
  for (size_t k = 0; k < order.size(); ++k) {
    const Atom& a = atoms[static_cast<size_t>(order[k])];
    for (size_t m = k + 1; m < order.size(); ++m) {
      const Atom& b = atoms[static_cast<size_t>(order[m])];
      // With x ascending, all later atoms are at least as far away in x. For x = 0, 0.00005 and
      // 1.5, the first atom gets a full distance test against the second and stops at the third.
      if (b.x - a.x > same_place) break;
      if (std::hypot(b.x - a.x, b.y - a.y, b.z - a.z) > same_place) continue;
      // The sort can put either atom of the pair first. Taking the smaller and larger index blames
      // the later input line and cites the earlier one.
      const int first = std::min(order[k], order[m]), second = std::max(order[k], order[m]);
      const Atom& p = atoms[static_cast<size_t>(first)];
      const Atom& q = atoms[static_cast<size_t>(second)];
      error = line_tag(lines[static_cast<size_t>(second)]) + ": atom " + q.label +
              " lies at the place of atom " + p.label + " (line " +
              std::to_string(lines[static_cast<size_t>(first)]) + ")";
      return false;
    }
  }
  return true;
}

std::string result_line(const Result& result) {
  // Left-justified: the reader drops leading blanks and then takes columns 1-7 as the symbol.
  std::string symbol = result.symbol.substr(0, 7);
  symbol.resize(7, ' ');
  // Fifteen columns: "C2v" with a displacement of 0.0123 gives "C2v", six blanks and "0.0123".
  // "D(inf)h" just fills the symbol field.
  return textio::fmt("(A7,F8.4)", {std::string_view(symbol), result.displacement});
}

std::vector<std::string> symmetrised_lines(const Input& input, const Result& result) {
  std::vector<std::string> out;
  for (size_t i = 0; i < input.atoms.size() && i < result.symmetrised.size(); ++i) {
    const Eigen::Vector3d& p = result.symmetrised[i];
    // The view refers to the temporary string from label4, which lives until this full expression
    // ends; a view stored in a variable beforehand would dangle.
    out.push_back(textio::fmt(
        "(A4,2X,3F14.6)", {std::string_view(label4(input.atoms[i].label)), p.x(), p.y(), p.z()}));
  }
  return out;
}

std::vector<std::string> listing_lines(const Input& input, const Result& result) {
  std::vector<std::string> out;
  auto vec = [](const Eigen::Vector3d& v) {
    // 5e-7 is half of the sixth decimal: -0.0000003 is printed as zero, while -0.0000006 still
    // shows as -0.000001.
    auto c = [](double a) { return std::fabs(a) < 5e-7 ? 0.0 : a; };  // no "-0.000000"
    return fmt::format("{:12.6f}{:12.6f}{:12.6f}", c(v.x()), c(v.y()), c(v.z()));
  };
  out.push_back(" Point group of the molecule in SYMMOL.INP");
  out.push_back(fmt::format(" {} atoms; tolerances {:.4f} A (image to partner), {:.4f} A "
                            "(distances from the centre)",
                            input.atoms.size(), input.tolerance, input.set_tolerance));
  out.push_back(" ");
  // A linear group is infinite and its operations list holds just E, and i if present, so the
  // list's size is no order to print.
  if (result.linear)
    out.push_back(fmt::format(" Point group {}  (linear: the line is the z axis)", result.symbol));
  else
    out.push_back(
        fmt::format(" Point group {}  (order {})", result.symbol, result.operations.size()));
  out.push_back(
      fmt::format(" Largest move of an atom on symmetrising {:.4f} A", result.displacement));
  out.push_back(" ");
  out.push_back(" Centre of mass, input coordinates   " + vec(result.centre));
  out.push_back(" Symmetry frame axes, input coordinates");
  for (int k = 0; k < 3; ++k)
    out.push_back(fmt::format("   {}                              ", "xyz"[k]) +
                  vec(result.frame.col(k)));
  out.push_back(" ");
  out.push_back(" Symmetry operations, frame coordinates");
  out.push_back("   No  Operation   Deviation (A)   Axis or plane normal");
  int no = 0;
  for (const Operation& op : result.operations) {
    std::string l = fmt::format(" {:4d}  {:<9s}  {:10.4f}     ", ++no, op.name, op.deviation);
    // E and i have a zero axis; their column stays empty and the trailing blanks are cut below.
    if (op.axis.norm() > 0) l += vec(op.axis);
    out.push_back(l.substr(0, static_cast<size_t>(textio::trimmed_length(l))));
  }
  out.push_back(" ");
  out.push_back(" Symmetrised coordinates, frame coordinates (A)");
  // Uses the same lines as SYMMETRZ.OUT, so the listing and that file show identical coordinates.
  for (const std::string& l : symmetrised_lines(input, result)) out.push_back(" " + l);
  return out;
}

int run(std::ostream& err) {
  remove_results();
  // Clears the results a second time because a write can fail after earlier ones succeeded: if
  // SYMMOL.LST fails, SYMMETRZ.OUT is already there.
  auto fail = [&err](const std::string& message) {
    remove_results();
    err << "symmol: " << message << '\n';
    return 1;
  };
  std::ifstream in(host::resolve(input_name), std::ios::binary);
  if (!in) return fail(std::string("cannot open ") + input_name);
  Input input;
  std::string error;
  if (!read_input(in, input, error)) return fail(error);

  // read_input has ensured at least two atoms, none coincident, and positive tolerances.
  const Result result = find_point_group(input.atoms, input.tolerance, input.set_tolerance);
  // A complete result has one symmetrised position per atom; any other count is treated as a
  // failed search.
  if (result.symmetrised.size() != input.atoms.size())
    return fail("no point group was found for the atoms of " + std::string(input_name));
  // SYMMOL.OUT goes last: its presence tells the modeller that a result is complete.
  if (!write_lines(coordinates_name, symmetrised_lines(input, result)))
    return fail(std::string("cannot write ") + coordinates_name);
  if (!write_lines(listing_name, listing_lines(input, result)))
    return fail(std::string("cannot write ") + listing_name);
  if (!write_lines(result_name, {result_line(result)}))
    return fail(std::string("cannot write ") + result_name);
  return 0;
}

}  // namespace symmol
