// Fitting under the script backend with scripted picks: two copies of one small molecule, the
// second turned and moved away; pairs picked on the drawing, the fit logged and written.
#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek9/draw.h"
#include "tavrek9/fitting.h"
#include "tavrek9/loop.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/session.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"
#include "tests/support/test_support.h"
#include "tests/tavrek9/kabsch.h"
#include "tests/tavrek9/kit9.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Atom {
  std::string label;
  Vec3 p;
  int type;
  std::vector<int> neighbours;
};

// Molecule 1: a carbon with O, N and two H; atoms 1-5.
const std::vector<Atom> molecule = {
    {"C1", {0.0f, 0.0f, 0.0f}, 1, {2, 3, 4, 5}}, {"O1", {1.2f, 0.1f, 0.0f}, 7, {1}},
    {"N1", {-0.7f, 1.1f, 0.2f}, 8, {1}},         {"H1", {-0.5f, -0.6f, 0.8f}, 5, {1}},
    {"H2", {-0.4f, -0.5f, -0.9f}, 5, {1}}};
const char* const copy_labels[] = {"C2", "O2", "N2", "H3", "H4"};

// Turns p about the axis (1, 2, 3) by 40 degrees and moves it by t.
Vec3 turned(const Vec3& p, const Vec3& t) {
  const double a = 40.0 * M_PI / 180.0, n = std::sqrt(14.0);
  const double k[3] = {1 / n, 2 / n, 3 / n};
  const double v[3] = {p[0], p[1], p[2]};
  const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
  const double c[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
  Vec3 r;
  for (size_t i = 0; i < 3; ++i)
    r[i] = static_cast<float>(v[i] * std::cos(a) + c[i] * std::sin(a) + k[i] * kv * (1 - std::cos(a))) + t[i];
  return r;
}

std::string xyz_text(const std::vector<Atom>& atoms) {
  std::string out = textio::fmt("(I6)", {static_cast<int>(atoms.size())}) + "  pair\n";
  int i = 0;
  for (const Atom& a : atoms) {
    const Label l = make_label(a.label);
    std::vector<textio::Value> v = {++i, label_text(l), a.p[0], a.p[1], a.p[2], a.type};
    for (int n : a.neighbours) v.push_back(n);
    out += textio::Format("(I6,2X,A4,F11.6,2F12.6," + std::to_string(1 + a.neighbours.size()) + "I6)").write(v) + "\n";
  }
  return out;
}

// The atoms of `base` followed by a turned copy moved by t, numbered on.
std::vector<Atom> with_copy(std::vector<Atom> base, const Vec3& t, int copy) {
  const int offset = static_cast<int>(base.size());
  for (size_t i = 0; i < molecule.size(); ++i) {
    Atom a = molecule[i];
    a.label = copy == 2 ? copy_labels[i] : "Q" + std::to_string(i + 1);
    a.p = turned(a.p, t);
    for (int& n : a.neighbours) n += offset;
    base.push_back(a);
  }
  return base;
}

class Fitting : public ::testing::Test {
protected:
  void SetUp() override {
    start_kit("");
    kit9_test::fresh_session();
    set_job_name("pair");
    ASSERT_TRUE(open_job_log(false));
  }
  void TearDown() override { close_job_log(); }

  void start_kit(const std::string& script) {
    kit9_test::start_kit(tree, script);
    kit::the().status_parts(std::vector<int>(10, 1000));
  }

  // Loads the model as the program holds it at start: molecule 1 is the first m1 atoms.
  void load(const std::vector<Atom>& atoms, int m1) {
    tree.write("work/pair.xyz", xyz_text(atoms));
    ASSERT_EQ(ofile9(), 1);
    ccpr[t9w::molecule_atoms] = static_cast<float>(m1);
    ccpr[t9w::molecule_bonds] = static_cast<float>(srot.NBONDS);
  }

  int atom(const std::string& label) const {
    for (int i = 1; i <= srot.NATOMS; ++i)
      if (label_text(srot.LABEL[i]).substr(0, label.size()) == label && (label.size() == 4 || srot.LABEL[i][label.size()] == ' '))
        return i;
    ADD_FAILURE() << "no atom " << label;
    return 1;
  }

  // Runs Fitting on a script: a label clicks that atom where it is drawn, "right" is a right
  // click, any other line goes into the script as it stands.
  void run(const std::vector<std::string>& steps) {
    std::string script;
    for (const std::string& s : steps) {
      if (s == "right") {
        script += "down 3 13.5 0.5\n";
      } else if (s.size() <= 4 && s.find(' ') == std::string::npos) {
        const int a = atom(s);
        const auto& w = screen.at[static_cast<size_t>(a)];
        // sscreen takes the first atom within 0.1 of the cursor: the fixture keeps them apart.
        for (int j = 1; j < a; ++j) {
          const auto& o = screen.at[static_cast<size_t>(j)];
          ASSERT_FALSE(std::fabs(o[0] - w[0]) < 0.1f && std::fabs(o[1] - w[1]) < 0.1f) << s << " hides behind " << j;
        }
        script += "down 1 " + std::to_string(w[0]) + " " + std::to_string(w[1]) + "\n";
      } else {
        script += s + "\n";
      }
    }
    start_kit(script);
    fitting();
    transcript = test_support::read_file(tree.at("log.txt"));
  }

  std::vector<std::string> log_lines() {
    close_job_log();
    auto lines = test_support::read_lines(tree.at("work/pair.GEO"));
    open_job_log(true);
    return lines;
  }
  int count_lines(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : log_lines()) n += l.starts_with(prefix) ? 1 : 0;
    return n;
  }
  std::vector<Vec3> coordinates() const {
    std::vector<Vec3> p;
    for (int i = 1; i <= srot.NATOMS; ++i) p.push_back({srot.REC(i, 1), srot.REC(i, 2), srot.REC(i, 3)});
    return p;
  }
  float distance(int i, int j) const {
    float s = 0;
    for (int c = 1; c <= 3; ++c) s += (srot.REC(i, c) - srot.REC(j, c)) * (srot.REC(i, c) - srot.REC(j, c));
    return std::sqrt(s);
  }

  test_support::SuiteTree tree;
  std::string transcript;
};

