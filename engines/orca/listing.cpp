#include "engines/orca/listing.h"

#include "platform/textio/numbers.h"
#include "model/lines.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <fstream>
#include <istream>

namespace orca {

namespace {

// True when `text` stands in the line from column `col` (1-based).
// The text's first character is compared first: most lines differ there. Inlined: the scan asks
// this a dozen times of every line.
[[gnu::always_inline]] inline bool at(std::string_view line, int col, std::string_view text) {
  const size_t first = static_cast<size_t>(col - 1);
  return line.size() >= first + text.size() && line[first] == text[0] &&
         line.compare(first, text.size(), text) == 0;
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
constexpr std::string_view energy_mark = "FINAL SINGLE POINT ENERGY";
constexpr std::string_view time_mark = "TOTAL RUN TIME:";
constexpr std::string_view thermo_mark = "Summary of contributions to the inner energy";

enum class Kind { Ir, Raman, Uv };

constexpr std::string_view ir_header_t2 = "   freq.cm**-1  Int.";  // ORCA 4: T**2 (a.u.)

// Printed after each thermochemistry table of the summary.
constexpr std::string_view thermo_notes =
    "Accurate calcs are required for thermodynamics\n"
    "see https://www.orcasoftware.de/tutorials_orca/prop/thermo.html\n"
    " \n"
    "Eh = Hartrees. Use Cv button in Tavrek to convert units.\n";

// The three passes over the listing in one, line by line; each pass keeps its own place.
// A line table (pass 2):
//   IR SPECTRUM ... (4 lines, 5 from ORCA 5 on) then rows "  6:     45.66   0.000006 ..."
// The row number in columns 1-5 is blanked and the numbers after it read free format; a row
// without them ("   6   25241.0    396.2   spin forbidden (mult=3)") is skipped. A line of 20
// characters or fewer ends the table and is tested for the other markers as well.
// The absorption table's title stands at column 10 up to ORCA 5 and at column 22 in ORCA 6, whose
// rows name the transition in place of a row number:
//   0-1Ag ->  1-1Bu   5.352154   43168.0   231.7   0.005038390   0.03842 ...
// (eV, cm-1, nm, fosc, D2): the wavelength and D2 are taken as ORCA 5's wavelength and T2 are.
// The IR table's lines to skip depend on the release, which pass 1 finds over the whole listing:
// with `ir_skip` < 0 the release met so far decides, and `skip_differs` tells a caller to read
// again with the skip of the release found at the end.
class Scanner {
public:
  Scanner(int natoms, int ir_skip) : natoms_(natoms), ir_skip_(ir_skip) {}
  void line(std::string_view line) {
    ++n_;
    pass1(line);
    pass2(line);
    pass3(line);
  }
  Scan finish() {
    if (in_ == In::Extra) charge_count(rows_taken_);
    if (in_ == In::Table) end_table(false);
    if (thermo_left_ > 0) s_.thermo += block_;  // the listing ends inside the table
    skip_differs = ir_skip_ < 0 && skip_used_ != 0 && skip_used_ != (s_.version >= 5 ? 5 : 4);
    return std::move(s_);
  }
  bool skip_differs = false;

private:
  // Pass 1: the release, and whether the run ended normally; the queue runner's energy.
  void pass1(std::string_view line) {
    //                          Program Version 5.0.1 -  RELEASE  -
    if (at(line, 26, version_mark)) {
      int v = 0;
      for (size_t k = 41; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k)
        v = std::min(v * 10 + (line[k] - '0'), 1000);
      s_.version = v;
    }
    if (!s_.normal_end && at(line, 34, "Geometry convergence")) s_.geometry_convergence = true;
    if (at(line, 30, normal_end_mark)) s_.normal_end = true;
    if (line.substr(0, energy_mark.size()) == energy_mark) read_energy(line, s_.energy);
  }

  // FINAL SINGLE POINT ENERGY      -382.055133372796
  // The energy is kept in single precision: a value beyond it is refused as well.
  bool read_energy(std::string_view line, float& e) {
    std::string rest(line);
    rest.replace(0, energy_mark.size(), energy_mark.size(), ' ');
    std::string item;
    const numbers::Got got = numbers::read_finite(rest, {&e}, item);
    if (got == numbers::Got::NotFinite) refuse(numbers::not_finite("the final single point energy", item));
    return got == numbers::Got::Ok;
  }

  void refuse(std::string reason) {
    if (!s_.refused) s_.refused = {n_, std::move(reason)};
  }

  // A row of the Mulliken block: the atom's number from 0 in columns 1-4, ':' in column 8.
  static bool charge_row(std::string_view line) {
    int n = 0;
    return line.size() > 8 && line[7] == ':' && textio::field_int(line, 1, 4, n) == textio::Rd::Ok &&
           textio::trimmed_length(line.substr(0, 4)) > 0;
  }
  // The block held `rows` atoms, not the job's.
  void charge_count(int rows) {
    if (!s_.refused) s_.refused = {charges_at_, "the Mulliken charges are of " + std::to_string(rows) +
                                   " atoms; the job has " + std::to_string(natoms_)};
  }

  // Pass 2: the charges, the convergence and the line tables.
  void pass2(std::string_view line) {
    if (skip_ > 0) {
      --skip_;
      if (skip_ == 0 && in_ == In::Charges && rows_ <= 0) in_ = In::After;
      return;
    }
    if (in_ == In::After || in_ == In::Extra) {
      // Rows beyond the job's atoms are counted to the block's end.
      if (natoms_ > 0 && charge_row(line)) {
        in_ = In::Extra;
        ++rows_taken_;
        return;
      }
      if (in_ == In::Extra) charge_count(rows_taken_);
      in_ = In::Text;
    }
    if (in_ == In::Charges) {
      //    0 C :   -0.004552
      if (natoms_ > 0 && !charge_row(line)) {
        in_ = In::Text;
        charge_count(rows_taken_);
        return;
      }
      std::string item;
      float q = 0;
      if (numbers::read_finite(cols(line, 10, 11), {&q}, item) == numbers::Got::NotFinite)
        refuse(numbers::not_finite("the Mulliken charge", item));
      s_.charges_log += cols(line, 6, 2) + "   " + cols(line, 10, 11) + "\n";
      ++rows_taken_;
      if (--rows_ <= 0) in_ = In::After;
      return;
    }
    if (in_ == In::Table && table_row(line)) return;
    if (at(line, 1, charges_mark)) {
      // The last block wins: after an optimisation it holds the converged geometry's charges.
      s_.charges_log = "#Orca mulliken charges\n";
      in_ = In::Charges, skip_ = 1, rows_ = natoms_, rows_taken_ = 0, charges_at_ = n_;
      return;
    }
    if (at(line, 36, converged_mark)) s_.converged = true;
    if (at(line, 1, ir_mark) || at(line, 1, raman_mark)) {
      const bool ir = at(line, 1, ir_mark);
      int skip = 4;
      if (ir) {
        skip = ir_skip_ >= 0 ? ir_skip_ : s_.version >= 5 ? 5 : 4;
        if (skip_used_ == 0 || skip_used_ == skip) skip_used_ = skip;
        else skip_used_ = -1;  // both skips used: one of them was wrong
      }
      begin_table(ir ? Kind::Ir : Kind::Raman, skip);
      return;
    }
    if (uv_title(line)) begin_table(Kind::Uv, 4);
  }

  // The absorption table's title as the first text of the line, wherever the release puts it.
  static bool uv_title(std::string_view line) {
    const size_t first = line.find_first_not_of(' ');
    return first != std::string_view::npos && at(line, static_cast<int>(first) + 1, uv_mark);
  }

  void begin_table(Kind kind, int skip) {
    kind_ = kind, in_ = In::Table, skip_ = skip;
    // From ORCA 5 on an IR row holds frequency, eps, Int (km/mol), T**2, ...: the km/mol column
    // is taken; an ORCA 4 row holds frequency and T**2.
    km_mol_ = kind == Kind::Ir && skip == 5;
    switch (kind) {
    case Kind::Ir:
      table_ = textio::list_write({}) + "\n  IR Spectrum\n" +
               (km_mol_ ? std::string(ir_header_km_mol) : std::string(ir_header_t2)) + "\n";
      break;
    case Kind::Raman:
      table_ = textio::list_write({}) + "\n  Raman Spectrum\n   freq.cm**-1  Int.\n";
      break;
    case Kind::Uv: table_.clear(); break;
    }
  }

  // False for the line that ends the table. A value too wide for its column widens it: the
  // lists are read free format.
  bool table_row(std::string_view line) {
    if (textio::trimmed_length(line) <= 20) {
      table_ += "  END\n";
      end_table(true);
      return false;
    }
    std::string rec(line);
    rec.replace(0, std::min<size_t>(5, rec.size()), std::min<size_t>(5, rec.size()), ' ');
    std::string item;
    numbers::Got got;
    if (kind_ == Kind::Uv) {
      float ev = 0, energy = 0, nm = 0, fosc = 0, t2 = 0;
      if (const size_t arrow = line.find("->"); arrow != std::string_view::npos) {
        // ORCA 6: the numbers after the final state's name.
        size_t p = line.find_first_not_of(' ', arrow + 2);
        p = p == std::string_view::npos ? line.size() : line.find(' ', p);
        rec = p == std::string_view::npos ? std::string() : std::string(line.substr(p));
        got = numbers::read_finite(rec, {&ev, &energy, &nm, &fosc, &t2}, item);
      } else {
        got = numbers::read_finite(rec, {&energy, &nm, &fosc, &t2}, item);
      }
      if (got == numbers::Got::Ok)
        table_ += numbers::f_field(nm, 7, 1) + numbers::f_field(t2, 15, 5) + "\n";
    } else {
      float freq = 0, value = 0, eps = 0;
      got = km_mol_ ? numbers::read_finite(rec, {&freq, &eps, &value}, item)
                    : numbers::read_finite(rec, {&freq, &value}, item);
      if (got == numbers::Got::Ok)
        table_ += numbers::f_field(freq, 9, 2) + numbers::f_field(value, 15, 5) + "\n";
    }
    if (got == numbers::Got::NotFinite)
      refuse(numbers::not_finite(kind_ == Kind::Uv ? "an absorption value" : "a spectrum value", item));
    return true;
  }

  // The last table of a kind gives its list; the completed flag stays set once any table of the
  // kind was completed, so a whole table followed by one cut off (a killed run) still has its
  // vibration frames made.
  void end_table(bool complete) {
    in_ = In::Text;
    switch (kind_) {
    case Kind::Ir: s_.ir_list = std::move(table_), s_.ir_complete |= complete; break;
    case Kind::Raman: s_.raman_list = std::move(table_), s_.raman_complete |= complete; break;
    case Kind::Uv: s_.uv_list = std::move(table_); break;
    }
    table_.clear();
  }

  // Pass 3: what the summary takes; a thermochemistry table is its title and the 7 lines after.
  void pass3(std::string_view line) {
    if (thermo_left_ > 0) {
      block_ += trim_end(line) + "\n";
      if (--thermo_left_ > 0) return;
      block_ += thermo_notes;
      s_.thermo += block_;
      for (size_t p = 0, e; (e = block_.find('\n', p)) != std::string::npos; p = e + 1)
        s_.summary_log.push_back(block_.substr(p, e - p));
      return;
    }
    // FINAL SINGLE POINT ENERGY      -382.055133372796
    if (at(line, 1, energy_mark)) {
      float e = 0;
      if (read_energy(line, e)) s_.summary_energy = e;
    }
    if (at(line, 1, time_mark)) {
      s_.run_time = trim_end(line);
      s_.summary_log.push_back(s_.run_time);
    }
    if (at(line, 1, thermo_mark)) block_ = trim_end(line) + "\n", thermo_left_ = 7;
  }

  enum class In { Text, Charges, After, Extra, Table };
  Scan s_;
  const int natoms_, ir_skip_;
  In in_ = In::Text;
  size_t n_ = 0;  // lines read
  int skip_ = 0, rows_ = 0;
  int rows_taken_ = 0;     // rows of the current Mulliken block
  size_t charges_at_ = 0;  // the line of its title
  Kind kind_ = Kind::Ir;
  bool km_mol_ = false;
  std::string table_;
  int skip_used_ = 0;  // the IR tables' skip: 0 none met, -1 both
  int thermo_left_ = 0;
  std::string block_;
};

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
  Scanner first(natoms, -1);
  for (const std::string_view line : lines) first.line(line);
  Scan s = first.finish();
  if (!first.skip_differs) return s;
  Scanner again(natoms, s.version >= 5 ? 5 : 4);
  for (const std::string_view line : lines) again.line(line);
  return again.finish();
}

bool scan_listing(const std::string& path, int natoms, Scan& scan) {
  int ir_skip = -1;
  for (;;) {
    host::LineSource in(path);
    if (!in.is_open()) return false;
    Scanner scanner(natoms, ir_skip);
    for (std::string_view line; in.next(line);) scanner.line(line);
    if (in.failed()) return false;
    scan = scanner.finish();
    if (!scanner.skip_differs) return true;
    ir_skip = scan.version >= 5 ? 5 : 4;  // a release line after an IR table: once more
  }
}

std::string energy_line(float hartree) {
  // In double: the largest energy a float holds still gives a finite kJ/mol, in a field
  // widened for it.
  const double kj = static_cast<double>(hartree) * 2625.4998;
  return "FINAL SINGLE POINT ENERGY " + numbers::f_field(kj, 20, 5) + " kJ/mol";
}

size_t thermo_block(Lines lines, size_t i, std::string& text) {
  size_t k = i;
  for (; k <= i + 7 && k < lines.size(); ++k) text += trim_end(lines[k]) + "\n";
  if (k <= i + 7) return 0;
  text += thermo_notes;
  return k;
}

std::string summary_text(Lines lines, std::string_view job) {
  return summary_text(scan_listing(lines, 0), job);
}

std::string summary_text(const Scan& scan, std::string_view job) {
  std::string field(job);
  field.resize(50, ' ');
  return scan.thermo + field + "\n \n" + energy_line(scan.summary_energy) + "\n" + scan.run_time + "\n";
}

}  // namespace orca
