// The script backend: no window and no X. OpenGL renders through EGL's surfaceless platform
// into framebuffer objects; QtGui runs on its offscreen platform for text and pictures. Events
// and the answers to dialogs, message boxes and file choices come from the script in order;
// everything shown goes to the transcript.
#include "platform/kit/kit_impl.h"
#include "platform/textio/textio.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <QGuiApplication>
#include <QImageReader>

#include <charconv>  // std::from_chars
#include <cmath>     // std::floor, std::abs
#include <cstdio>    // std::fprintf
#include <cstdlib>   // std::_Exit, std::getenv, setenv, unsetenv
#include <fstream>
#include <optional>
#include <sstream>

namespace kit {

namespace {

// EGL hands back a function pointer of its own type; the Fbo functions take this wrapper as their
// loader and expect a plain `void*`.
void* egl_proc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// One script line as the constructor stores it. Blank lines and comments are dropped before, so
// `words` holds at least one entry and `words[0]` can be read without a test.
struct Line {
  int no = 0;
  std::vector<std::string> words;
  std::string rest;  // the text after the first word, trimmed
};

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Walks submenus too. An item whose id is 0 is left out itself, but the items below it are still
// collected.
void collect_ids(const std::vector<MenuItem>& items, std::vector<int>& ids) {
  for (const MenuItem& m : items) {
    if (m.id) ids.push_back(m.id);
    collect_ids(m.items, ids);
  }
}

class ScriptKit;

// A dialog whose answers come from the script. While shown modeless it stands in the kit's list as
// a plain pointer, so the kit must outlive it and the destructor must take it out.
class ScriptDialog : public Dialog {
public:
  ScriptDialog(ScriptKit& kit, int res, const DialogDef& def) : Dialog(res, def), kit_(kit) {}
  ~ScriptDialog() override;
  int show_impl(Show mode) override;
  void hide_impl() override;
  // Sets one control as the user would. False means the script line itself is wrong, with the
  // reason in `why`, and both callers then stop the run; true also covers typed text that the
  // field refused.
  bool apply(const std::string& id_text, const std::string& value, std::string& why);

private:
  void log_icons();
  ScriptKit& kit_;
};

// The script is a list of lines read once, with `pos_` as the one cursor over it. Event waits,
// message boxes, file choices and modal dialogs all take their lines from that cursor, so the
// script must hold them in the order in which the program asks.
class ScriptKit : public Kit {
public:
  ScriptKit(int& argc, char** argv, const std::string& script, const std::string& log_path)
      : app_(argc, argv) {
    // The log opens before the script is read, so that a script that cannot be read is still
    // reported in the transcript.
    if (!log_path.empty()) log_.open(log_path, std::ios::out | std::ios::trunc);
    // An empty name is an empty script: the program gets Close at its first wait.
    std::ifstream in;
    if (!script.empty()) {
      in.open(script);
      if (!in) fail(0, "cannot read the script " + script);
    }
    std::string raw;
    int no = 0;
    while (std::getline(in, raw)) {
      ++no;
      // Lines with CR LF ends lose the CR, and tabs become blanks, because the searches below and
      // in value_after look for blanks alone.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      for (char& c : raw)
        if (c == '\t') c = ' ';
      std::istringstream ws(raw);
      Line l;
      l.no = no;
      std::string w;
      while (ws >> w) l.words.push_back(w);
      if (l.words.empty() || l.words[0][0] == '#') continue;
      // Only white space can stand before the first word, so the first match is the word itself.
      // For `set 12 a  b` the rest is `12 a  b`, with its inner blanks kept.
      size_t a = raw.find(l.words[0]) + l.words[0].size();
      size_t b = raw.find_first_not_of(' ', a);
      l.rest = b == std::string::npos ? "" : raw.substr(b);
      // A click is a press and a release at one place.
      if (l.words[0] == "click" && l.words.size() == 4) {
        // `click 1 10 20` becomes `down 1 10 20` and `up 1 10 20`, both with the number of the
        // source line. With pointer tracking off, next_event drops the `up` half. A click with
        // another count of words stays as it is and fails when an event is awaited.
        Line down = l, up = l;
        down.words[0] = "down";
        up.words[0] = "up";
        lines_.push_back(down);
        lines_.push_back(up);
        continue;
      }
      lines_.push_back(l);
    }
    // The hook holds `this`, so it may be called only while the kit lives.
    impl().grab = [this](Target t) { return grab(t); };
  }

  // The frame buffers need the context to be deleted, so this runs while the members are still
  // whole.
  ~ScriptKit() override { release_gl(); }

