/*
 * Superposes molecule 2 on molecule 1 from atom pairs picked in the drawing. Picks alternate
 * between the molecules and are stored with their coordinates; each molecule is then shifted by
 * the centre of its picked atoms, and molecule 2 is rotated. The result is written out, drawn and
 * logged twice, first for the picked pairs and then for the nearest neighbour of each atom in
 * molecule 1. Model, marks and ccpr words are shared with the rest of the program, so the order of
 * the checks matters: no coordinate changes until picking and the bond check have succeeded.
 */
#include "tavrek9/fitting.h"

#include "gui/lincol.h"
#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/geometry.h"
#include "model/joblog.h"
#include "model/linep.h"
#include "model/model.h"
#include "model/units.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek9/draw.h"
#include "tavrek9/rules.h"
#include "tavrek9/superpose.h"
#include "tavrek9/view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// ccpr words of the fit.
constexpr int fit_running = 46, heavy1 = 47, heavy2 = 48, hydrogens1 = 49, hydrogens2 = 50,
              fit_count = 79;
// Sizes the pick arrays. The pick loop stops by itself after 200 picks, which keeps the pair index
// at 99 or below.
constexpr int max_pairs = 100;

// tavrek9's hydrogen test: "H" followed by a blank or a character below "A".
bool hydrogen9(const Label& l) { return l[0] == 'H' && (l[1] == ' ' || l[1] < 'A'); }

std::string_view text_of(const Label& l) { return {l.data(), l.size()}; }

void say(std::string_view text) {
  kit::the().message(kit::Icon::Warning, kit::Buttons::Ok, text);
}

// A message written list-directed into the line buffer, then shown.
void say_listed(std::string_view text) {
  linep.set_line(textio::list_write({text}));
  say(linep.line_text());
}

void log_items(std::initializer_list<textio::Value> items) {
  job_log().write(textio::list_write(items));
}

Vec3 point(int i) { return {srot.REC(i, rec_col::x), srot.REC(i, rec_col::y), srot.REC(i, rec_col::z)}; }

float distance(int i, int j) {
  float s = 0;
  for (int c = 1; c <= 3; ++c) s += (srot.REC(i, c) - srot.REC(j, c)) * (srot.REC(i, c) - srot.REC(j, c));
  return std::sqrt(s);
}

// Command 56, the keys 258 to 265 and the letter S abandon the fit. The right button is not among
// them, because it ends picking and starts the calculation.
bool ends_picking(int command, int key) {
  return command == 56 || (command == 311 && ((key >= 258 && key <= 265) || key == 'S' || key == 's'));
}

}  // namespace

