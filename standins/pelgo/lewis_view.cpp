#include "standins/pelgo/lewis_view.h"

#include "platform/kit/kit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace pelgo {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr int legend_strip = 28;  // pixels at the bottom kept for the legend

// Half the width and height of an element symbol's box.
float half_width(const std::string& s, float font) {
  return 0.33f * font * static_cast<float>(std::max<size_t>(1, s.size())) + 1.0f;
}
float half_height(float font) { return 0.4f * font; }

// Distance from the centre of a symbol's box to its edge in direction a.
float to_edge(const std::string& s, float font, float a) {
  const float c = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
  const float hw = half_width(s, font), hh = half_height(font);
  float d = 1e9f;
  if (c > 1e-4f) d = std::min(d, hw / c);
  if (sn > 1e-4f) d = std::min(d, hh / sn);
  return d;
}

// k directions around an atom in the free arcs between the directions taken: each goes to the
// arc that leaves the widest spacing, and the directions of one arc divide it evenly. Around a
// lone atom they come top, bottom, right and left.
std::vector<float> spread(std::vector<float> taken, int k) {
  std::vector<float> out;
  if (k <= 0) return out;
  if (taken.empty()) {
    for (float deg : {90.f, 270.f, 0.f, 180.f})
      if (static_cast<int>(out.size()) < k) out.push_back(deg * pi / 180);
    if (static_cast<int>(out.size()) == k) return out;
    std::vector<float> more = spread(out, k - static_cast<int>(out.size()));
    out.insert(out.end(), more.begin(), more.end());
    return out;
  }
  for (float& t : taken) t = std::remainder(t, 2 * pi);
  std::sort(taken.begin(), taken.end());
  const size_t n = taken.size();
  std::vector<float> arc(n);
  std::vector<int> count(n, 0);
  for (size_t i = 0; i < n; ++i)
    arc[i] = i + 1 < n ? taken[i + 1] - taken[i] : taken[0] + 2 * pi - taken[i];
  for (int j = 0; j < k; ++j) {
    size_t best = 0;
    for (size_t i = 1; i < n; ++i)
      if (arc[i] / static_cast<float>(count[i] + 1) >
          arc[best] / static_cast<float>(count[best] + 1) + 1e-4f)
        best = i;
    ++count[best];
  }
  for (size_t i = 0; i < n; ++i)
    for (int j = 1; j <= count[i]; ++j)
      out.push_back(taken[i] + arc[i] * static_cast<float>(j) / static_cast<float>(count[i] + 1));
  return out;
}

std::string symbol_of(const Atom& a) {
  std::string s = element_symbol(a.Z);
  if (!s.empty()) return s;
  // No element number: the leading letters of the label.
  for (char c : a.label)
    if (std::isalpha(static_cast<unsigned char>(c)) && s.size() < 2)
      s += s.empty() ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else
      break;
  return s.empty() ? a.label : s;
}

std::string charge_text(int q) {
  if (q == 1) return "+";
  if (q == -1) return "-";
  return std::to_string(std::abs(q)) + (q > 0 ? "+" : "-");
}

std::string os_text(int os) {
  return "(" + std::string(os > 0 ? "+" : "") + std::to_string(os) + ")";
}

// Moves apart the atoms that the view along z puts on one place (closer than 0.45 of a bond;
// a methyl group seen from the side shows two of its hydrogens on one spot). `bond` is the
// typical bond length of the drawing. An atom that lies on another one of more than one bond
// moves, with its substituents (its neighbours of one bond), a bond length away into the
// widest free gap around that atom; then each crowded substituent is placed anew a bond length
// from its atom, in the free gaps between the atom's other bonds. Atoms that are not crowded
// stay where the view puts them.
void spread_crowded(std::vector<Point>& p, const LewisFile& f, float bond) {
  const size_t n = p.size();
  std::vector<std::vector<size_t>> nb(n);
  for (const Bond& b : f.bonds) {
    const size_t i = static_cast<size_t>(b.a - 1), j = static_cast<size_t>(b.b - 1);
    if (std::find(nb[i].begin(), nb[i].end(), j) != nb[i].end()) continue;
    nb[i].push_back(j);
    nb[j].push_back(i);
  }
  const float clear = 0.45f * bond;
  const auto dist = [&](size_t i, size_t j) { return std::hypot(p[j].x - p[i].x, p[j].y - p[i].y); };
  const auto crowded = [&](size_t i) {
    for (size_t j = 0; j < n; ++j)
      if (j != i && dist(i, j) < clear) return true;
    return false;
  };
  // Directions from atom a to its neighbours, leaving out those in `skip` and those on a itself.
  const auto bond_directions = [&](size_t a, const std::vector<size_t>& skip) {
    std::vector<float> out;
    for (size_t j : nb[a])
      if (std::find(skip.begin(), skip.end(), j) == skip.end() && dist(a, j) > 1e-4f * bond)
        out.push_back(std::atan2(p[j].y - p[a].y, p[j].x - p[a].x));
    return out;
  };
  for (int round = 0; round < 3; ++round) {
    bool moved = false;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        if (nb[i].size() == 1 || nb[j].size() == 1 || dist(i, j) >= clear) continue;
        const float a = dist(i, j) > 1e-4f * bond
                            ? std::atan2(p[j].y - p[i].y, p[j].x - p[i].x)
                            : spread(bond_directions(i, {j}), 1)[0];
        const float dx = p[i].x + bond * std::cos(a) - p[j].x,
                    dy = p[i].y + bond * std::sin(a) - p[j].y;
        p[j].x += dx, p[j].y += dy;
        for (size_t t : nb[j])
          if (nb[t].size() == 1) p[t].x += dx, p[t].y += dy;
        moved = true;
      }
    for (size_t a = 0; a < n; ++a) {
      std::vector<size_t> subs;
      for (size_t t : nb[a])
        if (nb[t].size() == 1 && crowded(t)) subs.push_back(t);
      if (subs.empty()) continue;
      const std::vector<float> dirs = spread(bond_directions(a, subs), static_cast<int>(subs.size()));
      for (size_t k = 0; k < subs.size(); ++k)
        p[subs[k]] = {p[a].x + bond * std::cos(dirs[k]), p[a].y + bond * std::sin(dirs[k])};
      moved = true;
    }
    if (!moved) break;
  }
}

