/*
 * Waits for one kit event and reduces it to the numbers the modes act on; a separate helper blanks
 * two status parts.
 */
#include "gui/mread.h"

#include "platform/kit/kit.h"

void mread(int& key, int& redraw, float& x, float& y, int& command) {
  key = 0;
  redraw = 0;
  command = 0;
  const kit::Event e = kit::the().wait_event();
  switch (e.kind) {
  case kit::Ev::Key:
  case kit::Ev::MouseDown:
    key = e.id;
    x = e.x;
    y = e.y;
    command = 311;
    break;
  case kit::Ev::Command:
    if (e.id >= 40001 && e.id <= 40086 && e.id != 40019 && e.id != 40036)
      command = e.id - 40000;
    else if (e.id == 41019)
      command = 19;
    break;
  case kit::Ev::MouseUp:
    key = e.id;
    x = e.x;
    y = e.y;
    command = 411;
    break;
  case kit::Ev::MouseMove:
    key = e.id;
    x = e.x;
    y = e.y;
    break;
  case kit::Ev::Expose: redraw = 2; break;
  case kit::Ev::Resize: redraw = 1; break;
  case kit::Ev::Close: command = 500; break;
  default: break;
  }
  // These tests come last and override the redraw set above. Menu item 40086 gives command 86 and
  // redraw 3, while 311, 411 and 500 lie outside the range.
  if (command >= 1 && command <= 199) redraw = 3;
  if (key > 3) redraw = 3;
}

void wpgsb() {
  kit::the().status(7, " ");
  kit::the().status(8, " ");
}
