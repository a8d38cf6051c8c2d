/*
 * Moves a chosen set of atoms in place and measures how closely they meet the atoms left fixed.
 * Both modes build a Moving mask and copy it into the marks; a slide then takes the radii once and
 * repeats slide_step, which edits srot.REC and looks for pairs, until something touches or
 * everything has passed. In mmove, events from mread drive the turns, shifts and slides, and
 * show_move follows each change. In zmmove a fixed schedule of orientations drives them, and the
 * model is doubled for each slide, so srot.NATOMS and the marks must be put back before the next
 * step.
 */
#include "tavrek9/moves.h"

#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/cell_grid.h"
#include "model/connect.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/lines.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek9/draw.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/session.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace {

kit::Kit& K() { return kit::the(); }

// In Angstrom. A slide step is half of contact_gap, so a gap shrinks by at most 0.1 per step: a
// pair that was apart is first reported while its gap is still about 0.1 or more, before the radii
// overlap.
constexpr float contact_gap = 0.2f, near_gap = 1.0f, slide = 0.1f;
constexpr float degrees_per_radian = 57.29578f;

float x_of(int i) { return srot.REC(i, rec_col::x); }

float dist(int i, int j) {
  const float dx = srot.REC(i, 1) - srot.REC(j, 1), dy = srot.REC(i, 2) - srot.REC(j, 2),
              dz = srot.REC(i, 3) - srot.REC(j, 3);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Calls f(i, j) for every moving-fixed pair, i < j, whose squared distance is within
// (r_i + r_j + limit)^2: moving atoms in ascending order, for each its fixed partners in
// ascending order. The fixed atoms lie in a cell grid as wide as the largest reach.
template <class F>
void pairs_within(const Moving& moving, const std::vector<float>& r, float limit, F f) {
  const int n = static_cast<int>(moving.size()) - 1;
  std::vector<int> m, s;
  std::vector<float> s_xyz;
  // Minus infinity lets the first radius win whatever its value.
  float rm = -std::numeric_limits<float>::infinity(), rs = rm;
  for (int i = 1; i <= n; ++i) {
    const float ri = r[static_cast<size_t>(i)];
    if (moving[static_cast<size_t>(i)]) {
      m.push_back(i);
      if (ri > rm) rm = ri;
      continue;
    }
    s.push_back(i);
    if (ri > rs) rs = ri;
    for (int c = 1; c <= 3; ++c) s_xyz.push_back(srot.REC(i, c));
  }
  // The sum is the widest reach a pair can have. If it is negative no pair can qualify, and the
  // grid would get a negative cell width.
  if (m.empty() || s.empty() || !(rm + rs + limit >= 0.0f)) return;
  const CellGrid grid(rm + rs + limit, s, s_xyz);
  std::vector<int> near;
  for (int a : m) {
    grid.near(srot.REC(a, 1), srot.REC(a, 2), srot.REC(a, 3), near);
    for (int b : near) {
      const float reach = r[static_cast<size_t>(a)] + r[static_cast<size_t>(b)] + limit;
      const float dx = srot.REC(a, 1) - srot.REC(b, 1);
      // Besides saving work, this drops a pair whose own reach is negative, since one of dx and
      // -dx is at least 0. The squared test below would lose that sign.
      if (dx > reach || -dx > reach) continue;
      const float dy = srot.REC(a, 2) - srot.REC(b, 2), dz = srot.REC(a, 3) - srot.REC(b, 3);
      const float d2 = dx * dx + dy * dy + dz * dz;
      // The moving atom may have the higher or the lower number, so the pair is put in order here.
      // A caller must look at the mask to learn which end moves.
      if (d2 <= reach * reach) f(std::min(a, b), std::max(a, b));
    }
  }
}

// Runs over srot.NATOMS, not over the mask, so the atom count must already be right when this is
// called; atoms past the end of the mask get 0.
void set_marks(const Moving& moving) {
  for (int i = 1; i <= srot.NATOMS; ++i)
    sdevic.CONN(i, conn_col::mark) = i < static_cast<int>(moving.size()) ? moving[static_cast<size_t>(i)] : 0;
}

}  // namespace

std::vector<float> contact_radii(int n) {
  std::vector<float> r(static_cast<size_t>(n) + 1, 0.0f);
  for (int i = 1; i <= n; ++i) {
    // A local copy goes to arad9, so the model's label stays as it is whatever the call does with
    // its argument.
    Label l = srot.LABEL[i];
    r[static_cast<size_t>(i)] = arad9(l, -2);
  }
  return r;
}

