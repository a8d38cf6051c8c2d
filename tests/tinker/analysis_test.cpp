// The Tinker analyses without a window: restraint merging, the undefined-parameter scanner and
// its key lines, the vibration frames, the profile table, the answers and the key charges.
#include "engines/tinker/analysis.h"
#include "engines/tinker/undefined.h"
#include "engines/tinker/vibrate.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using test_support::read_lines;
using test_support::write_file;
using tinker::Restraint;
using tinker::Restraints;

// Only the last four of the eight integers are filled, so index 4 is the first class, as in the
// r[18][4] and r[19][4] checks below. Classes not given stay 0, which leaves a bond as two classes
// followed by two zeros.
Restraint classes(int c1, int c2, int c3 = 0, int c4 = 0) { return {0, 0, 0, 0, c1, c2, c3, c4}; }

// A listing row of Tinker 8 as the scanner reads it after the banner's shift: the word in 12
// columns, each atom I5 followed by its name (5 columns, 11 after the last), the classes I5.
std::string row(const std::string& word, std::vector<int> atoms, std::vector<int> cls) {
  // The padding is computed without a sign: a word longer than 12 characters, or a number longer
  // than 5 digits below, would wrap the count and make std::string throw. The blank in front is
  // the column that the banner's shift takes away.
  std::string s = " " + word + std::string(12 - word.size(), ' ');
  for (size_t i = 0; i < atoms.size(); ++i) {
    const std::string n = std::to_string(atoms[i]);
    s += std::string(5 - n.size(), ' ') + n;
    s += i + 1 < atoms.size() ? "-X   " : "-X         ";
  }
  for (int c : cls) {
    const std::string n = std::to_string(c);
    s += std::string(5 - n.size(), ' ') + n;
  }
  return s + "\n";
}

const std::string banner =
    "\n     ####\n   ######\n  ###   ###\n ###  Tinker  ###\n  ###   ###\n\n";
// The title stands on its own line, then a blank line, the column heading and another blank line
// before the first row. Callers add the rows directly after it and close the table with an empty
// line.
std::string table(const std::string& head) {
  return " " + head + "\n\n Type        Atom Names            Atom Classes\n\n";
}

// C1 at the origin, H1 on x at 1.09 A, O1 on y, H2 on z, H3 on -x; MM3 types 1, 5, 6, 5, 5.
void five_atoms() {
  fresh_model();
  const struct {
    const char* label;
    float x, y, z;
    int type;
  } atoms[] = {{"C1", 0, 0, 0, 1},     {"H1", 1.09f, 0, 0, 5}, {"O1", 0, 1.43f, 0, 6},
               {"H2", 0, 0, 1.09f, 5}, {"H3", -1, 0, 0, 5}};
  srot.NATOMS = 5;
  // The model counts atoms from 1, so i is raised before the first store: C1 becomes atom 1 and H3
  // atom 5. The listings below name atoms by these numbers.
  int i = 0;
  for (const auto& a : atoms) {
    ++i;
    srot.LABEL[i] = make_label(a.label);
    srot.REC(i, 1) = a.x;
    srot.REC(i, 2) = a.y;
    srot.REC(i, 3) = a.z;
    // Of the connection record only the type is set here, no neighbours. The types differ from the
    // atom numbers (atom 2 has type 5), so a test can tell which of the two was printed.
    sdevic.CONN(i, conn_col::type) = a.type;
  }
}

}  // namespace

