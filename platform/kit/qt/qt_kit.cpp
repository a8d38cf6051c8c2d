// The Qt backend: a QMainWindow with menus, a toolbar and a status bar of parts around an
// OpenGL area (a QWindow with its own QOpenGLContext). Scenes are drawn into a framebuffer
// object and copied to the window at every swap, so the last frame can be shown again while
// the program waits for a child or sleeps, and saved as a picture.
#include "platform/kit/kit_impl.h"
#include "platform/kit/qt/range_validator.h"

#include <GL/gl.h>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QExposeEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <cstdlib>  // std::getenv, setenv
#include <deque>
#include <fstream>
#include <malloc.h>  // mallopt

namespace kit {

namespace {

void* qt_proc(const char* name) {
  QOpenGLContext* c = QOpenGLContext::currentContext();
  return c ? reinterpret_cast<void*>(c->getProcAddress(name)) : nullptr;
}

class QtKit;

// Key codes of the suite: characters as their codes, cursor keys 258-261 (+4 Shift, +8 Ctrl).
int key_code(const QKeyEvent* e) {
  int k = e->key();
  int cursor = 0;
  switch (k) {
  case Qt::Key_Up: cursor = key_up; break;
  case Qt::Key_Down: cursor = key_down; break;
  case Qt::Key_Right: cursor = key_right; break;
  case Qt::Key_Left: cursor = key_left; break;
  default: break;
  }
  if (cursor) {
    if (e->modifiers() & Qt::ShiftModifier) cursor += key_shift;
    if (e->modifiers() & Qt::ControlModifier) cursor += key_ctrl;
    return cursor;
  }
  switch (k) {
  case Qt::Key_Escape: return key_esc;
  case Qt::Key_PageUp: return key_page_up;
  case Qt::Key_PageDown: return key_page_down;
  case Qt::Key_Home: return key_home;
  case Qt::Key_End: return key_end;
  case Qt::Key_Return:
  case Qt::Key_Enter: return 13;
  case Qt::Key_Backspace: return 8;
  case Qt::Key_Tab: return 9;
  default: break;
  }
  QString t = e->text();
  if (!t.isEmpty() && t[0].unicode() < 256 && t[0].unicode() >= 32) return t[0].unicode();
  return 0;
}

int button_code(Qt::MouseButton b) {
  switch (b) {
  case Qt::LeftButton: return button_left;
  case Qt::MiddleButton: return button_middle;
  case Qt::RightButton: return button_right;
  default: return 0;
  }
}

// Receives input from the GL area and the 2-D canvas and forwards it to the kit.
struct InputSink {
  virtual ~InputSink() = default;
  virtual void key(const QKeyEvent* e) = 0;
  virtual void mouse(Ev kind, const QMouseEvent* e, QSize size) = 0;
  virtual void exposed() = 0;
  virtual void resized() = 0;
};

class GlWindow : public QWindow {
public:
  explicit GlWindow(InputSink& sink) : sink_(sink) { setSurfaceType(QSurface::OpenGLSurface); }

protected:
  void exposeEvent(QExposeEvent*) override {
    if (isExposed()) sink_.exposed();
  }
  void resizeEvent(QResizeEvent*) override { sink_.resized(); }
  void keyPressEvent(QKeyEvent* e) override { sink_.key(e); }
  void mousePressEvent(QMouseEvent* e) override { sink_.mouse(Ev::MouseDown, e, size()); }
  void mouseReleaseEvent(QMouseEvent* e) override { sink_.mouse(Ev::MouseUp, e, size()); }
  void mouseMoveEvent(QMouseEvent* e) override { sink_.mouse(Ev::MouseMove, e, size()); }

private:
  InputSink& sink_;
};

class CanvasWidget : public QWidget {
public:
  CanvasWidget(InputSink* sink, const Canvas* canvas) : canvas_(canvas), sink_(sink) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
  }
  const Canvas* canvas_ = nullptr;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (canvas_) canvas_->replay(p, width(), height());
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (sink_) sink_->key(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (sink_) sink_->mouse(Ev::MouseDown, e, size());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (sink_) sink_->mouse(Ev::MouseUp, e, size());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (sink_) sink_->mouse(Ev::MouseMove, e, size());
  }

private:
  InputSink* sink_;
};

class MainWindow : public QMainWindow {
public:
  std::function<void()> on_close, on_resize;
  std::function<void(const QKeyEvent*)> on_key;

protected:
  void closeEvent(QCloseEvent* e) override {
    // The close box is a message for the program; the window stays until the program ends.
    e->ignore();
    if (on_close) on_close();
  }
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    if (on_resize) on_resize();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (on_key) on_key(e);
  }
};

class QtDialog;

class QtKit : public Kit, public InputSink {
public:
  QtKit(int& argc, char** argv) : app_(argc, argv) {
    if (const char* log_path = std::getenv("KIT_LOG"); log_path && *log_path)
      log_.open(log_path, std::ios::out | std::ios::trunc);
    if (const char* steps = std::getenv("KIT_TEST_MENU")) test_menu_ = steps;
    QSurfaceFormat fmt;
    fmt.setDepthBufferSize(24);
    fmt.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(fmt);
    impl().grab = [this](Target t) { return grab(t); };
  }
  ~QtKit() override {
    end_gl();
    for (auto& [t, w] : children_) delete w;
    delete main_;
  }
  void end_gl() {
    if (ctx_ && gl_window_ && ctx_->makeCurrent(gl_window_)) {
      for (auto& [t, f] : fbos_) f.destroy(qt_proc);
      ctx_->doneCurrent();
    }
    fbos_.clear();
    bound_ = -1;
    delete ctx_;
    ctx_ = nullptr;
  }

  // --- Window ---
  void open_window(int width, int height, std::string_view caption, bool keep_above) override {
    if (main_) return;
    main_ = new MainWindow;
    if (keep_above) main_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    main_->setWindowTitle(QString::fromStdString(std::string(caption)));
    gl_window_ = new GlWindow(*this);
    stack_ = new QStackedWidget;
    gl_widget_ = QWidget::createWindowContainer(gl_window_);
    gl_widget_->setFocusPolicy(Qt::StrongFocus);
    canvas_widget_ = new CanvasWidget(this, &impl().canvas(main_window));
    stack_->addWidget(gl_widget_);
    stack_->addWidget(canvas_widget_);
    main_->setCentralWidget(stack_);
    main_->statusBar()->setSizeGripEnabled(false);
    main_->on_close = [this] { push({Ev::Close, 0, cx_, cy_, 0}); };
    main_->on_resize = [this] { layout_status(); };
    main_->on_key = [this](const QKeyEvent* e) { key(e); };
    gl_widget_->setMinimumSize(16, 16);
    main_->resize(width, height);
    main_->show();
    // The client area gets the asked size: grow the frame by what menus and bars take.
    app_.processEvents();
    QSize client = stack_->size();
    main_->resize(main_->width() + width - client.width(),
                  main_->height() + height - client.height());
    Canvas& c = impl().canvas(main_window);
    c.w = width, c.h = height;
    gl_window_->create();
    ctx_ = new QOpenGLContext;
    ctx_->setFormat(QSurfaceFormat::defaultFormat());
    if (!ctx_->create()) {
      delete ctx_;
      ctx_ = nullptr;
      log("opengl unavailable: no context");
    }
    gl_widget_->setFocus();
    app_.processEvents();
    start_test_hook();
  }
  void set_caption(std::string_view caption) override {
    if (main_) main_->setWindowTitle(QString::fromStdString(std::string(caption)));
  }
  Size window_size() override {
    if (!gl_window_) return {};
    qreal r = gl_window_->devicePixelRatio();
    return {static_cast<int>(gl_window_->width() * r), static_cast<int>(gl_window_->height() * r)};
  }
  void close_window() override {
    end_gl();
    if (main_) main_->hide();
    app_.processEvents();
  }