const Vec3 away = {6.0f, 1.0f, 2.0f};

TEST_F(Fitting, FitsMoleculeTwoOntoOneAndWritesTheFit) {
  load(with_copy(molecule, away, 2), 5);
  run({"C1", "C2", "O1", "O2", "N1", "N2", "H1", "H3", "right"});

  // Every atom of the copy lies on its original, the unpicked H4 too; molecule 1's picked atoms
  // are centred on the origin.
  for (int i = 1; i <= 5; ++i) EXPECT_LT(distance(i, i + 5), 1e-4f) << i;
  for (int c = 1; c <= 3; ++c) {
    float mean = 0;
    for (int i = 1; i <= 4; ++i) mean += srot.REC(i, c) / 4.0f;
    EXPECT_NEAR(mean, 0.0f, 1e-5f);
  }

  const auto log = log_lines();
  auto at = std::find(log.begin(), log.end(), " Fitting");
  ASSERT_NE(at, log.end());
  const std::vector<std::string> pairs = {" Atom Pair C1  C2  ", " Atom Pair O1  O2  ", " Atom Pair N1  N2  ",
                                          " Atom Pair H1  H3  "};
  for (const std::string& p : pairs) EXPECT_EQ(*++at, p);
  EXPECT_EQ(*++at, " Quaterfit");
  for (const char* l : {"C2   > C1  ", "O2   > O1  ", "N2   > N1  ", "H3   > H1  "}) {
    const std::string line = *++at;
    EXPECT_TRUE(line.starts_with(std::string(" Fitting Error ,SQRT((X1-X2)^2), ") + l)) << line;
    EXPECT_LT(std::stof(line.substr(line.find(" = ") + 3)), 1e-4f) << line;
  }
  EXPECT_EQ(*++at, " Fitting Error on            4  pairs");
  EXPECT_TRUE((++at)->starts_with(" SQRT(SUM((X1-X2)^2)/n) = ")) << *at;
  EXPECT_EQ(*++at, " ");
  EXPECT_EQ(*++at, " Fitting of _m2 to _m1");
  EXPECT_EQ(*++at, " LATM I5,I4           10           5           5");
  for (const char* l : {"C2   > C1  ", "O2   > O1  ", "N2   > N1  ", "H3   > H1  ", "H4   > H2  "})
    EXPECT_TRUE((++at)->starts_with(std::string(" Fitting Error ,SQRT((X1-X2)^2), ") + l)) << *at;
  EXPECT_EQ(*++at, " ");
  const std::string last = *++at;
  ASSERT_TRUE(last.starts_with(" Fitting Error SQRT(SUM((X1-X2)^2)/n) = ")) << last;
  EXPECT_LT(std::stof(last.substr(last.find(" = ") + 3)), 1e-4f);

  // The fit file holds molecule 2 as fitted, renumbered from 1; the job file the fitted model.
  const auto fit = test_support::read_lines(tree.at("work/fit_01.XYZ"));
  ASSERT_EQ(fit.size(), 6u);
  EXPECT_EQ(fit[0], "     5  fit_01");
  EXPECT_EQ(fit[1].substr(0, 12), "     1  C2  ");
  EXPECT_EQ(fit[1].substr(47), "     1     2     3     4     5");
  EXPECT_EQ(fit[2].substr(47), "     7     1");
  for (int i = 1; i <= 5; ++i) {
    Vec3 p{};
    ASSERT_EQ(textio::list_read(fit[static_cast<size_t>(i)].substr(12, 35), {&p[0], &p[1], &p[2]}), textio::Rd::Ok);
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(p[static_cast<size_t>(c - 1)], srot.REC(i + 5, c), 1e-5f);
  }
  const std::vector<Vec3> fitted = coordinates();
  ASSERT_EQ(ofile(), 1);
  for (int i = 1; i <= 10; ++i)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(srot.REC(i, c), fitted[static_cast<size_t>(i - 1)][static_cast<size_t>(c - 1)], 1e-5f);

  // Counts of the fit, and the hand-back that ends with FIT.
  EXPECT_EQ(ccpr[79], 1.0f);
  EXPECT_EQ(ccpr[46], 1.0f);
  EXPECT_EQ(ccpr[47], 3.0f);
  EXPECT_EQ(ccpr[48], 3.0f);
  EXPECT_EQ(ccpr[49], 2.0f);
  EXPECT_EQ(ccpr[50], 2.0f);
  EXPECT_EQ(ccpr[t9w::molecule_atoms], 5.0f);  // no MultiFit: molecule 1 stays
  const auto back = successor9(1, false, is_on(ccpr[t9w::fitted]), 'c', "pair", '1', true);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[3], "T9");
  ASSERT_EQ(back->size(), 5u);
  EXPECT_EQ((*back)[4], "FIT");

  EXPECT_NE(transcript.find("status 9 \"Pick Atom Pairs, start with Mol.1\""), std::string::npos);
  EXPECT_NE(transcript.find("status 9 \"H3   o.k.\""), std::string::npos);
  EXPECT_NE(transcript.find("status 8 \"Pair OK\""), std::string::npos);
  EXPECT_EQ(transcript.find("message"), std::string::npos);
}

