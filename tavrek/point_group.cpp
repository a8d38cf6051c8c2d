#include "tavrek/point_group.h"

#include "model/symmol_out.h"

#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"
#include "tavrek/refresh.h"

#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <vector>

namespace {

std::string held_symbol(7, ' ');

// The model the last point-group result belongs to: elements and coordinates as SYMMOL.INP was
// written from them. Align compares the model with it by elements and interatomic distances, so
// a model turned on the screen or renumbered by UniqueNames still matches and a replaced or
// edited one does not.
using Element = std::array<char, 2>;
struct Snapshot {
  std::vector<Element> elements;
  std::vector<std::array<float, 3>> xyz;
};
Snapshot snapshot;

// Coordinates survive a turn on the screen and the refresh cycle's F12.6 round trip to within
// this (Angstrom); a real change of the geometry is larger.
constexpr float same_distance = 2e-3f;

Element element_of(const Label& label) {
  Element e = label_symbol(label);
  upper_chars2(e);
  return e;
}

Snapshot take_snapshot() {
  Snapshot s;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    s.elements.push_back(element_of(srot.LABEL[i]));
    s.xyz.push_back({srot.REC(i, rec_col::x), srot.REC(i, rec_col::y), srot.REC(i, rec_col::z)});
  }
  return s;
}

float distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool model_matches(const Snapshot& s) {
  if (static_cast<int>(s.elements.size()) != srot.NATOMS || srot.NATOMS == 0) return false;
  const Snapshot now = take_snapshot();
  if (now.elements != s.elements) return false;
  for (size_t i = 0; i < now.xyz.size(); ++i)
    for (size_t j = i + 1; j < now.xyz.size(); ++j)
      if (std::fabs(distance(now.xyz[i], now.xyz[j]) - distance(s.xyz[i], s.xyz[j])) >
          same_distance)
        return false;
  return true;
}

// Deletes every spelling of a file name in the current folder.
void remove_all(const char* name) {
  while (host::remove(name)) {
  }
}

std::string program_path(char drive, const char* rest) {
  return host::map_path(std::string(1, drive) + rest);
}

// The files the point-group programs' last run produced (SYMMOL.OUT, SYMMETRZ.OUT, SYMMOL.LST,
// TOBREL.TXT, whatever they write): only these are read as the model's result.
host::RunRecord point_group_record() { return host::RunRecord(host::current_folder(), "symmol"); }

// Runs a program hidden in a folder of its own inside the job folder; what it wrote joins the
// record.
host::RunResult run_hidden(const std::string& program, host::RunRecord& record,
                           const std::string& output = {}) {
  host::RunOptions o;
  o.wait = true;
  o.stdout_file = output;
  o.stderr_to_stdout = !output.empty();
  o.folder = host::current_folder();
  o.own_folder = true;
  o.record = &record;
  return kit::the().run({program}, o);
}

// The first line that is not blank of a file; empty when there is none.
std::string first_text_line(const char* name) {
  std::ifstream in(host::resolve(name), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    textio::chop_cr(line);
    if (textio::trimmed_length(line) > 0) return line;
  }
  return {};
}

// The linear-molecule mark: the first line of TOBREL.TXT begins "  The molecule".
bool tobrel_says_linear(const host::RunRecord& record) {
  if (!record.has("TOBREL.TXT")) return false;
  std::ifstream in(host::resolve("TOBREL.TXT"), std::ios::binary);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  textio::chop_cr(line);
  return line.compare(0, 14, "  The molecule") == 0;
}

}  // namespace

const std::string& held_point_group() { return held_symbol; }

std::string point_group_line(std::string& symbol, float value, bool linear) {
  symbol.resize(7, ' ');
  float v = std::fabs(value);
  if (v > 0.91f) v = 0.9f;
  if (!linear)
    return textio::fmt("(A14,A7,F5.4)",
                       {std::string_view("Point Group = "), std::string_view(symbol), v});
  if (symbol.compare(0, 3, "C2v") == 0) symbol = "C(inf)v";
  if (symbol.compare(0, 3, "D2h") == 0) symbol = "D(inf)h";
  return textio::fmt("(A14,A7,A1,F7.4)", {std::string_view("Point Group = "),
                                          std::string_view(symbol), std::string_view(" "), v});
}

void forget_point_group() {
  ccpr[ccpr_word::not_c1] = 0.0f;
  snapshot = Snapshot();
}