// The grid search only narrows the candidates; the gap is then computed from the true distance and
// compared with the limit. Overlapping atoms have a negative gap and count as touching. With radii
// 1.5 and 1.5, limit 0.5 and distance 3.5, the gap is exactly 0.5, so the pair is listed only when
// `inclusive` is set.
std::vector<Touch> touching(const Moving& moving, const std::vector<float>& r, float limit,
                            bool inclusive) {
  std::vector<Touch> out;
  pairs_within(moving, r, limit, [&](int i, int j) {
    const float d = dist(i, j), rsum = r[static_cast<size_t>(i)] + r[static_cast<size_t>(j)];
    const float gap = d - rsum;
    if (gap < limit || (inclusive && gap == limit)) out.push_back({i, j, d, rsum});
  });
  // Pairs arrive grouped by moving atom, which is not the promised order. With atoms 3 and 4
  // moving past 1 and 2 they come as 1-3, 2-3, 1-4, 2-4 and leave as 1-3, 1-4, 2-3, 2-4.
  std::sort(out.begin(), out.end(), [](const Touch& a, const Touch& b) {
    return a.i != b.i ? a.i < b.i : a.j < b.j;
  });
  return out;
}

bool passed_all(const Moving& moving, const std::vector<float>& r, float limit) {
  const int n = static_cast<int>(moving.size()) - 1;
  // The leftmost surface of the fixed atoms. With a fixed atom at x = 0 and all radii 1.5 it is
  // -1.5, so at limit 0.2 a moving atom has passed once its x is below -3.2. Without fixed atoms
  // it stays infinite and the slide ends after one step.
  float left_edge = std::numeric_limits<float>::infinity();
  for (int i = 1; i <= n; ++i)
    if (!moving[static_cast<size_t>(i)]) left_edge = std::min(left_edge, x_of(i) - r[static_cast<size_t>(i)]);
  for (int i = 1; i <= n; ++i)
    if (moving[static_cast<size_t>(i)] && !(x_of(i) + r[static_cast<size_t>(i)] + limit < left_edge))
      return false;
  return true;
}

Near near_contacts(const Moving& moving, const std::vector<float>& r) {
  Near n;
  std::vector<char> fixed_near(moving.size(), 0);
  for (const Touch& t : touching(moving, r, near_gap, false)) {
    ++n.pairs;
    // Picks the fixed end of the pair. The flag counts that atom once however many moving atoms
    // are near it: two moving atoms near fixed atom 5, one of them also near 6, give 3 pairs but 2
    // fixed atoms.
    const int f = moving[static_cast<size_t>(t.i)] ? t.j : t.i;
    if (!fixed_near[static_cast<size_t>(f)]) {
      fixed_near[static_cast<size_t>(f)] = 1;
      ++n.fixed_atoms;
    }
  }
  return n;
}

// The move comes before the test, so even atoms already in contact travel one step, and the new
// coordinates stay in srot.REC. `passed` is worked out only when nothing touches, so a caller
// never sees both.
SlideStep slide_step(const Moving& moving, const std::vector<float>& r, bool inclusive) {
  const int n = static_cast<int>(moving.size()) - 1;
  for (int i = 1; i <= n; ++i)
    if (moving[static_cast<size_t>(i)]) srot.REC(i, rec_col::x) -= slide;
  SlideStep s;
  s.touch = touching(moving, r, contact_gap, inclusive);
  s.passed = s.touch.empty() && passed_all(moving, r, contact_gap);
  return s;
}

bool inactive_range(std::string_view key_file, int atoms, int& first, int& last) {
  std::ifstream in(host::resolve(key_file), std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    textio::chop_cr(line);
    if (!upper_case(line).starts_with("INACTIVE")) continue;
    int a = 0, b = 0;
    // The first INACTIVE line decides: if its numbers cannot be read or are out of range, later
    // lines are not tried. On every false return `first` and `last` keep their old values. For 20
    // atoms "INACTIVE -5 12" gives 5 and 12, while "INACTIVE 5 12" is rejected.
    if (textio::list_read(line.substr(8), {&a, &b}) != textio::Rd::Ok) return false;
    if (a >= 0 || -a > b || b > atoms) return false;
    first = -a;
    last = b;
    return true;
  }
  return false;
}

