#pragma once
// The GUI kit of the suite's graphical programs: one main window with menus, a toolbar and a
// status bar, an OpenGL area, dialogs and message boxes built from tables, file dialogs, a 2-D
// drawing surface with plots, picture files, and program runs that keep the window painting.
// Two backends: Qt (a real window) and a script backend (no X: events and answers come from the
// file named by KIT_SCRIPT, everything shown goes to the transcript named by KIT_LOG).
#include "platform/host/host.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// --- Events ----------------------------------------------------------------------------------
// Message kinds keep the programs' numbering: 1 key, 2 menu or toolbar item, 4 button down,
// 5 button up, 6 move, 7 expose, 8 resize, 9 close; 10 and 11 come from modeless dialogs.
enum class Ev {
  None = 0,
  Key = 1,
  Command = 2,
  MouseDown = 4,
  MouseUp = 5,
  MouseMove = 6,
  Expose = 7,
  Resize = 8,
  Close = 9,
  DlgField = 10,
  DlgButton = 11,
};
// id: the key code, the button number, the item identifier, or the dialog control.
// x, y: the cursor in graphics units (see set_units; by default 0..1 from the left and bottom).
// dialog: the dialog resource of DlgField and DlgButton.
struct Event {
  Ev kind = Ev::None;
  int id = 0;
  float x = 0, y = 0;
  int dialog = 0;
};

// Key codes: printable characters arrive as their character codes.
constexpr int key_esc = 27;
constexpr int key_up = 258, key_down = 259, key_right = 260, key_left = 261;
constexpr int key_shift = 4, key_ctrl = 8;  // added to a cursor key held with Shift or Ctrl
constexpr int key_page_up = 262, key_page_down = 263, key_home = 266, key_end = 267;
// Mouse buttons.
constexpr int button_left = 1, button_middle = 2, button_right = 3;

// --- Resources: tables registered once at start-up, installed by number -----------------------
// A menu item; an item with children is a popup; id 0 with empty text is a separator.
struct MenuItem {
  int id = 0;
  std::string text;  // "&" marks the mnemonic
  std::vector<MenuItem> items;
  bool enabled = true;
  bool checked = false;
};
// A toolbar button; id 0 is a separator. icon: an image file under the suite root's
// vurnel/PALDIR/icons folder, or empty for a text button showing `label`.
struct ToolItem {
  int id = 0;
  std::string label;
  std::string tip;
  std::string icon;
};

enum class Field {
  Label,    // static text
  Group,    // group box: holds the controls whose `box` names it
  Real,     // edit field of a real, shown with `format` such as "(F6.2)"
  Integer,  // edit field of an integer
  Spin,     // integer with arrows, range lo..hi
  String,   // edit field of text, at most `width` characters (0 = any)
  Check,    // check box
  Radio,    // radio button; buttons with the same `group` form one group in table order
  Track,    // trackbar, range lo..hi
  Choice,   // drop-down menu of `items`, answer 1..n (0 none)
  List,     // list box of `items`, answer 1..n (0 none)
  Grid,     // table of `rows` x `cols` text cells
  Button,   // push button: closes a modal dialog, gives DlgButton from a modeless one
  Tabs,     // tab control whose pages are the dialogs listed in `pages`
};
struct Control {
  Field kind = Field::Label;
  int id = 0;
  std::string text;                // label, caption of the box or button, or the field's own label
  int box = 0;                     // id of the Group it lies in, 0 for the dialog itself
  int column = 0;                  // column of the dialog (or of its box) the control goes into
  std::string format;              // Real: the display format
  int lo = 0, hi = 100;            // Spin and Track range
  // Real and Integer fields: the values the field takes (see `within`); none beyond any number.
  double least = -HUGE_VAL, most = HUGE_VAL;
  int width = 0;                   // String: longest text
  int group = 0;                   // Radio: group key
  std::vector<std::string> items;  // Choice and List entries; Tabs page titles
  std::vector<int> pages;          // Tabs: dialog resources of the pages
  int rows = 0, cols = 0;          // Grid size
  std::string value;               // initial value as text ("1" checks a box or a radio)
  bool is_default = false;         // Button: the default button
  std::string icon;  // Radio or Button: a picture under vurnel/PALDIR/icons shown with the text
};
// Rows of the tables (designated initialisers would leave -Wextra warnings in every program).
Control label(int id, std::string text, int box = 0);
Control group_box(int id, std::string text, int box = 0);
Control real_field(int id, std::string text, std::string format, int box = 0);
Control int_field(int id, std::string text, int box = 0);
Control spin(int id, std::string text, int lo, int hi, int box = 0);
Control text_field(int id, std::string text, int width = 0, int box = 0);
Control check_box(int id, std::string text, int box = 0);
Control radio(int id, std::string text, int group, int box = 0);
Control trackbar(int id, std::string text, int lo, int hi, int box = 0);
Control choice(int id, std::string text, std::vector<std::string> items = {}, int box = 0);
Control list_box(int id, std::string text, std::vector<std::string> items = {}, int box = 0);
Control grid(int id, int rows, int cols, int box = 0);
Control button(int id, std::string text, bool is_default = false, int box = 0);
Control tabs(int id, std::vector<std::string> titles, std::vector<int> pages);
Control in_column(Control c, int column);          // the control in another column
Control with_value(Control c, std::string value);  // its initial value ("1" checks)
Control with_icon(Control c, std::string icon);    // a picture on a radio button or button
// A Real or Integer field that takes only numbers from lo to hi, as a spin keeps to its range:
// a value the program puts is brought within them, and typed text that is no such number (a
// number beyond them, nan, letters) is refused, the field keeping the value it held.
Control within(Control c, double lo, double hi);
// Whether the field takes `text` as its value: any text when it has no limits; with them, a
// finite number (for an Integer field a whole one) from its least to its most value.
bool field_takes(const Control& c, std::string_view text);
MenuItem item(int id, std::string text);
MenuItem popup(std::string text, std::vector<MenuItem> items);
MenuItem separator();
ToolItem tool(int id, std::string label, std::string tip = {}, std::string icon = {});

