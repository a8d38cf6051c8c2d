// The Firefly mode's pieces without a window: the dispatch table, the offer for an empty model,
// a failed listing read and a run without Firefly, under the script backend in a suite tree.
#include "engines/firefly/text_lines.h"
#include "engines/firefly/vibrations.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/joblog.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "queues/lumbrik/scan.h"
#include "tavrek/modes/firefly/firefly_mode.h"
#include "tavrek/modes/firefly/firefly_resources.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"
#include "tests/tavrek/mode_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::write_file;

TEST(FireflyDispatch, FlagsGoFirst) {
  using A = FireflyAction;
  struct Case {
    bool raman, pending;
    int command, key, redraw;
    A action;
  };
  // clang-format off
  const Case cases[] = {
      {false, false, 1,   0,   3, A::End},
      {false, false, 500, 0,   0, A::End},
      {false, false, 311, 'r', 3, A::End},
      {false, false, 311, 3,   3, A::End},     // the right mouse button
      {false, false, 1,   0,   2, A::Repaint}, // an End arriving with an expose only repaints
      {false, true,  1,   0,   3, A::Update},  // End gives way to the pending listing read
      {true,  false, 1,   0,   3, A::VibrationRead},
      {true,  true,  500, 0,   3, A::Update},
      {false, false, 0,   0,   1, A::Repaint},
      {true,  true,  18,  0,   3, A::EditGeo}, // Edit.GEO goes before the pending steps
      {true,  false, 23,  0,   3, A::VibrationRead},
      {false, true,  15,  0,   3, A::Build},   // Build goes before a pending listing read
      {false, true,  23,  0,   3, A::Update},
      {false, true,  6,   0,   3, A::Update},
      {false, false, 7,   0,   3, A::Update},
      {false, false, 23,  0,   3, A::NewInput},
      {false, false, 6,   0,   3, A::Run},
      {false, false, 5,   0,   3, A::EditInp},
      {false, false, 8,   0,   3, A::EditLst},
      {false, false, 9,   0,   3, A::Console},
      {false, false, 4,   0,   3, A::End},
      {false, false, 11,  0,   3, A::PlotMo},
      {true,  false, 11,  0,   3, A::VibrationRead},
      {true,  false, 17,  0,   3, A::Animate},
      {false, false, 20,  0,   3, A::ReadRaman},
      {false, false, 2,   0,   3, A::PlotSpectrum},
      {false, false, 16,  0,   3, A::PlotSpectrum},
      {false, false, 10,  0,   3, A::Queue},
      {false, false, 13,  0,   3, A::Queue},
      {false, false, 311, 1,   3, A::Rotate},
      {false, false, 0,   260, 3, A::Rotate},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " key " + std::to_string(c.key) + " raman " +
                 std::to_string(c.raman) + " pending " + std::to_string(c.pending));
    EXPECT_EQ(firefly_action(c.raman, c.pending, c.command, c.key, c.redraw), c.action);
  }
}

// A suite tree with the job "dvb" current, the mode's resources and a script for the kit.
class FireflyFolder : public ModeFolder {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModeFolder::SetUp());
    register_firefly_resources();
  }
  // A file of the job's last Firefly run, as the run left it: in the record.
  void recorded(const std::string& name) const {
    host::RunRecord(work.string(), "dvb.firefly").add(name);
  }
  // Every file of the job folder with its bytes.
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(work))
      m[e.path().filename().string()] = read_file(e.path());
    return m;
  }
};

TEST_F(FireflyFolder, OfferForAnEmptyModel) {
  struct Case {
    std::vector<const char*> files;
    const char* answer;
    int result;
    const char* question;
  };
  const Case cases[] = {
      {{"dvb.LST", "dvb.PUN"}, "yes", 1, "Attempt to load molecule from Firefly LST file?"},
      {{"dvb.LST", "dvb.PUN"}, "no", -1, "Attempt to load molecule from Firefly LST file?"},
      {{"dvb.pun"}, "yes", 1, "Attempt to load molecule from Firefly jname.pun file?"},
      {{"PUNCH"}, "no", -1, "Attempt to load molecule from Firefly jname.pun file?"},
      {{}, nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.empty() ? "none" : c.files[0]);
    for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
    for (const char* f : c.files) write_file(work / f, std::string(f) + "\n");
    script(c.answer ? std::string("answer ") + c.answer + "\n" : "");
    FireflyState s = firefly_start_state();
    EXPECT_EQ(firefly_load_offer(s), c.result);
    const std::string log = transcript();
    const bool listing = std::string(c.files.empty() ? "" : c.files[0]) == "dvb.LST";
    if (c.question) {
      EXPECT_NE(log.find(c.question), std::string::npos) << log;
      if (listing) {
        EXPECT_EQ(log.find("jname.pun"), std::string::npos);  // the listing only
      }
    } else {
      EXPECT_EQ(log.find("message"), std::string::npos) << log;
    }
    // Only PUNCH: it is copied to the job's punch file first.
    if (!c.files.empty() && std::string(c.files[0]) == "PUNCH") {
      EXPECT_EQ(read_file(work / "dvb.PUN"), "PUNCH\n");
    }
    if (c.result == 1) {
      EXPECT_EQ(s.loaded_from_listing, listing);
      EXPECT_EQ(s.run_pending, listing);
      EXPECT_EQ(s.lpun, !listing);
    }
  }
}

// The real optimisation with its echoed cards lower-cased, as Firefly echoes a deck typed so.
std::string lower_case_cards(std::string text) {
  for (size_t p = 0; (p = text.find(" INPUT CARD>", p)) != std::string::npos; p += 12) {
    const size_t end = text.find('\n', p);
    for (size_t k = p + 12; k < end; ++k)
      text[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])));
  }
  return text;
}