// Picks that are refused, and commands that end without a fit. Every fit of three pairs starts
// with the pair C1, C2.
TEST_F(Fitting, PicksAndRefusals) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    const char* message;  // shown once, or none
    int pairs;            // 0: no fit, the model unchanged
    std::function<void()> before = [] {};
    bool bridged = false;
  } cases[] = {
      {"molecule 2 first", {"C2", "answer ok", "C1", "C2", "O1", "O2", "N1", "N2", "right"}, "Start pair with Molecule 1", 3},
      {"molecule 1 where 2 is due", {"C1", "O1", "C2", "O1", "O2", "N1", "N2", "right"}, nullptr, 3},
      {"seventh pick dropped", {"C1", "C2", "O1", "O2", "N1", "N2", "H1", "right"}, nullptr, 3},
      {"stale marks on molecule 2", {"C1", "C2", "O1", "O2", "N1", "N2", "right"}, nullptr, 3,
       [] { for (int i = 6; i <= 10; ++i) sdevic.CONN(i, conn_col::mark) = 1; }},
      {"two pairs", {"C1", "C2", "O1", "O2", "right"}, nullptr, 0},
      {"key S", {"C1", "C2", "O1", "O2", "N1", "N2", "key S"}, nullptr, 0},
      {"cursor key", {"C1", "C2", "O1", "O2", "N1", "N2", "key 258"}, nullptr, 0},
      {"expose", {"C1", "C2", "O1", "O2", "N1", "N2", "expose"}, nullptr, 0},
      {"fitted before, no MultiFit", {"answer ok"}, "MultiFit is not selected\rUse Clear to Mol 1 then choose MultiFit on Setup", 0,
       [] { ccpr[t9w::fitted] = 1.0f; }},
      {"no molecule 2", {"answer ok"}, "I4=0", 0, [] { ccpr[t9w::molecule_atoms] = 10.0f; }},
      {"molecules bonded", {"C1", "C2", "O1", "O2", "N1", "N2", "right", "answer ok"}, "Molecules are mixed in list", 0,
       [] {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ccpr9_defaults();
    host::remove("fit_01.XYZ");
    std::vector<Atom> atoms = with_copy(molecule, away, 2);
    if (c.bridged) {
      atoms[4].neighbours.push_back(10);  // H2 - H4
      atoms[9].neighbours.push_back(5);
    }
    load(atoms, 5);
    c.before();
    const std::vector<Vec3> before = coordinates();
    const int logged = count_lines(" Fitting");
    run(c.steps);
    const auto shown = test_support::split_lines(transcript);
    const auto messages =
        std::count_if(shown.begin(), shown.end(), [](const std::string& l) { return l.starts_with("message"); });
    if (c.message) {
      EXPECT_EQ(messages, 1);
      std::string text = c.message;  // the transcript joins a message's lines with " | "
      if (const size_t cr = text.find('\r'); cr != std::string::npos) text.replace(cr, 1, " | ");
      EXPECT_NE(transcript.find(text), std::string::npos) << transcript;
    } else {
      EXPECT_EQ(messages, 0) << transcript;
    }
    if (c.pairs == 0) {
      EXPECT_EQ(count_lines(" Fitting"), logged);
      EXPECT_FALSE(tree.has("work/fit_01.XYZ"));
      const std::vector<Vec3> after = coordinates();
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_TRUE(tree.has("work/fit_01.XYZ"));
    const auto log = log_lines();
    const auto first = std::find(log.rbegin(), log.rend(), " Fitting");
    ASSERT_NE(first, log.rend());
    const auto start = first.base();  // just after " Fitting"
    EXPECT_EQ(*start, " Atom Pair C1  C2  ");
    EXPECT_EQ(std::count_if(start, log.end(), [](const std::string& l) { return l.starts_with(" Atom Pair"); }), c.pairs);
    for (int i = 1; i <= 3; ++i) EXPECT_LT(distance(i, i + 5), 1e-4f);
  }
}

// A fit file that cannot be written is reported; the fit itself stands.
TEST_F(Fitting, AnUnwritableFitFileIsReported) {
  std::filesystem::create_directories(tree.work / "fit_01.XYZ");
  load(with_copy(molecule, away, 2), 5);
  run({"C1", "C2", "O1", "O2", "N1", "N2", "right", "answer ok"});
  EXPECT_NE(transcript.find("fit_01.XYZ could not be written"), std::string::npos) << transcript;
  EXPECT_LT(distance(1, 6), 1e-4f);
}

// MultiFit: after the first fit the pair is molecule 1, and a third copy added afterwards is
// fitted onto it; without MultiFit the second Fitting is refused.
TEST_F(Fitting, MultiFitStacksMolecules) {
  std::string qualifier;
  start_kit("dialog 106\nset 1027 1\nok\n");  // Setup's Multi.Fit
  mdefault(qualifier);
  ASSERT_TRUE(is_on(ccpr[t9w::multifit]));
  load(with_copy(molecule, away, 2), 5);
  run({"C1", "C2", "O1", "O2", "N1", "N2", "right"});
  ASSERT_TRUE(tree.has("work/fit_01.XYZ"));
  EXPECT_EQ(ccpr[t9w::molecule_atoms], 10.0f);
  EXPECT_EQ(ccpr[t9w::molecule_bonds], static_cast<float>(srot.NBONDS));

  // Add a third copy, as Add.Mol would, and pick it against molecule 1 (the pair lies as one).
  std::vector<Atom> three;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    Atom a = molecule[static_cast<size_t>((i - 1) % 5)];
    a.label = std::string(label_text(srot.LABEL[i]));
    while (a.label.back() == ' ') a.label.pop_back();
    a.p = {srot.REC(i, 1), srot.REC(i, 2), srot.REC(i, 3)};
    for (int& n : a.neighbours) n += i > 5 ? 5 : 0;
    three.push_back(a);
  }
  three = with_copy(three, {-5.0f, 4.0f, -3.0f}, 3);
  load(three, 10);
  run({"C1", "Q1", "O1", "Q2", "N1", "Q3", "H1", "Q4", "right"});
  EXPECT_EQ(ccpr[79], 2.0f);
  EXPECT_EQ(ccpr[t9w::molecule_atoms], 15.0f);
  for (int i = 1; i <= 5; ++i) EXPECT_LT(distance(i, i + 10), 1e-4f) << i;
  const auto fit = test_support::read_lines(tree.at("work/fit_02.XYZ"));
  ASSERT_EQ(fit.size(), 6u);
  EXPECT_EQ(fit[0], "     5  fit_02");
  EXPECT_EQ(fit[1].substr(0, 12), "     1  Q1  ");

  // MultiFit off: refused while a fit was made.
  start_kit("dialog 106\nset 1027 0\nok\n");
  mdefault(qualifier);
  run({"answer ok"});
  EXPECT_NE(transcript.find("MultiFit is not selected"), std::string::npos);
  EXPECT_EQ(ccpr[79], 2.0f);
}

// A Tinker-layout job of beta-D-glucose.
const char* const glucose_xyz =
    "    24 glucose\n"
    "     1  C1     1.828188   -0.308188    0.002229     1     2     6     7    13\n"
    "     2  C2     1.059639    0.980117    0.128745     1     1     3     8    14\n"
    "     3  C3    -0.144421    0.764177    1.006246     1     2     4     9    15\n"
    "     4  C4    -1.028188   -0.291812    0.397771     1     3     5    10    16\n"
    "     5  C5    -0.259639   -1.580117    0.271255     1     4     6    11    17\n"
    "     6  O5     0.944421   -1.364177   -0.606246     6     5     1\n"
    "     7  O1     2.988624   -0.110655   -0.809725     6     1    20\n"
    "     8  O2     1.895826    1.998950    0.683426     6     2    21\n"
    "     9  O3    -0.870422    1.987230    1.154450     6     3    22\n"
    "    10  O4    -2.188624   -0.489345    1.209725     6     4    23\n"
    "    11  C6    -1.148454   -2.663072   -0.318336     1     5    12    18    19\n"
    "    12  O6    -0.559672   -3.883673    0.138140     6    11    24\n"
    "    13  H1     2.153919   -0.633919    0.990105     5     1\n"
    "    14  H2     0.733908    1.305848   -0.859131     5     2\n"
    "    15  H3     0.181311    0.438445    1.994122     5     3\n"
    "    16  H4    -1.353919    0.033919   -0.590105     5     4\n"
    "    17  H5     0.066092   -1.905848    1.259131     5     5\n"
    "    18  H6    -1.076241   -3.257300   -1.229256     5    11\n"
    "    19  H7    -2.185533   -2.353485   -0.447656     5    11\n"
    "    20  H8     3.224066    0.677266   -1.305050    21     7\n"
    "    21  H9     1.798547    2.430659    1.535343    21     8\n"
    "    22  H10   -1.753617    2.181491    0.832225    21     9\n"
    "    23  H11   -2.424066   -1.277266    1.705050    21    10\n"
    "    24  H12   -0.240401   -3.113764    0.614486    21    12\n";

Eigen::Vector3d as_vector(const Vec3& p) { return {p[0], p[1], p[2]}; }

// A whole Fitting session in the display loop, as the program runs it on glucose: Start Build
// Mode, Add.Mol of a copy turned by 70 degrees, moved 10.6 A and shaken by 0.01 A, Fitting on
// every pair that can be clicked, a right click, Return to Display Mode, Exit.
class FittingSession : public ::testing::Test {
protected:
  // tavrek9 as its start leaves it before the display loop, on `script`.
  void start(const std::string& script) {
    close_job_log();
    kit9_test::start_kit(tree, script);
    kit::the().status_parts({400, 1200, 620, 1200, 620, 1200, 1000, 600, 3000, 2000});
    kit9_test::fresh_session();
    mdata();
    ccpr[t9w::drive_code] = 'c';
    rot.drive = session9.drive = 'c';
    set_job_name("glucose");
    tree.write("work/glucose.xyz", glucose_xyz);
    ASSERT_TRUE(open_job_log(false));
    ASSERT_EQ(ofile9(), 1);
    ccpr[t9w::molecule_atoms] = static_cast<float>(srot.NATOMS);
    ccpr[t9w::molecule_bonds] = static_cast<float>(srot.NBONDS);
    srot.cont = 10;
  }
  void TearDown() override { close_job_log(); }

  // The job's atoms, and the copy that Add.Mol adds, written to copy.XYZ.
  void make_copy() {
    const auto lines = test_support::split_lines(glucose_xyz);
    const Eigen::Matrix3d turn = Eigen::AngleAxisd(70.0 * M_PI / 180.0, Eigen::Vector3d(1, -2, 0.5).normalized()).toRotationMatrix();
    const Eigen::Vector3d shift = 10.6 * Eigen::Vector3d(0.6, 0.8, 0.0);
    std::string copy = "    24 copy\n";
    for (size_t k = 1; k < lines.size(); ++k) {
      const std::string& l = lines[k];
      const Vec3 p{std::stof(l.substr(12, 11)), std::stof(l.substr(23, 12)), std::stof(l.substr(35, 12))};
      start_points.push_back(p);
      const double t = static_cast<double>(k);
      const Eigen::Vector3d noise = 0.01 * Eigen::Vector3d(std::sin(1.7 * t), std::cos(2.3 * t), std::sin(0.9 * t + 1.0));
      const Eigen::Vector3d q = turn * as_vector(p) + shift + noise;
      copy_points.push_back({static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z())});
      copy += l.substr(0, 12) + textio::fmt("(F11.6,2F12.6)", {copy_points.back()[0], copy_points.back()[1], copy_points.back()[2]}) +
              l.substr(47) + "\n";
    }
    tree.write("copy.XYZ", copy);
  }

  // Atom a is the one a click on it picks: no atom before it lies within 0.1 of it.
  static bool clickable(int a) {
    const auto& w = screen.at[static_cast<size_t>(a)];
    for (int j = 1; j < a; ++j) {
      const auto& o = screen.at[static_cast<size_t>(j)];
      if (std::fabs(o[0] - w[0]) < 0.1f && std::fabs(o[1] - w[1]) < 0.1f) return false;
    }
    return true;
  }
  static std::string click(int a) {
    const auto& w = screen.at[static_cast<size_t>(a)];
    return "click 1 " + std::to_string(w[0]) + " " + std::to_string(w[1]) + "\n";
  }

  test_support::SuiteTree tree;
  std::vector<Vec3> start_points, copy_points;
};