kit::Rgb element_colour(int Z) {
  switch (Z) {
  case 7: return {0, 0, 210};
  case 8: return {210, 0, 0};
  case 9:
  case 17: return {0, 150, 0};
  case 15: return {220, 110, 0};
  case 16: return {170, 140, 0};
  case 35: return {150, 30, 30};
  case 53: return {120, 0, 160};
  default: return {0, 0, 0};
  }
}

constexpr kit::Rgb os_colour{0, 120, 160};

// Text centred on (x, y): the kit places text by its baseline's left end.
void centred_text(kit::Kit& k, float x, float y, const std::string& s, float font) {
  k.text(x - 0.3f * font * static_cast<float>(s.size()), y - 0.36f * font, s, font);
}

}  // namespace

Layout lay_out(const LewisFile& f, int width, int height) {
  Layout out;
  const size_t n = f.atoms.size();
  out.atoms.resize(n);
  if (n == 0) return out;

  std::vector<Point> p(n);
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  const auto bounds = [&] {
    x0 = y0 = 1e30f, x1 = y1 = -1e30f;
    for (const Point& q : p) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
  };
  for (size_t i = 0; i < n; ++i) p[i] = {f.atoms[i].x, f.atoms[i].y};
  bounds();
  if (n > 1 && x1 - x0 < 1e-3f && y1 - y0 < 1e-3f) {
    for (size_t i = 0; i < n; ++i) {
      const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(n);
      p[i] = {std::cos(a), std::sin(a)};
    }
  }

  // Typical bond length in file units, so that crowded and sparse molecules both read well.
  std::vector<float> lengths;
  for (const Bond& b : f.bonds) {
    const Point &a = p[static_cast<size_t>(b.a - 1)], &c = p[static_cast<size_t>(b.b - 1)];
    const float d = std::hypot(a.x - c.x, a.y - c.y);
    if (d > 1e-4f) lengths.push_back(d);
  }
  float typical = 0;
  if (!lengths.empty()) {
    std::nth_element(lengths.begin(), lengths.begin() + static_cast<long>(lengths.size() / 2),
                     lengths.end());
    typical = lengths[lengths.size() / 2];
    spread_crowded(p, f, typical);
  }
  bounds();
  const float w = static_cast<float>(width), h = static_cast<float>(height - legend_strip);
  const float margin = std::clamp(0.12f * std::min(w, h), 30.0f, 70.0f);
  const float span_x = std::max(x1 - x0, 1e-3f), span_y = std::max(y1 - y0, 1e-3f);
  float scale = std::min((w - 2 * margin) / span_x, (h - 2 * margin) / span_y);
  if (typical > 0) scale = std::min(scale, 130.0f / typical);  // bonds of at most 130 pixels
  if (n == 1) scale = 1;
  const float bond_px = typical > 0 ? typical * scale : 60.0f;
  out.font = std::clamp(0.3f * bond_px, 9.0f, 22.0f);
  const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
  for (size_t i = 0; i < n; ++i)
    out.atoms[i].at = {0.5f * w + (p[i].x - cx) * scale,
                       legend_strip + 0.5f * h + (p[i].y - cy) * scale};

  // Around each atom: its bonds, then its lone pairs in the free arcs, then the two labels in
  // the arcs left.
  const float font = out.font;
  for (size_t i = 0; i < n; ++i) {
    AtomPlace& place = out.atoms[i];
    const Atom& atom = f.atoms[i];
    const std::string sym = symbol_of(atom);
    std::vector<float> taken;
    for (const Bond& b : f.bonds) {
      const int other = b.a == static_cast<int>(i + 1)   ? b.b
                        : b.b == static_cast<int>(i + 1) ? b.a
                                                         : 0;
      if (other == 0) continue;
      const Point q = out.atoms[static_cast<size_t>(other - 1)].at;
      if (std::hypot(q.x - place.at.x, q.y - place.at.y) > 1e-3f)
        taken.push_back(std::atan2(q.y - place.at.y, q.x - place.at.x));
    }
    const int lone = std::clamp(atom.lone, 0, 8);  // an octet holds at most four pairs
    const int pairs = lone / 2, singles = lone % 2;
    const std::vector<float> lone_dirs = spread(taken, pairs + singles);
    for (int k = 0; k < pairs + singles; ++k) {
      const float a = lone_dirs[static_cast<size_t>(k)];
      const float d = to_edge(sym, font, a) + 0.35f * font;
      const Point c{place.at.x + d * std::cos(a), place.at.y + d * std::sin(a)};
      if (k >= pairs) {
        place.dots.push_back(c);
        continue;
      }
      const float s = 0.17f * font;  // the two dots lie across the direction
      place.dots.push_back({c.x - s * std::sin(a), c.y + s * std::cos(a)});
      place.dots.push_back({c.x + s * std::sin(a), c.y - s * std::cos(a)});
    }
    taken.insert(taken.end(), lone_dirs.begin(), lone_dirs.end());
    const std::vector<float> label_dirs = spread(taken, 2);
    for (int m = 0; m < 2; ++m) {
      Point* label = m == 0 ? &place.charge : &place.os;
      const float a = label_dirs[static_cast<size_t>(m)];
      const float d = to_edge(sym, font, a) + 0.75f * font;
      *label = {place.at.x + d * std::cos(a), place.at.y + d * std::sin(a)};
    }
  }
  return out;
}