  // --- Menus and toolbar ---
  void add_items(QMenu* into, QMenuBar* bar, const std::vector<MenuItem>& items) {
    for (const MenuItem& m : items) {
      QString text = QString::fromStdString(m.text);
      if (!m.items.empty()) {
        QMenu* sub = into ? into->addMenu(text) : bar->addMenu(text);
        add_items(sub, nullptr, m.items);
        continue;
      }
      if (m.id == 0 && m.text.empty()) {
        if (into) into->addSeparator();
        continue;
      }
      QAction* a = into ? into->addAction(text) : bar->addAction(text);
      a->setEnabled(m.enabled);
      a->setCheckable(m.checked);
      a->setChecked(m.checked);
      hook_action(a, m.id);
      menu_actions_.emplace(m.id, a);
    }
  }
  void hook_action(QAction* a, int id) {
    QObject::connect(a, &QAction::triggered, [this, a, id](bool) {
      // Only the program sets check marks: undo the toggle that a click makes.
      a->setChecked(checked_.count(id) ? checked_[id] : false);
      push({Ev::Command, id, cx_, cy_, 0});
    });
  }
  void install_menu(int res) override {
    if (!main_) return;
    menu_res_ = res;
    menu_actions_.clear();
    checked_.clear();
    QMenuBar* bar = new QMenuBar;
    if (const auto* m = find_menu(res)) add_items(nullptr, bar, *m);
    main_->setMenuBar(bar);  // deletes the old bar
    for (auto& [id, a] : menu_actions_)
      if (a->isChecked()) checked_[id] = true;
    log("menu " + std::to_string(res));
  }
  void install_toolbar(int res) override {
    if (!main_) return;
    if (toolbar_) {
      main_->removeToolBar(toolbar_);
      toolbar_->deleteLater();
      toolbar_ = nullptr;
    }
    tool_actions_.clear();
    toolbar_res_ = res;
    const auto* items = res ? find_toolbar(res) : nullptr;
    if (items) {
      toolbar_ = main_->addToolBar("tools");
      toolbar_->setMovable(false);
      toolbar_->setIconSize(QSize(16, 16));
      for (const ToolItem& t : *items) {
        if (t.id == 0) {
          toolbar_->addSeparator();
          continue;
        }
        QAction* a = toolbar_->addAction(QString::fromStdString(t.label));
        if (!t.icon.empty()) {
          QIcon icon(QString::fromStdString(icon_path(t.icon)));
          if (!icon.isNull()) a->setIcon(icon);
        }
        a->setToolTip(QString::fromStdString(t.tip.empty() ? t.label : t.tip));
        hook_action(a, t.id);
        tool_actions_.emplace(t.id, a);
      }
    }
    log("toolbar " + std::to_string(res));
  }
  template <class F>
  void each_action(int id, F f) {
    auto r1 = menu_actions_.equal_range(id);
    for (auto it = r1.first; it != r1.second; ++it) f(it->second);
    auto r2 = tool_actions_.equal_range(id);
    for (auto it = r2.first; it != r2.second; ++it) f(it->second);
  }
  void set_item_enabled(int id, bool on) override {
    each_action(id, [on](QAction* a) { a->setEnabled(on); });
  }
  void set_item_checked(int id, bool on) override {
    checked_[id] = on;
    each_action(id, [on](QAction* a) {
      a->setCheckable(true);
      a->setChecked(on);
    });
  }
  void set_item_text(int id, std::string_view text) override {
    QString t = QString::fromStdString(std::string(text));
    auto r = menu_actions_.equal_range(id);
    for (auto it = r.first; it != r.second; ++it) it->second->setText(t);
  }

  // --- Status bar ---
  void status_parts(const std::vector<int>& widths) override {
    if (!main_) return;
    for (QLabel* l : parts_) {
      main_->statusBar()->removeWidget(l);
      delete l;
    }
    parts_.clear();
    part_widths_ = widths;
    for (size_t i = 0; i < widths.size(); ++i) {
      QLabel* l = new QLabel;
      l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      main_->statusBar()->addWidget(l);
      parts_.push_back(l);
    }
    layout_status();
  }
  void layout_status() {
    if (!main_ || parts_.empty()) return;
    int W = main_->width();
    for (size_t i = 0; i < parts_.size(); ++i)
      parts_[i]->setFixedWidth(std::max(1, static_cast<int>((W - 1LL) * part_widths_[i] / 9999)));
  }
  void status(int part, std::string_view text) override {
    if (part < 1 || part > static_cast<int>(parts_.size())) return;
    parts_[part - 1]->setText(QString::fromStdString(std::string(text)));
    log("status " + std::to_string(part) + " \"" + std::string(text) + "\"");
  }

