/*
 * Prepares what a Firefly run needs on disk and on its command line, then reads results back out
 * of text already split into lines. The listing readers stop at the first marker that suits them,
 * so the order in which markers are tried decides which table or energy is taken. FinalEnergy is
 * the streaming form: it is fed every line in order, keeps copies of at most three candidate
 * records, and parses one only when result() or refused() is asked. Numbers that are not finite
 * come back as a refusal with their line, apart from records that are merely absent or unreadable.
 */
#include "engines/firefly/run.h"

#include "engines/firefly/listing.h"
#include "model/lines.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <cmath>

namespace firefly {

std::vector<std::string> run_argv(const std::vector<std::string>& command, std::string_view job,
                                  int cores) {
  std::vector<std::string> argv = command;
  argv.insert(argv.end(), {"-i", std::string(job) + ".INP", "-o", std::string(job) + ".LST"});
  if (cores > 1) argv.insert(argv.end(), {"-np", std::to_string(cores)});
  return argv;
}

void place_mpi_binding(char drive, int cores) {
  const std::string d(1, drive);
  const std::string bin = d + ":\\vurnel\\bin\\";
  host::remove(d + ":/EXE/mpibind.dll");
  host::remove(bin + "mpibind.dll");
  // Only the bin folder receives a new copy; the library removed from EXE is not put back.
  host::copy(bin + (cores > 1 ? "mpibind.nt-mpich-smp.dll" : "mpibind.seq.dll"), bin + "mpibind.dll");
}

std::string kew_record(bool plot) { return textio::list_write({1, 750, plot ? 0 : 1}) + "\n"; }

std::optional<std::string> wfn_from_punch(std::string_view punch) {
  const Lines lines = split_lines(punch);
  size_t i = 0;
  while (i < lines.size() && !begins(lines[i], "----- TOP OF INPUT FILE FOR BADER")) ++i;
  if (i == lines.size()) return std::nullopt;
  std::string wfn;
  // The first increment steps over the marker itself, so a marker on the last line gives an empty
  // text, not nullopt.
  for (++i; i < lines.size(); ++i) {
    wfn.append(trim_end(lines[i]));
    wfn.push_back('\n');
  }
  return wfn;
}

std::optional<ChargeTable> run_charges(const Lines& listing, std::span<const Label> labels,
                                       std::string_view job, bool chelpg, bool scan_step) {
  // The first table after `marker`, its rows `skip` lines on.
  const auto first = [&](std::string_view marker, size_t skip, int blanked,
                         std::string_view header) -> std::optional<ChargeTable> {
    // With the marker at index 10 and skip 2, the rows begin at index 13.
    for (size_t i = 0; i < listing.size(); ++i)
      if (begins(listing[i], marker)) return charge_table(listing, i + 1 + skip, blanked, labels, header);
    return std::nullopt;
  };
  std::optional<ChargeTable> t;
  // The order is the precedence: chelpg reaches only the last search, so a table found by the
  // first two wins whatever that flag says.
  if (!scan_step) t = first("              NET ATOMIC CH", 2, 23, "#MOP atom charges");
  if (!t) t = first(ChargesSearch::net_charges, 3, 15, "#Firefly chelpg atom charges");
  if (!t) t = listing_charges(listing, labels, job, chelpg).table;
  return t;
}

namespace {

constexpr std::string_view final_line = FinalEnergy::final_line;

// FINAL ENERGY IS     -379.7779550077 AFTER   9 ITERATIONS
numbers::Got read_final(std::string_view line, double& e, std::string& item) {
  return numbers::read_finite(line.substr(final_line.size()), {&e}, item);
}

}  // namespace

std::optional<EnergyReport> energy_report(const Lines& listing) {
  for (size_t i = 0; i < listing.size(); ++i) {
    const std::string_view line = listing[i];
    if (!begins(line, final_line)) continue;
    EnergyReport r;
    std::string item;
    const numbers::Got got = read_final(line, r.hartree, item);
    if (got == numbers::Got::NotFinite) {
      r.refused = {i + 1, numbers::not_finite("the final energy", item)};
      return r;
    }
    // An unreadable first record ends the search; later records are not tried.
    if (got != numbers::Got::Ok) return std::nullopt;
    const double e = r.hartree;
    r.log.push_back(textio::list_write({std::string_view("Firefly Energy calculation")}));
    // For -379.7779550077 hartree this prints -379.77796, -10334.36580 eV and -997106.94492
    // kJ/mol.
    r.log.push_back(textio::fmt("(A15,3(F15.5,A9))", {std::string_view(" Final Energy ="), e,
                                                      std::string_view(" Hartrees"), e * 27.2116,
                                                      std::string_view(" eV "), e * 2625.4998,
                                                      std::string_view(" kJ/mol")}));
    r.status = textio::fmt("(F22.5,A3)", {e * 27.2116, std::string_view(" eV")});
    return r;
  }
  return std::nullopt;
}

std::optional<double> final_energy(const Lines& listing) {
  FinalEnergy f;
  for (std::string_view line : listing) f.line(line);
  return f.result();
}

void FinalEnergy::marker(std::string_view line) {
  // The first record is the input geometry's; a numerical Hessian or Raman run prints one more
  // per displaced geometry. An optimisation's last record before the located geometry (the
  // marker begins within the first 25 columns) is that geometry's.
  if (!located_) {
    // The inline filter also lets near misses through, so the full marker is tested here. Once it
    // is found, last_ is frozen: records A, B, C, marker, D leave A in first_ and C in last_.
    if (equilibrium_line(line))
      located_ = true;
    else if (begins(line, final_line)) {
      if (!first_) first_ = Record{std::string(line), n_};
      last_ = Record{std::string(line), n_};
    }
  }
  // Tested apart from located_, since the first total may come after the located geometry.
  if (!total_ && begins(line, total_line)) total_ = Record{std::string(line), n_};
}

// first_ and last_ are set together, so the total serves only when no final record preceded the
// marker. A chosen record that fails to read does not fall back to it.
const std::optional<FinalEnergy::Record>& FinalEnergy::pick() const {
  const std::optional<Record>& final_record = located_ ? last_ : first_;
  return final_record ? final_record : total_;
}

numbers::Got FinalEnergy::read(const Record& r, double& e, std::string& item) const {
  if (begins(r.text, final_line)) return read_final(r.text, e, item);
  // The value fills columns 30 to 49.
  if (textio::read_fmt(r.text, "(29X,F20.10)", {&e}) != textio::Rd::Ok) {
    // A value beyond a double fails the fixed read: it is refused, not taken as missing.
    const numbers::Got got = numbers::read_finite(textio::field(r.text, 30, 20), {&e}, item);
    return got == numbers::Got::NotFinite ? got : numbers::Got::Bad;
  }
  if (std::isfinite(e)) return numbers::Got::Ok;
  // The fixed read gives no text for the message, so the item is cut from the same columns.
  item = trim_blanks(textio::field(r.text, 30, 20));
  return numbers::Got::NotFinite;
}

std::optional<double> FinalEnergy::result() const {
  double e = 0;
  std::string item;
  if (const std::optional<Record>& r = pick())
    if (read(*r, e, item) == numbers::Got::Ok) return e;
  return std::nullopt;
}

numbers::Refusal FinalEnergy::refused() const {
  double e = 0;
  std::string item;
  if (const std::optional<Record>& r = pick())
    if (read(*r, e, item) == numbers::Got::NotFinite)
      return {r->line, numbers::not_finite("the energy", item)};
  return {};
}

}  // namespace firefly
