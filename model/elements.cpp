/*
 * Answers questions about an atom from its label: radius, electronegativity, table index, MM3 type
 * or a value from a caller's list. element_init and mm3_tables copy the constant table into the
 * shared atmrad, and the lookups read that copy, so both must run first: element_init before arad,
 * and both before amtyp. Radii in atmrad can change later, when arad puts the installed question
 * and stores the answer. element_init also sets the starting cell and orientation.
 */
#include "model/elements.h"

#include <cmath>
#include <cstring>

namespace {

// One table row: sym is two characters, padded with a blank, and an eneg of 0 means no value.
struct Element {
  const char* sym;
  float radius;
  float eneg;
  int mm3;
};

// Stored in MM3TYP like a real type, so amtyp returns 999 for a known element without one, but 1
// for an unknown symbol.
constexpr int none = 999;
// Radii and types as the suite stores them, including those that differ from common reference
// tables (In 2.42, Ba 1.15, Pr 1.03). Lead has no electronegativity in the table; its Allen
// value 1.854 from the same scale keeps it from reading as "no value".
// clang-format off
constexpr Element table[max_elements] = {
    {"H ", 0.31f, 2.3f, 5},     {"He", 0.28f, 4.16f, 51},   {"Li", 1.28f, 0.912f, none},
    {"Be", 0.96f, 1.576f, none}, {"B ", 0.84f, 2.051f, 26}, {"C ", 0.76f, 2.544f, 1},
    {"N ", 0.71f, 3.066f, 8},   {"O ", 0.66f, 3.61f, 6},    {"F ", 0.57f, 4.193f, 11},
    {"Ne", 0.58f, 4.787f, 52},  {"Na", 1.66f, 0.869f, none}, {"Mg", 1.41f, 1.293f, 59},
    {"Al", 1.21f, 1.613f, none}, {"Si", 1.11f, 1.916f, 19}, {"P ", 1.07f, 2.253f, 25},
    {"S ", 1.05f, 2.589f, 15},  {"Cl", 1.02f, 2.869f, 12},  {"Ar", 1.06f, 3.242f, 53},
    {"K ", 2.03f, 0.734f, none}, {"Ca", 1.76f, 1.034f, 125}, {"Sc", 1.7f, 1.19f, none},
    {"Ti", 1.6f, 1.38f, none},  {"V ", 1.53f, 1.53f, none}, {"Cr", 1.39f, 1.65f, none},
    {"Mn", 1.39f, 1.75f, none}, {"Fe", 1.32f, 1.8f, 61},    {"Co", 1.26f, 1.84f, 65},
    {"Ni", 1.24f, 1.88f, 63},   {"Cu", 1.32f, 1.85f, none}, {"Zn", 1.22f, 1.59f, none},
    {"Ga", 1.22f, 1.756f, none}, {"Ge", 1.2f, 1.994f, 31},  {"As", 1.19f, 2.211f, none},
    {"Se", 1.2f, 2.424f, 34},   {"Br", 1.23f, 2.685f, 13},  {"Kr", 1.16f, 2.966f, 54},
    {"Rb", 2.2f, 0.706f, none}, {"Sr", 1.95f, 0.963f, 126}, {"Y ", 1.9f, 1.12f, none},
    {"Zr", 1.75f, 1.32f, none}, {"Nb", 1.64f, 1.41f, none}, {"Mo", 1.54f, 1.47f, none},
    {"Tc", 1.47f, 1.51f, none}, {"Ru", 1.46f, 1.54f, none}, {"Rh", 1.42f, 1.56f, none},
    {"Pd", 1.39f, 1.58f, none}, {"Ag", 1.45f, 1.87f, none}, {"Cd", 1.44f, 1.52f, none},
    {"In", 2.42f, 1.656f, none}, {"Sn", 1.39f, 1.824f, 32}, {"Sb", 1.39f, 1.984f, none},
    {"Te", 1.38f, 2.158f, 35},  {"I ", 1.39f, 2.359f, 14},  {"Xe", 1.4f, 2.582f, 55},
    {"Cs", 2.44f, 0.659f, none}, {"Ba", 1.15f, 0.881f, 127}, {"La", 2.07f, 0.0f, 128},
    {"Ce", 2.04f, 0.0f, 129},   {"Pr", 1.03f, 0.0f, 130},   {"Nd", 2.01f, 0.0f, 131},
    {"Pm", 1.99f, 0.0f, 132},   {"Sm", 1.98f, 0.0f, 133},   {"Eu", 1.98f, 0.0f, 134},
    {"Gd", 1.96f, 0.0f, 135},   {"Tb", 1.94f, 0.0f, 136},   {"Dy", 1.92f, 0.0f, 137},
    {"Ho", 1.92f, 0.0f, 138},   {"Er", 1.89f, 0.0f, 139},   {"Tm", 1.9f, 0.0f, 140},
    {"Yb", 1.87f, 0.0f, 141},   {"Lu", 1.87f, 1.09f, 142},  {"Hf", 1.75f, 1.16f, none},
    {"Ta", 1.7f, 1.34f, none},  {"W ", 1.62f, 1.47f, none}, {"Re", 1.51f, 1.6f, none},
    {"Os", 1.44f, 1.65f, none}, {"Ir", 1.41f, 1.68f, none}, {"Pt", 1.36f, 1.72f, none},
    {"Au", 1.36f, 1.92f, none}, {"Hg", 1.32f, 1.76f, none}, {"Tl", 1.45f, 1.789f, none},
    {"Pb", 1.46f, 1.854f, none}, {"Bi", 1.48f, 2.01f, none}, {"Po", 1.4f, 2.19f, none},
    {"At", 1.5f, 2.39f, none},  {"Rn", 1.5f, 2.6f, none},   {"Fr", 2.6f, 0.67f, none},
    {"Ra", 2.21f, 0.89f, none}, {"Ac", 2.15f, 0.0f, none},  {"Th", 2.06f, 0.0f, none},
    {"Pa", 2.0f, 0.0f, none},   {"U ", 1.96f, 0.0f, none},  {"D ", 0.31f, 2.3f, 5},
};
// clang-format on

RadiusQuestion radius_question;

// Index 1..93 of the symbol, compared exactly; 0 when not in the table.
int find_symbol(const std::array<char, 2>& s) {
  for (int k = 1; k <= max_elements; ++k)
    if (atmrad.ELSYM[k] == s) return k;
  return 0;
}

bool starts_with(const Label& l, const char* prefix) {
  // Compares only as many characters as the prefix has, since a label need not end in a null
  // character.
  return std::strncmp(l.data(), prefix, std::strlen(prefix)) == 0;
}

}  // namespace

