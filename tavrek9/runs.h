#pragma once
// tavrek9's Tinker commands: Minimize or Optimize (8), Anneal (12) and its automatic
// anneal-and-minimise chain, Analyze (21), Vibrate (27), Spacefill (28) with dialog 108 and
// Dynamics (30) with dialog 109. Each program is started from an argument vector with its
// answers in TAVREK.INP and its listing in TAVREK.LOG; a missing program is named with the
// places looked at, and no file changes.
#include <functional>
#include <string>

constexpr int spacefill_dialog9 = 108, dynamics_dialog9 = 109;
void register_runs_resources9();

// How the display loop goes on after a command.
enum class After9 {
  common_end,  // ccpr word 18 and a redraw
  no_redraw,   // straight to the labels and the next event
  leave_loop,  // a frame did not read: the display loop is left and started again
};

// Anneal as the automatic chain: ccpr word 74 above 1.5 and a model with atoms.
bool auto_anneal_due9();
After9 auto_anneal9(char drive);
// Commands 8, 12 (single anneal), 21, 27, 28 and 30.
After9 tinker_command9(int command, char drive, const std::string& qualifier);

// The pressure of dialog 109, kept apart from the anneal's cooling curve (ccpr word 26).
extern float dynamics_pressure9;
