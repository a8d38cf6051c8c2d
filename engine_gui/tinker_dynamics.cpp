/*
 * Carries a run's values from the ccpr words through a dialog and back, then packs them into the
 * structs a run takes. ask_dynamics fills the dialog, stores what comes back and shows it again
 * while take_dynamics_values refuses something. The settings are then read from the words, not
 * from the dialog, so a refused entry does not reach the run. The pressure travels as a reference,
 * because its place is the caller's choice.
 */
#include "engine_gui/tinker_dynamics.h"

#include "model/ccpr.h"
#include "platform/kit/kit.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tinker {

namespace {

int nearest(float v) { return static_cast<int>(std::lround(v)); }

// Default stream formatting keeps six significant digits, so a limit reads 0.1 rather than
// 0.100000, and a word holding the float 0.1 still prints as 0.1 after widening to double.
std::string number(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

kit::Control within(kit::Control c, DynamicsLimit l) { return kit::within(c, l.least, l.most); }

bool inside(double v, DynamicsLimit l) { return v >= l.least && v <= l.most; }

std::string from_to(DynamicsLimit l, const char* unit) {
  return "from " + number(l.least) + " to " + number(l.most) + " " + unit;
}

}  // namespace

// The control numbers are the ones ask_dynamics fills and reads, so a change here must be made
// there too.
void register_dynamics_dialog(int dialog, int min_steps, int max_steps) {
  // clang-format off
  kit::add_dialog(dialog, {"DYNAMICS Options", {
      kit::spin(1101, "Steps", min_steps, max_steps),
      within(kit::real_field(1071, "Step Length Fs", "(F4.1)"), step_limit),
      within(kit::real_field(1008, "Dump Interval Ps", "(F4.1)"), dump_limit),
      kit::spin(1102, "Simulation Type 1 - 4", 1, 4),
      within(kit::real_field(1073, "Temp. K", "(F7.2)"), temperature_limit),
      within(kit::real_field(1074, "Pressure Atm.", "(F7.2)"), pressure_limit),
      kit::button(1, "OK", true),
  }});
  // clang-format on
}

std::vector<std::string> take_dynamics_values(double step, double dump, double temperature,
                                              double pressure_in, float& pressure) {
  namespace w = ccpr_word;
  std::vector<std::string> refused;
  // The dialog's fields keep to its limits; these are checked again for what reaches Tinker's
  // DYNAMIC, which asks again for a value that is not positive (and takes its answer from the
  // next line of the answers) and writes a frame every nint(dump / step) steps, which must be
  // one at least.
  auto take = [&](bool ok, double value, float& word, const std::string& subject,
                  const std::string& rule) {
    // NaN and infinity already fail inside(); the separate test serves the message, which then
    // says "must be a finite number from 0.1 to 100 fs".
    const bool finite = std::isfinite(value);
    if (finite && ok) {
      word = static_cast<float>(value);
      return;
    }
    refused.push_back(subject + " must be " + (finite ? "" : "a finite number ") + rule + ": " +
                      number(value) + " is refused, " + number(word) + " is kept.");
  };
  take(inside(step, step_limit), step, ccpr[w::dyn_time_step], "The step length",
       from_to(step_limit, "fs"));
  // Read back after the step was handled, so the dump interval is measured against the step in
  // force, new or old. With 2 fs in force, a dump of 0.001 ps is 1 fs and is refused.
  const float kept_step = ccpr[w::dyn_time_step];
  take(inside(dump, dump_limit) && static_cast<float>(dump) * 1000.0f >= kept_step, dump,
       ccpr[w::dyn_dump], "The dump interval",
       from_to(dump_limit, "ps") + " and not shorter than one step");
  take(inside(temperature, temperature_limit), temperature, ccpr[w::dyn_temp], "The temperature",
       from_to(temperature_limit, "K"));
  take(inside(pressure_in, pressure_limit), pressure_in, pressure, "The pressure",
       from_to(pressure_limit, "atm"));
  return refused;
}

DynamicsSettings ask_dynamics(int dialog, float& pressure) {
  namespace w = ccpr_word;
  for (;;) {
    auto d = kit::the().load_dialog(dialog);
    if (!d) break;
    d->put_int(1101, nearest(ccpr[w::dyn_steps]));
    d->put_real(1071, ccpr[w::dyn_time_step]);
    d->put_real(1008, ccpr[w::dyn_dump]);
    d->put_int(1102, nearest(ccpr[w::dyn_type]));
    d->put_real(1073, ccpr[w::dyn_temp]);
    d->put_real(1074, pressure);
    const int exit = d->show();
    // Steps and type go back without a check, whichever way the dialog was left. On another pass
    // the dialog is filled from the words again, so accepted entries stay and refused ones revert.
    ccpr[w::dyn_steps] = static_cast<float>(d->get_int(1101));
    ccpr[w::dyn_type] = static_cast<float>(d->get_int(1102));
    const std::vector<std::string> refused = take_dynamics_values(
        d->get_real(1071), d->get_real(1008), d->get_real(1073), d->get_real(1074), pressure);
    if (refused.empty()) break;
    std::string text;
    for (const std::string& line : refused) text += (text.empty() ? "" : "\r") + line;
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok, text, " ");
    // The close box leaves the dialog with the values kept; OK shows them for another look.
    if (exit != 1) break;
  }
  DynamicsSettings s;
  s.steps = nearest(ccpr[w::dyn_steps]);
  s.time_step = ccpr[w::dyn_time_step];
  s.dump = ccpr[w::dyn_dump];
  // Clamped in the settings only: a word of 0 stays 0 but gives type 1 here.
  s.type = std::clamp(nearest(ccpr[w::dyn_type]), 1, 4);
  s.temperature = ccpr[w::dyn_temp];
  s.pressure = pressure;
  return s;
}

AnnealSettings anneal_settings() {
  namespace w = ccpr_word;
  AnnealSettings s;
  s.t_start = ccpr[w::anneal_t_start];
  s.t_end = ccpr[w::anneal_t_end];
  s.equil = ccpr[w::anneal_equil];
  s.cool = ccpr[w::anneal_cool];
  s.protocol = ccpr[w::cooling];
  s.step = ccpr[w::anneal_step];
  s.dump = ccpr[w::anneal_dump];
  s.weight = ccpr[w::anneal_weight];
  return s;
}

}  // namespace tinker
