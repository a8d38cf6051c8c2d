#include "engines/mopac/graph.h"

#include "engines/mopac/deck.h"
#include "engines/mopac/values.h"
#include "model/linefile.h"
#include "model/lines.h"
#include "model/model.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <array>
#include <cstring>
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

bool starts(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word;
}

// One list-directed record holding a value, and the text that may follow it.
void put_value(std::string& out, std::string_view v, std::string_view after = {}) {
  out += ' ';
  out += v;
  out += after;
  out += '\n';
}

// A field as Fortran's D15.8 writes it: a blank or a minus, "0.", eight digits, the letter, the
// exponent's sign and two digits. Such a field is always a finite number.
bool d15_8(const char* f) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if ((f[0] != ' ' && f[0] != '-') || f[1] != '0' || f[2] != '.') return false;
  for (int k = 3; k < 11; ++k)
    if (!digit(f[k])) return false;
  return (f[11] == 'D' || f[11] == 'E') && (f[12] == '+' || f[12] == '-') && digit(f[13]) &&
         digit(f[14]);
}

// Appends the values of a coefficient line, at most `room` of them, one record each, and
// returns their count. The line holds trimmed length / 15 fields of 15 characters ("D15.8");
// each value is passed on as the text of its field, which a list-directed read takes as it
// stands (a "D" exponent included); a blank field is a zero. `tag` follows the first value. A
// field that holds no finite number stops the line: `bad` is then set to its text.
long long put_fields(std::string& out, std::string_view line, long long room, std::string& bad,
                     std::string_view tag = {}) {
  line = line.substr(0, 160);
  const size_t n = trim_end_view(line).size() / 15;
  long long put = 0;
  for (size_t k = 0; k < n && put < room; ++k, ++put) {
    const char* f = line.data() + 15 * k;
    if ((tag.empty() || put > 0) && d15_8(f)) {
      char record[17];
      record[0] = ' ';
      std::memcpy(record + 1, f, 15);
      record[16] = '\n';
      // " 0.12345678D+00" keeps its own blank in front.
      if (f[0] == ' ')
        out.append(record + 1, 16);
      else
        out.append(record, 17);
      continue;
    }
    std::string_view v = trim_end_view(std::string_view(f, 15));
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    double x = 0;
    if (!v.empty() && first_real(v, x) != Num::Ok) {
      bad = word_of(v);
      return put;
    }
    put_value(out, v.empty() ? std::string_view("0.0") : v, put == 0 ? tag : std::string_view());
  }
  return put;
}

}  // namespace

namespace {

// Lines of a text in memory.
class MemoryLines {
public:
  explicit MemoryLines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (p_ >= text_.size()) return false;
    size_t e = text_.find('\n', p_);
    if (e == std::string_view::npos) e = text_.size();
    line = text_.substr(p_, e - p_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    p_ = e + 1;
    return true;
  }

private:
  std::string_view text_;
  size_t p_ = 0;
};

// Lines of a file, through a reading buffer kept from conversion to conversion.
class FileLines {
public:
  explicit FileLines(const std::string& path) : file_(path, buffer()) {}
  bool next(std::string_view& line) { return file_.next(line) == textio::Rd::Ok; }

private:
  static std::string& buffer() {
    static std::string b;
    return b;
  }
  LineFile file_;
};

// The conversion over two readings of the file that `open` starts.
template <class Open>
MgfResult convert(Open open, std::ostream& graph) {
  MgfResult r;
  r.log.push_back(textio::fmt("(A11)", {" Mopac 2016"}));
  std::string_view line;
  // One reading for the orbital lines: the walk up from the last line meets those after the
  // last header line, the highest first.
  std::vector<std::string> walk;
  bool header = false;
  int K = 0;
  {
    auto in = open();
    while (in.next(line)) {
      line = line.substr(0, 160);
      if (starts(line, " ORB")) {
        ++K;
        walk.emplace_back(line);
      }
      if (textio::field(line, 7, 5) == "MOPAC") {
        header = true;
        walk.clear();
      }
    }
  }
  r.orbitals = K;
  bool marked = false;
  int p = 0, last_empty = 0;
  for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
    const std::string_view l = *it;
    ++p;
    const bool empty = l.size() >= 10 && l[9] == '0';
    if (empty) last_empty = p;
    std::string entry = textio::fmt("(I4)", {K + 1 - p}) + std::string(l.substr(0, 156));
    entry.resize(trim_end_view(entry).size());
    if (!empty && !marked) {
      entry += " H.O.M.O.";
      marked = true;
    }
    r.log.push_back(entry);
  }
  r.homo = K - last_empty;
  if (!header) return r;

