/*
 * Composes the lines that answer the Tinker programs' prompts and picks results out of their
 * listings. The answer functions return the whole reply as one string, so the order of the lines
 * is fixed here. The two readers go through a stream line by line and keep no state between calls.
 */
#include "tavrek9/tinker9.h"

#include "engines/tinker/run.h"
#include "model/lines.h"
#include "platform/textio/textio.h"

#include <cmath>

std::string analyze_answers9(std::string_view job, std::string_view qualifier) {
  std::string q = trim_blanks(qualifier);
  if (q.empty() || q.size() > 40) q = "E";
  std::string a = std::string(job) + ".xyz\n" + q + "\n";
  if (q[0] == 'A' || q[0] == 'P') a += "ALL\n";
  return a;
}

std::string vibrate_answers9(std::string_view job, float mode) {
  return std::string(job) + ".xyz\n" + tinker::stripped("(I5)", mode) + "\n0\n";
}

std::string spacefill_answers9(std::string_view job, int type, float probe) {
  std::string a = std::string(job) + ".xyz\n" + std::to_string(type) + "\n";
  if (type == 2 || type == 3) a += tinker::stripped("(F4.1)", probe) + "\n";
  return a + "Y\nN\n";
}

Minimised read_minimise_log9(std::istream& log) {
  Minimised m;
  size_t n = 0;
  for (std::string line; std::getline(log, line);) {
    ++n;
    textio::chop_cr(line);
    // An energy read earlier stays in m, with found still true, when this line ends the reading.
    if (line.starts_with(" Undefined")) {
      m.undefined = true;
      return m;
    }
    if (!line.starts_with(" Final Function Value")) continue;
    // Leaves the number as the first item on the line; a line shorter than 25 columns is padded
    // with blanks to that width.
    line.replace(0, 25, 25, ' ');
    double v = 0.0;
    std::string item;
    const numbers::Got got = numbers::read_finite(line, {&v}, item);
    if (got == numbers::Got::NotFinite)
      return {false, 0.0, false, {n, numbers::not_finite("the final function value", item)}};
    if (got == numbers::Got::Ok) m = {true, v, false, {}};
  }
  return m;
}

std::string energy_status9(double e) {
  return textio::fmt("(F6.1,A5)", {e, std::string_view("kcal.")});
}

bool lists_vibrations9(std::istream& log) {
  for (std::string line; std::getline(log, line);)
    if (line.starts_with("Vibrat") || line.starts_with(" Vibrat")) return true;
  return false;
}
