// Damages ORCA listings and property files and prints what the readers make of each damage: a
// number of the listing replaced by nan, inf, 1e309, 1e39 or a wide finite value, the listing cut
// at a line, the property file's last geometry cut or of another atom count. A line "FAULT" marks
// a damage taken as a result while its files hold no number where one is due (nan, inf or
// asterisks), or a cut or count that was taken without a word.
//   damaged_orca [folder]   every *.out of the folder (default: the real ORCA 5 samples)
//   damaged_orca <seed>     200 random number damages of the samples from that seed
#include "engines/orca/geometry.h"
#include "engines/orca/listing.h"

#include "bench/damaged_input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using damaged::bad_text;
using damaged::number_starts;
using damaged::Tally;
using damaged::values;

void report(const std::string& what, const orca::Scan& s, Tally& t) {
  if (s.refused) {
    ++t.refused;
    std::printf("refused  %s: %s\n", what.c_str(), s.refused.message("listing").c_str());
    return;
  }
  ++t.taken;
  // Numbers in the thermochemistry copy are the listing's text: only ours are looked at.
  const std::string bad = bad_text({s.charges_log + orca::energy_line(s.summary_energy) + "\n" +
                                    (s.ir_list ? *s.ir_list : "") +
                                    (s.raman_list ? *s.raman_list : "") +
                                    (s.uv_list ? *s.uv_list : "")});
  if (!bad.empty()) {
    ++t.faults;
    std::printf("FAULT    %s: a result holds \"%s\"\n", what.c_str(), bad.c_str());
  }
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  orca::read_lines(file.string(), lines);
  return lines;
}

orca::Scan scan(const std::vector<std::string>& lines) {
  const std::vector<std::string_view> v(lines.begin(), lines.end());
  return orca::scan_listing(v, 20);
}

// A damage of every kind in turn on the listing's energy, charge and table lines.
void damage_listing(const fs::path& file, Tally& t) {
  const std::vector<std::string> lines = lines_of(file);
  const std::string name = file.filename().string();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const bool wanted = l.starts_with("FINAL SINGLE POINT ENERGY") ||
                        (l.size() > 8 && l[7] == ':' && l.find(" C :") == 3) ||
                        (l.size() > 20 && l[4] == ':' && l.starts_with("  6:"));
    if (!wanted) continue;
    for (const size_t at : number_starts(l, 5))
      for (const char* v : values) {
        std::vector<std::string> damaged = lines;
        const size_t end = l.find_first_of(" \r", at);
        damaged[i].replace(at, end == std::string::npos ? std::string::npos : end - at, v);
        report(name + " line " + std::to_string(i + 1) + " -> " + v, scan(damaged), t);
      }
  }
}

void damage_random(const fs::path& folder, unsigned seed, Tally& t) {
  const std::vector<fs::path> files = damaged::listings(folder);
  std::mt19937 rng(seed);
  for (int n = 0; n < 200 && !files.empty(); ++n) {
    const fs::path& file = files[rng() % files.size()];
    std::vector<std::string> lines = lines_of(file);
    const size_t i = rng() % lines.size();
    const std::vector<size_t> at = number_starts(lines[i], 5);
    if (at.empty()) continue;
    const size_t p = at[rng() % at.size()];
    const char* v = values[rng() % std::size(values)];
    const size_t end = lines[i].find_first_of(" \r", p);
    lines[i].replace(p, end == std::string::npos ? std::string::npos : end - p, v);
    report(file.filename().string() + " line " + std::to_string(i + 1) + " -> " + v, scan(lines),
           t);
  }
}

// ORCA 6's property file of three atoms, cut after each line and given other atom counts.
void damage_property(Tally& t) {
  const std::vector<std::string> whole = {
      "$Geometry", "   &GeometryIndex 1", "   &NAtoms [&Type \"Integer\"] 3",
      "   &CartesianCoordinates [&Type \"Coordinates\", &Dim(3,4), &Units \"Bohr\"] ",
      "              C     -2.678938354521    0.432106291227    0.0",
      "              Cl     1.889726124565   -3.779452249130    6.6",
      "              H      0.000000000000    0.000000000000    1.0", "$End"};
  for (size_t keep = 1; keep <= whole.size(); ++keep)
    for (const int natoms : {2, 3, 4}) {
      const std::vector<std::string> lines(whole.begin(), whole.begin() + static_cast<long>(keep));
      const orca::PropertyGeometry g = orca::property_geometry(lines, natoms);
      const std::string what = "property file of " + std::to_string(keep) + " lines, job of " +
                               std::to_string(natoms) + " atoms";
      const bool sound = keep == whole.size() && natoms == 3;
      if (g.blocks == 0) {
        ++t.refused;
        std::printf("refused  %s: %s\n", what.c_str(), g.problem.c_str());
      } else {
        ++t.taken;
        if (!sound) ++t.faults;
        std::printf("%s %s: %zu atoms taken\n", sound ? "taken   " : "FAULT   ", what.c_str(),
                    g.atoms.size());
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  return damaged::run(argc, argv, SAMPLES, damage_listing, damage_random, damage_property);
}
