#include "engines/orca/listing.h"

#include "model/lines.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <fstream>
#include <istream>

namespace orca {

namespace {

// True when `text` stands in the line from column `col` (1-based).
bool at(std::string_view line, int col, std::string_view text) {
  const size_t first = static_cast<size_t>(col - 1);
  return line.size() >= first + text.size() && line.compare(first, text.size(), text) == 0;
}

// Columns first..first+width-1, blank padded where the line is shorter.
std::string cols(std::string_view line, int first, int width) {
  std::string s(textio::field(line, first, width));
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

constexpr std::string_view version_mark = "Program Version ";                     // column 26
constexpr std::string_view normal_end_mark = "****ORCA TERMINATED NORMALLY****";  // column 30
constexpr std::string_view converged_mark = "OPTIMIZATION HAS CONVERGED";         // column 36
constexpr std::string_view charges_mark = "MULLIKEN ATOMIC CHARGES";
constexpr std::string_view ir_mark = "IR SPECTRUM";
constexpr std::string_view raman_mark = "RAMAN SPECT";
constexpr std::string_view uv_mark = "ABSORPTION SPECTRUM VIA TRANSITION ELECTRIC DIPOLE MOMENTS";
constexpr int uv_col = 10;
constexpr std::string_view energy_mark = "FINAL SINGLE POINT ENERGY";
constexpr std::string_view time_mark = "TOTAL RUN TIME:";
constexpr std::string_view thermo_mark = "Summary of contributions to the inner energy";

enum class Kind { Ir, Raman, Uv };

struct ListResult {
  std::string text;
  bool complete = false;
  size_t end = 0;  // index of the line that ended the table (lines.size() at the end)
};

// A line table from the line after its marker at `marker`:
//   IR SPECTRUM ... (4 lines, 5 from ORCA 5 on) then rows "  6:     45.66   0.000006 ..."
// The row number in columns 1-5 is blanked and the numbers after it read free format; a row
// without them ("   6   25241.0    396.2   spin forbidden (mult=3)") is skipped. A line of 20
// characters or fewer ends the table.
ListResult line_list(Lines lines, size_t marker, Kind kind, int skip) {
  ListResult r;
  switch (kind) {
  case Kind::Ir: r.text = textio::list_write({}) + "\n  IR Spectrum\n   freq.cm**-1  Int.\n"; break;
  case Kind::Raman:
    r.text = textio::list_write({}) + "\n  Raman Spectrum\n   freq.cm**-1  Int.\n";
    break;
  case Kind::Uv: break;
  }
  size_t i = marker + 1 + static_cast<size_t>(skip);
  for (; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (textio::trimmed_length(line) <= 20) {
      r.text += "  END\n";
      r.complete = true;
      break;
    }
    std::string rec(line);
    rec.replace(0, std::min<size_t>(5, rec.size()), std::min<size_t>(5, rec.size()), ' ');
    if (kind == Kind::Uv) {
      float energy = 0, nm = 0, fosc = 0, t2 = 0;
      if (textio::list_read(rec, {&energy, &nm, &fosc, &t2}) != textio::Rd::Ok) continue;
      r.text += textio::fmt("(F7.1,F15.5)", {nm, t2}) + "\n";
    } else {
      float freq = 0, value = 0;
      if (textio::list_read(rec, {&freq, &value}) != textio::Rd::Ok) continue;
      r.text += textio::fmt("(F9.2,F15.5)", {freq, value}) + "\n";
    }
  }
  r.end = i;
  return r;
}

}  // namespace

bool Listing::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const size_t size = static_cast<size_t>(std::max<std::streamoff>(0, in.tellg()));
  auto text = std::make_unique_for_overwrite<char[]>(size);
  in.seekg(0);
  if (!in.read(text.get(), static_cast<std::streamsize>(size))) return false;
  text_ = std::move(text);
  size_ = size;
  split();
  return true;
}

void Listing::assign(std::string_view text) {
  text_ = std::make_unique_for_overwrite<char[]>(text.size());
  std::copy(text.begin(), text.end(), text_.get());
  size_ = text.size();
  split();
}

void Listing::split() {
  const std::string_view all(text_.get(), size_);
  lines_.clear();
  lines_.reserve(static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.push_back(line);
    start = end + 1;
  }
}

bool read_lines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  lines.clear();
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return true;
}

