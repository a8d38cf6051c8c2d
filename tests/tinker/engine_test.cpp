// The Tinker engine library: answers, the listing reader, the key file's parameter line, the
// frame files and the archive split.
#include "engines/tinker/analysis.h"
#include "engines/tinker/frames.h"
#include "engines/tinker/key.h"
#include "engines/tinker/log.h"
#include "engines/tinker/run.h"
#include "platform/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

namespace {

using test_support::read_file;
using test_support::write_file;

tinker::Energy energy_of(const std::string& text) {
  std::istringstream in(text);
  return tinker::read_energy(in);
}

const std::string banner =
    "\n     ####\n   ######\n  ###   ###\n ###  Tinker  ###\n  ###   ###\n\n";

}  // namespace

TEST(TinkerAnswers, MinimiseAnnealAndDynamics) {
  EXPECT_EQ(tinker::minimise_answers("WATER", 0.01f), "WATER.xyz\n0.01\n");
  tinker::AnnealSettings a;
  a.equil = 12.4f;
  EXPECT_EQ(tinker::anneal_answers("w", a), "w.xyz\n1000 0\n12\n4000\nL\n1.0000\n0.1000\n0.0000\n");
  for (auto [protocol, letter] : {std::pair{1.0f, 'L'}, {2.0f, 'S'}, {3.0f, 'E'}})
    EXPECT_EQ(tinker::protocol_letter(protocol), letter) << protocol;

  tinker::DynamicsSettings d;
  d.temperature = 310.5f;
  d.pressure = 2.0f;
  const struct {
    int type;
    std::string tail;
  } cases[] = {{1, ""}, {2, "310.5\n"}, {3, "2\n"}, {4, "310.5\n2\n"}};
  for (const auto& c : cases) {
    d.type = c.type;
    const std::string text = tinker::dynamics_answers("w", d);
    EXPECT_EQ(text, "w.xyz\n3000\n1\n0.1\n" + std::to_string(c.type) + "\n" + c.tail) << c.type;
    EXPECT_EQ(test_support::split_lines(text).size(), c.type == 1 ? 5u : c.type == 4 ? 7u : 6u);
  }
}

TEST(TinkerLog, EnergyAfterTheKeyText) {
  const struct {
    std::string text;
    bool found;
    double value;
  } cases[] = {
      // Tinker's banner shifts every line one column left.
      {banner + " Final Function Value :          -1500.12345678\n", true, -1500.12345678},
      {banner + " Final Function Value :           -999.00000000\n", true, -999.0},
      {banner + " Final Function Value :             12.50000000\n", true, 12.5},
      // Without the banner the key text must stand in column 1.
      {"a\nb\nc\nd\ne\nFinal Function Value :      7.25\n", true, 7.25},
      {"a\nb\nc\nd\ne\n Final Function Value :      7.25\n", false, 0},
      // Fewer than five lines give nothing.
      {"a\nb\nFinal Function Value :      7.25\n", false, 0},
      {banner + " Final Function Value :     garbage\n", false, 0},
      {banner + " LBFGS  --  Normal Termination\n", false, 0},
  };
  for (const auto& c : cases) {
    const tinker::Energy e = energy_of(c.text);
    EXPECT_EQ(e.found, c.found) << c.text;
    if (c.found) {
      EXPECT_DOUBLE_EQ(e.value, c.value) << c.text;
    }
  }
  std::istringstream profile(banner + " Total Potential Energy :         -3.2500 Kcal/mole\n");
  EXPECT_DOUBLE_EQ(tinker::read_energy(profile, tinker::total_potential).value, -3.25);

  std::istringstream undefined(banner + " Undefined Bond Stretching Parameters :\n");
  EXPECT_TRUE(tinker::lists_undefined(undefined));
  std::istringstream clean(banner + "Undefined at column 1 is not the listing's\n");
  EXPECT_FALSE(tinker::lists_undefined(clean));
}

