/*
 * Turns a density map text file into a grid file for a viewer in two steps, with a Map as the link
 * between them. run opens the input, read_map fills the Map in file order (header, atoms, values),
 * and fou_text turns it into the whole output text in memory before the output file is replaced.
 * Number widths are checked on reading, so fou_text relies on a Map that read_map accepted. A
 * failure travels up as false plus a message, which run prints and turns into exit code 1.
 */
#include "tools/fovrik/fourier.h"

#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"
#include "tools/common/fields.h"
#include "tools/common/files.h"

#include <algorithm>  // std::all_of
#include <cmath>      // std::lround, std::isfinite
#include <fstream>
#include <ostream>

namespace fovrik {

namespace {

using textio::Rd;
using tools_common::cut80;
using tools_common::in_folder;

// Numbers after a keyword: blank separated as a rule; where a wide number fills its field and
// touches the one before it, the fixed fields of the writer ("(F10.5)" steps from column 11,
// "(F12.8)" box bounds from column 8) still read.
bool read_numbers(std::string record, int keyword_columns, int first, int width, float* v, int n) {
  // Blanks the keyword but keeps the length, so the column numbers of the second attempt still
  // count from the start of the record.
  record.replace(0, static_cast<size_t>(keyword_columns), static_cast<size_t>(keyword_columns),
                 ' ');
  Rd r = n == 3 ? textio::list_read(record, {&v[0], &v[1], &v[2]})
                : textio::list_read(record, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]});
  if (r == Rd::Ok) return true;
  // Second attempt, by columns: the steps start at columns 11, 21 and 31, the box bounds at 8, 20,
  // 32, 44, 56 and 68.
  for (int i = 0; i < n; ++i)
    if (textio::field_real(record, first + i * width, width, v[i]) != Rd::Ok) return false;
  return true;
}

// Whether a record that read_numbers refused holds, after its keyword, a number that is not
// finite.
bool numbers_not_finite(std::string record, int keyword_columns) {
  record.replace(0, static_cast<size_t>(keyword_columns), static_cast<size_t>(keyword_columns),
                 ' ');
  size_t at = 0;
  for (;;) {
    at = record.find_first_not_of(' ', at);
    if (at == std::string::npos) return false;
    // The last item may have no blank after it: find then gives npos, which min turns into the end
    // of the record, and the next search from there ends the loop.
    const size_t end = std::min(record.find(' ', at), record.size());
    float v = 0;
    std::string item;
    if (numbers::read_finite(std::string_view(record).substr(at, end - at), {&v}, item) ==
        numbers::Got::NotFinite)
      return true;
    at = end;
  }
}

template <size_t n>
bool finite(const std::array<float, n>& v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// Every real of the Fourier map file is written F15.8, and its reader takes the fields by
// columns: a number that needs more is refused where it is read.
constexpr int field_w = 15, field_d = 8;
// F15.8 leaves six columns before the point, sign included: 123456.5 fits, -123456.5 does not.
bool fits(float v) { return tools_common::fits_f(v, field_w, field_d); }

}  // namespace

