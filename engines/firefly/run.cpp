#include "engines/firefly/run.h"

#include "model/lines.h"
#include "platform/textio/textio.h"

namespace firefly {

std::vector<std::string> run_argv(const std::vector<std::string>& command, std::string_view job,
                                  int cores) {
  std::vector<std::string> argv = command;
  argv.insert(argv.end(), {"-i", std::string(job) + ".INP", "-o", std::string(job) + ".LST"});
  if (cores > 1) argv.insert(argv.end(), {"-np", std::to_string(cores)});
  return argv;
}

std::string kew_record(bool plot) { return textio::list_write({1, 750, plot ? 0 : 1}) + "\n"; }

std::optional<std::string> wfn_from_punch(std::string_view punch) {
  const Lines lines = split_lines(punch);
  size_t i = 0;
  while (i < lines.size() && !begins(lines[i], "----- TOP OF INPUT FILE FOR BADER")) ++i;
  if (i == lines.size()) return std::nullopt;
  std::string wfn;
  for (++i; i < lines.size(); ++i) {
    wfn.append(trim_end(lines[i]));
    wfn.push_back('\n');
  }
  return wfn;
}

namespace {

constexpr std::string_view final_line = FinalEnergy::final_line;

// FINAL ENERGY IS     -379.7779550077 AFTER   9 ITERATIONS
bool read_final(std::string_view line, double& e) {
  return textio::list_read(line.substr(final_line.size()), {&e}) == textio::Rd::Ok;
}

}  // namespace

std::optional<EnergyReport> energy_report(const Lines& listing) {
  for (std::string_view line : listing) {
    if (!begins(line, final_line)) continue;
    EnergyReport r;
    if (!read_final(line, r.hartree)) return std::nullopt;
    const double e = r.hartree;
    r.log.push_back(textio::list_write({std::string_view("Firefly Energy calculation")}));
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
    if (equilibrium_line(line))
      located_ = true;
    else if (begins(line, final_line)) {
      if (!first_) first_ = line;
      last_ = line;
    }
  }
  if (!total_ && begins(line, total_line)) total_ = line;
}

std::optional<double> FinalEnergy::result() const {
  double e = 0;
  if (const std::optional<std::string>& pick = located_ ? last_ : first_)
    return read_final(*pick, e) ? std::optional(e) : std::nullopt;
  if (total_)
    return textio::read_fmt(*total_, "(29X,F20.10)", {&e}) == textio::Rd::Ok ? std::optional(e)
                                                                            : std::nullopt;
  return std::nullopt;
}

ChargeTable charges_pass1(const Lines& listing, std::span<const Label> labels) {
  size_t i = 0;
  while (i < listing.size() && !begins(listing[i], " NET CHARGES:")) ++i;
  return charge_table(listing, i + 4, 15, labels, "#Firefly chelpg atom charges");
}

std::optional<ChargeTable> charges_pass2(const Lines& listing, std::span<const Label> labels) {
  size_t i = 0;
  while (i < listing.size() && !begins(listing[i], "              NET ATOMIC CH")) ++i;
  if (i == listing.size()) return std::nullopt;
  return charge_table(listing, i + 3, 23, labels, "#MOP atom charges");
}

}  // namespace firefly