  // The second reading: the atoms, their exponents, the coefficients and the inverse block.
  auto in = open();
  long line_no = 0;
  const auto next = [&in, &line, &line_no]() {
    if (!in.next(line)) return false;
    ++line_no;
    line = line.substr(0, 160);
    return true;
  };
  // A value that is not a finite number refuses the file.
  std::string bad;
  const auto refuse = [&r, &bad, &line_no]() {
    r.refused = not_finite(line_no, bad);
    return r;
  };
  int atoms = 0;
  if (!next()) return r;
  if (const Num n = read_checked(line, {&atoms}, bad);
      n != Num::Ok || atoms < 1 || atoms > max_atoms)
    return n == Num::NotFinite ? refuse() : r;
  std::vector<int> z(static_cast<size_t>(atoms));
  std::vector<std::array<float, 3>> xyz(static_cast<size_t>(atoms));
  int basis = 0, electrons = 0;
  for (size_t a = 0; a < z.size(); ++a) {
    auto& p3 = xyz[a];
    if (!next()) return r;
    if (const Num n = read_checked(line, {&z[a], &p3[0], &p3[1], &p3[2]}, bad); n != Num::Ok)
      return n == Num::NotFinite ? refuse() : r;
    basis += orbital_count(z[a]);
    electrons += valence_electrons(z[a]);
  }
  static std::string g;  // written out in blocks
  g.clear();
  const auto flush = [&graph](size_t above) {
    if (g.size() > above) {
      graph.write(g.data(), static_cast<std::streamsize>(g.size()));
      g.clear();
    }
  };
  g += textio::list_write({atoms, basis, electrons, -K, 0}) + "\n";
  for (const auto& p3 : xyz) g += textio::list_write({p3[0], p3[1], p3[2]}) + "\n";
  for (size_t a = 0, first = 1; a < z.size(); ++a) {
    const size_t last = first + static_cast<size_t>(orbital_count(z[a])) - 1;
    g += textio::list_write({static_cast<int>(last), static_cast<int>(first)}) + "\n";
    first = last + 1;
  }
  for (size_t a = 0; a < z.size(); ++a) {
    float e[3] = {};
    if (!next()) return r;
    if (const Num n = read_checked(line, {&e[0], &e[1], &e[2]}, bad); n != Num::Ok)
      return n == Num::NotFinite ? refuse() : r;
    g += textio::list_write({e[0], e[1], e[2], z[a]}) + "\n";
  }

  // The coefficients, up to the inverse block.
  const long long kk = static_cast<long long>(K) * K;
  long long written = 0;
  bool more = next();
  for (; more && written < kk; more = next()) {
    if (starts(line, " INV")) break;
    if (starts(line, " ORB")) continue;
    written += put_fields(g, line, kk - written, bad);
    if (!bad.empty()) return refuse();
    flush(1 << 16);
  }
  // The inverse block: K (K + 1) / 2 values after the " INV" line.
  while (more && !starts(line, " INV")) more = next();
  while (more && starts(line, " INV")) more = next();
  const long long wanted = static_cast<long long>(K) * (K + 1) / 2;
  long long read = 0;
  for (; more && read < wanted; more = read < wanted && next()) {
    read += put_fields(g, line, wanted - read, bad, read == 0 ? " INV" : "");
    if (!bad.empty()) return refuse();
    flush(1 << 16);
  }
  flush(0);
  r.ok = read == wanted && static_cast<bool>(graph);
  return r;
}

}  // namespace

MgfResult mgf_to_graph_dat(const std::string& mgf_path, std::ostream& graph) {
  return convert([&mgf_path] { return FileLines(host::resolve(mgf_path)); }, graph);
}

MgfResult mgf_to_graph_dat(std::string_view mgf) {
  std::ostringstream out;
  MgfResult r = convert([mgf] { return MemoryLines(mgf); }, out);
  if (r.ok) r.graph = out.str();
  return r;
}

std::string cut_at_keywords(const std::string& mgf) {
  std::istringstream in(mgf);
  std::ostringstream out;
  copy_to_keywords(in, out);
  return out.str();
}