void register_moves_resources9() {
  // Menu and toolbar entries share these numbers, so both reach the same branch in mmove. Commands
  // 23 to 28 must stay in the order x, y, z plus, then x, y, z minus, because translation()
  // computes axis and sign from them.
  const auto item = [](int command) { return 40000 + command; };
  // clang-format off
  kit::add_menu(moves_menu9, {
      kit::popup("&Translate", {kit::item(item(23), "Tx+"), kit::item(item(24), "Ty+"),
                                kit::item(item(25), "Tz+"), kit::item(item(26), "Tx-"),
                                kit::item(item(27), "Ty-"), kit::item(item(28), "Tz-")}),
      kit::popup("&Rotation Step", {kit::item(item(8), "Step-1"), kit::item(item(9), "Step-5"),
                                    kit::item(item(10), "Step-10")}),
      kit::item(item(35), "Return"),
  });
  kit::add_toolbar(moves_toolbar9, {
      kit::tool(item(23), "Tx+", "Tx+"), kit::tool(item(24), "Ty+", "Ty+"),
      kit::tool(item(25), "Tz+", "Tz+"), kit::tool(item(26), "Tx-", "Tx-"),
      kit::tool(item(27), "Ty-", "Ty-"), kit::tool(item(28), "Tz-", "Tz-"),
      kit::tool(0, ""), kit::tool(item(35), "Ret", "Return"),
  });
  // clang-format on
}

namespace {

// The plain mean of the positions, not weighted by mass; zero when nothing moves. The mask must
// cover all srot.NATOMS atoms.
Vec3 centroid(const Moving& moving) {
  Vec3 c{0, 0, 0};
  int n = 0;
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (moving[static_cast<size_t>(i)]) {
      for (int k = 0; k < 3; ++k) c[static_cast<size_t>(k)] += srot.REC(i, k + 1);
      ++n;
    }
  if (n > 0)
    for (float& v : c) v /= static_cast<float>(n);
  return c;
}

// After a move: the view reset around the model's bounding box (its centre the view origin), the
// bonds, the job files and the picture.
void show_move() {
  if (srot.NATOMS > 0) {
    Vec3 lo{}, hi{}, centre{};
    for (size_t c = 0; c < 3; ++c) {
      lo[c] = hi[c] = srot.REC(1, static_cast<int>(c) + 1);
      for (int i = 2; i <= srot.NATOMS; ++i) {
        lo[c] = std::min(lo[c], srot.REC(i, static_cast<int>(c) + 1));
        hi[c] = std::max(hi[c], srot.REC(i, static_cast<int>(c) + 1));
      }
      centre[c] = 0.5f * (lo[c] + hi[c]);
    }
    centre_view(centre, hi);
  }
  // The view is set before the drawing, and the bonds are rebuilt from the new positions before
  // wfile9 and redraw run.
  reset_keeping_orientation(ccpr[t9w::view_distance]);
  lbond();
  ccpr[t9w::bond_list_built] = 1.0f;
  wfile9();
  redraw();
}

// Each atom is taken relative to the centroid, turned and put back. The turn leaves the centroid
// where it was, so repeated turns do not carry the molecule away, apart from rounding.
void turn(const Moving& moving, int axis, float degrees) {
  const Vec3 c = centroid(moving);
  const float a = degrees / degrees_per_radian;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    if (!moving[static_cast<size_t>(i)]) continue;
    Vec3 p{srot.REC(i, 1) - c[0], srot.REC(i, 2) - c[1], srot.REC(i, 3) - c[2]};
    if (axis == 1) xrot(p, a);
    if (axis == 2) yrot(p, a);
    if (axis == 3) zrot(p, a);
    for (int k = 0; k < 3; ++k) srot.REC(i, k + 1) = p[static_cast<size_t>(k)] + c[static_cast<size_t>(k)];
  }
}

void shift(const Moving& moving, int axis, float by) {
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (moving[static_cast<size_t>(i)]) srot.REC(i, axis) += by;
}

// The turn of a rotation key: axis and sign; false for other keys.
bool rotation(int key, int& axis, float& sign) {
  // PointerDrag::take produces 260, 261, 264 and 265, so a change to these codes must be made
  // there too.
  switch (key) {
  case 260: axis = 3, sign = 1; return true;
  case 261: axis = 3, sign = -1; return true;
  case 264: axis = 1, sign = 1; return true;
  case 265: axis = 1, sign = -1; return true;
  case 258: axis = 2, sign = 1; return true;
  case 259: axis = 2, sign = -1; return true;
  default: return false;
  }
}

