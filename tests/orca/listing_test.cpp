// The listing scan on real ORCA 5 listings of divinylbenzene (20 atoms), and on small fixtures of
// ours for the layouts of ORCA 4 and 6.
#include "engines/orca/listing.h"
#include "platform/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::CurrentFolder;
using test_support::split_lines;
using test_support::write_file;

const fs::path data = DATA_DIR;
constexpr int dvb_atoms = 20;

std::vector<std::string> listing(const std::string& rel) {
  std::vector<std::string> lines;
  EXPECT_TRUE(orca::read_lines((data / rel).string(), lines)) << rel;
  return lines;
}

std::vector<std::string_view> views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}
orca::Scan scan(const std::vector<std::string>& lines, int natoms) {
  return orca::scan_listing(views(lines), natoms);
}
std::string summary(const std::vector<std::string>& lines, std::string_view job) {
  return orca::summary_text(views(lines), job);
}

// The lines before the first that holds `text`.
std::vector<std::string> cut_before(std::vector<std::string> lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) {
      lines.resize(i);
      break;
    }
  return lines;
}

std::vector<std::string> rows(const std::string& list) {
  std::vector<std::string> r;
  for (const std::string& l : split_lines(list))
    if (l.size() > 6 && l.find("Spectrum") == std::string::npos &&
        l.find("freq.") == std::string::npos)
      r.push_back(l);
  return r;
}

}  // namespace

TEST(OrcaListing, FrequencyRunGivesChargesAndTheIrList) {
  const orca::Scan s = scan(listing("orca-5.0/dvb_ir.out"), dvb_atoms);
  EXPECT_EQ(s.version, 5);
  EXPECT_TRUE(s.normal_end);
  EXPECT_FALSE(s.converged);
  // Atoms are numbered from 0 in the listing; records are taken by position.
  const auto log = split_lines(s.charges_log);
  ASSERT_EQ(log.size(), 1u + dvb_atoms);
  EXPECT_EQ(log[0], "#Orca mulliken charges");
  EXPECT_EQ(log[1], "C      -0.004552");
  EXPECT_EQ(log[7], "H       0.077726");
  double sum = 0;  // a neutral molecule
  for (size_t i = 1; i < log.size(); ++i) sum += std::stod(log[i].substr(4));
  EXPECT_NEAR(sum, 0.0, 1e-5);

  ASSERT_TRUE(s.ir_list);
  EXPECT_TRUE(s.ir_complete);
  const auto ir = split_lines(*s.ir_list);
  EXPECT_EQ(ir[1], "  IR Spectrum");
  // ORCA 5's rows are frequency, eps, Int (km/mol), T**2: the list takes the km/mol column
  // and says so; the strongest band is the listing's 96.88 km/mol, not its eps of 0.019172.
  EXPECT_EQ(ir[2], orca::ir_header_km_mol);
  EXPECT_EQ(ir.back(), "  END");
  const auto r = rows(*s.ir_list);
  ASSERT_EQ(r.size(), 54u);  // modes 6 to 59
  EXPECT_EQ(r.front(), "    45.66        0.03000");
  EXPECT_EQ(r.back(), "  3546.00        0.00000");
  EXPECT_NE(std::find(r.begin(), r.end(), "  3393.77       96.88000"), r.end()) << *s.ir_list;
  EXPECT_FALSE(s.raman_list);
  EXPECT_FALSE(s.uv_list);
}

TEST(OrcaListing, RamanRunGivesBothLists) {
  const orca::Scan s = scan(listing("orca-5.0/dvb_raman.out"), dvb_atoms);
  ASSERT_TRUE(s.ir_list && s.raman_list);
  EXPECT_TRUE(s.ir_complete && s.raman_complete);
  EXPECT_EQ(split_lines(*s.raman_list)[1], "  Raman Spectrum");
  const auto r = rows(*s.raman_list);
  ASSERT_EQ(r.size(), 54u);
  EXPECT_EQ(r[1], "   121.66        2.49844");
  EXPECT_EQ(rows(*s.ir_list).size(), 54u);
}

