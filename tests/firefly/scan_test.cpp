// The Z-matrix coordinates from a MOPAC 6 output, the frozen dihedral and its IFREEZ record, the
// scan's point count, step energies and table, the DGRID inputs and the Firefly queue file.
#include "engines/common/queue_file.h"
#include "engines/firefly/dgrid.h"
#include "engines/firefly/scan.h"
#include "engines/firefly/zmatrix.h"
#include "model/elements.h"
#include "platform/textio/textio.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

using firefly::DeckAtom;

// A MOPAC 6 output in the columns the reader takes: bond length 22-30, angle 34-47, dihedral
// 51-61, the atom numbers after them.
std::string mopac_output(int natoms) {
  std::string t = " MOPAC DUMMY RUN\n\n";
  t += std::string(39, ' ') + "NB:NA:I\n";
  t += "   ATOM   CHEMICAL  BOND LENGTH    BOND ANGLE     TWIST ANGLE\n";
  t += "  1 C\n";
  if (natoms >= 2) t += textio::fmt("(A21,F9.5)", {"  2 C", 1.54f}) + "\n";
  if (natoms >= 3)
    t += textio::fmt("(A21,F9.5,3X,F14.5,17X,2I5)", {"  3 Cl", 1.78f, 109.5f, 2, 1}) + "\n";
  for (int i = 4; i <= natoms; ++i)
    t += textio::fmt("(A21,F9.5,3X,F14.5,3X,F11.5,3X,I4,2I5)",
                     {"  H", 1.09f, 110.0f, 60.0f * static_cast<float>(i), i == 4 ? 2 : 3, i == 4 ? 3 : 2, 1}) +
         "\n";
  return t;
}

std::vector<DeckAtom> atoms(int n) {
  std::vector<DeckAtom> a;
  const char* labels[] = {"C1", "C2", "CL12", "H4", "H5", "H6"};
  for (int i = 0; i < n; ++i)
    a.push_back({make_label(labels[i]), 1.0f * static_cast<float>(i), 0.5f, -0.25f});
  return a;
}

TEST(FireflyZmatrix, DeckRecordsFromMopacOutput) {
  const auto a = atoms(3);
  EXPECT_EQ(firefly::mopac_input(a),
            " AM1 CHARGE= 0 SINGLET\n MOPAC DUMMY RUN\n ***************\n"
            "C1       0.00000  1     0.50000  1    -0.25000  1\n"
            "C2       1.00000  1     0.50000  1    -0.25000  1\n"
            "CL12     2.00000  1     0.50000  1    -0.25000  1\n");
  const std::string out = mopac_output(3);
  numbers::Refusal refused;
  const auto z = firefly::read_zmatrix(firefly::split_lines(out), 3, refused);
  ASSERT_TRUE(z);
  EXPECT_EQ(firefly::zmatrix_records(a, *z),
            "C1\nC2   1    1.540\nCL   2    1.780   1  109.500\n $END\n");

  // No output, no heading, too few atom records: no deck.
  EXPECT_FALSE(firefly::read_zmatrix(firefly::split_lines(""), 3, refused));
  EXPECT_FALSE(firefly::read_zmatrix(firefly::split_lines(" MOPAC DUMMY RUN\n  1 C\n"), 1, refused));
  EXPECT_FALSE(firefly::read_zmatrix(firefly::split_lines(mopac_output(3)), 4, refused));
  EXPECT_FALSE(refused);
}

