#include "engines/mopac/graph.h"

#include "engines/mopac/deck.h"
#include "model/lines.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <charconv>
#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace mopac {

int orbital_count(int z) {
  if (z >= 1 && z <= 2) return 1;
  if ((z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 72 && z <= 80)) return 9;
  return 4;
}

int valence_electrons(int z) {
  if (z <= 2) return z;
  if (z <= 10) return z - 2;
  if (z <= 18) return z - 10;
  if (z <= 30) return z - 18;
  if (z <= 36) return z - 28;
  if (z <= 48) return z - 36;
  if (z <= 54) return z - 46;
  if (z <= 71) return z - 54;
  if (z <= 80) return z - 68;
  if (z <= 86) return z - 78;
  if (z <= 103) return z - 86;
  return 4;
}

namespace {

// The lines of a text without their line ends (CR LF accepted).
std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string_view::npos) e = text.size();
    std::string_view l = text.substr(p, e - p);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    p = e + 1;
  }
  return lines;
}

std::string_view rtrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool starts(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word;
}

// One D15.8 field: blanks read as zero, "D" exponents as "E".
double d_field(std::string_view f) {
  char buf[32];
  size_t n = 0;
  for (char c : f) {
    if (c == ' ') continue;
    if (n + 1 >= sizeof buf) break;
    buf[n++] = (c == 'D' || c == 'd') ? 'E' : c;
  }
  if (n == 0) return 0.0;
  double v = 0.0;
  const char* b = buf;
  if (*b == '+') ++b;
  std::from_chars(b, buf + n, v);
  return v;
}

// One list-directed record holding a real, and the text that may follow it.
void put_value(std::string& out, double v, std::string_view after = {}) {
  char buf[40];
  buf[0] = ' ';
  const auto r = std::to_chars(buf + 1, buf + sizeof buf, v);
  out.append(buf, r.ptr);
  out += after;
  out += '\n';
}

// Reads the values of the 15-character fields of a line: trimmed length / 15 of them.
template <class Put>
void fields(std::string_view line, Put put) {
  line = line.substr(0, 160);
  const size_t n = rtrim(line).size() / 15;
  for (size_t k = 0; k < n; ++k)
    if (!put(d_field(line.substr(15 * k, 15)))) return;
}

}  // namespace

MgfResult mgf_to_graph_dat(std::string_view mgf) {
  MgfResult r;
  const std::vector<std::string_view> lines = split(mgf);
  r.log.push_back(textio::fmt("(A11)", {" Mopac 2016"}));
  int K = 0;
  for (auto l : lines)
    if (starts(l, " ORB")) ++K;
  r.orbitals = K;

  // The orbital list, walking up from the last line to the header.
  bool header = false, marked = false;
  int p = 0, last_empty = 0;
  for (size_t i = lines.size(); i-- > 0;) {
    const std::string_view l = lines[i].substr(0, 160);
    if (starts(l, " ORB")) {
      ++p;
      const bool empty = l.size() >= 10 && l[9] == '0';
      if (empty) last_empty = p;
      std::string entry = textio::fmt("(I4)", {K + 1 - p}) + std::string(l.substr(0, 156));
      entry.resize(rtrim(entry).size());
      if (!empty && !marked) {
        entry += " H.O.M.O.";
        marked = true;
      }
      r.log.push_back(entry);
    }
    if (textio::field(l, 7, 5) == "MOPAC") {
      header = true;
      break;
    }
  }
  r.homo = K - last_empty;
  if (!header || lines.empty()) return r;

  // The atoms.
  size_t at = 0;
  int atoms = 0;
  if (textio::list_read(lines[at++], {&atoms}) != textio::Rd::Ok || atoms < 1 ||
      lines.size() < 1 + 2 * static_cast<size_t>(atoms))
    return r;
  std::vector<int> z(static_cast<size_t>(atoms));
  std::vector<std::array<float, 3>> xyz(static_cast<size_t>(atoms));
  int basis = 0, electrons = 0;
  for (int a = 0; a < atoms; ++a) {
    auto& p3 = xyz[static_cast<size_t>(a)];
    if (textio::list_read(lines[at++], {&z[static_cast<size_t>(a)], &p3[0], &p3[1], &p3[2]}) !=
        textio::Rd::Ok)
      return r;
    basis += orbital_count(z[static_cast<size_t>(a)]);
    electrons += valence_electrons(z[static_cast<size_t>(a)]);
  }
  std::string& g = r.graph;
  g.reserve(mgf.size());
  g += textio::list_write({atoms, basis, electrons, -K, 0}) + "\n";
  for (const auto& p3 : xyz) g += textio::list_write({p3[0], p3[1], p3[2]}) + "\n";
  for (int a = 0, first = 1; a < atoms; ++a) {
    const int last = first + orbital_count(z[static_cast<size_t>(a)]) - 1;
    g += textio::list_write({last, first}) + "\n";
    first = last + 1;
  }
  for (int a = 0; a < atoms; ++a) {
    float e[3] = {};
    if (textio::list_read(lines[at++], {&e[0], &e[1], &e[2]}) != textio::Rd::Ok) return r;
    g += textio::list_write({e[0], e[1], e[2], z[static_cast<size_t>(a)]}) + "\n";
  }

  // The coefficients, up to the inverse block.
  const long long kk = static_cast<long long>(K) * K;
  long long written = 0;
  for (; at < lines.size() && written < kk; ++at) {
    const std::string_view l = lines[at];
    if (starts(l, " INV")) break;
    if (starts(l, " ORB")) continue;
    fields(l, [&](double v) {
      put_value(g, v);
      return ++written < kk;
    });
  }
  // The inverse block: K (K + 1) / 2 values after the " INV" line.
  while (at < lines.size() && !starts(lines[at], " INV")) ++at;
  if (at == lines.size()) return r;
  while (at < lines.size() && starts(lines[at], " INV")) ++at;
  const long long wanted = static_cast<long long>(K) * (K + 1) / 2;
  long long read = 0;
  for (; at < lines.size() && read < wanted; ++at)
    fields(lines[at], [&](double v) {
      put_value(g, v, read == 0 ? " INV" : "");
      return ++read < wanted;
    });
  if (read < wanted) return r;
  r.ok = true;
  return r;
}