  // Writes the reason to the log and to stderr and ends the process with code 3. As it never
  // returns, callers use their values after a check without a further branch. std::_Exit flushes
  // no streams, hence the explicit flushes.
  [[noreturn]] void fail(int line, const std::string& why) {
    std::string m = line > 0 ? "script line " + std::to_string(line) + ": " + why : why;
    log("FAIL " + m);
    std::fprintf(stderr, "kit: %s\n", m.c_str());
    log_.flush();
    std::fflush(stderr);
    // No static destruction: the program stops where it stands, with its GUI objects alive.
    std::_Exit(3);
  }

  // --- Window, menus, status ---
  void open_window(int width, int height, std::string_view caption, bool) override {
    // The canvas size stands for the window: window_size reads it back and a `resize` line changes
    // it.
    Canvas& c = impl().canvas(main_window);
    c.w = width, c.h = height;
    log("window " + std::to_string(width) + "x" + std::to_string(height) + " " + quoted(caption));
  }
  void set_caption(std::string_view caption) override { log("caption " + quoted(caption)); }
  Size window_size() override {
    Canvas& c = impl().canvas(main_window);
    return {c.w, c.h};
  }
  void close_window() override { log("window closed"); }
  void install_menu(int res) override {
    // The ids are replaced, not added to, so that `known` follows the menu now installed. The
    // toolbar keeps its own list for the same reason.
    menu_ids_.clear();
    if (const auto* m = find_menu(res)) collect_ids(*m, menu_ids_);
    log("menu " + std::to_string(res));
  }
  void install_toolbar(int res) override {
    tool_ids_.clear();
    if (const auto* t = find_toolbar(res))
      for (const ToolItem& i : *t)
        if (i.id) tool_ids_.push_back(i.id);
    log("toolbar " + std::to_string(res));
  }
  // Changes to an item that is in neither the installed menu nor the toolbar leave no line in the
  // transcript.
  bool known(int id) const {
    return std::find(menu_ids_.begin(), menu_ids_.end(), id) != menu_ids_.end() ||
           std::find(tool_ids_.begin(), tool_ids_.end(), id) != tool_ids_.end();
  }
  void set_item_enabled(int id, bool on) override {
    if (known(id)) log("item " + std::to_string(id) + (on ? " enabled" : " disabled"));
  }
  void set_item_checked(int id, bool on) override {
    if (known(id)) log("item " + std::to_string(id) + (on ? " checked" : " unchecked"));
  }
  void set_item_text(int id, std::string_view text) override {
    if (known(id)) log("item " + std::to_string(id) + " text " + quoted(text));
  }
  void status_parts(const std::vector<int>& widths) override {
    std::string s = "status parts";
    for (int w : widths) s += " " + std::to_string(w);
    log(s);
    parts_ = static_cast<int>(widths.size());
  }
  void status(int part, std::string_view text) override {
    // Parts count from 1. Until status_parts has been called `parts_` is 0, and each text is
    // dropped.
    if (part < 1 || part > parts_) return;
    log("status " + std::to_string(part) + " " + quoted(text));
  }

  // --- Events ---
  Event wait_event() override {
    // Lines that give no event, such as `set` or an ignored `move`, are passed over here. The loop
    // ends because each such pass moves `pos_` on, and at the end of the script next_event returns
    // Close or stops the run.
    for (;;) {
      Event e;
      if (next_event(e, false)) return e;
    }
  }
  Event peek_event() override {
    Event e;
    // One peek takes at most one line, so a `set` line uses up a peek and the program sees an
    // empty event for it.
    if (next_event(e, true)) return e;
    return {};
  }
  void track_pointer(bool on) override { tracking_ = on; }
  void dialog_field_events(bool on) override { field_events_ = on; }
  void wait(int hundredths) override { log("wait " + std::to_string(hundredths)); }