// An energy in exponent form is read; one that is no finite number is nothing found, and the
// line and the value are told.
TEST(TinkerLog, EnergyNotFiniteIsRefusedWithItsLine) {
  const struct {
    const char* value;
    bool found;
    double energy;
  } cases[] = {
      {"-1.5E+03", true, -1500.0}, {"2.5D-01", true, 0.25},  {"1e308", true, 1e308},
      {"NaN", false, 0},           {"Infinity", false, 0},    {"-inf", false, 0},
      {"1e309", false, 0},         {"-1.0D+400", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const tinker::Energy e =
        energy_of(banner + " Final Function Value :     " + c.value + "\n");
    EXPECT_EQ(e.found, c.found);
    if (c.found) {
      EXPECT_DOUBLE_EQ(e.value, c.energy);
      EXPECT_FALSE(e.refused);
      continue;
    }
    EXPECT_EQ(e.refused.line, 8u);
    EXPECT_EQ(e.refused.reason, "the energy \"" + std::string(c.value) + "\" is not a finite number");
  }
}

TEST(TinkerLog, EnergyReport) {
  EXPECT_EQ(tinker::energy_status(-1500.0), "       -1500.00 kcal/mol");
  EXPECT_EQ(tinker::energy_log_line(-1.0),
            " Tinker energy =        -1.00000 kcal/mol       -4.18400   kJ/mol");
}

TEST(TinkerKey, ParametersLine) {
  test_support::SuiteTree tree;
  const std::string mm3 = host::map_path("d:\\tovb\\mm3");
  const struct {
    std::string in, out;
  } cases[] = {
      {"parameters c:\\tovb\\mm3\n", "parameters " + mm3 + "\n"},
      {"PARAMETERS   e:/tovb/mm3\n", "PARAMETERS   " + mm3 + "\n"},
      {"parameters /opt/tinker/params/mm3.prm\n", "parameters /opt/tinker/params/mm3.prm\n"},
      {"parameters mm3\n", "parameters mm3\n"},
      {"parameters NONE\n", "parameters NONE\n"},
      // Written once, whatever it holds.
      {"parameters c:\\tovb\\c:\\mm3\n",
       "parameters " + host::map_path("d:\\tovb\\c:\\mm3") + "\n"},
      {"CHARGE    -1    0.5000\n", "CHARGE    -1    0.5000\n"},
      {"x\n#verbose   \r\n", " \n#verbose\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(tinker::fixed_key(c.in, 'd'), c.out) << c.in;

  write_file(tree.work / "Job.key", "parameters c:\\tovb\\mm3\n#verbose\n");
  std::string problem;
  ASSERT_TRUE(tinker::key_fix_drive("JOB", 'd', problem)) << problem;
  EXPECT_EQ(read_file(tree.work / "Job.key"), "parameters " + mm3 + "\n#verbose\n");
  EXPECT_FALSE(tinker::key_fix_drive("other", 'd', problem));
  EXPECT_FALSE(tree.has("work/other.KEY"));
}

TEST(TinkerFrames, NamesAndDeletes) {
  test_support::CurrentFolder here;
  EXPECT_EQ(tinker::frame_name("w", 1), "w.001");
  EXPECT_EQ(tinker::frame_name("w", 42), "w.042");
  EXPECT_EQ(tinker::frame_name("w", 99), "w.099");
  for (const char* f :
       {"w.001", "W.002", "w.250", "w.1st", "w.2nd", "w.0", "w.0001", "wx.001", "w.dyn"})
    here.write(f, "x");
  EXPECT_EQ(tinker::frame_files("w"), (std::vector<std::string>{"w.001", "W.002", "w.250"}));
  EXPECT_EQ(tinker::remove_frames("w"), 3);
  for (const char* f : {"w.1st", "w.2nd", "w.0", "w.0001", "wx.001", "w.dyn"})
    EXPECT_TRUE(here.has(f)) << f;
}

namespace {

// An archive of `n` frames of two atoms; frame k has x = k.
std::string archive(int n, int first = 1) {
  std::string text;
  for (int k = first; k < first + n; ++k) {
    text += "     2  frame " + std::to_string(k) + "   \n";
    text += "     1  C     " + std::to_string(k) + ".000000    0.000000    0.000000     1     2\n";
    text += "     2  H     " + std::to_string(k) + ".000000    1.000000    0.000000     5     1\n";
  }
  return text;
}

}  // namespace

TEST(TinkerFrames, ArchiveSplit) {
  test_support::CurrentFolder here;
  here.write("w.arc", archive(10));
  EXPECT_EQ(tinker::split_archive("w", 0, 2), 10);
  EXPECT_EQ(tinker::frame_files("w").size(), 10u);
  EXPECT_EQ(here.read("w.010"), "     2  frame 10\n" + archive(1, 10).substr(20));
  EXPECT_TRUE(here.has("w.arc"));

  // Only what a later run appended, and a cut frame at the end is not written.
  tinker::remove_frames("w");
  const long long mark = tinker::archive_mark("w");
  here.write("w.arc", archive(10) + archive(2, 11) + "     2  frame 13\n     1  C  ");
  EXPECT_EQ(tinker::split_archive("w", mark, 2), 2);
  EXPECT_EQ(tinker::frame_files("w"), (std::vector<std::string>{"w.001", "w.002"}));
  EXPECT_NE(here.read("w.002").find("frame 12"), std::string::npos);

  // A new archive shorter than the mark is split from its start.
  here.write("w.arc", archive(1));
  EXPECT_EQ(tinker::split_archive("w", mark, 2), 1);

  // 120 frames: frames 1 to 99, each complete, none deleted.
  tinker::remove_frames("w");
  here.write("w.arc", archive(120));
  EXPECT_EQ(tinker::split_archive("w", 0, 2), 99);
  const auto files = tinker::frame_files("w");
  ASSERT_EQ(files.size(), 99u);
  EXPECT_NE(here.read("w.099").find("frame 99"), std::string::npos);
  EXPECT_EQ(test_support::split_lines(here.read("w.099")).size(), 3u);
}

// The archive streamed in blocks of a few bytes: CR LF line ends, blanks at line ends, a title
// longer than the block and a last line without its newline give the frames of the clean archive.
TEST(TinkerFrames, ArchiveSplitAcrossBlocks) {
  test_support::CurrentFolder here;
  const std::string title = "     2  " + std::string(300, 't');
  std::string arc = archive(3);
  arc.replace(0, arc.find('\n'), title);
  std::string messy;
  for (char c : arc) messy += c == '\n' ? std::string("  \r\n") : std::string(1, c);
  messy.resize(messy.size() - 4);  // no line end after the last line
  here.write("w.arc", messy);
  const int written = test_support::in_small_blocks([] { return tinker::split_archive("w", 0, 2); }, 5);
  EXPECT_EQ(written, 3);
  const std::vector<std::string> lines = test_support::split_lines(arc);
  for (int k = 1; k <= 3; ++k) {
    std::string frame;
    for (int l = 0; l < 3; ++l) {
      std::string line = lines[static_cast<size_t>(3 * (k - 1) + l)];
      line.erase(line.find_last_not_of(' ') + 1);
      frame += line + "\n";
    }
    EXPECT_EQ(here.read(tinker::frame_name("w", k)), frame) << k;
  }
}

// A frame file or key that is a link to a file outside the folder is replaced by a file of the
// folder; the file outside keeps its contents.
TEST(TinkerFrames, LinksAreReplacedNeverWrittenThrough) {
  test_support::CurrentFolder here;
  const test_support::TempFolder elsewhere;
  here.write("w.arc", archive(1));
  std::string problem;
  const struct {
    const char* file;
    std::function<bool()> write;
    std::string want;
  } cases[] = {
      {"w.001", [] { return tinker::split_archive("w", 0, 2) == 1; },
       "     2  frame 1\n" + archive(1).substr(19)},
      {"w.KEY", [&] { return tinker::append_lines("w.KEY", {"CHARGE    -1   -0.6000"}, problem); },
       "outside\nCHARGE    -1   -0.6000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path kept = elsewhere.path() / c.file;
    write_file(kept, "outside\n");
    std::filesystem::create_symlink(kept, here.path() / c.file);
    ASSERT_TRUE(c.write()) << problem;
    EXPECT_EQ(read_file(kept), "outside\n");
    EXPECT_FALSE(std::filesystem::is_symlink(here.path() / c.file));
    EXPECT_EQ(here.read(c.file), c.want);
  }
}

// Tinker is given the job's WATER.XYZ and WATER.KEY as the WATER.xyz and WATER.key it opens, and
// they stay so spelt on disk. A stale result goes before the run; the result taken is the one the
// run wrote, which its record holds.
TEST(TinkerRun, TheJobKeepsItsSpellingsAndOnlyTheRunsResultIsTaken) {
  test_support::CurrentFolder here;
  test_support::TempFolder elsewhere;
  here.write("WATER.XYZ", test_support::water_xyz);
  here.write("WATER.KEY", "parameters mm3\n");
  here.write("WATER.XYZ_2", "stale");
  std::filesystem::create_symlink(FAKES "/tinker", elsewhere.path() / "MINIMIZE");
  here.write("TAVREK.INP", tinker::minimise_answers("WATER", 0.01f));
  host::RunRecord record = tinker::run_record("WATER");
  tinker::prepare_run("WATER", record);
  EXPECT_FALSE(here.has("WATER.XYZ_2"));
  const host::RunResult r =
      host::run({elsewhere.at("MINIMIZE")}, tinker::run_options("WATER", record));
  ASSERT_EQ(r.exit_code, 0) << here.read("TAVREK.LOG");
  EXPECT_NE(here.read("tinker_calls.log").find("MINIMIZE WATER.xyz key=WATER.key"),
            std::string::npos)
      << here.read("tinker_calls.log");
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(here.path()))
    names.insert(e.path().filename().string());
  EXPECT_TRUE(names.count("WATER.XYZ") && names.count("WATER.KEY"));
  EXPECT_FALSE(names.count("WATER.xyz") || names.count("WATER.key"));
  EXPECT_EQ(here.read("WATER.XYZ"), test_support::water_xyz);
  EXPECT_EQ(tinker::result_file("WATER", record), "WATER.xyz_2");
  // The next run's preparation takes this run's files away; one the run did not write is never
  // its result.
  tinker::prepare_run("WATER", record);
  EXPECT_FALSE(here.has("TAVREK.LOG"));
  EXPECT_FALSE(here.has("WATER.xyz_2"));
  here.write("WATER.xyz_2", "x");
  EXPECT_EQ(tinker::result_file("WATER", record), "");
}

// Tinker writes the archive, the numbered frames and the restart file by name: a link left at
// one (symbolic or hard) is replaced by what the run wrote, so the file it led to keeps its text,
// and the frames the run wrote are split from the archive.
TEST(TinkerRun, LinksAtWhatTinkerWritesAreNotWrittenThrough) {
  const struct {
    const char* file;
    bool numbered, symbolic;
  } cases[] = {{"w.arc", false, true}, {"w.arc", false, false}, {"w.002", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.symbolic ? " symbolic" : " hard"));
    test_support::CurrentFolder here;
    test_support::TempFolder elsewhere;
    here.write("w.xyz", test_support::water_xyz);
    here.write("w.dyn", "restart\n");
    if (c.numbered) here.write("fake_tinker_numbered", "");
    const std::filesystem::path outside = elsewhere.path() / "outside";
    write_file(outside, "outside\n");
    if (c.symbolic)
      std::filesystem::create_symlink(outside, here.path() / c.file);
    else
      std::filesystem::create_hard_link(outside, here.path() / c.file);
    std::filesystem::create_symlink(FAKES "/tinker", elsewhere.path() / "DYNAMIC");
    here.write("TAVREK.INP", "w.xyz\n");

    const long long mark = tinker::archive_mark("w");
    host::RunRecord record = tinker::run_record("w");
    tinker::prepare_run("w", record);
    ASSERT_TRUE(host::run({elsewhere.at("DYNAMIC")}, tinker::run_options("w", record, "TAVREK.INP"))
                    .started);
    EXPECT_EQ(read_file(outside), "outside\n");
    ASSERT_FALSE(std::filesystem::is_symlink(here.path() / c.file));
    EXPECT_EQ(std::filesystem::hard_link_count(here.path() / c.file), 1u);
    // The restart file the run wrote is carried to the next run, never cleared with its files.
    EXPECT_EQ(here.read("w.dyn").rfind(" Number of Atoms", 0), 0u) << here.read("w.dyn");
    EXPECT_FALSE(record.has("w.dyn"));
    if (!c.numbered) EXPECT_EQ(tinker::split_archive("w", mark, 3, &record), 3);
    EXPECT_EQ(tinker::frame_files("w", &record).size(), 3u);
    EXPECT_NE(here.read("w.002").find("O1"), std::string::npos) << here.read("w.002");
  }
}

TEST(TinkerPrograms, FoundInTovbOrNamedMissing) {
  test_support::SuiteTree tree;
  for (const char* name : tinker::program_names)
    if (std::string(name) != "ANALYZE")
      test_support::write_program(tree.root / "tovb" / name, "#!/bin/sh\n");
  tinker::Programs p = tinker::find_programs();
  EXPECT_FALSE(p.all());
  ASSERT_EQ(p.missing, (std::vector<std::string>{"ANALYZE"}));
  const std::string text = tinker::missing_message(p);
  EXPECT_NE(text.find("ANALYZE"), std::string::npos) << text;
  EXPECT_NE(text.find(host::resolve("c:\\tovb")), std::string::npos) << text;
  EXPECT_NE(text.find("PATH"), std::string::npos) << text;

  // The folder of role "tinker" in hostprogs.def.
  test_support::write_program(tree.root / "elsewhere" / "analyze", "#!/bin/sh\n");
  write_file(tree.paldir / "hostprogs.def", "tinker " + (tree.root / "elsewhere").string() + "\n");
  p = tinker::find_programs();
  EXPECT_TRUE(p.all()) << tinker::missing_message(p);
  EXPECT_EQ(p.of("ANALYZE"), (tree.root / "elsewhere" / "analyze").string());
  EXPECT_EQ(p.folder(), (tree.root / "tovb").string());
}