// A length, angle or dihedral of the MOPAC 6 output that is no finite number (collinear atoms
// can give one) is refused with its line: no Z-matrix deck is made from it.
TEST(FireflyZmatrix, InternalCoordinateThatIsNoFiniteNumberIsRefused) {
  const std::vector<std::string> good = test_support::split_lines(mopac_output(4));
  size_t first = 0;  // the record of atom 2
  while (first < good.size() && good[first].find("NB:NA:I") == std::string::npos) ++first;
  first += 3;
  ASSERT_LT(first + 2, good.size());
  const struct {
    size_t line;      // of the record changed, from the record of atom 2
    int column, width;  // of the field
    const char* value;
  } cases[] = {{0, 22, 9, "NaN"}, {1, 34, 14, "Infinity"}, {2, 51, 11, "-inf"}, {2, 22, 9, "1.0E+39"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<std::string> lines = good;
    std::string& record = lines[first + c.line];
    const std::string value(c.value);
    record.replace(static_cast<size_t>(c.column - 1), static_cast<size_t>(c.width),
                   std::string(static_cast<size_t>(c.width) - value.size(), ' ') + value);
    numbers::Refusal refused;
    EXPECT_FALSE(firefly::read_zmatrix(firefly::Lines(lines.begin(), lines.end()), 4, refused));
    EXPECT_EQ(refused.message("OUTPUT"), "OUTPUT line " + std::to_string(first + c.line + 1) +
                                             ": the internal coordinate \"" + value +
                                             "\" is not a finite number");
  }
}

TEST(FireflyZmatrix, FrozenDihedralAndIfreez) {
  const auto a = atoms(5);
  const std::string out = mopac_output(5);
  numbers::Refusal refused;
  const auto z = firefly::read_zmatrix(firefly::split_lines(out), 5, refused);
  ASSERT_TRUE(z);
  const auto f = firefly::frozen_dihedral(a, *z, 3, 2);  // atom 4: bond atom 2, angle atom 3
  ASSERT_TRUE(f);
  EXPECT_EQ(f->index, 6);
  EXPECT_EQ(f->log, "   Dihedral frozen is H4  -C2  -CL12-C1  (  4  2  3  1)  240.000");
  EXPECT_FALSE(firefly::frozen_dihedral(a, *z, 1, 5));

  // A top half with the chelpg records has more than nine records: all of them stay.
  const std::string top =
      " $CONTRL SCFTYP=RHF MAXIT= 500\n RUNTYP=OPTIMIZE ICHARG=  0 MULT=  1 COORD=ZMT NZVAR=   9 $END\n"
      " $BASIS GBASIS=AM1  $END\n $SCF DIRSCF=.TRUE. $END\n $STATPT OPTTOL=0.00010  NSTEP= 500 $END\n"
      " $ELPOT IEPOT=1 WHERE=PDC $END\n $PDC PTSEL=CHELPG $END\n $SYSTEM TIMLIM=60000 MEMORY= 30000000 $END\n"
      " $DATA\nbenz Firefly run\nC1\n";
  const std::string frozen = firefly::freeze_top(top, 6);
  const auto lines = test_support::split_lines(frozen);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[4], " $STATPT OPTTOL=0.00010  NSTEP= 500  IFREEZ(1)=   6 $END");
  EXPECT_EQ(lines[9], "benz Firefly run");
  EXPECT_EQ(lines[10], "C1");
  EXPECT_EQ(firefly::freeze_top(frozen, 6), frozen);  // a second scan adds nothing
}

TEST(FireflyScan, PointsEnergiesAndTable) {
  EXPECT_EQ(firefly::scan_points(10.0f), 37);
  EXPECT_EQ(firefly::scan_points(7.0f), 52);
  EXPECT_EQ(firefly::scan_points(0.4f), 0);
  EXPECT_EQ(firefly::scan_points(-10.0f), 0);
  EXPECT_EQ(firefly::scan_points(360.0f), 2);

  const std::string gopt = test_support::read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
  numbers::Refusal refused;
  const auto e = firefly::step_energy(firefly::split_lines(gopt), true, refused);
  ASSERT_TRUE(e);
  EXPECT_DOUBLE_EQ(*e, -379.7779552139);
  const std::string sp = " FINAL ENERGY IS     -0.0010 AFTER 1\n FINAL ENERGY IS  -76.5 AFTER 2\n"
                         " FINAL ENERGY IS  -80.0 AFTER 3\n";
  EXPECT_DOUBLE_EQ(*firefly::step_energy(firefly::split_lines(sp), false, refused), -76.5);
  EXPECT_FALSE(firefly::step_energy(firefly::split_lines(sp), true, refused));  // never converged
  EXPECT_FALSE(firefly::step_energy(firefly::split_lines(""), false, refused));
  EXPECT_FALSE(refused);

  firefly::ScanTable t;
  t.add(60.0f, -100.0f);
  t.add(-170.0f, -100.001f);
  t.add(180.0f, 1e6f);
  t.add(0.0f, -99.999f);
  const auto rows = t.sorted();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FLOAT_EQ(rows[0].dihedral, -170.0f);
  EXPECT_FLOAT_EQ(rows[3].dihedral, 180.0f);
  EXPECT_FLOAT_EQ(rows[3].energy, 99999.0f);
  EXPECT_FLOAT_EQ(rows[0].relative, 0.0f);
  const auto report = t.report();
  ASSERT_EQ(report.size(), 3u + 4u + 4u);
  EXPECT_EQ(report[0], " Minimum at -170.00 Maximum at  180.00");
  EXPECT_EQ(report[2], "   Dihedral     Rel.kJ/mol  Total Energy Hartrees");
  EXPECT_EQ(report[3].substr(0, 9), "    60.00");
  EXPECT_EQ(report[7].substr(0, 9), "  -170.00");

  EXPECT_EQ(firefly::scan_title(4, "benz"), " Firefly AM1  calculation for benz");
  EXPECT_EQ(firefly::scan_title(7, "benz"), " Firefly 6-31G calculation for benz");
}