// The records taken from a density map file:
// TITL Orbital/Density MAP Firefly
// REM  NSTEP    0.10593   0.10593   0.10593    1
// REM MIN -2.11864400  2.11864400 -2.11864400  2.11864400 -2.11864400  2.11864400
// H    2      0.00000   0.00000   0.00000  .05
// O1    1     -2.11864  -2.11864  -0.42373   0.12345
// HKLF 4
bool read_map(std::istream& in, Map& map, std::string& error) {
  textio::Reader rd(in);
  std::string line;
  auto bad = [&](const std::string& what) {
    error = "pppdens.AGL line " + std::to_string(rd.line_number()) + ": " + what;
    return false;
  };
  auto too_wide = [&](const std::string& what, float v) {
    error = tools_common::too_wide("pppdens.AGL line " + std::to_string(rd.line_number()), what, v,
                                   field_w, field_d, "PPTEST.FOU");
    return false;
  };
  // False at the end of the input and on any other failed read alike; the callers below report
  // both as an early end.
  auto next = [&]() {
    if (rd.line(line) != Rd::Ok) return false;
    cut80(line);
    return true;
  };
  // The steps and the Firefly mark count only if they come before "REM MIN", which ends this loop.
  // Without a step record map.step keeps its incoming value; the zeros of a fresh Map are refused
  // later by fou_text as giving no grid.
  for (bool box = false; !box;) {
    if (!next()) return bad("the file ends before the \"REM MIN\" record");
    if (line.size() >= 29 && line.compare(25, 4, "Fire") == 0) map.firefly = true;
    if (line.starts_with("REM  NSTEP")) {
      if (!read_numbers(line, 10, 11, 10, map.step.data(), 3))
        return bad(numbers_not_finite(line, 10) ? "a step is not a finite number"
                                                : "cannot read the steps");
      // A read that succeeded is checked as well, so an infinite or NaN step does not reach the
      // division in grid_count.
      if (!finite(map.step)) return bad("a step is not a finite number");
      for (float v : map.step)
        if (!fits(v)) return too_wide("a step", v);
    } else if (line.starts_with("REM MIN")) {
      if (!read_numbers(line, 7, 8, 12, map.box.data(), 6))
        return bad(numbers_not_finite(line, 7) ? "a bound of the box is not a finite number"
                                               : "cannot read the box");
      if (!finite(map.box)) return bad("a bound of the box is not a finite number");
      for (float v : map.box)
        if (!fits(v)) return too_wide("a bound of the box", v);
      box = true;
    }
  }
  // Atom records (10 to 45 columns) up to the first long record, which is the first value.
  for (;;) {
    if (!next()) return bad("the file ends before \"HKLF 4\"");
    if (line.starts_with("HKLF 4")) return true;
    const int length = textio::trimmed_length(line);
    // A record this short cannot reach the first coordinate, which starts at column 10, so it is
    // skipped and not treated as an error.
    if (length < 10) continue;
    if (length >= 46) break;
    if (static_cast<int>(map.atoms.size()) == max_atoms)
      return bad("more than " + std::to_string(max_atoms) + " atoms");
    Atom a;
    int scattering = 0;
    // The format puts the name in columns 1-4, an integer in 5-6 and the coordinates in 10-19,
    // 20-29 and 30-39. The integer is read but not kept.
    if (textio::read_fmt(line, "(A4,I2,3X,3F10.5)", {&a.name, &scattering, &a.x, &a.y, &a.z}) !=
        Rd::Ok) {
      // Reads the same three coordinate fields again, one by one, just to choose between the two
      // messages.
      for (const int first : {10, 20, 30}) {
        float v = 0;
        std::string item;
        if (numbers::field_finite(line, first, 10, 5, v, item) == numbers::Got::NotFinite)
          return bad("a coordinate of the atom record is not a finite number");
      }
      return bad("cannot read the atom record");
    }
    for (float v : {a.x, a.y, a.z})
      if (!fits(v)) return too_wide("a coordinate of the atom record", v);
    a.name.resize(4, ' ');
    map.atoms.push_back(std::move(a));
  }
  // The first value record is already in line, left there by the break above, so each pass uses
  // the line first and fetches the next one last.
  for (;;) {
    if (line.starts_with("HKLF 4")) return true;
    // Tested after "HKLF 4" and before the append: a file with exactly max_grid_values values
    // still ends normally, and one more is refused.
    if (static_cast<long long>(map.values.size()) == max_grid_values)
      return bad("more than " + std::to_string(max_grid_values) + " grid values");
    float v = 0;
    std::string item;
    const numbers::Got got = numbers::field_finite(line, 41, 10, 5, v, item);
    if (got == numbers::Got::NotFinite) return bad("the grid value is not a finite number");
    if (got != numbers::Got::Ok) return bad("cannot read the grid value");
    if (!fits(v)) return too_wide("the grid value", v);
    map.values.push_back(v);
    if (!next()) return bad("the file ends before \"HKLF 4\"");
  }
}

// For a box from -2.118644 to 2.118644 and a step of 0.10593 the quotient is about 40.0008, which
// rounds to 40 intervals and so 41 points.
long long grid_count(float minimum, float maximum, float step) {
  const float q = (maximum - minimum) / step;
  // A step of 0 makes the quotient infinite or NaN. These and huge quotients return 0, which
  // fou_text refuses, and lround is spared values a long may not hold.
  if (!std::isfinite(q) || std::fabs(q) > 1e9f) return 0;
  return std::lround(q) + 1;
}

std::string atom_name(std::string_view name) {
  std::string out(name.substr(0, 4));
  out.resize(4, ' ');
  // Starts at the second character, so the first is kept whatever it is. Digits and signs sort
  // below 'A': "FE2+" becomes "FE  ". The unsigned cast keeps bytes above 127 from comparing as
  // negative.
  for (size_t c = 1; c < 4; ++c)
    if (static_cast<unsigned char>(out[c]) < 'A') out[c] = ' ';
  return out;
}