TEST(TinkerRestraints, DedupeRestraints) {
  struct Case {
    const char* what;
    std::vector<Restraint> in;
    int code;
    std::vector<Restraint> out;
  };
  // Each case is put in order first and compared afterwards. In the angle case (6, 1, 5) becomes
  // (5, 1, 6) and so equals the second record, while (5, 6, 1) becomes (1, 6, 5) and stays,
  // because the middle class differs.
  const Case cases[] = {
      {"bond classes (2, 1) and (1, 2) are one bond", {classes(2, 1), classes(1, 2)}, 2,
       {classes(1, 2)}},
      {"angles order first and third, keep the second",
       {classes(6, 1, 5), classes(5, 1, 6), classes(5, 6, 1)}, 3,
       {classes(5, 1, 6), classes(1, 6, 5)}},
      {"a torsion reverses when class 4 < class 1", {classes(6, 2, 1, 5)}, 4,
       {classes(5, 1, 2, 6)}},
      {"three identical torsions give one",
       {classes(1, 2, 3, 4), classes(1, 2, 3, 4), classes(1, 2, 3, 4)}, 4,
       {classes(1, 2, 3, 4)}},
      {"later records move up over the cleared ones",
       {classes(1, 2), classes(3, 4), classes(2, 1), classes(3, 4), classes(7, 8)}, 2,
       {classes(1, 2), classes(3, 4), classes(7, 8)}},
      {"other codes change nothing", {classes(2, 1), classes(2, 1)}, 1,
       {classes(2, 1), classes(2, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restraints list{};
    std::copy(c.in.begin(), c.in.end(), list.begin());
    // The count goes in as ten times the number of records plus the code, and comes back as the
    // plain number kept: three angles go in as 33 and return as 2. Code 1 is passed as a bare 1.
    int n = c.code == 1 ? 1 : 10 * static_cast<int>(c.in.size()) + c.code;
    tinker::dedupe_restraints(list, n);
    // For code 1 the count and both records must come back as they went in, with the classes still
    // in the order (2, 1) and the duplicate still there.
    if (c.code == 1) {
      EXPECT_EQ(n, 1);
      EXPECT_EQ(list[0], c.in[0]);
      EXPECT_EQ(list[1], c.in[1]);
      continue;
    }
    // This has to stop the test on a mismatch, because the loop below uses n to index c.out and
    // would run past its end if too many records were kept.
    ASSERT_EQ(n, static_cast<int>(c.out.size()));
    for (int i = 0; i < n; ++i) EXPECT_EQ(list[static_cast<size_t>(i)], c.out[static_cast<size_t>(i)]) << i;
  }
}

TEST(TinkerUndefined, ScannerAsksInOrderAndWritesTheKeyLines) {
  five_atoms();
  // The eight rows shrink to one record per table: the bonds have classes (2, 1) and (1, 2), the
  // angles (5, 1, 6) and (6, 1, 5), and the three torsions are identical. The closing PREPARE line
  // also holds the word Undefined but must not count as a table.
  const std::string listing =
      banner + table("Undefined Bond Stretching Parameters :") + row("Bond", {1, 2}, {2, 1}) +
      row("Bond", {1, 4}, {1, 2}) + "\n" + table("Undefined Angle Bending Parameters :") +
      row("5-Ring", {2, 1, 3}, {5, 1, 6}) + row("Angle", {3, 1, 2}, {6, 1, 5}) + "\n" +
      table("Undefined Out-of-Plane Bending Parameters :") +
      row("Angle-OP", {1, 2, 3, 4}, {1, 5, 6, 5}) + "\n" +
      table("Undefined Torsional Parameters :") + row("Torsion", {2, 1, 3, 4}, {6, 1, 1, 5}) +
      row("Torsion", {2, 1, 3, 4}, {6, 1, 1, 5}) + row("Torsion", {2, 1, 3, 4}, {6, 1, 1, 5}) +
      "\n PREPARE  --  Undefined Parameters in the Force Field\n";
  std::istringstream in(listing);
  const tinker::UndefinedScan scan = tinker::scan_undefined(in);
  EXPECT_FALSE(scan.undefined_atom);
  ASSERT_EQ(scan.tables.size(), 4u);

  std::vector<tinker::ParameterAsk> asked;
  const std::vector<std::string> lines =
      tinker::repair_lines(scan.tables, [&](const tinker::ParameterAsk& a, float& v, float& f) {
        asked.push_back(a);
        // v and f arrive holding the proposed values and are passed by reference, so what is
        // stored here goes into the key line. The other questions leave them alone, and their
        // proposals are written as they stand.
        if (a.name == "Bond-Stretch") v = 1.1f, f = 9.5f;  // the user's own values are taken
      });
  // There are four tables but three questions: the torsion gets its key line without being asked
  // about.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].name, "Bond-Stretch");
  // The number in brackets is the atom's type in the model, not its number or its class in the
  // listing: H1 is atom 2, has class 1 in this row, and shows 5.
  EXPECT_EQ(asked[0].atoms, "C1   (   1)   H1   (   5)");
  EXPECT_EQ(asked[0].value_label, "Length");
  // The proposed length is measured from the coordinates: C1 lies at the origin and H1 at x =
  // 1.09.
  EXPECT_NEAR(asked[0].value, 1.09f, 1e-5f);
  EXPECT_FLOAT_EQ(asked[0].force, 10.0f);
  // Both angle rows have the same classes once ordered, and the first one is kept, so its word
  // 5-Ring decides the name here and the angle5 keyword below.
  EXPECT_EQ(asked[1].name, "5-Angle-Bend");
  EXPECT_EQ(asked[1].atoms, "H1   (   5)   C1   (   1)   O1   (   6)");
  // H1 lies on x and O1 on y as seen from C1, which makes the measured angle 90 degrees.
  EXPECT_NEAR(asked[1].value, 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(asked[1].force, 1.0f);
  EXPECT_EQ(asked[2].name, "Angle-OP");
  EXPECT_EQ(asked[2].atoms, "C1   (   1) H1   (   5) O1   (   6) H2   (   5)");
  // An out-of-plane term has a force constant but no length or angle to enter, so its value field
  // is off and its key line ends with the force alone.
  EXPECT_FALSE(asked[2].value_enabled);
  EXPECT_FLOAT_EQ(asked[2].force, 0.2f);
  for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(asked[i].value_enabled) << i;

  // The bond line carries the model's types 1 and 5, although the row's classes are 2 and 1. The
  // torsion line carries the listing's classes, reversed from (6, 1, 1, 5) because 5 < 6; the
  // atoms' own types would be 5, 1, 6, 5. In the bond and angle lines the force comes before the
  // length or angle.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "bond          1    5         9.5000     1.1000",
                       "angle5        5    1    6     1.000     90.000",
                       "opbend       1    5    6    5  0.20",
                       "torsion      5    1    1    6      0.000 0.0 1    0.000 180.0 2    0.000 0.0",
                   }));
}

TEST(TinkerUndefined, AtomsStopTheScanAndLongTablesKeepTheirLastRow) {
  {
    std::istringstream in(banner + " Undefined Atom Types :\n\n  C1  999\n");
    const tinker::UndefinedScan scan = tinker::scan_undefined(in);
    EXPECT_TRUE(scan.undefined_atom);
    EXPECT_TRUE(scan.tables.empty());
  }
  std::string listing = banner + table("Undefined Bond Stretching Parameters :");
  // Row i gets the classes i and 100 + i, so each record kept shows which row it came from.
  for (int i = 1; i <= 22; ++i) listing += row("Bond", {1, 2}, {i, 100 + i});
  std::istringstream in(listing + "\n");
  const tinker::UndefinedScan scan = tinker::scan_undefined(in);
  ASSERT_EQ(scan.tables.size(), 1u);
  const auto& r = scan.tables[0].records;
  // A table holds 20 records. Rows 1 to 19 keep their places, and the last place ends up with row
  // 22, so rows 20 and 21 are lost.
  ASSERT_EQ(r.size(), 20u);
  EXPECT_EQ(r[18][4], 19);
  EXPECT_EQ(r[19][4], 22);
  EXPECT_EQ(r[19][5], 122);
  // A 4-ring bond table takes its first row only; the other tables go on.
  std::istringstream ring(banner + table("Undefined Bond Stretching Parameters :") +
                          row("4-Ring", {1, 2}, {1, 5}) + row("4-Ring", {1, 3}, {1, 6}) + "\n");
  const tinker::UndefinedScan r4 = tinker::scan_undefined(ring);
  ASSERT_EQ(r4.tables.size(), 1u);
  // The heading is the same as for the long table above, so it is the word 4-Ring in the row that
  // sets this kind and ends the table after one record.
  EXPECT_EQ(r4.tables[0].kind, 2);
  EXPECT_EQ(r4.tables[0].records.size(), 1u);
}

TEST(TinkerVibrate, AnswersAndModeLimit) {
  EXPECT_EQ(tinker::vibrate_answers("dvb", 12.0f), "dvb.xyz\n12\n0\n");
  EXPECT_EQ(tinker::animate_answers("dvb", 7, 0.1f), "dvb.xyz\n7\n0.10\n \n");
  // The result is the smallest of the modes asked for, three per atom, and 999. Four atoms allow
  // 12 of the 20 asked for; 400 atoms would allow 1200, so 999 applies; 7 is below both limits and
  // stays.
  EXPECT_EQ(tinker::mode_limit(20, 4), 12);
  EXPECT_EQ(tinker::mode_limit(1500, 400), 999);
  EXPECT_EQ(tinker::mode_limit(7, 4), 7);
  std::istringstream yes("\n Vibrational Frequencies (cm-1) :\n"), no("\n Vib\n");
  EXPECT_TRUE(tinker::lists_vibrations(yes));
  EXPECT_FALSE(tinker::lists_vibrations(no));
  // The tag's number is one higher than the argument, padded to two digits.
  EXPECT_EQ(tinker::movie_tag(1), "MV02");
  EXPECT_EQ(tinker::movie_tag(7), "MV08");
}

TEST(TinkerVibrate, FrameReader) {
  const std::string water = test_support::water_xyz;
  // The search starts before the final line end, so it finds the end of the last line but one.
  // What remains is the frame without its last atom line, though the title still promises that
  // atom.
  const std::string cut = water.substr(0, water.rfind('\n', water.size() - 2) + 1);
  struct Case {
    std::string text;
    std::vector<tinker::FrameRead> reads;
  };
  using R = tinker::FrameRead;
  // The result end means that the stream was used up before a frame began. A title with a count of
  // 0 or 2501, a missing atom line and a neighbour number outside the frame all give cut.
  const Case cases[] = {
      {water + water, {R::ok, R::ok, R::end}},
      {water + cut, {R::ok, R::cut}},
      {"     0 none\n", {R::cut}},
      {"  2501 too many\n", {R::cut}},
      {water.substr(0, water.size() - 1) + "     7\n", {R::cut}},  // a neighbour it lacks
      {"", {R::end}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    // The reads of a case share one stream, so each must leave it exactly at the start of the next
    // frame; otherwise the second water would not be read as ok.
    for (R want : c.reads) {
      std::vector<tinker::FrameAtom> atoms;
      std::string problem;
      EXPECT_EQ(tinker::read_frame(in, atoms, problem), want) << problem;
    }
  }
  fresh_model();
  std::istringstream in(water);
  std::vector<tinker::FrameAtom> atoms;
  std::string problem;
  ASSERT_EQ(tinker::read_frame(in, atoms, problem), R::ok);
  // read_frame fills only the vector it is given; the atoms reach the model in this separate step,
  // so a refused frame can be dropped before it.
  tinker::take_frame(atoms);
  EXPECT_EQ(srot.NATOMS, 3);
  EXPECT_EQ(std::string(label_text(srot.LABEL[2])), "H1  ");
  EXPECT_FLOAT_EQ(srot.REC(2, 2), 0.763239f);
  EXPECT_EQ(sdevic.CONN(1, conn_col::type), 6);
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 2);
  EXPECT_EQ(sdevic.CONN(1, conn_col::first_slot + 1), 3);
  EXPECT_EQ(sdevic.CONN(3, conn_col::count), 1);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::movie_files], 1.0f);
}