void element_init() {
  for (int k = 1; k <= max_elements; ++k) {
    const Element& e = table[k - 1];
    atmrad.ELSYM[k] = {e.sym[0], e.sym[1]};
    atmrad.COVRAD[k] = e.radius;
    atmrad.ELNEG[k] = e.eneg;
  }
  // A cell a hair off the cube, so that no angle formula divides by zero.
  constexpr float side = 1.000001f, deg = 90.0001f;
  // 57.29578 turns degrees into radians; the cosine comes out slightly below 0 instead of exactly
  // 0.
  const float c = std::cos(deg / 57.29578f);
  // Entries 1 to 3 are the sides, 4 to 6 the cosines and 7 to 9 the angles in degrees.
  workspace.cell[1] = workspace.cell[2] = workspace.cell[3] = side;
  workspace.cell[4] = workspace.cell[5] = workspace.cell[6] = c;
  workspace.cell[7] = workspace.cell[8] = workspace.cell[9] = deg;
  for (int r = 1; r <= 3; ++r)
    for (int col = 1; col <= 3; ++col) workspace.orient(r, col) = r == col ? 1.0f : 0.0f;
}

void mm3_tables() {
  for (int k = 1; k <= max_elements; ++k) atmrad.MM3TYP[k] = table[k - 1].mm3;
}