// Nothing is turned by hand, so the picks see molecule 1 as the display loop's first pass drew
// it, turned by its one degree about the vertical of the default view (model z), which Start
// Build Mode writes into the coordinates; no press or release adds a turn of the rotation step
// (set to 5 degrees in the second case). Molecule 1 is that, moved by its picked centroid;
// molecule 2 is the Kabsch fit of the picked pairs, with the job log's deviation.
TEST_F(FittingSession, OnlyTheFirstPassTurnAndTheFitReachTheCoordinates) {
  make_copy();
  const std::string add = "menu 40003\nmenu 40022\nfile " + tree.at("copy.XYZ") + "\n";
  const Eigen::Matrix3d first_turn = Eigen::AngleAxisd(M_PI / 180.0, Eigen::Vector3d::UnitZ()).toRotationMatrix();
  for (const std::string step : {"", "menu 40011\n"}) {
    SCOPED_TRACE(step);
    // Where the atoms are drawn when Fitting starts.
    start(step + add + "menu 40056\nmenu 40020\n");
    sspare();
    ASSERT_EQ(srot.NATOMS, 48);
    std::vector<int> pairs;
    std::string picks;
    for (int a = 1; a <= 24; ++a)
      if (clickable(a) && clickable(a + 24)) {
        pairs.push_back(a);
        picks += click(a) + click(a + 24);
      }
    ASSERT_GE(pairs.size(), 12u);

    start(step + add + "menu 40038\n" + picks + "click 3 13.5 0.5\nmenu 40056\nmenu 40020\n");
    sspare();
    ASSERT_EQ(srot.NATOMS, 48);
    ASSERT_EQ(ccpr[t9w::fitted], 1.0f);
    auto final_point = [](int i) { return Vec3{srot.REC(i, 1), srot.REC(i, 2), srot.REC(i, 3)}; };

    // Molecule 1: the start geometry turned by the first pass, its picked atoms centred.
    Eigen::Vector3d c1 = Eigen::Vector3d::Zero();
    for (int a : pairs) c1 += first_turn * as_vector(start_points[static_cast<size_t>(a - 1)]) / static_cast<double>(pairs.size());
    for (int i = 1; i <= 24; ++i) {
      const Eigen::Vector3d want = first_turn * as_vector(start_points[static_cast<size_t>(i - 1)]) - c1;
      EXPECT_LT((as_vector(final_point(i)) - want).norm(), 1e-4) << "atom " << i;
    }

    // Molecule 2: the copy centred on its picks and turned by the Kabsch fit onto molecule 1's.
    std::vector<Vec3> A, B;
    Vec3 c2{};
    for (int a : pairs)
      for (size_t c = 0; c < 3; ++c) c2[c] += copy_points[static_cast<size_t>(a - 1)][c] / static_cast<float>(pairs.size());
    for (int a : pairs) {
      A.push_back(final_point(a));
      const Vec3& q = copy_points[static_cast<size_t>(a - 1)];
      B.push_back({q[0] - c2[0], q[1] - c2[1], q[2] - c2[2]});
    }
    Eigen::Matrix3d R;
    double rmsd = 0;
    kit9_test::kabsch(A, B, R, rmsd);
    for (int i = 25; i <= 48; ++i) {
      const Eigen::Vector3d want = R * (as_vector(copy_points[static_cast<size_t>(i - 25)]) - as_vector(c2));
      EXPECT_LT((as_vector(final_point(i)) - want).norm(), 1e-4) << "atom " << i;
    }
    close_job_log();
    const auto log = test_support::read_lines(tree.at("work/glucose.GEO"));
    const auto line = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with(" SQRT(SUM((X1-X2)^2)/n) = "); });
    ASSERT_NE(line, log.end());
    EXPECT_NEAR(std::stod(line->substr(line->find(" = ") + 3)), rmsd, 1e-5);
  }
}

}  // namespace
