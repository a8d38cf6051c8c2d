/*
 * Builds the palette from a map file and computed ramps, pairs element symbols with palette
 * numbers, and works out numbered colours and text greys by formula. load_colour_map takes entries
 * 1 to 16 through read_colour_map_file, computes the rest and lists the result. The element
 * colours need two calls in order: list_elements makes the symbols and their count, then
 * read_element_colours gives each entry a number. Both file readers fall back on built-in values,
 * so a missing file leaves usable colours.
 */
#include "model/colours.h"

#include "model/ccpr.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

Palette palette;
ElementColours element_colours;

namespace {

// Map 1 as shipped: used for the entries that a missing or short map file does not give.
// clang-format off
constexpr int builtin_map[16][3] = {
    {0, 0, 0},      {200, 200, 200}, {144, 144, 144}, {255, 255, 255},
    {48, 80, 248},  {255, 13, 13},   {255, 255, 48},  {255, 128, 0},
    {31, 240, 31},  {144, 224, 80},  {166, 41, 41},   {148, 0, 148},
    {224, 102, 51}, {200, 128, 51},  {171, 92, 242},  {255, 0, 255},
};
// clang-format on

std::string settings_file(char drive, std::string_view name) {
  return host::map_path(std::string(1, drive) + ":\\vurnel\\PALDIR\\" + std::string(name));
}

void write_lines(std::string& out, const std::string& records) { out += records + '\n'; }

}  // namespace

int read_colour_map_file(char drive, int n, MapColours& r, MapColours& g, MapColours& b,
                         numbers::Refusal& refused) {
  // Cleared first, so that a refusal set on return belongs to this reading and not to an earlier
  // one.
  refused = {};
  const std::string name = "RASMAP" + std::to_string(n == 2 || n == 3 ? n : 1) + ".DEF";
  int read = 0;
  if (std::ifstream in(host::resolve(settings_file(drive, name)), std::ios::binary); in) {
    textio::Reader reader(in);
    for (int i = 1; i <= 16; ++i) {
      // The position in the file picks the entry, not the index: a third record with index 9 still
      // sets entry 3.
      float index = 0, red = 0, green = 0, blue = 0;
      std::string item;
      const numbers::Got got = numbers::list_finite(reader, {&index, &red, &green, &blue}, item);
      if (got == numbers::Got::NotFinite)
        refused = {static_cast<size_t>(reader.line_number()),
                   numbers::not_finite("the colour value", item)};
      if (got != numbers::Got::Ok) break;
      r[i] = red / 255.0f;
      g[i] = green / 255.0f;
      b[i] = blue / 255.0f;
      // Advances only after a whole record, so entries 1 to read are complete and a broken record
      // leaves its entry to the built-in map.
      read = i;
    }
  }
  // After 5 good records this fills 6 to 16; after 16 it does nothing.
  for (int i = read + 1; i <= 16; ++i) {
    r[i] = static_cast<float>(builtin_map[i - 1][0]) / 255.0f;
    g[i] = static_cast<float>(builtin_map[i - 1][1]) / 255.0f;
    b[i] = static_cast<float>(builtin_map[i - 1][2]) / 255.0f;
  }
  return read;
}