  // Takes the next event line. False for an idle peek or a line that gives no event.
  bool next_event(Event& e, bool peeking) {
    if (idle_ > 0) {
      // Idle peeks find nothing; a blocking wait passes over them.
      if (peeking) {
        --idle_;
        return false;
      }
      idle_ = 0;
    }
    if (pos_ >= lines_.size()) {
      // The end of the script gives one Close. After that a blocking wait fails at once, while
      // peeks find nothing up to 100000 times; the next one fails, so that a program polling in a
      // loop does not hang the run.
      if (!closed_) {
        closed_ = true;
        log("event close (end of script)");
        e = {Ev::Close, 0, cx_, cy_, 0};
        return true;
      }
      if (!peeking || ++empty_peeks_ > 100000)
        fail(0, "the script has ended and the program still waits for events");
      return false;
    }
    const Line& l = lines_[pos_];
    const std::string& w = l.words[0];
    // Reads word `i` as a number; the columns passed to field_real count from 1. A missing or
    // unreadable word ends the run, so the result needs no check.
    auto num = [&](size_t i) -> double {
      if (i >= l.words.size()) fail(l.no, "'" + w + "' needs more values");
      const std::string& word = l.words[i];
      double v = 0;
      if (textio::field_real(word, 1, static_cast<int>(word.size()), v) != textio::Rd::Ok)
        fail(l.no, "'" + word + "' is not a number");
      return v;
    };
    auto integer = [&](size_t i) -> int {
      double v = num(i);
      // NaN fails the first comparison, since it differs from itself, and the limits turn away
      // infinity. What is left fits an int, so the cast is defined.
      if (v != std::floor(v) || v < -1e9 || v > 1e9)
        fail(l.no, "'" + l.words[i] + "' is not a whole number");
      return static_cast<int>(v);
    };
    auto coordinate = [&](size_t i) -> float {
      double v = num(i);
      // Written as a negated `<` so that NaN, for which each comparison is false, is refused too.
      if (!(std::abs(v) < 1e9)) fail(l.no, "'" + l.words[i] + "' is no position");
      return static_cast<float>(v);
    };
    auto pos_from = [&](size_t i) {
      // The position is optional and sticks: after `move 10 20`, a plain `down 1` is reported at
      // 10, 20. A single coordinate without its partner is not used.
      if (l.words.size() > i + 1) cx_ = coordinate(i), cy_ = coordinate(i + 1);
    };
    // The line counts as taken from here on, also when it gives no event. `l` stays valid, since
    // `lines_` does not change after the constructor.
    ++pos_;
    e = {};
    if (w == "key") {
      if (l.words.size() < 2) fail(l.no, "'key' needs a code");
      const std::string& k = l.words[1];
      // A single character that is no digit stands for its own code, anything else is read as a
      // number: `key a` gives 97, `key 13` gives 13, and `key 5` gives code 5, not the character
      // 5, which is `key 53`.
      int code = 0;
      if (k.size() == 1 && !std::isdigit(static_cast<unsigned char>(k[0])))
        code = static_cast<unsigned char>(k[0]);
      else
        code = integer(1);
      pos_from(2);
      e = {Ev::Key, code, cx_, cy_, 0};
    } else if (w == "down" || w == "up" || w == "move") {
      int button = 0;
      if (w == "move") {
        pos_from(1);
      } else {
        button = integer(1);
        pos_from(2);
      }
      // Without tracking the program hears presses only. The position was already taken above, so
      // an ignored `move` still sets the place of later events.
      if (w != "down" && !tracking_) {
        log("ignored " + w + " (pointer tracking off)");
        return false;
      }
      e = {w == "down" ? Ev::MouseDown
           : w == "up" ? Ev::MouseUp
                       : Ev::MouseMove,
           button, cx_, cy_, 0};
    } else if (w == "menu") {
      e = {Ev::Command, integer(1), cx_, cy_, 0};
    } else if (w == "expose") {
      e = {Ev::Expose, 0, cx_, cy_, 0};
    } else if (w == "resize") {
      Canvas& c = impl().canvas(main_window);
      c.w = integer(1), c.h = integer(2);
      if (c.w < 1 || c.h < 1 || c.w > 16384 || c.h > 16384) fail(l.no, "no window of that size");
      // If the main window is bound, its frame buffer is remade at the new size and bound at once,
      // because the program may go on drawing without another gl_bind. If it is not bound, the
      // next gl_bind does this.
      if (bound_ == main_window && make_current())
        if (Fbo* f = fbo_for(main_window)) f->bind(egl_proc);
      e = {Ev::Resize, 0, cx_, cy_, 0};
    } else if (w == "close" && l.words.size() > 1 && l.words[1] == "dialog") {
      // The close box of the modeless dialog shown last: it is gone, and the program hears
      // its Cancel button.
      ScriptDialog* d = current_modeless(l);
      // Button 2 is Cancel, as in a modal dialog. The pop below removes only the pointer; the
      // dialog object belongs to the program.
      DialogAccess::set_exit(*d, 2);
      e = {Ev::DlgButton, 2, cx_, cy_, d->resource()};
      modeless_.pop_back();
    } else if (w == "close") {
      e = {Ev::Close, 0, cx_, cy_, 0};
    } else if (w == "idle") {
      // This peek is the first of the idle ones.
      idle_ = peeking ? std::max(0, integer(1) - 1) : 0;
      // `idle 3` met by a peek uses up that peek and leaves `idle_` at 2 for the next two. Met by
      // a blocking wait it leaves 0 and the wait goes on to the next line.
      return false;
    } else if (w == "set") {
      ScriptDialog* d = current_modeless(l);
      std::string why;
      // Skips the words `set` and the control number, so the value is what follows them. The
      // program gets no event from the change; a `field` line in the script sends one.
      if (l.words.size() < 2 || !d->apply(l.words[1], value_after(l, 2), why)) fail(l.no, why);
      return false;
    } else if (w == "field" || w == "push") {
      ScriptDialog* d = current_modeless(l);
      int id = integer(1);
      // A `field` line reaches the program only after dialog_field_events(true), whereas `push`
      // does so regardless and also records the button as the dialog's exit.
      if (w == "field" && !field_events_) {
        log("ignored field " + std::to_string(id) + " (field messages off)");
        return false;
      }
      if (w == "push") DialogAccess::set_exit(*d, id);
      e = {w == "field" ? Ev::DlgField : Ev::DlgButton, id, cx_, cy_, d->resource()};
    } else {
      fail(l.no, "the program waits for an event, the script has '" + w + "'");
    }
    if (log_.is_open()) log("event " + w + (l.rest.empty() ? "" : " " + l.rest));
    return true;
  }