void point_group_command() {
  if (srot.NATOMS <= 2) return;
  kit::Kit& k = kit::the();
  // Results of an earlier run must never be read as this model's: that run's files go, and only
  // what this run writes is read.
  host::RunRecord record = point_group_record();
  record.clear();
  const bool written = wfile();
  const Snapshot run_model = take_snapshot();
  k.status(9, "Calculating");
  // What the point-group program says when it finds no result (its one line of refusal).
  std::string why;
  if (written) {
    const std::string symmol = program_path(rot.drive, ":\\vurnel\\bin\\SYMMOL.EXE");
    const host::RunResult r = run_hidden(symmol, record, "SYMMOL.ERR");
    // What is read is this run's, also when the program wrote it over an earlier file in place.
    for (const char* f : {"SYMMOL.OUT", "SYMMETRZ.OUT", "SYMMOL.LST"})
      if (r.wrote(f)) record.add(f);
    if (r.started)
      why = r.wrote("SYMMOL.ERR") ? first_text_line("SYMMOL.ERR") : std::string();
    else
      why = "The point-group program " + symmol + " could not be started.";
    remove_all("SYMMOL.ERR");
    if (run_hidden(host::map_path("c:\\vurnel\\bin\\tobrel.exe"), record).wrote("TOBREL.TXT"))
      record.add("TOBREL.TXT");
  }

  // A result is read when the point-group program has left it in this run.
  std::string line, symbol;
  float value = 0.0f;
  const bool found = written && record.has("SYMMOL.OUT") && symmol_result_line(line) &&
                     read_symmol_line(line, symbol, value);
  if (found) {
    // Our point-group program names the linear groups itself.
    const bool linear = tobrel_says_linear(record) || symbol.find("(inf)") != std::string::npos;
    std::string text = point_group_line(symbol, value, linear);
    held_symbol = symbol;
    ccpr[ccpr_word::not_c1] = is_c1(symbol) ? 0.0f : 1.0f;
    snapshot = run_model;
    text.resize(static_cast<size_t>(textio::trimmed_length(text)));
    job_log_line(text + " SYMMOL, symmetry analysis by the suite's own point-group program");
  }

  k.status(7, held_symbol);
  if (record.has("SYMMOL.LST")) copy_job_file("SYMMOL.LST", "TAVREK.LOG");
  for (const char* f : {"TOBREL.TXT", "SYMMOL.LST", "SYMMOL.OUT", "SYMMOL.INP"}) remove_all(f);
  // A job that could not be written has been reported already.
  if (written && !found)
    k.message(kit::Icon::Warning, kit::Buttons::Ok,
              why.empty() ? "Point Group found no result." : "Point Group found no result.\r" + why,
              " ");
  k.status(9, " ");
  k.wait(200);
}

void align_command() {
  if (ccpr[ccpr_word::not_c1] < 0.5f) return;
  if (!model_matches(snapshot)) {
    // The symmetrised coordinates were found for another model.
    forget_point_group();
    kit::the().message(kit::Icon::Info, kit::Buttons::Ok,
                       "The model has changed since the last Point Group.\rRun Point Group "
                       "again before Align.",
                       " ");
    return;
  }
  // Only the coordinates of the last Point Group's run.
  std::ifstream in;
  if (point_group_record().has("SYMMETRZ.OUT"))
    in.open(host::resolve("SYMMETRZ.OUT"), std::ios::binary);
  if (!in.is_open()) {
    kit::the().message(kit::Icon::Info, kit::Buttons::Ok,
                       "No SYMMETRZ.OUT of the last Point Group: run Point Group again before "
                       "Align.",
                       " ");
    return;
  }
  // All lines are read before any atom moves, so a short or damaged file changes nothing.
  std::vector<std::array<float, 3>> xyz;
  std::string line;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    std::array<float, 3> p{};
    if (!std::getline(in, line)) break;
    textio::chop_cr(line);
    for (size_t c = 0; c < 6 && c < line.size(); ++c) line[c] = ' ';
    std::string item;
    const numbers::Got got = numbers::read_finite(line, {&p[0], &p[1], &p[2]}, item);
    if (got == numbers::Got::NotFinite) {
      const numbers::Refusal refused{static_cast<size_t>(i), numbers::not_finite("the coordinate", item)};
      kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                         refused.message("SYMMETRZ.OUT") + ".\rThe model is left as it is.");
      return;
    }
    if (got != numbers::Got::Ok) break;
    xyz.push_back(p);
  }
  if (static_cast<int>(xyz.size()) != srot.NATOMS) {
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                       "SYMMETRZ.OUT holds symmetrised coordinates for " +
                           std::to_string(xyz.size()) + " of " + std::to_string(srot.NATOMS) +
                           " atoms.\rThe model is left as it is.");
    return;
  }
  // Turned by 2 degrees about x, so that the view down the principal axis shows some depth.
  const float c = 0.99939084f, s = 0.0348995f;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const auto& p = xyz[static_cast<size_t>(i - 1)];
    srot.REC(i, rec_col::x) = p[0];
    srot.REC(i, rec_col::y) = p[1] * c - p[2] * s;
    srot.REC(i, rec_col::z) = p[1] * s + p[2] * c;
  }
  wfile();
  ofile();
  update();
  snapshot = take_snapshot();
  kit::the().status(9, "View down principal axis/symm op");
}
