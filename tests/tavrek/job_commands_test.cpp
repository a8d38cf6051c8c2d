// The display mode's job commands, Setup and hard copy, run in the modeller under the script
// backend in a temporary suite tree: the files they leave and what the transcript shows.
#include "platform/host/host.h"
#include "tavrek/display_mode.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::water_hh_xyz;
using test_support::water_xyz;
using test_support::write_file;

std::string first_line(const fs::path& p) {
  std::istringstream in(read_file(p));
  std::string l;
  std::getline(in, l);
  while (!l.empty() && l.back() == ' ') l.pop_back();
  return l;
}

// A suite tree with the modeller linked in, fake successors, the colour files, the scratch and
// library folders and the job water in "work", the working folder of instance 1.
struct Tree : test_support::ModellerTree {
  Tree() : ModellerTree(TAVREK_BIN) {
    add_fake_successors();
    write_file(work / "water.XYZ", water_xyz);
    working_folder(1, work);
  }

  const std::string& run(const std::string& script) {
    return ModellerTree::run({"water", "1"}, script, scratch);
  }
  // The transcript's "Current Job is .." line: job and folder.
  std::string current_job() const {
    const size_t p = log.find("  in  ");
    if (p == std::string::npos) return {};
    const size_t b = log.rfind('"', p) + 1;
    return log.substr(b, log.find('"', p) - b);
  }
};

#define EXPECT_SHOWN(tree, text) EXPECT_TRUE((tree).shows(text)) << (tree).log
#define EXPECT_NOT_SHOWN(tree, text) EXPECT_FALSE((tree).shows(text)) << (tree).log

// The first text shown in status part `part` after the transcript line `from`.
std::string status_after(const std::string& log, const std::string& from, int part) {
  const size_t at = log.find(from);
  if (at == std::string::npos) return "(no " + from + ")";
  const std::string key = "\nstatus " + std::to_string(part) + " \"";
  const size_t p = log.find(key, at);
  if (p == std::string::npos) return "(none)";
  const size_t b = p + key.size();
  return log.substr(b, log.find('"', b) - b);
}

TEST(TavrekOpen, OpensTheChosenJobInItsFolder) {
  Tree t;
  write_file(t.root / "other/Benzene.XYZ", water_xyz);
  t.run("menu 40005\nfile " + (t.root / "other/Benzene.XYZ").string() +
        "\nmenu 40026\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "status 2 \"benzene 1\"");
  EXPECT_EQ(t.current_job(), "benzene  in  " + (t.root / "other").string());
  EXPECT_EQ(read_file(t.root / "other/benzene.GEO"), " benzene Opened\n");
  EXPECT_EQ(first_line(t.paldir / "mrul.def"), (t.root / "other/benzene.xyz").string());
  EXPECT_EQ(read_file(t.work / "water.XYZ"), water_xyz);  // the job left keeps its file
  // Where every hand-back to instance 1 finds the job.
  EXPECT_EQ(first_line(t.paldir / "dir1.def"), (t.root / "other").string());
}

// At entry level a library folder is refused, the dialog comes again, and when it is
// cancelled the job and its folder are the ones before.
TEST(TavrekOpen, LibraryRefusedAtEntryLevelKeepsTheFolder) {
  Tree t;
  write_file(t.library / "benz.XYZ", water_xyz);
  t.run("menu 40005\nfile " + (t.library / "benz.XYZ").string() +
        "\nanswer ok\nfile cancel\nmenu 40026\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "Tavrek will not open files in the Library | Choose a folder outside the Library "
                  "path and | and Load from the library using Build Mode");
  EXPECT_EQ(t.current_job(), "water  in  " + t.work.string());
  EXPECT_FALSE(fs::exists(t.library / "benz.GEO"));
  EXPECT_FALSE(fs::exists(t.library / "water.XYZ"));  // the shut-down saved water at home
}