struct DialogDef {
  std::string caption;
  std::vector<Control> controls;
};

void add_menu(int res, std::vector<MenuItem> items);
void add_toolbar(int res, std::vector<ToolItem> items);
void add_dialog(int res, DialogDef def);
void add_string(int id, std::string text);
std::string string(int id);  // empty when not registered

// --- Dialogs ---------------------------------------------------------------------------------
// A dialog loaded from its table; controls of tab pages are reached by their ids as well.
// Puts and gets with an unknown id do nothing and give 0 or "".
class Dialog {
public:
  virtual ~Dialog();
  int resource() const { return res_; }

  void put_real(int id, double v);  // shown with the control's format
  double get_real(int id);          // 0 when the text holds no number
  void put_int(int id, int v);      // Integer, Spin, Track, Choice and List fields
  int get_int(int id);
  // A field's text, or the shown text of a label, group box, button, check box or radio button.
  void put_text(int id, std::string_view text);
  std::string get_text(int id);
  void put_check(int id, bool on);
  bool get_check(int id);
  void put_radio(int id, int choice);  // id: any button of the group; choice 1..n, 0 none
  int get_radio(int id);               // checked position 1..n, 0 none
  void put_items(int id, std::vector<std::string> items);          // Choice and List entries
  void put_cell(int id, int row, int col, std::string_view text);  // Grid, from 1
  std::string get_cell(int id, int row, int col);
  void enable(int id, bool on);
  void colour(int id, int r, int g, int b);  // background of a field
  void set_caption(std::string_view caption);

  enum class Show { Modal, Modeless, SemiModeless };
  // Modal: waits until a push button or the close box ends the dialog and returns the exit
  // button (the close box gives 2, Cancel). Modeless and SemiModeless return 0 at once; their
  // buttons and changed fields come through wait_event, and SemiModeless also blocks input to
  // the main window until the dialog is hidden or destroyed.
  int show(Show mode = Show::Modal);
  void hide();
  int exit_button() const { return exit_; }  // last button that closed or pressed it

  // Backend side: the values live here; a backend mirrors them into its widgets.
  struct Value {
    const Control* def = nullptr;
    std::string text;   // Real/Integer/String/Check("0"/"1")/Radio/Track/Choice/List as text
    std::string label;  // the shown text of a Label, Group, Button, Check or Radio
    std::vector<std::string> items;
    std::vector<std::string> cells;
    bool enabled = true;
    int colour = -1;  // background as 0xRRGGBB, -1 for the default
  };

protected:
  Dialog(int res, const DialogDef& def);
  virtual int show_impl(Show mode) = 0;
  virtual void hide_impl() {}
  virtual void pushed(Value&) {}  // a value changed by the program: update the widget
  virtual void pull(Value&) {}    // about to be read: take the widget's state
  virtual void caption_changed() {}
  Value* find(int id);
  std::vector<Value*> radio_group(int id);
  std::vector<Value> values_;
  std::string caption_;
  int res_ = 0;
  int exit_ = 0;
  friend class DialogAccess;
};

