/*
 * Checks that the rider's setters bring their input into range before storing it, and what each
 * does with input outside it. Most tests run a table of cases against the fixture's rider, pairing
 * a setter with the field it writes through a pointer to member, so a new setter usually needs
 * only a new row. Because the rows share one rider, each loop first puts back the state that
 * matters, such as the crash timer or the last shift request. The sprocket test makes its own
 * riders, since the result depends on the bike model.
 */
#include "physics/setters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/build.h"
#include "physics/rider.h"
#include "physics_fixture.h"

namespace {

struct SettersTest : PhysicsRiderTest {};

TEST_F(SettersTest, InputsClampAndSomeAreHeldWhileCrashed) {
  struct Case {
    void (*set)(Rider*, float);
    float Rider::*field;
    float lo, hi;
    // True for inputs that read 0 while the rider is crashed, whatever is asked for.
    bool held;
  } cases[] = {
      {rider_set_throttle, &Rider::throttle, 0, 1, true},     {rider_set_clutch, &Rider::clutch, 0, 1, false},
      {rider_set_front_brake, &Rider::front_brake, 0, 1, false}, {rider_set_rear_brake, &Rider::rear_brake, 0, 1, false},
      {rider_set_steer, &Rider::steer, -1, 1, false},         {rider_set_dab, &Rider::dab, 0, 1, true},
      {rider_set_back_up, &Rider::back_up, 0, 1, true},       {rider_set_lean, &Rider::lean, -1, 1, true},
  };
  for (const Case& c : cases) {
    // The previous row left the timer at 100, which would zero the held inputs.
    rider->crash_timer = 0;
    c.set(rider, 1.7f);
    EXPECT_EQ(rider->*c.field, c.hi);
    c.set(rider, -3);
    EXPECT_EQ(rider->*c.field, c.lo);
    c.set(rider, 0.5f);
    EXPECT_EQ(rider->*c.field, 0.5f);
    // NaN fails every ordered comparison, so a clamp must be written with care for it to end at
    // the lower limit, as is required here.
    c.set(rider, NAN);
    EXPECT_EQ(rider->*c.field, c.lo);
    rider->crash_timer = 100;
    c.set(rider, 1);
    // Held inputs are set to 0, not left alone: lean stood at -1 after the NaN and must now read
    // 0.
    EXPECT_EQ(rider->*c.field, c.held ? 0.0f : 1.0f);
  }
}

TEST_F(SettersTest, ShiftingOncePerRequestWithinTheGearbox) {
  struct Case {
    int start_gear;
    // A 9 marks an unused place and is skipped by the loop, so it never reaches rider_shift.
    int requests[4];
    int gear;
  } cases[] = {
      {0, {1, 1, 9, 9}, 1},    // a held request shifts once
      {0, {1, 0, 1, 9}, 2},    // 0 re-arms
      {0, {-1, 9, 9, 9}, 0},   // nothing below first
      {4, {1, 9, 9, 9}, 4},    // no sixth gear on a 450: back to fifth
      {2, {2, -2, 9, 9}, 2},   // out-of-range requests are ignored
      {3, {-1, 0, -1, 0}, 1},
  };
  for (const Case& c : cases) {
    rider->gear = c.start_gear;
    // shift_request remembers the last request. Left at 1 from the row before, it would make the
    // next 1 look like a held lever and no shift would happen. In the last row, -1, 0, -1 goes
    // from 3 to 2, re-arms, then goes to 1.
    rider->shift_request = 0;
    for (int request : c.requests)
      if (request != 9) rider_shift(rider, request);
    EXPECT_EQ(rider->gear, c.gear) << c.start_gear;
  }
  rider->gear = 1;
  rider->shift_request = 0;
  rider->crash_timer = 10;
  rider_shift(rider, 1);
  EXPECT_EQ(rider->gear, 1);
  // A request made during a crash is not remembered either, so the lever stays armed.
  EXPECT_EQ(rider->shift_request, 0);
}

// Each row is tried below its range, above it and in the middle. The comparisons are exact, so the
// limits in the setters must be the same floats as those listed here.
TEST_F(SettersTest, StabilitySettersClampIntoTheirRanges) {
  const float PI = 3.14159265f;
  struct Case {
    void (*set)(Rider*, float);
    float Rider::*field;
    float lo, hi;
  } cases[] = {
      {rider_set_roll_damping, &Rider::roll_damping, 0, 100},
      {rider_set_leveling, &Rider::leveling, 0, 100},
      {rider_set_roll_limit_factor, &Rider::roll_limit_factor, 0, 64},
      {rider_set_roll_limit_angle, &Rider::roll_limit_angle, 0, PI},
      {rider_set_steering_damping, &Rider::steering_damping, 0, 100},
      {rider_set_steering_strength, &Rider::steering_strength, 0, 100},
      {rider_set_max_steering_force, &Rider::max_steering_force, 0, 1000},
      {rider_set_direct_steering, &Rider::direct_steering, 0, 1},
      {rider_set_slow_damping_speed, &Rider::slow_damping_speed, 0, 100},
      {rider_set_slow_damping_factor, &Rider::slow_damping_factor, 1, 10},
      {rider_set_landing_damping_falloff, &Rider::landing_damping_falloff, 0, 0.5f},
      {rider_set_landing_damping_factor, &Rider::landing_damping_factor, 1, 3},
      {rider_set_auto_clutch_rpm, &Rider::auto_clutch_rpm, 0, 5000},
      {rider_set_front_brake_torque, &Rider::front_brake_torque, 0, 500},
      {rider_set_rear_brake_torque, &Rider::rear_brake_torque, 0, 500},
      {rider_set_max_dab_speed, &Rider::max_dab_speed, 7, 100},
      {rider_set_full_lock_speed, &Rider::full_lock_speed, 1, 100},
      {rider_set_restricted_lock_speed, &Rider::restricted_lock_speed, 1, 100},
      {rider_set_restricted_lock_angle, &Rider::restricted_lock_angle, 0, PI / 4},
  };
  for (const Case& c : cases) {
    c.set(rider, c.lo - 0.5f);
    EXPECT_EQ(rider->*c.field, c.lo);
    // Doubling and adding 1 lands above the limit in every row, even for small ones: 0.5 gives 2.
    c.set(rider, c.hi * 2 + 1);
    EXPECT_EQ(rider->*c.field, c.hi);
    float mid = (c.lo + c.hi) / 2;
    c.set(rider, mid);
    EXPECT_EQ(rider->*c.field, mid);
  }
  // Small values that are not negative are raised too: 3 becomes 7, 0 becomes 1 and 0.5 becomes 1.
  rider_set_max_dab_speed(rider, 3);
  EXPECT_EQ(rider->max_dab_speed, 7);
  rider_set_full_lock_speed(rider, 0);
  EXPECT_EQ(rider->full_lock_speed, 1);
  rider_set_landing_damping_factor(rider, 0.5f);
  EXPECT_EQ(rider->landing_damping_factor, 1);
}

// The setters use the low bits of the value, not whether it is nonzero. Stop-wheelies keeps two
// bits, shifted up by one: 6 is binary 110, its low two bits are 2, and 2 shifted is 0x04. The
// others keep one bit, so 3 turns rear antilock on while 2 turns auto shift off.
TEST_F(SettersTest, OptionSettersTouchOnlyTheirBits) {
  struct Case {
    void (*set)(Rider*, int);
    int value;
    bool second;  // the bit lives in options2
    unsigned char mask;
    unsigned char bits;
  } cases[] = {
      {rider_set_stop_wheelies, 3, false, 0x06, 0x06}, {rider_set_stop_wheelies, 2, false, 0x06, 0x04},
      {rider_set_stop_wheelies, 6, false, 0x06, 0x04}, {rider_set_stop_wheelies, 0, false, 0x06, 0x00},
      {rider_set_front_antilock, 1, false, 0x08, 0x08}, {rider_set_rear_antilock, 3, false, 0x10, 0x10},
      {rider_set_auto_shift, 1, false, 0x20, 0x20},    {rider_set_auto_shift, 2, false, 0x20, 0x00},
      {rider_set_auto_dab, 1, false, 0x40, 0x40},      {rider_set_realign, 1, false, 0x80, 0x80},
      {rider_set_arcade_physics, 1, true, 0x01, 0x01}, {rider_set_arcade_physics, 0, true, 0x01, 0x00},
  };
  // Starting from all zeros shows that bits get set, and from all ones that they get cleared. Both
  // also reveal a setter that disturbs its neighbours.
  for (unsigned char start : {0x00, 0xff}) {
    for (const Case& c : cases) {
      rider->options = start;
      rider->options2 = start;
      c.set(rider, c.value);
      unsigned char changed = c.second ? rider->options2 : rider->options;
      unsigned char other = c.second ? rider->options : rider->options2;
      EXPECT_EQ(changed & c.mask, c.bits) << c.value;
      // The complement widens the mask to int, so 0xff cuts the result back to the one byte being
      // compared.
      EXPECT_EQ(changed & ~c.mask & 0xff, start & ~c.mask & 0xff) << c.value;
      EXPECT_EQ(other, start);
    }
  }
}

// The final drive is rear teeth over front teeth, and the arguments are offsets from the model's
// own sprockets. The rs50yz rows fit 12 and 55 teeth with at most 2 either way: 9 and 9 give 14
// and 57. Half teeth end on a whole one, 12.5 as 12 and 54.5 as 54.
TEST_F(SettersTest, SprocketsChangeTheFinalDrive) {
  struct Case {
    const char* bike;
    float front, rear;
    float drive;
  } cases[] = {
      {"crf450(2013)", -2, 2, 50.0f / 11},
      {"crf450(2013)", 0, 0, 48.0f / 13},
      {"rs50yz", -2.5f, 0, 55.0f / 10},
      {"rs50yz", 0.5f, -0.5f, 54.0f / 12},
      {"rs50yz", 9, 9, 57.0f / 14},
  };
  for (const Case& c : cases) {
    Rider* r = rider_create(c.bike, 0, "", nullptr, nullptr, nullptr, nullptr);
    rider_set_sprockets(r, c.front, c.rear);
    EXPECT_FLOAT_EQ(r->final_drive, c.drive) << c.bike << " " << c.front << " " << c.rear;
    rider_destroy(r);
  }
}

TEST_F(SettersTest, SuspensionSetupScalesTheModelsBasesAndRanges) {
  // Damping arguments multiply the model's base values after clamping: 9 is cut to 4, so 4 * 60;
  // -5 is raised to -1, so -60; and 0.1 is raised to 0.25, so 0.25 * 32. The 0.5 is in range and
  // halves a base of 30.
  rider_set_fork(rider, 9, -5, 0.1f, 0.5f, 1, 0, 1);
  EXPECT_FLOAT_EQ(rider->fork_hs_compression, 4 * 60.0f);
  EXPECT_FLOAT_EQ(rider->fork_ls_compression, -60);
  EXPECT_FLOAT_EQ(rider->fork_hs_rebound, 0.25f * 32);
  EXPECT_FLOAT_EQ(rider->fork_ls_rebound, 15);
  EXPECT_FLOAT_EQ(rider->fork_spring_rate, 913.8778f);
  EXPECT_FLOAT_EQ(rider->fork_preload, 0);
  EXPECT_FLOAT_EQ(rider->fork_oil_level, 0.25f);
  // A rebound factor of -1 is kept, giving -150. The spring argument is no multiplier: 0 still
  // gives a working rate.
  rider_set_shock(rider, 1, 1, 2, -1, 0, 2);
  EXPECT_FLOAT_EQ(rider->shock_hs_compression, 800);
  EXPECT_FLOAT_EQ(rider->shock_ls_compression, 200);
  EXPECT_FLOAT_EQ(rider->shock_hs_rebound, 1300);
  EXPECT_FLOAT_EQ(rider->shock_ls_rebound, -150);
  EXPECT_FLOAT_EQ(rider->shock_spring_rate, 2486.2852f);
  EXPECT_FLOAT_EQ(rider->shock_preload, 4.0f / 12);
  // The springs are held between 0 and 1, so 2 and -1 end at the two limits.
  rider_set_rider_springs(rider, 2, -1);
  EXPECT_EQ(rider->rider_vertical_spring, 1);
  EXPECT_EQ(rider->rider_forward_spring, 0);
  rider_set_rider_damping(rider, 0.25f, 0.75f);
  EXPECT_EQ(rider->rider_vertical_damping, 0.25f);
  EXPECT_EQ(rider->rider_forward_damping, 0.75f);
}

}  // namespace