TEST(TavrekOpen, UnreadableJobKeepsTheCurrentOne) {
  Tree t;
  const std::string bad = "     3 bad\n     1  O1     0.0000 abc\n";
  write_file(t.root / "other/bad.XYZ", bad);
  t.run("menu 40005\nfile " + (t.root / "other/bad.XYZ").string() +
        "\nanswer ok\nmenu 40026\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "bad.xyz cannot be read");
  EXPECT_EQ(t.current_job(), "water  in  " + t.work.string());
  EXPECT_EQ(read_file(t.root / "other/bad.XYZ"), bad);
  EXPECT_FALSE(fs::exists(t.root / "other/bad.GEO"));
  EXPECT_EQ(read_file(t.work / "water.XYZ"), water_xyz);
}

TEST(TavrekOpen, InsWithoutXyzIsRefused) {
  Tree t;
  write_file(t.root / "other/mol.INS", "TITL mol\n");
  t.run("menu 40005\nfile " + (t.root / "other/mol.xyz").string() +
        "\nanswer ok\nfile cancel\nmenu 40026\nanswer ok\nmenu 40020\n");
  EXPECT_SHOWN(t, "Current jobname INS file exists Choose a different Job");
  EXPECT_EQ(t.current_job(), "water  in  " + t.work.string());
  EXPECT_EQ(read_file(t.root / "other/mol.INS"), "TITL mol\n");
}

TEST(TavrekSaveAs, NewFolderGetsTheCompanionsAndTheJob) {
  Tree t;
  write_file(t.work / "water.KEY", "parameters c:\\tovb\\mm3\n");
  write_file(t.work / "water.lst", "listing\n");
  write_file(t.work / "water.ino", "! orca deck\n");
  const fs::path target = t.root / "Jobs/new/sub";
  t.run("menu 40007\nfile " + (target / "Mol1.xyz").string() +
        "\nmenu 40026\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(t.current_job(), "mol1  in  " + target.string());
  // The key's parameter line was put on the suite tree at start-up.
  EXPECT_EQ(read_file(target / "mol1.KEY"), "parameters " + (t.root / "tovb/mm3").string() + "\n");
  EXPECT_EQ(read_file(target / "mol1.lst"), "listing\n");
  EXPECT_EQ(read_file(target / "mol1.ino"), "! orca deck\n");
  EXPECT_EQ(read_file(target / "mol1.XYZ").substr(0, 6), "     3");
  EXPECT_EQ(read_file(target / "mol1.GEO"), " Job Saved as mol1\n");
  EXPECT_EQ(read_file(t.work / "water.lst"), "listing\n");  // the old job stays whole
  EXPECT_EQ(first_line(t.paldir / "mrul.def"), (target / "mol1.xyz").string());
  EXPECT_EQ(first_line(t.paldir / "dir1.def"), target.string());
}

// Saving a job onto its own folder and name, in any case, deletes and replaces nothing.
TEST(TavrekSaveAs, OntoItselfLosesNothing) {
  for (const char* name : {"water.xyz", "WATER.XYZ"}) {
    SCOPED_TRACE(name);
    Tree t;
    write_file(t.work / "water.KEY", "parameters c:\\tovb\\mm3\n");
    write_file(t.work / "water.lst", "listing\n");
    write_file(t.work / "water.pun", "punch\n");
    t.run("menu 40007\nfile " + (t.work / name).string() + "\nmenu 40020\n");
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_EQ(read_file(t.work / "water.XYZ"), water_xyz);
    EXPECT_EQ(read_file(t.work / "water.KEY"),
              "parameters " + (t.root / "tovb/mm3").string() + "\n");
    EXPECT_EQ(read_file(t.work / "water.lst"), "listing\n");
    EXPECT_EQ(read_file(t.work / "water.pun"), "punch\n");
    EXPECT_EQ(read_file(t.work / "water.GEO"), " Tavrek water\n Job Saved as water\n");
    EXPECT_NOT_SHOWN(t, "Overwrite");
  }
}

// Another job of that name: entry level goes back to the dialog, advanced may overwrite.
TEST(TavrekSaveAs, ExistingJobIsProtected) {
  Tree t;
  write_file(t.root / "other/mol.XYZ", "     0 mol\n");
  write_file(t.root / "other/mol.pun", "old punch\n");
  t.run("menu 40007\nfile " + (t.root / "other/mol.xyz").string() +
        "\nanswer ok\nfile cancel\nmenu 40026\nanswer ok\nmenu 40020\n");
  EXPECT_SHOWN(t, "mol job exists | Choose another name");
  EXPECT_EQ(t.current_job(), "water  in  " + t.work.string());
  EXPECT_EQ(read_file(t.root / "other/mol.XYZ"), "     0 mol\n");

  write_file(t.paldir / "tavrek.def", "c:\\tavrek\\library\nc:\\tavrek\\scratch\n   2\n");
  t.run("menu 40007\nfile " + (t.root / "other/mol.xyz").string() + "\nanswer yes\nmenu 40020\n");
  EXPECT_SHOWN(t, "mol job exists | Overwrite ?");
  EXPECT_EQ(read_file(t.root / "other/mol.XYZ").substr(0, 6), "     3");
  EXPECT_FALSE(fs::exists(t.root / "other/mol.pun"));
}

TEST(TavrekSaveAs, LibraryRefusedAtEntryLevel) {
  Tree t;
  t.run("menu 40007\nfile " + (t.library / "mine.xyz").string() +
        "\nanswer ok\nmenu 40026\nanswer ok\nmenu 40020\n");
  EXPECT_SHOWN(t, "You are attempting to save into the Library | Choose a folder outside the "
                  "Library path");
  EXPECT_EQ(t.current_job(), "water  in  " + t.work.string());
  EXPECT_FALSE(fs::exists(t.library / "mine.XYZ"));
}

TEST(TavrekRecentJobs, PickOpensThatJob) {
  Tree t;
  write_file(t.root / "other/benzene.XYZ", water_xyz);
  write_file(t.paldir / "mrul.def", (t.root / "other/benzene.xyz").string() + "\n");
  // Entry 1 is water after the start, so benzene is entry 2 (item 40068).
  t.run("menu 40068\nmenu 40026\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(t.current_job(), "benzene  in  " + (t.root / "other").string());
  EXPECT_TRUE(fs::exists(t.root / "other/benzene.GEO"));
  EXPECT_EQ(first_line(t.paldir / "mrul.def"), (t.root / "other/benzene.xyz").string());
  EXPECT_EQ(first_line(t.paldir / "dir1.def"), (t.root / "other").string());
}

TEST(TavrekRecentJobs, MissingJobIsRefused) {
  Tree t;
  fs::create_directories(t.root / "other");
  write_file(t.paldir / "mrul.def", (t.root / "other/gone.xyz").string() + "\n");
  t.run("menu 40068\nanswer ok\nmenu 40026\nanswer ok\nmenu 40020\n");
  EXPECT_SHOWN(t, "gone.xyz cannot be read");
  EXPECT_EQ(t.current_job(), "water  in  " + t.work.string());
  EXPECT_FALSE(fs::exists(t.root / "other/gone.GEO"));
}

TEST(TavrekScratch, PtestOpensInTheScratchFolder) {
  Tree t;
  write_file(t.scratch / "ptest.XYZ", water_xyz);
  write_file(t.scratch / "ptest.ins", "TITL old\n");
  t.run("menu 40012\nmenu 40026\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(t.current_job(), "ptest  in  " + t.scratch.string());
  EXPECT_EQ(read_file(t.scratch / "ptest.GEO"), "  Ptest in c:\\tavrek\\scratch\n");
  EXPECT_EQ(first_line(t.paldir / "dir1.def"), t.scratch.string());
  EXPECT_EQ(read_file(t.work / "water.XYZ"), water_xyz);
  // The status bar names the host folder, as after a plain start, never the drive path.
  EXPECT_EQ(status_after(t.log, "event menu 40012", 9), folder_shown(t.scratch.string()));
  EXPECT_NOT_SHOWN(t, "c:\\tavrek\\scratch\"");
}

// Setup: the user level is stored and shown; the bonds are rebuilt from the radii only when
// the tolerance was changed, so a bond made by hand survives an OK. The status bar counts the
// bonds the job holds after the dialog.
TEST(TavrekSetup, StoresTheLevelAndKeepsHandMadeBonds) {
  struct Case {
    const char* sets;
    bool hh_bond;
    const char* bonds;
  };
  const Case cases[] = {{"set 1048 1\n", true, "   3"},
                        {"set 1096 0.30\n", false, "   2"},
                        {"set 1096 1.00\n", true, "   3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sets);
    Tree t;
    write_file(t.work / "water.XYZ", water_hh_xyz);
    t.run(std::string("menu 40004\ndialog 106\n") + c.sets + "ok\nmenu 40020\n");
    EXPECT_EQ(t.exit_code, 0);
    const std::string xyz = read_file(t.work / "water.XYZ");
    EXPECT_EQ(xyz.find("    21     1     3\n") != std::string::npos, c.hh_bond) << xyz;
    EXPECT_NE(xyz.find("     6     2     3\n"), std::string::npos) << xyz;  // O-H stay
    EXPECT_EQ(status_after(t.log, "dialog 106 exit 1", 6), c.bonds) << t.log;
  }
  Tree t;
  t.run("menu 40004\ndialog 106\nset 1048 1\nok\nmenu 40020\n");
  EXPECT_SHOWN(t, "status 7 \"Exp\"");
  std::istringstream def(read_file(t.paldir / "tavrek.def"));
  std::string l1, l2, l3;
  std::getline(def, l1), std::getline(def, l2), std::getline(def, l3);
  EXPECT_EQ(std::stof(l3), 3.0f);
}

// The hand-over requests store the orientation on the screen, write the job files and end the
// program with the successor's argument vector.
TEST(TavrekRequests, SuccessorGetsTheJobAsShown) {
  struct Case {
    const char* item;
    const char* hand_over;
  };
  const Case cases[] = {
      {"40065", "hand over \"c:\\vurnel\\bin\\vixo.exe\" \"water\" \"1\"\n"},
      {"40040", "hand over \"c:\\vurnel\\bin\\tavrek9.exe\" \"water\" \"1\" \"TX\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Tree t;
    t.run(std::string("key 259\nmenu ") + c.item + "\n");
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_SHOWN(t, c.hand_over);
    const std::string xyz = read_file(t.work / "water.XYZ");
    EXPECT_EQ(xyz.substr(0, 6), "     3");
    EXPECT_NE(xyz, water_xyz);  // turned by one step about z before the hand-over
  }
}

// A successor that is not installed is looked for before the shut-down: the user is told, the
// job stays open in the display mode and the program ends as after Exit. One that is there but
// cannot be executed still ends the program with the platform's failed hand-over.
TEST(TavrekRequests, MissingSuccessorKeepsTheJobOpen) {
  struct Case {
    const char* item;
    const char* program;
  };
  for (const Case& c : {Case{"40040", "tavrek9"}, Case{"40065", "vixo"}}) {
    SCOPED_TRACE(c.program);
    Tree t;
    fs::remove(t.root / "vurnel/bin" / c.program);
    t.run(std::string("menu ") + c.item + "\nanswer ok\nmenu 40026\nanswer ok\nmenu 40020\n");
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_SHOWN(t, "\"The program " + std::string(c.program) + " was not found in " +
                        (t.root / "vurnel/bin").string() + ". | The job stays open.\" -> ok");
    EXPECT_EQ(t.current_job(), "water  in  " + t.work.string());
    EXPECT_NOT_SHOWN(t, "hand over");
    EXPECT_NOT_SHOWN(t, "Failed to execute program");
    EXPECT_TRUE(fs::exists(t.paldir / "mrul.def"));  // the whole shut-down ran
    EXPECT_EQ(read_file(t.work / "water.XYZ").substr(0, 6), "     3");
    EXPECT_FALSE(fs::exists(t.work / "water.BGL"));  // no bond list file for a viewer
  }

  // Found, but not a program that can be executed.
  Tree t;
  const fs::path vixo = t.root / "vurnel/bin/vixo";
  fs::remove(vixo);
  write_file(vixo, "\177ELF");
  t.run("menu 40065\n");
  EXPECT_EQ(t.exit_code, 2);
  EXPECT_SHOWN(t, "hand over \"c:\\vurnel\\bin\\vixo.exe\"");
  EXPECT_SHOWN(t, "\"Failed to execute program\" -> ok");
}

// --- Hard copy ---------------------------------------------------------------------------------

uint32_t le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}
uint32_t be(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

struct Image {
  int w = 0, h = 0;
};
Image picture_size(const fs::path& p) {
  const std::string s = read_file(p);
  const std::string ext = p.extension().string();
  if (s.size() < 32) return {};
  if (ext == ".png") return {static_cast<int>(be(s, 16, 4)), static_cast<int>(be(s, 20, 4))};
  if (ext == ".bmp")
    return {static_cast<int>(le(s, 18, 4)), std::abs(static_cast<int32_t>(le(s, 22, 4)))};
  if (ext == ".pcx")
    return {static_cast<int>(le(s, 8, 2) - le(s, 4, 2) + 1),
            static_cast<int>(le(s, 10, 2) - le(s, 6, 2) + 1)};
  for (size_t i = 2; i + 9 < s.size();) {  // JPEG: the frame header
    if (static_cast<unsigned char>(s[i]) != 0xFF) return {};
    const unsigned m = static_cast<unsigned char>(s[i + 1]);
    if (m == 0xC0 || m == 0xC1 || m == 0xC2)
      return {static_cast<int>(be(s, i + 7, 2)), static_cast<int>(be(s, i + 5, 2))};
    i += 2 + be(s, i + 2, 2);
  }
  return {};
}

struct Rgb {
  int r, g, b;
};
// A pixel of an uncompressed BMP, (x, y) from the top left.
Rgb bmp_pixel(const std::string& s, int x, int y) {
  const int w = static_cast<int>(le(s, 18, 4));
  const int32_t h = static_cast<int32_t>(le(s, 22, 4));
  const int bytes = static_cast<int>(le(s, 28, 2)) / 8;
  const size_t row = (static_cast<size_t>(w) * bytes + 3) / 4 * 4;
  const int file_row = h > 0 ? h - 1 - y : y;
  const size_t at = le(s, 10, 4) + row * file_row + static_cast<size_t>(x) * bytes;
  return {static_cast<unsigned char>(s[at + 2]), static_cast<unsigned char>(s[at + 1]),
          static_cast<unsigned char>(s[at])};
}

std::string hard_copy_script(int type, int size, bool print = false) {
  return "menu 40064\ndialog 112\nset " + std::to_string(1050 + type) + " 1\n" +
         (print ? "set 1031 1\n" : "") + "ok\ndialog 113\nset " + std::to_string(1050 + size) +
         " 1\nok\n";
}

// Every type at the preset size, numbered water_01 .. water_04, drawn in the job's colours:
// a background of colour 1 of the colour map and the oxygen in the middle in its red.
TEST(TavrekHardCopy, WritesEveryTypeAtTheChosenSizeInTheJobsColours) {
  Tree t;
  std::string map = read_file(t.paldir / "RASMAP1.DEF");
  map.replace(0, map.find('\n'), " 1   10   20  200");
  write_file(t.paldir / "RASMAP1.DEF", map);
  std::string script;
  for (int type = 1; type <= 4; ++type) script += hard_copy_script(type, 2);
  script += hard_copy_script(2, 1);
  t.run(script + "menu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  struct Want {
    const char* file;
    int w, h;
  };
  const Want wants[] = {{"water_01.bmp", 1280, 960},
                        {"water_02.png", 1280, 960},
                        {"water_03.pcx", 1280, 960},
                        {"water_04.jpg", 1280, 960},
                        {"water_05.png", 640, 480}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.file);
    ASSERT_TRUE(fs::exists(t.work / w.file)) << t.log;
    const Image i = picture_size(t.work / w.file);
    EXPECT_EQ(i.w, w.w);
    EXPECT_EQ(i.h, w.h);
  }
  EXPECT_FALSE(fs::exists(t.work / "water_04.png"));  // the JPEG replaces its PNG
  const std::string bmp = read_file(t.work / "water_01.bmp");
  const Rgb corner = bmp_pixel(bmp, 2, 2), middle = bmp_pixel(bmp, 640, 480);
  EXPECT_EQ(corner.r, 10);
  EXPECT_EQ(corner.g, 20);
  EXPECT_EQ(corner.b, 200);
  EXPECT_GT(middle.r, 2 * middle.g);
  EXPECT_GT(middle.r, 2 * middle.b);
}

// "Atom charge colours" in Setup: the oxygen, charged +0.5 by the charges log, is drawn in the
// blue of its charge and stays so through the repaints after the dialog; Redraw screen refreshes
// the model, and the atoms take their elements' colours again.
TEST(TavrekHardCopy, ChargeColoursLastThroughRepaints) {
  struct Case {
    const char* after;
    bool charge_colour;
  };
  const Case cases[] = {{"expose\nresize 800 600\nexpose\n", true}, {"menu 40060\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    Tree t;
    write_file(t.work / "water_chg.log", "#MOP atom charges\n"
                                         "O1            0.5000\n"
                                         "H1           -0.2500\n"
                                         "H2           -0.2500\n");
    t.run(std::string("menu 40004\ndialog 106\nset 1072 1\nok\n") + c.after +
          hard_copy_script(1, 2) + "menu 40020\n");
    EXPECT_EQ(t.exit_code, 0);
    const std::string bmp = read_file(t.work / "water_01.bmp");
    ASSERT_FALSE(bmp.empty()) << t.log;
    const Rgb oxygen = bmp_pixel(bmp, 640, 480);
    if (c.charge_colour) {
      EXPECT_GT(oxygen.b, oxygen.r + 50);
    } else {
      EXPECT_GT(oxygen.r, 2 * oxygen.b);
    }
  }
}

// A picture that cannot be written is reported; a JPEG that cannot be written keeps its PNG.
TEST(TavrekHardCopy, FailedSavesAreReportedAndKeepThePng) {
  Tree t;
  fs::create_directories(t.work / "water_01.bmp");  // a folder where the picture would go
  fs::create_directories(t.work / "water_02.jpg");
  t.run(hard_copy_script(1, 1) + "answer ok\n" + hard_copy_script(4, 1) +
        "answer ok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "The picture water_01.bmp could not be written.");
  EXPECT_SHOWN(t, "The picture water_02.jpg could not be written. | The picture is kept as "
                  "water_02.png.");
  EXPECT_EQ(picture_size(t.work / "water_02.png").w, 640);
}

// With the print box ticked the picture is opened in the image viewer of hostprogs.def, from
// which the user prints; the printer command is never run (nor waited for) by the modeller.
TEST(TavrekHardCopy, PrintOpensThePictureInTheImageViewer) {
  Tree t;
  const fs::path bin = t.root / "fakebin";
  const std::string record =
      "#!/bin/sh\necho \"$@\" > \"" + t.root.string() + "/$(basename $0).txt\"\n";
  test_support::write_program(bin / "lp", record);
  test_support::write_program(bin / "viewer", record);
  write_file(t.paldir / "hostprogs.def", "image_viewer " + (bin / "viewer").string() + "\n");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  t.run(hard_copy_script(4, 1, true) + "menu 40020\n");
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(read_file(t.root / "viewer.txt"), (t.work / "water_01.jpg").string() + "\n") << t.log;
  EXPECT_FALSE(fs::exists(t.root / "lp.txt"));
}

}  // namespace
