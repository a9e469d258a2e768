// Whole bikes on generated ground, stepped in the race's order: standing,
// rolling, accelerating through the gears, braking, crashing, remounting,
// throwing roost and cutting ruts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/crash.h"
#include "physics/engine.h"
#include "physics/roost.h"
#include "physics/setters.h"
#include "physics/steering.h"
#include "physics/world.h"
#include "platform/vector.h"
#include "race/track.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"

namespace {

constexpr float WEIGHT = 13.95875f * 32;  // crf450(2013) with its rider, lbf

// Every body moving forward (-z for a bike facing -z) with rolling wheels.
void roll_at(Rider* r, float speed) {
  dVector3 f;
  dBodyVectorToWorld(r->body[BODY_FRAME], 0, 0, -1, f);
  rider_set_velocity(r, (float)f[0] * speed, 0, (float)f[2] * speed);
  for (int i = 0; i < 2; i++) {
    float radius = r->wheel[i].major_radius + r->wheel[i].minor_radius;
    dVector3 spin;
    dBodyVectorToWorld(r->wheel[i].body, -speed / radius, 0, 0, spin);
    dBodySetAngularVel(r->wheel[i].body, spin[0], spin[1], spin[2]);
  }
}

float position(const Rider* r, int k) { return (float)dBodyGetPosition(r->body[BODY_FRAME])[k]; }
float lean(const Rider* r) { return rider_lean_angle(r->body[BODY_FRAME]); }
float slide(const WheelContact& w) {
  const float* v = w.contact_velocity;
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
bool attached(const Rider* r) { return dJointGetBody(r->joint[JOINT_RIDER], 0) == r->body[BODY_TORSO]; }

// A bike settled on its wheels before the run starts.
Rider* settled(PhysicsHarness& h, const char* bike = "crf450(2013)") {
  Rider* r = h.add_rider(0, bike, 64, 64);
  // The game's stock shapes collide for it.
  EXPECT_TRUE(r->frame_shape && r->fork_upper_shape && r->fork_lower_shape && r->swingarm_shape && r->rider_shape &&
              r->front_wheel_shape && r->rear_wheel_shape);
  h.run(256);
  return r;
}

TEST(AcceptanceTest, StandingOnAFootStaysUprightOnSaggedSuspension) {
  for (bool dab : {true, false}) {
    PhysicsHarness h;
    Rider* r = h.add_rider(0, "crf450(2013)", 64, 64);
    rider_set_dab(r, dab ? 1 : 0);
    for (int i = 0; i < RIDER_BODIES; i++) dBodySetAngularVel(r->body[i], 0, 0, 0.05f);  // a nudge
    float most = 0;
    int fell = -1;
    h.run(6 * 128, [&](int tick) {
      most = std::fmax(most, std::fabs(lean(r)));
      if (fell < 0 && std::fabs(lean(r)) > 1) fell = tick;
    });
    if (dab) {
      EXPECT_LT(most, 0.1f);
      EXPECT_NEAR(r->wheel[0].feedback.f1[1] + r->wheel[1].feedback.f1[1], WEIGHT, WEIGHT * 0.01f);
      EXPECT_GT(r->wheel[0].feedback.f1[1], WEIGHT * 0.3f);  // both wheels carry it
      EXPECT_GT(r->wheel[1].feedback.f1[1], WEIGHT * 0.3f);
      float fork = (float)dJointGetSliderPosition(r->joint[JOINT_FORK]);
      float swingarm = (float)dJointGetHingeAngle(r->joint[JOINT_SWINGARM]);
      EXPECT_LT(fork, -0.05f);
      EXPECT_GT(fork, -r->model.fork_travel * 0.5f);
      EXPECT_LT(swingarm, -0.05f);
      EXPECT_GT(swingarm, -r->model.swingarm_max_angle * 0.5f);
      EXPECT_EQ(r->crash_timer, 0);
    } else {
      EXPECT_GE(fell, 0);
      EXPECT_LT(fell, 4 * 128);  // down within a few seconds
    }
    EXPECT_EQ(h.world_step_failures, 0);
  }
}

TEST(AcceptanceTest, RollingWithTheClutchInRunsStraightAndSlows) {
  PhysicsHarness h;
  Rider* r = settled(h);
  rider_set_clutch(r, 0);
  roll_at(r, 30);
  float x0 = position(r, 0);
  std::vector<float> speeds;
  h.run(8 * 128, [&](int tick) {
    if (tick % 128 == 0) speeds.push_back(rider_forward_speed(r));
  });
  EXPECT_NEAR(position(r, 0), x0, 0.5f);
  EXPECT_LT(std::fabs(lean(r)), 0.05f);
  for (size_t i = 1; i < speeds.size(); i++) EXPECT_LT(speeds[i], speeds[i - 1]);
  EXPECT_GT(speeds.back(), 15);
  EXPECT_LT(speeds.back(), 28);
}

TEST(AcceptanceTest, FullThrottleShiftsUpThroughTheGears) {
  PhysicsHarness h;
  Rider* r = settled(h);
  rider_set_auto_shift(r, 1);
  rider_set_clutch(r, 1);
  rider_set_throttle(r, 1);
  int gear = r->gear;
  std::vector<int> shifts;
  float top_rpm = 0;
  std::vector<float> ratio_error(BIKE_GEARS, 0);
  std::vector<int> samples(BIKE_GEARS, 0);
  h.run(14 * 128, [&](int tick) {
    if (r->gear != gear) {
      EXPECT_EQ(r->gear, gear + 1) << "at tick " << tick;
      EXPECT_EQ((tick - 1) % 32, 0) << "shifted on tick " << tick - 1;
      shifts.push_back(tick - 1);
      gear = r->gear;
    }
    top_rpm = std::fmax(top_rpm, rider_engine_rpm(r));
    // Engaged and settled in a gear: the engine turns N times the rear wheel.
    if (!shifts.empty() && tick - shifts.back() > 64 && rider_engine_rpm(r) > 7500) {
      float wheel = (float)dJointGetHingeAngleRate(r->joint[JOINT_REAR_AXLE]);
      ratio_error[r->gear] = std::fmax(ratio_error[r->gear], std::fabs(r->engine_speed / wheel / rider_overall_ratio(r) - 1));
      samples[r->gear]++;
    }
    EXPECT_EQ(r->crash_timer, 0);
  });
  EXPECT_EQ(gear, 4);  // fifth, the top gear of a 450
  EXPECT_EQ(shifts.size(), 4u);
  EXPECT_LT(top_rpm, 12000);  // the limiter
  for (int g = 1; g <= 4; g++) {
    EXPECT_GT(samples[g], 0) << g;
    EXPECT_LT(ratio_error[g], 0.02f) << "gear " << g;
  }
  EXPECT_GT(rider_forward_speed(r), 120);
  EXPECT_EQ(h.world_step_failures, 0);
}

TEST(AcceptanceTest, BrakingStopsWithinTheGripOfTheGround) {
  struct Case {
    float front, rear;
  } cases[] = {{1, 1}, {0, 1}};
  for (const Case& c : cases) {
    PhysicsHarness h;
    Rider* r = settled(h);
    rider_set_clutch(r, 0);
    rider_set_front_brake(r, c.front);
    rider_set_rear_brake(r, c.rear);
    roll_at(r, 50);
    float z0 = position(r, 2);
    int rear_sliding = 0, front_sliding = 0, fast = 0;
    h.run(10 * 128, [&](int) {
      if (rider_speed(r) > 10) {
        fast++;
        rear_sliding += slide(r->wheel[1]) > 5;
        front_sliding += slide(r->wheel[0]) > 5;
      }
    });
    float distance = z0 - position(r, 2);
    EXPECT_LT(rider_speed(r), 0.5f);
    EXPECT_EQ(r->crash_timer, 0);
    if (c.front > 0) {
      float least = 50.0f * 50 / (2 * 32);
      EXPECT_GE(distance, least);
      EXPECT_LE(distance, 2 * least);
    } else {
      EXPECT_GT(rear_sliding, fast * 0.95f);  // the rear wheel slides all the way
      EXPECT_EQ(front_sliding, 0);    // while the front one rolls
      EXPECT_GT(distance, 50.0f * 50 / (2 * 32) * 1.5f);
    }
  }
}

TEST(AcceptanceTest, AStatueHitHardThrowsTheRiderOff) {
  struct Case {
    float speed;
    bool thrown;
  } cases[] = {{25, true}, {15, false}};
  for (const Case& c : cases) {
    PhysicsHarness h;
    Rider* r = settled(h);
    // A block at head height 30 ft ahead: only the rider reaches it.
    h.add_statue(HARNESS_BLOCK_SHAPE, 64, 5.5f, position(r, 2) - 30);
    rider_set_clutch(r, 0);
    roll_at(r, c.speed);
    int thrown_at = -1;
    h.run(3 * 128, [&](int tick) {
      if (thrown_at < 0 && r->crash_timer > 0) thrown_at = tick;
    });
    EXPECT_NE(h.statues[0].last_contact_tick, 0) << c.speed;
    EXPECT_EQ(thrown_at >= 0, c.thrown) << c.speed;
    EXPECT_EQ(r->crash_count, c.thrown ? 1 : 0) << c.speed;
  }
}

TEST(AcceptanceTest, AThrownRiderRemountsWhenHeHasLainStillLongEnough) {
  struct Case {
    std::vector<int> delays;  // from a server's knockout command
    int timer;
  } cases[] = {{{}, 512}, {{200, -50}, 712}};
  for (const Case& c : cases) {
    PhysicsHarness h;
    Rider* r = settled(h);
    crash_delays_set(c.delays.data(), (int)c.delays.size());
    rider_throw_off(r);
    EXPECT_EQ(r->crash_timer, c.timer);
    EXPECT_FALSE(attached(r));
    rider_set_throttle(r, 1);
    EXPECT_EQ(r->throttle, 0);  // held while crashed
    int still = 0, remounted = -1;
    h.run(20 * 128, [&](int tick) {
      if (remounted >= 0) return;
      if (r->crash_timer == 0) {
        remounted = tick;
        return;
      }
      const dReal* v = dBodyGetLinearVel(r->body[BODY_TORSO]);
      if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < 4) still++;
    });
    ASSERT_GE(remounted, 0);
    EXPECT_TRUE(attached(r));
    // The timer counted down once for every step the torso lay still.
    EXPECT_NEAR(still, c.timer, 3);
    EXPECT_TRUE(rider_state_finite(r));
    // The second throw-off of a bike uses the delay for its second crash,
    // a negative one counting as none.
    rider_throw_off(r);
    EXPECT_EQ(r->crash_timer, 512);
    EXPECT_EQ(r->crash_count, 2);
  }
  int many[16] = {100000, 5};
  crash_delays_set(many, 2);
  EXPECT_EQ(CRASH_DELAY[0], 60 * 128);  // limited to a minute
  EXPECT_EQ(CRASH_DELAY[15], 5);        // missing entries repeat the last
  crash_delays_set(nullptr, 0);
  EXPECT_EQ(CRASH_DELAY[3], 0);
}

TEST(AcceptanceTest, ASpinningRearWheelThrowsRoostAndDigsRuts) {
  PhysicsHarness h;
  // Billboards for the particles to move.
  zent_vector_init(&track.billboards, sizeof(Billboard));
  for (int i = 0; i < ROOST_PARTICLES; i++) zent_vector_append(&track.billboards, nullptr);
  roost_pool_reset();
  physics_world.erosion = 100;
  // Loose dirt: tracks from a slide of 5 ft/s, full ruts from 30.
  float* erode = h.terrain->tile_properties[0].erode;
  erode[ERODE_LOWER] = 5;
  erode[ERODE_UPPER] = 30;
  erode[ERODE_OFF_SPEED] = 1;
  erode[ERODE_ON_SPEED] = 3;
  h.terrain->tile_properties[0].roost[0].texture = 7;
  Rider* r = settled(h);
  float start_z = position(r, 2);
  float ground_before = terrain_height(h.terrain, 64, start_z + 2.4f);
  rider_set_clutch(r, 1);
  rider_set_throttle(r, 1);
  int most = 0, mismatched = 0;
  h.run(3 * 128, [&](int) {
    int flying = 0, shown = 0;
    for (Particle* p = roost_pool.active; p; p = p->next) flying++;
    for (int i = 0; i < ROOST_PARTICLES; i++) shown += ((Billboard*)track.billboards.items)[i].texture == 7;
    most = std::max(most, flying);
    mismatched += shown != flying;  // a particle's billboard shows exactly while it flies
  });
  EXPECT_GT(most, 50);
  EXPECT_EQ(mismatched, 0);
  // The ground under the spot where the rear wheel spun up has been dug.
  float dug = 0;
  for (float z = start_z - 20; z < start_z + 3; z += 0.5f)
    dug = std::fmin(dug, terrain_height(h.terrain, 64, z) - ground_before);
  EXPECT_LT(dug, -0.001f);
  physics_world.erosion = 0;

  // A full pool takes nothing more.
  const float at[3] = {0, 100, 0}, up[3] = {0, 1, 0};
  const RoostType* dirt = &h.terrain->tile_properties[0].roost[0];
  int spawned = 0;
  while (spawned <= ROOST_PARTICLES && roost_spawn(at, up, dirt)) spawned++;
  int flying = 0;
  for (Particle* p = roost_pool.active; p; p = p->next) flying++;
  EXPECT_EQ(flying, ROOST_PARTICLES);
  EXPECT_LT(spawned, ROOST_PARTICLES);  // some were still in flight from the wheel
  EXPECT_EQ(roost_spawn(at, up, dirt), 0);
  zent_vector_free(&track.billboards);
  roost_pool_reset();
}

TEST(AcceptanceTest, TwoIdenticalRunsGiveTheSameBitsAndStayFinite) {
  unsigned long long digests[2];
  for (unsigned long long& digest : digests) {
    PhysicsHarness h;
    Rider* a = h.add_rider(0, "crf450(2013)", 60, 64);
    Rider* b = h.add_rider(1, "kx125", 63, 60);
    rider_set_clutch(a, 1);
    rider_set_throttle(a, 1);
    rider_set_steer(b, 0.3f);
    rider_set_clutch(b, 1);
    rider_set_throttle(b, 0.6f);
    digest = 1469598103934665603ull;
    h.run(6 * 128, [&](int tick) {
      if (tick == 300) rider_set_front_brake(a, 1);
      digest = rider_state_digest(a, rider_state_digest(b, digest));
      ASSERT_TRUE(rider_state_finite(a));
      ASSERT_TRUE(rider_state_finite(b));
    });
    EXPECT_EQ(h.world_step_failures, 0);
  }
  EXPECT_EQ(digests[0], digests[1]);
}

}  // namespace

