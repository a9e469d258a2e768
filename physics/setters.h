// Everything outside the physics changes a Rider through these setters. Each
// clamps its value into the field's range; throttle, dab, back-up and lean
// are held at 0 while the rider is off the bike.
#pragma once

struct Rider;

void rider_set_throttle(Rider* rider, float value);
void rider_set_clutch(Rider* rider, float value);
void rider_set_front_brake(Rider* rider, float value);
void rider_set_rear_brake(Rider* rider, float value);
void rider_set_steer(Rider* rider, float value);
void rider_set_dab(Rider* rider, float value);
void rider_set_back_up(Rider* rider, float value);
void rider_set_lean(Rider* rider, float value);
// Request -1, 0 or +1; a held request shifts once, 0 re-arms.
void rider_shift(Rider* rider, int request);

void rider_set_roll_damping(Rider* rider, float value);
void rider_set_leveling(Rider* rider, float value);
void rider_set_roll_limit_factor(Rider* rider, float value);
void rider_set_roll_limit_angle(Rider* rider, float value);
void rider_set_steering_damping(Rider* rider, float value);
void rider_set_steering_strength(Rider* rider, float value);
void rider_set_max_steering_force(Rider* rider, float value);
void rider_set_direct_steering(Rider* rider, float value);
void rider_set_slow_damping_speed(Rider* rider, float value);
void rider_set_slow_damping_factor(Rider* rider, float value);
void rider_set_landing_damping_falloff(Rider* rider, float value);
void rider_set_landing_damping_factor(Rider* rider, float value);
void rider_set_auto_clutch_rpm(Rider* rider, float value);
void rider_set_front_brake_torque(Rider* rider, float value);
void rider_set_rear_brake_torque(Rider* rider, float value);
void rider_set_max_dab_speed(Rider* rider, float value);
void rider_set_full_lock_speed(Rider* rider, float value);
void rider_set_restricted_lock_speed(Rider* rider, float value);
void rider_set_restricted_lock_angle(Rider* rider, float value);

// Each replaces only its own option bits, from the low bits of the value.
void rider_set_stop_wheelies(Rider* rider, int value);  // 0 off, 2 front brake limit, 3 both
void rider_set_front_antilock(Rider* rider, int value);
void rider_set_rear_antilock(Rider* rider, int value);
void rider_set_auto_shift(Rider* rider, int value);
void rider_set_auto_dab(Rider* rider, int value);
void rider_set_realign(Rider* rider, int value);
void rider_set_arcade_physics(Rider* rider, int value);

// Tooth offsets from the stock sprockets, each clamped to -2..2.
void rider_set_sprockets(Rider* rider, float front_offset, float rear_offset);
// High-speed scales 0.25..4, low-speed values -1..1, the rest slider
// positions 0..1 across the model's ranges.
void rider_set_fork(Rider* rider, float hs_compression, float ls_compression, float hs_rebound, float ls_rebound,
                    float spring, float preload, float oil_level);
void rider_set_shock(Rider* rider, float hs_compression, float ls_compression, float hs_rebound, float ls_rebound,
                     float spring, float preload);
void rider_set_rider_springs(Rider* rider, float vertical, float forward);
void rider_set_rider_damping(Rider* rider, float vertical, float forward);
// The rider's share d (0.33..0.5) carried by the torso; the frame carries
// the rest. The total mass stays.
void rider_set_mass_distribution(Rider* rider, float d);