// The records an atom line leaves in the model: label, x y z, type, neighbour slots.
std::string atom_records() {
  std::ostringstream o;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    o << label_text(srot.LABEL[i]) << ' ' << srot.REC(i, 1) << ' ' << srot.REC(i, 2) << ' '
      << srot.REC(i, 3) << " type " << sdevic.CONN(i, conn_col::type) << " of "
      << sdevic.CONN(i, conn_col::count) << ':';
    // Every slot is written, not just as many as the count says, so a number left in an unused
    // slot also makes the two texts differ.
    for (int s = 1; s <= max_neighbours; ++s) o << ' ' << neighbour(i, s);
    o << '\n';
  }
  return o.str();
}

// A frame and the job structure file read an atom line by the same rules: the same records, or
// both refuse it. Only a neighbour outside the atoms differs (the frame is refused, see above).
TEST(TinkerVibrate, FrameLinesReadAsTheJobFileReadsThem) {
  const std::string title = "     2 pair\n";
  const std::string second = "     2  H1     1.000000    0.000000    0.000000     5     1\n";
  // The line is left open so that each case can add its own type and neighbours. The lower-case
  // label also checks that both readers treat letter case alike.
  const std::string first = "     1  c1     0.000000    0.000000    0.000000";
  struct Case {
    std::string what, line;
    bool reads;
  };
  const Case cases[] = {
      {"type and neighbour", first + "     1     2", true},
      {"an item that is no integer ends the list", first + "     1     x     2", true},
      {"a signed item", first + "    +1    +2", true},
      {"a zero neighbour takes no slot", first + "     1     0     2", true},
      {"tabs between the items", first + "\t1\t2", true},
      {"more than eight neighbours: the first eight",
       first + "     1     2     2     2     2     2     2     2     2     2", true},
      {"fields by their edit descriptors", "     1  C1     1 .5      -1500000                 6     2",
       true},
      {"no items", first, true},
      {"CR line end", first + "     1     2\r", true},
      {"a coordinate that is not finite", "     1  C1     nan         0.000000    0.000000     1",
       false},
      {"an unreadable coordinate", "     1  C1     1.0x0000    0.000000    0.000000     1", false},
  };
  test_support::CurrentFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = title + c.line + "\n" + second;
    fresh_model();
    ASSERT_TRUE(set_job_name("pair"));
    write_file(folder.path() / "pair.XYZ", text);
    ASSERT_EQ(ofile(), c.reads ? 1 : 0) << ofile_problem();
    const std::string from_job_file = atom_records();

    // The model is reset between the two readers. Otherwise records left by the job file could
    // hide something that take_frame fails to store.
    fresh_model();
    std::istringstream in(text);
    std::vector<tinker::FrameAtom> atoms;
    std::string problem;
    const tinker::FrameRead r = tinker::read_frame(in, atoms, problem);
    ASSERT_EQ(r, c.reads ? tinker::FrameRead::ok : tinker::FrameRead::cut) << problem;
    // Both readers have refused the line by now, so there are no records to compare.
    if (!c.reads) continue;
    tinker::take_frame(atoms);
    EXPECT_EQ(atom_records(), from_job_file);
  }
}

