#pragma once
// A model built in code for the Lewis and classification tests: atoms from labels, bonds from
// pairs, in a temporary current folder with the job log open on unit 56.
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/elements.h"
#include "model/lewis.h"
#include "model/model.h"
#include "model/notify.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace lewis_fixture {

namespace fs = std::filesystem;

using test_support::read_file;

// A model in the current folder (a temporary one), with the job log open on unit 56.
class LewisModel : public ::testing::Test {
protected:
  void SetUp() override {
    fill_element_tables();
    reset_notify();
    ASSERT_TRUE(job_log().open_replace((dir_ / "job.GEO").string()));
  }
  void TearDown() override { job_log().close(); }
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
    std::string t = read_file(dir_ / "job.GEO");
    job_log().open_append((dir_ / "job.GEO").string());
    return t;
  }

  const test_support::CurrentFolder current_;
  const fs::path dir_ = current_.path();
};

}  // namespace lewis_fixture