// One listing, one charges log: Update writes the log the queue runner writes for the same real
// listing, also for runs without a located geometry (those still end with the fault message).
TEST_F(FireflyFolder, UpdateAndQueueRunnerWriteOneChargesLog) {
  struct Case {
    const char* listing;
    bool complete;
  };
  const Case cases[] = {
      {"dvb_gopt_a.out", true}, {"lower-case cards", true}, {"dvb_sp.out", false},
      {"dvb_ir.out", false},    {"dvb_un_sp.out", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    srot.NATOMS = 20;
    for (int i = 1; i <= 20; ++i) srot.LABEL[i] = make_label((i <= 10 ? "C" : "H") + std::to_string(i));
    const std::string gopt = read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
    const std::string text = std::string(c.listing) == "lower-case cards"
                                 ? lower_case_cards(gopt)
                                 : read_file(std::string(SAMPLES "/firefly-8.0/") + c.listing);
    write_file(work / "dvb.LST", text);
    write_file(work / "dvb_chg.log", "#Firefly chelpg atom charges\n");
    script("answer ok\n");
    FireflyState s = firefly_start_state();
    EXPECT_TRUE(firefly_update(s));
    EXPECT_EQ(transcript().find("Convergence Fault or NO parameters/file") == std::string::npos,
              c.complete)
        << transcript();
    const std::string update = read_file(work / "dvb_chg.log");
    const auto lines = test_support::split_lines(update);
    ASSERT_EQ(lines.size(), 21u) << update;
    EXPECT_EQ(lines[0], "#Firefly dvb Mulliken atom charges");

    const firefly::Lines l = firefly::split_lines(text);
    const lumbrik::Scan queued = lumbrik::scan_listing(l, "dvb");
    ASSERT_TRUE(queued.charges);
    EXPECT_EQ(*queued.charges, update);
  }
  // The UHF cation's last Mulliken table (the total one), not a spin table's populations.
  EXPECT_EQ(test_support::split_lines(read_file(work / "dvb_chg.log"))[1], "C1            0.0502");

  fs::remove(work / "dvb.LST");
  FireflyState s = firefly_start_state();
  EXPECT_FALSE(firefly_update(s));  // no listing: the mode ends
}

// The real optimisation with the number at `at` (the offset of its first character) replaced.
std::string with_number(std::string text, size_t at, const std::string& value) {
  return text.replace(at, text.find_first_of(" \r\n", at) - at, value);
}
size_t line_at(const std::string& text, size_t at) {
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// A value of the listing that is not a finite number, or a listing or located geometry of other
// than the job's atoms, is refused by Update and by lumbrik's scan alike, naming the file and
// line: no charges log, no geometry, no job log lines are taken.
TEST_F(FireflyFolder, UpdateAndQueueRunnerRefuseNumbersThatAreNotNumbers) {
  const std::string gopt = read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
  const size_t eq = gopt.find("EQUILIBRIUM GEOMETRY LOCATED");
  const size_t charge = gopt.find_first_of(
      "-0123456789", gopt.find("\n    1 C", gopt.rfind("          TOTAL MULLIKEN")) + 29);
  const size_t energy = gopt.find_first_of("-0123456789", gopt.rfind(" FINAL ENERGY IS", eq) + 16);
  const size_t row = gopt.find('\n', gopt.find('\n', gopt.find('\n', gopt.find(
                         " COORDINATES OF ALL ATOMS", eq)) + 1) + 1) + 1;
  const size_t x = gopt.find_first_of("-0123456789", row + 16);
  const size_t total = gopt.find(" TOTAL NUMBER OF ATOMS");
  std::string no_total = gopt;
  no_total.erase(total, gopt.find('\n', total) + 1 - total);
  // Without its FINAL ENERGY lines the listing's energy is its TOTAL ENERGY record's.
  std::string no_final = gopt;
  for (size_t at; (at = no_final.find("\n FINAL ENERGY IS")) != std::string::npos;)
    no_final.erase(at + 1, no_final.find('\n', at + 1) - at);
  const size_t total_value =
      no_final.find_first_of("-0123456789", no_final.find("\n          TOTAL ENERGY") + 25);
  struct Case {
    const char* what;
    std::string listing;
    int natoms;
    size_t line;
    std::string reason;
  };
  const Case cases[] = {
      {"nan charge", with_number(gopt, charge, "nan"), 20, line_at(gopt, charge),
       "the charge \"nan\" is not a finite number"},
      {"charge beyond a float", with_number(gopt, charge, "-4E+39"), 20, line_at(gopt, charge),
       "the charge \"-4E+39\" is not a finite number"},
      {"nan energy", with_number(gopt, energy, "NaN"), 20, line_at(gopt, energy),
       "the energy \"NaN\" is not a finite number"},
      {"inf coordinate", with_number(gopt, x, "inf"), 20, line_at(gopt, x),
       "a coordinate \"inf\" is not a finite number"},
      {"total energy beyond a double", with_number(no_final, total_value, "1.0E+309"), 20,
       line_at(no_final, total_value), "the energy \"1.0E+309\" is not a finite number"},
      {"a 20-atom listing for 10 atoms", gopt, 10, line_at(gopt, total),
       "the listing holds 20 atoms; the job has 10"},
      {"its located geometry for 10 atoms", no_total, 10, line_at(gopt, row) - 4,
       "the located geometry holds 20 atoms; the job has 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    srot.NATOMS = c.natoms;
    for (int i = 1; i <= c.natoms; ++i) {
      srot.LABEL[i] = make_label((i <= 10 ? "C" : "H") + std::to_string(i));
      srot.REC(i, rec_col::x) = 7.0f;
    }
    write_file(work / "dvb.LST", c.listing);
    write_file(work / "dvb_chg.log", "the last log\n");
    const std::string geo = read_file(work / "dvb.GEO");
    script("answer ok\n");
    FireflyState s = firefly_start_state();
    s.run_pending = true;
    EXPECT_TRUE(firefly_update(s));
    EXPECT_NE(transcript().find("dvb.LST line " + std::to_string(c.line) + ": " + c.reason),
              std::string::npos)
        << transcript();
    EXPECT_EQ(transcript().find("Convergence Fault"), std::string::npos);
    EXPECT_FALSE(s.run_pending);
    EXPECT_EQ(read_file(work / "dvb_chg.log"), "the last log\n");
    EXPECT_EQ(read_file(work / "dvb.GEO"), geo);
    EXPECT_EQ(srot.NATOMS, c.natoms);
    EXPECT_EQ(srot.REC(1, rec_col::x), 7.0f);

    const lumbrik::Scan queued = lumbrik::scan_listing(firefly::split_lines(c.listing), "dvb");
    EXPECT_EQ(queued.refused.line, c.line);
    EXPECT_EQ(queued.refused.reason, c.reason);
    EXPECT_EQ(srot.REC(1, rec_col::x), 7.0f);
  }
}

// Without Firefly the run names it and where it looked, and changes no file.
TEST_F(FireflyFolder, RunWithoutFireflyChangesNothing) {
  for (const char* f : {"dvb.INP", "dvb.LST", "dvb_chg.log", "punch", "INPUT", "IRCDATA",
                        "dictnry.1", "for01.x", "shutdown"})
    write_file(work / f, std::string(f) + "\n");
  const auto before = folder();
  const char* old_path = std::getenv("PATH");
  const std::string path = old_path ? old_path : "";
  setenv("PATH", (tree.root / "nothing").c_str(), 1);
  script("answer ok\n");
  FireflyState s = firefly_start_state();
  s.deck_written = true;
  s.deck.run_type = 3;
  firefly_run(s);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(folder(), before);
  const std::string log = transcript();
  EXPECT_NE(log.find("Firefly was not found. Looked for: "), std::string::npos) << log;
  EXPECT_NE(log.find("vurnel/bin/firefly"), std::string::npos) << log;
  EXPECT_EQ(log.find("run wait"), std::string::npos) << log;
}


// A model of n atoms: carbons along a zig-zag, bonded by their radii.
void chain(int n, const char* label = "C") {
  srot.NATOMS = n;
  for (int i = 1; i <= n; ++i) {
    float r = 0;
    Label l = make_label(label);
    arad(l, r, 0);
    store_new_atom(i, make_label(label), 1.3f * static_cast<float>(i), i % 2 ? 0.0f : 0.8f, 0.0f, r);
  }
  rebond();
  lbond();
}

void link_program(const fs::path& root, const std::string& name, const fs::path& program) {
  fs::create_directories(root / "vurnel" / "bin");
  fs::create_symlink(program, root / "vurnel" / "bin" / name);
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ADDtoLumbrikQ: the file the runner reads, each deck once, every add told; no queue folder is
// reported and nothing is written in its place; Delete asks first.
TEST_F(FireflyFolder, QueueCommands) {
  write_file(work / "dvb.inp", "deck\n");
  script("answer ok\nanswer ok\nanswer ok\nanswer yes\n");
  firefly_queue_command(10);
  EXPECT_FALSE(fs::exists(work / "lumbrik.txt"));
  EXPECT_NE(transcript().find("does not exist: dvb.inp was not queued."), std::string::npos);
  fs::create_directories(tree.root / "tavrek" / "firefly");
  firefly_queue_command(10);
  firefly_queue_command(10);
  const fs::path queue = tree.root / "tavrek" / "firefly" / "lumbrik.txt";
  EXPECT_EQ(test_support::read_lines(queue).size(), 1u);
  EXPECT_EQ(count_of(transcript(), "dvb.inp Added to Q"), 2u) << transcript();
  firefly_queue_command(13);
  EXPECT_FALSE(fs::exists(queue));

  fs::remove(work / "dvb.inp");
  script("");
  firefly_queue_command(10);  // no deck: nothing, silently
  EXPECT_EQ(transcript().find("message"), std::string::npos) << transcript();
}

// Animate Vib.: the IR list, twenty frames of one vibration, the frames kept apart from other
// files beginning "mv", and the model back at its start.
TEST_F(FireflyFolder, AnimationFrames) {
  chain(20);
  fs::copy_file(SAMPLES "/firefly-8.0/dvb_ir.out", work / "dvb.LST");
  write_file(work / "mvnotes.txt", "mine\n");
  write_file(work / "MV07.INS", "an old frame\n");
  const float x0 = srot.REC(1, rec_col::x);
  script("dialog 117\nset 1101 5\nok\nanswer no\ndialog 117\ncancel\n");
  FireflyState s = firefly_start_state();
  firefly_vibrations(s, false, true);
  EXPECT_EQ(read_file(work / "mvnotes.txt"), "mine\n");
  // winsf names frame MVnn's file MV0nn.INS.
  auto frame = [](int f) { return "MV0" + firefly::frame_name(f).substr(2) + ".INS"; };
  for (int f = 1; f <= 20; ++f) EXPECT_TRUE(fs::exists(work / frame(f))) << frame(f);
  EXPECT_FALSE(fs::exists(work / "MV07.INS"));
  const auto lines = test_support::read_lines(work / "dvb_IR.LST");
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[3], "    38.65   0.00004    1");
  EXPECT_FLOAT_EQ(srot.REC(1, rec_col::x), x0);

  // Atom 1 in frame 5 lies 55/115 of its displacement in mode 7 from frame 10.
  const std::string text = read_file(SAMPLES "/firefly-8.0/dvb_ir.out");
  const firefly::Lines ll = firefly::split_lines(text);
  const firefly::VibRead r = firefly::read_vibrations(ll, 20, false);
  const auto d = firefly::displacements(ll, r.v, 7);
  ASSERT_TRUE(d);
  auto atom1_x = [&](int f) {
    for (const std::string& l : test_support::read_lines(work / frame(f)))
      if (l.size() > 20 && l.substr(0, 4) == "C1  ") return std::stof(l.substr(11, 9));
    return 1e9f;
  };
  EXPECT_NEAR(atom1_x(5) - atom1_x(10), 55.0f / 115.0f * (*d)[0][0], 2e-4);
  EXPECT_NEAR(atom1_x(15) - atom1_x(10), -55.0f / 115.0f * (*d)[0][0], 2e-4);
  EXPECT_NEAR(atom1_x(20), atom1_x(10), 2e-4);
  EXPECT_NEAR(atom1_x(10), x0, 2e-4);
}

TEST_F(FireflyFolder, AnimationLimitAndCancel) {
  fs::copy_file(SAMPLES "/firefly-8.0/dvb_ir.out", work / "dvb.LST");
  chain(36);
  script("answer ok\n");
  FireflyState s = firefly_start_state();
  firefly_vibrations(s, false, true);
  EXPECT_NE(transcript().find("The atom limit for animation is 35"), std::string::npos);
  EXPECT_FALSE(fs::exists(work / "dvb_IR.LST"));

  chain(20);
  script("dialog 117\ncancel\n");
  firefly_vibrations(s, false, true);
  EXPECT_TRUE(fs::exists(work / "dvb_IR.LST"));
  EXPECT_FALSE(fs::exists(work / "MV001.INS"));

  // Read Raman data on the Raman listing; the Hessian listing has no activities: no list.
  fs::copy_file(SAMPLES "/firefly-8.0/dvb_raman.out", work / "dvb.LST",
                fs::copy_options::overwrite_existing);
  script("");
  firefly_vibrations(s, true, false);
  EXPECT_EQ(test_support::read_lines(work / "dvb_RA.LST").size(), 58u);
}

// Plot IR: the scale factor, the four outputs and the closing message.
TEST_F(FireflyFolder, SpectrumPlotOutputs) {
  chain(3);
  write_file(work / "dvb_IR.LST",
             "  \n  IR Spectrum\n  freq.cm**-1  Int.  No.\n    38.65   0.00004    1\n"
             "  3000.00   1.00000    2\n  END\n");
  recorded("dvb_IR.LST");
  script("dialog 119\nset 1071 0.96\nok\nanswer ok\n");
  FireflyState s = firefly_start_state();
  open_job_log(false);
  firefly_spectrum_plot(s, false);
  close_job_log();
  EXPECT_FLOAT_EQ(s.scale, 0.96f);
  const std::string log = transcript();
  EXPECT_NE(log.find("child "), std::string::npos) << log;
  EXPECT_NE(log.find("saved dvb_ir.hgl"), std::string::npos) << log;
  EXPECT_NE(log.find("saved dvb_ir.png"), std::string::npos) << log;
  EXPECT_NE(log.find("clipboard "), std::string::npos) << log;
  EXPECT_NE(log.find("The spectrum has been copied to the clipboard | and written to dvb_ir.hgl "
                     "and dvb_ir.png, | dvb_IR.LST and dvb.GEO contain original and corr. peaks."),
            std::string::npos)
      << log;
  EXPECT_TRUE(fs::exists(work / "dvb_ir.hgl"));
  EXPECT_TRUE(fs::exists(work / "dvb_ir.png"));
  EXPECT_NE(read_file(work / "dvb.GEO").find("  2880.00   1.00000"), std::string::npos);
}

// Plot.MO: the punch file through milast, then vixo beside with pppdens 1 FIREFLY (missing here:
// named); Cancel runs nothing; numbered copies of the plotted orbitals.
TEST_F(FireflyFolder, PlotMo) {
  link_program(tree.root, "milast", MILAST);
  fs::copy_file(CUBE_PUNCH, work / "dvb.pun");
  recorded("dvb.pun");
  write_file(work / "dvb.KEW", " 0 750 1\n");
  FireflyState s = firefly_start_state();
  script("file cancel\n");
  firefly_plot_mo(s);
  EXPECT_NE(transcript().find("file dialog \"Find the PUN file to Plot\" -> cancel"),
            std::string::npos);
  EXPECT_EQ(transcript().find("run"), std::string::npos);

  const char* old_path = std::getenv("PATH");
  const std::string path = old_path ? old_path : "";
  setenv("PATH", "/usr/bin:/bin", 1);
  for (int orbital : {20, 21}) {
    s.plot_orbital = orbital;
    script("file dvb.pun\nanswer ok\n");
    firefly_plot_mo(s);
  }
  setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(fs::exists(work / "dvb  20.pun"));
  EXPECT_TRUE(fs::exists(work / "dvb  21.pun"));
  EXPECT_TRUE(fs::exists(work / "pppdens.AGL"));
  const std::string log = transcript();
  EXPECT_NE(log.find("Plot this PUN file"), std::string::npos) << log;
  EXPECT_NE(log.find("vixo was not found"), std::string::npos) << log;

  // With a viewer: its argument vector.
  write_file(tree.root / "vixo", "#!/bin/sh\nexit 0\n");
  fs::permissions(tree.root / "vixo", fs::perms::owner_all);
  link_program(tree.root, "vixo", tree.root / "vixo");
  script("file dvb.pun\n");
  firefly_plot_mo(s);
  EXPECT_NE(transcript().find("\"pppdens\" \"1\" \"FIREFLY\""), std::string::npos) << transcript();

  // A failing milast: told, and no viewer on a stale map.
  fs::remove(tree.root / "vurnel" / "bin" / "milast");
  write_file(tree.root / "bad", "#!/bin/sh\nexit 3\n");
  fs::permissions(tree.root / "bad", fs::perms::owner_all);
  link_program(tree.root, "milast", tree.root / "bad");
  script("file dvb.pun\nanswer ok\n");
  firefly_plot_mo(s);
  EXPECT_NE(transcript().find("milast made no map"), std::string::npos) << transcript();
  EXPECT_EQ(transcript().find("FIREFLY"), std::string::npos) << transcript();
}

// A single point whose charges are refused takes nothing from its listing: its energy does not
// reach the job log either (before, the energy was logged and then "Nothing was taken" said).
TEST_F(FireflyFolder, RefusedChargesTakeNothingFromTheRun) {
  link_program(tree.root, "firefly", FAKES "/firefly");
  const std::string sp = read_file(SAMPLES "/firefly-8.0/dvb_sp.out");
  const size_t charge = sp.find_first_of(
      "-0123456789", sp.find("\n    1 C", sp.rfind("          TOTAL MULLIKEN")) + 29);
  write_file(work / "nan_sp.out", with_number(sp, charge, "nan"));
  write_file(work / "firefly_listing", (work / "nan_sp.out").string() + "\n");
  srot.NATOMS = 20;  // the listing's divinylbenzene
  for (int i = 1; i <= 20; ++i) {
    srot.LABEL[i] = make_label((i <= 10 ? "C" : "H") + std::to_string(i));
    srot.REC(i, rec_col::x) = static_cast<float>(i);
  }
  script("dialog 116\nset 1054 1\nexit 3\nanswer ok\n");
  FireflyState s = firefly_start_state();
  open_job_log(false);
  ASSERT_TRUE(firefly_new_input(s));
  firefly_run(s);
  close_job_log();
  EXPECT_NE(transcript().find("the charge \"nan\" is not a finite number"), std::string::npos)
      << transcript();
  EXPECT_NE(transcript().find("Nothing was taken from it"), std::string::npos) << transcript();
  EXPECT_EQ(read_file(work / "dvb.GEO").find(" Final Energy ="), std::string::npos)
      << read_file(work / "dvb.GEO");
  EXPECT_FALSE(fs::exists(work / "dvb_chg.log"));
}

// Firefly opens its deck by the exact name it is given: the deck lies on disk as dvb.INP, as
// handed over, also where an older dvb.inp or dvb.lst was left. The grid request of a run
// without a plot holds milast's three values, so a punch file with a cube still maps.
TEST_F(FireflyFolder, RunHandsTheDeckByItsExactNameAndPlotMoMaps) {
  link_program(tree.root, "firefly", FAKES "/firefly");
  link_program(tree.root, "milast", MILAST);
  chain(3);
  write_file(work / "dvb.inp", "an older deck\n");
  write_file(work / "dvb.lst", "an older listing\n");
  script("dialog 116\nset 1054 1\nexit 3\n");
  FireflyState s = firefly_start_state();
  open_job_log(false);
  ASSERT_TRUE(firefly_new_input(s));
  firefly_run(s);
  close_job_log();
  EXPECT_EQ(read_file(work / "firefly_calls.log"), "[-i][dvb.INP][-o][dvb.LST]\n");
  EXPECT_FALSE(fs::exists(work / "dvb.inp"));
  EXPECT_FALSE(fs::exists(work / "dvb.lst"));
  EXPECT_NE(read_file(work / "dvb.INP").find("RUNTYP=ENERGY"), std::string::npos);
  EXPECT_NE(read_file(work / "dvb.LST").find(" FINAL ENERGY IS"), std::string::npos);
  EXPECT_NE(read_file(work / "dvb.GEO").find(" Firefly Energy calculation"), std::string::npos);
  std::istringstream kew(read_file(work / "dvb.KEW"));
  int a = 0, b = 0, c = 0;
  kew >> a >> b >> c;
  EXPECT_EQ(a * 10000 + b * 10 + c, 17501);

  script("file " + std::string(CUBE_PUNCH) + "\nanswer ok\n");
  firefly_plot_mo(s);
  EXPECT_EQ(transcript().find("milast made no map"), std::string::npos) << transcript();
  EXPECT_TRUE(fs::exists(work / "pppdens.AGL"));
}

// Before every engine start the MPI binding library of the dialog's core count is put in place
// in the suite's bin folder, and a stale one in the old EXE folder goes.
TEST_F(FireflyFolder, RunPutsTheBindingLibraryOfItsCoreCountInPlace) {
  link_program(tree.root, "firefly", FAKES "/firefly");
  const fs::path bin = tree.root / "vurnel" / "bin";
  write_file(bin / "mpibind.seq.dll", "one core\n");
  write_file(bin / "mpibind.nt-mpich-smp.dll", "several cores\n");
  chain(3);
  for (int cores : {4, 1}) {
    SCOPED_TRACE(cores);
    fs::create_directories(tree.root / "EXE");
    write_file(tree.root / "EXE" / "mpibind.dll", "stale\n");
    fs::remove(work / "firefly_calls.log");
    script("dialog 116\nset 1054 1\nset 1095 " + std::to_string(cores) + "\nexit 3\n");
    FireflyState s = firefly_start_state();
    open_job_log(false);
    ASSERT_TRUE(firefly_new_input(s));
    firefly_run(s);
    close_job_log();
    EXPECT_EQ(read_file(bin / "mpibind.dll"), cores > 1 ? "several cores\n" : "one core\n");
    EXPECT_FALSE(fs::exists(tree.root / "EXE" / "mpibind.dll"));
    EXPECT_EQ(read_file(work / "firefly_calls.log"),
              std::string("[-i][dvb.INP][-o][dvb.LST]") + (cores > 1 ? "[-np][4]" : "") + "\n");
  }
}

// A semi-empirical run's listing whose only table is the net atomic charges table (the real
// MOPAC listing's) leaves the charges log "#MOP atom charges".
TEST_F(FireflyFolder, RunLogsTheNetAtomicCharges) {
  link_program(tree.root, "firefly", FAKES "/firefly");
  write_file(work / "firefly_listing", MOPAC_SAMPLES "/dvb_gopt.out\n");
  srot.NATOMS = 20;
  for (int i = 1; i <= 20; ++i) srot.LABEL[i] = make_label((i <= 10 ? "C" : "H") + std::to_string(i));
  script("dialog 116\nset 1054 1\nset 1058 1\nexit 3\n");
  FireflyState s = firefly_start_state();
  open_job_log(false);
  ASSERT_TRUE(firefly_new_input(s));
  firefly_run(s);
  close_job_log();
  const auto log = test_support::read_lines(work / "dvb_chg.log");
  ASSERT_EQ(log.size(), 21u);
  EXPECT_EQ(log[0], "#MOP atom charges");
  EXPECT_EQ(log[1], "C1           -0.0076");
  EXPECT_EQ(log[20], "H20           0.1525");
}

// NewInput with Raman left by "Save" whose deck cannot be written (no punch file of a Hessian
// run; a semi-empirical method) leaves no Raman step pending: End then ends the mode at once and
// no Raman list is made from the older listing in the folder.
TEST_F(FireflyFolder, RamanDeckNotWrittenLeavesNothingPending) {
  for (const char* method : {"", "set 1058 1\n"}) {
    SCOPED_TRACE(method);
    chain(20);
    fs::copy_file(SAMPLES "/firefly-8.0/dvb_raman.out", work / "dvb.LST",
                  fs::copy_options::overwrite_existing);
    fs::remove(work / "dvb_RA.LST");
    script(std::string("menu 40023\ndialog 116\nset 1049 1\n") + method +
           "ok\nanswer ok\nmenu 40001\n");
    firefly_mode();
    EXPECT_FALSE(fs::exists(work / "dvb_RA.LST"));
    EXPECT_EQ(transcript().find("end of script"), std::string::npos) << transcript();
  }
}

// The same deck left by "Run Firefly": no punch file, a semi-empirical method, or a deck file
// that cannot be written (a folder in its place) beside a punch file with its $HESS group. No
// engine runs on an absent or older deck, no Raman list is made from the older listing, and End
// then ends the mode at once.
TEST_F(FireflyFolder, RamanDeckNotWrittenRunsNothingAndLeavesNothingPending) {
  link_program(tree.root, "firefly", FAKES "/firefly");
  const struct {
    const char* name;
    const char* method;
    bool punch, deck_blocked;
    const char* told;
  } cases[] = {
      {"no punch file", "", false, false, "No HESSIAN matrix available"},
      {"semi-empirical", "set 1058 1\n", false, false, "Raman intensity calculation not available"},
      {"deck blocked", "", true, true, "dvb.INP cannot be written: "},
  };
  const std::vector<std::string> raman_deck =
      test_support::read_lines(SAMPLES "/firefly-8.0/dvb_raman.inp");
  std::string hess;  // the $HESS group of the Hessian run's punch file
  for (const std::string& line : raman_deck)  // CR LF lines
    if (!hess.empty() || line.starts_with(" $HESS"))
      if (hess += line + "\n"; line.starts_with(" $END")) break;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chain(20);
    fs::copy_file(SAMPLES "/firefly-8.0/dvb_raman.out", work / "dvb.LST",
                  fs::copy_options::overwrite_existing);
    for (const char* gone : {"dvb_RA.LST", "dvb.PUN", "firefly_calls.log"})
      fs::remove(work / gone);
    fs::remove_all(work / "dvb.INP");
    if (c.punch) write_file(work / "dvb.PUN", "punch of the Hessian run\n" + hess);
    if (c.deck_blocked) write_file(work / "dvb.INP" / "in the way", "\n");
    script(std::string("menu 40023\ndialog 116\nset 1049 1\n") + c.method +
           "exit 3\nanswer ok\nmenu 40001\n");
    firefly_mode();
    const std::string t = transcript();
    EXPECT_NE(t.find(c.told), std::string::npos) << t;
    EXPECT_FALSE(fs::exists(work / "firefly_calls.log")) << t;
    EXPECT_FALSE(fs::exists(work / "dvb_RA.LST"));
    EXPECT_EQ(t.find("end of script"), std::string::npos) << t;
  }
}

// NewInput with ZMAT: the internal coordinates from MOPAC 6; without it the deck is untouched.
TEST_F(FireflyFolder, ZmatrixDeck) {
  chain(3);
  srot.LABEL[3] = make_label("CL12");
  write_file(work / "dvb.INP", "the old deck\n");
  const char* old_path = std::getenv("PATH");
  const std::string path = old_path ? old_path : "";
  setenv("PATH", "/usr/bin:/bin", 1);
  const std::string save_zmat_am1 = "dialog 116\nset 1037 1\nset 1058 1\nok\n";
  script(save_zmat_am1 + "answer ok\n");
  FireflyState s = firefly_start_state();
  EXPECT_FALSE(firefly_new_input(s));
  EXPECT_EQ(read_file(work / "dvb.INP"), "the old deck\n");
  EXPECT_NE(transcript().find("MOPAC 6 was not found"), std::string::npos) << transcript();

  link_program(tree.root, "mopac6", FAKES "/mopac6");
  write_file(work / "mopac6_short", "");
  script(save_zmat_am1 + "answer ok\n");
  EXPECT_FALSE(firefly_new_input(s));
  EXPECT_EQ(read_file(work / "dvb.INP"), "the old deck\n");
  fs::remove(work / "mopac6_short");

  script(save_zmat_am1);
  firefly_new_input(s);
  setenv("PATH", path.c_str(), 1);
  const std::string deck = read_file(work / "dvb.INP");
  EXPECT_NE(deck.find(" COORD=ZMT NZVAR=   3 $END"), std::string::npos) << deck;
  EXPECT_NE(deck.find("\nC1\nC \nC    1    1.526\nCL   2"), std::string::npos) << deck;
  EXPECT_TRUE(fs::exists(work / "output2"));

  // MOPAC 6 opens "INPUT" by that name: an older "input" does not take its place.
  write_file(work / "dvb.INP", "the old deck\n");
  fs::remove(work / "INPUT");
  write_file(work / "input", "an older input\n");
  setenv("PATH", "/usr/bin:/bin", 1);
  script(save_zmat_am1);
  firefly_new_input(s);
  setenv("PATH", path.c_str(), 1);
  EXPECT_NE(read_file(work / "dvb.INP").find("COORD=ZMT"), std::string::npos)
      << read_file(work / "dvb.INP");
  EXPECT_FALSE(fs::exists(work / "input"));
}

class FireflyScanFolder : public FireflyFolder {
protected:
  void SetUp() override {
    FireflyFolder::SetUp();
    link_program(tree.root, "firefly", FAKES "/firefly");
    link_program(tree.root, "mopac6", FAKES "/mopac6");
    write_file(work / "firefly_scan", "");
    chain(4);
    write_file(work / "idhed.dat", "1 2 3 4\n");
    ccpr[ccpr_word::bond_rot_step] = 10.0f;
  }
  // NewInput with the profile (AM1, and the run type given) left by "Run Firefly", then Run.
  FireflyState scan(const std::string& extra, const std::string& after) {
    script("dialog 116\nset 1039 1\nset 1058 1\n" + extra + "exit 3\n" + after);
    FireflyState s = firefly_start_state();
    open_job_log(false);
    if (firefly_new_input(s)) firefly_run(s);
    close_job_log();
    return s;
  }
  size_t runs() const {
    return fs::exists(work / "firefly_calls.log")
               ? test_support::read_lines(work / "firefly_calls.log").size()
               : 0;
  }
};

TEST_F(FireflyScanFolder, RigidScanTableAndStart) {
  const float x4 = srot.REC(4, rec_col::x), y4 = srot.REC(4, rec_col::y);
  scan("", "answer no\n");
  EXPECT_EQ(runs(), 37u);
  const std::string geo = read_file(work / "dvb.GEO");
  EXPECT_NE(geo.find("Firefly AM1  calculation for dvb"), std::string::npos) << geo;
  // The chain starts trans: the minimum is the start, first of the steps and last when sorted.
  EXPECT_NE(geo.find(" Minimum at  180.00 Maximum at"), std::string::npos) << geo;
  EXPECT_EQ(count_of(geo, "   180.00           0.00        -100.01000"), 2u) << geo;
  EXPECT_EQ(count_of(geo, "         -99.99000"), 2u) << geo;  // the maximum, at 0
  const size_t head = geo.find("  Dihedral     Rel.kJ/mol");
  ASSERT_NE(head, std::string::npos);
  EXPECT_EQ(test_support::split_lines(geo.substr(head)).size(), 1u + 36u + 36u);
  EXPECT_FLOAT_EQ(srot.REC(4, rec_col::x), x4);
  EXPECT_FLOAT_EQ(srot.REC(4, rec_col::y), y4);
  EXPECT_NE(transcript().find("Note the Min. and Max. | Plot on System Printer"), std::string::npos);

  fs::remove(work / "firefly_calls.log");
  ccpr[ccpr_word::bond_rot_step] = 7.0f;
  scan("", "answer no\n");
  EXPECT_EQ(runs(), 52u);
}

TEST_F(FireflyScanFolder, RefusedBeforeAnyRun) {
  struct Case {
    const char* idhed;
    float step;
    const char* said;
  };
  const Case cases[] = {
      {"1 2 4 3\n", 10.0f, "Atoms not Adjacent"},
      {"1 2 3 4\n", 0.4f, "rounds below 1 degree"},
      {"1 2 3 9\n", 10.0f, "does not have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    write_file(work / "idhed.dat", c.idhed);
    ccpr[ccpr_word::bond_rot_step] = c.step;
    scan("", "answer ok\n");
    EXPECT_NE(transcript().find(c.said), std::string::npos) << transcript();
    EXPECT_EQ(runs(), 0u);
  }
  // A bond in a ring: a triangle of carbons with one more atom.
  srot.NATOMS = 4;
  const float p[4][2] = {{0, 0}, {1.5f, 0}, {0.75f, 1.3f}, {-1.4f, -0.5f}};
  for (int i = 1; i <= 4; ++i) {
    float r = 0;
    Label l = make_label("C");
    arad(l, r, 0);
    store_new_atom(i, l, p[i - 1][0], p[i - 1][1], 0, r);
  }
  rebond();
  lbond();
  write_file(work / "idhed.dat", "4 1 2 3\n");
  ccpr[ccpr_word::bond_rot_step] = 10.0f;
  scan("", "answer ok\n");
  EXPECT_NE(transcript().find("Atoms in Ring"), std::string::npos) << transcript();
  EXPECT_EQ(runs(), 0u);
}

// A relaxed scan: Z-matrix steps with the frozen dihedral in the $STATPT record.
TEST_F(FireflyScanFolder, RelaxedScanFreezesTheDihedral) {
  ccpr[ccpr_word::bond_rot_step] = 120.0f;
  scan("set 1037 1\nset 1055 1\n", "answer no\n");
  EXPECT_EQ(runs(), 4u);
  EXPECT_NE(read_file(work / "pppgamet.tmp").find(" IFREEZ(1)=   6 $END"), std::string::npos)
      << read_file(work / "pppgamet.tmp");
  EXPECT_NE(read_file(work / "dvb.INP").find("COORD=ZMT NZVAR=   6"), std::string::npos);
  const std::string geo = read_file(work / "dvb.GEO");
  EXPECT_NE(geo.find("   Dihedral frozen is C   -C   -C   -C   (  4  3  2  1)"), std::string::npos)
      << geo;
  EXPECT_NE(geo.find("-100.50000"), std::string::npos) << geo;
}
}  // namespace

namespace {

// The scan the queue runner made from the listing's lines, and what it took beside it.
void expect_same_scan(const lumbrik::Scan& s, const lumbrik::Scan& whole,
                      const firefly::Lines& lines) {
  EXPECT_EQ(s.cards, whole.cards);
  EXPECT_EQ(s.raman, whole.raman);
  EXPECT_EQ(s.aimpac, whole.aimpac);
  EXPECT_EQ(s.optimize, whole.optimize);
  EXPECT_EQ(s.located, whole.located);
  EXPECT_EQ(s.charges, whole.charges);
  EXPECT_EQ(s.located_log, whole.located_log);
  EXPECT_EQ(s.energy, whole.energy);
  EXPECT_EQ(s.elf, whole.elf);
  EXPECT_EQ(s.cut, whole.cut);
  if (s.raman) return;
  EXPECT_EQ(s.summary, firefly::lst_summary(lines, "dvb"));
  const firefly::VibRead vib = firefly::read_vibrations(lines, srot.NATOMS, false);
  EXPECT_EQ(s.vib.status, vib.status);
  EXPECT_EQ(s.vib.v.m0, vib.v.m0);
  EXPECT_EQ(s.vib.v.frequency, vib.v.frequency);
  EXPECT_EQ(s.vib.v.ir, vib.v.ir);
  EXPECT_EQ(s.vib.v.rows, vib.v.rows);
}

}  // namespace

// lumbrik's scan streamed from the listing's file in blocks of a few bytes (CR LF line ends as
// Firefly writes them, a line longer than the block, no line end after the last line) gives the
// scan, summary, modes and located coordinates of the listing's lines read whole.
TEST(LumbrikScan, FileReadInPiecesGivesTheScanOfItsLines) {
  const std::string gopt = read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
  std::vector<std::pair<std::string, std::string>> cases = {{"lower-case cards", lower_case_cards(gopt)}};
  for (const char* f : {"dvb_gopt_a.out", "dvb_ir.out", "dvb_raman.out", "dvb_sp.out", "dvb_un_sp.out"})
    cases.emplace_back(f, read_file(std::string(SAMPLES "/firefly-8.0/") + f));
  // Cut inside the located geometry: its first rows still reach the model.
  const size_t located = gopt.find(" COORDINATES OF ALL ATOMS", gopt.find("EQUILIBRIUM GEOMETRY LOCATED"));
  ASSERT_NE(located, std::string::npos);
  cases.emplace_back("cut in the located geometry", gopt.substr(0, gopt.find("\n H ", located) + 1));
  test_support::CurrentFolder dir;
  for (auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    text = test_support::messy_listing(text);
    write_file("dvb.LST", text);
    const firefly::Lines lines = firefly::split_lines(text);
    const auto model = [] {
      srot.NATOMS = 20;
      for (int i = 1; i <= 20; ++i) {
        srot.LABEL[i] = make_label((i <= 10 ? "C" : "H") + std::to_string(i));
        for (const int c : {rec_col::x, rec_col::y, rec_col::z}) srot.REC(i, c) = -1;
      }
    };
    model();
    const lumbrik::Scan whole = lumbrik::scan_listing(lines, "dvb");
    std::vector<float> xyz;
    for (int i = 1; i <= 20; ++i) xyz.push_back(srot.REC(i, rec_col::x));
    model();
    lumbrik::Scan s;
    ASSERT_TRUE(test_support::in_small_blocks([&] { return lumbrik::scan_listing("dvb.LST", "dvb", s); }));
    expect_same_scan(s, whole, lines);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(srot.REC(i, rec_col::x), xyz[static_cast<size_t>(i - 1)]) << i;
  }
  lumbrik::Scan s;
  EXPECT_FALSE(lumbrik::scan_listing("no such listing", "dvb", s));
}
