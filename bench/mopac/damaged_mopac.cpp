// Damaged MOPAC input for the readers: the listings and graphics files of a folder as they are,
// or the real samples of tests/mopac/data with one damage each (a number replaced by a value
// that is not finite or is too wide, a listing cut short, an atom line repeated). Each reader's
// answer is printed: refused (with why), fault (a block not found), or taken; a taken value
// that reaches our files as NaN, Inf or asterisks is marked SUSPECT.
//
//   damaged_mopac [seed [count]]   the samples, `count` damages (default 200) from `seed`
//   damaged_mopac <folder>         every *.out, *.lst and *.mgf of the folder, undamaged
#include "engines/mopac/graph.h"
#include "engines/mopac/listing.h"
#include "engines/mopac/vibrations.h"
#include "tests/model/element_tables.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The atoms a listing names ("Empirical Formula: ... =    20 atoms"), else 3.
int atoms_of(const std::string& listing) {
  const size_t f = listing.find("Empirical Formula:");
  if (f == std::string::npos) return 3;
  const size_t eq = listing.find('=', f);
  return eq == std::string::npos ? 3 : std::atoi(listing.c_str() + eq + 1);
}

bool suspect(const std::string& written) {
  for (const char* bad : {"nan", "NaN", "inf", "Inf", "*****"})
    if (written.find(bad) != std::string::npos) return true;
  return false;
}

// Every reader on the text; one line per reader.
void readers(const std::string& name, const std::string& text) {
  const auto say = [&name](const char* reader, const std::string& refused, bool fault,
                           const std::string& written) {
    std::cout << name << "  " << reader << ": "
              << (!refused.empty() ? "refused, " + refused
                  : fault          ? std::string("fault")
                                   : std::string("taken"))
              << (refused.empty() && suspect(written) ? "  SUSPECT" : "") << "\n";
  };
  if (name.ends_with(".mgf")) {
    // As the conversion takes it: cut after its keywords (an open shell's second set goes),
    // the occupations from the whole file.
    mopac::MgfResult r = mopac::mgf_to_graph_dat(mopac::cut_at_keywords(text));
    if (r.ok) r.graph += mopac::occupation_blocks(text, r.orbitals, &r.refused);
    say("graphics", r.refused, !r.ok, r.graph);
    return;
  }
  const int atoms = atoms_of(text);
  for (int version : {0, 1}) {
    std::istringstream in(text);
    const mopac::Update u = mopac::read_update(in, version, atoms, 1, false);
    std::string written;
    if (u.energy_found)
      for (const std::string& l : mopac::orbital_log(u)) written += l + "\n";
    if (u.charges_found) written += mopac::charges_log(u.charges, atoms);
    for (const auto& p : u.coordinates)
      for (float c : p) written += std::to_string(c) + " ";
    say(version == 0 ? "update (MOPAC 6)" : "update (MOPAC 2016)", u.refused, u.fault, written);
  }
  std::istringstream in(text);
  const mopac::NetCharges q = mopac::read_net_charges(in, atoms);
  say("charges", q.refused, !q.found, mopac::charges_log(q.charges, atoms));
  const mopac::NormalModes m = mopac::read_normal_modes(text, atoms, {}, false);
  say("vibrations", m.refused, m.read == 0, mopac::band_list(m));
}

// One damage of `text`, said in `what`.
std::string damage(const std::string& text, std::mt19937& rng, std::string& what) {
  std::vector<size_t> starts{0};
  for (size_t p = text.find('\n'); p != std::string::npos && p + 1 < text.size();
       p = text.find('\n', p + 1))
    starts.push_back(p + 1);
  const size_t line = std::uniform_int_distribution<size_t>(0, starts.size() - 1)(rng);
  const size_t begin = starts[line];
  const size_t end = std::min(text.find('\n', begin), text.size());
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
  case 0:  // cut
    what = "cut after line " + std::to_string(line);
    return text.substr(0, begin);
  case 1:  // an atom line repeated
    what = "line " + std::to_string(line + 1) + " repeated";
    return text.substr(0, end) + "\n" + text.substr(begin, end - begin) + text.substr(end);
  default: {  // a number replaced
    static const char* const values[] = {"nan",   "NaN",   "inf",    "-Infinity", "1e309",
                                         "1E+39", "1E+30", "-1D+25", "1.0+400"};
    std::vector<std::pair<size_t, size_t>> numbers;
    for (size_t p = begin; p < end;) {
      while (p < end && text[p] == ' ') ++p;
      size_t q = p;
      while (q < end && text[q] != ' ') ++q;
      if (q > p && (std::isdigit(static_cast<unsigned char>(text[p])) || text[p] == '-'))
        numbers.emplace_back(p, q - p);
      p = q;
    }
    if (numbers.empty()) {
      what = "unchanged (line " + std::to_string(line + 1) + " holds no number)";
      return text;
    }
    const auto [at, n] = numbers[std::uniform_int_distribution<size_t>(0, numbers.size() - 1)(rng)];
    const std::string v = values[std::uniform_int_distribution<size_t>(0, 8)(rng)];
    what = "line " + std::to_string(line + 1) + ": " + text.substr(at, n) + " -> " + v;
    return text.substr(0, at) + v + text.substr(at + n);
  }
  }
}

}  // namespace

int main(int argc, char** argv) {
  fresh_model();  // element tables and labels for the logs
  if (argc > 1 && fs::is_directory(argv[1])) {
    for (const auto& e : fs::directory_iterator(argv[1])) {
      const std::string ext = e.path().extension().string();
      if (ext == ".out" || ext == ".lst" || ext == ".LST" || ext == ".mgf")
        readers(e.path().filename().string(), read(e.path()));
    }
    return 0;
  }
  const unsigned seed = argc > 1 ? static_cast<unsigned>(std::stoul(argv[1])) : 1;
  const int count = argc > 2 ? std::stoi(argv[2]) : 200;
  std::mt19937 rng(seed);
  const fs::path data = SAMPLES;
  const std::vector<std::string> files = {"dvb_gopt.out", "h2o-force.out", "water.out", "water.mgf",
                                          "ch3-uhf.mgf"};
  for (int k = 0; k < count; ++k) {
    const std::string& f = files[static_cast<size_t>(k) % files.size()];
    std::string what;
    const std::string text = damage(read(data / f), rng, what);
    std::cout << "-- " << f << ", " << what << "\n";
    readers(f, text);
  }
  return 0;
}
