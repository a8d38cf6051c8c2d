/*
 * Turns the dialog's choices and the model's coordinates into the text of a MOPAC deck and writes
 * it to the current job's files. The keyword part and the geometry part are built as separate
 * lists of lines, saved by the same writer, and joined later from disk, so both files must exist
 * before the join. The geometry comes from the shared model and picked-atom records as they stand
 * at the time of the call. The engine version decides the keywords, the atom names and the
 * coordinate form, so one deck must use the same version throughout.
 */
#include "engines/mopac/deck.h"

#include "model/elements.h"
#include "model/geometry.h"
#include "model/lines.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <cmath>
#include <sstream>

namespace mopac {

const std::array<std::string_view, 10> method_table = {
    "PDG     ", "MDG     ", "MNDO    ", "AM1     ", "PM3     ",
    "PM6     ", "PM7     ", "PM6-DH+ ", "PM6-DH2 ", "PM6-DH2X"};

namespace {

// The multiplicity words, index 0..3.
constexpr std::array<std::string_view, 4> multiplicity_words = {"MULT=   ", " SINGLET", " DOUBLET",
                                                                " TRIPLET"};

}  // namespace

std::string deck_values_problem(int charge, int multiplicity) {
  if (multiplicity < 0 || multiplicity > 3)
    return "Multiplicity must be 0 (the engine's default), 1, 2 or 3";
  // The I3 field sets the range: -99 and 999 each fill three columns, while -100 would need four.
  if (charge < -99 || charge > 999) return "Charge must lie between -99 and 999";
  return {};
}

std::string keyword_line(const DeckChoice& c) {
  // Values out of range fall back to PM3 and SINGLET here instead of being reported, and the
  // fallback also keeps the table indexes valid.
  const int method = c.method >= 1 && c.method <= 10 ? c.method : 5;
  const int mult = c.multiplicity >= 0 && c.multiplicity <= 3 ? c.multiplicity : 1;
  std::string line(" ");
  line.append(trim_end(method_table[static_cast<size_t>(method - 1)]))
      .append(" ")
      .append(" CHARGE=")
      .append(textio::fmt("(I3)", {c.charge}))
      .append(multiplicity_words[static_cast<size_t>(mult)]);
  if (c.version == mopac6)
    line += c.geo_ok ? " GRAPH DENSITY GEO-OK" : " GRAPH DENSITY";
  else
    line += c.geo_ok ? " ALLVEC GRAPHF DENSITY GEO-OK" : " GRAPHF DENSITY";
  // Each word brings its own leading blank and the line is trimmed first, so words stay one blank
  // apart. The default choice ends as " PM3  CHARGE=  0 SINGLET GRAPH DENSITY GEO-OK MMOK VECTORS
  // XYZ".
  const auto add = [&line](std::string_view word) { line = trim_end(line) + std::string(word); };
  if (mult >= 2) add(" ESR");
  if (c.mm_ok) add(" MMOK");
  if (c.run_type == run_hessian) add(" FORCE");
  add(" VECTORS");
  add(" XYZ");
  return trim_end(line);
}

std::vector<std::string> keyword_part(const DeckChoice& choice, std::string_view job) {
  // MOPAC takes three lines ahead of the geometry, so the count must stay at three even though the
  // last two carry no keywords.
  return {keyword_line(choice), " Mopac run for " + std::string(job), " *********************"};
}

std::string deck_label(const Label& label, int version) {
  if (version == mopac6) return std::string(label_text(label));
  // The conversion works on a copy because arad changes the label it is given; the original is
  // still needed when no element is recognised.
  Label symbol = label;
  float z = 0.0f;
  arad(symbol, z, -6);  // a label that names an element becomes its symbol; z is then >= 1
  return std::string(label_text(z >= 1.0f ? symbol : label));
}

namespace {

bool picked(int i) {
  for (int k = 1; k <= 4; ++k)
    if (gvari.atom[k] == i) return true;
  return false;
}

// Both the geometry lines and the list of fixed atoms ask this one test, so they cannot disagree
// about the coordinate form.
bool cartesian(int version) { return srot.NATOMS >= 4 || version != mopac6; }

}  // namespace

std::vector<int> fixed_atoms(int version) {
  std::vector<int> atoms;
  if (!cartesian(version)) return atoms;
  // Walking the atoms rather than the picks gives ascending order, lists an atom picked twice
  // once, and ignores pick numbers outside the model.
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (picked(i)) atoms.push_back(i);
  return atoms;
}

std::vector<std::string> geometry_lines(int version, int run_type) {
  std::vector<std::string> lines;
  const int n = srot.NATOMS;
  const auto pos = [](int i) {
    return std::array<float, 3>{srot.REC(i, rec_col::x), srot.REC(i, rec_col::y),
                                srot.REC(i, rec_col::z)};
  };
  const auto label = [version](int i) { return deck_label(srot.LABEL[i], version); };
  if (cartesian(version)) {
    for (int i = 1; i <= n; ++i) {
      // The one flag goes after x, y and z alike, so a picked atom is held in all three
      // directions.
      const int flag = picked(i) ? 0 : 1;
      const auto p = pos(i);
      lines.push_back(
          textio::fmt("(A4,3(F12.5,I3))", {label(i), p[0], flag, p[1], flag, p[2], flag}));
    }
    return lines;
  }
  // An energy run gives 0, which holds the internal coordinates, and an optimisation gives 1,
  // which frees them.
  const int flag = run_type - 1;
  if (n == 1) {
    const auto p = pos(1);
    lines.push_back(
        textio::fmt("(A4,3(F12.5,I3))", {label(1), p[0], flag, p[1], flag, p[2], flag}));
    return lines;
  }
  // An empty model leaves here, before the positions of atoms 1 and 2 are read; from here on n is
  // 2 or 3.
  if (n < 1) return lines;
  const auto p1 = pos(1), p2 = pos(2);
  lines.push_back(textio::fmt("(A4)", {label(1)}));
  lines.push_back(textio::fmt("(A4,F12.5,I3)", {label(2), sdist(p1.data(), p2.data()), flag}));
  if (n == 3) {
    const auto p3 = pos(3);
    // Angle 1-2-3 at atom 2, in degrees.
    float u[3], v[3];
    for (int k = 0; k < 3; ++k)
      u[k] = p1[static_cast<size_t>(k)] - p2[static_cast<size_t>(k)],
      v[k] = p3[static_cast<size_t>(k)] - p2[static_cast<size_t>(k)];
    const float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const float lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Coincident atoms would divide by zero, so their cosine is set to 1. With atom 2 at the
    // origin and the others at (1,0,0) and (0,1,0) the cosine is 0 and the angle 90.
    float c = lu > 0.0f && lv > 0.0f ? (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lu * lv) : 1.0f;
    const float a = arccos(c);
    // No connectivity is written, so the atom order carries it: the length runs from atom 2 to 3
    // and the angle closes on atom 1.
    lines.push_back(
        textio::fmt("(A4,2(F12.5,I3))", {label(3), sdist(p2.data(), p3.data()), flag, a, flag}));
  }
  return lines;
}

bool write_lines(std::string_view path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += trim_end(l) + "\n";
  return host::replace_file(path, text);
}

std::string drop_eof_marks(std::string_view text) {
  std::string out;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    // The carriage return goes first; left in place, it would stand behind the trailing blanks.
    textio::chop_cr(line);
    if (!line.empty() && line[0] == '\x1a') continue;
    out += trim_end(line) + "\n";
  }
  return out;
}

bool join_deck(std::string_view job) {
  // The keyword part must come first, since MOPAC reads it before the geometry. If the join or the
  // reading back fails, <job>.INP is not touched.
  if (!host::join({"mopac.inp", "pppbot.INP"}, "pppall.inp")) return false;
  std::string all;
  if (!host::read_file("pppall.inp", all)) return false;
  return host::replace_file(std::string(job) + ".INP", drop_eof_marks(all));
}

}  // namespace mopac
