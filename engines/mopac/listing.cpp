#include "engines/mopac/listing.h"

#include "model/model.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <functional>
#include <istream>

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
// until the next is read.
class Lines {
public:
  explicit Lines(std::istream& in) : src_(in) {}
  bool next(std::string_view& line) { return src_.next(line) && (!watch || watch(line)); }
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
};

// The first number of the record after blanking its first `blank` columns; false when none.
bool first_number(std::string_view record, size_t blank, float& value) {
  std::string line(record);
  std::fill(line.begin(), line.begin() + static_cast<long>(std::min(blank, line.size())), ' ');
  return textio::list_read(line, {&value}) == textio::Rd::Ok;
}

// One line per atom; false when the listing ends first.
template <class Read>
bool atom_lines(Lines& in, int atoms, Read read) {
  std::string_view line;
  for (int i = 1; i <= atoms; ++i) {
    if (!in.next(line)) return false;
    if (!read(line)) return false;
  }
  return true;
}

void read_charges_block(Lines& in, int atoms, bool& found, std::vector<float>& charges,
                        bool& ended) {
  std::string_view line;
  ended = true;
  if (!in.find(line, [](std::string_view l) { return starts(l, charges_marker); })) return;
  if (!in.skip(2)) return;
  found = true;
  ended = !atom_lines(in, atoms, [&](std::string_view l) {
    float q = 0.0f;
    if (!first_number(l, 23, q)) return false;
    charges.push_back(q);
    return true;
  });
}

}  // namespace

NetCharges read_net_charges(std::istream& in, int atoms) {
  Lines lines(in);
  NetCharges result;
  bool ended = false;
  read_charges_block(lines, atoms, result.found, result.charges, ended);
  return result;
}

std::string charges_log(const std::vector<float>& charges, int atoms) {
  if (atoms > max_logged_atoms) return {};
  std::string text = textio::fmt("(A17)", {"#MOP atom charges"}) + "\n";
  for (size_t k = 0; k < charges.size() && static_cast<int>(k) < atoms; ++k)
    text +=
        textio::fmt("(A4,F16.4)", {label_text(srot.LABEL[static_cast<int>(k) + 1]), charges[k]}) +
        "\n";
  return text;
}

std::string spin_log(const std::vector<float>& spins) {
  std::string text = textio::fmt("(A19)", {"#MOP spin densities"}) + "\n";
  for (size_t k = 0; k < spins.size(); ++k)
    text += textio::fmt("(A4,F19.7)", {label_text(srot.LABEL[static_cast<int>(k) + 1]), spins[k]}) +
            "\n";
  return text;
}

Update read_update(std::istream& listing, int version, int atoms, int multiplicity,
                   bool energy_run) {
  std::string_view line;
  Lines in(listing);
  const auto read_xyz = [&](Update& u, std::string_view format) {
    std::vector<std::array<float, 3>> xyz;
    const bool whole = atom_lines(in, atoms, [&](std::string_view l) {
      std::array<float, 3> p{};
      if (textio::read_fmt(l, format, {&p[0], &p[1], &p[2]}) != textio::Rd::Ok) return false;
      xyz.push_back(p);
      return true;
    });
    if (!whole) return false;
    u.coordinates = std::move(xyz);
    u.coordinates_found = true;
    return true;
  };

  if (version > 0) {
    Update u;
    u.fault =
        !in.find(line, [](std::string_view l) { return starts(l, mopac2016_xyz_marker); }) ||
        !in.skip(1) || !read_xyz(u, "(13X,3F16.9)");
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
      if (!first_number(l, 36, u.energy)) u.energy = 0.0f;
    }
    if (!root(l)) return true;
    ++roots;
    root_met = in_tail;
    return !in_tail;
  };
  const auto read_tail = [&](Update& t) {
    bool ended = false;
    read_charges_block(in, atoms, t.charges_found, t.charges, ended);
    if (ended) {
      t.fault = true;
      return;
    }
    if (multiplicity > 1 && energy_run) {
      if (!in.find(line, [](std::string_view l) { return at(l, 7, "SPIN DENSITIES FROM EACH ATOMIC"); }) ||
          !in.skip(1)) {
        t.fault = true;
        return;
      }
      t.spins_found = true;
      t.fault = !atom_lines(in, atoms, [&](std::string_view l) {
        float s = 0.0f;
        if (textio::list_read(textio::field(l, 67, 11), {&s}) != textio::Rd::Ok) return false;
        t.spins.push_back(s);
        return true;
      });
      if (t.fault) return;
    }
    if (energy_run) return;
    t.fault = !in.find(line, [](std::string_view l) { return starts(l, mopac6_xyz_marker); }) ||
              !in.skip(3) || !read_xyz(t, "(30X,3F10.4)");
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
      textio::field_real(line, 9 + 12 * k, 12, 5, e);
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
  u.spins_found = tail.spins_found;
  u.spins = std::move(tail.spins);
  u.coordinates_found = tail.coordinates_found;
  u.coordinates = std::move(tail.coordinates);
  u.fault = tail.fault;
  return u;
}

std::vector<std::string> orbital_log(const Update& u) {
  std::vector<std::string> out;
  out.push_back(textio::fmt("(A23)", {"     M.O.    Energy(eV)"}));
  for (int k = static_cast<int>(u.orbitals.size()); k >= 1; --k) {
    std::string l = textio::fmt("(I8,F12.5)", {k, u.orbitals[static_cast<size_t>(k - 1)]});
    if (k == u.filled + 1) l += " L.U.M.O";
    if (k == u.filled) l += " H.O.M.O";
    out.push_back(l);
  }
  const float kj = u.energy * 96.4845f;
  out.push_back(
      textio::fmt("(A16,2(F15.5,A7))", {" Total Energy = ", u.energy, " eV    ", kj, " kJ/mol"}));
  return out;
}

void turn_two_degrees(float& y, float& z) {
  const float y0 = y, z0 = z;
  y = y0 * 0.9993908f - z0 * 0.0348995f;
  z = y0 * 0.0348995f + z0 * 0.9993908f;
}

}  // namespace mopac