// The shift of a key or command: axis and sign; false for others.
bool translation(int command, int key, int& axis, float& sign) {
  if (command >= 23 && command <= 28) {
    // Command 27 gives (27 - 23) % 3 + 1 = 2 with a minus sign, that is Ty-.
    axis = (command - 23) % 3 + 1;
    sign = command <= 25 ? 1.0f : -1.0f;
    return true;
  }
  if (command != 311) return false;
  // Letters are folded to upper case, and codes above 'z' such as 268 pass unchanged. Z is left
  // out on purpose of this table's callers: mmove handles it as the slide.
  const int k = key >= 'a' && key <= 'z' ? key - 32 : key;
  switch (k) {
  case 'Q': case 268: axis = 1, sign = 1; return true;
  case 'W': case 269: axis = 1, sign = -1; return true;
  case 'E': axis = 2, sign = 1; return true;
  case 'R': axis = 2, sign = -1; return true;
  case 'T': case 266: axis = 3, sign = 1; return true;
  case 'Y': case 267: axis = 3, sign = -1; return true;
  default: return false;
  }
}

// Slides the moving atoms along -x until they touch the fixed ones or have passed them all.
void slide_into_contact(const Moving& moving) {
  const std::vector<float> r = contact_radii(srot.NATOMS);
  for (;;) {
    // The inclusive test also stops at a gap of exactly 0.2. Each step is shown and saved by
    // show_move, the last one included.
    const SlideStep s = slide_step(moving, r, true);
    for (const Touch& t : s.touch) {
      job_log_line("Mols Touch");
      job_log().write(textio::list_write({label_text(srot.LABEL[t.i]), label_text(srot.LABEL[t.j]), t.d, t.rsum}));
    }
    show_move();
    if (!s.touch.empty()) break;
    if (s.passed) {
      job_log_line("No contact: the moving atoms passed every fixed atom");
      break;
    }
  }
  const int half = srot.NATOMS / 2;
  // Pairs are counted here, not atoms, and set against half the model: 5 pairs among 40 atoms give
  // 100 * 5 / 20 = 25. A model of fewer than two atoms gives 0 instead of a division by zero.
  const float share = half > 0 ? 100.0f * static_cast<float>(near_contacts(moving, r).pairs) / static_cast<float>(half) : 0.0f;
  job_log().write(textio::fmt("(A17,F4.1,A1)", {std::string_view("Atoms in contact "), share, std::string_view("%")}));
}

// Picks molecules until a right click; false when the mode is to end (every atom picked,
// Return or the window closed).
bool pick_molecules(Moving& moving) {
  kit::Kit& k = K();
  const int n = srot.NATOMS;
  for (;;) {
    redraw();
    k.status(9, "Pick Moving Mol.(s) right click to end OK");
    int key = 0, code = 0, command = 0;
    float x = screen.cx, y = screen.cy;
    mread(key, code, x, y, command);
    // Stored before sscreen is called, since that call is given no position of its own.
    screen.cx = x;
    screen.cy = y;
    if (command == 500 || command == 35) return false;
    if (command == 311 && key == kit::button_right) return true;
    if (command != 311) continue;
    int a = n, found = 0;
    sscreen(a, found);
    if (!found) continue;
    k.status(9, "OK");
    k.wait(50);
    Arr1<int, 7> L;
    int b = a, count = n;
    dring(L, dring_mark, b, count);
    // The picked atom is set directly and then joined by those dring marked. Picks add up, so
    // several molecules can move together.
    moving[static_cast<size_t>(a)] = 1;
    for (int i = 1; i <= n; ++i)
      if (sdevic.CONN(i, conn_col::mark) == 1) moving[static_cast<size_t>(i)] = 1;
    // With every atom moving there is nothing left to move against. Entry 0 is unused and skipped,
    // as it would otherwise always read as fixed.
    if (std::all_of(moving.begin() + 1, moving.end(), [](char c) { return c != 0; })) return false;
  }
}

}  // namespace

