// The MOPAC mode's Run and UpDate in process under the script backend, in a suite tree: the
// picked atoms a deck holds fixed and the engine's reason when Debian's MOPAC gives no result;
// listings whose values are not finite numbers or whose blocks hold another number of atoms.
#include "model/connect.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "tavrek/modes/mopac/mopac_mode.h"
#include "tests/tavrek/mode_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Ethanol as the build mode numbers it: C1, C3 and O7 the heavy atoms.
const std::string ethanol_xyz = read_file(DATA_DIR "/ethanol.xyz");

class MopacFolder : public ModeFolder {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModeFolder::SetUp());
    register_mopac_resources();
  }
  void TearDown() override { close_job_log(); }
  // The job read as the modeller reads it, with the values of a fresh entry of the mode.
  void job(const std::string& name, const std::string& xyz) {
    write_file(work / (name + ".XYZ"), xyz);
    ASSERT_TRUE(set_job_name(name));
    ASSERT_EQ(ofile(), 1);
    open_job_log(true);
    mopac_values = MopacValues{};
    for (int k = 1; k <= 4; ++k) gvari.atom[k] = 0;
  }
  // Every file of the job folder with its bytes.
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(work))
      m[e.path().filename().string()] = read_file(e.path());
    return m;
  }
};

// Three atoms picked with Geom to measure an angle are held fixed in the Cartesian deck; the
// IR-Hessian run on that geometry gives no vibrations, and the run says so at once with
// MOPAC's reason and the atoms it held.
TEST_F(MopacFolder, ForceRunWithoutVibrationsQuotesTheEngineAndNamesThePickedAtoms) {
  job("ETHANOL", ethanol_xyz);
  gvari.atom[1] = 1;
  gvari.atom[2] = 3;
  gvari.atom[3] = 7;
  script("dialog 107\nset 1060 1\nset 1048 1\nset 1072 1\nexit 3\nanswer ok\n");
  mopac_new_input(23);
  const std::string log = transcript();
  const std::string deck = read_file(work / "ETHANOL.MOP");
  EXPECT_NE(deck.find("\nO        1.96189  0    -1.30045  0    -0.39807  0\n"), std::string::npos)
      << deck;
  EXPECT_NE(log.find("\"MOPAC 2016 ended without the vibrations that FORCE asks for. | "
                     "ETHANOL.LST says: |   GRADIENT IS TOO LARGE TO ALLOW THE FORCE MATRIX TO BE "
                     "CALCULATED"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" | The deck held the picked atoms C1 (1), C3 (3) and O7 (7) fixed (flag 0)"),
            std::string::npos)
      << log;
}

// A MOPAC 6 energy listing of the ethanol atoms with the given charge for atom 5.
std::string mopac6_listing(const std::string& charge5) {
  std::string s = "     SCF FIELD WAS ACHIEVED\n"
                  "          TOTAL ENERGY            =           -504.50000 EV\n"
                  "          NO. OF FILLED LEVELS    =          2\n"
                  "                EIGENVECTORS\n"
                  "    ROOT NO.    1    2    3\n"
                  "\n"
                  "           -35.00000   -30.00000   -25.00000\n"
                  "              NET ATOMIC CHARGES AND DIPOLE CONTRIBUTIONS\n"
                  "\n"
                  "  ATOM NO.   TYPE          CHARGE\n";
  for (int i = 1; i <= 9; ++i)
    s += "    " + std::to_string(i) + "          X             " + (i == 5 ? charge5 : "0.1000") +
         "        0.9000\n";
  return s + " DIPOLE\n";
}

// UpDate on a listing that holds a value that is not a finite number, or a block of another
// number of atoms: it says why, naming the listing and the line, and the model and every file
// of the job stay as they were.
TEST_F(MopacFolder, UpdateRefusesAListingOfNonNumbersOrAnotherAtomCount) {
  std::string cartesian = "                             CARTESIAN COORDINATES\n\n";
  for (int i = 1; i <= 9; ++i)
    cartesian += "   " + std::to_string(i) + "    C        " +
                 (i == 4 ? "        NaN" : "0.100000000") + "     1.000000000     2.000000000\n";
  struct Case {
    const char* what;
    std::string listing;
    int version;
    bool energy_run;
    std::string said;
  };
  const Case cases[] = {
      {"20 atoms for 9", read_file(DATA_DIR "/dvb_gopt.out"), 1, false,
       "ETHANOL.LST line 209: the geometry holds 20 atoms, the job 9."},
      {"NaN coordinate", cartesian, 1, false,
       "ETHANOL.LST line 6: \"NaN\" is not a finite number."},
      {"MOPAC 6 charge 1e309", mopac6_listing("1e309"), 0, true,
       "ETHANOL.LST line 15: \"1e309\" is not a finite number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    job("ETHANOL", ethanol_xyz);
    write_file(work / "ETHANOL.LST", c.listing);
    host::RunRecord(work.string(), "ETHANOL.mopac").add("ETHANOL.LST");  // a run's listing
    write_file(work / "ETHANOL_chg.log", "#MOP atom charges\nearlier\n");
    const auto before = folder();
    const float x4 = srot.REC(4, rec_col::x);
    mopac_values.version = c.version;
    mopac_values.energy_run = c.energy_run;
    script("answer ok\n");
    mopac_update();
    EXPECT_NE(
        transcript().find(c.said + " | Nothing was read from it: the job was left as it was."),
        std::string::npos)
        << transcript();
    EXPECT_EQ(folder(), before);
    EXPECT_EQ(srot.REC(4, rec_col::x), x4);
    close_job_log();
  }
}

}  // namespace
