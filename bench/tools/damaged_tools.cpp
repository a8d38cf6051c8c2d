// Damaged input for the staged console tools: tobrel, milast, fovrik, korvup and korvu each run
// many times on their inputs with one change made by a seeded generator (a number replaced by
// one that is not finite, too large or out of range, a line dropped or doubled, the file cut
// short, a stray character). Each run must end with exit code 0 and sound files, or exit code 1,
// one line "<tool>: ..." on its standard error and no output changed (milast and korvu remove
// their map instead, so the viewer never shows an old one). Prints every run that breaks this,
// and a count per tool. Never run as a test.
//
//   damaged_tools BIN_FOLDER SEED [RUNS_PER_TOOL]
#include "platform/host/host.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// What one tool reads and writes, and its inputs when whole.
struct Tool {
  std::string name;
  std::map<std::string, std::string> inputs;  // file name -> text
  std::vector<std::string> outputs;           // files it writes, there before each run
  bool removes_on_failure = false;            // milast and korvu: no map left behind
};

// The files of a folder and their bytes.
std::map<std::string, std::string> files_of(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename()] = read(e.path());
  return out;
}

// A water-like graphics file: O with s and p, two H with s; coefficients from the generator.
std::string water_graph(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::string s = " 3 6 8 0 0\n 0.0 0.0 0.0\n 0.96 0.0 0.0\n -0.24 0.93 0.0\n";
  s += " 4 1\n 5 5\n 6 6\n 3.796 2.389 1.0 8\n 0.967 0.0 0.0 1\n 0.967 0.0 0.0 1\n";
  for (int k = 0; k < 36; ++k) s += fmt::format(" {:.6f}\n", u(rng));
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 6; ++i) s += i == j ? " 1.0\n" : " 0.0\n";
  return s;
}

// A Firefly punch file with a 4 x 4 x 4 density around a water molecule, in bohr.
std::string water_punch(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::string s = " $CUBE\n DENSITY\n Density\n    3   -2.000000   -2.000000   -2.000000\n";
  s += "    4    1.300000    0.000000    0.000000\n    4    0.000000    1.300000    0.000000\n";
  s += "    4    0.000000    0.000000    1.300000\n";
  s += "    8    8.000000    0.000000    0.000000    0.221665\n";
  s += "    1    1.000000    0.000000    1.430901   -0.886659\n";
  s += "    1    1.000000    0.000000   -1.430901   -0.886659\n";
  for (int k = 0; k < 64; ++k) s += fmt::format("{:13.5E}{}", u(rng), k % 6 == 5 ? "\n" : "");
  return s + "\n $END\n";
}

std::string flatness_input() {
  return "C1        0.0000    0.0000    0.0000\nC2        1.4000    0.0000    0.1000\n"
         "C3        2.1000    1.2124    0.0000\nC4        1.4000    2.4249   -0.1000\n"
         "C5        0.0000    2.4249    0.0000\nC6       -0.7000    1.2124    0.1000\n"
         "   5.0\nA1        1.0000    0.0000    0.0000\nB1        0.0000    1.0000    0.0000\n"
         "C1        0.0000    0.0000    1.0000\n";
}

// The numbers of a text: blank-separated runs that begin as a number does and hold a digit.
std::vector<std::pair<size_t, size_t>> numbers(const std::string& t) {
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t i = 0; i < t.size();) {
    if (std::isspace(static_cast<unsigned char>(t[i]))) {
      ++i;
      continue;
    }
    const size_t start = i;
    const bool first =
        std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '-' || t[i] == '+' || t[i] == '.';
    bool digit = false;
    while (i < t.size() && !std::isspace(static_cast<unsigned char>(t[i])))
      digit |= std::isdigit(static_cast<unsigned char>(t[i++])) != 0;
    if (first && digit) out.emplace_back(start, i - start);
  }
  return out;
}