void fitting() {
  kit::Kit& k = kit::the();
  ccpr[fit_running] = 0.0f;
  // A finished fit sets the fitted word, so a second one is refused unless MultiFit has made the
  // fitted pair the new molecule 1.
  if (!is_on(ccpr[t9w::multifit]) && is_on(ccpr[t9w::fitted])) {
    say("MultiFit is not selected\rUse Clear to Mol 1 then choose MultiFit on Setup");
    return;
  }
  ccpr[hydrogens1] = 0.0f;
  ccpr[hydrogens2] = 0.0f;
  const int n = srot.NATOMS;
  // Molecule 1 is atoms 1 to m1; every later atom is molecule 2, whatever mark an earlier
  // command left on it.
  const int m1 = std::clamp(ccpr_int(ccpr[t9w::molecule_atoms]), 0, n);
  // Mark 1 stands for molecule 1 and 0 for molecule 2; the pick loop tests these marks to accept
  // or refuse an atom.
  for (int i = 1; i <= n; ++i) sdevic.CONN(i, conn_col::mark) = i <= m1 ? 1 : 0;
  const int m2 = n - m1;
  if (m2 == 0) {
    say("I4=0");
    return;
  }
  for (int i = 1; i <= n; ++i)
    if (hydrogen9(srot.LABEL[i])) ccpr[i <= m1 ? hydrogens1 : hydrogens2] += 1.0f;

  matl(workspace.cell, gvari.cell);
  k.status(9, "Pick Atom Pairs, start with Mol.1");
  std::array<int, max_pairs> atom1{}, atom2{};
  std::vector<Vec3> p1(max_pairs), p2(max_pairs);
  int count = 0;
  // count is the number of picks, not pairs: even means an atom of molecule 1 is due, odd its
  // partner. With count 4 the next pick is the first atom of pair index 2, and with count 5 the
  // second.
  while (count <= 2 * max_pairs - 1) {
    int key = 0, code = 0, command = 0;
    float x = screen.cx, y = screen.cy;
    mread(key, code, x, y, command);
    screen.cx = x;
    screen.cy = y;
    if (ends_picking(command, key)) command = 17;
    // Cancelling returns before any coordinate has moved; only the marks, the hydrogen counts and
    // the cursor position have changed.
    if (command == 17 || command == 500 || code == 1 || code == 2) {
      screen.cx = 12.6f;
      screen.cy = 2.0f;
      return;
    }
    if (command == 311 && key == kit::button_right) break;
    if (command != 311 || key != kit::button_left) continue;
    int atom = n, found = 0;
    sscreen(atom, found);
    if (found == 0) continue;
    const bool first = count % 2 == 0;
    const int mark = sdevic.CONN(atom, conn_col::mark);
    if (first && mark != 1) {
      say_listed("Start pair with Molecule 1");
      continue;
    }
    // A wrong atom for the second half is ignored without a message, and the first half of the
    // pair stays valid.
    if (!first && mark != 0) continue;
    const auto pair = static_cast<size_t>(count / 2);
    ++count;
    (first ? atom1 : atom2)[pair] = atom;
    (first ? p1 : p2)[pair] = point(atom);
    k.status(9, std::string(text_of(srot.LABEL[atom])) + " o.k.");
    lincol(9);
    const auto& w = screen.at[static_cast<size_t>(atom)];
    k.circle(w[0], w[1], 0.5f * ccpr[t9w::pick_radius], false);
    k.update_target();
    k.status(8, first ? " " : "Pair OK");
  }

  // A trailing unmatched pick is dropped; three pairs at least.
  count -= count % 2;
  // Seven picks are cut to six and give three pairs; five are cut to four, and the command ends
  // here.
  if (count < 6) return;
  const int npairs = count / 2;
  // A bond from molecule 2 back to an atom of molecule 1 would be stretched when only one side
  // turns, so the fit is refused while the coordinates are still intact.
  for (int i = m1 + 1; i <= n; ++i)
    for (int s = 1; s <= max_neighbours; ++s) {
      const int j = neighbour(i, s);
      if (j >= 1 && j <= m1) {
        say_listed("Molecules are mixed in list");
        return;
      }
    }

  log_items({"Fitting"});
  for (int p = 0; p < npairs; ++p)
    log_items({"Atom Pair ", text_of(srot.LABEL[atom1[static_cast<size_t>(p)]]),
               text_of(srot.LABEL[atom2[static_cast<size_t>(p)]])});

  Vec3 c1{}, c2{};
  for (int p = 0; p < npairs; ++p)
    for (size_t c = 0; c < 3; ++c) {
      c1[c] += p1[static_cast<size_t>(p)][c];
      c2[c] += p2[static_cast<size_t>(p)][c];
    }
  for (size_t c = 0; c < 3; ++c) {
    c1[c] /= static_cast<float>(npairs);
    c2[c] /= static_cast<float>(npairs);
  }
  // All atoms of a molecule shift by the centre of its picked atoms alone. Both centres then lie
  // at the origin, and a pure rotation completes the fit.
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c) srot.REC(i, c) -= (i <= m1 ? c1 : c2)[static_cast<size_t>(c - 1)];
  // Both pick sets centred, as the superposition takes them.
  for (int p = 0; p < npairs; ++p)
    for (size_t c = 0; c < 3; ++c) {
      // p1 and p2 are copies taken at picking time, so they need the same shift as the model.
      p1[static_cast<size_t>(p)][c] -= c1[c];
      p2[static_cast<size_t>(p)][c] -= c2[c];
    }
  Mat3 R{};
  float e = 0;
  fitest(npairs, std::span<const Vec3>(p1.data(), static_cast<size_t>(npairs)),
         std::span<const Vec3>(p2.data(), static_cast<size_t>(npairs)), R, e);
  for (int i = m1 + 1; i <= n; ++i) {
    Vec3 turned;
    // All three coordinates are read before one is overwritten, so the rotation never mixes old
    // and new values.
    mv(R, point(i), turned);
    for (int c = 1; c <= 3; ++c) srot.REC(i, c) = turned[static_cast<size_t>(c - 1)];
  }

  ccpr[fit_running] = 1.0f;
  // Heavy atoms are what remains after the hydrogens: 12 atoms with 5 hydrogens give 7.
  ccpr[heavy1] = static_cast<float>(m1) - ccpr[hydrogens1];
  ccpr[heavy2] = static_cast<float>(m2) - ccpr[hydrogens2];
  wfile9();
  // The word is raised for this one redraw only.
  ccpr[t9w::set_up_view] = 1.0f;
  redraw();
  ccpr[t9w::set_up_view] = 0.0f;

  const std::string_view error_text = "Fitting Error ,SQRT((X1-X2)^2), ";
  float sum = 0;
  for (int p = 0; p < npairs; ++p) {
    const int a = atom1[static_cast<size_t>(p)], b = atom2[static_cast<size_t>(p)];
    const float d = distance(b, a);
    log_items({error_text, text_of(srot.LABEL[b]), " > ", text_of(srot.LABEL[a]), " = ", d});
    sum += d * d;
  }
  log_items({"Fitting Error on ", npairs, " pairs"});
  // Root mean square over the pairs: distances 0.1, 0.2 and 0.2 give a sum of 0.09, and the square
  // root of 0.03 is about 0.173.
  log_items({"SQRT(SUM((X1-X2)^2)/n) = ", std::sqrt(sum / static_cast<float>(npairs))});

  // Counted up before the file is written, since the name shown on failure is made from the new
  // count.
  ccpr[fit_count] += 1.0f;
  wfile9();
  if (!wfilef()) say(fit_file_name(ccpr_int(ccpr[fit_count])) + " could not be written");

  job_log_line("");
  log_items({"Fitting of _m2 to _m1"});
  log_items({"LATM I5,I4 ", n, m1, m2});
  float total = 0;
  for (int i = 1; i <= m1; ++i) {
    // Unless an atom lies nearer than 1000, the first atom of molecule 2 is logged with that
    // distance. One atom of molecule 2 may be the nearest to several of molecule 1.
    float best = 1000.0f;
    int nearest = m1 + 1;
    for (int j = m1 + 1; j <= n; ++j) {
      const float d = distance(i, j);
      if (d < best) {
        best = d;
        nearest = j;
      }
    }
    log_items({error_text, text_of(srot.LABEL[nearest]), " > ", text_of(srot.LABEL[i]), " = ", best});
    total += best * best;
  }
  job_log_line("");
  // m1 cannot be 0 here, because each pair needed a picked atom of molecule 1.
  log_items({"Fitting Error SQRT(SUM((X1-X2)^2)/n) = ", std::sqrt(total / static_cast<float>(m1))});

  ccpr[t9w::fitted] = 1.0f;
  if (is_on(ccpr[t9w::multifit])) {
    // Molecule 1 now covers all present atoms, so atoms added afterwards count as molecule 2 in
    // the next fit.
    ccpr[t9w::molecule_atoms] = static_cast<float>(srot.NATOMS);
    ccpr[t9w::molecule_bonds] = static_cast<float>(srot.NBONDS);
  }
}