std::string cut_at_keywords(const std::string& mgf) {
  std::istringstream in(mgf);
  std::ostringstream out;
  copy_to_keywords(in, out);
  return out.str();
}

std::string rewrite_with_vector(std::string_view graph, std::string_view side, bool& complete) {
  complete = false;
  const std::vector<std::string_view> lines = split(graph);
  std::string out;
  if (lines.empty()) return out;
  int atoms = 0, n = 0;
  textio::list_read(lines[0], {&atoms, &n});
  out += std::string(rtrim(lines[0])) + "\n";
  size_t at = 1;
  const size_t copy = 3 * static_cast<size_t>(std::max(atoms, 0));
  const size_t nn = static_cast<size_t>(std::max(n, 0)) * static_cast<size_t>(std::max(n, 0));
  for (size_t k = 0; k < copy; ++k, ++at) {
    if (at >= lines.size()) return out;
    out += std::string(rtrim(lines[at])) + "\n";
  }
  if (at + nn > lines.size()) return out;
  at += nn;
  std::vector<float> v;
  for (auto l : split(side)) {
    if (static_cast<int>(v.size()) == n) break;
    float x = 0.0f;
    if (textio::list_read(l, {&x}) != textio::Rd::Ok) break;
    v.push_back(x);
  }
  if (static_cast<int>(v.size()) < n) return out;
  for (int r = 0; r < n; ++r)
    for (float x : v) out += textio::list_write({x}) + "\n";
  for (size_t k = 0; k < nn; ++k, ++at) {
    if (at >= lines.size()) return out;
    out += std::string(lines[at]) + "\n";
  }
  complete = true;
  return out;
}

namespace {

std::string read_all(std::string_view path) {
  std::ifstream in(host::resolve(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

Conversion convert_graphics(std::string_view job, int version, int plot_kind, int multiplicity,
                            int atoms) {
  Conversion c;
  if (version == mopac6) {
    if (!host::exists("for013") || !host::copy("for013", "graph.dat")) return c;
    if (plot_kind != 1 && plot_kind != 2) return c;
    host::remove("graph.tmp");
    host::copy("graph.dat", "graph.tmp");
    host::remove("graph.dat");
    const std::string side_name = plot_kind == 1 ? "spn.dat" : "dens.dat";
    const std::string tmp = read_all("graph.tmp");
    bool complete = false;
    // A missing side file reads as empty: the rewrite then stops after the copied head.
    const std::string out = rewrite_with_vector(tmp, read_all(side_name), complete);
    host::replace_file("graph.dat", out);
    if (complete) c.variant = plot_kind;
    return c;
  }
  if (atoms >= 200) return c;
  const std::string mgf = std::string(job) + ".mgf";
  if (!host::exists(mgf)) return c;
  if (multiplicity > 1) {
    const std::string cut = cut_at_keywords(read_all(mgf));
    host::remove("mgf.tmp");
    host::replace_file(mgf, cut);
  }
  MgfResult r = mgf_to_graph_dat(read_all(mgf));
  for (const auto& l : r.log) job_log().write(l);
  if (!r.ok) {
    c.damaged = true;
    return c;
  }
  host::replace_file("graph.dat", r.graph);
  c.orbitals = r.orbitals;
  c.homo = r.homo;
  if (host::exists("mop2016.txt"))
    host::replace_file("mop2016.txt", textio::list_write({r.orbitals, r.homo}) + "\n");
  return c;
}

}  // namespace mopac