// The triplet rows ("spin forbidden (mult=3)") carry no intensity: skipped, the table read on.
TEST(OrcaListing, TddftRunGivesTheUvListWithoutSpinForbiddenRows) {
  const orca::Scan s = scan(listing("orca-5.0/dvb_td.out"), dvb_atoms);
  ASSERT_TRUE(s.uv_list);
  const auto uv = split_lines(*s.uv_list);
  ASSERT_EQ(uv.size(), 6u);
  EXPECT_EQ(uv[0], "  231.7        0.04017");
  EXPECT_EQ(uv[4], "  167.2        0.00000");
  EXPECT_EQ(uv[5], "  END");
}

TEST(OrcaListing, ReleasesAndTheirTableLayouts) {
  {
    SCOPED_TRACE("ORCA 6 writes ORCA 5's IR table: the same list");
    auto lines = listing("orca-5.0/dvb_ir.out");
    ASSERT_NE(lines[47].find("Program Version 5.0.1"), std::string::npos);
    lines[47].replace(lines[47].find("5.0.1"), 5, "6.0.1");
    const orca::Scan six = scan(lines, dvb_atoms);
    EXPECT_EQ(six.version, 6);
    EXPECT_EQ(six.ir_list, scan(listing("orca-5.0/dvb_ir.out"), dvb_atoms).ir_list);
  }
  {
    SCOPED_TRACE("ORCA 4: four lines between the title and the rows");
    const orca::Scan four = scan(listing("orca-4/ir_table.out"), 0);
    EXPECT_EQ(four.version, 4);
    ASSERT_TRUE(four.ir_list);
    EXPECT_EQ(rows(*four.ir_list),
              (std::vector<std::string>{"    45.66        0.00004", "    78.63        0.00000"}));
  }
  {
    SCOPED_TRACE("ORCA 6's absorption table: title at column 22, rows named by their states");
    const orca::Scan six = scan(listing("orca-6/uv_table.out"), 0);
    ASSERT_TRUE(six.uv_list);
    // The wavelength and D2 of each row, as the table prints them.
    EXPECT_EQ(split_lines(*six.uv_list),
              (std::vector<std::string>{"  396.2        0.00000", "  231.7        0.03842",
                                        "  216.3        8.33915", "  END"}));
  }
}

TEST(OrcaListing, OptimisationConvergesOnlyAtItsEnd) {
  const auto whole = listing("orca-5.0/dvb_gopt.out");
  const orca::Scan done = scan(whole, dvb_atoms);
  EXPECT_TRUE(done.converged);
  EXPECT_TRUE(done.normal_end);
  // The charges of the converged geometry: the listing's last Mulliken block.
  size_t last = 0;
  for (size_t i = 0; i < whole.size(); ++i)
    if (whole[i] == "MULLIKEN ATOMIC CHARGES") last = i;
  const std::string first = whole[last + 2];
  EXPECT_EQ(split_lines(done.charges_log)[1], first.substr(5, 2) + "   " + first.substr(9, 11));
  EXPECT_NE(split_lines(done.charges_log)[1], "C      -0.004552");

  // "Geometry convergence" tables of every cycle do not make a converged run.
  auto cut = cut_before(whole, "HURRAY");
  cut.push_back("                             ****ORCA TERMINATED NORMALLY****");
  const orca::Scan unfinished = scan(cut, dvb_atoms);
  EXPECT_FALSE(unfinished.converged);
  EXPECT_TRUE(unfinished.normal_end);
  EXPECT_FALSE(scan(cut_before(whole, "HURRAY"), dvb_atoms).normal_end);
}

TEST(OrcaListing, TableCutOffByTheEndOfTheListing) {
  auto lines = cut_before(listing("orca-5.0/dvb_ir.out"), " 10:    264.92");
  const orca::Scan s = scan(lines, dvb_atoms);
  ASSERT_TRUE(s.ir_list);
  EXPECT_FALSE(s.ir_complete);
  EXPECT_EQ(rows(*s.ir_list).size(), 4u);
  EXPECT_EQ(split_lines(*s.ir_list).back(), "   180.08        0.26000");
}