bool fou_text(const Map& map, std::string& text, std::string& error) {
  const long long nx = grid_count(map.box[0], map.box[1], map.step[0]);
  const long long ny = grid_count(map.box[2], map.box[3], map.step[1]);
  const long long nz = grid_count(map.box[4], map.box[5], map.step[2]);
  // A maximum well below its minimum gives a count of zero or less and is caught here too; text is
  // not yet touched.
  if (nx < 1 || ny < 1 || nz < 1) {
    error = "the box and steps of pppdens.AGL give no grid";
    return false;
  }
  if (nx > max_grid_values || ny > max_grid_values || nz > max_grid_values ||
      nx * ny * nz > max_grid_values) {
    error = "a grid of " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
            std::to_string(nz) + " points; at most " + std::to_string(max_grid_values) +
            " can be written";
    return false;
  }
  const float one = 1, zero = 0;
  text = textio::fmt("(A30)", {"INFO  DOWN, ACROSS AND SECTION"}) + '\n';
  // A 3 x 3 unit matrix followed by three zeros, one number per line. The format ends without a
  // line break, hence the '\n' appended after it.
  text += textio::fmt("(A4,/,11(F15.8,/),F15.8)", {"TRAN", one, zero, zero, zero, one, zero, zero,
                                                   zero, one, zero, zero, zero});
  text += '\n';
  // Three edges of 1 and three right angles in radians, kept in single precision.
  const float right = 1.5708f;
  text += textio::fmt("(A4,/,5(F15.8,/),F15.8)", {"CELL", one, one, one, right, right, right});
  text += '\n';
  // Minimum, step, maximum and 1 for each axis. The maximum is the one read, not minimum plus
  // steps: 40 steps of 0.10593 from -2.118644 end at 2.118556, not 2.118644.
  text += textio::fmt("(A3,/,11(F15.8,/),F15.8)",
                      {"L14", map.box[0], map.step[0], map.box[1], one, map.box[2], map.step[1],
                       map.box[3], one, map.box[4], map.step[2], map.box[5], one});
  text += '\n';
  text += textio::fmt("(A4,/,2(I8,/),I8)", {"SIZE", nx, ny, nz}) + '\n';

  const textio::Format value("(F15.8)");
  const auto count = static_cast<long long>(map.values.size());
  for (long long k = 0; k < nz; ++k) {
    text += textio::fmt("(A5,/,I8)", {"BLOCK", nx * ny}) + '\n';
    // Within a section y runs fastest, whatever the input order. On a 41 x 41 x 41 grid the second
    // point written (i = 0, j = 1, k = 0) is value 41 of a Firefly map but value 1 of another.
    for (long long i = 0; i < nx; ++i) {
      for (long long j = 0; j < ny; ++j) {
        // A Firefly map lists x outermost and z innermost; other maps are written as read.
        const long long m = map.firefly ? (i * ny + j) * nz + k : (k * nx + i) * ny + j;
        // The number of values need not match the grid: points past the end of the list are
        // written as 0, and surplus values are left out.
        value.append(text, {m < count ? map.values[static_cast<size_t>(m)] : zero});
        text += '\n';
      }
    }
  }

  // Each atom below takes 1 + 3 + 3 + 11 = 18 lines, equal to the second number here.
  text += textio::fmt("(A5,/,I8,/,I8)", {"LIST5", static_cast<int>(map.atoms.size()), 18});
  text += '\n';
  const textio::Format three("(2(F15.8,/),F15.8)");
  const textio::Format eleven("(10(F15.8,/),F15.8)");
  const float radius = 0.05f;
  for (size_t a = 0; a < map.atoms.size(); ++a) {
    const Atom& atom = map.atoms[a];
    text += textio::fmt("(A4)", {atom_name(atom.name)}) + '\n';
    // The running number starts at 1. It still tells atoms apart once atom_name has blanked the
    // digits of their names.
    three.append(text, {static_cast<float>(a + 1), one, zero});
    text += '\n';
    three.append(text, {atom.x, atom.y, atom.z});
    text += '\n';
    eleven.append(text, {radius, zero, zero, zero, zero, zero, one, zero, zero, zero, zero});
    text += '\n';
  }
  text += textio::fmt("(A3)", {"END"}) + '\n';
  return true;
}

int run(const std::string& folder, std::ostream& err) {
  auto fail = [&err](const std::string& message) {
    err << "fovrik: " << message << '\n';
    return 1;
  };
  Map map;
  std::string error;
  {
    // The inner scope closes the input before the output is written.
    std::ifstream in(host::resolve(in_folder(folder, "PPPdens.AGL")), std::ios::binary);
    if (!in) return fail("cannot open pppdens.AGL");
    if (!read_map(in, map, error)) return fail(error);
  }
  std::string text;
  if (!fou_text(map, text, error)) return fail(error);
  // Reached only with the complete text in hand, so a bad map leaves an earlier output file as it
  // was.
  if (!host::replace_file(in_folder(folder, "PPTEST.FOU"), text))
    return fail("cannot write PPTEST.FOU");
  return 0;
}

}  // namespace fovrik
