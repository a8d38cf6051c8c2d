/*
 * Text going into and coming out of the smaller Tinker analyses is built and read here: the
 * answers fed to the programs, the profile's report, and charges carried from a log to the key
 * file. For charges, charge_lines turns each log line into a key line through charge_line, and
 * append_lines puts the finished set on disk; key_has_charges tells whether a key already holds
 * some. Reading and writing failures come back through `problem`, with no partial result.
 */
#include "engines/tinker/analysis.h"

#include "engines/tinker/run.h"
#include "model/jobfile.h"
#include "model/lines.h"
#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <algorithm>

namespace tinker {

std::string spacefill_answers(std::string_view job, int choice, float probe, bool hydrogens) {
  // A choice outside the range goes to the nearest end: 0 becomes 1, 7 becomes 3. The probe test
  // below depends on the clamped value.
  choice = std::clamp(choice, 1, 3);
  std::string a = std::string(job) + ".xyz\n" + std::to_string(choice) + "\n";
  // The answers are read in order, so a probe line sent for choice 1 would be taken as the answer
  // to the next question.
  if (choice > 1) a += textio::fmt("(F4.1)", {probe}) + "\n";
  return a + (hydrogens ? "Y\n" : "N\n") + "N\n";
}

std::string analyze_answers(std::string_view job, char letter) {
  std::string a = std::string(job) + ".xyz\n" + std::string(1, letter) + "\n";
  if (letter == 'A' || letter == 'P') a += "ALL\n";
  return a;
}

void Profile::add_missing(int point, float dihedral) {
  // The message goes only to missing_, so the point cannot shift the minimum, the maximum or the
  // relative energies.
  missing_.push_back(textio::list_write(
      {std::string_view("Point"), point, std::string_view("at dihedral"), dihedral,
       std::string_view("has no Total Potential Energy: left out")}));
}

std::vector<std::string> Profile::report() const {
  std::vector<std::string> out;
  out.push_back(
      textio::list_write({std::string_view("  Dihedral  Rel.kJ/mol  Total Pot. Energy kcal/mol")}));
  out.push_back(textio::list_write({}));
  for (const engines_common::ProfileRow& r : relative())
    out.push_back(textio::fmt("(F9.2,F14.2,F13.3)", {r.dihedral, r.relative, r.energy}));
  out.push_back(textio::list_write({}));
  // Without points there are no extremes to ask for; the heading, the blank lines and the missing
  // points are still reported.
  if (size() > 0)
    out.push_back(textio::fmt("(A12,F7.2,A12,F7.2)",
                              {" Minimum at ", at_lowest(), " Maximum at ", at_highest()}));
  out.insert(out.end(), missing_.begin(), missing_.end());
  return out;
}

std::string charge_line(int atom, float charge) {
  // Tinker takes a negative number here as a single atom, a positive one as an atom type. Atom 12
  // with -0.25 gives "CHARGE   -12   -0.2500".
  return textio::fmt("(A7,I5,F10.4)", {std::string_view("CHARGE "), -atom, charge});
}

bool key_has_charges(std::istream& key) {
  for (std::string line; std::getline(key, line);) {
    if (upper_case(std::string_view(line).substr(0, 6)) == "CHARGE") return true;
  }
  return false;
}

std::vector<std::string> charge_lines(std::istream& log, int atoms, std::string& problem) {
  std::vector<std::string> out;
  std::string line;
  // With the title consumed, atom i stands on line i + 1, the number the message below reports.
  std::getline(log, line);  // the title
  for (int i = 1; i <= atoms; ++i) {
    float q = 0;
    if (!std::getline(log, line)) {
      problem = "the charges log holds " + std::to_string(i - 1) + " charges for " +
                std::to_string(atoms) + " atoms";
      // Charges already read are dropped, so a caller never gets a set covering part of the model.
      return {};
    }
    textio::chop_cr(line);
    // The length test comes first because substr(4) throws on a line shorter than four characters.
    const std::string rest = line.size() > 4 ? line.substr(4) : std::string();
    std::string item;
    const numbers::Got got = numbers::read_finite(rest, {&q}, item);
    if (got != numbers::Got::Ok) {
      problem = "line " + std::to_string(i + 1) + " of the charges log " +
                (got == numbers::Got::NotFinite ? "holds the charge \"" + item +
                                                      "\", which is not a finite number"
                                                : std::string("holds no charge"));
      return {};
    }
    out.push_back(charge_line(i, q));
  }
  return out;
}

bool append_lines(std::string_view path, const std::vector<std::string>& lines,
                  std::string& problem) {
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  if (!append_job_file(path, text)) {
    problem = host::target(path) + " could not be written";
    return false;
  }
  return true;
}

}  // namespace tinker
