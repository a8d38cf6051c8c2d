#pragma once
// The display loop of tavrek9.
#include <string>

struct Session9 {
  char drive = 'c';
  std::string qualifier;  // the analysis qualifier of Setup
};
extern Session9 session9;

// One run of the display loop: returns when the user leaves (srot.cont is then 0) or after
// Setup (the caller starts it again).
void sspare();
