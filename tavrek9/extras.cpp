/*
 * Writes text lines down the window, polls for events without waiting, and does small file chores
 * for the flat drawing. Fault reports are composed in the shared line buffer and then drawn by
 * sout, so a report replaces whatever text the buffer held. The next text height is kept between
 * calls, which lets successive messages stack.
 */
#include "tavrek9/extras.h"

#include "gui/lincol.h"
#include "gui/mread.h"
#include "model/jobfiles.h"
#include "model/joblog.h"
#include "model/linep.h"
#include "model/settings.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek9/draw.h"
#include "tavrek9/lines9.h"
#include "tavrek9/rules.h"
#include "tavrek9/session.h"
#include "tavrek9/view.h"

#include <fstream>

namespace {
// From 10.0 in steps of 0.32, thirty lines fit: the last is drawn at 0.72, the height then drops
// to 0.4, and the next call clears the window.
float text_height = 10.0f;
}

void sout(int restart) {
  kit::Kit& k = kit::the();
  if (restart == 0 || text_height < 0.5f) {
    k.clear({255, 255, 255});
    text_height = 10.0f;
  }
  k.text(0.5f, text_height, linep.line_text());
  k.update_target();
  text_height -= 0.32f;
}

// The fault word is cleared before the tests, so a suppressed fault 14 is gone too and cannot be
// reported later.
void erpnt(float value, int second) {
  const int fault = view.fault;
  view.fault = 0;
  if (fault == 0 || (defau[defau_word::messages] == 0.0f && fault == 14)) return;
  if (fault == 50)
    linep.set_line(textio::fmt("(10X,'FAULT ',I3)", {fault}));
  else
    linep.set_line(textio::fmt("(10X,'FAULT ',I3,F10.0,I11)", {fault, value, second}));
  sout(1);
}

// command comes back as 0 for all events. Expose and resize leave x and y as the caller had them,
// while an unhandled event zeroes both.
void smread(int& key, int& flag, float& x, float& y, int& command) {
  key = flag = command = 0;
  const kit::Event e = kit::the().peek_event();
  switch (e.kind) {
  case kit::Ev::Key:
    key = e.id;
    x = e.x;
    y = e.y;
    break;
  case kit::Ev::MouseDown:
    key = e.id;
    x = e.x;
    y = e.y;
    flag = 1;
    break;
  case kit::Ev::Expose:
  case kit::Ev::Resize:
    kit::the().clear({255, 255, 255});
    flag = 1;
    break;
  default: x = y = 0; break;
  }
}

void stinker(char drive, int& flag) {
  int n = 0;
  for (const host::Entry& e : host::list_folder(host::map_path(std::string(1, drive) + ":\\tovb")))
    if (!e.folder && n < 20) ++n;
  flag = n > 10 ? 1 : 0;
}

void opfiles(char drive) {
  rot.drive = drive;
  open_job_log(false);
  open_err_dat();
  if (!host::exists(job_file(".KEY"))) write_default_key(job_file(".KEY"));
  ofile9();
}

void wipe1(float x1, float y1, float x2, float y2) {
  lincol(0);
  kit::the().rectangle(x1, y1, x2, y2, true);
}

// A record is four columns of key followed by a number, so "C   2" gives symbol C colour 2. Lines
// without a readable number are skipped, and a later record for the same symbol wins. If the file
// cannot be opened, bond and back stay unchanged.
void coldef(std::span<const Label> symbols, std::span<int> colours, int& bond, int& back) {
  std::ifstream in(host::resolve(settings_file("PALWCOL.DEF")), std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    textio::chop_cr(line);
    if (textio::trimmed_length(line) == 0 || line.starts_with("REM")) continue;
    const std::string key = line.substr(0, std::min<size_t>(4, line.size()));
    const std::string rest = line.size() > 4 ? line.substr(4) : std::string();
    int value = 0;
    if (textio::list_read(rest, {&value}) != textio::Rd::Ok) continue;
    if (key == "BOND") {
      bond = value;
    } else if (key == "BACK") {
      back = value;
    } else {
      const Label l = make_label(key);
      for (size_t i = 0; i < symbols.size() && i < colours.size(); ++i)
        if (symbols[i] == l) colours[i] = value;
    }
  }
  for (int& c : colours)
    if (c == 0) c = 1;
}

void unique(std::span<const Label> labels) {
  unique_types(labels, static_cast<int>(labels.size()));
  int key = 0, redraw = 0, command = 0;
  float x = 0.0f, y = 0.0f;
  mread(key, redraw, x, y, command);
}
