// Damages Firefly listings and prints what the readers make of each damage: a number of an
// energy, charge, coordinate, frequency or intensity line replaced by nan, inf, 1e309, 1e39 or a
// wide finite value, and jobs of other atom counts than the listing's. A line "FAULT" marks a
// damage taken as a result while our files hold no number where one is due (nan, inf or
// asterisks), or a listing of other atoms taken for the job.
//   damaged_firefly [folder]   every *.out of the folder (default: the real Firefly 8.0 samples)
//   damaged_firefly <seed>     200 random number damages of the samples from that seed
#include "engines/firefly/listing.h"
#include "engines/firefly/run.h"
#include "engines/firefly/vibrations.h"
#include "queues/lumbrik/scan.h"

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

std::vector<Label> labels(int n) {
  std::vector<Label> l;
  for (int a = 1; a <= n; ++a) l.push_back(make_label((a <= 10 ? "C" : "H") + std::to_string(a)));
  return l;
}

// Update's read, the run's charges and energy report, the IR list and lumbrik's scan of one text.
void try_text(const std::string& what, const std::string& text, int natoms, Tally& t) {
  const firefly::Lines l = firefly::split_lines(text);
  const std::vector<Label> model = labels(natoms);
  firefly::ListingInput in;
  in.job = "dvb";
  in.labels = model;
  const firefly::ListingRead r = firefly::read_listing(l, in);
  srot.NATOMS = natoms;
  for (int a = 1; a <= natoms; ++a) srot.LABEL[a] = model[static_cast<size_t>(a - 1)];
  const lumbrik::Scan q = lumbrik::scan_listing(l, "dvb");
  const firefly::ListingCharges c = firefly::listing_charges(l, model, "dvb", false);
  const auto e = firefly::energy_report(l);
  const firefly::VibRead v = firefly::read_vibrations(l, natoms, false);
  std::vector<std::string> ours;
  std::string said;
  if (r.refused) said += " Update: " + r.refused.message("listing") + ";";
  else {
    if (r.charges) ours.push_back(r.charges->log);
    for (const std::string& line : r.log) ours.push_back(line);
    ours.push_back(r.summary);
  }
  if (q.refused) said += " lumbrik: " + q.refused.message("listing") + ";";
  else if (q.charges) ours.push_back(*q.charges), ours.push_back(q.summary);
  if (c.table && c.table->refused) said += " run: " + c.table->refused.message("listing") + ";";
  else if (c.table) ours.push_back(c.table->log);
  if (e && e->refused) said += " energy: " + e->refused.message("listing") + ";";
  else if (e) ours.insert(ours.end(), e->log.begin(), e->log.end());
  if (v.status == firefly::VibStatus::Read) ours.push_back(firefly::spectrum_list(v.v, false));
  const std::string bad = bad_text(ours);
  const bool other_atoms = natoms != 20 && (r.complete || (!q.refused && q.cut.empty() && !q.raman));
  if (!bad.empty() || other_atoms) {
    ++t.faults;
    std::printf("FAULT    %s: %s\n", what.c_str(),
                other_atoms ? "taken for a job of other atoms" : ("holds \"" + bad + "\"").c_str());
  } else if (!said.empty()) {
    ++t.refused;
    std::printf("refused  %s:%s\n", what.c_str(), said.c_str());
  } else {
    ++t.taken;
  }
}

bool wanted(std::string_view line) {
  for (const char* m : {" FINAL ENERGY IS", "          TOTAL ENERGY", " C           6.0",
                        " H           1.0", "       FREQUENCY:", "    IR INTENSITY:"})
    if (line.starts_with(m)) return true;
  return line.size() > 40 && line.substr(4, 4) == "1 C " && line.find('.') != std::string::npos;
}

std::string damaged(const std::string& text, size_t at, const char* v) {
  std::string d = text;
  return d.replace(at, d.find_first_of(" \r\n", at) - at, v);
}

void damage_file(const fs::path& file, Tally& t) {
  const std::string text = *firefly::read_text(file.string());
  const std::string name = file.filename().string();
  const firefly::Lines l = firefly::split_lines(text);
  for (const int natoms : {10, 21}) try_text(name + " for " + std::to_string(natoms) + " atoms", text, natoms, t);
  for (size_t i = 0; i < l.size(); ++i) {
    if (!wanted(l[i])) continue;
    const std::vector<size_t> at = number_starts(l[i]);
    if (at.empty()) continue;
    const size_t p = static_cast<size_t>(l[i].data() - text.data()) + at.back();
    for (const char* v : values)
      try_text(name + " line " + std::to_string(i + 1) + " -> " + v, damaged(text, p, v), 20, t);
  }
}

void damage_random(const fs::path& folder, unsigned seed, Tally& t) {
  const std::vector<fs::path> files = damaged::listings(folder);
  std::mt19937 rng(seed);
  for (int n = 0; n < 200 && !files.empty(); ++n) {
    const fs::path& file = files[rng() % files.size()];
    const std::string text = *firefly::read_text(file.string());
    const firefly::Lines l = firefly::split_lines(text);
    const size_t i = rng() % l.size();
    const std::vector<size_t> at = number_starts(l[i]);
    if (at.empty()) continue;
    const size_t p = static_cast<size_t>(l[i].data() - text.data()) + at[rng() % at.size()];
    const char* v = values[rng() % std::size(values)];
    try_text(file.filename().string() + " line " + std::to_string(i + 1) + " -> " + v,
             damaged(text, p, v), 20, t);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return damaged::run(argc, argv, SAMPLES, damage_file, damage_random);
}
