#include "tools/pranik/elf_input.h"

#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"
#include "tools/common/files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>  // std::isfinite
#include <fstream>
#include <limits>
#include <ostream>
#include <string_view>

namespace pranik {

namespace {

constexpr double margin = 5.0;     // box margin beyond the outermost atoms
constexpr double per_unit = 10.0;  // grid points per unit length
constexpr int wfn_width = 25;      // the wavefunction name line, "(A25)"
constexpr int script_width = 80;   // script lines 2-5 are written 80 columns wide

// A word of the script as the shell must see it: names of plain characters stand as they are,
// any other name is single-quoted so that the shell takes it as one word and nothing more.
std::string shell_word(const std::string& s) {
  const bool plain = std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("._-+,:=@%").find(static_cast<char>(c)) != std::string_view::npos;
  });
  if (plain && !s.empty()) return s;
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file of the current folder named literally: "./" keeps a name such as "c:x" from reading as
// a drive path.
std::string here(const std::string& name) { return "./" + name; }

std::string padded(std::string s, int width) {
  if (static_cast<int>(s.size()) < width) s.resize(width, ' ');
  return s;
}

}  // namespace

// <job>.TXT as the Firefly listing reader writes it, "(I4)" and then x, y, z free format:
//    3
//  0.000000  0.000000  0.117300
bool read_box(std::istream& in, const std::string& file, Box& box, std::string& error) {
  textio::Reader reader(in);
  int n = 0;
  const textio::Rd rd = reader.list({&n});
  if (rd == textio::Rd::End) {
    error = file + " is empty";
    return false;
  }
  if (rd != textio::Rd::Ok || n < 0) {
    error = file + " line " + std::to_string(reader.line_number()) + ": an atom count expected";
    return false;
  }
  if (n == 0) {
    error = file + " holds no atoms";
    return false;
  }
  box = Box{};
  box.lo.fill(std::numeric_limits<double>::infinity());
  box.hi.fill(-std::numeric_limits<double>::infinity());
  for (int i = 1; i <= n; ++i) {
    double p[3] = {0, 0, 0};
    const textio::Rd r = reader.list({&p[0], &p[1], &p[2]});
    if (r == textio::Rd::End) {
      error = file + " ends after " + std::to_string(i - 1) + " of " + std::to_string(n) + " atoms";
      return false;
    }
    std::string item;
    if (r != textio::Rd::Ok && numbers::read_finite(reader.record(), {&p[0], &p[1], &p[2]}, item) ==
                                   numbers::Got::NotFinite) {
      error = file + " line " + std::to_string(reader.line_number()) +
              ": a coordinate is not a finite number";
      return false;
    }
    if (r != textio::Rd::Ok) {
      error =
          file + " line " + std::to_string(reader.line_number()) + ": three coordinates expected";
      return false;
    }
    for (int k = 0; k < 3; ++k) {
      box.lo[k] = std::min(box.lo[k], p[k]);
      box.hi[k] = std::max(box.hi[k], p[k]);
    }
  }
  for (int k = 0; k < 3; ++k) {
    box.lo[k] -= margin;
    box.hi[k] += margin;
    box.extent[k] = box.hi[k] - box.lo[k];
    // Truncated, not rounded; a count beyond any field is kept in range, for the field check.
    const double points = box.extent[k] * per_unit;
    box.points[k] = points < 1e9 ? static_cast<int>(points) : 1000000000;
  }
  return true;
}

bool input_set(const std::string& job, const Box& box, std::vector<OutFile>& files,
               std::string& error) {
  using textio::fmt;
  const std::string origin = fmt("(3(F6.2,1X))", {box.lo[0], box.lo[1], box.lo[2]});
  const std::string extent = fmt("(3(F6.1,1X))", {box.extent[0], box.extent[1], box.extent[2]});
  const std::string points = fmt("(3(I3,1X))", {box.points[0], box.points[1], box.points[2]});
  // DGRID reads these fields by width; a value that overflows one would reach it as asterisks.
  if ((origin + extent + points).find('*') != std::string::npos) {
    // The numbers themselves, never the asterisks of the fields.
    error = fmt::format("the grid box (origin {:g} {:g} {:g}, extent {:g} {:g} {:g}) does not fit "
                        "the fields of the DGRID input",
                        box.lo[0], box.lo[1], box.lo[2], box.extent[0], box.extent[1],
                        box.extent[2]);
    return false;
  }
  const std::string wfn = padded(job + ".wfn", wfn_width) + "\n";
  const std::string n1 = job + "_1.inp", n2 = job + "_2.inp", n2r = job + "_2r.inp",
                    n3 = job + "_3.inp";
  files.clear();
  files.push_back({n1, wfn + origin + "\n" + extent + "\n" + points + "\n"});
  files.push_back({n2, "elf\n" + wfn + "1\nn\n0\ny\n"});
  files.push_back({n2r, "rho\n" + wfn + "1\ny\n"});
  files.push_back({n3, wfn + "7\n0 0\n"});
  std::string script = "#!/bin/bash\n";
  for (const std::string& line :
       {"grid09 < " + shell_word(n1), "bas09 < " + shell_word(n2), "bas09 < " + shell_word(n2r),
        "pop09 < " + shell_word(n3) + " > " + shell_word(job + "_elf.lst")})
    script += padded(line, script_width) + "\n";
  files.push_back({"run_" + job, script});
  return true;
}

int pranik_main(const std::vector<std::string>& args, std::ostream& err) {
  auto fail = [&err](const std::string& message) {
    err << "pranik: " << message << '\n';
    return 1;
  };
  // The job's files lie in the current folder; a name never reaches into another one.
  std::string job, problem;
  if (!tools_common::job_name(args, job, problem)) return fail(problem);

  const std::string txt = job + ".txt";
  std::ifstream in(host::resolve(here(txt)), std::ios::binary);
  if (!in) return fail("cannot open " + txt);
  Box box;
  std::vector<OutFile> files;
  std::string error;
  if (!read_box(in, txt, box, error) || !input_set(job, box, files, error)) return fail(error);

  for (const OutFile& f : files)
    if (!host::replace_file(here(f.name), f.text)) return fail("cannot write " + f.name);
  return 0;
}

}  // namespace pranik