void set_radius_question(RadiusQuestion question) { radius_question = std::move(question); }

// The mode picks the job. Above 0 it only sets the asked flags; from -6 to -10 value becomes the
// table index, and from -11 down the electronegativity; otherwise it becomes the radius. For
// carbon these are 6, 2.544 and, until an answer replaces it, 0.76.
void arad(Label& label, float& value, int mode) {
  if (mode > 0) {
    // Mode 2 marks every element as asked, which silences the question; another positive mode
    // clears the flags, so each element is asked about again.
    for (int k = 1; k <= max_elements; ++k) atmrad.asked[k] = mode == 2;
    return;
  }
  std::array<char, 2> sym = label_symbol(label);
  // CEN and Q labels are settled before the table is searched, and get these fixed values in every
  // mode up to 0.
  if (starts_with(label, "CEN")) {
    value = 0.0f;
    return;
  }
  if (label[0] == 'Q') {
    value = 0.77f;
    return;
  }
  // The table writes the second letter small, so CL must become Cl to be found.
  if (sym[1] >= 'A' && sym[1] <= 'Z') sym[1] = static_cast<char>(sym[1] - 'A' + 'a');
  const int k = find_symbol(sym);
  if (k > 0 && mode <= -6) {
    // Rewrites the caller's own label to the bare symbol. An unknown symbol leaves it alone and
    // gets 0.74 below, even in these modes.
    label = {sym[0], sym[1], ' ', ' '};
    value = mode <= -11 ? atmrad.ELNEG[k] : static_cast<float>(k);
    return;
  }
  value = 0.74f;
  if (k == 0) return;
  value = atmrad.COVRAD[k];
  if (!atmrad.asked[k]) {
    if (radius_question) {
      value = radius_question(std::string_view(sym.data(), 2), value);
      // Keeps the answer, so that later atoms of the element get the same radius without a new
      // question.
      atmrad.COVRAD[k] = value;
    }
    // Set even when no question is installed; one installed later is not put for this element
    // until the flags are cleared.
    atmrad.asked[k] = true;
  }
}

void ulcase(Label& label) {
  // These labels keep their capitals, by which arad recognises CEN; others change as CL1 to Cl1.
  if (starts_with(label, "BX") || starts_with(label, "CEN")) return;
  if (label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
  if (label[1] >= 'A' && label[1] <= 'Z') label[1] = static_cast<char>(label[1] - 'A' + 'a');
}

void amtyp(const Label& label, int& type) {
  const std::array<char, 2> sym = label_symbol(label);
  // Tested ahead of the table, so this label gets its own type whatever its symbol would match.
  if (starts_with(label, "CN ")) {
    type = 240;
  } else if (label[0] == 'Q') {
    type = 1;
  } else {
    const int k = find_symbol(sym);
    type = k > 0 ? atmrad.MM3TYP[k] : 1;
  }
}

void label_lookup(const Label& label, int& value, std::span<const Label> keys,
                  std::span<const int> values) {
  value = 2;
  // Keys must be padded with blanks to match: C12 looks for C and three blanks, Cl1 for Cl and
  // two.
  Label key = {label[0], label[1], ' ', ' '};
  if (label[1] < ':') key[1] = ' ';
  // Runs through to the end, so the last of several equal keys wins; without a match value stays
  // 2.
  for (size_t k = 0; k < keys.size() && k < values.size(); ++k)
    if (keys[k] == key) value = values[k];
  // Comes last so that a label starting with a blank gets 8 even if a key matched.
  if (label[0] == ' ') value = 8;
}

// The flag is 1 when a digit or blank follows the first letter, as in C1, and 0 for a second
// letter, as in Cl.
void olid(int& flag, const Label& label) { flag = label[1] < ':' ? 1 : 0; }