TEST(TinkerProfile, TableExtremesCapAndMissingPoints) {
  tinker::Profile p;
  p.add(40.0f, 12.0f);
  p.add(-20.0f, 10.0f);
  p.add_missing(3, 100.0f);
  p.add(180.0f, 20000.0f);
  const std::vector<std::string> r = p.report();
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0], "   Dihedral  Rel.kJ/mol  Total Pot. Energy kcal/mol");
  // The middle column is the energy above the lowest point, converted to kJ/mol: (12 - 10) * 4.184
  // = 8.37. The points stay in the order they were added; only sorted() arranges them by angle.
  EXPECT_EQ(r[2], "    40.00          8.37       12.000");
  EXPECT_EQ(r[3], "   -20.00          0.00       10.000");
  // The energy is capped at 9999 before the difference is taken: (9999 - 10) * 4.184 = 41793.98.
  // The uncapped 20000 would give more than twice that.
  EXPECT_EQ(r[4], "   180.00      41793.98     9999.000");
  EXPECT_EQ(r[6], " Minimum at  -20.00 Maximum at  180.00");
  EXPECT_NE(r[7].find("Point"), std::string::npos);
  EXPECT_NE(r[7].find("100.0"), std::string::npos);
  const auto rows = p.sorted();
  ASSERT_EQ(rows.size(), 3u);  // the point without energy is not drawn
  EXPECT_FLOAT_EQ(rows.front().dihedral, -20.0f);
  EXPECT_FLOAT_EQ(rows.back().dihedral, 180.0f);

  tinker::Profile flat;
  flat.add(0.0f, 10000.0f);
  flat.add(20.0f, 50000.0f);
  // Both energies exceed the cap and become 9999, so the curve is flat although the inputs differ
  // by 40000.
  for (const auto& row : flat.sorted()) EXPECT_FLOAT_EQ(row.relative, 0.0f);
}

