/*
 * Samples one MOPAC orbital, or a density built from the orbitals, on a cube of points and writes
 * the result as a cube file. korvup_main drives the path: the request's selector becomes a keyword
 * line, that line yields the orbital choice and the box, and the field made from them is evaluated
 * and handed to write_cube as flat values. Field widths are checked before the output file is
 * opened, so a refused cube leaves the old file alone. Failures travel as exceptions to
 * korvup_main, which prints one line and returns 1.
 */
#include "tools/korvup/korvup.h"

#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"
#include "tools/common/fields.h"
#include "tools/korvup/fast_grid.h"

#include <fmt/format.h>

#include <algorithm>  // std::all_of, std::min, std::max, std::clamp
#include <cmath>      // std::isfinite
#include <fstream>    // std::ifstream
#include <limits>     // std::numeric_limits
#include <ostream>
#include <thread>  // std::thread

namespace korvup {

std::string file_number(int m) { return fmt::format("{:03d}", m); }

// Selector 10007 gives " DMAT PSI   7", which parse_plot_keywords reads back from the tenth
// character on, so the two functions must agree on these texts. A selector below 10000 other than
// 1 gives the line without an orbital, and so the density.
std::string request_line(int S) {
  std::string line;
  if (S >= 10000)
    line = " DMAT PSI " + textio::fmt("(I4)", {S - 10000});
  else
    line = S == 1 ? " DMAT  HOMO " : " DMAT ";
  line.resize(80, ' ');
  return line;
}

Plot parse_plot_keywords(const std::string& line, const OrbitalData& d) {
  Plot p;
  double lo[3], hi[3];
  // The infinities let the first atom set both bounds. read_orbital_data guarantees at least one
  // atom; with none the centre would not be a number.
  for (int c = 0; c < 3; ++c) {
    lo[c] = std::numeric_limits<double>::infinity();
    hi[c] = -std::numeric_limits<double>::infinity();
  }
  for (const auto& a : d.xyz)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], a[c]);
      hi[c] = std::max(hi[c], a[c]);
    }
  p.cx = (lo[0] + hi[0]) / 2;
  p.cy = (lo[1] + hi[1]) / 2;
  p.cz = (lo[2] + hi[2]) / 2;
  p.E = 2.0 + std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});

  // Integer division gives orbital 4 for 8 electrons. When neither text is found, or the number
  // after " DMAT PSI" cannot be read, IPSI keeps its 0 and the density is plotted.
  if (line.find(" HOMO") != std::string::npos) {
    p.IPSI = d.NELECS / 2;
  } else if (line.compare(0, 9, " DMAT PSI") == 0) {
    int m = 0;
    if (textio::list_read(std::string_view(line).substr(9), {&m}) == textio::Rd::Ok) p.IPSI = m;
  }
  // Saved before the reversal below, because the cube file is named after the orbital as
  // requested: with R = 20, request 3 samples orbital 18 but is written as mo_003.cub.
  p.number = p.IPSI;
  // Orbitals counted from the other end; a density request stays a density request.
  if (d.F == 1 && p.IPSI > 0) p.IPSI = d.R - p.IPSI + 1;
  return p;
}

GridSpec plot_grid(const Plot& p, int N) {
  GridSpec g;
  g.N = N;
  g.cx = p.cx;
  g.cy = p.cy;
  g.cz = p.cz;
  g.E = p.E;
  return g;
}

// Characters before the first digit, minus sign or point are skipped, so "x= -12.5" read from
// column 1 gives -12.5. A start below 1 counts as 1, and a sign or point without digits gives
// zero.
double next_real_in_line(std::string_view line, int start) {
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  size_t i = start > 1 ? static_cast<size_t>(start - 1) : 0;
  while (i < line.size() && !digit(line[i]) && line[i] != '-' && line[i] != '.') ++i;
  if (i >= line.size()) return 0.0;
  bool negative = false;
  if (line[i] == '-') {
    negative = true;
    ++i;
  }
  double value = 0;
  for (int n = 0; n < 10 && i < line.size() && digit(line[i]); ++n, ++i)
    value = value * 10 + (line[i] - '0');
  if (i < line.size() && line[i] == '.') {
    ++i;
    double scale = 0.1;
    for (int n = 0; n < 10 && i < line.size() && digit(line[i]); ++n, ++i, scale /= 10)
      value += (line[i] - '0') * scale;
  }
  return negative ? -value : value;
}

