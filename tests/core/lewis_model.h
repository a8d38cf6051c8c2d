#pragma once
// A model built in code for the Lewis and classification tests: atoms from labels, bonds from
// pairs, in a temporary current folder with the job log open on unit 56.
#include "core/ccpr.h"
#include "core/connect.h"
#include "core/drawing.h"
#include "core/elements.h"
#include "core/lewis.h"
#include "core/model.h"
#include "core/notify.h"
#include "core/units.h"
#include "platform/host/host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace lewis_fixture {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A model in the current folder (a temporary one), with the job log open on unit 56.
class LewisModel : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("lewis_" + std::string(info->name()) + "_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    old_ = host::current_folder();
    ASSERT_TRUE(host::change_folder(dir_.string()));
    ccpr_start_values();
    element_init();
    mm3_tables();
    Label none = make_label("");
    float v = 0;
    arad(none, v, 2);
    reset_notify();
    ASSERT_TRUE(job_log().open_replace((dir_ / "job.GEO").string()));
  }
  void TearDown() override {
    job_log().close();
    host::change_folder(old_.string());
    fs::remove_all(dir_);
  }
  // Atoms from blank-separated labels, bonds as "1-2 1-3"; the neighbour slots fill in bond
  // order, and the bond list comes from the connectivity table.
  static void molecule(const std::string& labels, const std::string& links, int charge = 0) {
    srot = Srot{};
    sdevic = Sdevic{};
    bonds = Bonds{};
    drawing = Drawing{};
    std::istringstream ls(labels);
    std::string l;
    int n = 0;
    while (ls >> l) srot.LABEL[++n] = make_label(l);
    srot.NATOMS = n;
    std::istringstream bs(links);
    std::string pair;
    while (bs >> pair) {
      const int a = std::stoi(pair.substr(0, pair.find('-')));
      const int b = std::stoi(pair.substr(pair.find('-') + 1));
      neighbour(a, ++sdevic.CONN(a, conn_col::count)) = b;
      neighbour(b, ++sdevic.CONN(b, conn_col::count)) = a;
    }
    lbond();
    ccpr[ccpr_word::total_charge] = static_cast<float>(charge);
  }
  static int order(int a, int b) {
    for (int j = 1; j <= lewis_work.nbonds; ++j)
      if (lewis_work.ia[j] == std::min(a, b) && lewis_work.ib[j] == std::max(a, b))
        return lewis_work.Bord[j];
    return -99;
  }
  std::string log_text() {
    job_log().close();
    std::string t = slurp(dir_ / "job.GEO");
    job_log().open_append((dir_ / "job.GEO").string());
    return t;
  }

  fs::path dir_, old_;
};

}  // namespace lewis_fixture
