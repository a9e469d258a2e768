#include "physics/suspension.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/rider.h"
#include "physics/setters.h"
#include "physics/world.h"
#include "harness_fixture.h"
#include "support/physics_harness.h"

namespace {

TEST(SuspensionTest, DampingIsLinearShiftedAndBounded) {
  struct Case {
    float speed, hs_c, ls_c, hs_r, ls_r;
    float force;
  } cases[] = {
      {0, 60, 60, 32, 30, 0},         // nothing at rest whatever the low-speed values
      {-1, 60, 0, 32, 0, 60},         // compression: linear
      {-1, 60, 30, 32, 0, 90},        // shifted up
      {-1, 60, 1000, 32, 0, 480},     // at most 8 times the linear force
      {-1, 60, -58, 32, 0, 7.5f},     // at least an eighth
      {2, 60, 0, 32, 0, -64},         // rebound pulls back
      {2, 60, 0, 32, 30, -94},
      {2, 60, 0, 32, -100, -8},       // no less than an eighth
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(suspension_damping(c.speed, c.hs_c, c.ls_c, c.hs_r, c.ls_r), c.force) << c.speed << " " << c.ls_c;
}

TEST(SuspensionTest, TheLinkageCurveRunsThroughItsKnot) {
  const BikeModel* m = bike_model_find("crf450(2013)");
  struct Case {
    float u, stroke, slope;
  } cases[] = {
      {0, 0, m->linkage_slope[0]},
      {m->linkage_knot, m->linkage_mid, m->linkage_slope[1]},
      {1, m->linkage_end, m->linkage_slope[2]},
  };
  for (const Case& c : cases) {
    float stroke, slope;
    linkage_stroke(m, c.u, &stroke, &slope);
    EXPECT_NEAR(stroke, c.stroke, 1e-6) << c.u;
    EXPECT_NEAR(slope, c.slope, 1e-5) << c.u;
  }
  // Rising all the way.
  float last = -1;
  for (float u = 0; u <= 1; u += 0.05f) {
    float stroke, slope;
    linkage_stroke(m, u, &stroke, &slope);
    EXPECT_GT(stroke, last);
    EXPECT_GT(slope, 0);
    last = stroke;
  }
}

struct ForkTest : HarnessRiderTest {
  // Slides the fork upper down its axis by c (compression), at rest.
  void compress_fork(float c) {
    harness.place(rider, 64, 64, 0);
    const BikeModel& m = rider->model;
    double s[3], l = 0;
    for (int k = 0; k < 3; k++) {
      s[k] = m.steering_head[k] - m.steering_base[k];
      l += s[k] * s[k];
    }
    l = std::sqrt(l);
    const dReal* p = dBodyGetPosition(rider->body[BODY_FORK_UPPER]);
    dBodySetPosition(rider->body[BODY_FORK_UPPER], p[0] - c * s[0] / l, p[1] - c * s[1] / l, p[2] - c * s[2] / l);
  }
};

TEST_F(ForkTest, TheForkMotorCarriesTheSpringsAndFadesAtTopOut) {
  const BikeModel& m = rider->model;
  float T = m.fork_travel;
  struct Case {
    float c;      // compression
    float scale;  // of the top-out ramp
  } cases[] = {{0, 0}, {T / 64, 0.5f}, {T / 32, 1}, {T / 2, 1}, {T, 1}};
  for (const Case& c : cases) {
    compress_fork(c.c);
    float x = (float)dJointGetSliderPosition(rider->joint[JOINT_FORK]);
    ASSERT_NEAR(x, -c.c, 1e-5);
    rider_fork(rider);
    float L = T + rider->fork_oil_level;
    float air = 82.4616928100586f * ((float)std::pow(L / (L - c.c), 1.4) - 1);
    float force = (air + (rider->fork_preload - x) * rider->fork_spring_rate) * c.scale;
    EXPECT_NEAR(dJointGetSliderParam(rider->joint[JOINT_FORK], dParamFMax), force, force * 1e-4 + 1e-3) << c.c;
    EXPECT_EQ(dJointGetSliderParam(rider->joint[JOINT_FORK], dParamVel), 100);
  }
  // A fork falling fast: damping but no spring at full extension... a
  // negative net force brakes both ways.
  compress_fork(T / 2);
  rider_set_fork(rider, 1, 0, 4, 1, 0, 0, 0);
  dBodySetLinearVel(rider->body[BODY_FORK_LOWER], 0, -30, -15);  // the lower leg drops away: extending fast
  rider_fork(rider);
  EXPECT_EQ(dJointGetSliderParam(rider->joint[JOINT_FORK], dParamVel), 0);
  EXPECT_GT(dJointGetSliderParam(rider->joint[JOINT_FORK], dParamFMax), 0);
}

TEST_F(ForkTest, TelemetryReportsTheTravelUsedAndTheDamping) {
  compress_fork(0.25f);
  float position, speed, factor;
  rider_fork_telemetry(rider, &position, &speed, &factor);
  EXPECT_NEAR(position, 0.25f, 1e-5);
  EXPECT_NEAR(speed, 0, 1e-5);
  EXPECT_NEAR(factor, 1, 1e-5);  // at rest the low-speed base alone
  rider_shock_telemetry(rider, &position, &speed, &factor);
  EXPECT_NEAR(position, 0, 1e-5);
  EXPECT_NEAR(factor, 1, 1e-5);
}

TEST(RiderSpringsTest, TheTorsoSettlesWhereTheControlsPutIt) {
  // The seat spring's target, plus the sag of the torso's own weight on it:
  // with the spring at its stiffest, 400 lbf/ft for this rider's mass.
  const BikeModel* m = bike_model_find("crf450(2013)");
  float scale = m->rider_mass * 0.21333333333333335f;
  float sag = m->rider_mass / 3 * 32 / (400 * scale);
  struct Case {
    float dab, lean;
    float below;   // of the torso under the seat point
    float behind;  // of the torso behind it
  } cases[] = {
      {0, 0, -0.125f + sag, -0.5f * (-0.125f + sag)},  // resting 0.125 ft above the seat point
      {1, 0, 0.375f + sag, -(0.375f + sag)},           // a foot down lowers it, and it moves forward
      {0, 1, -0.125f + sag, 0.75f},                    // leaning back, as far as the box allows
  };
  for (const Case& c : cases) {
    PhysicsHarness h;
    Rider* r = h.add_rider(0, "crf450(2013)", 64, 64);
    rider_set_rider_springs(r, 1, 1);
    float v = 0, w = 0;
    h.run(3 * 128, [&](int) {
      // Held by the hands in the test, not by the stability assist.
      r->dab = c.dab;
      r->lean = c.lean;
      const BikeModel& bike = r->model;
      dVector3 seat;
      dBodyGetRelPointPos(r->body[BODY_FRAME], 0, bike.seat_point[1] - bike.frame_origin[1],
                          bike.seat_point[2] - bike.frame_origin[2], seat);
      const dReal* p = dBodyGetPosition(r->body[BODY_TORSO]);
      const dReal* rot = dBodyGetRotation(r->body[BODY_FRAME]);
      double d[3] = {seat[0] - p[0], seat[1] - p[1], seat[2] - p[2]};
      v = (float)(d[0] * rot[1] + d[1] * rot[5] + d[2] * rot[9]);
      w = (float)-(d[0] * rot[2] + d[1] * rot[6] + d[2] * rot[10]);
    });
    EXPECT_NEAR(v, c.below, 0.02f) << c.dab << " " << c.lean;
    EXPECT_NEAR(w, c.behind, 0.02f) << c.dab << " " << c.lean;
  }
}

}  // namespace