void draw_lewis(kit::Kit& k, const LewisFile& f, int width, int height) {
  k.set_units(0, 0, static_cast<float>(width), static_cast<float>(height));
  k.clear({255, 255, 255});
  const Layout l = lay_out(f, width, height);
  const float font = l.font;

  // Bonds, stopped short of the symbols.
  k.colour({0, 0, 0});
  k.line_width(std::max(1.0f, font / 10));
  for (const Bond& b : f.bonds) {
    const size_t i = static_cast<size_t>(b.a - 1), j = static_cast<size_t>(b.b - 1);
    const Point p = l.atoms[i].at, q = l.atoms[j].at;
    const float len = std::hypot(q.x - p.x, q.y - p.y);
    if (len < 1e-3f) continue;
    const float a = std::atan2(q.y - p.y, q.x - p.x);
    const float ux = (q.x - p.x) / len, uy = (q.y - p.y) / len;
    const float d0 = to_edge(symbol_of(f.atoms[i]), font, a) + 0.15f * font;
    const float d1 = to_edge(symbol_of(f.atoms[j]), font, a) + 0.15f * font;
    if (d0 + d1 >= len) continue;
    const Point s{p.x + d0 * ux, p.y + d0 * uy}, e{q.x - d1 * ux, q.y - d1 * uy};
    if (b.order == 0) {  // no electron pair left: the atoms are only neighbours
      k.colour({150, 150, 150});
      const float dash = 0.3f * font, run = len - d0 - d1;
      for (float t = 0; t < run; t += 2 * dash) {
        const float t1 = std::min(run, t + dash);
        k.move_to(s.x + t * ux, s.y + t * uy);
        k.line_to(s.x + t1 * ux, s.y + t1 * uy);
      }
      k.colour({0, 0, 0});
      continue;
    }
    const float gap = std::max(3.0f, 0.25f * font);
    const int lines = std::min(b.order, 4);
    for (int m = 0; m < lines; ++m) {
      const float o = (static_cast<float>(m) - 0.5f * static_cast<float>(lines - 1)) * gap;
      k.move_to(s.x - o * uy, s.y + o * ux);
      k.line_to(e.x - o * uy, e.y + o * ux);
    }
  }

  for (size_t i = 0; i < f.atoms.size(); ++i) {
    const Atom& atom = f.atoms[i];
    const AtomPlace& place = l.atoms[i];
    k.colour(element_colour(atom.Z));
    centred_text(k, place.at.x, place.at.y, symbol_of(atom), font);
    k.colour({0, 0, 0});
    for (const Point& d : place.dots) k.circle(d.x, d.y, std::max(1.5f, 0.09f * font), true);
    const float small = 0.6f * font;
    if (atom.charge != 0) {
      const std::string q = charge_text(atom.charge);
      centred_text(k, place.charge.x, place.charge.y, q, small);
      k.line_width(1);
      k.circle(place.charge.x, place.charge.y,
               0.3f * small * static_cast<float>(q.size()) + 0.35f * small, false);
      k.line_width(std::max(1.0f, font / 10));
    }
    k.colour(os_colour);
    centred_text(k, place.os.x, place.os.y, os_text(atom.os), small);
  }

  k.colour({0, 0, 0});
  std::string legend = "circled: formal charge    (n): oxidation state";
  if (f.octet_exception) legend += "    octet rule exception";
  k.text(8, 9, legend, 13);
}

}  // namespace pelgo
