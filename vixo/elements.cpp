/*
 * Derives radii, legend and colours from atom labels. element_key reduces a label to its symbol,
 * which is looked up in one table with exact case, so labels need ulcase first. list_element_types
 * collects the keys in vlegend, and read_element_colours then finds colours for them, so it has to
 * run second. read_colour_map fills vpalette independently of the labels.
 */
#include "vixo/elements.h"

#include "model/colours.h"
#include "model/elements.h"
#include "model/notify.h"

#include <cstring>
#include <string>

namespace vixo {

namespace {

// A one-letter symbol carries a trailing blank, to match the blank that element_key leaves in
// second place.
struct Element {
  char symbol[3];
  float covalent, vdw;
};
// clang-format off
constexpr Element table[92] = {
    {"H ", 0.46f, 1.2f},  {"He", 1.1f, 1.4f},   {"Li", 0.79f, 1.82f}, {"Be", 0.41f, 2.0f},
    {"B ", 0.82f, 2.0f},  {"C ", 0.77f, 1.7f},  {"N ", 0.75f, 1.55f}, {"O ", 0.73f, 1.52f},
    {"F ", 0.72f, 1.47f}, {"Ne", 1.2f, 1.54f},  {"Na", 1.16f, 2.27f}, {"Mg", 0.86f, 1.73f},
    {"Al", 1.18f, 2.0f},  {"Si", 1.17f, 2.1f},  {"P ", 1.06f, 1.8f},  {"S ", 1.02f, 1.8f},
    {"Cl", 0.99f, 1.75f}, {"Ar", 1.2f, 1.88f},  {"K ", 1.52f, 2.75f}, {"Ca", 1.14f, 2.0f},
    {"Sc", 1.44f, 2.0f},  {"Ti", 1.32f, 2.0f},  {"V ", 1.25f, 2.0f},  {"Cr", 1.27f, 2.0f},
    {"Mn", 1.46f, 2.0f},  {"Fe", 1.2f, 2.0f},   {"Co", 1.26f, 2.0f},  {"Ni", 1.2f, 1.63f},
    {"Cu", 1.38f, 1.4f},  {"Zn", 1.31f, 1.39f}, {"Ga", 1.26f, 1.87f}, {"Ge", 1.22f, 2.0f},
    {"As", 1.2f, 1.85f},  {"Se", 1.16f, 1.9f},  {"Br", 1.14f, 1.85f}, {"Kr", 1.5f, 2.02f},
    {"Rb", 1.75f, 2.0f},  {"Sr", 1.32f, 2.0f},  {"Y ", 1.62f, 2.0f},  {"Zr", 1.48f, 2.0f},
    {"Nb", 1.37f, 2.0f},  {"Mo", 1.45f, 2.0f},  {"Tc", 1.56f, 2.0f},  {"Ru", 1.26f, 2.0f},
    {"Rh", 1.35f, 2.0f},  {"Pd", 1.31f, 1.63f}, {"Ag", 1.53f, 1.72f}, {"Cd", 1.48f, 1.58f},
    {"In", 1.44f, 1.93f}, {"Sn", 1.41f, 2.17f}, {"Sb", 1.4f, 2.0f},   {"Te", 1.36f, 2.06f},
    {"I ", 1.33f, 1.98f}, {"Xe", 1.25f, 2.16f}, {"Cs", 1.88f, 2.0f},  {"Ba", 1.49f, 2.0f},
    {"La", 1.17f, 2.0f},  {"Ce", 1.15f, 2.0f},  {"Pr", 1.13f, 2.0f},  {"Nd", 1.12f, 2.0f},
    {"Pm", 1.12f, 2.0f},  {"Sm", 1.1f, 2.0f},   {"Eu", 1.09f, 2.0f},  {"Gd", 1.08f, 2.0f},
    {"Tb", 1.06f, 2.0f},  {"Dy", 1.05f, 2.0f},  {"Ho", 1.04f, 2.0f},  {"Er", 1.03f, 2.0f},
    {"Tm", 1.02f, 2.0f},  {"Yb", 1.01f, 2.0f},  {"Lu", 1.0f, 2.0f},   {"Hf", 1.49f, 2.0f},
    {"Ta", 1.38f, 2.0f},  {"W ", 1.46f, 2.0f},  {"Re", 1.59f, 2.0f},  {"Os", 1.28f, 2.0f},
    {"Ir", 1.37f, 2.0f},  {"Pt", 1.28f, 1.72f}, {"Au", 1.43f, 1.66f}, {"Hg", 1.51f, 1.5f},
    {"Tl", 1.52f, 1.96f}, {"Pb", 1.47f, 2.02f}, {"Bi", 1.46f, 2.0f},  {"Po", 1.46f, 2.0f},
    {"At", 1.45f, 2.0f},  {"Rn", 1.6f, 2.0f},   {"Fr", 1.94f, 2.0f},  {"Ra", 1.62f, 2.0f},
    {"Ac", 1.26f, 2.0f},  {"Th", 1.19f, 2.0f},  {"Pa", 1.15f, 2.0f},  {"U ", 1.14f, 2.0f},
};
// clang-format on

// The table entry of a two-character symbol (exact match), nullptr when none.
const Element* find(char a, char b) {
  for (const Element& e : table)
    if (e.symbol[0] == a && e.symbol[1] == b) return &e;
  return nullptr;
}

bool begins(const Label& l, const char* prefix) {
  return std::strncmp(l.data(), prefix, std::strlen(prefix)) == 0;
}

float radius_of(const Label& label, bool vdw) {
  if (label[0] == ' ') return 0.77f;
  if (begins(label, "CEN")) return 0.0f;
  if (begins(label, "Cn")) return 0.2f;
  if (label[0] == 'Q') return 0.77f;
  const Label key = element_key(label);
  const Element* e = find(key[0], key[1]);
  if (!e) return 0.74f;
  return vdw ? e->vdw : e->covalent;
}

bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

Label element_key(const Label& label) {
  Label key = {label[0], ' ', ' ', ' '};
  // Blanks and digits lie at or below '9' in the character code, so "C12" gives the key "C" and
  // "Cl3" gives "Cl".
  if (label[1] > '9') key[1] = label[1];
  return key;
}

void covalent_radius(const Label& label, float& radius) { radius = radius_of(label, false); }
void vdw_radius(const Label& label, float& radius) { radius = radius_of(label, true); }

// "CL1" becomes "Cl1" and "fe2" becomes "Fe2". "CEN" has to be left alone: as "CeN" it would be
// taken for cerium and get the radius 1.15 instead of 0.
void ulcase(Label& label) {
  if (begins(label, "BX") || begins(label, "CEN") || begins(label, "VX")) return;
  if (begins(label, "Vx")) {
    label[1] = 'X';
    return;
  }
  if (lower(label[0])) label[0] = static_cast<char>(label[0] - 'a' + 'A');
  if (upper(label[1])) label[1] = static_cast<char>(label[1] - 'A' + 'a');
}

// "H12" gives 1, "HO1" and "He" give 0. A lower-case "h" also gives 0, so the label should have
// passed ulcase.
void haid(int& result, const Label& label) {
  result = label[0] == 'H' && (label[1] == ' ' || label[1] < 'A') ? 1 : 0;
}

void read_colour_map() {
  MapColours r, g, b;
  const int n = vview.colour_map;
  numbers::Refusal refused;
  // Serves the messages only, where any map other than 2 or 3 is named as 1; the file reader gets
  // n itself.
  const std::string name = "RASMAP" + std::to_string(n == 2 || n == 3 ? n : 1) + ".DEF";
  if (read_colour_map_file(vstart.drive, n, r, g, b, refused) < 16)
    show_message({refused ? refused.message(name) + "." : name + " is missing or short.",
                  "The built-in colours are used for the colours it does not give."});
  for (int k = 1; k <= 16; ++k) {
    vpalette.R[k] = r[k];
    vpalette.G[k] = g[k];
    vpalette.B[k] = b[k];
  }
}

void list_element_types(int n, const Arr1<Label, max_records>& labels) {
  vlegend.n = 0;
  // Blanks all slots, since read_element_colours copies the whole list and keys of an earlier
  // model must not linger past n.
  for (int k = 1; k <= max_legend; ++k) vlegend.key[k] = make_label("");
  for (int i = 1; i <= n; ++i) {
    const Label key = element_key(labels[i]);
    bool known = false;
    for (int k = 1; k <= vlegend.n && !known; ++k) known = vlegend.key[k] == key;
    if (known) continue;
    if (vlegend.n < max_legend) ++vlegend.n;
    vlegend.key[vlegend.n] = key;
  }
  // The sort key: the symbol of the key's first two characters, as written.
  Arr1<float, max_legend> r;
  for (int k = 1; k <= vlegend.n; ++k) {
    const Label& key = vlegend.key[k];
    if (key[0] == ' ' || key[0] == 'Q')
      r[k] = 0.77f;
    else if (key[0] == 'C' && key[1] == 'n')
      r[k] = 0.2f;
    else if (const Element* e = find(key[0], key[1]))
      r[k] = e->covalent;
    else
      r[k] = 0.74f;
  }
  // Swaps neighbours until a pass changes nothing. The strict comparison keeps equal radii in
  // order and lets the loop end. H 0.46, C 0.77, O 0.73 becomes C, O, H.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int k = 1; k < vlegend.n; ++k)
      if (r[k] < r[k + 1]) {
        std::swap(r[k], r[k + 1]);
        std::swap(vlegend.key[k], vlegend.key[k + 1]);
        swapped = true;
      }
  }
  // Filled after the sort, because the swaps move only the keys and the sort values.
  for (int k = 1; k <= vlegend.n; ++k) covalent_radius(vlegend.key[k], vlegend.radius[k]);
}

// The leading :: in the call reaches the global function of the same name; without it the call
// would look in this namespace first. Slots past the legend's end get 0, whatever numbers holds
// there.
void read_element_colours(char drive, Arr1<int, max_legend>& colours) {
  ElementList list;
  ColourNumbers numbers;
  for (int k = 1; k <= max_legend; ++k) list[k] = vlegend.key[k];
  rot.drive = drive;  // the colour file lies on the viewer's suite drive
  ::read_element_colours(list, vlegend.n, drive, numbers, 16);
  for (int k = 1; k <= max_legend; ++k) colours[k] = k <= vlegend.n ? numbers[k] : 0;
}

}  // namespace vixo