void mmove() {
  kit::Kit& k = K();
  const int n = srot.NATOMS;
  float step = ccpr[t9w::rot_step];
  screen.cx = screen.cy = 0.0f;
  k.install_menu(moves_menu9);
  k.install_toolbar(moves_toolbar9);
  k.clear({255, 255, 255});
  Moving moving(static_cast<size_t>(n) + 1, 0);
  set_marks(moving);
  bool slid = false;
  // Every way out of mmove goes through here, so the main menu and toolbar return, no atom stays
  // marked and the chosen step is kept for the next use.
  const auto leave = [&] {
    k.install_menu(menu9);
    k.install_toolbar(toolbar9);
    std::fill(moving.begin(), moving.end(), 0);
    set_marks(moving);
    k.status(9, " ");
    k.status(8, " ");
    if (slid) k.status(7, " ");
    k.status(6, " ");
    ccpr[t9w::rot_step] = step;
  };

  if (ccpr[t9w::only_active] < 0.5f) {
    if (!pick_molecules(moving)) return leave();
  } else {
    int first = 0, last = 0;
    if (!inactive_range(job_file(".KEY"), n, first, last)) {
      // Without a usable range the option is switched off, so the next call asks for a pick
      // instead.
      ccpr[t9w::only_active] = 0.0f;
      return leave();
    }
    for (int i = first; i <= last; ++i) moving[static_cast<size_t>(i)] = 1;
  }
  set_marks(moving);
  k.status(9, "Move Mol.");
  k.status(8, "Mol");
  k.status(6, "Moving");

  PointerDrag drag;
  for (;;) {
    int key = 0, code = 0, command = 0;
    float x = screen.cx, y = screen.cy;
    mread(key, code, x, y, command);
    screen.cx = x;
    screen.cy = y;
    if (code == 1 || code == 2) {
      redraw();
      continue;
    }
    if (command >= 8 && command <= 10) {
      // Degrees per turn; the shifts below are scaled from the same value.
      step = command == 8 ? 0.2f : command == 9 ? 1.0f : 5.0f;
      ccpr[t9w::rot_step] = step;
      continue;
    }
    if (command == 35 || command == 500 || (command == 311 && key == kit::button_right))
      return leave();
    // Must come before the key is decoded: during a drag it rewrites the event into a cursor key,
    // which rotation() then handles like a typed one.
    if (drag.take(key, command, x, y)) continue;
    int axis = 0;
    float sign = 0;
    if (command == 311 && rotation(key, axis, sign)) {
      turn(moving, axis, sign * step);
    } else if (translation(command, key, axis, sign)) {
      // The factor 0.04 turns the step into a distance: 5 gives 0.2 Angstrom, 1 gives 0.04.
      shift(moving, axis, sign * step * 0.2f * 0.2f);
    } else if (command == 311 && (key == 'Z' || key == 'z')) {
      slid = true;
      slide_into_contact(moving);
      return leave();
    } else {
      // Skips show_move, so an event that changes nothing does not rewrite the job files.
      continue;
    }
    show_move();
  }
}

bool PointerDrag::take(int& key, int& command, float x, float y) {
  // The last position advances with each move, so only the new change counts. Equal changes count
  // as vertical. For dx = 0.3 and dy = -0.1 the key is 260, a positive turn about z; false is
  // returned so that the caller goes on to act on it.
  if (on && command == 0 && (x != lx || y != ly)) {
    const float dx = x - lx, dy = y - ly;
    lx = x;
    ly = y;
    key = std::fabs(dy) >= std::fabs(dx) ? (dy > 0 ? 265 : 264) : (dx > 0 ? 260 : 261);
    command = 311;
    return false;
  }
  if (command == 311 && key == kit::button_left) {
    on = true;
    lx = x;
    ly = y;
    kit::the().track_pointer(true);
    return true;
  }
  if (command == 411) {
    on = false;
    kit::the().track_pointer(false);
    return true;
  }
  return false;
}

void fitmol_copy(int n) {
  for (int i = 1; i <= n; ++i) {
    const int j = n + i;
    for (int c = 1; c <= 6; ++c) srot.REC(j, c) = srot.REC(i, c);
    srot.REC(j, rec_col::x) += 18.0f;
    srot.LABEL[j] = srot.LABEL[i];
    for (int c = 1; c <= 12; ++c) sdevic.CONN(j, c) = sdevic.CONN(i, c);
    // A slot of 0 is empty; adding n would turn it into a bond to atom n. With n = 10, a bond from
    // 2 to 3 becomes one from 12 to 13.
    for (int s = 1; s <= max_neighbours; ++s)
      if (neighbour(i, s) != 0) neighbour(j, s) = neighbour(i, s) + n;
    sdevic.CONN(j, conn_col::mark) = 0;
    view.item[static_cast<size_t>(j)].idx = j;
  }
  // Raised last, once all the new atoms are filled in.
  srot.NATOMS = 2 * n;
}

namespace {

// The refresh cycle with the view written into the model.
void bake() {
  ccpr[t9w::view_coordinates] = 1.0f;
  update9();
}

}  // namespace

