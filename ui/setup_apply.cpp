// The bike setup carried into a rider: every setting converted from what
// the menus show (degrees, miles per hour, positions 0..100 of a range)
// into what the physics takes, in a fixed order. A bike that moves keeps
// its setup: the mechanic cannot work on it.
#include <ode/ode.h>

#include <cmath>

#include "core/main_loop.h"
#include "files/util.h"
#include "net/client.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "ui/bike_menus.h"
#include "ui/bike_setup.h"

double setup_refused_at = -20;

namespace {

constexpr double MPH_TO_FEET_PER_SECOND = 1.4666666666666666;
constexpr double DEGREES = 3.14159265358979323846 / 180;
// Faster than this (ft/s) the setup is refused.
constexpr float SETUP_SPEED_LIMIT = 0.125f;

float v(const MenuSlider& s) { return float(s.value); }
float high_speed_scale(const MenuSlider& s) { return float(std::pow(2.0, s.value * 0.04 - 2)); }
float low_speed_value(const MenuSlider& s) { return float(s.value * 0.02 - 1); }
float position(const MenuSlider& s) { return float(s.value * 0.01); }

}  // namespace

int stop_wheelies_value(int index) {
  static const int VALUES[3] = {0, 3, 2};
  return index >= 0 && index < 3 ? VALUES[index] : 0;
}

namespace {

// Each Advanced Stability slider reaches the rider through its one setter,
// in the order of STABILITY_ADVANCED; the two angles in radians.
struct StabilitySetter {
  void (*set)(Rider*, float);
  double factor;
};

const StabilitySetter STABILITY_SETTERS[STABILITY_ADVANCED_COUNT] = {
    {rider_set_leveling, 1},
    {rider_set_roll_damping, 1},
    {rider_set_roll_limit_angle, DEGREES},
    {rider_set_roll_limit_factor, 1},
    {rider_set_steering_damping, 1},
    {rider_set_steering_strength, 1},
    {rider_set_max_steering_force, 1},
    {rider_set_direct_steering, 1},
    {rider_set_slow_damping_speed, 1},
    {rider_set_slow_damping_factor, 1},
    {rider_set_landing_damping_falloff, 1},
    {rider_set_landing_damping_factor, 1},
    {rider_set_full_lock_speed, 1},
    {rider_set_restricted_lock_speed, 1},
    {rider_set_restricted_lock_angle, DEGREES},
};

// A server that forbids arcade physics keeps it off whatever the choice.
void arcade_set(Rider* rider, int index) { rider_set_arcade_physics(rider, net_client.no_arcade ? 0 : index); }
void stop_wheelies_set(Rider* rider, int index) { rider_set_stop_wheelies(rider, stop_wheelies_value(index)); }

// The assists that reach the rider through their own setters.
struct AssistSetter {
  const MenuChoice* choice;
  void (*set)(Rider*, int index);
};

const AssistSetter ASSIST_SETTERS[] = {
    {&arcade_choice, arcade_set},
    {&front_brake_choice, rider_set_front_antilock},
    {&rear_brake_choice, rider_set_rear_antilock},
    {&stop_wheelies_choice, stop_wheelies_set},
    {&auto_shift_choice, rider_set_auto_shift},
    {&auto_dab_choice, rider_set_auto_dab},
    {&auto_align_choice, rider_set_realign},
};

}  // namespace

void stability_setting_apply(Rider* rider, int k) {
  if (!rider || k < 0 || k >= STABILITY_ADVANCED_COUNT) return;
  STABILITY_SETTERS[k].set(rider, float(STABILITY_ADVANCED[k]->value * STABILITY_SETTERS[k].factor));
}

void assist_setting_apply(Rider* rider, const MenuChoice* choice) {
  if (!rider) return;
  for (const AssistSetter& a : ASSIST_SETTERS) {
    if (a.choice == choice) a.set(rider, choice->selected);
  }
}

void bike_setup_apply(Rider* rider) {
  if (!rider) return;
  const dReal* velocity = dBodyGetLinearVel(rider_frame_body(rider));
  float vx = float(velocity[0]), vy = float(velocity[1]), vz = float(velocity[2]);
  float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
  if (speed > SETUP_SPEED_LIMIT) {
    // Said only for a refusal soon after another one; the first is silent.
    if (main_loop.app_time - 10 < setup_refused_at)
      console_print("Settings not applied.  Mechanic can't keep up error.");
    setup_refused_at = main_loop.app_time;
    return;
  }
  for (int k = 0; k < STABILITY_ADVANCED_COUNT; k++) stability_setting_apply(rider, k);
  for (const AssistSetter& a : ASSIST_SETTERS) a.set(rider, a.choice->selected);
  rider_set_auto_clutch_rpm(rider, v(auto_clutch_rpms_slider));
  rider_set_front_brake_torque(rider, v(brake_torque_slider));
  rider_set_rear_brake_torque(rider, v(rear_brake_torque_slider));
  rider_set_max_dab_speed(rider, float(max_dab_speed_slider.value * MPH_TO_FEET_PER_SECOND));
  rider_set_sprockets(rider, v(front_sprocket_slider), v(rear_sprocket_slider));
  rider_set_fork(rider, high_speed_scale(fork_compression_slider), low_speed_value(fork_slow_compression_slider),
                 high_speed_scale(fork_rebound_slider), low_speed_value(fork_slow_rebound_slider),
                 position(fork_spring_rate_slider), position(fork_preload_slider), position(fork_oil_level_slider));
  rider_set_shock(rider, high_speed_scale(shock_compression_slider), low_speed_value(shock_slow_compression_slider),
                  high_speed_scale(shock_rebound_slider), low_speed_value(shock_slow_rebound_slider),
                  position(shock_spring_rate_slider), position(shock_preload_slider));
  rider_set_rider_springs(rider, position(rider_yspring_slider), position(rider_zspring_slider));
  rider_set_rider_damping(rider, position(rider_ydamping_slider), position(rider_zdamping_slider));
  rider_set_mass_distribution(rider, v(rider_mass_distribution_slider));
}
