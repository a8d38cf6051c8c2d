#include "engines/mopac/listing.h"

#include "engines/mopac/values.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <istream>
#include <limits>

namespace mopac {

namespace {

constexpr std::string_view charges_marker = "              NET ATOMIC CH";
constexpr std::string_view scf_marker = "     SCF FIELD WAS ACHIEVED";
constexpr std::string_view energy_marker = "          TOTAL ENERGY";
constexpr std::string_view mopac6_xyz_marker = "          CARTESIAN COORDINATES";
constexpr std::string_view mopac2016_xyz_marker =
    "                             CARTESIAN COORDINATES";

bool starts(std::string_view line, std::string_view marker) {
  return line.substr(0, marker.size()) == marker;
}
bool at(std::string_view line, int column, std::string_view word) {
  return textio::field(line, column, static_cast<int>(word.size())) == word;
}

// A listing read line by line in blocks of a reused buffer, CR LF accepted; a line is valid
// until the next is read. The last line read can be given back, for a block whose end is
// known only from the line after it.
class Lines {
public:
  explicit Lines(std::istream& in) : src_(in) {}
  bool next(std::string_view& line) {
    if (held_) {
      held_ = false;
      line = last_;
      return true;
    }
    return src_.next(line) && (!watch || watch(line));
  }
  void give_back(std::string_view line) {
    last_.assign(line);
    held_ = true;
  }
  long line_number() const { return src_.line_number() - (held_ ? 1 : 0); }
  // Sees every line read; a line it refuses ends the reading as the end of the listing would
  // (the line is taken all the same).
  std::function<bool(std::string_view)> watch;
  // To the first line that `match` accepts; false at the end.
  template <class Match>
  bool find(std::string_view& line, Match match) {
    while (next(line))
      if (match(line)) return true;
    return false;
  }
  bool skip(int n) {
    std::string_view line;
    for (int k = 0; k < n; ++k)
      if (!next(line)) return false;
    return true;
  }

private:
  host::LineSource src_;
  std::string last_;
  bool held_ = false;
};

// The first number of the record after blanking its first `blank` columns; `text` is the rest
// of the record.
Num first_number(std::string_view record, size_t blank, float& value, std::string_view& text) {
  text = record.substr(std::min(blank, record.size()));
  return first_real(text, value);
}

// A line of an atom block: its first word is the atom's number.
bool atom_line(std::string_view line) {
  size_t b = line.find_first_not_of(' ');
  if (b == std::string_view::npos || line[b] < '0' || line[b] > '9') return false;
  const size_t e = line.find_first_of(' ', b);
  const std::string_view word = line.substr(b, e == std::string_view::npos ? e : e - b);
  return word.find_first_not_of("0123456789") == std::string_view::npos;
}

// A block of one line per atom: `read` takes each line and says Ok, None (the block ends) or
// NotFinite (refused, `value` set to the text of the value). With `counted` every line of the
// block begins with its atom's number, and the lines that do are counted past `atoms`: a block
// of another count is refused with both counts. `refused` tells why the block was refused;
// false at the end of the listing, at a refusal or at a line `read` does not take.
template <class Read>
bool atom_block(Lines& in, int atoms, bool counted, std::string_view what, std::string& refused,
                Read read) {
  std::string_view line;
  const long first = in.line_number() + 1;
  int i = 0;
  for (; i < atoms; ++i) {
    if (!in.next(line)) return false;
    if (counted && !atom_line(line)) {
      in.give_back(line);
      break;
    }
    std::string_view value;
    const Num n = read(line, value);
    if (n == Num::NotFinite) {
      refused = not_finite(in.line_number(), value);
      return false;
    }
    if (n == Num::None) return false;
  }
  if (counted && i == atoms) {
    for (; in.next(line); ++i)
      if (!atom_line(line)) {
        in.give_back(line);
        break;
      }
  }
  if (counted && i != atoms) {
    refused = "line " + std::to_string(first) + ": " + std::string(what) + " holds " +
              std::to_string(i) + (i == 1 ? " atom" : " atoms") + ", the job " +
              std::to_string(atoms);
    return false;
  }
  return true;
}

void read_charges_block(Lines& in, int atoms, bool& found, std::vector<float>& charges, bool& ended,
                        std::string& refused) {
  std::string_view line;
  ended = true;
  if (!in.find(line, [](std::string_view l) { return starts(l, charges_marker); })) return;
  if (!in.skip(2)) return;
  found = true;
  ended = !atom_block(in, atoms, true, "the charges block", refused,
                      [&](std::string_view l, std::string_view& value) {
                        float q = 0.0f;
                        const Num n = first_number(l, 23, q, value);
                        if (n == Num::Ok) charges.push_back(q);
                        return n;
                      });
}

}  // namespace

NetCharges read_net_charges(std::istream& in, int atoms) {
  Lines lines(in);
  NetCharges result;
  bool ended = false;
  read_charges_block(lines, atoms, result.found, result.charges, ended, result.refused);
  return result;
}

std::string charges_log(const std::vector<float>& charges, int atoms) {
  if (atoms > max_logged_atoms) return {};
  std::string text = textio::fmt("(A17)", {"#MOP atom charges"}) + "\n";
  for (size_t k = 0; k < charges.size() && static_cast<int>(k) < atoms; ++k)
    text += textio::fmt("(A4)", {label_text(srot.LABEL[static_cast<int>(k) + 1])}) +
            fixed(charges[k], 16, 4) + "\n";
  return text;
}

std::string spin_log(const std::vector<float>& spins) {
  std::string text = textio::fmt("(A19)", {"#MOP spin densities"}) + "\n";
  for (size_t k = 0; k < spins.size(); ++k)
    text += textio::fmt("(A4)", {label_text(srot.LABEL[static_cast<int>(k) + 1])}) +
            fixed(spins[k], 19, 7) + "\n";
  return text;
}

Update read_update(std::istream& listing, int version, int atoms, int multiplicity,
                   bool energy_run) {
  std::string_view line;
  Lines in(listing);
  // The coordinate block: x, y and z in three fields of `width` columns from column `first`.
  const auto read_xyz = [&](Update& u, int first, int width, int decimals) {
    std::vector<std::array<float, 3>> xyz;
    const bool whole = atom_block(in, atoms, true, "the geometry", u.refused,
                                  [&](std::string_view l, std::string_view& value) {
                                    std::array<float, 3> p{};
                                    for (int c = 0; c < 3; ++c) {
                                      const Num n = field_real(l, first + c * width, width,
                                                               decimals, p[static_cast<size_t>(c)]);
                                      if (n != Num::Ok) {
                                        value = textio::field(l, first + c * width, width);
                                        return n;
                                      }
                                    }
                                    xyz.push_back(p);
                                    return Num::Ok;
                                  });
    if (!whole) return false;
    u.coordinates = std::move(xyz);
    u.coordinates_found = true;
    return true;
  };

  if (version > 0) {
    Update u;
    u.fault = !in.find(line, [](std::string_view l) { return starts(l, mopac2016_xyz_marker); }) ||
              !in.skip(1) || !read_xyz(u, 14, 16, 9);
    return u;
  }

  // MOPAC 6, in one pass. The total energy is the first after the first "SCF FIELD WAS
  // ACHIEVED". After the filled levels and "EIGENVECTORS", each "ROOT" line leads (past one
  // line) to a line of orbital energies, and every "ROOT" line of the listing must be one of
  // these. The charges, spins and coordinates are the first after the last such line: they
  // are read after "EIGENVECTORS" and again after each "ROOT" line met.
  const auto root = [](std::string_view l) { return at(l, 5, "ROOT"); };
  Update u;
  int energy_state = 0, roots = 0, handled = 0;  // 0: before the SCF line, 1: after, 2: found
  bool in_tail = false, root_met = false;
  in.watch = [&](std::string_view l) {
    if (energy_state == 0 && starts(l, scf_marker)) {
      energy_state = 1;
    } else if (energy_state == 1 && starts(l, energy_marker)) {
      energy_state = 2;
      u.energy_text = std::string(textio::field(l, 37, 20));
      std::string_view value;
      const Num n = first_number(l, 36, u.energy, value);
      if (n != Num::Ok) u.energy = 0.0f;
      if (n == Num::NotFinite && u.refused.empty()) u.refused = not_finite(in.line_number(), value);
    }
    if (!root(l)) return true;
    ++roots;
    root_met = in_tail;
    return !in_tail;
  };
  const auto read_tail = [&](Update& t) {
    bool ended = false;
    read_charges_block(in, atoms, t.charges_found, t.charges, ended, t.refused);
    if (ended) {
      t.fault = true;
      return;
    }
    if (multiplicity > 1 && energy_run) {
      t.spin_log = true;
      if (!in.find(line, [](std::string_view l) { return at(l, 7, "SPIN DENSITIES FROM EACH ATOMIC"); }) ||
          !in.skip(1)) {
        t.fault = true;
        return;
      }
      t.fault = !atom_block(in, atoms, false, "the spin densities", t.refused,
                            [&](std::string_view l, std::string_view& value) {
                              float s = 0.0f;
                              value = textio::field(l, 67, 11);
                              const Num n = first_real(value, s);
                              if (n == Num::Ok) t.spins.push_back(s);
                              return n;
                            });
      if (t.fault) return;
    }
    if (energy_run) return;
    t.fault = !in.find(line, [](std::string_view l) { return starts(l, mopac6_xyz_marker); }) ||
              !in.skip(3) || !read_xyz(t, 31, 10, 4);
  };

  const bool filled = in.find(line, [](std::string_view l) { return at(l, 11, "NO. OF FILLED LEVELS"); });
  if (filled) {
    textio::read_fmt(line, "(35X,I11)", {&u.filled});
    if (multiplicity >= 2) ++u.filled;
  }
  const bool eigenvectors = filled && in.find(line, [](std::string_view l) { return at(l, 17, "EIGENVECTORS"); });
  bool chain_broken = false;
  Update tail;
  while (eigenvectors) {
    in_tail = true;
    root_met = false;
    tail = Update{};
    read_tail(tail);
    while (!root_met && in.next(line)) {
    }
    in_tail = false;
    if (!root_met) break;
    if (!in.skip(1) || !in.next(line)) {
      chain_broken = true;
      break;
    }
    ++handled;
    const int n = (textio::trimmed_length(line) - 8) / 12;
    for (int k = 0; k < n; ++k) {
      float e = 0.0f;
      if (field_real(line, 9 + 12 * k, 12, 5, e) == Num::NotFinite && u.refused.empty())
        u.refused = not_finite(in.line_number(), textio::field(line, 9 + 12 * k, 12));
      if (static_cast<int>(u.orbitals.size()) < max_orbital_energies)
        u.orbitals.push_back(e);
      else
        u.orbitals.back() = e;
    }
  }
  while (in.next(line)) {
  }

  if (energy_state != 2) {
    Update none;
    none.fault = true;
    return none;
  }
  u.energy_found = true;
  if (!eigenvectors || chain_broken || handled < roots) {
    u.fault = true;
    return u;
  }
  u.orbitals_found = true;
  u.charges_found = tail.charges_found;
  u.charges = std::move(tail.charges);
  u.spin_log = tail.spin_log;
  u.spins = std::move(tail.spins);
  u.coordinates_found = tail.coordinates_found;
  u.coordinates = std::move(tail.coordinates);
  u.fault = tail.fault;
  if (u.refused.empty()) u.refused = std::move(tail.refused);
  if (!u.refused.empty()) u.fault = true;
  return u;
}

std::vector<std::string> orbital_log(const Update& u) {
  std::vector<std::string> out;
  out.push_back(textio::fmt("(A23)", {"     M.O.    Energy(eV)"}));
  for (int k = static_cast<int>(u.orbitals.size()); k >= 1; --k) {
    std::string l = textio::fmt("(I8)", {k}) + fixed(u.orbitals[static_cast<size_t>(k - 1)], 12, 5);
    if (k == u.filled + 1) l += " L.U.M.O";
    if (k == u.filled) l += " H.O.M.O";
    out.push_back(l);
  }
  // The product in single precision, as the energy is kept, unless it lies beyond a float.
  const double kj = static_cast<double>(u.energy) * 96.4845f;
  const double shown = std::fabs(kj) <= std::numeric_limits<float>::max()
                           ? static_cast<double>(static_cast<float>(kj))
                           : kj;
  out.push_back(" Total Energy = " + fixed(u.energy, 15, 5) + " eV    " + fixed(shown, 15, 5) +
                " kJ/mol");
  return out;
}

RunAccount run_account(std::istream& listing) {
  RunAccount a;
  Lines in(listing);
  const auto add = [&a](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '*')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '*')) text.remove_suffix(1);
    if (text.empty() || text == "JOB ENDED NORMALLY" || a.reasons.size() == 6) return;
    for (const std::string& r : a.reasons)
      if (r == text) return;
    a.reasons.emplace_back(text);
  };
  bool deck_seen = false, closing = false;
  std::string_view line;
  while (in.next(line)) {
    if (starts(line, "           NORMAL COORDINATE") ||
        starts(line, "          DESCRIPTION OF VIB"))
      a.vibrations = true;
    if (starts(line, " Mopac run for ")) deck_seen = true;
    if (line.find("Error and normal termination messages") != std::string_view::npos) {
      closing = true;
      continue;
    }
    if (closing) {
      // The account ends at its closing row of stars.
      if (starts(line, " ***"))
        closing = false;
      else if (starts(line, " *"))
        add(line);
      continue;
    }
    if (deck_seen && starts(line, " ** ") && trim_end_view(line).ends_with("**")) add(line);
  }
  return a;
}

void turn_two_degrees(float& y, float& z) {
  const float y0 = y, z0 = z;
  y = y0 * 0.9993908f - z0 * 0.0348995f;
  z = y0 * 0.0348995f + z0 * 0.9993908f;
}

}  // namespace mopac