namespace {

TEST(SampleTrackTest, ABikeLaunchesDownTheStartStraightOfTheSampleTrack) {
  PhysicsHarness h("@quarnridge");
  ASSERT_EQ(h.loaded, 1);
  float x, z, heading, ax, az;
  ASSERT_TRUE(h.start_line(&x, &z, &heading, &ax, &az));
  Rider* r = h.add_rider(0, "crf450(2013)", x, z, heading);
  rider_set_dab(r, 1);
  h.run(2 * 128);
  EXPECT_LT(std::fabs(rider_lean_angle(r->body[BODY_FRAME])), 0.1f);
  rider_set_dab(r, 0);
  rider_set_auto_shift(r, 1);
  rider_set_clutch(r, 1);
  rider_set_throttle(r, 1);
  const dReal* p = dBodyGetPosition(r->body[BODY_FRAME]);
  float x0 = (float)p[0], z0 = (float)p[2];
  h.run(9 * 64, [&](int) { ASSERT_TRUE(rider_state_finite(r)); });
  p = dBodyGetPosition(r->body[BODY_FRAME]);
  // Down the straight, not across it.
  float along = ((float)p[0] - x0) * az - ((float)p[2] - z0) * ax;
  float across = ((float)p[0] - x0) * ax + ((float)p[2] - z0) * az;
  EXPECT_GT(along, 60);
  EXPECT_LT(std::fabs(across), along * 0.2f);
  EXPECT_GE(r->gear, 1);
  EXPECT_EQ(r->crash_timer, 0);
  EXPECT_EQ(h.world_step_failures, 0);
}

}  // namespace

