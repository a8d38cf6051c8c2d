// The queue line split and the job files of the queue runners.
#include "queues/common/queue_runner.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(QueueLine, SplitsAtTheLastSeparator) {
  struct Case {
    const char* line;
    const char* folder;
    const char* job;
    bool good;
  };
  const std::string too_long = "C:\\W\\" + std::string(51, 'A') + ".INP";
  const Case cases[] = {
      {"C:\\WORK\\H2O.INP", "C:\\WORK\\", "H2O", true},
      {"/HOME/A\\B/DVB.INO  ", "/HOME/A\\B/", "DVB", true},
      {"H2O.INP", "", "", false},         // no folder
      {"C:\\WORK\\H2O", "", "", false},   // no extension
      {"C:\\WORK\\", "", "", false},      // no deck name
      {too_long.c_str(), "", "", false},  // 51 characters
  };
  for (const Case& c : cases) {
    const queues::QueueLine q = queues::split_line(c.line);
    EXPECT_EQ(q.problem.empty(), c.good) << c.line;
    EXPECT_EQ(q.folder, c.folder) << c.line;
    EXPECT_EQ(q.job, c.job) << c.line;
  }
  EXPECT_EQ(queues::split_line("C:\\W\\" + std::string(50, 'A') + ".INP").job,
            std::string(50, 'A'));
}

TEST(QueueLine, JobLogNames) {
  EXPECT_EQ(queues::job_log_name(1), "job_1.log");
  EXPECT_EQ(queues::job_log_name(9), "job_9.log");
  EXPECT_EQ(queues::job_log_name(10), "job10.log");
  EXPECT_EQ(queues::job_log_name(99), "job99.log");
}

// The title's chamul, every one of 8 neighbours and the label cases come back.
TEST(JobFiles, XyzRoundTripKeepsChamulAndEightNeighbours) {
  test_support::CurrentFolder f;
  const std::string xyz = "     9 ion chamul   1   2\n"
                          "     1  c1     0.000000    0.000000    0.000000     1     2     3     4 "
                          "    5     6     7     8     9\n";
  std::string rest;
  for (int i = 2; i <= 9; ++i)
    rest += "     " + std::to_string(i) + "  H" + std::to_string(i) +
            "     1.000000    0.000000    0.000000     5,    1\n";
  f.write("ion.XYZ", xyz + rest);
  queues::JobAtoms a;
  std::string problem;
  ASSERT_EQ(queues::read_job_atoms("ion", a, problem), queues::XyzRead::Ok) << problem;
  ASSERT_EQ(a.atoms.size(), 9u);
  EXPECT_EQ(a.atoms[0].label, "C1  ");
  EXPECT_EQ(a.atoms[0].neighbours.size(), 8u);
  EXPECT_EQ(a.atoms[1].neighbours, std::vector<int>{1});
  const std::string out = queues::job_xyz_text("ion", a);
  const auto lines = test_support::split_lines(out);
  EXPECT_EQ(lines[0], "     9  ion chamul   1   2");
  EXPECT_EQ(lines[1],
            "     1  C1     0.000000    0.000000    0.000000     1     2     3     4     5"
            "     6     7     8     9");
  EXPECT_EQ(lines[2], "     2  H2     1.000000    0.000000    0.000000     5     1");
  EXPECT_TRUE(queues::write_job_files("ion", a, problem)) << problem;
  EXPECT_EQ(f.read("ion.KEY"), "parameters c:\\tovb\\mm3\n#verbose\n");
  EXPECT_EQ(f.read("ion.INS").substr(0, 63),
            "TITL  ion\nCELL 0.71069 1. 1. 1. 90. 90. 90.\n    QDXML\nFVAR\nC1  ");
  EXPECT_NE(f.read("ion.INS").find("C1    1     0.0000   0.0000   0.0000 11.0   0.000\n"),
            std::string::npos);
  // An existing key file is never replaced.
  f.write("ion.KEY", "mine\n");
  EXPECT_TRUE(queues::write_job_files("ion", a, problem));
  EXPECT_EQ(f.read("ion.KEY"), "mine\n");
}

TEST(JobFiles, BadFilesAreRefused) {
  test_support::CurrentFolder f;
  const char* bad[] = {
      "  2501 big\n",                                                           // capacity
      "     2 short\n     1  C1     0.000000    0.000000    0.000000     1\n",  // short
      "     1 x\n     1  C1     0.0000xx    0.000000    0.000000     1\n",      // a number
      "     1 x\n     1  C1     0.000000    0.000000    0.000000     1 2 3 4 5 6 7 8 9 10\n",
      "",
  };
  for (const char* text : bad) {
    f.write("j.XYZ", text);
    queues::JobAtoms a;
    std::string problem;
    EXPECT_EQ(queues::read_job_atoms("j", a, problem), queues::XyzRead::Bad) << text;
    EXPECT_NE(problem.find("j.XYZ"), std::string::npos);
    EXPECT_TRUE(a.atoms.empty());
  }
  queues::JobAtoms a;
  std::string problem;
  EXPECT_EQ(queues::read_job_atoms("none", a, problem), queues::XyzRead::Missing);
}

}  // namespace