// One change to the text, with what it was.
std::string damage(std::string& t, std::mt19937& rng) {
  static const char* const bad[] = {
      "inf",        "-inf", "nan",   "1e40",   "-1e40",  "1e30",         "-1e30",
      "1e10",       "-1e7", "1.0e7", "123456", "-12345", "99999999",     "-2147483648",
      "2147483647", "0",    "-0.0",  "1e-300", "1e308",  "-99999.99999", "1.0e30"};
  std::uniform_int_distribution<int> kind(0, 5);
  const auto pick = [&rng](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(rng);
  };
  const auto nums = numbers(t);
  switch (kind(rng)) {
  case 0:
  case 1:
  case 2: {  // a number replaced, keeping its columns when the new one fits them
    if (nums.empty()) break;
    const auto [at, len] = nums[pick(nums.size())];
    std::string with = bad[pick(std::size(bad))];
    const std::string was = t.substr(at, len);
    if (with.size() < len && kind(rng) % 2 == 0) with.insert(0, len - with.size(), ' ');
    t.replace(at, len, with);
    return "number \"" + was + "\" -> \"" + with + "\"";
  }
  case 3: {  // a line dropped or doubled
    std::vector<size_t> starts = {0};
    for (size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] == '\n') starts.push_back(i + 1);
    const size_t line = pick(starts.size());
    const size_t end = line + 1 < starts.size() ? starts[line + 1] : t.size();
    const std::string text = t.substr(starts[line], end - starts[line]);
    if (rng() % 2) {
      t.erase(starts[line], end - starts[line]);
      return fmt::format("line {} dropped", line + 1);
    }
    t.insert(starts[line], text);
    return fmt::format("line {} doubled", line + 1);
  }
  case 4: {  // cut short
    const size_t at = pick(t.size() + 1);
    t.resize(at);
    return fmt::format("cut at byte {}", at);
  }
  default: {  // a stray character
    const size_t at = pick(t.size() + 1);
    const char c = "x,/'\"-.+E\t"[pick(10)];
    t.insert(t.begin() + static_cast<long>(at), c);
    return fmt::format("'{}' put at byte {}", c == '\t' ? ' ' : c, at);
  }
  }
  return "unchanged";
}