// Seven electrons in five orbitals give 2, 2, 2, 1, 0. NELECS may be 2 * NORBS at most, which
// read_orbital_data checks; beyond that the writes would run past the end of occ.
std::vector<int> occupations(const OrbitalData& d) {
  std::vector<int> occ(d.NORBS, 0);
  for (int k = 0; k < d.NELECS / 2; ++k) occ[k] = 2;
  if (d.NELECS % 2 == 1) occ[d.NELECS / 2] = 1;
  return occ;
}

// IPSI counts from 1 and the columns of c from 0. For the density, P(i, j) is the sum over k of
// w(k) c(i, k) c(j, k), so an empty orbital adds nothing. IPSI must already lie within 0 to NORBS,
// as korvup_main checks.
Field make_field(const OrbitalData& d, int IPSI) {
  Field f;
  f.IPSI = IPSI;
  if (IPSI > 0) {
    f.V = d.c.col(IPSI - 1);
  } else {
    const std::vector<int> occ = occupations(d);
    Eigen::VectorXd w(d.NORBS);
    for (int k = 0; k < d.NORBS; ++k) w[k] = occ[k];
    f.P = d.c * w.asDiagonal() * d.c.transpose();
  }
  return f;
}

Field request_field(const Request& q, const OrbitalData& d, int IPSI) {
  if (q.L >= 0 || (q.kind != 1 && q.kind != 2)) return make_field(d, IPSI);
  const char* what = q.kind == 1 ? "spin density" : "electron density";
  if (d.occ.empty())
    throw Failure(fmt::format("no {}: graph.dat holds no orbital occupations (run MOPAC again)",
                              what));
  if (q.kind == 1 && d.occ_beta.empty())
    throw Failure("no spin density: graph.dat holds one set of orbitals; the spin density needs "
                  "the alpha and beta sets of a UHF run");
  // The Map views the occupations without copying them. Naming MatrixXd forces the product to be
  // computed here; a returned Eigen expression would still refer to w after it is gone.
  const auto density = [](const Eigen::MatrixXd& c, const std::vector<double>& occ) {
    const Eigen::Map<const Eigen::VectorXd> w(occ.data(), static_cast<Eigen::Index>(occ.size()));
    return Eigen::MatrixXd(c * w.asDiagonal() * c.transpose());
  };
  Field f;
  // Zero goes with a matrix in P, as in make_field; the orbital asked for plays no part here. With
  // one set only, kind 2 is the density of that set alone.
  f.IPSI = 0;
  f.P = density(d.c, d.occ);
  if (!d.occ_beta.empty()) {
    const Eigen::MatrixXd beta = density(d.c_beta, d.occ_beta);
    if (q.kind == 1)
      f.P -= beta;
    else
      f.P += beta;
  }
  return f;
}

std::vector<float> grid_values(const GridSpec& g, const Field& f,
                               const std::vector<AtomBasis>& atoms) {
  std::vector<float> values = evaluate_fast(g, f, atoms);
  if (!std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); }))
    throw Failure("graph.dat: the values on the grid are not finite numbers; the file's "
                  "coefficients are too large");
  return values;
}

void check_cube_fields(const GridSpec& g, int A, const std::vector<float>& values) {
  const CubeHeader h = cube_header(g);
  const auto refuse = [](const std::string& what, double v, int w, int d) {
    throw Failure(tools_common::too_wide("cube file", what, v, w, d));
  };
  if (!tools_common::fits_i(A, 5))
    throw Failure(tools_common::too_wide_i("cube file", "the atom count of pppdens.KEW", A, 5));
  // The values tested are the single-precision ones that get printed; the doubles go only into the
  // message. F12.6 leaves five characters before the point, so 99999.5 fits and -12345.5 does not.
  const char* const axis[3] = {"x", "y", "z"};
  for (int c = 0; c < 3; ++c) {
    if (!tools_common::fits_f(h.origin[c], 12, 6))
      refuse(std::string("the ") + axis[c] + " origin (bohr)", h.origin_exact[c], 12, 6);
    if (!tools_common::fits_f(h.step[c], 12, 6))
      refuse(std::string("the ") + axis[c] + " step (bohr)", h.step_exact[c], 12, 6);
  }
  // E15.5 holds every finite value; the values of a short last line are written F15.6.
  for (size_t v = values.size() / 6 * 6; v < values.size(); ++v)
    if (!tools_common::fits_f(values[v], 15, 6))
      refuse("a value of the last line", values[v], 15, 6);
}