FitMolResult zmmove(bool pauses) {
  kit::Kit& k = K();
  FitMolResult result;
  const int n = srot.NATOMS;
  if (n < 1) return result;
  // Checked before anything is changed, because fitmol_copy writes atoms n + 1 to 2n without a
  // test of its own.
  if (2 * n > max_atoms) {
    k.message(kit::Icon::Warning, kit::Buttons::Ok,
              "FitMol doubles the model: it takes a molecule of at most " +
                  std::to_string(max_atoms / 2) + " atoms.",
              " ");
    result.refused = true;
    return result;
  }
  const auto pause = [&] {
    if (pauses) k.wait(50);
  };
  view_turn(1, 90.0f);
  bake();
  k.status(7, " ");
  k.status(8, " ");
  struct Phase {
    int axis;
    float direction;
  };
  // Four phases of 22 steps make 88 orientations, each with its own slide.
  for (const Phase& ph : {Phase{3, 1.0f}, Phase{3, -1.0f}, Phase{2, 1.0f}, Phase{2, -1.0f}}) {
    for (int s = 1; s <= 22; ++s) {
      const int signed_step = ph.direction > 0 ? s : -s;
      job_log().write(textio::fmt("(A5,I2,A5,I3,A4)",
                               {std::string_view(" axis"), ph.axis, std::string_view(" step"),
                                signed_step, std::string_view(ph.direction > 0 ? " +ve" : " -ve")}));
      // The first step of a phase only refits; each later one turns by 1.5 degrees.
      if (s == 1)
        refit();
      else
        view_turn(ph.axis, ph.direction * 1.5f);
      lbond();
      redraw();
      k.status(7, " ");
      k.status(8, " ");
      // The orientation baked into the model.
      view_turn(1, 90.0f);
      bake();
      pause();
      // Copied after the bake, so both halves hold the same orientation.
      fitmol_copy(n);
      host::remove(job_file(".MAT"));
      reset_keeping_orientation(ccpr[t9w::view_distance]);
      bake();
      pause();
      Moving moving(static_cast<size_t>(2 * n) + 1, 0);
      for (int i = n + 1; i <= 2 * n; ++i) moving[static_cast<size_t>(i)] = 1;
      set_marks(moving);
      // Taken after the doubling, since the copy's labels are needed too.
      const std::vector<float> r = contact_radii(2 * n);
      for (;;) {
        const SlideStep st = slide_step(moving, r, false);
        ++result.slide_steps;
        if (!st.touch.empty()) {
          redraw();
          for (const Touch& t : st.touch) {
            job_log_line("Mols Touch");
            job_log().write(textio::fmt("(A4,A1,A4,2F7.3)", {label_text(srot.LABEL[t.i]), std::string_view(" "),
                                                          label_text(srot.LABEL[t.j]), t.d, t.rsum}));
          }
          break;
        }
        if (st.passed) {
          job_log_line("No contact: the copy passed every atom");
          break;
        }
      }
      const Near near = near_contacts(moving, r);
      // Each atom of the original counts once, so the share cannot exceed 100: 12 of 48 atoms give
      // 25.
      const float share = static_cast<float>(near.fixed_atoms) / static_cast<float>(n) * 100.0f;
      job_log().write(textio::fmt("(A17,F5.1,A1,3I5)", {std::string_view("Atoms in contact "), share,
                                                     std::string_view("%"), near.fixed_atoms, n}));
      result.best = std::max(result.best, share);
      pause();
      // The copy dropped.
      std::fill(moving.begin(), moving.end(), 0);
      // The marks are cleared while srot.NATOMS still includes the copy; after the count drops,
      // set_marks would no longer reach those atoms.
      set_marks(moving);
      srot.NATOMS = n;
      f400();
      lbond();
      redraw();
      k.status(7, textio::fmt("(I1,I3)", {ph.axis, signed_step}));
      k.status(8, textio::fmt("(F4.0)", {share}));
      pause();
    }
    view_turn(ph.axis, ph.direction * -30.0f);
    ccpr[t9w::view_coordinates] = 0.0f;
    redraw();
  }
  const std::string best = textio::fmt("(A21,F4.1,A1)", {std::string_view("Max Atoms in contact "), result.best,
                                                         std::string_view("%")});
  job_log().write(best);
  k.message(kit::Icon::Info, kit::Buttons::Ok, best, " ");
  k.status(7, " ");
  k.status(8, " ");
  // The job file holds the model again, not the doubled one of the last step.
  wfile9();
  return result;
}