// A run killed while it printed its tables again: the whole listing of the Raman run followed by
// its own tables once more, cut off inside the IR or the Raman table. The list is the last
// table's, without "  END"; both tables were completed once, so both flags stay set.
TEST(OrcaListing, TableCutOffAfterAWholeOneKeepsItsKindCompleted) {
  const auto whole = listing("orca-5.0/dvb_raman.out");
  struct Case {
    const char* title;  // the table printed again
    const char* cut;    // the row it is cut off at
    bool raman;
    size_t rows;
  };
  const Case cases[] = {{"IR SPECTRUM", "  9:    184.49", false, 3},
                        {"RAMAN SPECTRUM", "   8:       179.68", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto lines = whole;
    auto again = std::find_if(whole.begin(), whole.end(),
                              [&](const std::string& l) { return l.rfind(c.title, 0) == 0; });
    ASSERT_NE(again, whole.end());
    for (; again != whole.end() && again->find(c.cut) == std::string::npos; ++again)
      lines.push_back(*again);
    const orca::Scan s = scan(lines, dvb_atoms);
    EXPECT_TRUE(s.ir_complete);
    EXPECT_TRUE(s.raman_complete);
    ASSERT_TRUE(s.ir_list && s.raman_list);
    const std::string& cut = c.raman ? *s.raman_list : *s.ir_list;
    EXPECT_NE(split_lines(cut).back(), "  END") << cut;
    EXPECT_EQ(rows(cut).size(), c.rows) << cut;
  }
}

TEST(OrcaListing, SummaryHoldsTheThermochemistryAndTheFinalEnergy) {
  const std::string text = summary(listing("orca-5.0/dvb_ir.out"), "dvb_ir");
  const auto l = split_lines(text);
  ASSERT_EQ(l.size(), 16u);
  EXPECT_EQ(l[0], "Summary of contributions to the inner energy U:");
  EXPECT_EQ(l[7], "Total thermal energy                   -381.86918328 Eh");
  EXPECT_EQ(l[8], "Accurate calcs are required for thermodynamics");
  EXPECT_EQ(l[9].size(), 63u);
  EXPECT_EQ(l[10], " ");
  EXPECT_EQ(l[11], "Eh = Hartrees. Use Cv button in Tavrek to convert units.");
  EXPECT_EQ(l[12], "dvb_ir" + std::string(44, ' '));
  EXPECT_EQ(l[13], " ");
  EXPECT_EQ(l[14], orca::energy_line(-382.055108614160f));
  EXPECT_EQ(l[15], "TOTAL RUN TIME: 0 days 0 hours 2 minutes 18 seconds 241 msec");
  // Formed in double: -76.0 Eh is -199537.98480 kJ/mol (a float product gave ...98438), and
  // the largest energy a float holds gives a finite value in a widened field.
  EXPECT_EQ(orca::energy_line(-76.0f), "FINAL SINGLE POINT ENERGY        -199537.98480 kJ/mol");
  EXPECT_EQ(orca::energy_line(1e38f).find('*'), std::string::npos);
  EXPECT_EQ(orca::energy_line(1e38f).find("inity"), std::string::npos);
}

// The listing read once into memory: lines without their ends, CR LF accepted, a last line
// without an end kept.
TEST(OrcaListing, ListingLines) {
  orca::Listing l;
  l.assign("a\r\n\nIR SPECTRUM\r\nlast");
  EXPECT_EQ(std::vector<std::string_view>(l.lines().begin(), l.lines().end()),
            (std::vector<std::string_view>{"a", "", "IR SPECTRUM", "last"}));
  EXPECT_FALSE(l.load((data / "no such listing").string()));
  ASSERT_TRUE(l.load((data / "orca-5.0/dvb_td.out").string()));
  EXPECT_EQ(l.lines().size(), listing("orca-5.0/dvb_td.out").size());
}

// The listing streamed from its file in blocks of a few bytes, with CR LF line ends, a line
// longer than the block and no line end after the last line, gives the scan and summary of its
// lines read whole; so does one whose release line follows its IR table (read twice).
TEST(OrcaListing, FileReadInPiecesGivesTheScanOfItsLines) {
  std::vector<std::pair<std::string, std::vector<std::string>>> cases;
  for (const char* rel : {"orca-5.0/dvb_gopt.out", "orca-5.0/dvb_ir.out", "orca-5.0/dvb_raman.out",
                          "orca-5.0/dvb_sp.out", "orca-5.0/dvb_td.out", "orca-4/ir_table.out",
                          "orca-6/uv_table.out"})
    cases.emplace_back(rel, listing(rel));
  auto late = listing("orca-5.0/dvb_ir.out");
  late.push_back(late[47]);  // Program Version 5.0.1, after the IR table
  late[47] = "                          Program Version 4.2.1 -  RELEASE  -";
  cases.emplace_back("release line after the IR table", late);
  CurrentFolder dir;
  for (auto& [name, lines] : cases) {
    SCOPED_TRACE(name);
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_file("job.lst", test_support::messy_listing(text));
    lines.insert(lines.begin() + 1, std::string(700, '*'));
    for (const int natoms : {0, dvb_atoms}) {
      const orca::Scan whole = scan(lines, natoms);
      orca::Scan s;
      ASSERT_TRUE(test_support::in_small_blocks([&] { return orca::scan_listing("job.lst", natoms, s); }));
      EXPECT_EQ(s.version, whole.version);
      EXPECT_EQ(s.normal_end, whole.normal_end);
      EXPECT_EQ(s.converged, whole.converged);
      EXPECT_EQ(s.charges_log, whole.charges_log);
      EXPECT_EQ(s.ir_list, whole.ir_list);
      EXPECT_EQ(s.raman_list, whole.raman_list);
      EXPECT_EQ(s.uv_list, whole.uv_list);
      EXPECT_EQ(s.ir_complete, whole.ir_complete);
      EXPECT_EQ(s.raman_complete, whole.raman_complete);
      EXPECT_EQ(s.energy, whole.energy);
      EXPECT_EQ(s.summary_log, whole.summary_log);
      EXPECT_EQ(s.geometry_convergence, whole.geometry_convergence);
      EXPECT_EQ(orca::summary_text(s, "job"), summary(lines, "job"));
    }
  }
  EXPECT_EQ(scan(late, 0).version, 5);
  EXPECT_EQ(scan(late, 0).ir_list, scan(listing("orca-5.0/dvb_ir.out"), 0).ir_list);
  orca::Scan s;
  EXPECT_FALSE(orca::scan_listing("no such listing", 0, s));
}

// A value that is not a finite number is refused where it is read, with its line; a Mulliken
// block of other than the job's atoms is refused at its title. Values too wide for a list's
// columns widen them instead of turning into asterisks.
TEST(OrcaListing, RefusesNumbersThatAreNotNumbersAndOtherAtomCounts) {
  const std::vector<std::string> sp = listing("orca-5.0/dvb_sp.out");
  const std::vector<std::string> ir = listing("orca-5.0/dvb_ir.out");
  const auto with = [](std::vector<std::string> lines, size_t line, const std::string& text) {
    lines[line - 1] = text;
    return lines;
  };
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int natoms;
    size_t line;  // 0: taken
    const char* reason;
  };
  const Case cases[] = {
      {"inf energy", with(sp, 3618, "FINAL SINGLE POINT ENERGY      inf"), 20, 3618,
       "the final single point energy \"inf\" is not a finite number"},
      {"a charge beyond a float", with(sp, 2885, "   2 C :   -1e39"), 20, 2885,
       "the Mulliken charge \"-1e39\" is not a finite number"},
      {"a Raman activity of nan", with(listing("orca-5.0/dvb_raman.out"), 2205,
                                       "   7:       121.66      NaN      0.750000"),
       20, 2205, "a spectrum value \"NaN\" is not a finite number"},
      {"a 20-atom listing for 10 atoms", sp, 10, 2881,
       "the Mulliken charges are of 20 atoms; the job has 10"},
      {"a 20-atom listing for 21 atoms", sp, 21, 2881,
       "the Mulliken charges are of 20 atoms; the job has 21"},
      {"no atoms: the header only", sp, 0, 0, ""},
      {"an ORCA 6 D2 of nan",
       with(listing("orca-6/uv_table.out"), 10,
            "  0-1Ag ->  1-1Bu   5.352154   43168.0   231.7   0.005038390   nan   0.16288"),
       0, 10, "an absorption value \"nan\" is not a finite number"},
      {"a huge intensity", with(ir, 1985, "  8:    150.50   0.000071 3.6e12  0.000147  ( 0.0 )"), 20,
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const orca::Scan s = scan(c.lines, c.natoms);
    EXPECT_EQ(s.refused.line, c.line) << s.refused.reason;
    EXPECT_EQ(s.refused.reason, c.reason);
  }
  EXPECT_EQ(split_lines(scan(with(sp, 2885, "   2 C :   -1e39"), 20).refused.message("dvb.lst"))[0],
            "dvb.lst line 2885: the Mulliken charge \"-1e39\" is not a finite number");
  const orca::Scan wide = scan(cases[7].lines, 20);
  EXPECT_EQ(rows(*wide.ir_list)[2], "   150.50 3599999959040.00000");
}