TEST(TinkerAnswers, SpacefillAndAnalyze) {
  EXPECT_EQ(tinker::spacefill_answers("dvb", 2, 1.4f, true), "dvb.xyz\n2\n 1.4\nY\nN\n");
  // Choice 1 takes no radius, so the 1.4 passed in must not appear. An extra line would be read as
  // the answer to the next question and shift all the later ones.
  EXPECT_EQ(tinker::spacefill_answers("dvb", 1, 1.4f, true), "dvb.xyz\n1\nY\nN\n");
  EXPECT_EQ(tinker::spacefill_answers("dvb", 3, 2.0f, false), "dvb.xyz\n3\n 2.0\nN\nN\n");
  EXPECT_EQ(tinker::analyze_answers("dvb", 'A'), "dvb.xyz\nA\nALL\n");
  EXPECT_EQ(tinker::analyze_answers("dvb", 'P'), "dvb.xyz\nP\nALL\n");
  // Unlike A and P, choice E is not followed by the ALL line.
  EXPECT_EQ(tinker::analyze_answers("dvb", 'E'), "dvb.xyz\nE\n");
}

TEST(TinkerCharges, LinesKeyTestAndAppend) {
  EXPECT_EQ(tinker::charge_line(3, -0.25f), "CHARGE    -3   -0.2500");
  std::istringstream lower("parameters mm3\ncharge    -1    0.5000\n"), none("parameters mm3\n");
  EXPECT_TRUE(tinker::key_has_charges(lower));
  EXPECT_FALSE(tinker::key_has_charges(none));

  std::string problem;
  std::istringstream log("#MOP atom charges\nO       -0.6000\nH        0.3000\nH        0.3000\n");
  // Atoms are numbered by their place in the log, not by symbol, and the number is written as a
  // negative.
  EXPECT_EQ(tinker::charge_lines(log, 3, problem),
            (std::vector<std::string>{"CHARGE    -1   -0.6000", "CHARGE    -2    0.3000",
                                      "CHARGE    -3    0.3000"}));
  std::istringstream short_log("#MOP atom charges\nO       -0.6000\n");
  // A log with too few charges gives no lines at all, so a key is never filled for only some of
  // the atoms.
  EXPECT_TRUE(tinker::charge_lines(short_log, 3, problem).empty());
  EXPECT_NE(problem.find("1 charges for 3 atoms"), std::string::npos) << problem;

  // A charge in exponent form is read; one that is no finite number gives no lines at all, so
  // no CHARGE line with NaN or Infinity reaches the key file.
  const struct {
    const char* charge;
    const char* line;  // nullptr: refused
  } charges[] = {{"-6.0E-01", "CHARGE    -2   -0.6000"}, {"3D-1", "CHARGE    -2    0.3000"},
                 {"NaN", nullptr},  {"Infinity", nullptr},  {"-inf", nullptr},  {"1e39", nullptr}};
  for (const auto& c : charges) {
    SCOPED_TRACE(c.charge);
    // The text is shared with the checks above and between the cases, so it is emptied to make
    // sure a message comes from this read.
    problem.clear();
    std::istringstream in("#MOP atom charges\nO        0.1000\nH       " + std::string(c.charge) +
                          "\n");
    const std::vector<std::string> lines = tinker::charge_lines(in, 2, problem);
    if (c.line) {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1], c.line);
      continue;
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(problem, "line 3 of the charges log holds the charge \"" + std::string(c.charge) +
                           "\", which is not a finite number");
  }

  // A key longer than 5000 lines keeps them all; one without a last line end gets one.
  test_support::CurrentFolder here;
  std::string key;
  for (int i = 1; i <= 6000; ++i) key += "line " + std::to_string(i) + "\n";
  write_file(here.path() / "dvb.KEY", key);
  ASSERT_TRUE(tinker::append_lines("dvb.KEY", {"CHARGE    -1   -0.6000"}, problem)) << problem;
  const auto lines = read_lines(here.path() / "dvb.KEY");
  ASSERT_EQ(lines.size(), 6001u);
  EXPECT_EQ(lines[5999], "line 6000");
  EXPECT_EQ(lines[6000], "CHARGE    -1   -0.6000");
  write_file(here.path() / "b.KEY", "parameters mm3");
  // The name is given in lower case while the file on disk is b.KEY. The lines must go into that
  // existing file, and x must start on a line of its own instead of joining mm3.
  ASSERT_TRUE(tinker::append_lines("b.key", {"x"}, problem));
  EXPECT_EQ(test_support::read_file(here.path() / "b.KEY"), "parameters mm3\nx\n");
}