  // The last entry is the dialog that joined the list last. Showing a listed dialog again does not
  // move it to the end.
  ScriptDialog* current_modeless(const Line& l) {
    if (modeless_.empty()) fail(l.no, "'" + l.words[0] + "' but no modeless dialog is shown");
    return modeless_.back();
  }
  static std::string value_after(const Line& l, size_t word) {
    // The value is the rest of the line after `word` words, so texts may hold blanks.
    std::string rest = l.rest;
    // Each pass drops one word and the blanks after it: with `word` 2, `set 12 two words` has the
    // rest `12 two words` and gives `two words`. With `word` 1 nothing is dropped.
    for (size_t k = 1; k < word && !rest.empty(); ++k) {
      size_t sp = rest.find(' ');
      size_t next = sp == std::string::npos ? sp : rest.find_first_not_of(' ', sp);
      rest = next == std::string::npos ? "" : rest.substr(next);
    }
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    // One outer pair of quotes is taken off after the trailing blanks, so a quoted value can begin
    // or end with blanks.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
      rest = rest.substr(1, rest.size() - 2);
    return rest;
  }

  // The next line must be the answer `what`; an event or another answer fails the run.
  const Line& expect(const char* what, const std::string& shown) {
    // On a match the line is consumed and handed back for its further words; `shown` serves only
    // the failure texts. The reference stays valid because `lines_` is fixed by then.
    if (pos_ >= lines_.size())
      fail(0, std::string("the program shows ") + shown + ", the script has ended");
    const Line& l = lines_[pos_];
    if (l.words[0] != what)
      fail(l.no, "the program shows " + shown + ", the script has '" + l.words[0] + "'");
    ++pos_;
    return l;
  }
  // Looks without consuming, so that a modal dialog can examine a line and report it before it
  // calls skip_line. Null means the script has ended.
  const Line* next_line() { return pos_ < lines_.size() ? &lines_[pos_] : nullptr; }
  void skip_line() { ++pos_; }

  // --- Dialogs and boxes ---
  std::unique_ptr<Dialog> load_dialog(int res) override {
    const DialogDef* def = find_dialog(res);
    // An unknown dialog does not stop the run: it is logged and the caller gets null.
    if (!def) {
      log("dialog " + std::to_string(res) + " not registered");
      return nullptr;
    }
    return std::make_unique<ScriptDialog>(*this, res, *def);
  }
  void set_last_answer(int a) { last_answer_ = a; }
  std::vector<ScriptDialog*>& modeless() { return modeless_; }

  int message(Icon icon, Buttons buttons, std::string_view text, std::string_view title,
              int default_button) override {
    std::string shown = "message " + quoted(message_lines(text, " | "));
    const Line& l = expect("answer", "the " + shown);
    std::string a = l.words.size() > 1 ? l.words[1] : "";
    // An answer counts only if the box shown has that button. An unknown or missing word leaves
    // `allowed` false and ends the run below.
    int answer = -1;
    bool allowed = false;
    if (a == "ok")
      answer = answer_ok, allowed = buttons == Buttons::Ok || buttons == Buttons::OkCancel;
    if (a == "yes")
      answer = answer_yes, allowed = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
    if (a == "no")
      answer = answer_no, allowed = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
    if (a == "retry") answer = answer_retry, allowed = buttons == Buttons::RetryCancel;
    if (a == "cancel")
      answer = answer_cancel, allowed = buttons != Buttons::Ok && buttons != Buttons::YesNo;
    // `answer default` returns the caller's default_button as given, with no test against the
    // button set.
    if (a == "default") answer = default_button, allowed = true;
    if (!allowed)
      fail(l.no,
           "'" + a + "' is not a button of the " + shown + " (" + buttons_name(buttons) + ")");
    last_answer_ = answer;
    log("message " + std::string(icon_name(icon)) + " " + buttons_name(buttons) + " " +
        quoted(title) + " " + quoted(message_lines(text, " | ")) + " -> " +
        answer_name(answer, buttons));
    return answer;
  }