std::string occupation_blocks(std::string_view mgf, int K, std::string* refused) {
  if (K < 1) return {};
  const long long kk = static_cast<long long>(K) * K;
  std::vector<int> occupied[2];
  std::string beta;  // the coefficients of the second set
  long long values = 0;
  int set = 0;
  MemoryLines in(mgf);
  long line_no = 0;
  for (std::string_view line; in.next(line);) {
    ++line_no;
    line = line.substr(0, 160);
    if (starts(line, " Keywords")) {
      if (set == 1) break;
      set = 1;
      continue;
    }
    if (starts(line, " ORB")) {
      const char c = line.size() > 9 ? line[9] : '0';
      occupied[set].push_back(c >= '0' && c <= '9' ? c - '0' : 0);
      continue;
    }
    if (set == 1 && starts(line, " INV")) break;
    if (set == 1 && !occupied[1].empty() && values < kk) {
      std::string bad;
      values += put_fields(beta, line, kk - values, bad);
      if (!bad.empty()) {
        if (refused) *refused = not_finite(line_no, bad);
        return {};
      }
    }
  }
  if (static_cast<int>(occupied[0].size()) != K) return {};
  std::string out;
  const auto put_occupations = [&out](const std::vector<int>& occ, std::string_view tag) {
    for (size_t m = 0; m < occ.size(); ++m)
      out += textio::list_write({occ[m]}) + (m == 0 ? std::string(tag) : std::string()) + "\n";
  };
  put_occupations(occupied[0], " OCC");
  if (static_cast<int>(occupied[1].size()) == K && values == kk) {
    put_occupations(occupied[1], " BETA");
    out += beta;
  }
  return out;
}

std::string rewrite_with_vector(std::string_view graph, std::string_view side, bool& complete,
                                std::string* refused) {
  complete = false;
  const std::vector<std::string_view> lines = split(graph);
  std::string out;
  if (lines.empty()) return out;
  int atoms = 0, n = 0;
  textio::list_read(lines[0], {&atoms, &n});
  out += std::string(trim_end_view(lines[0])) + "\n";
  size_t at = 1;
  const size_t copy = 3 * static_cast<size_t>(std::max(atoms, 0));
  const size_t nn = static_cast<size_t>(std::max(n, 0)) * static_cast<size_t>(std::max(n, 0));
  for (size_t k = 0; k < copy; ++k, ++at) {
    if (at >= lines.size()) return out;
    out += std::string(trim_end_view(lines[at])) + "\n";
  }
  if (at + nn > lines.size()) return out;
  at += nn;
  std::vector<float> v;
  for (auto l : split(side)) {
    if (static_cast<int>(v.size()) == n) break;
    float x = 0.0f;
    std::string bad;
    const Num read = read_checked(l, {&x}, bad);
    if (read == Num::NotFinite && refused)
      *refused = not_finite(static_cast<long>(v.size()) + 1, bad);
    if (read != Num::Ok) break;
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
  std::string s;
  host::read_file(path, s);  // none: empty
  return s;
}

}  // namespace

Conversion convert_graphics(std::string_view job, int version, int plot_kind, int multiplicity,
                            int atoms, const host::RunResult& run) {
  Conversion c;
  if (version == mopac6) {
    if (!run.wrote("for013") || !host::copy("for013", "graph.dat")) return c;
    if (plot_kind != 1 && plot_kind != 2) return c;
    host::remove("graph.tmp");
    host::copy("graph.dat", "graph.tmp");
    host::remove("graph.dat");
    const std::string side_name = plot_kind == 1 ? "spn.dat" : "dens.dat";
    const std::string tmp = read_all("graph.tmp");
    bool complete = false;
    // A missing side file reads as empty: the rewrite then stops after the copied head.
    std::string refused;
    const std::string out = rewrite_with_vector(
        tmp, run.wrote(side_name) ? read_all(side_name) : std::string(), complete, &refused);
    if (!refused.empty()) {
      c.refused = side_name + " " + refused + ": no graph.dat was made.";
      return c;
    }
    host::replace_file("graph.dat", out);
    if (complete) c.variant = plot_kind;
    return c;
  }
  if (atoms >= 200) return c;
  const std::string mgf = std::string(job) + ".mgf";
  if (!run.wrote(mgf)) return c;
  // The whole file, the second (beta) set of an open shell included, for the occupations.
  const std::string whole = read_all(mgf);
  if (multiplicity > 1) {
    host::remove("mgf.tmp");
    host::replace_file(mgf, cut_at_keywords(whole));
  }
  MgfResult r;
  {
    std::ostringstream out;
    r = mgf_to_graph_dat(mgf, out);
    if (r.ok) out << occupation_blocks(whole, r.orbitals, &r.refused);
    r.ok = r.ok && r.refused.empty() && host::replace_file("graph.dat", out.str());
  }
  for (const auto& l : r.log) job_log().write(l);
  if (!r.ok) {
    host::remove("graph.dat");
    c.damaged = true;
    if (!r.refused.empty()) c.refused = mgf + " " + r.refused + ": no graph.dat was made.";
    return c;
  }
  c.orbitals = r.orbitals;
  c.homo = r.homo;
  if (host::exists("mop2016.txt"))
    host::replace_file("mop2016.txt", textio::list_write({r.orbitals, r.homo}) + "\n");
  return c;
}

}  // namespace mopac
