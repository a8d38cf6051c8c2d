/*
 * Holds the backend-independent half of a GUI toolkit: number display and parsing, resource
 * tables, dialog values, 2-D drawing, picture saving and start-up. Resources are registered by
 * number; a Dialog builds its values from such a table. Its puts store a value and then call
 * pushed, and its gets of field values call pull first, which keeps a backend's widgets in step.
 * Drawing calls convert graphics units to fractions of the target and append primitives to the
 * selected canvas, which save_image later encodes. init chooses a backend and stores it in one
 * global pointer that the() hands out.
 */
#include "platform/kit/kit.h"

#include "platform/kit/kit_impl.h"
#include "platform/textio/numbers.h"

#include <algorithm>   // std::clamp, std::max
#include <charconv>    // std::from_chars
#include <cmath>       // std::floor, std::log10, std::pow
#include <cstdio>      // std::snprintf, std::fprintf
#include <cstdlib>     // std::getenv, setenv
#include <sys/stat.h>  // chmod
#include <unistd.h>    // access, getuid

namespace kit {

namespace {

// The resource maps are function-local statics, built on first use, so a table registered from
// another file's static initialiser finds its map ready whatever the order of initialisation.
std::map<int, std::vector<MenuItem>>& menus() {
  static std::map<int, std::vector<MenuItem>> m;
  return m;
}
std::map<int, std::vector<ToolItem>>& toolbars() {
  static std::map<int, std::vector<ToolItem>> m;
  return m;
}
std::map<int, DialogDef>& dialogs() {
  static std::map<int, DialogDef> m;
  return m;
}
std::map<int, std::string>& strings() {
  static std::map<int, std::string> m;
  return m;
}

// The one running kit. init and init_script replace it, the() hands it out, and end_kit lets go of
// it at exit.
std::unique_ptr<Kit> g_kit;

// Strips spaces only; tabs and line ends stay. Text made of nothing but spaces gives an empty
// string.
std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// Shows a real with a display format such as "(F6.2)", "(E12.4)" or "(I5)"; a value that does
// not fit fills the field with asterisks, as the suite's fixed formats do.
std::string show_real(double v, std::string_view format) {
  // Brackets and blanks are dropped and letters raised, so "(f6.2)" is read as "F6.2": kind F,
  // width 6, 2 decimals. A missing width stays 0 and missing decimals stay -1, which the branches
  // below take as not given.
  std::string f;
  for (char c : format)
    if (c != '(' && c != ')' && c != ' ') f += static_cast<char>(std::toupper(c));
  int w = 0, d = -1;
  char kind = f.empty() ? 'G' : f[0];
  if (!f.empty()) {
    size_t dot = f.find('.');
    std::from_chars(f.data() + 1, f.data() + (dot == std::string::npos ? f.size() : dot), w);
    if (dot != std::string::npos) std::from_chars(f.data() + dot + 1, f.data() + f.size(), d);
  }
  // Output longer than the buffer is cut at 127 characters. Widths stay below 100, so a cut number
  // is still too long for its field and turns into asterisks in the F branch.
  char buf[128];
  if (kind == 'F' && w > 0 && w < 100 && d >= 0) {
    // "#" keeps the point of F6.0: 1000 shows as "1000.".
    std::snprintf(buf, sizeof buf, "%#*.*f", w, d, v);
    std::string s = buf;
    if (static_cast<int>(s.size()) > w) {
      // A leading zero gives way first: F3.2 shows 0.5 as ".50".
      size_t z = s.find("0.");
      // The zero goes only when it is the whole integer part: "-0.5" in F3.1 becomes "-.5", while
      // the "0." inside "10.00" follows a digit and stays, so F4.2 gives "****".
      if (z != std::string::npos && (z == 0 || s[z - 1] == '-')) s.erase(z, 1);
    }
    if (static_cast<int>(s.size()) > w) s.assign(w, '*');
    return s;
  }
  // The value is rounded to the nearest whole number first: 12.6 in I5 shows as 13 after three
  // blanks.
  if (kind == 'I' && w > 0 && w < 100) {
    std::snprintf(buf, sizeof buf, "%*lld", w, std::llround(v));
    std::string s = buf;
    if (static_cast<int>(s.size()) > w) s.assign(w, '*');
    return s;
  }
  if ((kind == 'E' || kind == 'D') && w > 0 && w < 100 && d >= 0) {
    std::snprintf(buf, sizeof buf, "%*.*E", w, d, v);
    return buf;
  }
  // Reached with an empty format, an unknown kind letter, or a width or decimal count that is
  // missing or out of range.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Text that cannot be read gives 0, so a caller cannot tell it from a typed zero; field_takes is
// the check that can.
double parse_real(std::string_view text) {
  // Read as a list-directed READ of the field's text does: the suite's one reader, which takes
  // a typed "nan" or "inf" for no value, as text that is no number.
  double v = 0;
  if (textio::list_read(trim(text), {&v}) != textio::Rd::Ok) return 0;
  return v;
}

int parse_int(std::string_view text) {
  std::string t = trim(text);
  // std::from_chars accepts a minus sign but no plus sign, so "+5" would fail without this.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  int v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // Text that does not start with an integer goes through the real reader and is rounded, halves
  // away from zero: ".5" gives 1.
  if (r.ec != std::errc()) return static_cast<int>(std::lround(parse_real(text)));
  return v;
}

}  // namespace

// --- Resources -------------------------------------------------------------------------------
void add_menu(int res, std::vector<MenuItem> items) { menus()[res] = std::move(items); }
void add_toolbar(int res, std::vector<ToolItem> items) { toolbars()[res] = std::move(items); }
void add_dialog(int res, DialogDef def) { dialogs()[res] = std::move(def); }
void add_string(int id, std::string text) { strings()[id] = std::move(text); }
std::string string(int id) {
  auto it = strings().find(id);
  return it == strings().end() ? std::string() : it->second;
}
// The pointer refers into the map, whose nodes do not move, so it stays valid while other numbers
// are added. Registering the same number again overwrites the object it points to.
const std::vector<MenuItem>* find_menu(int res) {
  auto it = menus().find(res);
  return it == menus().end() ? nullptr : &it->second;
}
const std::vector<ToolItem>* find_toolbar(int res) {
  auto it = toolbars().find(res);
  return it == toolbars().end() ? nullptr : &it->second;
}
// The numbers come out in ascending order, as the map keeps its keys sorted.
std::vector<int> dialog_resources() {
  std::vector<int> res;
  for (const auto& [r, def] : dialogs()) res.push_back(r);
  return res;
}
const DialogDef* find_dialog(int res) {
  auto it = dialogs().find(res);
  return it == dialogs().end() ? nullptr : &it->second;
}

namespace {
// Common start of the control builders below: they set the shared fields here and then add what
// their kind needs, leaving the rest at the defaults of Control.
Control make(Field kind, int id, std::string text, int box) {
  Control c;
  c.kind = kind;
  c.id = id;
  c.text = std::move(text);
  c.box = box;
  return c;
}
}  // namespace

Control label(int id, std::string text, int box) { return make(Field::Label, id, text, box); }
Control group_box(int id, std::string text, int box) { return make(Field::Group, id, text, box); }
Control real_field(int id, std::string text, std::string format, int box) {
  Control c = make(Field::Real, id, text, box);
  c.format = std::move(format);
  return c;
}
Control int_field(int id, std::string text, int box) { return make(Field::Integer, id, text, box); }
Control spin(int id, std::string text, int lo, int hi, int box) {
  Control c = make(Field::Spin, id, text, box);
  c.lo = lo, c.hi = hi;
  return c;
}
Control text_field(int id, std::string text, int width, int box) {
  Control c = make(Field::String, id, text, box);
  c.width = width;
  return c;
}
Control check_box(int id, std::string text, int box) { return make(Field::Check, id, text, box); }
Control radio(int id, std::string text, int group, int box) {
  Control c = make(Field::Radio, id, text, box);
  c.group = group;
  return c;
}
Control trackbar(int id, std::string text, int lo, int hi, int box) {
  Control c = make(Field::Track, id, text, box);
  c.lo = lo, c.hi = hi;
  return c;
}
Control choice(int id, std::string text, std::vector<std::string> items, int box) {
  Control c = make(Field::Choice, id, text, box);
  c.items = std::move(items);
  return c;
}
Control list_box(int id, std::string text, std::vector<std::string> items, int box) {
  Control c = make(Field::List, id, text, box);
  c.items = std::move(items);
  return c;
}
Control grid(int id, int rows, int cols, int box) {
  Control c = make(Field::Grid, id, "", box);
  c.rows = rows, c.cols = cols;
  return c;
}
Control button(int id, std::string text, bool is_default, int box) {
  Control c = make(Field::Button, id, text, box);
  c.is_default = is_default;
  return c;
}
// Tab controls lie directly in the dialog (box 0). The numbers in pages are looked up when a
// Dialog is built, so the page dialogs may be registered after this table but before the dialog is
// loaded.
Control tabs(int id, std::vector<std::string> titles, std::vector<int> pages) {
  Control c = make(Field::Tabs, id, "", 0);
  c.items = std::move(titles);
  c.pages = std::move(pages);
  return c;
}
// This and the next three modifiers take a control by value and return the changed copy, so they
// nest inside a table row: with_value(in_column(int_field(5, "Count"), 1), "3").
Control in_column(Control c, int column) {
  c.column = column;
  return c;
}
Control with_value(Control c, std::string value) {
  c.value = std::move(value);
  return c;
}
Control with_icon(Control c, std::string icon) {
  c.icon = std::move(icon);
  return c;
}
Control within(Control c, double lo, double hi) {
  c.least = lo, c.most = hi;
  return c;
}

namespace {
// Limits count for Real and Integer fields alone; on other kinds they are ignored. One finite
// bound is enough, the other side then staying open.
bool limited(const Control& c) {
  return (c.kind == Field::Real || c.kind == Field::Integer) &&
         (c.least != -HUGE_VAL || c.most != HUGE_VAL);
}
}  // namespace

// Meant for display: %g keeps six significant digits, so limits 0.5 and 10 read "0.5 to 10".
std::string limits(const Control& c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g to %g", c.least, c.most);
  return buf;
}

// The form of the text is tested before its value, then wholeness, then the range with both ends
// included. An Integer field within 1 to 10 takes "10" and refuses "11".
bool field_takes(const Control& c, std::string_view text) {
  if (!limited(c)) return true;
  const std::string t = trim(text);
  const bool form = c.kind == Field::Integer ? numbers::integer_form(t) : numbers::real_form(t);
  double v = 0;
  std::string item;
  if (!form || numbers::read_finite(t, {&v}, item) != numbers::Got::Ok) return false;
  if (c.kind == Field::Integer && v != std::floor(v)) return false;
  return v >= c.least && v <= c.most;
}
MenuItem item(int id, std::string text) {
  MenuItem m;
  m.id = id;
  m.text = std::move(text);
  return m;
}
// The id stays 0, as for a separator; the text and the children tell the two apart.
MenuItem popup(std::string text, std::vector<MenuItem> items) {
  MenuItem m;
  m.text = std::move(text);
  m.items = std::move(items);
  return m;
}
MenuItem separator() { return MenuItem(); }
ToolItem tool(int id, std::string label, std::string tip, std::string icon) {
  ToolItem t;
  t.id = id;
  t.label = std::move(label);
  t.tip = std::move(tip);
  t.icon = std::move(icon);
  return t;
}

// --- Dialog ----------------------------------------------------------------------------------
Dialog::Dialog(int res, const DialogDef& def) : caption_(def.caption), res_(res) {
  // Walks the dialog and then its tab pages breadth first, so one flat list of values serves them
  // all. Each Value points into the registered tables, which must therefore outlive the dialog and
  // stay unchanged while it exists.
  std::vector<const DialogDef*> todo{&def};
  // The loop goes by index because the list grows while it runs. The cap of 16 definitions ends
  // the walk when pages refer back to one another.
  for (size_t k = 0; k < todo.size() && k < 16; ++k) {
    for (const Control& c : todo[k]->controls) {
      Value v;
      v.def = &c;
      v.text = c.value;
      v.items = c.items;
      v.label = c.text;
      // One string per cell, row after row; put_cell and get_cell rely on this size and order.
      if (c.kind == Field::Grid) v.cells.assign(static_cast<size_t>(c.rows) * c.cols, "");
      // A Real field's starting text is put through its display format: "1.5" with F6.2 is held as
      // "1.50". An empty value stays empty instead of becoming a zero.
      if (c.kind == Field::Real && !c.value.empty())
        v.text = trim(show_real(parse_real(c.value), c.format));
      values_.push_back(std::move(v));
      if (c.kind == Field::Tabs)
        for (int page : c.pages)
          if (const DialogDef* p = find_dialog(page)) todo.push_back(p);
    }
  }
}
Dialog::~Dialog() = default;

// Returns the first match in table order, so with a repeated id the main dialog's control hides
// one on a tab page. The pointer is into values_ and would not survive an insertion there.
Dialog::Value* Dialog::find(int id) {
  for (Value& v : values_)
    if (v.def->id == id) return &v;
  return nullptr;
}

// Members are gathered across the dialog and its pages in table order, and that order gives the
// positions 1..n used by put_radio and get_radio. The result is empty when the id is unknown or is
// no radio button.
std::vector<Dialog::Value*> Dialog::radio_group(int id) {
  std::vector<Value*> group;
  Value* member = find(id);
  if (!member || member->def->kind != Field::Radio) return group;
  for (Value& v : values_)
    if (v.def->kind == Field::Radio && v.def->group == member->def->group) group.push_back(&v);
  return group;
}

void Dialog::put_real(int id, double v) {
  if (Value* f = find(id)) {
    if (limited(*f->def)) {
      // Brought within the limits as a spin's value is; its shown text must read back within
      // them too, so a value the format rounds beyond them (0.001 as F4.1) or fills with
      // asterisks (100 as F4.1) is shown in full.
      if (std::isnan(v)) return;
      // NaN has to be turned away before this step: comparisons with it are false, so std::clamp
      // would pass it through.
      v = std::clamp(v, f->def->least, f->def->most);
      std::string shown = trim(show_real(v, f->def->format));
      if (!field_takes(*f->def, shown)) {
        char buf[32];
        // Fifteen digits write 0.1 as "0.1"; seventeen would show 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.15g", v);
        shown = buf;
      }
      f->text = shown;
    } else {
      f->text = trim(show_real(v, f->def->format));
    }
    pushed(*f);
  }
}
double Dialog::get_real(int id) {
  Value* f = find(id);
  if (!f) return 0;
  pull(*f);
  return parse_real(f->text);
}
void Dialog::put_int(int id, int v) {
  if (Value* f = find(id)) {
    // Choice and List positions are not clamped here, as lo and hi belong to the Spin and Track
    // kinds.
    if (f->def->kind == Field::Spin || f->def->kind == Field::Track)
      v = std::clamp(v, f->def->lo, f->def->hi);
    // Fractional limits are moved inward to whole numbers before clamping: with limits 0.5 to 9.7,
    // 0 becomes 1 and 20 becomes 9. The clamp runs in double because an open side is infinite.
    if (limited(*f->def))
      v = static_cast<int>(std::clamp<double>(v, std::ceil(f->def->least), std::floor(f->def->most)));
    f->text = std::to_string(v);
    pushed(*f);
  }
}
int Dialog::get_int(int id) {
  Value* f = find(id);
  if (!f) return 0;
  pull(*f);
  return parse_int(f->text);
}
namespace {
// These kinds show a caption, kept in label. A check box or radio button holds its state "0" or
// "1" in text, so putting its caption must not touch that.
bool shows_label(Field k) {
  return k == Field::Label || k == Field::Group || k == Field::Button || k == Field::Check ||
         k == Field::Radio;
}
}  // namespace

// A text that the field refuses returns before pushed, so the backend gets no notice of it.
void Dialog::put_text(int id, std::string_view text) {
  if (Value* f = find(id)) {
    if (shows_label(f->def->kind)) {
      f->label = std::string(text);
    } else {
      if (!field_takes(*f->def, text)) return;  // refused: the field keeps its value
      f->text = std::string(text);
      // The length is cut after the text is stored and before pushed, so the widget receives the
      // shortened text.
      if (f->def->kind == Field::String && f->def->width > 0 &&
          static_cast<int>(f->text.size()) > f->def->width)
        f->text.resize(f->def->width);
    }
    pushed(*f);
  }
}
std::string Dialog::get_text(int id) {
  Value* f = find(id);
  if (!f) return {};
  if (shows_label(f->def->kind)) return f->label;
  pull(*f);
  return f->text;
}
void Dialog::put_check(int id, bool on) {
  if (Value* f = find(id)) {
    f->text = on ? "1" : "0";
    pushed(*f);
  }
}
bool Dialog::get_check(int id) {
  Value* f = find(id);
  if (!f) return false;
  pull(*f);
  return f->text == "1";
}
// Writes the whole group, so checking one button clears the others: choice 2 of three gives "0",
// "1", "0". A choice outside 1..n clears them all.
void Dialog::put_radio(int id, int choice) {
  auto group = radio_group(id);
  for (size_t k = 0; k < group.size(); ++k) {
    group[k]->text = static_cast<int>(k) + 1 == choice ? "1" : "0";
    pushed(*group[k]);
  }
}
int Dialog::get_radio(int id) {
  auto group = radio_group(id);
  for (size_t k = 0; k < group.size(); ++k) {
    // Each button is pulled just before it is tested, and the search stops at the first one found
    // checked.
    pull(*group[k]);
    if (group[k]->text == "1") return static_cast<int>(k) + 1;
  }
  return 0;
}
// The field's current position is left as it was; a caller that changes the list sets the new
// position with put_int.
void Dialog::put_items(int id, std::vector<std::string> items) {
  if (Value* f = find(id)) {
    f->items = std::move(items);
    pushed(*f);
  }
}
void Dialog::put_cell(int id, int row, int col, std::string_view text) {
  Value* f = find(id);
  if (!f || f->def->kind != Field::Grid || row < 1 || col < 1 || row > f->def->rows ||
      col > f->def->cols)
    return;
  // Rows lie one after another and counting starts at 1: row 2, column 3 of a grid four columns
  // wide is cell 1 * 4 + 2 = 6. The range test above keeps the index inside the array.
  f->cells[static_cast<size_t>(row - 1) * f->def->cols + (col - 1)] = std::string(text);
  pushed(*f);
}
std::string Dialog::get_cell(int id, int row, int col) {
  Value* f = find(id);
  if (!f || f->def->kind != Field::Grid || row < 1 || col < 1 || row > f->def->rows ||
      col > f->def->cols)
    return {};
  pull(*f);
  return f->cells[static_cast<size_t>(row - 1) * f->def->cols + (col - 1)];
}
void Dialog::enable(int id, bool on) {
  if (Value* f = find(id)) {
    f->enabled = on;
    pushed(*f);
  }
}
void Dialog::colour(int id, int r, int g, int b) {
  if (Value* f = find(id)) {
    // Clamping keeps a component from spilling into its neighbour's byte: 300, 0, 16 is stored as
    // 0xFF0010. The result is not negative, so it cannot be mistaken for the default marker -1.
    f->colour =
        (std::clamp(r, 0, 255) << 16) | (std::clamp(g, 0, 255) << 8) | std::clamp(b, 0, 255);
    pushed(*f);
  }
}
void Dialog::set_caption(std::string_view caption) {
  caption_ = std::string(caption);
  caption_changed();
}
// The public calls are not virtual; a backend supplies show_impl and hide_impl.
int Dialog::show(Show mode) { return show_impl(mode); }
void Dialog::hide() { hide_impl(); }

// --- Kit -------------------------------------------------------------------------------------
Kit::Kit() : impl_(std::make_unique<Impl>()) {}
Kit::~Kit() = default;

void Kit::set_units(float x0, float y0, float x1, float y1) {
  // fx and fy divide by these spans, so an empty range is ignored and the earlier units stay. A
  // reversed range is accepted and flips the axis.
  if (x1 == x0 || y1 == y0) return;
  impl_->ux0 = x0, impl_->uy0 = y0, impl_->ux1 = x1, impl_->uy1 = y1;
}

// The choice stays in force for later gl_text calls until this is called again.
void Kit::gl_text_font(std::string_view family, int justify) {
  std::string f(family);
  // The suite asks for "ARIAL"; a sans family of the host stands in for it.
  if (f.empty() || f == "ARIAL" || f == "Arial") f = "DejaVu Sans";
  impl_->font_family = QString::fromStdString(f);
  impl_->justify = justify;
}
void Kit::gl_text(std::string_view text) {
  gl_outline_text(impl_->font_family, impl_->justify,
                  QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

namespace {
// Maps graphics units to fractions of the target: with x units from 0 to 200, 50 becomes 0.25.
// Primitives store fractions, so a later set_units does not move what is already drawn.
float fx(const Kit::Impl& k, float x) { return (x - k.ux0) / (k.ux1 - k.ux0); }
float fy(const Kit::Impl& k, float y) { return (y - k.uy0) / (k.uy1 - k.uy0); }
}  // namespace

// Drops both the recorded primitives and the pixels of the selected target, and clears its gl
// mark. The colour, line width, pen position and units belong to the kit and are kept.
void Kit::clear(Rgb background) {
  Canvas& c = impl_->canvas(impl_->selected);
  c.prims.clear();
  c.pixels = QImage();
  c.gl = false;
  c.background = background;
}
void Kit::colour(Rgb c) { impl_->colour = c; }
void Kit::line_width(float w) { impl_->width = w > 0 ? w : 1; }
// The pen is kept in graphics units and converted when a line is drawn, so after a change of units
// the same pen position means another place.
void Kit::move_to(float x, float y) { impl_->cur_x = x, impl_->cur_y = y; }
void Kit::line_to(float x, float y) {
  Impl& k = *impl_;
  Prim p;
  p.kind = Prim::Line;
  p.x0 = fx(k, k.cur_x), p.y0 = fy(k, k.cur_y), p.x1 = fx(k, x), p.y1 = fy(k, y);
  p.colour = k.colour, p.width = k.width;
  k.canvas(k.selected).prims.push_back(p);
  // The end becomes the new pen position, so successive calls draw a connected path.
  k.cur_x = x, k.cur_y = y;
}
void Kit::circle(float x, float y, float r, bool filled) {
  Impl& k = *impl_;
  Prim p;
  p.kind = Prim::Circle;
  // The radius travels in x1 as a fraction of the target's width: 5 in units 0 to 200 is 0.025.
  // The absolute value keeps it positive on a reversed axis.
  p.x0 = fx(k, x), p.y0 = fy(k, y), p.x1 = r / std::abs(k.ux1 - k.ux0);
  p.filled = filled, p.colour = k.colour, p.width = k.width;
  k.canvas(k.selected).prims.push_back(p);
}
void Kit::rectangle(float x0, float y0, float x1, float y1, bool filled) {
  Impl& k = *impl_;
  Prim p;
  p.kind = Prim::Rect;
  p.x0 = fx(k, x0), p.y0 = fy(k, y0), p.x1 = fx(k, x1), p.y1 = fy(k, y1);
  p.filled = filled, p.colour = k.colour, p.width = k.width;
  k.canvas(k.selected).prims.push_back(p);
}
void Kit::text(float x, float y, std::string_view s, float height, int justify) {
  Impl& k = *impl_;
  Prim p;
  p.kind = Prim::Text;
  p.x0 = fx(k, x), p.y0 = fy(k, y);
  // The height is a fraction of the target's height; zero or a negative height is stored as 0, the
  // mark for the default size.
  p.height = height > 0 ? height / std::abs(k.uy1 - k.uy0) : 0;
  p.text = std::string(s);
  p.justify = std::clamp(justify, 0, 2);
  p.colour = k.colour;
  k.canvas(k.selected).prims.push_back(p);
}

namespace {
// A tick step of 1, 2 or 5 times a power of ten giving about `want` intervals.
double nice_step(double span, int want) {
  if (span <= 0) return 1;
  // For a span of 100 and 6 intervals, raw is 16.67, p is 10 and m is 1.67, which picks 2 and
  // gives a step of 20, that is 5 intervals.
  double raw = span / want;
  double p = std::pow(10.0, std::floor(std::log10(raw)));
  double m = raw / p;
  return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * p;
}
std::string tick_text(double v, double step) {
  if (std::abs(v) < step * 1e-6) v = 0;  // no "-0.0" from an accumulated step
  char buf[64];
  // Just enough decimals to tell neighbouring ticks apart: step 0.5 needs 1, step 0.02 needs 2.
  // The small subtraction stops rounding noise in the logarithm from adding a digit for steps such
  // as 0.1.
  int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 8), v);
  std::string s = buf;
  if (s == "-0") s = "0";
  return s;
}
}  // namespace

void Kit::plot(const Plot& p) {
  // Drawn in fractions of the target, whatever the program's units are.
  Impl& k = *impl_;
  // Units and colour are put back at the end. The pen is left where the plot last drew, so a
  // caller calls move_to before drawing on. Lines use the width already set.
  const float sx0 = k.ux0, sy0 = k.uy0, sx1 = k.ux1, sy1 = k.uy1;
  const Rgb scol = k.colour;
  set_units(0, 0, 1, 1);
  const double L = p.left, B = p.bottom, R = p.right, T = p.top;
  // A range of zero length counts as 1, so the mappings below do not divide by zero.
  const double dx = p.x1 - p.x0 == 0 ? 1 : p.x1 - p.x0;
  const double dy = p.y1 - p.y0 == 0 ? 1 : p.y1 - p.y0;
  // A backward axis needs no special case: with x0 = 10, x1 = 0 and a region from 0.1 to 0.9, x =
  // 7.5 gives -2.5 / -10 = 0.25 and lands at 0.3.
  auto X = [&](double x) { return static_cast<float>(L + (x - p.x0) / dx * (R - L)); };
  auto Y = [&](double y) { return static_cast<float>(B + (y - p.y0) / dy * (T - B)); };
  colour({0, 0, 0});
  move_to(L, B), line_to(R, B), line_to(R, T), line_to(L, T), line_to(L, B);
  const float th = 0.03f;
  if (p.ticks) {
    double xs = nice_step(std::abs(dx), 8), ys = nice_step(std::abs(dy), 6);
    double xlo = std::min(p.x0, p.x1), xhi = std::max(p.x0, p.x1);
    // Ticks start at the first multiple of the step inside the range: 3 to 47 has step 5 and ticks
    // 5 to 45. The tiny tolerances keep a tick that falls exactly on an end of the range.
    for (double v = std::ceil(xlo / xs - 1e-9) * xs; v <= xhi + xs * 1e-9; v += xs) {
      move_to(X(v), B), line_to(X(v), B + 0.015f);
      if (p.numbers) text(X(v), B - 0.04f, tick_text(v, xs), th, 1);
    }
    double ylo = std::min(p.y0, p.y1), yhi = std::max(p.y0, p.y1);
    for (double v = std::ceil(ylo / ys - 1e-9) * ys; v <= yhi + ys * 1e-9; v += ys) {
      move_to(L, Y(v)), line_to(L + 0.015f, Y(v));
      if (p.numbers) text(L - 0.01f, Y(v) - 0.01f, tick_text(v, ys), th, 2);
    }
  }
  if (!p.title.empty()) text(L, T + 0.03f, p.title, 0.04f);
  if (!p.x_title.empty()) text((L + R) / 2, B - 0.085f, p.x_title, th, 1);
  if (!p.y_title.empty()) text(0.01f, T + 0.01f, p.y_title, th);
  for (const Series& s : p.series) {
    colour(s.colour);
    size_t n = std::min(s.x.size(), s.y.size());
    // Lists of unequal length are read up to the shorter one.
    for (size_t i = 0; i < n; ++i) {
      float x = X(s.x[i]), y = Y(s.y[i]);
      if (x < L - 1e-4 || x > R + 1e-4) continue;
      // A point beyond the y range is moved to the frame's edge, while one beyond the x range was
      // skipped above with a little slack for float rounding.
      y = std::clamp(y, static_cast<float>(B), static_cast<float>(T));
      if (s.sticks) {
        // Sticks grow from y = 0, or from the nearest edge when 0 lies outside the range: with y
        // from 5 to 10 they start at the bottom.
        float base = std::clamp(Y(0), static_cast<float>(B), static_cast<float>(T));
        move_to(x, base), line_to(x, y);
      } else if (i == 0) {
        move_to(x, y);
      } else {
        line_to(x, y);
      }
    }
  }
  set_units(sx0, sy0, sx1, sy1);
  k.colour = scol;
}

bool Kit::save_image(std::string_view path, int jpeg_quality) {
  Impl& k = *impl_;
  Canvas& c = k.canvas(k.selected);
  // A grab hook, when set, supplies the target's current picture. A null image leaves the canvas
  // pixels as they were.
  if (k.grab) {
    QImage g = k.grab(k.selected);
    if (!g.isNull()) c.pixels = g;
  }
  std::string p(path);
  std::string target = host::target(p);
  std::string ext;
  // The extension is lowered, so ".PDF" and ".pdf" choose the same encoder. Names with another
  // extension or none go to encode_image.
  if (size_t dot = p.rfind('.'); dot != std::string::npos)
    for (char ch : p.substr(dot)) ext += static_cast<char>(std::tolower(ch));
  // The picture is made in memory and replaces the file through a temporary name, so a link
  // there is replaced, never written through, and a failed save leaves the old picture.
  QByteArray bytes;
  bool ok = false;
  if (ext == ".pdf") {
    ok = encode_pdf(c, bytes);
  } else if (ext == ".hgl") {
    bytes = QByteArray::fromStdString(c.hpgl());
    ok = true;
  } else {
    ok = encode_image(c.render(), target, jpeg_quality, bytes);
  }
  // The file is replaced only after encoding has succeeded.
  ok = ok && host::replace_file(target, std::string_view(bytes.constData(), bytes.size()));
  // The logged size is that of the rendered picture, for .pdf and .hgl as well, and the line is
  // written on failure too.
  QImage shown = c.render();
  log("saved " + std::string(path) + " " + std::to_string(shown.width()) + "x" +
      std::to_string(shown.height()) + (ok ? "" : " failed"));
  return ok;
}

// --- Helpers ---------------------------------------------------------------------------------
std::string icon_path(std::string_view icon) {
  return host::resolve(host::root() + "/vurnel/PALDIR/icons/" + std::string(icon));
}
std::string icon_line(int res, int id, std::string_view icon, bool shown) {
  return "dialog " + std::to_string(res) + " icon " + std::to_string(id) + " " + std::string(icon) +
         (shown ? "" : " missing");
}

const char* icon_name(Icon i) {
  // Without a default label a compiler can warn when an enumerator is added here; the final return
  // serves a value outside the enumeration.
  switch (i) {
  case Icon::None: return "none";
  case Icon::Info: return "info";
  case Icon::Warning: return "warning";
  case Icon::Error: return "error";
  case Icon::Question: return "question";
  }
  return "none";
}
const char* buttons_name(Buttons b) {
  switch (b) {
  case Buttons::Ok: return "ok";
  case Buttons::OkCancel: return "ok-cancel";
  case Buttons::YesNo: return "yes-no";
  case Buttons::YesNoCancel: return "yes-no-cancel";
  case Buttons::RetryCancel: return "retry-cancel";
  }
  return "ok";
}

std::string answer_name(int answer, Buttons buttons) {
  switch (answer) {
  case answer_cancel: return "cancel";
  case answer_ok:
    // answer_ok and answer_yes share the value 1, so the set of buttons decides the word. A
    // separate case for answer_yes would not compile.
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? "yes" : "ok";
  case answer_no: return "no";
  case answer_retry: return "retry";
  default: return std::to_string(answer);
  }
}

// A carriage return, alone or followed by a line feed, becomes one joiner: "a\r\nb" with " / "
// gives "a / b". A line feed on its own is copied.
std::string message_lines(std::string_view text, const char* joiner) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += joiner;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::vector<std::string>>> parse_filter(std::string_view f) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : f) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last part counts even without a closing bar.
  if (!cur.empty()) parts.push_back(cur);
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  // Parts are taken in pairs, so a description left without patterns is dropped.
  // "Text|*.txt;*.dat|" gives one pair with two patterns.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::vector<std::string> pats;
    std::string p;
    // The added semicolon flushes the last pattern through the same branch as the others; runs of
    // separators add no empty patterns.
    for (char c : parts[i + 1] + ";") {
      if (c == ';' || c == ' ') {
        if (!p.empty()) pats.push_back(p);
        p.clear();
      } else {
        p += c;
      }
    }
    out.emplace_back(parts[i], pats);
  }
  return out;
}