  std::optional<std::string> choose(const char* kind, std::string_view filter,
                                    std::string_view title, bool make_current, bool save = false) {
    // `kind` is also the first word the script line must have, so opening and saving both take a
    // `file` line; only the transcript tells them apart.
    std::string shown = (save ? "save " : "") + std::string(kind) + " dialog " + quoted(title);
    const Line& l = expect(kind, "the " + shown);
    std::string path = value_after(l, 1);
    // A line without a path means the same as `cancel`.
    if (path.empty() || path == "cancel") {
      last_answer_ = answer_cancel;
      log(shown + " -> cancel");
      return std::nullopt;
    }
    // The filter is tried on the path as the script has it, before the folder is put in front.
    // Whether the file exists is not looked at here.
    if (std::string(kind) != "folder" && !filter.empty() && !filter_matches(filter, path))
      fail(l.no, "'" + path + "' does not match the filter " + quoted(filter));
    std::string full = path;
    if (!full.empty() && full[0] != '/') full = host::current_folder() + "/" + full;
    if (make_current) {
      // `/data/a.out` gives the folder `/data`. For `/a.out` the cut leaves nothing, and the root
      // folder is used instead.
      std::string folder = std::string(kind) == "folder" ? full : full.substr(0, full.rfind('/'));
      host::change_folder(folder.empty() ? "/" : folder);
    }
    last_answer_ = answer_ok;
    log(shown + " -> " + full);
    return full;
  }
  std::optional<std::string> open_file(std::string_view filter, std::string_view title,
                                       std::string_view, bool make_current) override {
    return choose("file", filter, title, make_current);
  }
  std::optional<std::string> save_file(std::string_view filter, std::string_view title,
                                       std::string_view, bool make_current) override {
    return choose("file", filter, title, make_current, true);
  }
  std::optional<std::string> choose_folder(std::string_view title, std::string_view) override {
    return choose("folder", {}, title, false);
  }

  // --- Programs ---
  host::RunResult run(const std::vector<std::string>& argv, host::RunOptions options) override {
    std::string s = "run";
    if (options.wait) s += " wait";
    for (const auto& a : argv) s += " " + quoted(a);
    log(s);
    // The program is really started, also under a script. If the run reports a problem, the
    // warning box below takes an `answer` line from the script like any other message box.
    host::RunResult r = host::run(argv, options);
    if (options.wait || r.exit_code >= 0)  // waited for, or ended while it was watched
      log("run ended " + std::string(r.started ? "" : "not started ") +
          (r.timed_out ? "timed out " : "") + std::to_string(r.exit_code));
    // What went wrong with the run itself (its guard killed, say) is told, not only logged.
    if (!r.problem.empty()) message(Icon::Warning, Buttons::Ok, r.problem, " ", 1);
    return r;
  }
  [[noreturn]] void hand_over(const std::vector<std::string>& argv) override {
    std::string s = "hand over";
    for (const auto& a : argv) s += " " + quoted(a);
    log(s);
    log_.flush();
    // A failure is logged in the form of a message box already answered with ok, but it takes no
    // line from the script.
    host::hand_over(argv, [this](const std::string& m) {
      log("message error ok " + quoted(" ") + " " + quoted(m) + " -> ok");
      log_.flush();
      std::fprintf(stderr, "kit: %s\n", m.c_str());
    });
  }

  // --- Targets and GL ---
  Target open_child(int width, int height, std::string_view caption) override {
    Target t = impl().next_target++;
    Canvas& c = impl().canvas(t);
    c.w = width, c.h = height;
    log("child " + std::to_string(t) + " " + std::to_string(width) + "x" + std::to_string(height) +
        " " + quoted(caption));
    return t;
  }
  Target create_bitmap(int width, int height) override {
    // A refused size gives 0 and makes no canvas, so the caller has to test the result.
    if (width < 1 || height < 1 || width > 5120 || height > 3840) {
      log("bitmap " + std::to_string(width) + "x" + std::to_string(height) +
          " refused: at most 5120 x 3840");
      return 0;
    }
    Target t = impl().next_target++;
    Canvas& c = impl().canvas(t);
    c.w = width, c.h = height;
    bitmaps_.push_back(t);
    return t;
  }
  void destroy(Target t) override {
    if (t == main_window) return;
    // The order matters. A bound target is released first, so that `bound_` does not go on naming
    // it; the frame buffer goes while the context is current; the canvas goes last, because
    // gl_release still writes its pixels there.
    if (bound_ == t) gl_release();
    if (auto it = fbos_.find(t); it != fbos_.end()) {
      if (make_current()) it->second.destroy(egl_proc);
      fbos_.erase(it);
      restore_binding();
    }
    impl().canvases.erase(t);
    if (impl().selected == t) impl().selected = main_window;
  }
  // A target that no longer exists selects the main window.
  void select(Target t) override { impl().selected = impl().canvases.count(t) ? t : main_window; }