  // --- Events ---
  void push(Event e) {
    if (discarding_ && e.kind != Ev::Expose && e.kind != Ev::Resize) return;
    queue_.push_back(e);
  }
  void key(const QKeyEvent* e) override {
    int code = key_code(e);
    if (code) push({Ev::Key, code, cx_, cy_, 0});
  }
  void mouse(Ev kind, const QMouseEvent* e, QSize size) override {
    const Impl& k = impl();
    float fxr = size.width() > 0 ? static_cast<float>(e->position().x() / size.width()) : 0;
    float fyr = size.height() > 0 ? static_cast<float>(1.0 - e->position().y() / size.height()) : 0;
    cx_ = k.ux0 + fxr * (k.ux1 - k.ux0);
    cy_ = k.uy0 + fyr * (k.uy1 - k.uy0);
    int b = kind == Ev::MouseMove ? 0 : button_code(e->button());
    if (kind != Ev::MouseMove && b == 0) return;
    push({kind, b, cx_, cy_, 0});
  }
  void exposed() override {
    repaint_last_frame();
    push({Ev::Expose, 0, cx_, cy_, 0});
    if (!shown_once_) {
      shown_once_ = true;
      start_test_hook();
    }
  }
  void resized() override {
    Size s = window_size();
    Canvas& c = impl().canvas(main_window);
    c.w = s.w, c.h = s.h;
    // A bound window draws on at its new size; the program redraws on the Resize event.
    if (bound_ == main_window && make_current())
      if (Fbo* f = fbo_for(main_window)) f->bind(qt_proc);
    repaint_last_frame();
    push({Ev::Resize, 0, cx_, cy_, 0});
  }
  void pump(bool block) {
    app_.processEvents(block ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    // In a loop without exec() Qt runs no deferred deletes unless they are sent here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The next queued event the program takes; with `keys_first` the first queued key, when there
  // is one, ahead of the rest. Releases and moves are judged here, not when they arrive: the
  // release of a quick click comes in with its press, before the program has read the press
  // and turned tracking on, and must still end the drag that the press starts.
  Event take(bool keys_first = false) {
    if (keys_first) {
      auto k = std::find_if(queue_.begin(), queue_.end(),
                            [](const Event& e) { return e.kind == Ev::Key; });
      if (k != queue_.end()) {
        Event e = *k;
        queue_.erase(k);
        return taken(e);
      }
    }
    while (!queue_.empty()) {
      Event e = queue_.front();
      queue_.pop_front();
      if (!tracking_ && (e.kind == Ev::MouseUp || e.kind == Ev::MouseMove)) continue;
      if (e.kind == Ev::Expose || e.kind == Ev::Resize) merge_redraws(e);
      return taken(e);
    }
    return {};
  }
  // Keys the program takes go to the transcript, in the script backend's words.
  Event taken(Event e) {
    if (e.kind == Ev::Key) log("event key " + std::to_string(e.id));
    return e;
  }
  // Exposes and resizes that follow one another with nothing between them ask for one frame:
  // a resize when the run holds one (it sets the drawing to the window's present size and draws
  // it), else an expose. The window system's pending events are taken in first, as a window
  // being shown sends several.
  void merge_redraws(Event& e) {
    pump(false);
    while (!queue_.empty() &&
           (queue_.front().kind == Ev::Expose || queue_.front().kind == Ev::Resize)) {
      if (queue_.front().kind == Ev::Resize) e.kind = Ev::Resize;
      queue_.pop_front();
    }
  }
  Event wait_event() override {
    waiting_ = true;
    Event e;
    while ((e = take()).kind == Ev::None) pump(true);
    waiting_ = false;
    return e;
  }
  // Peeking loops draw a frame and look for a key: what the window system holds is taken in
  // first, and a key acts on the next frame whatever else is queued (exposes its own frames
  // caused, menu choices) ahead of it.
  Event peek_event() override {
    pump(false);
    return take(true);
  }
  void track_pointer(bool on) override { tracking_ = on; }
  void settle_redraws() override {
    // Each pass waits for the window system's next event; the timer ends the wait at a second.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(1000);
    while (!shown_once_ && limit.isActive()) pump(true);
    pump(false);
    while (!queue_.empty() &&
           (queue_.front().kind == Ev::Expose || queue_.front().kind == Ev::Resize))
      queue_.pop_front();
  }
  void dialog_field_events(bool on) override { field_events_ = on; }
  bool field_events() const { return field_events_; }
  void wait(int hundredths) override {
    QElapsedTimer t;
    t.start();
    const qint64 ms = static_cast<qint64>(hundredths) * 10;
    while (t.elapsed() < ms) {
      QEventLoop loop;
      QTimer::singleShot(static_cast<int>(std::min<qint64>(ms - t.elapsed(), 50)), &loop,
                         &QEventLoop::quit);
      loop.exec();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // --- Dialogs and boxes ---
  std::unique_ptr<Dialog> load_dialog(int res) override;
  int message(Icon icon, Buttons buttons, std::string_view text, std::string_view title,
              int default_button) override {
    QMessageBox box(main_);
    box.setWindowTitle(QString::fromStdString(std::string(title)));
    box.setText(QString::fromStdString(message_lines(text, "\n")));
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Info: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    std::vector<std::pair<QMessageBox::StandardButton, int>> map;
    switch (buttons) {
    case Buttons::Ok: map = {{QMessageBox::Ok, answer_ok}}; break;
    case Buttons::OkCancel:
      map = {{QMessageBox::Ok, answer_ok}, {QMessageBox::Cancel, answer_cancel}};
      break;
    case Buttons::YesNo:
      map = {{QMessageBox::Yes, answer_yes}, {QMessageBox::No, answer_no}};
      break;
    case Buttons::YesNoCancel:
      map = {{QMessageBox::Yes, answer_yes},
             {QMessageBox::No, answer_no},
             {QMessageBox::Cancel, answer_cancel}};
      break;
    case Buttons::RetryCancel:
      map = {{QMessageBox::Retry, answer_retry}, {QMessageBox::Cancel, answer_cancel}};
      break;
    }
    QMessageBox::StandardButtons set;
    for (auto& [b, a] : map) set |= b;
    box.setStandardButtons(set);
    for (auto& [b, a] : map)
      if (a == default_button) box.setDefaultButton(b);
    box.exec();
    int answer = map.size() == 1 ? map[0].second : answer_cancel;
    for (auto& [b, a] : map)
      if (box.clickedButton() == box.button(b)) answer = a;
    last_answer_ = answer;
    log("message " + std::string(icon_name(icon)) + " " + buttons_name(buttons) + " \"" +
        std::string(title) + "\" \"" + message_lines(text, " | ") + "\" -> " +
        answer_name(answer, buttons));
    return answer;
  }
  static QString qt_filter(std::string_view filter) {
    // Patterns match without regard to case: *.XYZ becomes *.[xX][yY][zZ].
    QStringList out;
    for (auto& [desc, pats] : parse_filter(filter)) {
      QStringList ps;
      for (const std::string& p : pats) {
        QString q;
        for (char c : p) {
          if (std::isalpha(static_cast<unsigned char>(c)))
            q += QString("[%1%2]").arg(QChar(std::tolower(c))).arg(QChar(std::toupper(c)));
          else
            q += QChar(c);
        }
        ps << q;
      }
      out << QString::fromStdString(desc) + " (" + ps.join(' ') + ")";
    }
    return out.join(";;");
  }
  std::optional<std::string> file_dialog(bool save, std::string_view filter, std::string_view title,
                                         std::string_view proposed, bool make_current) {
    QFileDialog d(main_, QString::fromStdString(std::string(title)),
                  QString::fromStdString(host::current_folder()));
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!filter.empty()) d.setNameFilter(qt_filter(filter));
    if (!proposed.empty()) d.selectFile(QString::fromStdString(std::string(proposed)));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) {
      last_answer_ = answer_cancel;
      log((save ? "save " : "") + std::string("file dialog \"") + std::string(title) +
          "\" -> cancel");
      return std::nullopt;
    }
    std::string path = d.selectedFiles().first().toStdString();
    if (make_current) host::change_folder(path.substr(0, std::max<size_t>(1, path.rfind('/'))));
    last_answer_ = answer_ok;
    log((save ? "save " : "") + std::string("file dialog \"") + std::string(title) + "\" -> " +
        path);
    return path;
  }
  std::optional<std::string> open_file(std::string_view filter, std::string_view title,
                                       std::string_view proposed, bool make_current) override {
    return file_dialog(false, filter, title, proposed, make_current);
  }
  std::optional<std::string> save_file(std::string_view filter, std::string_view title,
                                       std::string_view proposed, bool make_current) override {
    return file_dialog(true, filter, title, proposed, make_current);
  }
  std::optional<std::string> choose_folder(std::string_view title,
                                           std::string_view start) override {
    QString dir = QFileDialog::getExistingDirectory(
        main_, QString::fromStdString(std::string(title)),
        QString::fromStdString(start.empty() ? host::current_folder() : host::map_path(start)),
        QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    if (dir.isEmpty()) {
      last_answer_ = answer_cancel;
      log("folder dialog \"" + std::string(title) + "\" -> cancel");
      return std::nullopt;
    }
    last_answer_ = answer_ok;
    log("folder dialog \"" + std::string(title) + "\" -> " + dir.toStdString());
    return dir.toStdString();
  }

  // --- Programs ---
  host::RunResult run(const std::vector<std::string>& argv, host::RunOptions options) override {
    std::string s = "run";
    for (const auto& a : argv) s += " \"" + a + "\"";
    log(s);
    if (options.wait) {
      // Keep painting; clicks, keys, menu choices and the close box are dropped meanwhile.
      auto outer = options.poll;
      options.poll = [this, outer] {
        discarding_ = true;
        pump(false);
        if (outer) outer();
      };
    }
    host::RunResult r = host::run(argv, options);
    if (options.wait) {
      pump(false);
      discarding_ = false;
    }
    // What went wrong with the run itself (its guard killed, say) is told, not only logged.
    if (!r.problem.empty()) message(Icon::Warning, Buttons::Ok, r.problem, " ", 1);
    return r;
  }
  [[noreturn]] void hand_over(const std::vector<std::string>& argv) override {
    std::string s = "hand over";
    for (const auto& a : argv) s += " \"" + a + "\"";
    log(s);
    log_.flush();
    close_window();
    host::hand_over(argv, [this](const std::string& m) {
      log("message error ok \" \" \"" + m + "\" -> ok");
      log_.flush();
      QMessageBox::critical(nullptr, " ", QString::fromStdString(m));
    });
  }

  // --- Targets ---
  Target open_child(int width, int height, std::string_view caption) override {
    Target t = impl().next_target++;
    Canvas& c = impl().canvas(t);
    c.w = width, c.h = height;
    auto* w = new CanvasWidget(this, &c);
    w->setWindowTitle(QString::fromStdString(std::string(caption)));
    w->resize(width, height);
    if (main_) {
      // Over the main window's drawing area, above it, leaving its menu and toolbar free.
      w->setParent(main_, Qt::Window);
      w->move(stack_->mapToGlobal(QPoint(0, 0)));
    }
    w->show();
    children_[t] = w;
    return t;
  }
  Target create_bitmap(int width, int height) override {
    if (width < 1 || height < 1 || width > 5120 || height > 3840) {
      log("bitmap " + std::to_string(width) + "x" + std::to_string(height) +
          " refused: at most 5120 x 3840");
      return 0;
    }
    Target t = impl().next_target++;
    Canvas& c = impl().canvas(t);
    c.w = width, c.h = height;
    return t;
  }
  void destroy(Target t) override {
    if (t == main_window) return;
    if (bound_ == t) gl_release();
    if (auto it = fbos_.find(t); it != fbos_.end()) {
      if (make_current()) it->second.destroy(qt_proc);
      fbos_.erase(it);
      restore_binding();
    }
    if (auto it = children_.find(t); it != children_.end()) {
      it->second->canvas_ = nullptr;
      it->second->close();
      it->second->deleteLater();
      children_.erase(it);
    }
    // Rebuilding a node invalidates nothing else: the canvases live in a map.
    impl().canvases.erase(t);
    if (impl().selected == t) impl().selected = main_window;
  }
  void select(Target t) override { impl().selected = impl().canvases.count(t) ? t : main_window; }

  bool make_current() { return ctx_ && gl_window_ && ctx_->makeCurrent(gl_window_); }
  // Binds the frame buffer object of the bound target again, or the window's own.
  void restore_binding() {
    if (auto b = fbos_.find(bound_); b != fbos_.end())
      b->second.bind(qt_proc);
    else if (ctx_)
      Fbo::unbind(qt_proc, ctx_->defaultFramebufferObject());
  }
  Fbo* fbo_for(Target t) {
    Canvas& c = impl().canvas(t);
    if (t == main_window) {
      Size s = window_size();
      c.w = s.w, c.h = s.h;
    }
    if (c.w < 1 || c.h < 1) return nullptr;
    Fbo& f = fbos_[t];
    if (f.fb && (f.w != c.w || f.h != c.h)) {
      // A resized window keeps its last frame, stretched, until the program draws again. The
      // window laid out before its first frame has nothing to keep (and a software renderer's
      // first stretching blit costs a tenth of a second).
      Fbo resized;
      if (resized.create(qt_proc, c.w, c.h) && (t != main_window || frame_swapped_))
        f.blit(qt_proc, resized.fb, c.w, c.h);
      f.destroy(qt_proc);
      f = resized;
    }
    if (!f.fb && !f.create(qt_proc, c.w, c.h)) {
      fbos_.erase(t);
      return nullptr;
    }
    return &f;
  }
  bool gl_bind(Target t) override {
    if (bound_ >= 0 && bound_ != t) gl_release();
    if (!impl().canvases.count(t) || !make_current()) return false;
    Fbo* f = fbo_for(t);
    if (!f) {
      log("opengl target " + std::to_string(t) + " cannot be made");
      return false;
    }
    f->bind(qt_proc);
    glViewport(0, 0, f->w, f->h);
    impl().canvas(t).gl = true;
    bound_ = t;
    if (t == main_window && stack_) stack_->setCurrentWidget(gl_widget_);
    return true;
  }
  void gl_release() override {
    if (bound_ < 0) return;
    Target t = bound_;
    bound_ = -1;
    if (t != main_window && make_current())
      if (Fbo* f = fbo_for(t)) {
        f->bind(qt_proc);
        impl().canvas(t).pixels = read_pixels(f->w, f->h);
      }
    if (make_current()) Fbo::unbind(qt_proc, ctx_->defaultFramebufferObject());
  }
  // Copies the window's frame buffer object to the screen.
  void show_frame() {
    auto it = fbos_.find(main_window);
    if (it == fbos_.end() || !gl_window_->isExposed() || !make_current()) return;
    Size s = window_size();
    it->second.blit(qt_proc, ctx_->defaultFramebufferObject(), s.w, s.h);
    ctx_->swapBuffers(gl_window_);
    // A repaint may come while a bitmap is bound: its drawing goes on where it was.
    restore_binding();
  }
  void gl_swap() override {
    if (bound_ != main_window) return;
    // A new frame replaces a 2-D drawing (a plot) shown on the window.
    drop_drawing(impl().canvas(main_window));
    if (stack_ && stack_->currentWidget() != gl_widget_) stack_->setCurrentWidget(gl_widget_);
    frame_swapped_ = true;
    show_frame();
    if (log_frames_) log("frame");
    // Let the window system take the frame now, also inside a long loop of the program. Input
    // is taken into the queue as well: a pass that leaves it out sets the X input events aside
    // where Qt's X source in the GLib event loop does not look until some other window-system
    // event comes, so keys pressed while the program draws frame after frame were held back for
    // a minute or for good.
    pump(false);
  }
  void repaint_last_frame() {
    if (stack_ && stack_->currentWidget() == gl_widget_) show_frame();
  }
  QImage grab(Target t) {
    Canvas& c = impl().canvas(t);
    if (!c.gl) return {};
    if (t != main_window) return c.pixels;
    auto it = fbos_.find(t);
    if (it == fbos_.end() || !make_current()) return {};
    it->second.bind(qt_proc);
    QImage img = read_pixels(it->second.w, it->second.h);
    restore_binding();
    return img;
  }
  void update_target() override {
    Target t = impl().selected;
    if (t == main_window && stack_) {
      stack_->setCurrentWidget(canvas_widget_);
      canvas_widget_->update();
    } else if (auto it = children_.find(t); it != children_.end()) {
      it->second->update();
    }
    pump(false);  // input too, as after a frame
  }
  void copy_to_clipboard() override {
    Canvas& c = impl().canvas(impl().selected);
    if (c.gl) c.pixels = grab(impl().selected);
    QGuiApplication::clipboard()->setImage(c.render());
    log("clipboard");
  }
  void bell() override {
    QApplication::beep();
    ++bells_;
    log("bell");
  }
  void log(std::string_view line) override {
    if (log_) {
      log_ << line << '\n';
      log_.flush();
    }
  }

  // Test hook on Qt's real paths: KIT_TEST_MENU="40001@300,button:1@1000,40002@500" triggers
  // menu item 40001 300 ms after the window first shows, then 1 s later presses push button 1 of
  // the modal dialog (waiting for one to open), then 500 ms later triggers item 40002. Each
  // delay counts from the step before; a last item step repeats every second. An item that is
  // in no menu is clicked on the toolbar, as is "tool:40031" always. "run:40001" chooses the
  // item while a child program runs. "box:N" answers a message box; "close" closes the dialog
  // shown last by its close box once the program waits for input. "tap" clicks the middle of the
  // drawing area, press and release together; a menu or toolbar item, "tap", "tools" and
  // "windows" wait until the program waits for its user (for input, or in a modal dialog or
  // box). "click:1072" ticks check box
  // 1072 (or chooses that radio button) of the modal dialog. Two steps only report to the
  // transcript: "tools" which toolbar buttons the window's width leaves hidden, "size" the
  // size of the dialog shown last, "dialogs" the size of every registered dialog (each shown
  // once and unloaded) and "windows" where the drawing area and the child windows lie; after
  // "frames" each frame shown on the window writes "frame". "quit"
  // uses the main window's close box; "menu:30008" waits until menu 30008 is installed and the
  // program waits for input.
  void start_test_hook() {
    if (test_menu_.isEmpty() || hook_started_ || !shown_once_) return;
    hook_started_ = true;
    for (const QString& step : test_menu_.split(',', Qt::SkipEmptyParts)) {
      QStringList parts = step.split('@');
      hook_steps_.push_back({parts[0], parts.size() > 1 ? parts[1].toInt() : 100});
    }
    next_hook_step();
  }
  void next_hook_step() {
    if (hook_steps_.empty()) return;
    auto [what, delay] = hook_steps_.front();
    hook_steps_.pop_front();
    QTimer::singleShot(delay, [this, what = what] { run_hook_step(what); });
  }
  void run_hook_step(const QString& what) {
    // A menu or toolbar choice, a tap and the reports are made once the program waits for its
    // user (for an event, or in a modal dialog or box), as a user acts on what the window shows:
    // on a busy machine the step before may not have been taken yet when its delay is over (and
    // a run still going drops what comes meanwhile).
    const bool at_rest = !(what.startsWith("run:") || what.startsWith("box:") ||
                           what.startsWith("menu:") || what.startsWith("click:") ||
                           what.startsWith("button:") || what == "close" || what == "size" ||
                           what == "quit" || what == "dialogs" || what == "frames");
    if (at_rest && !waiting_ && !QApplication::activeModalWidget()) {
      QTimer::singleShot(100, [this, what] { run_hook_step(what); });
      return;
    }
    if (what.startsWith("run:")) {
      // Made while a child program runs (and its input is dropped), whenever that comes.
      if (!discarding_) {
        QTimer::singleShot(50, [this, what] { run_hook_step(what); });
        return;
      }
      next_hook_step();
      if (auto it = menu_actions_.find(what.mid(4).toInt()); it != menu_actions_.end())
        it->second->trigger();
      return;
    }
    if (what.startsWith("box:")) {
      // Answers the open message box: 1 Yes or OK, 2 No, 0 Cancel.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(100, [this, what] { run_hook_step(what); });
        return;
      }
      int a = what.mid(4).toInt();
      QAbstractButton* b = nullptr;
      if (a == 1)
        b = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)
                                          : box->button(QMessageBox::Ok);
      if (a == 2) b = box->button(QMessageBox::No);
      if (a == 0) b = box->button(QMessageBox::Cancel);
      next_hook_step();
      if (b) b->click();
      return;
    }
    if (what.startsWith("menu:")) {
      // Waits until menu N is installed and the program waits for input: a mode has started.
      if (menu_res_ != what.mid(5).toInt() || !waiting_) {
        QTimer::singleShot(100, [this, what] { run_hook_step(what); });
        return;
      }
      next_hook_step();
      return;
    }
    if (what == "quit") {
      next_hook_step();
      if (main_) main_->close();
      return;
    }
    if (what == "tools") {
      next_hook_step();
      log_hidden_tools();
      return;
    }
    if (what == "dialogs") {
      next_hook_step();
      for (int res : dialog_resources()) log_dialog_size(res);
      return;
    }
    if (what == "windows") {
      next_hook_step();
      log_windows();
      return;
    }
    if (what == "frames") {
      next_hook_step();
      log_frames_ = true;
      return;
    }
    if (what == "tap") {
      next_hook_step();
      tap();
      return;
    }
    if (what == "close" || what == "size") {
      // The dialog shown last: the modal one in front, else a visible modeless one.
      auto* last = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); !last && d && d->isVisible()) last = d;
      if (what == "size") {
        if (!last) {
          QTimer::singleShot(100, [this, what] { run_hook_step(what); });
          return;
        }
        next_hook_step();
        const QSize s = last->frameGeometry().size();
        log("dialog " + std::to_string(last->property("kit_res").toInt()) + " size " +
            std::to_string(s.width()) + "x" + std::to_string(s.height()));
        return;
      }
      // As the window system's close box does: a close event, which the dialog takes as Cancel.
      // A modeless dialog is closed while the program waits for input, as a user would.
      if (!last || (last->property("kit_modeless").toBool() && !waiting_)) {
        QTimer::singleShot(100, [this, what] { run_hook_step(what); });
        return;
      }
      next_hook_step();
      last->close();
      return;
    }
    if (what.startsWith("click:")) {
      // Ticks or unticks a check box, or chooses a radio button, of the modal dialog.
      QWidget* w = QApplication::activeModalWidget();
      if (!w) {
        QTimer::singleShot(100, [this, what] { run_hook_step(what); });
        return;
      }
      next_hook_step();
      const int id = what.mid(6).toInt();
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (!qobject_cast<QPushButton*>(b) && b->property("kit_id").toInt() == id) b->click();
      return;
    }
    if (what.startsWith("button:")) {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) {
        QTimer::singleShot(100, [this, what] { run_hook_step(what); });
        return;
      }
      int id = what.mid(7).toInt();
      // The next step is timed from the press; the press itself may end a modal loop.
      next_hook_step();
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->property("kit_id").toInt() == id) b->click();
      return;
    }
    // A last menu step repeats every second, so a choice dropped during a run is made again.
    if (hook_steps_.empty())
      QTimer::singleShot(1000, [this, what] { run_hook_step(what); });
    else
      next_hook_step();
    const bool tool = what.startsWith("tool:");
    const int id = (tool ? what.mid(5) : what).toInt();
    auto it = menu_actions_.find(id);
    if (!tool && it != menu_actions_.end()) {
      it->second->trigger();
    } else if (auto t = tool_actions_.find(id); t != tool_actions_.end() && toolbar_) {
      // The toolbar's own button, so a disabled item stays unclicked as it would on screen.
      if (auto* b = qobject_cast<QAbstractButton*>(toolbar_->widgetForAction(t->second)))
        b->click();
    }
  }

  // A quick click of the left button in the middle of the drawing area, on the scene or on a
  // plot shown there: its press and release are delivered together, before the program reads.
  void tap() {
    if (!stack_) return;
    QObject* page = stack_->currentWidget() == gl_widget_ ? static_cast<QObject*>(gl_window_)
                                                           : stack_->currentWidget();
    const QPointF at(stack_->width() / 2.0, stack_->height() / 2.0);
    const QPointF global = stack_->mapToGlobal(at.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(page, &press);
    QCoreApplication::sendEvent(page, &release);
  }

  // "toolbar 30101 in 800 px hidden none", or the items that do not fit on the toolbar.
  void log_hidden_tools() {
    if (!main_) return;
    std::string hidden;
    if (toolbar_)
      for (const QAction* a : toolbar_->actions()) {
        const QWidget* w = toolbar_->widgetForAction(const_cast<QAction*>(a));
        if (a->isSeparator() || (w && w->isVisible() && toolbar_->rect().contains(w->geometry())))
          continue;
        for (const auto& [id, t] : tool_actions_)
          if (t == a) hidden += " " + std::to_string(id);
      }
    log("toolbar " + std::to_string(toolbar_res_) + " in " + std::to_string(main_->width()) +
        " px hidden" + (hidden.empty() ? std::string(" none") : hidden));
  }

  // "dialog 102 size 809x639": the dialog shown modeless, measured with its frame, unloaded.
  void log_dialog_size(int res);
  // "drawing area 800x600+0+62" and "child 1 "IR Spectrum" 780x520+0+62": the main window's
  // drawing area and each child window with its frame, in screen pixels.
  void log_windows() {
    if (!main_) return;
    auto where = [](QSize s, QPoint at) {
      return std::to_string(s.width()) + "x" + std::to_string(s.height()) + "+" +
             std::to_string(at.x()) + "+" + std::to_string(at.y());
    };
    log("drawing area " + where(stack_->size(), stack_->mapToGlobal(QPoint(0, 0))));
    for (const auto& [t, w] : children_)
      log("child " + std::to_string(t) + " \"" + w->windowTitle().toStdString() + "\" " +
          where(w->frameGeometry().size(), w->frameGeometry().topLeft()));
  }

  MainWindow* main() { return main_; }
  void set_answer(int a) { last_answer_ = a; }

private:
  QApplication app_;
  std::ofstream log_;
  MainWindow* main_ = nullptr;
  GlWindow* gl_window_ = nullptr;
  QWidget* gl_widget_ = nullptr;
  CanvasWidget* canvas_widget_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  int toolbar_res_ = 0;
  QOpenGLContext* ctx_ = nullptr;
  std::multimap<int, QAction*> menu_actions_, tool_actions_;
  std::map<int, bool> checked_;
  std::vector<QLabel*> parts_;
  std::vector<int> part_widths_;
  std::deque<Event> queue_;
  std::map<Target, Fbo> fbos_;
  std::map<Target, CanvasWidget*> children_;
  Target bound_ = -1;
  float cx_ = 0, cy_ = 0;
  bool tracking_ = false, field_events_ = false, discarding_ = false;
  bool shown_once_ = false, hook_started_ = false, waiting_ = false;
  bool frame_swapped_ = false;  // the main window has had a frame
  bool log_frames_ = false;     // "frame" in the transcript for each frame shown (test step)
  int menu_res_ = 0;  // the menu installed last
  QString test_menu_;
  std::deque<std::pair<QString, int>> hook_steps_;
};