// --- Message boxes ---------------------------------------------------------------------------
enum class Icon { None, Info, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
// Answers: the exit button of a message box or dialog.
constexpr int answer_cancel = 0, answer_ok = 1, answer_yes = 1, answer_no = 2, answer_retry = 3;

// --- Graphics targets ------------------------------------------------------------------------
struct Rgb {
  int r = 0, g = 0, b = 0;
};
// A drawing target: the main window (0), a child window or an off-screen bitmap.
using Target = int;
constexpr Target main_window = 0;

// A presentation-graphics plot drawn into a region of the current 2-D target.
struct Series {
  std::vector<double> x, y;
  bool sticks = false;  // vertical lines from the x axis instead of a joined curve
  Rgb colour{0, 0, 0};
};
struct Plot {
  std::string title, x_title, y_title;
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;  // axis ranges (x1 < x0 runs the axis backwards)
  double left = 0.1, bottom = 0.1, right = 0.9, top = 0.9;  // region, fractions of the target
  bool ticks = true, numbers = true;
  std::vector<Series> series;
};

// --- The kit ---------------------------------------------------------------------------------
struct Size {
  int w = 0, h = 0;
};

class Kit {
public:
  virtual ~Kit();

  // Window: opened once; size of the client (drawing) area; caption.
  // keep_above: the window stays above the other windows of the desktop.
  virtual void open_window(int width, int height, std::string_view caption,
                           bool keep_above = false) = 0;
  virtual void set_caption(std::string_view caption) = 0;
  virtual Size window_size() = 0;
  virtual void close_window() = 0;

  // Menu and toolbar by resource number (toolbar 0 removes it); item states and texts by
  // identifier, unknown identifiers are ignored. Only the program sets check marks.
  virtual void install_menu(int res) = 0;
  virtual void install_toolbar(int res) = 0;
  virtual void set_item_enabled(int id, bool on) = 0;
  virtual void set_item_checked(int id, bool on) = 0;
  virtual void set_item_text(int id, std::string_view text) = 0;

  // Status bar: part widths in ten-thousandths of the window width; parts counted from 1.
  virtual void status_parts(const std::vector<int>& widths) = 0;
  virtual void status(int part, std::string_view text) = 0;

  // Events: wait blocks (and keeps painting); peek returns Ev::None when nothing waits.
  virtual Event wait_event() = 0;
  virtual Event peek_event() = 0;
  // Button releases and moves are delivered only while tracking is on.
  virtual void track_pointer(bool on) = 0;
  // Called before a full frame: waits (a second at most) until the main window is first on
  // screen and drops the exposes and resizes already queued, which the frame drawn next serves.
  virtual void settle_redraws() {}
  // DlgField events for changed fields of modeless dialogs only while this is on.
  virtual void dialog_field_events(bool on) = 0;
  // Graphics units of the cursor and of 2-D drawing: (x0, y0) the lower left corner.
  void set_units(float x0, float y0, float x1, float y1);
  // Waits n hundredths of a second; the window keeps painting, arriving input stays queued.
  virtual void wait(int hundredths) = 0;

  // Dialogs, message boxes and file choices. A message's lines may be joined by '\r'.
  virtual std::unique_ptr<Dialog> load_dialog(int res) = 0;  // nullptr when not registered
  virtual int message(Icon icon, Buttons buttons, std::string_view text,
                      std::string_view title = " ", int default_button = 1) = 0;
  // filter: "description|pattern|..." pairs such as "Tavrek file .XYZ|*.XYZ|"; patterns
  // match without regard to case. Empty when cancelled. make_current: the chosen file's
  // folder becomes the current folder.
  virtual std::optional<std::string> open_file(std::string_view filter, std::string_view title,
                                               std::string_view proposed = {},
                                               bool make_current = false) = 0;
  virtual std::optional<std::string> save_file(std::string_view filter, std::string_view title,
                                               std::string_view proposed = {},
                                               bool make_current = false) = 0;
  virtual std::optional<std::string> choose_folder(std::string_view title,
                                                   std::string_view start = {}) = 0;
  int last_answer() const { return last_answer_; }  // exit button of the last box or dialog

