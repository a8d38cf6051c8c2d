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
const char* const ethanol_xyz =
    "     9 ethanol\n"
    "     1  C1     0.000000    0.000000    0.000000     1     2     3     4     5\n"
    "     2  H2    -0.372802    0.981068    0.294320     5     1\n"
    "     3  C3     1.520000    0.000000    0.000000     1     1     6     7     8\n"
    "     4  H4    -0.372802   -0.235645   -0.996790     5     1\n"
    "     5  H5    -0.372802   -0.745423    0.702470     5     1\n"
    "     6  H6     1.892802    0.749335   -0.698295     5     3\n"
    "     7  O7     1.961894   -1.300451   -0.398065     6     3     9\n"
    "     8  H8     1.892802    0.230074    0.998090     5     3\n"
    "     9  H9     2.921858   -1.308462   -0.400518    21     7\n";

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

}  // namespace