// --- Dialogs built from the tables ---
class QtDialog : public Dialog {
public:
  QtDialog(QtKit& kit, int res, const DialogDef& def) : Dialog(res, def), kit_(kit) {
    dlg_ = new QDialog(kit.main());
    dlg_->setWindowTitle(QString::fromStdString(def.caption));
    dlg_->setProperty("kit_res", res);
    auto* layout = new QVBoxLayout(dlg_);
    layout->addWidget(build(def));
    for (Value& v : DialogAccess::values(*this)) pushed(v);
    QObject::connect(dlg_, &QDialog::rejected, [this] {
      // The close box (or Esc) ends a modal dialog as Cancel; a modeless one is gone, and the
      // program hears of it as its Cancel button, 2.
      if (closing_) return;
      if (modal_) {
        exit_by(2);
      } else if (shown_) {
        shown_ = false;
        DialogAccess::set_exit(*this, 2);
        kit_.push({Ev::DlgButton, 2, 0, 0, resource()});
      }
    });
  }
  ~QtDialog() override { delete dlg_; }

  QWidget* build(const DialogDef& def) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // The dialog and each group box lay out their controls in columns side by side, one form
    // to a column, each column from the top.
    std::map<int, QGridLayout*> boxes;                 // group id -> its columns
    std::map<int, std::map<int, QFormLayout*>> forms;  // group id (0 the dialog) -> column -> form
    boxes[0] = grid;
    auto form_for = [&](const Control& c) {
      const int box = c.box && boxes.count(c.box) ? c.box : 0;
      auto& f = forms[box][c.column];
      if (!f) {
        auto* w = new QWidget;
        f = new QFormLayout(w);
        if (box) f->setContentsMargins(0, 0, 0, 0);
        boxes[box]->addWidget(w, 0, c.column, Qt::AlignTop);
      }
      return f;
    };
    for (const Control& c : def.controls) {
      QString text = QString::fromStdString(c.text);
      QWidget* w = nullptr;
      QFormLayout* f = form_for(c);
      switch (c.kind) {
      case Field::Label:
        w = new QLabel(text);
        f->addRow(w);
        break;
      case Field::Group: {
        auto* g = new QGroupBox(text);
        boxes[c.id] = new QGridLayout(g);
        f->addRow(g);
        w = g;
        break;
      }
      case Field::Real:
      case Field::Integer:
      case Field::String: {
        auto* e = new QLineEdit;
        if (c.kind == Field::String && c.width > 0) e->setMaxLength(c.width);
        if (c.kind != Field::String && (c.least != -HUGE_VAL || c.most != HUGE_VAL)) {
          e->setValidator(new RangeValidator(
              *find(c.id)->def, [this, id = c.id] { return find(id)->text; }, e));
          e->setToolTip(QString::fromStdString(limits(c)));
        }
        QObject::connect(e, &QLineEdit::textEdited, [this, id = c.id] { changed(id); });
        f->addRow(text, e);
        w = e;
        break;
      }
      case Field::Spin: {
        auto* s = new QSpinBox;
        s->setRange(c.lo, c.hi);
        QObject::connect(s, &QSpinBox::valueChanged, [this, id = c.id] { changed(id); });
        f->addRow(text, s);
        w = s;
        break;
      }
      case Field::Track: {
        auto* s = new QSlider(Qt::Horizontal);
        s->setRange(c.lo, c.hi);
        QObject::connect(s, &QSlider::valueChanged, [this, id = c.id] { changed(id); });
        f->addRow(new QLabel(text));
        f->addRow(s);
        w = s;
        break;
      }
      case Field::Check: {
        auto* b = new QCheckBox(text);
        QObject::connect(b, &QCheckBox::clicked, [this, id = c.id] { changed(id); });
        f->addRow(b);
        w = b;
        break;
      }
      case Field::Radio: {
        auto* b = new QRadioButton(text);
        auto& g = radio_groups_[c.group];
        if (!g) g = new QButtonGroup(dlg_);
        g->addButton(b);
        QObject::connect(b, &QRadioButton::clicked, [this, id = c.id] { changed(id); });
        set_icon(b, c.icon);
        f->addRow(b);
        w = b;
        break;
      }
      case Field::Choice: {
        auto* cb = new QComboBox;
        QObject::connect(cb, &QComboBox::activated, [this, id = c.id] { changed(id); });
        f->addRow(text, cb);
        w = cb;
        break;
      }
      case Field::List: {
        auto* l = new QListWidget;
        QObject::connect(l, &QListWidget::currentRowChanged, [this, id = c.id] { changed(id); });
        if (!c.text.empty()) f->addRow(new QLabel(text));
        f->addRow(l);
        w = l;
        break;
      }
      case Field::Grid: {
        auto* t = new QTableWidget(c.rows, c.cols);
        t->horizontalHeader()->setStretchLastSection(true);
        f->addRow(t);
        w = t;
        break;
      }
      case Field::Button: {
        auto* b = new QPushButton(text);
        b->setAutoDefault(false);
        b->setDefault(c.is_default);
        b->setProperty("kit_id", c.id);
        set_icon(b, c.icon);
        QObject::connect(b, &QPushButton::clicked, [this, id = c.id] { pressed(id); });
        buttons_.push_back(b);
        w = b;
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(b);
        f->addRow(row);
        break;
      }
      case Field::Tabs: {
        auto* tabs = new QTabWidget;
        for (size_t k = 0; k < c.pages.size(); ++k) {
          const DialogDef* p = find_dialog(c.pages[k]);
          if (!p) continue;
          QString title = k < c.items.size() ? QString::fromStdString(c.items[k])
                                             : QString::fromStdString(p->caption);
          tabs->addTab(build(*p), title);
        }
        f->addRow(tabs);
        w = tabs;
        break;
      }
      }
      if (w) widgets_[c.id] = w;
      if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        w->setProperty("kit_id", c.id);
    }
    return page;
  }

  // The picture beside the text, at its own size.
  static void set_icon(QAbstractButton* b, const std::string& icon) {
    if (icon.empty()) return;
    QPixmap p(QString::fromStdString(icon_path(icon)));
    if (p.isNull()) return;
    b->setIcon(QIcon(p));
    b->setIconSize(p.size());
  }
  void log_icons() {
    for (Value& v : DialogAccess::values(*this))
      if (!v.def->icon.empty())
        if (auto* b = qobject_cast<QAbstractButton*>(widgets_.count(v.def->id) ? widgets_[v.def->id]
                                                                               : nullptr))
          kit_.log(icon_line(resource(), v.def->id, v.def->icon, !b->icon().isNull()));
  }

  void changed(int id) {
    if (!modal_ && shown_ && kit_.field_events()) kit_.push({Ev::DlgField, id, 0, 0, resource()});
  }
  void pressed(int id) {
    DialogAccess::set_exit(*this, id);
    if (modal_) {
      exit_by(id);
    } else {
      kit_.push({Ev::DlgButton, id, 0, 0, resource()});
    }
  }
  void exit_by(int id) {
    DialogAccess::set_exit(*this, id);
    closing_ = true;
    dlg_->done(id == 2 ? QDialog::Rejected : QDialog::Accepted);
    closing_ = false;
  }

  void pushed(Value& v) override {
    QWidget* w = widgets_.count(v.def->id) ? widgets_[v.def->id] : nullptr;
    if (!w) return;
    QSignalBlocker block(w);
    QString t = QString::fromStdString(v.text);
    QString label = QString::fromStdString(v.label);
    w->setEnabled(v.enabled);
    if (v.colour >= 0)
      w->setStyleSheet(QString("background-color: #%1").arg(v.colour, 6, 16, QChar('0')));
    switch (v.def->kind) {
    case Field::Label: static_cast<QLabel*>(w)->setText(label); break;
    case Field::Group: static_cast<QGroupBox*>(w)->setTitle(label); break;
    case Field::Real:
    case Field::Integer:
    case Field::String: static_cast<QLineEdit*>(w)->setText(t); break;
    case Field::Spin: static_cast<QSpinBox*>(w)->setValue(t.toInt()); break;
    case Field::Track: static_cast<QSlider*>(w)->setValue(t.toInt()); break;
    case Field::Check:
      static_cast<QCheckBox*>(w)->setText(label);
      static_cast<QCheckBox*>(w)->setChecked(v.text == "1");
      break;
    case Field::Radio: {
      auto* b = static_cast<QRadioButton*>(w);
      b->setText(label);
      QButtonGroup* g = b->group();
      if (g) g->setExclusive(false);
      b->setChecked(v.text == "1");
      if (g) g->setExclusive(true);
      break;
    }
    case Field::Choice: {
      auto* cb = static_cast<QComboBox*>(w);
      cb->clear();
      for (auto& i : v.items) cb->addItem(QString::fromStdString(i));
      cb->setCurrentIndex(t.toInt() - 1);
      break;
    }
    case Field::List: {
      auto* l = static_cast<QListWidget*>(w);
      l->clear();
      for (auto& i : v.items) l->addItem(QString::fromStdString(i));
      l->setCurrentRow(t.toInt() - 1);
      break;
    }
    case Field::Grid: {
      auto* tw = static_cast<QTableWidget*>(w);
      for (int r = 0; r < v.def->rows; ++r)
        for (int c = 0; c < v.def->cols; ++c)
          tw->setItem(r, c,
                      new QTableWidgetItem(QString::fromStdString(
                          v.cells[static_cast<size_t>(r) * v.def->cols + c])));
      break;
    }
    case Field::Button: static_cast<QPushButton*>(w)->setText(label); break;
    case Field::Tabs: break;
    }
  }
  void pull(Value& v) override {
    QWidget* w = widgets_.count(v.def->id) ? widgets_[v.def->id] : nullptr;
    if (!w) return;
    switch (v.def->kind) {
    case Field::Real:
    case Field::Integer:
    case Field::String: {
      auto* e = static_cast<QLineEdit*>(w);
      const std::string typed = e->text().toStdString();
      if (field_takes(*v.def, typed)) {
        v.text = typed;
      } else if (!e->hasFocus()) {
        // Refused: the field shows the value it keeps. While it is being typed in (a modeless
        // dialog's program reads it at every key), the text stands until editing ends.
        QSignalBlocker block(e);
        e->setText(QString::fromStdString(v.text));
      }
      break;
    }
    case Field::Spin: v.text = std::to_string(static_cast<QSpinBox*>(w)->value()); break;
    case Field::Track: v.text = std::to_string(static_cast<QSlider*>(w)->value()); break;
    case Field::Check:
    case Field::Radio: v.text = static_cast<QAbstractButton*>(w)->isChecked() ? "1" : "0"; break;
    case Field::Choice:
      v.text = std::to_string(static_cast<QComboBox*>(w)->currentIndex() + 1);
      break;
    case Field::List:
      v.text = std::to_string(static_cast<QListWidget*>(w)->currentRow() + 1);
      break;
    case Field::Grid: {
      auto* tw = static_cast<QTableWidget*>(w);
      for (int r = 0; r < v.def->rows; ++r)
        for (int c = 0; c < v.def->cols; ++c) {
          QTableWidgetItem* it = tw->item(r, c);
          v.cells[static_cast<size_t>(r) * v.def->cols + c] = it ? it->text().toStdString() : "";
        }
      break;
    }
    default: break;
    }
  }
  void caption_changed() override {
    dlg_->setWindowTitle(QString::fromStdString(DialogAccess::caption(*this)));
  }

  int show_impl(Show mode) override {
    if (mode == Show::Modal) {
      modal_ = true;
      shown_ = true;
      DialogAccess::set_exit(*this, 0);
      log_icons();
      dlg_->setProperty("kit_modeless", false);
      dlg_->setModal(true);
      dlg_->exec();
      for (Value& v : DialogAccess::values(*this)) pull(v);
      modal_ = false;
      shown_ = false;
      int b = exit_button() ? exit_button() : 2;
      kit_.set_answer(b == 2 ? answer_cancel : b);
      kit_.log("dialog " + std::to_string(resource()) + " exit " + std::to_string(b));
      return b;
    }
    modal_ = false;
    shown_ = true;
    dlg_->setProperty("kit_modeless", true);
    dlg_->setWindowModality(mode == Show::SemiModeless ? Qt::ApplicationModal : Qt::NonModal);
    dlg_->show();
    dlg_->raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    kit_.log("dialog " + std::to_string(resource()) + " shown");
    log_icons();
    return 0;
  }
  void hide_impl() override {
    shown_ = false;
    closing_ = true;
    dlg_->hide();
    closing_ = false;
  }
  // Its size on the screen with its frame, shown for a moment without a word to the program.
  QSize measure() {
    closing_ = true;
    dlg_->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QSize s = dlg_->frameGeometry().size();
    dlg_->hide();
    closing_ = false;
    return s;
  }