void load_colour_map() {
  const int n = ccpr_int(ccpr[ccpr_word::colour_map]);
  MapColours r, g, b;
  numbers::Refusal refused;
  const int read = read_colour_map_file(rot.drive, n, r, g, b, refused);
  // The same choice of name as in read_colour_map_file, so that the message names the file that
  // was tried.
  const std::string name = "RASMAP" + std::to_string(n == 2 || n == 3 ? n : 1) + ".DEF";
  if (read < 16)
    show_message({(refused ? refused.message(name) + "; " : name + ": ") + std::to_string(read) +
                      " of 16 colours read.",
                  "The built-in colours are used for the others."});
  for (int i = 1; i <= 16; ++i) {
    palette.R[i] = r[i];
    palette.G[i] = g[i];
    palette.B[i] = b[i];
  }

  // Entries 17..48 on the 0..255 scale first: the listing shows them so before dividing.
  for (int i = 17; i <= 32; ++i) palette.R[i] = palette.G[i] = palette.B[i] = 0.0f;
  // From pure red at 17 towards white: green and blue rise by 16 an entry, to 224 at 31.
  for (int i = 17; i <= 31; ++i) {
    palette.R[i] = 255.0f;
    palette.G[i] = palette.B[i] = static_cast<float>(16 * (i - 17));
  }
  // Set apart from the ramp, whose formula would stop at 240 here, short of white.
  palette.R[32] = palette.G[32] = palette.B[32] = 255.0f;
  // From pale to pure blue: red and green fall from 239 at 33 to 15 at 47. Entry 48 is set apart
  // because the formula would give -1.
  for (int i = 33; i <= 47; ++i) {
    palette.R[i] = palette.G[i] = static_cast<float>(255 - 16 * (i - 32));
    palette.B[i] = 255.0f;
  }
  palette.R[48] = palette.G[48] = 0.0f;
  palette.B[48] = 255.0f;

  std::string lst;
  for (int i = 1; i <= palette_colours; ++i)
    write_lines(lst, textio::list_write({i, palette.R[i], palette.G[i], palette.B[i]}));
  // Starts at 17 because entries 1 to 16 are on the 0..1 scale already; a second division would
  // turn them almost black.
  for (int i = 17; i <= palette_colours; ++i) {
    palette.R[i] /= 255.0f;
    palette.G[i] /= 255.0f;
    palette.B[i] /= 255.0f;
  }
  for (int i = 1; i <= palette_colours; ++i)
    write_lines(lst, textio::fmt("(I4,3F6.3)", {i, palette.R[i], palette.G[i], palette.B[i]}));
  for (int k = 1; k <= contour_levels; ++k) {
    // Level 1 is -0.9375, level 16 is 0 and level 32 is 1.
    palette.levels[k] = -1.0f + static_cast<float>(k) / 16.0f;
    write_lines(lst, textio::fmt("(F6.3)", {palette.levels[k]}));
  }
  host::replace_file("RGB.LST", lst);
}

void list_elements(ElementList& list, int& count, const Arr1<Label, max_slots>& labels, int n) {
  list[1] = make_label("C");
  list[2] = make_label("H");
  list[3] = make_label("N");
  list[4] = make_label("O");
  list[5] = make_label("");
  count = 5;
  for (int i = 1; i <= n; ++i) {
    const Label& l = labels[i];
    // Digits and blanks sort below ':', so C12 gives the symbol C, while Cl1 gives Cl.
    const Label sym =
        l[1] >= ':' ? make_label(std::string{l[0], l[1]}) : make_label(std::string_view(&l[0], 1));
    bool known = false;
    for (int k = 1; k <= count && !known; ++k) known = list[k] == sym;
    if (known) continue;
    // With the list full the count stays, so the write below lands on the last entry and never
    // past it. A symbol pushed out this way counts as unknown when it comes again.
    if (count < max_element_colours) ++count;
    list[count] = sym;
  }
}