CubeHeader cube_header(const GridSpec& g) {
  const float bohr = 1.889927f;  // angstrom to bohr, the factor the suite's cubes carry
  const double centre[3] = {g.cx, g.cy, g.cz};
  const float n1 = static_cast<float>(g.N - 1);
  CubeHeader h;
  for (int c = 0; c < 3; ++c) {
    const float smallest = static_cast<float>(centre[c] - g.H());
    const float largest = static_cast<float>(centre[c] + g.H());
    // Single precision on purpose: the header digits match those of the other cube writers.
    h.origin[c] = smallest * bohr;
    // With an edge of 10 angstrom and N = 11 the step is 1 angstrom, written as 1.889927 bohr. N
    // must be at least 2, which read_request ensures.
    h.step[c] = (largest - smallest) / n1 * bohr;
    // The same in double, to name a value that single precision cannot hold.
    h.origin_exact[c] = (centre[c] - g.H()) * static_cast<double>(bohr);
    h.step_exact[c] = g.E / (g.N - 1) * static_cast<double>(bohr);
  }
  return h;
}

void write_cube(const GridSpec& g, int A, const std::vector<std::string>& atom_lines,
                const std::vector<float>& values,
                const std::function<void(std::string_view)>& out) {
  // Testing before the first call of out means a refused cube sends nothing on. atom_lines must
  // hold at least A lines, since the loop below indexes it without a test.
  check_cube_fields(g, A, values);
  const CubeHeader h = cube_header(g);
  std::string t;
  t += " Cube file form Tavrek Mopac\n";
  t += " Total grid points " + textio::fmt("(I12)", {static_cast<int>(g.points())}) + "\n";
  const char* head = "(I5,3F12.6)";
  t += textio::fmt(head, {A, h.origin[0], h.origin[1], h.origin[2]}) + "\n";
  t += textio::fmt(head, {g.N, h.step[0], 0.0f, 0.0f}) + "\n";
  t += textio::fmt(head, {g.N, 0.0f, h.step[1], 0.0f}) + "\n";
  t += textio::fmt(head, {g.N, 0.0f, 0.0f, h.step[2]}) + "\n";
  for (int a = 0; a < A; ++a) t += atom_lines[a] + "\n";
  out(t);

  // Six values a line in E15.5; a short last line in F15.6. The full lines go in rounds: each
  // round's pieces are formatted in parallel, each with its own compiled format, and handed on
  // in order, so the text held at once is a round's, whatever the size of the cube.
  const size_t count = values.size(), whole = count / 6 * 6;
  const size_t lines = whole / 6;
  const size_t pieces = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 64);
  constexpr size_t piece_lines = 4096;  // about 370 KB of text a piece
  constexpr size_t chunk_lines = 1024;  // values handed to one call of the format
  std::vector<std::string> text(pieces);
  for (size_t round = 0; round < lines; round += pieces * piece_lines) {
    auto piece = [&](size_t p) {
      const textio::Format full("(6E15.5)");
      std::vector<textio::Value> buf;
      // The strings are reused from round to round, so without this a piece would hand on its
      // earlier text again.
      text[p].clear();
      const size_t first = std::min(lines, round + p * piece_lines);
      const size_t last = std::min(lines, first + piece_lines);
      for (size_t at = first; at < last; at += chunk_lines) {
        buf.clear();
        for (size_t v = at * 6; v < std::min(last, at + chunk_lines) * 6; ++v)
          buf.emplace_back(values[v]);
        full.append(text[p], buf);
        text[p] += '\n';
      }
    };
    if (lines - round < 4096) {
      for (size_t p = 0; p < pieces; ++p) piece(p);
    } else {
      std::vector<std::thread> pool;
      for (size_t p = 0; p < pieces; ++p) pool.emplace_back(piece, p);
      // The threads must end before text is read below; taking the pieces by index then keeps the
      // order of the lines, whichever finished first.
      for (auto& th : pool) th.join();
    }
    for (const std::string& part : text) out(part);
  }
  if (whole < count) {
    std::vector<textio::Value> buf;
    for (size_t v = whole; v < count; ++v) buf.emplace_back(values[v]);
    out(textio::Format("(6F15.6)").write(buf) + "\n");
  }
}

