/*
 * Prepares an orbital or density plot from a model's labels and coordinates, and reads a scan
 * step's energy from listing text. Labels become atomic numbers, these sum to an electron count,
 * and the count gives the starting H.O.M.O., orbital and grid. The user's answer then passes
 * through the orbital choice and the selector into the request record. The functions share no
 * state and work on text in memory, so reading and writing files is left to the caller.
 */
#include "engines/mopac/plot.h"

#include "engines/mopac/graph.h"
#include "engines/mopac/values.h"
#include "model/elements.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>

namespace mopac {

int atomic_number(const Label& label) {
  // The lookup gets a copy, so the caller's label stays as it was.
  Label copy = label;
  float value = 1.0f;
  arad(copy, value, -6);
  return static_cast<int>(std::lround(value));
}

int plot_electrons(std::span<const Label> labels) {
  int n = 0;
  for (const Label& l : labels)
    if (!label_text(l).starts_with("Dum")) n += valence_electrons(atomic_number(l));
  return n;
}

PlotStart plot_start(int n, int charge, int multiplicity, int atoms, bool mopac_return,
                     std::optional<int> mop2016_homo) {
  PlotStart p;
  // Integer division drops an odd electron: n = 10 with charge 1 gives 9 / 2 = 4, and a
  // multiplicity of 2 then starts at orbital 5.
  p.homo = mopac_return ? n / 2 : (n - charge) / 2;
  p.orbital = p.homo + (multiplicity > 1 ? 1 : 0);
  // Two electrons are tested first, so a two-atom model with n = 2 gets 27 steps, not 32.
  p.grid = n == 2 ? 27 : atoms < 3 ? 32 : 64;
  if (mop2016_homo) p.homo = *mop2016_homo;
  return p;
}

int chosen_orbital(int field, int homo, bool lumo) {
  if (lumo) return homo + 1;
  return field == 0 ? homo : field;
}

int plot_selector(int orbital, int homo, bool lumo) {
  // Orbital 5 gives 10005; zero or less falls back on homo, so homo 4 gives 10004, or 10005 with
  // lumo.
  if (orbital > 0) return 10000 + orbital;
  return lumo ? 10001 + homo : 10000 + homo;
}

std::string request_record(int selector, int grid, int mop2016_orbitals, int kind, int atoms) {
  return textio::list_write({selector, 750, 1, grid, -mop2016_orbitals, kind, atoms}) + "\n";
}

std::optional<std::array<int, 2>> read_mop2016(std::string_view text) {
  std::string t(text);
  // Line ends become blanks so that numbers on separate lines are read as one list.
  for (char& c : t)
    if (c == '\n' || c == '\r') c = ' ';
  std::array<int, 2> v{};
  if (textio::list_read(t, {&v[0], &v[1]}) != textio::Rd::Ok) return std::nullopt;
  return v;
}

std::string atom_list(std::span<const Label> labels, std::span<const std::array<float, 3>> xyz) {
  constexpr float bohr = 1.889927f;
  std::string out;
  for (size_t i = 0; i < labels.size() && i < xyz.size(); ++i) {
    const int z = atomic_number(labels[i]);
    out += textio::fmt("(I5,4F12.6)", {z, static_cast<float>(z), xyz[i][0] * bohr,
                                       xyz[i][1] * bohr, xyz[i][2] * bohr}) +
           "\n";
  }
  return out;
}

std::string plot_pdb(std::span<const Label> labels, std::span<const std::array<float, 3>> xyz,
                     const std::vector<std::vector<int>>& neighbours) {
  std::string out =
      "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00\n"
      "SCALE1      1.000000  0.000000  0.000000\n"
      "SCALE2      0.000000  1.000000  0.000000\n"
      "SCALE3      0.000000  0.000000  1.000000\n";
  const size_t n = std::min(labels.size(), xyz.size());
  for (size_t i = 0; i < n; ++i)
    out += textio::fmt("(A6,I5,A3,A16,3F8.3)",
                       {"HETATM", static_cast<int>(i + 1),
                        " " + std::string(label_text(labels[i]).substr(0, 2)),
                        "   UNK     0    ", xyz[i][0], xyz[i][1], xyz[i][2]}) +
           "\n";
  for (size_t i = 0; i < n; ++i) {
    std::vector<textio::Value> v = {"CONECT", static_cast<int>(i + 1)};
    // The format holds nine integers: the atom's own number and up to eight neighbours. An atom
    // without an entry still gets its record.
    if (i < neighbours.size())
      for (size_t k = 0; k < neighbours[i].size() && k < 8; ++k) v.push_back(neighbours[i][k]);
    out += textio::Format("(A6,9I5)").write(std::span<const textio::Value>(v)) + "\n";
  }
  return out;
}

std::optional<StepEnergy> step_energy(std::string_view listing) {
  const size_t scf = listing.find("\n     SCF FIELD WAS ACHIEVED");
  // The search wants a line end before the marker, so a listing that opens with it needs its own
  // test.
  if (scf == std::string_view::npos && !listing.starts_with("     SCF FIELD WAS ACHIEVED"))
    return std::nullopt;
  const size_t from = scf == std::string_view::npos ? 0 : scf + 1;
  const std::string_view rest = listing.substr(from);
  // The number after the marker; a number that is not finite gives the energy refused.
  auto number_after = [&](std::string_view marker) -> std::optional<StepEnergy> {
    const size_t at = rest.find("\n" + std::string(marker));
    if (at == std::string_view::npos) return std::nullopt;
    const size_t end = rest.find('\n', at + 1);
    std::string line(rest.substr(at + 1, end == std::string_view::npos ? std::string_view::npos
                                                                       : end - at - 1));
    const size_t cut = std::min<size_t>(line.size(), marker.size());
    // Blanking keeps the line's length, so the value stays in its column.
    line.replace(0, cut, cut, ' ');
    // "TOTAL ENERGY            =  -348.64 EV": columns 1-35 blanked in the MOPAC 6 layout.
    for (char& c : line)
      if (c == '=') c = ' ';
    StepEnergy e;
    const Num n = first_real(line, e.ev);
    if (n == Num::NotFinite) {
      const long number =
          static_cast<long>(std::count(listing.begin(),
                                       listing.begin() + static_cast<long>(from + at + 1), '\n')) +
          1;
      e.refused = not_finite(number, line);
      return e;
    }
    if (n != Num::Ok) return std::nullopt;
    return e;
  };
  // A refused total energy is returned too; the heat of formation is tried only when no number was
  // found here.
  if (const auto e = number_after("          TOTAL ENERGY")) return e;
  if (auto h = number_after("          FINAL HEAT OF FORMATION =")) {
    // From kcal/mol to eV: -100 becomes about -4.336.
    h->ev /= 23.0605f;
    h->heat_of_formation = true;
    return h;
  }
  return std::nullopt;
}

}  // namespace mopac
