#pragma once
// Inside the kit: what both backends share. The 2-D drawing of every target is kept as a list
// of primitives over an optional pixel picture (the last OpenGL frame), so it can be replayed on
// a screen, into an image, a PDF or HP-GL.
#include "platform/kit/kit.h"

#include <QImage>
#include <QString>

#include <functional>
#include <map>

class QPainter;

namespace kit {

struct Prim {
  enum Kind { Line, Circle, Rect, Text } kind = Line;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // graphics units; a circle's radius in x1
  bool filled = false;
  Rgb colour;
  float width = 1;
  std::string text;
  float height = 0;
  int justify = 0;  // text: x at its left end (0), middle (1) or right end (2)
};

struct Canvas {
  int w = 0, h = 0;
  QImage pixels;  // the base picture (last GL frame or a cleared background); may be null
  Rgb background{255, 255, 255};
  bool gl = false;  // an OpenGL frame was drawn since the last clear
  std::vector<Prim> prims;
  float ux0 = 0, uy0 = 0, ux1 = 1, uy1 = 1;  // units in force when the primitives were drawn

  // Draws the base picture and the primitives into a painter of size w x h.
  void replay(QPainter& p, int width, int height) const;
  QImage render() const;     // pixels with the primitives on top, w x h
  std::string hpgl() const;  // the primitives as HP-GL/2
};

struct Kit::Impl {
  std::map<Target, Canvas> canvases;
  Target selected = main_window;
  Target next_target = 1;
  float ux0 = 0, uy0 = 0, ux1 = 1, uy1 = 1;
  float cur_x = 0, cur_y = 0;
  Rgb colour{0, 0, 0};
  float width = 1;
  QString font_family = "DejaVu Sans";
  int justify = 0;
  // Backend hooks: the pixels of a target's GL frame when it has one (window or bitmap).
  std::function<QImage(Target)> grab;

  Canvas& canvas(Target t) { return canvases[t]; }
};

// A window's 2-D drawing given up for the OpenGL frame shown in its place.
inline void drop_drawing(Canvas& c) {
  c.prims.clear();
  c.pixels = QImage();
}

// Registered resources.
const std::vector<MenuItem>* find_menu(int res);
const std::vector<ToolItem>* find_toolbar(int res);
const DialogDef* find_dialog(int res);
std::vector<int> dialog_resources();  // the registered dialogs, by number

// Dialog internals for the backends.
// A field's limits as "0.1 to 100".
std::string limits(const Control& c);

class DialogAccess {
public:
  static std::vector<Dialog::Value>& values(Dialog& d) { return d.values_; }
  static const std::string& caption(Dialog& d) { return d.caption_; }
  static void set_exit(Dialog& d, int b) { d.exit_ = b; }
  static Dialog::Value* find(Dialog& d, int id) { return d.find(id); }
  static std::vector<Dialog::Value*> radio_group(Dialog& d, int id) { return d.radio_group(id); }
};

// Picture files encoded in memory, to be written whole through a temporary file. The format
// of encode_image follows the extension of `path`.
bool encode_pcx(const QImage& img, QByteArray& bytes);
bool encode_image(const QImage& img, const std::string& path, int jpeg_quality, QByteArray& bytes);
bool encode_pdf(const Canvas& c, QByteArray& bytes);

// Outline text for OpenGL: triangles of the glyphs of `s`, one unit high, at the origin.
void gl_outline_text(const QString& family, int justify, const QString& s);

// Framebuffer objects through the current context's entry points.
using GetProc = void* (*)(const char*);
struct Fbo {
  unsigned fb = 0, colour = 0, depth = 0;
  int w = 0, h = 0;
  bool create(GetProc gp, int width, int height);
  void bind(GetProc gp) const;
  static void unbind(GetProc gp, unsigned to = 0);
  // Copies the colour buffer onto framebuffer `to` of size w x h.
  void blit(GetProc gp, unsigned to, int to_w, int to_h) const;
  void destroy(GetProc gp);
};
// Reads the bound framebuffer's colour buffer as an image (top row first).
QImage read_pixels(int w, int h);

// The picture file of a toolbar item or a dialog button: <root>/vurnel/PALDIR/icons/<icon>.
std::string icon_path(std::string_view icon);
// Transcript line for a picture on a dialog's radio button or button:
// "dialog 102 icon 1051 bo_ring.png", ending " missing" when no picture could be shown.
std::string icon_line(int res, int id, std::string_view icon, bool shown);

// Names in the transcript.
const char* icon_name(Icon i);
const char* buttons_name(Buttons b);
std::string answer_name(int answer, Buttons buttons);

// Text of a message box with its '\r'-joined lines as lines.
std::string message_lines(std::string_view text, const char* joiner);
// "description|pattern|..." into (description, patterns) pairs.
std::vector<std::pair<std::string, std::vector<std::string>>> parse_filter(std::string_view f);
bool filter_matches(std::string_view filter, std::string_view path);

// Qt wants a private runtime folder (XDG_RUNTIME_DIR); a root session on these machines has
// none, so one is made in the temporary folder.
void ensure_runtime_folder();

// Backends.
std::unique_ptr<Kit> make_qt_kit(int& argc, char** argv);
std::unique_ptr<Kit> make_script_kit(int& argc, char** argv, const std::string& script,
                                     const std::string& log);

}  // namespace kit