TEST(FireflyDgrid, ScriptAndBatch) {
  test_support::SuiteTree tree;
  EXPECT_EQ(firefly::write_dgrid_input("benz", 'c'), firefly::Dgrid::NoWavefunction);
  EXPECT_FALSE(host::exists("benz_D.inp"));
  tree.write("work/benz.WFN", "wfn\n");  // one an earlier run or version left
  EXPECT_EQ(firefly::write_dgrid_input("benz", 'c'), firefly::Dgrid::NoWavefunction);
  host::RunRecord("", "benz.firefly").add("benz.WFN");  // the last run's
  EXPECT_EQ(firefly::write_dgrid_input("benz", 'c'), firefly::Dgrid::NoDgrid);
  EXPECT_FALSE(host::exists("benz_D.BAT"));
  tree.write("vurnel/bin/DGRID-5.0-WIN.EXE", "");
  EXPECT_EQ(firefly::write_dgrid_input("benz", 'c'), firefly::Dgrid::Written);
  EXPECT_EQ(tree.read("work/benz_D.BAT"),
            host::map_path("c:\\vurnel\\bin\\DGRID-5.0-WIN.EXE") + " benz.WFN\n");
  const auto script = test_support::split_lines(tree.read("work/benz_D.inp"));
  ASSERT_EQ(script.size(), 29u);
  EXPECT_EQ(script[0], "::benz");
  EXPECT_EQ(script[2], "wfn_1=benz.gwf");
  EXPECT_EQ(script[14], "crop using field_1 0.0001");
  EXPECT_EQ(script[28], "DI_end");
}

TEST(FireflyQueue, TheFileTheRunnerReads) {
  test_support::SuiteTree tree;
  const std::string work = tree.work.string();
  // No queue folder: reported, nothing written anywhere.
  EXPECT_EQ(engines_common::queue_add_firefly('c', work, "benz"), engines_common::Queued::NoFolder);
  EXPECT_FALSE(tree.has("work/lumbrik.txt"));
  std::filesystem::create_directories(tree.root / "tavrek" / "firefly");
  EXPECT_EQ(engines_common::queue_add_firefly('c', work, "benz"), engines_common::Queued::Added);
  EXPECT_EQ(engines_common::queue_add_firefly('c', work, "BENZ"),
            engines_common::Queued::AlreadyThere);
  EXPECT_EQ(tree.read("tavrek/firefly/lumbrik.txt"),
            engines_common::queue_entry(work, "benz", ".INP") + "\n");
  EXPECT_EQ(engines_common::queue_add_firefly('c', work, std::string(160, 'j')),
            engines_common::Queued::TooLong);
  EXPECT_EQ(test_support::split_lines(tree.read("tavrek/firefly/lumbrik.txt")).size(), 1u);
}

}  // namespace

// A step's energy that is no finite number is refused with its line, in either run type: the
// scan table never gets it, and an earlier finite energy is not taken in its place.
TEST(FireflyScan, StepEnergyThatIsNoFiniteNumberIsRefused) {
  for (const char* value : {"NaN", "Infinity", "-inf", "1.0D+999"})
    for (const bool optimise : {false, true}) {
      const std::string listing = std::string(" FINAL ENERGY IS  -76.5 AFTER 2\n") +
                                  " FINAL ENERGY IS  " + value + " AFTER 3\n" +
                                  "      ***** EQUILIBRIUM GEOMETRY LOCATED *****\n";
      numbers::Refusal refused;
      // An Energy step stops at the first energy of -0.002 or lower: the bad one comes first.
      const std::string text = optimise ? listing : listing.substr(listing.find('\n') + 1);
      EXPECT_FALSE(firefly::step_energy(firefly::split_lines(text), optimise, refused))
          << value << " " << optimise;
      EXPECT_EQ(refused.message("benz.LST"),
                "benz.LST line " + std::string(optimise ? "2" : "1") +
                    ": the final energy \"" + value + "\" is not a finite number")
          << value;
    }
}