// What is wrong with a written file: asterisks of a field too narrow, or a number that is not.
std::string unsound(const std::string& text) {
  if (text.find("**") != std::string::npos) return "asterisks";
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"nan", "inf"}) {
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
      const bool alone =
          (at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]))) &&
          (at + 3 >= lower.size() || !std::isalpha(static_cast<unsigned char>(lower[at + 3])));
      if (alone) return std::string("\"") + word + "\" in place of a number";
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BIN_FOLDER SEED [RUNS_PER_TOOL]\n", argv[0]);
    return 2;
  }
  const fs::path bin = fs::absolute(argv[1]);
  const unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  const int runs = argc > 3 ? std::atoi(argv[3]) : 200;
  std::mt19937 rng(seed);

  const fs::path root = fs::temp_directory_path() / fmt::format("damaged_tools.{}", seed);
  fs::remove_all(root);
  fs::create_directories(root);

  // fovrik's input is milast's map of the whole punch file.
  const std::string punch = water_punch(rng);
  std::string agl;
  {
    const fs::path f = root / "make_map";
    fs::create_directories(f);
    write(f / "PUNCH", punch);
    write(f / "pppdens.KEW", " 0 750 1\n");
    host::RunOptions o;
    o.folder = f.string();
    o.timeout_ms = 20000;
    host::run({(bin / "milast").string()}, o);
    agl = read(f / "pppdens.AGL");
    if (agl.empty()) {
      std::printf("milast wrote no map of the whole punch file; fovrik is run on none\n");
    }
  }
  const std::string graph = water_graph(rng);
  const std::string atl = "    8    6.000000    0.000000    0.000000    0.000000\n"
                          "    1    6.000000    0.960000    0.000000    0.000000\n"
                          "    1    6.000000   -0.240000    0.930000    0.000000\n";
  const std::vector<Tool> tools = {
      {"tobrel", {{"tobrel.lst", flatness_input()}}, {"flatness.lst"}},
      {"milast",
       {{"PUNCH", punch}, {"pppdens.KEW", " 1 750 0\n"}},
       {"pppdens.AGL", "pppdens.BGL"},
       true},
      {"fovrik", {{"pppdens.AGL", agl}}, {"PPTEST.FOU"}},
      {"korvup",
       {{"graph.dat", graph}, {"pppdens.KEW", "10002 750 1 9 0 0 3\n"}, {"pppdens.atl", atl}},
       {"mo_002.cub"}},
      {"korvu",
       {{"graph.dat", graph}, {"pppdens.KEW", "10002 750 1 12 0 0 3\n"}},
       {"pppdens.AGL"},
       true},
  };

  int findings = 0;
  for (const Tool& tool : tools) {
    int written = 0, refused = 0, found = 0;
    const std::string program = (bin / tool.name).string();
    for (int r = 0; r < runs; ++r) {
      const fs::path f = root / fmt::format("{}_{}", tool.name, r);
      fs::create_directories(f);
      auto files = tool.inputs;
      auto it = files.begin();
      std::advance(it, static_cast<long>(rng() % files.size()));
      const std::string change = it->first + ": " + damage(it->second, rng);
      for (const auto& [name, text] : files) write(f / name, text);
      const std::string earlier = "an earlier file\n";
      for (const std::string& out : tool.outputs) write(f / out, earlier);

      host::RunOptions o;
      o.folder = f.string();
      o.timeout_ms = 20000;
      o.stdout_file = "said.txt";
      o.stderr_to_stdout = true;
      const auto before = files_of(f);
      const host::RunResult res = host::run({program}, o);
      auto after = files_of(f);
      const std::string said = after["said.txt"];
      after.erase("said.txt");
      std::string problem;
      if (!res.started) {
        problem = "did not start";
      } else if (res.timed_out) {
        problem = "ran for 20 s";
      } else if (res.exit_code == 0) {
        ++written;
        int changed = 0;
        for (const auto& [name, text] : after) {
          const auto was = before.find(name);
          if (was != before.end() && was->second == text) continue;
          ++changed;
          if (const std::string u = unsound(text); !u.empty()) problem = name + ": " + u;
        }
        if (changed == 0) problem = "exit 0 and nothing written";
        if (problem.empty() && !said.empty()) problem = "exit 0 with \"" + said + "\"";
      } else if (res.exit_code == 1) {
        ++refused;
        if (said.rfind(tool.name + ": ", 0) != 0 || std::count(said.begin(), said.end(), '\n') != 1)
          problem = "exit 1 without one line \"" + tool.name + ": ...\": \"" + said + "\"";
        auto kept = before;
        if (tool.removes_on_failure)
          for (const std::string& out : tool.outputs) kept.erase(out);
        if (after != kept) problem = "exit 1 and the files changed";
      } else {
        problem = fmt::format("exit code {}: \"{}\"", res.exit_code, said);
      }
      for (const auto& [name, text] : after)
        if (name.ends_with(".tmp") || name.ends_with(".new")) problem = name + " left behind";
      if (!problem.empty()) {
        ++found;
        std::printf("%s run %d (%s): %s\n", tool.name.c_str(), r, change.c_str(), problem.c_str());
        if (!said.empty()) std::printf("    said: %s", said.c_str());
      } else {
        fs::remove_all(f);
      }
    }
    std::printf("%s: %d runs, %d written, %d refused, %d found wrong\n", tool.name.c_str(), runs,
                written, refused, found);
    findings += found;
  }
  if (findings == 0)
    fs::remove_all(root);
  else
    std::printf("the folders of the runs found wrong are kept in %s\n", root.c_str());
  return findings == 0 ? 0 : 1;
}
