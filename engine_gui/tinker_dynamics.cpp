#include "engine_gui/tinker_dynamics.h"

#include "model/ccpr.h"
#include "platform/kit/kit.h"

#include <algorithm>
#include <cmath>

namespace tinker {

namespace {

int nearest(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

void register_dynamics_dialog(int dialog, int min_steps, int max_steps) {
  // clang-format off
  kit::add_dialog(dialog, {"DYNAMICS Options", {
      kit::spin(1101, "Steps", min_steps, max_steps),
      kit::real_field(1071, "Step Length Fs", "(F4.1)"),
      kit::real_field(1008, "Dump Interval Ps", "(F4.1)"),
      kit::spin(1102, "Simulation Type 1 - 4", 1, 4),
      kit::real_field(1073, "Temp. K", "(F7.2)"),
      kit::real_field(1074, "Pressure Atm.", "(F7.2)"),
      kit::button(1, "OK", true),
  }});
  // clang-format on
}

DynamicsSettings ask_dynamics(int dialog, float& pressure) {
  namespace w = ccpr_word;
  if (auto d = kit::the().load_dialog(dialog)) {
    d->put_int(1101, nearest(ccpr[w::dyn_steps]));
    d->put_real(1071, ccpr[w::dyn_time_step]);
    d->put_real(1008, ccpr[w::dyn_dump]);
    d->put_int(1102, nearest(ccpr[w::dyn_type]));
    d->put_real(1073, ccpr[w::dyn_temp]);
    d->put_real(1074, pressure);
    d->show();
    ccpr[w::dyn_steps] = static_cast<float>(d->get_int(1101));
    ccpr[w::dyn_time_step] = static_cast<float>(d->get_real(1071));
    ccpr[w::dyn_dump] = static_cast<float>(d->get_real(1008));
    ccpr[w::dyn_type] = static_cast<float>(d->get_int(1102));
    ccpr[w::dyn_temp] = static_cast<float>(d->get_real(1073));
    pressure = static_cast<float>(d->get_real(1074));
  }
  DynamicsSettings s;
  s.steps = nearest(ccpr[w::dyn_steps]);
  s.time_step = ccpr[w::dyn_time_step];
  s.dump = ccpr[w::dyn_dump];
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
