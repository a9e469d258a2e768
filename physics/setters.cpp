/*
 * Stores outside input and tuning in a Rider, forced into a fixed range on the way. Controls and
 * plain tuning values pass through clampf or held, switches through set_bits into the option
 * bytes, and sprocket and suspension settings are worked out from the rider's BikeModel. Those
 * derived values start from the model on each call, so repeating a call does not add up, but the
 * model must be filled in first.
 */
#include "physics/setters.h"

#include <cmath>

#include "physics/build.h"
#include "physics/rider.h"

namespace {

// NaN lands on the low end, so a setter never stores one.
float clampf(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// While the crash timer runs the value is ignored and 0 is stored, so the control is let go at the
// next call, not at the crash itself.
float held(const Rider* rider, float v, float lo, float hi) { return rider->crash_timer > 0 ? 0.0f : clampf(v, lo, hi); }

// Bits outside the mask survive, and bits that miss the mask are dropped: field 0x0A with mask
// 0x08 and bits 0 becomes 0x02.
void set_bits(unsigned char* field, int mask, int bits) { *field = (unsigned char)((*field & ~mask) | (bits & mask)); }

constexpr float PI = 3.14159265358979323846f;

}  // namespace

void rider_set_throttle(Rider* rider, float value) { rider->throttle = held(rider, value, 0, 1); }
// Clutch, brakes and steer use clampf rather than held, so they still follow their input during a
// crash.
void rider_set_clutch(Rider* rider, float value) { rider->clutch = clampf(value, 0, 1); }
void rider_set_front_brake(Rider* rider, float value) { rider->front_brake = clampf(value, 0, 1); }
void rider_set_rear_brake(Rider* rider, float value) { rider->rear_brake = clampf(value, 0, 1); }
void rider_set_steer(Rider* rider, float value) { rider->steer = clampf(value, -1, 1); }
void rider_set_dab(Rider* rider, float value) { rider->dab = held(rider, value, 0, 1); }
void rider_set_back_up(Rider* rider, float value) { rider->back_up = held(rider, value, 0, 1); }
void rider_set_lean(Rider* rider, float value) { rider->lean = held(rider, value, -1, 1); }

// Acts only when the request changes, so +1 sent on every tick shifts once. Going straight from +1
// to -1 also shifts, with no 0 needed between.
void rider_shift(Rider* rider, int request) {
  // Returns before the request is stored, so a request first made during a crash and still held
  // when it ends counts as new.
  if (rider->crash_timer > 0) return;
  if (request == rider->shift_request || request < -1 || request > 1) return;
  rider->shift_request = request;
  // A request of 0 normally leaves the gear as it is and only re-arms the shift.
  int gear = rider->gear + request;
  if (gear < 0) gear = 0;
  // Gears without a positive ratio are stepped over downwards, so an upshift past the last usable
  // gear falls back to it: if gear 6 has ratio 0, 5 + 1 ends at 5 again. Gear 0 is accepted
  // whatever its ratio.
  if (gear > BIKE_GEARS - 1) gear = BIKE_GEARS - 1;
  while (gear > 0 && !(rider->model.gear_ratio[gear] > 0)) gear--;
  rider->gear = gear;
}

void rider_set_roll_damping(Rider* rider, float value) { rider->roll_damping = clampf(value, 0, 100); }
void rider_set_leveling(Rider* rider, float value) { rider->leveling = clampf(value, 0, 100); }
void rider_set_roll_limit_factor(Rider* rider, float value) { rider->roll_limit_factor = clampf(value, 0, 64); }
// In radians, up to half a turn.
void rider_set_roll_limit_angle(Rider* rider, float value) { rider->roll_limit_angle = clampf(value, 0, PI); }
void rider_set_steering_damping(Rider* rider, float value) { rider->steering_damping = clampf(value, 0, 100); }
void rider_set_steering_strength(Rider* rider, float value) { rider->steering_strength = clampf(value, 0, 100); }
void rider_set_max_steering_force(Rider* rider, float value) { rider->max_steering_force = clampf(value, 0, 1000); }
void rider_set_direct_steering(Rider* rider, float value) { rider->direct_steering = clampf(value, 0, 1); }
void rider_set_slow_damping_speed(Rider* rider, float value) { rider->slow_damping_speed = clampf(value, 0, 100); }
// The low end is 1, so zero, negative and NaN input all store a neutral factor of 1 rather than 0.
void rider_set_slow_damping_factor(Rider* rider, float value) { rider->slow_damping_factor = clampf(value, 1, 10); }
void rider_set_landing_damping_falloff(Rider* rider, float value) {
  rider->landing_damping_falloff = clampf(value, 0, 0.5f);
}
void rider_set_landing_damping_factor(Rider* rider, float value) {
  rider->landing_damping_factor = clampf(value, 1, 3);
}
void rider_set_auto_clutch_rpm(Rider* rider, float value) { rider->auto_clutch_rpm = clampf(value, 0, 5000); }
void rider_set_front_brake_torque(Rider* rider, float value) { rider->front_brake_torque = clampf(value, 0, 500); }
void rider_set_rear_brake_torque(Rider* rider, float value) { rider->rear_brake_torque = clampf(value, 0, 500); }
// The low end is 7, not 0: asking for 0 stores 7.
void rider_set_max_dab_speed(Rider* rider, float value) { rider->max_dab_speed = clampf(value, 7, 100); }
// Kept at 1 or above, so the stored speed is never zero; the restricted lock speed follows the
// same rule.
void rider_set_full_lock_speed(Rider* rider, float value) { rider->full_lock_speed = clampf(value, 1, 100); }
void rider_set_restricted_lock_speed(Rider* rider, float value) {
  rider->restricted_lock_speed = clampf(value, 1, 100);
}
void rider_set_restricted_lock_angle(Rider* rider, float value) {
  // PI / 4 is 45 degrees.
  rider->restricted_lock_angle = clampf(value, 0, PI / 4);
}

// Two switches in one value: the low two bits move up one place, so 2 becomes 4 and 3 becomes 6.
// Higher bits are ignored, which makes 5 act as 1.
void rider_set_stop_wheelies(Rider* rider, int value) {
  set_bits(&rider->options, OPTION_STOP_WHEELIES_CUT | OPTION_STOP_WHEELIES_FRONT, (value & 3) << 1);
}
// Only the lowest bit counts here and in the switches below, so 2 means off. Each shift has to
// land on its option's bit, because set_bits drops whatever falls outside the mask.
void rider_set_front_antilock(Rider* rider, int value) {
  set_bits(&rider->options, OPTION_FRONT_ANTILOCK, (value & 1) << 3);
}
void rider_set_rear_antilock(Rider* rider, int value) { set_bits(&rider->options, OPTION_REAR_ANTILOCK, (value & 1) << 4); }
void rider_set_auto_shift(Rider* rider, int value) { set_bits(&rider->options, OPTION_AUTO_SHIFT, (value & 1) << 5); }
void rider_set_auto_dab(Rider* rider, int value) { set_bits(&rider->options, OPTION_AUTO_DAB, (value & 1) << 6); }
void rider_set_realign(Rider* rider, int value) { set_bits(&rider->options, OPTION_REALIGN, (value & 1) << 7); }
// Realign already takes bit 7, the top of the options byte, so this switch goes into options2.
void rider_set_arcade_physics(Rider* rider, int value) { set_bits(&rider->options2, OPTION2_ARCADE, value & 1); }

// Sets the final drive as rear teeth over front teeth: 50 over 13 is 3.85, and one more tooth in
// front makes it 3.57.
void rider_set_sprockets(Rider* rider, float front_offset, float rear_offset) {
  front_offset = clampf(front_offset, -2, 2);
  rear_offset = clampf(rear_offset, -2, 2);
  // Teeth are whole, and rounding goes down: 13 with an offset of -0.5 gives 12, while +0.9
  // changes nothing.
  float front = std::floor(rider->model.front_sprocket + front_offset);
  float rear = std::floor(rider->model.rear_sprocket + rear_offset);
  // At least 3 teeth each, which also keeps the divisor away from zero.
  if (front < 3) front = 3;
  if (rear < 3) rear = 3;
  rider->final_drive = rear / front;
}

namespace {

// Maps a slider to a range: 20 to 30 at 0.25 gives 22.5. A slider outside 0 to 1 stops at the
// nearer end.
float across(float min, float max, float s) { return min + clampf(s, 0, 1) * (max - min); }

}  // namespace

void rider_set_fork(Rider* rider, float hs_compression, float ls_compression, float hs_rebound, float ls_rebound,
                    float spring, float preload, float oil_level) {
  const BikeModel& m = rider->model;
  // High-speed values multiply the model's base and never reach zero. Low-speed values are signed,
  // so 0 gives zero and a negative one flips the sign of the base.
  rider->fork_hs_compression = clampf(hs_compression, 0.25f, 4) * m.fork_hs_compression_base;
  rider->fork_ls_compression = clampf(ls_compression, -1, 1) * m.fork_ls_compression_base;
  rider->fork_hs_rebound = clampf(hs_rebound, 0.25f, 4) * m.fork_hs_rebound_base;
  rider->fork_ls_rebound = clampf(ls_rebound, -1, 1) * m.fork_ls_rebound_base;
  rider->fork_spring_rate = across(m.fork_spring_rate_min, m.fork_spring_rate_max, spring);
  rider->fork_preload = across(m.fork_preload_min, m.fork_preload_max, preload);
  rider->fork_oil_level = across(m.fork_oil_level_min, m.fork_oil_level_max, oil_level);
}

void rider_set_shock(Rider* rider, float hs_compression, float ls_compression, float hs_rebound, float ls_rebound,
                     float spring, float preload) {
  // Same scheme as the fork, without an oil level.
  const BikeModel& m = rider->model;
  rider->shock_hs_compression = clampf(hs_compression, 0.25f, 4) * m.shock_hs_compression_base;
  rider->shock_ls_compression = clampf(ls_compression, -1, 1) * m.shock_ls_compression_base;
  rider->shock_hs_rebound = clampf(hs_rebound, 0.25f, 4) * m.shock_hs_rebound_base;
  rider->shock_ls_rebound = clampf(ls_rebound, -1, 1) * m.shock_ls_rebound_base;
  rider->shock_spring_rate = across(m.shock_spring_rate_min, m.shock_spring_rate_max, spring);
  rider->shock_preload = across(m.shock_preload_min, m.shock_preload_max, preload);
}

void rider_set_rider_springs(Rider* rider, float vertical, float forward) {
  // Stored as plain fractions, with no scaling by the model.
  rider->rider_vertical_spring = clampf(vertical, 0, 1);
  rider->rider_forward_spring = clampf(forward, 0, 1);
}

void rider_set_rider_damping(Rider* rider, float vertical, float forward) {
  rider->rider_vertical_damping = clampf(vertical, 0, 1);
  rider->rider_forward_damping = clampf(forward, 0, 1);
}

void rider_set_mass_distribution(Rider* rider, float d) {
  // Clamped before the call, so the masses are never split with a share outside the range.
  d = clampf(d, 0.33f, 0.5f);
  rider_masses_set(rider, d);
}