Scan scan_listing(Lines lines, int natoms) {
  Scan s;
  // Pass 1: the release, and whether the run ended normally.
  for (const std::string_view line : lines) {
    //                          Program Version 5.0.1 -  RELEASE  -
    if (at(line, 26, version_mark)) {
      int v = 0;
      for (size_t k = 41; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k)
        v = std::min(v * 10 + (line[k] - '0'), 1000);
      s.version = v;
    }
    if (at(line, 30, normal_end_mark)) s.normal_end = true;
  }
  // From ORCA 5 on, the IR table has a fifth line (the dashes under the units) before its rows.
  const int ir_skip = s.version >= 5 ? 5 : 4;

  // Pass 2. The ending line of a line table is tested for the other markers as well.
  bool uv_elsewhere = false;
  for (size_t i = 0; i < lines.size();) {
    const std::string_view line = lines[i];
    if (at(line, 1, charges_mark)) {
      // The last block wins: after an optimisation it holds the converged geometry's charges.
      //    0 C :   -0.004552
      std::string log = "#Orca mulliken charges\n";
      size_t k = i + 2;
      for (int a = 0; a < natoms && k < lines.size(); ++a, ++k)
        log += cols(lines[k], 6, 2) + "   " + cols(lines[k], 10, 11) + "\n";
      s.charges_log = std::move(log);
      i = k;
      continue;
    }
    if (at(line, 36, converged_mark)) s.converged = true;
    if (at(line, 1, ir_mark) || at(line, 1, raman_mark)) {
      const bool ir = at(line, 1, ir_mark);
      ListResult r = line_list(lines, i, ir ? Kind::Ir : Kind::Raman, ir ? ir_skip : 4);
      (ir ? s.ir_list : s.raman_list) = std::move(r.text);
      (ir ? s.ir_complete : s.raman_complete) = r.complete;
      i = r.end;
      continue;
    }
    if (at(line, uv_col, uv_mark)) {
      ListResult r = line_list(lines, i, Kind::Uv, 4);
      s.uv_list = std::move(r.text);
      i = r.end;
      continue;
    }
    if (line.find(uv_mark) != std::string::npos) uv_elsewhere = true;
    ++i;
  }
  s.uv_not_read = uv_elsewhere && !s.uv_list;
  return s;
}

std::string energy_line(float hartree) {
  const float kj = hartree * 2625.4998f;  // single precision, as the summary always had it
  return textio::fmt("(A26,F20.5,A7)", {std::string_view("FINAL SINGLE POINT ENERGY "), kj,
                                        std::string_view(" kJ/mol")});
}

size_t thermo_block(Lines lines, size_t i, std::string& text) {
  size_t k = i;
  for (; k <= i + 7 && k < lines.size(); ++k) text += trim_end(lines[k]) + "\n";
  if (k <= i + 7) return 0;
  text += "Accurate calcs are required for thermodynamics\n";
  text += "see https://www.orcasoftware.de/tutorials_orca/prop/thermo.html\n";
  text += " \n";
  text += "Eh = Hartrees. Use Cv button in Tavrek to convert units.\n";
  return k;
}

std::string summary_text(Lines lines, std::string_view job) {
  std::string text, run_time;
  float energy = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // FINAL SINGLE POINT ENERGY      -382.055133372796
    if (at(line, 1, energy_mark)) {
      std::string rec(line);
      rec.replace(0, energy_mark.size(), energy_mark.size(), ' ');
      float e = 0;
      if (textio::list_read(rec, {&e}) == textio::Rd::Ok) energy = e;
    }
    if (at(line, 1, time_mark)) run_time = trim_end(line);
    if (at(line, 1, thermo_mark)) {
      const size_t end = thermo_block(lines, i, text);
      if (end == 0) break;  // the listing ends inside the table
      i = end - 1;
    }
  }
  std::string field(job);
  field.resize(50, ' ');
  text += field + "\n \n" + energy_line(energy) + "\n" + run_time + "\n";
  return text;
}

}  // namespace orca