namespace {

// Riders thrown about by changing inputs over the sample track's hills,
// berms and jumps: crashes, remounts, collisions, and never a number that
// is not one.
TEST(SampleTrackTest, EverythingStaysFiniteUnderChangingInputs) {
  PhysicsHarness h("@quarnridge");
  ASSERT_EQ(h.loaded, 1);
  float x, z, heading, ax, az;
  ASSERT_TRUE(h.start_line(&x, &z, &heading, &ax, &az));
  const char* bikes[] = {"crf450(2013)", "kx125", "rs50yz", "yz250(2012)", "250sxf(2013)", "350sxf(2011)"};
  std::vector<Rider*> riders;
  for (int i = 0; i < 8; i++) {
    float lane = (float)i - 3.5f;
    riders.push_back(h.add_rider(i, bikes[i % 6], x + ax * lane * 3, z + az * lane * 3, heading));
    rider_set_auto_shift(riders.back(), i % 2);
    rider_set_arcade_physics(riders.back(), i == 5);
    rider_set_auto_dab(riders.back(), 1);
  }
  unsigned seed = 12345;
  auto next = [&]() {
    seed = seed * 1664525u + 1013904223u;
    return (float)(seed >> 8) / 16777216.0f;
  };
  int crashes = 0;
  h.run(20 * 128, [&](int tick) {
    for (Rider* r : riders) {
      if (tick % 64 == 0) {
        rider_set_throttle(r, next());
        rider_set_clutch(r, next() < 0.9f ? 1 : 0);
        rider_set_steer(r, next() * 2 - 1);
        rider_set_lean(r, next() * 2 - 1);
        rider_set_front_brake(r, next() < 0.2f ? 1 : 0);
        rider_shift(r, (int)(next() * 3) - 1);
      }
      crashes += r->crash_timer == 512;
      ASSERT_TRUE(rider_state_finite(r)) << "slot " << r->slot << " at tick " << tick;
    }
  });
  EXPECT_EQ(h.world_step_failures, 0);
  (void)crashes;
}

}  // namespace