namespace {
bool wild_match(std::string_view pat, std::string_view s) {
  if (pat.empty()) return s.empty();
  if (pat[0] == '*') {
    // The star is tried against every length from nothing to the whole rest, so "*.XYZ" matches
    // "run.xyz" once it has taken "run".
    for (size_t i = 0; i <= s.size(); ++i)
      if (wild_match(pat.substr(1), s.substr(i))) return true;
    return false;
  }
  if (s.empty()) return false;
  if (pat[0] != '?' && std::tolower(static_cast<unsigned char>(pat[0])) !=
                           std::tolower(static_cast<unsigned char>(s[0])))
    return false;
  return wild_match(pat.substr(1), s.substr(1));
}
}  // namespace

bool filter_matches(std::string_view filter, std::string_view path) {
  // With no separator find_last_of gives npos, and adding 1 wraps to 0, so the whole path is taken
  // as the name.
  std::string_view name = path.substr(path.find_last_of("/\\") + 1);
  auto groups = parse_filter(filter);
  // A filter without a complete pair sets no restriction.
  if (groups.empty()) return true;
  for (auto& g : groups)
    for (auto& p : g.second)
      if (wild_match(p, name)) return true;
  return false;
}

void ensure_runtime_folder() {
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  // A variable naming a folder that is absent or not writable is treated like an unset one.
  if (rt && *rt && access(rt, W_OK) == 0) return;
  std::string dir = "/tmp/kit-runtime-" + std::to_string(getuid());
  host::make_folders(dir);
  chmod(dir.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

// --- Start -----------------------------------------------------------------------------------
namespace {
// At exit the kit is left standing: Qt and the GL drivers have destroyed statics of their own by
// then, and tearing the kit down on top of them would crash an ending program.
void end_kit() { (void)g_kit.release(); }
void end_at_exit() {
  // init may run more than once in a program; one registration is enough, as the handler looks at
  // g_kit when it runs.
  static bool registered = false;
  if (!registered) std::atexit(end_kit);
  registered = true;
}

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}
}  // namespace

void init(int argc, char** argv) {
  // Three cases follow: a named script starts the script backend; an empty value goes on to the
  // display test like an unset one, so Qt still starts when there is a display; and an empty value
  // silences the message given without one.
  const char* script_env = std::getenv("KIT_SCRIPT");
  const char* log_env = std::getenv("KIT_LOG");
  const std::string log = log_env ? log_env : "";
  const bool has_script = script_env != nullptr;
  const std::string script = has_script ? script_env : "";
  // The script, transcript and test steps are this program's: programs it starts must not
  // replay them. Each backend has read what it needs when this runs.
  struct Forget {
    ~Forget() {
      unsetenv("KIT_SCRIPT");
      unsetenv("KIT_LOG");
      unsetenv("KIT_TEST_MENU");
    }
  } forget;
  if (!script.empty()) {
    init_script(argc, argv, script, log);
    return;
  }
  // Without a display Qt would abort; code that reaches the kit in a headless run (a unit test
  // of a routine that also writes the status bar) gets the script backend on an empty script.
  // A program started that way ends at its first wait, so it says why, unless KIT_SCRIPT was
  // set (to an empty value) on purpose.
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  // Empty variables count as unset. QT_QPA_PLATFORM is accepted by itself because Qt has
  // platforms, such as offscreen, that need no display.
  if (!(x && *x) && !(wl && *wl) && !(qpa && *qpa)) {
    if (!has_script) {
      std::fprintf(stderr, "kit: no display: set DISPLAY or KIT_SCRIPT\n");
      std::fflush(stderr);
    }
    init_script(argc, argv, "", log);
    return;
  }
  // QApplication keeps a reference to the argument count for its whole life, so the count lives in
  // a static and not in the parameter.
  static int s_argc = 0;
  s_argc = argc;
  // The old kit is destroyed before the new one is made; a plain assignment would build the new
  // one first, and Qt allows one application object at a time.
  g_kit.reset();
  g_kit = make_qt_kit(s_argc, argv);
  end_at_exit();
  g_kit->args_ = arguments(argc, argv);
}

// Does not look at or clear the KIT_ variables itself; init does that around its own calls.
void init_script(int argc, char** argv, const std::string& script, const std::string& log) {
  static int s_argc = 0;
  s_argc = argc;
  g_kit.reset();
  g_kit = make_script_kit(s_argc, argv, script, log);
  end_at_exit();
  g_kit->args_ = arguments(argc, argv);
}

Kit& the() {
  if (!g_kit) {
    // The stand-alone argument list is static because the backend may hold on to argv, writable
    // because argv is not const, and closed by a null pointer as a real one is.
    static char name[] = "kit";
    static char* none[] = {name, nullptr};
    init(1, none);
  }
  return *g_kit;
}

}  // namespace kit