std::string cube_text(const GridSpec& g, int A, const std::vector<std::string>& atom_lines,
                      const std::vector<float>& values) {
  std::string t;
  write_cube(g, A, atom_lines, values, [&t](std::string_view piece) { t += piece; });
  return t;
}

std::vector<std::string> read_atom_lines(const std::string& path, int A) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("pppdens.atl: cannot open the cube atom list");
  textio::Reader rd(in);
  std::vector<std::string> lines;
  for (int a = 0; a < A; ++a) {
    std::string line;
    if (rd.line(line) != textio::Rd::Ok)
      throw Failure(fmt::format("pppdens.atl: {} atom lines, the request asks for {}", a, A));
    line.resize(53, ' ');
    // The lines are copied as they stand, but a number of them that is not finite (the list is
    // written "(I5,4F12.6)") is refused: the cube's readers take the atoms from those columns.
    for (size_t at = 0; at < line.size();) {
      at = line.find_first_not_of(' ', at);
      if (at == std::string::npos) break;
      const size_t end = std::min(line.find(' ', at), line.size());
      double v = 0;
      std::string item;
      // Only the NotFinite outcome stops the run; any other leaves the line to be copied.
      if (numbers::read_finite(std::string_view(line).substr(at, end - at), {&v}, item) ==
          numbers::Got::NotFinite)
        throw Failure(fmt::format("pppdens.atl line {}: {} is not a finite number", a + 1, item));
      at = end;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

int korvup_main(const std::string& folder, std::ostream& err) {
  const auto in_folder = [&](const char* name) { return folder + "/" + name; };
  try {
    const Request q = read_request(host::resolve(in_folder("pppdens.KEW")));
    if (q.S >= 11000)
      throw Failure(fmt::format("pppdens.KEW line 1: selector {} names orbital {}, beyond a "
                                "three-digit cube file number",
                                q.S, q.S - 10000));
    std::ifstream graph(host::resolve(in_folder("graph.dat")), std::ios::binary);
    if (!graph) throw Failure("graph.dat: cannot open the MOPAC graphics file");
    const OrbitalData d = read_orbital_data(graph, q.L);
    graph.close();

    const std::vector<AtomBasis> atoms = prepare_basis(d);
    const Plot plot = parse_plot_keywords(request_line(q.S), d);
    // Tested after the reversal, which can push a number out of range: with R = 20, request 25
    // becomes -4. Zero passes, as it means the density.
    if (plot.IPSI < 0 || plot.IPSI > d.NORBS)
      throw Failure(fmt::format("orbital {} is requested, graph.dat holds orbitals 1 to {}",
                                plot.IPSI, d.NORBS));
    // A request for the HOMO takes its number from the electron count; the density gets 0, hence
    // mo_000.cub.
    const int number = q.S >= 10000 ? q.S - 10000 : plot.number;
    // Read before any value is computed, so a short or missing list leaves no cube file.
    const std::vector<std::string> atom_lines =
        read_atom_lines(host::resolve(in_folder("pppdens.atl")), q.A);

    const GridSpec g = plot_grid(plot, q.N);
    const std::vector<float> values = grid_values(g, request_field(q, d, plot.IPSI), atoms);
    check_cube_fields(g, q.A, values);

    // Written as it is formatted; the old cube stays until the new one is whole.
    const std::string name = "mo_" + file_number(number) + ".cub";
    host::FileReplacer file(in_folder(name.c_str()));
    write_cube(g, q.A, atom_lines, values, [&file](std::string_view piece) { file.write(piece); });
    std::string problem;
    if (!file.commit(problem))
      throw Failure(name + ": cannot write the cube file (" + problem + ")");
    return 0;
  } catch (const std::exception& e) {
    err << "korvup: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace korvup