  bool start_egl() {
    if (ctx_ != EGL_NO_CONTEXT) return true;
    if (egl_failed_) return false;
    // Set before the attempt and cleared only at its end, so each early return leaves it true. A
    // failure is thus logged once, and later calls return false without trying again.
    egl_failed_ = true;
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_display)
      dpy_ = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy_ == EGL_NO_DISPLAY) dpy_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (dpy_ == EGL_NO_DISPLAY || !eglInitialize(dpy_, nullptr, nullptr)) {
      log("opengl unavailable: no EGL display");
      return false;
    }
    // The surfaceless platform offers its configs only to a request for pbuffer ones.
    const EGLint attrs[] = {EGL_SURFACE_TYPE,
                            EGL_PBUFFER_BIT,
                            EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_BIT,
                            EGL_RED_SIZE,
                            8,
                            EGL_GREEN_SIZE,
                            8,
                            EGL_BLUE_SIZE,
                            8,
                            EGL_DEPTH_SIZE,
                            24,
                            EGL_NONE};
    EGLConfig cfg;
    EGLint n = 0;
    // eglChooseConfig can succeed with no match, hence the test of `n`. The API must be bound
    // before the context is made, as EGL otherwise makes one for OpenGL ES.
    if (!eglChooseConfig(dpy_, attrs, &cfg, 1, &n) || n < 1 || !eglBindAPI(EGL_OPENGL_API)) {
      log("opengl unavailable: no EGL config");
      return false;
    }
    ctx_ = eglCreateContext(dpy_, cfg, EGL_NO_CONTEXT, nullptr);
    if (ctx_ == EGL_NO_CONTEXT) {
      log("opengl unavailable: no EGL context");
      return false;
    }
    egl_failed_ = false;
    return true;
  }
  // Binds the frame buffer object of the bound target again, or none.
  void restore_binding() {
    if (auto b = fbos_.find(bound_); b != fbos_.end())
      b->second.bind(egl_proc);
    else
      Fbo::unbind(egl_proc);
  }
  // Starts EGL on first use. The context is made current without a surface, so drawing needs one
  // of the frame buffers bound.
  bool make_current() {
    return start_egl() && eglMakeCurrent(dpy_, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx_);
  }
  // Frame buffers are deleted under a current context, which is then let go before it is
  // destroyed. Resetting `ctx_` makes a second call do nothing.
  void release_gl() {
    if (ctx_ == EGL_NO_CONTEXT) return;
    if (make_current())
      for (auto& [t, f] : fbos_) f.destroy(egl_proc);
    fbos_.clear();
    eglMakeCurrent(dpy_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(dpy_, ctx_);
    eglTerminate(dpy_);
    ctx_ = EGL_NO_CONTEXT;
  }
  // Gives the target's frame buffer at the size of its canvas and needs a current context. A
  // canvas without a size becomes 800 x 600. If the size has changed, the buffer is remade and its
  // picture is lost; if it cannot be made, no entry stays behind.
  Fbo* fbo_for(Target t) {
    Canvas& c = impl().canvas(t);
    if (c.w < 1 || c.h < 1) c.w = 800, c.h = 600;
    Fbo& f = fbos_[t];
    if (f.fb && (f.w != c.w || f.h != c.h)) f.destroy(egl_proc);
    if (!f.fb && !f.create(egl_proc, c.w, c.h)) {
      fbos_.erase(t);
      return nullptr;
    }
    return &f;
  }
  bool gl_bind(Target t) override {
    // Another target is released first so that its picture is saved. `bound_` is set only once all
    // has worked, so a failed switch leaves no target bound.
    if (bound_ >= 0 && bound_ != t) gl_release();
    if (!impl().canvases.count(t) || !make_current()) return false;
    Fbo* f = fbo_for(t);
    if (!f) {
      log("opengl target " + std::to_string(t) + " cannot be made");
      return false;
    }
    f->bind(egl_proc);
    glViewport(0, 0, f->w, f->h);
    impl().canvas(t).gl = true;
    bound_ = t;
    return true;
  }
  // Copies the picture of a child or bitmap into its canvas, where grab finds it later. The main
  // window is not copied, since grab reads its frame buffer directly.
  void gl_release() override {
    if (bound_ < 0) return;
    Target t = bound_;
    bound_ = -1;
    if (t != main_window && make_current()) {
      if (Fbo* f = fbo_for(t)) {
        f->bind(egl_proc);
        impl().canvas(t).pixels = read_pixels(f->w, f->h);
      }
    }
    if (make_current()) Fbo::unbind(egl_proc);
  }
  void gl_swap() override {
    // There is no back buffer to swap; the picture stays in the frame buffer.
    if (bound_ == main_window) {
      glFlush();
      drop_drawing(impl().canvas(main_window));
    }
    ++frames_;
  }
  // Gives an empty image for a target never bound for OpenGL. A child or bitmap gives the pixels
  // saved at its last release, even while it is bound again. For the main window the buffer is
  // read now, and the binding is then restored because the program may be drawing into another
  // target.
  QImage grab(Target t) {
    Canvas& c = impl().canvas(t);
    if (!c.gl) return {};
    if (t != main_window) return c.pixels;
    if (!make_current()) return {};
    auto it = fbos_.find(t);
    if (it == fbos_.end()) return {};
    it->second.bind(egl_proc);
    QImage img = read_pixels(it->second.w, it->second.h);
    restore_binding();
    return img;
  }
  void update_target() override {}
  void copy_to_clipboard() override {
    // Nothing reaches a real clipboard; the selected target is rendered and its size logged.
    QImage img = impl().canvas(impl().selected).render();
    log("clipboard " + std::to_string(img.width()) + "x" + std::to_string(img.height()));
  }

  void bell() override {
    ++bells_;
    log("bell");
  }

  void log(std::string_view line) override {
    // Each line is flushed so that the transcript is complete up to the point where a run stops.
    // If the file could not be opened or written, lines are dropped silently.
    if (log_) {
      log_ << line << '\n';
      log_.flush();
    }
  }

private:
  // Declared first, so Qt starts before the other members exist and ends after they are gone.
  // QGuiApplication keeps a reference to argc, which is why the constructor takes it by reference.
  QGuiApplication app_;
  std::ofstream log_;
  std::vector<Line> lines_;
  size_t pos_ = 0;
  bool closed_ = false;
  long empty_peeks_ = 0;
  int idle_ = 0;
  bool tracking_ = false, field_events_ = false;
  float cx_ = 0, cy_ = 0;
  int parts_ = 0;
  std::vector<int> menu_ids_, tool_ids_;
  // Not owned, in the order in which they were first shown; a dialog takes itself out when hidden
  // or destroyed.
  std::vector<ScriptDialog*> modeless_;
  std::vector<Target> bitmaps_;
  std::map<Target, Fbo> fbos_;
  EGLDisplay dpy_ = EGL_NO_DISPLAY;
  EGLContext ctx_ = EGL_NO_CONTEXT;
  bool egl_failed_ = false;
  // -1 means that no target is bound.
  Target bound_ = -1;
  long frames_ = 0;
};

// Without this the kit's list would keep a pointer to a dead dialog, and the next `set` or `push`
// would use it.
ScriptDialog::~ScriptDialog() { hide_impl(); }

void ScriptDialog::hide_impl() {
  auto& m = kit_.modeless();
  m.erase(std::remove(m.begin(), m.end(), this), m.end());
}

bool ScriptDialog::apply(const std::string& id_text, const std::string& value, std::string& why) {
  int id = 0;
  try {
    id = std::stoi(id_text);
  } catch (...) {
    why = "'" + id_text + "' is not a control number";
    return false;
  }
  Value* v = DialogAccess::find(*this, id);
  if (!v) {
    why = "dialog " + std::to_string(resource()) + " has no control " + id_text;
    return false;
  }
  // A user could not change a disabled control either, so the script line counts as an error.
  if (!v->enabled) {
    why = "control " + id_text + " of dialog " + std::to_string(resource()) + " is disabled";
    return false;
  }
  switch (v->def->kind) {
  case Field::Radio:
    // `0` clears this button alone; any other value sets it and clears the rest of its group.
    if (value == "0")
      v->text = "0";
    else
      for (Value* r : DialogAccess::radio_group(*this, id)) r->text = r == v ? "1" : "0";
    break;
  case Field::Spin:
  case Field::Track:
  case Field::Choice:
  case Field::List: {
    // What the user can pick: a slider or spin box keeps to its range, a list to its entries.
    int n = 0;
    auto r = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole text must be a number: `3x` parses as 3 but stops before the end and is refused.
    if (r.ec != std::errc() || r.ptr != value.data() + value.size()) {
      why = "'" + value + "' is not a whole number for control " + id_text;
      return false;
    }
    bool range = v->def->kind == Field::Spin || v->def->kind == Field::Track;
    // The upper limit is included: a list of three entries takes 0 to 3 and refuses 4. The number
    // is stored in plain form, so `007` becomes `7`.
    int lo = range ? v->def->lo : 0, hi = range ? v->def->hi : static_cast<int>(v->items.size());
    if (n < lo || n > hi) {
      why = "control " + id_text + " takes " + std::to_string(lo) + " to " + std::to_string(hi);
      return false;
    }
    v->text = std::to_string(n);
    break;
  }
  case Field::Check: v->text = value == "1" || value == "on" ? "1" : "0"; break;
  case Field::Real:
  case Field::Integer:
    // Typed text a field with limits does not take is refused, as the Qt field refuses it: the
    // field keeps its value.
    if (!field_takes(*v->def, value)) {
      // The refusal is an outcome for the transcript, not a mistake in the script, so the run goes
      // on.
      kit_.log("dialog " + std::to_string(resource()) + " set " + id_text + " " + quoted(value) +
               " refused: takes " + limits(*v->def) + ", keeps " + quoted(v->text));
      return true;
    }
    v->text = value;
    break;
  case Field::Grid: {
    // "set <grid> <row> <col> <text>"
    std::istringstream s(value);
    // After `set 20 2 3 some text` the value is `2 3 some text`. A missing or unreadable number
    // leaves 0, which the range test below turns away.
    int row = 0, col = 0;
    s >> row >> col;
    std::string text;
    std::getline(s >> std::ws, text);
    if (row < 1 || col < 1 || row > v->def->rows || col > v->def->cols) {
      why = "no cell " + std::to_string(row) + "," + std::to_string(col) + " in grid " + id_text;
      return false;
    }
    // Cells lie row by row: with 4 columns, row 2 and column 3 give (2 - 1) * 4 + 2 = 6.
    v->cells[static_cast<size_t>(row - 1) * v->def->cols + (col - 1)] = text;
    break;
  }
  default: v->text = value;
  }
  kit_.log("dialog " + std::to_string(resource()) + " set " + id_text + " " + quoted(value));
  return true;
}

void ScriptDialog::log_icons() {
  // Asks only whether Qt can read each picture, so that a missing or unreadable icon shows in the
  // transcript.
  for (Value& v : DialogAccess::values(*this))
    if (!v.def->icon.empty())
      kit_.log(icon_line(resource(), v.def->id, v.def->icon,
                         QImageReader(QString::fromStdString(icon_path(v.def->icon))).canRead()));
}

int ScriptDialog::show_impl(Show mode) {
  std::string res = std::to_string(resource());
  // A dialog that is not modal returns at once with 0; its `set`, `field` and `push` lines are
  // read later by next_event. It joins the list only once, however often it is shown.
  if (mode != Show::Modal) {
    kit_.log("dialog " + res + " shown " + (mode == Show::Modeless ? "modeless" : "semi-modeless") +
             " " + quoted(DialogAccess::caption(*this)));
    log_icons();
    auto& m = kit_.modeless();
    if (std::find(m.begin(), m.end(), this) == m.end()) m.push_back(this);
    return 0;
  }
  std::string shown = "dialog " + res + " " + quoted(DialogAccess::caption(*this));
  // A modal dialog takes its whole block of lines here: `dialog` with the same number, any number
  // of `set` lines, then `ok`, `cancel` or `exit <n>`. Any other line ends the run.
  const Line& head = kit_.expect("dialog", "the " + shown);
  if (head.words.size() < 2 || head.words[1] != res)
    kit_.fail(head.no, "the program shows " + shown + ", the script expects dialog " +
                           (head.words.size() > 1 ? head.words[1] : "?"));
  kit_.log(shown + " shown modal");
  log_icons();
  for (;;) {
    const Line* l = kit_.next_line();
    // No line is left to point at, so the failure names the one that opened the dialog.
    if (!l) kit_.fail(head.no, "dialog " + res + " is never closed (no 'exit', 'ok' or 'cancel')");
    const std::string& w = l->words[0];
    if (w == "set") {
      std::string why;
      if (l->words.size() < 2 || !apply(l->words[1], ScriptKit::value_after(*l, 2), why))
        kit_.fail(l->no, why);
      kit_.skip_line();
      continue;
    }
    int button = 0;
    if (w == "ok") {
      button = 1;
    } else if (w == "cancel") {
      button = 2;
    } else if (w == "exit" && l->words.size() > 1) {
      try {
        button = std::stoi(l->words[1]);
      } catch (...) {
        kit_.fail(l->no, "'" + l->words[1] + "' is not a button number");
      }
    } else {
      kit_.fail(l->no, "dialog " + res + " is open, the script has '" + w + "'");
    }
    kit_.skip_line();
    DialogAccess::set_exit(*this, button);
    // Button 2 is stored as the cancel answer, any other under its own number: `exit 7` returns 7
    // and leaves 7 as the last answer.
    kit_.set_last_answer(button == 2 ? answer_cancel : button);
    kit_.log("dialog " + res + " exit " + std::to_string(button));
    return button;
  }
}

}  // namespace

std::unique_ptr<Kit> make_script_kit(int& argc, char** argv, const std::string& script,
                                     const std::string& log) {
  // QtGui serves only text, pictures and plots here; no display is needed or used. The platform
  // is this process's: Qt reads it when the application starts, and then the user's setting (or
  // none) comes back, so that a program we start (the Lewis viewer) finds its display.
  const char* before = std::getenv("QT_QPA_PLATFORM");
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  const std::optional<std::string> users =
      before ? std::optional<std::string>(before) : std::nullopt;
  // Must come before the kit is made, since its constructor starts the QGuiApplication that reads
  // the variable.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ensure_runtime_folder();
  auto kit = std::make_unique<ScriptKit>(argc, argv, script, log);
  if (users)
    setenv("QT_QPA_PLATFORM", users->c_str(), 1);
  else
    unsetenv("QT_QPA_PLATFORM");
  return kit;
}

}  // namespace kit