private:
  QtKit& kit_;
  QDialog* dlg_ = nullptr;
  std::map<int, QWidget*> widgets_;
  std::map<int, QButtonGroup*> radio_groups_;
  std::vector<QPushButton*> buttons_;
  bool modal_ = false, shown_ = false, closing_ = false;
};

std::unique_ptr<Dialog> QtKit::load_dialog(int res) {
  const DialogDef* def = find_dialog(res);
  if (!def) {
    log("dialog " + std::to_string(res) + " not registered");
    return nullptr;
  }
  return std::make_unique<QtDialog>(*this, res, *def);
}

void QtKit::log_dialog_size(int res) {
  const DialogDef* def = find_dialog(res);
  if (!def) return;
  const QSize s = QtDialog(*this, res, *def).measure();
  log("dialog " + std::to_string(res) + " size " + std::to_string(s.width()) + "x" +
      std::to_string(s.height()));
}

}  // namespace

std::unique_ptr<Kit> make_qt_kit(int& argc, char** argv) {
  ensure_runtime_folder();
  // A frame of the software renderer (Mesa's llvmpipe) takes and frees tens of megabytes; by
  // default glibc hands that memory back between and within frames and the next frame faults
  // it in again page by page, a quarter of a 2,500-atom frame here. Kept up to 64 MB instead.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return std::make_unique<QtKit>(argc, argv);
}

}  // namespace kit