  // Program arguments as given to init (argument 0 the program's path).
  const std::vector<std::string>& args() const { return args_; }
  // Operating-system family: 4 (the NT family, which the suite's command texts expect).
  int os_family() const { return 4; }

  // Runs a program. With wait, the window keeps painting and input is discarded until it
  // ends. hand_over starts the successor and ends this program (exit code 0), or reports
  // "Failed to execute program" and ends with exit code 2.
  virtual host::RunResult run(const std::vector<std::string>& argv,
                              host::RunOptions options = {}) = 0;
  [[noreturn]] virtual void hand_over(const std::vector<std::string>& argv) = 0;

  // Targets: child windows for plots (kept above the main window, their frame's corner at the
  // top left of its drawing area) and off-screen bitmaps of up to 5120 x 3840.
  virtual Target open_child(int width, int height, std::string_view caption) = 0;
  virtual Target create_bitmap(int width, int height) = 0;  // 0 when it cannot be made
  virtual void destroy(Target t) = 0;  // closes a child window or frees a bitmap
  // Selects the target of 2-D drawing and of save_image.
  virtual void select(Target t) = 0;

  // OpenGL 1.1 + GLU: bind makes the target's context current (double buffered on the
  // window); release ends the binding and, for a bitmap, keeps its pixels. swap shows the
  // frame on the window, in place of any 2-D drawing shown there (which is dropped).
  virtual bool gl_bind(Target t) = 0;
  virtual void gl_release() = 0;
  virtual void gl_swap() = 0;
  // Text at the origin of the current model-view matrix, in the x-y plane, one unit high;
  // justify 0 left, 1 centred, 2 right.
  void gl_text_font(std::string_view family, int justify = 0);
  void gl_text(std::string_view text);

  // 2-D drawing on the selected target, in graphics units.
  void clear(Rgb background = {255, 255, 255});
  void colour(Rgb c);
  void line_width(float w);
  void move_to(float x, float y);
  void line_to(float x, float y);
  void circle(float x, float y, float r, bool filled);
  void rectangle(float x0, float y0, float x1, float y1, bool filled);
  // Text on its baseline at y; height in graphics units, 0 for the default size. justify: x is
  // the text's left end (0), its middle (1) or its right end (2).
  void text(float x, float y, std::string_view s, float height = 0, int justify = 0);
  void plot(const Plot& p);
  virtual void update_target() = 0;  // shows 2-D drawing made on a window

  // Picture files of the selected target, by extension: .bmp .png .pcx .jpg (quality 1..100),
  // and of its 2-D drawing: .pdf .hgl (HP-GL/2). False when nothing could be written.
  bool save_image(std::string_view path, int jpeg_quality = 75);
  // Puts the selected target's picture on the clipboard.
  virtual void copy_to_clipboard() = 0;

  // Sounds the bell; the transcript gets "bell". bells() counts the bells rung so far (a test
  // tells a rung bell from a transcript line of that text).
  virtual void bell() = 0;
  int bells() const { return bells_; }

  // The transcript: one line for each thing shown, written to the file named by KIT_LOG.
  virtual void log(std::string_view line) = 0;

  struct Impl;  // state the backends share

protected:
  Kit();
  Impl& impl() { return *impl_; }
  std::vector<std::string> args_;
  int last_answer_ = 0;
  int bells_ = 0;
  std::unique_ptr<Impl> impl_;
  friend void init(int argc, char** argv);
  friend void init_script(int, char**, const std::string&, const std::string&);
};

// An animated GIF from picture files (any format the kit reads) in the order given: each frame
// reduced to a 256-colour palette with diffusion dithering and shown `delay` hundredths of a
// second, the whole looping for ever (NETSCAPE2.0, loop 0); frames of another size are scaled
// to the first one's. The file is written beside `out` and renamed over it, so a failure leaves
// no partial movie. False, with the reason in `problem`, when a frame cannot be read or the file
// cannot be written. Needs no started kit.
bool write_animated_gif(const std::vector<std::string>& frames, std::string_view out,
                        int delay = 10, std::string* problem = nullptr);

// Starts the kit: the script backend when KIT_SCRIPT names a script (its transcript goes to
// KIT_LOG), else Qt; with no display at all, the script backend on an empty script. A second
// start replaces the first kit. the() starts the kit this way when nobody did.
void init(int argc, char** argv);
// Starts the script backend on the given script and transcript, whatever the environment says.
void init_script(int argc, char** argv, const std::string& script, const std::string& log);
Kit& the();

}  // namespace kit