void read_element_colours(const ElementList& list, int count, char& drive, ColourNumbers& colours,
                          int highest) {
  // 0 stands for no record yet; the last loop turns what is left of it into 1.
  for (int k = 1; k <= max_element_colours; ++k) colours[k] = 0;
  drive = rot.drive;
  const std::string path = settings_file(rot.drive, "RASCOL.DEF");
  std::ifstream in(host::resolve(path), std::ios::binary);
  if (!in) {
    show_message("RASCOL.DEF is missing: element colours are the built-in ones.");
    for (int k = 1; k <= count; ++k) {
      const std::string_view key = label_text(list[k]);
      colours[k] = key == "C   "   ? 3
                   : key == "H   " ? 4
                   : key == "N   " ? 5
                   : key == "O   " ? 6
                                   : 2;
    }
    return;
  }
  textio::Reader reader(in);
  std::string record;
  while (reader.line(record) == textio::Rd::Ok) {
    if (textio::trimmed_length(record) == 0 || record.starts_with("REM")) continue;
    const Label key = make_label(record);
    int match = 0;
    // There is no early exit, so if a symbol stood in the list twice its last entry would get the
    // colour.
    for (int k = 1; k <= count; ++k)
      if (list[k] == key) match = k;
    if (match == 0) continue;
    std::string rest = record;
    // Blanks the symbol columns so that only the number is left to read: "Fe  12" becomes four
    // blanks and 12. The minimum keeps a record shorter than four characters within its length.
    rest.replace(0, std::min<size_t>(4, rest.size()), std::min<size_t>(4, rest.size()), ' ');
    int colour = 0;
    if (textio::list_read(rest, {&colour}) != textio::Rd::Ok) continue;
    // The colour number indexes the palette.
    if (colour < 1 || colour > highest) {
      show_message("RASCOL.DEF line " + std::to_string(reader.line_number()) + ": colour " +
                   std::to_string(colour) + " is not one of the palette's 1 to " +
                   std::to_string(highest) + ".");
      // Skipping keeps a valid number that an earlier record gave the same symbol.
      continue;
    }
    colours[match] = colour;
  }
  for (int k = 1; k <= count; ++k)
    if (colours[k] == 0) colours[k] = 1;
}

// Shade 8, near the middle, of group i: 1 gives 24. Group 13 takes its shade 0 instead, which is
// black.
int lincol_number(int i) { return i == 13 ? 208 : 16 * i + 8; }

NumberedColour numbered_colour(int n) {
  // Hue angles of the 16 groups; groups 0 and 13 are greys.
  constexpr int hue[16] = {0, 0, 30, 55, 90, 120, 150, 180, 205, 230, 270, 300, 330, 0, 20, 40};
  if (n < 0) n = 0;
  if (n > 255) n = 255;
  // For example 200 is group 12, shade 8.
  const int group = n / 16, shade = n % 16;
  const float light = static_cast<float>(shade) / 15.0f;  // 0 darkest .. 1 lightest
  if (group == 0 || group == 13) {
    const int v = static_cast<int>(255.0f * light + 0.5f);
    return {v, v, v};
  }
  // A full colour at mid shade, mixed towards black below it and towards white above it.
  const float h = static_cast<float>(hue[group]) / 60.0f;
  // The strength of the second channel, which rises and falls between the pure hues: hue 30 has h
  // = 0.5 and x = 0.5, so red 1 and green 0.5.
  const float x = 1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f);
  float r = 0, g = 0, b = 0;
  // Each case is a 60 degree sector and names its full and its partial channel; the third stays 0.
  switch (static_cast<int>(h)) {
  case 0: r = 1, g = x; break;
  case 1: r = x, g = 1; break;
  case 2: g = 1, b = x; break;
  case 3: g = x, b = 1; break;
  case 4: r = x, b = 1; break;
  default: r = 1, b = x; break;
  }
  // Both branches meet at c when light is 0.5, so the shades run on without a jump. At shade 0 a
  // full channel keeps 0.2 of its strength, 51; at shade 15 an empty one reaches 0.8, 204.
  auto level = [&](float c) {
    const float v =
        light < 0.5f ? c * (0.2f + 1.6f * light) : c + (1.0f - c) * (light - 0.5f) * 1.6f;
    return static_cast<int>(255.0f * std::min(1.0f, v) + 0.5f);
  };
  return {level(r), level(g), level(b)};
}

float text_grey(float r, float g, float b) {
  // The weights add up to 1 and follow the eye, which sees green as brightest: pure yellow gives
  // 0.886 and black text, pure blue 0.114 and white text.
  return 0.299f * r + 0.587f * g + 0.114f * b > 0.5f ? 0.0f : 1.0f;
}
