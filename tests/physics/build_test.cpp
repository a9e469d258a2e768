/*
 * Creates riders from named bikes and checks the bodies, masses, joints and default settings they
 * come with, before any step of the world. Expected positions and stops are mostly read from the
 * rider's own model, while masses and settings are compared with literal numbers. A new rider has
 * its fork and swingarm fully extended, and the joint stops are measured from that pose. Each test
 * destroys the rider it made, and references into its model must not be used after that.
 */
#include "physics/build.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/rider.h"
#include "physics/setters.h"
#include "physics_fixture.h"

namespace {

using BuildTest = PhysicsTest;

float body_mass(dBodyID body) {
  dMass m;
  dBodyGetMass(body, &m);
  return (float)m.mass;
}

TEST_F(BuildTest, NewRiderStandsAtRestAtItsModelPoints) {
  Rider* r = rider_create("crf450(2013)", 7, "12", nullptr, nullptr, nullptr, nullptr);
  const BikeModel& m = r->model;
  struct Case {
    int body;
    const float* point;
  } cases[] = {
      {BODY_FRAME, m.frame_origin},      {BODY_FRONT_WHEEL, m.front_axle},   {BODY_REAR_WHEEL, m.rear_axle},
      {BODY_FORK_UPPER, m.steering_head}, {BODY_FORK_LOWER, m.steering_base}, {BODY_SWINGARM, m.swingarm_position},
      {BODY_TORSO, m.seat_point},
  };
  // Every body must sit exactly on its model point without any turn, because the joints take the
  // pose at building time as their zero.
  for (const Case& c : cases) {
    dBodyID b = r->body[c.body];
    expect_vec3(dBodyGetPosition(b), c.point[0], c.point[1], c.point[2]);
    expect_vec3(dBodyGetLinearVel(b), 0, 0, 0);
    expect_vec3(dBodyGetAngularVel(b), 0, 0, 0);
    const dReal* rot = dBodyGetRotation(b);
    for (int i = 0; i < 3; i++)
      for (int k = 0; k < 3; k++) EXPECT_EQ(rot[i * 4 + k], i == k ? 1.0 : 0.0);
    EXPECT_TRUE(dBodyIsEnabled(b));
  }
  EXPECT_EQ(r->gear, 0);
  EXPECT_EQ(r->activity, 1.0f);
  EXPECT_EQ(r->slot, 7);
  EXPECT_EQ(r->landing_tick, -1000000);
  EXPECT_EQ(r->rider_contact_tick, -1);
  EXPECT_STREQ(r->number, "12");
  EXPECT_STREQ(rider_bike_name(r), "crf450(2013)");
  EXPECT_EQ(rider_frame_body(r), r->body[BODY_FRAME]);
  EXPECT_EQ(rider_torso_body(r), r->body[BODY_TORSO]);
  rider_destroy(r);
}

TEST_F(BuildTest, MassesAddUpToTheBikeAndRider) {
  Rider* r = rider_create("crf450(2013)", 0, "", nullptr, nullptr, nullptr, nullptr);
  // The sum of the parts below: frame 4.735, rider 5.46875, wheels 0.5625 and 0.78125, two fork
  // halves of 0.703125 and a swingarm of 1.005.
  EXPECT_NEAR(r->total_mass, 13.95875f, 1e-5);
  // The rider's mass is shared between two bodies, two thirds on the frame and one third on the
  // torso. That makes about 8.381 for the frame and 1.823 for the torso.
  EXPECT_NEAR(body_mass(r->body[BODY_FRAME]), 4.735f + 5.46875f * 2 / 3, 1e-5);
  EXPECT_NEAR(body_mass(r->body[BODY_TORSO]), 5.46875f / 3, 1e-5);
  EXPECT_NEAR(body_mass(r->body[BODY_FRONT_WHEEL]), 0.40625f + 0.15625f, 1e-6);
  EXPECT_NEAR(body_mass(r->body[BODY_REAR_WHEEL]), 0.46875f + 0.3125f, 1e-6);
  EXPECT_NEAR(body_mass(r->body[BODY_FORK_UPPER]), 0.703125f, 1e-6);
  EXPECT_NEAR(body_mass(r->body[BODY_FORK_LOWER]), 0.703125f, 1e-6);
  EXPECT_NEAR(body_mass(r->body[BODY_SWINGARM]), 2 * 0.5025f, 1e-6);

  // A wheel spins about its axle with the rim's inertia m R² plus the hub's.
  dMass wheel;
  dBodyGetMass(r->body[BODY_FRONT_WHEEL], &wheel);
  // With a major radius of 10/12 and a minor one of 4/12 the rim gives about 0.3002. The hub adds
  // 0.015625, so the wheel comes to about 0.3158.
  double rim = 0.40625 * (10.0 / 12) * (10.0 / 12) + 0.40625 * 0.4 * (4.0 / 12) * (4.0 / 12);
  double hub = 0.15625 * 0.4 * 0.25;
  // ODE stores the matrix in rows of four, so the diagonal is at 0, 5 and 10. The axle lies along
  // x, which makes element 0 the spin inertia.
  EXPECT_NEAR(wheel.I[0], rim + hub, 1e-6);
  EXPECT_NEAR(wheel.I[5], wheel.I[10], 1e-6);  // symmetric in the wheel's plane

  // Moving the rider's weight keeps the total.
  rider_set_mass_distribution(r, 0.1f);
  // The torso's share is not simply the value passed: 0.1 gives 0.33 of the rider and 1 gives 0.5.
  // What the torso does not take must go to the frame, or the total would change.
  EXPECT_NEAR(body_mass(r->body[BODY_TORSO]), 0.33f * 5.46875f, 1e-5);
  rider_set_mass_distribution(r, 1);
  EXPECT_NEAR(body_mass(r->body[BODY_TORSO]), 0.5f * 5.46875f, 1e-5);
  EXPECT_NEAR(body_mass(r->body[BODY_FRAME]), 4.735f + 0.5f * 5.46875f, 1e-5);
  EXPECT_NEAR(r->total_mass, 13.95875f, 1e-5);
  rider_destroy(r);
}

TEST_F(BuildTest, JointsLinkTheBodiesWithTheirStops) {
  Rider* r = rider_create("kx125", 0, "", nullptr, nullptr, nullptr, nullptr);
  struct Case {
    int joint;
    int type;
    int first, second;
  } cases[] = {
      {JOINT_FRONT_AXLE, dJointTypeHinge, BODY_FORK_LOWER, BODY_FRONT_WHEEL},
      {JOINT_REAR_AXLE, dJointTypeHinge, BODY_SWINGARM, BODY_REAR_WHEEL},
      {JOINT_STEERING, dJointTypeHinge, BODY_FORK_UPPER, BODY_FRAME},
      {JOINT_FORK, dJointTypeSlider, BODY_FORK_UPPER, BODY_FORK_LOWER},
      {JOINT_SWINGARM, dJointTypeHinge, BODY_SWINGARM, BODY_FRAME},
      {JOINT_RIDER, dJointTypeHinge2, BODY_TORSO, BODY_FRAME},
  };
  for (const Case& c : cases) {
    dJointID j = r->joint[c.joint];
    EXPECT_EQ(dJointGetType(j), c.type) << c.joint;
    // The order of the two bodies matters, since swapping them turns the sign of the joint's angle
    // or position, and the stops of the fork and the swingarm lie on one side only.
    EXPECT_EQ(dJointGetBody(j, 0), r->body[c.first]) << c.joint;
    EXPECT_EQ(dJointGetBody(j, 1), r->body[c.second]) << c.joint;
    // ODE keeps this pointer and writes the joint's forces through it at each step, so the array
    // has to live as long as the joint.
    EXPECT_EQ(dJointGetFeedback(j), &r->joint_feedback[c.joint]) << c.joint;
  }
  const BikeModel& m = r->model;
  // The steering turns 45 degrees to either side.
  EXPECT_NEAR(dJointGetHingeParam(r->joint[JOINT_STEERING], dParamLoStop), -M_PI / 4, 1e-9);
  EXPECT_NEAR(dJointGetHingeParam(r->joint[JOINT_STEERING], dParamHiStop), M_PI / 4, 1e-9);
  // Zero is the extended fork and compression counts negative, so the travel lies between minus
  // fork_travel and zero.
  EXPECT_NEAR(dJointGetSliderParam(r->joint[JOINT_FORK], dParamLoStop), -m.fork_travel, 1e-9);
  EXPECT_NEAR(dJointGetSliderParam(r->joint[JOINT_FORK], dParamHiStop), 0, 1e-5);  // just clear of the built pose
  EXPECT_NEAR(dJointGetHingeParam(r->joint[JOINT_SWINGARM], dParamLoStop), -m.swingarm_max_angle, 1e-7);
  dVector3 anchor;
  dJointGetHingeAnchor(r->joint[JOINT_STEERING], anchor);
  expect_vec3(anchor, m.steering_head[0], m.steering_head[1], m.steering_head[2]);
  dJointGetHinge2Anchor(r->joint[JOINT_RIDER], anchor);
  // The anchor is at seat height but far ahead, as the bike faces -z. A small turn about a point
  // that distant moves the torso nearly in a straight line.
  expect_vec3(anchor, 0, m.seat_point[1], -50);
  dVector3 axis;
  dJointGetSliderAxis(r->joint[JOINT_FORK], axis);
  // The slider runs from the steering base up to the steering head. ODE returns an axis of unit
  // length, so the difference is divided by its own length.
  double dy = m.steering_head[1] - m.steering_base[1], dz = m.steering_head[2] - m.steering_base[2];
  double length = std::sqrt(dy * dy + dz * dz);
  expect_vec3(axis, 0, (float)(dy / length), (float)(dz / length));
  // The fork and the swingarm start fully extended.
  EXPECT_NEAR(dJointGetSliderPosition(r->joint[JOINT_FORK]), 0, 1e-9);
  EXPECT_NEAR(dJointGetHingeAngle(r->joint[JOINT_SWINGARM]), 0, 1e-9);
  rider_destroy(r);
}

TEST_F(BuildTest, DefaultsOfInputsSetupAndOptions) {
  Rider* r = rider_create("crf450(2013)", 0, "123456789", nullptr, nullptr, nullptr, nullptr);
  // Of nine characters the first seven are kept.
  EXPECT_STREQ(r->number, "1234567");
  EXPECT_FLOAT_EQ(r->final_drive, 48.0f / 13.0f);
  EXPECT_EQ(r->options, 141);
  EXPECT_EQ(r->options2 & OPTION2_ARCADE, 0);
  EXPECT_FLOAT_EQ(r->fork_hs_compression, 60);
  EXPECT_FLOAT_EQ(r->fork_ls_compression, 0);
  EXPECT_FLOAT_EQ(r->fork_hs_rebound, 32);
  // The default is the middle between two rates, here about 645.09. The shock below follows the
  // same rule with about 3830.22.
  EXPECT_FLOAT_EQ(r->fork_spring_rate, (376.3026f + 913.8778f) / 2);
  // Lengths are in feet, so this is half an inch, and the oil level of 5/12 is five inches.
  EXPECT_FLOAT_EQ(r->fork_preload, 1.0f / 24);
  EXPECT_FLOAT_EQ(r->fork_oil_level, 5.0f / 12);
  EXPECT_FLOAT_EQ(r->shock_hs_compression, 800);
  EXPECT_FLOAT_EQ(r->shock_hs_rebound, 650);
  EXPECT_FLOAT_EQ(r->shock_ls_rebound, 0);
  EXPECT_FLOAT_EQ(r->shock_spring_rate, (2486.2852f + 5174.161f) / 2);
  EXPECT_FLOAT_EQ(r->shock_preload, 2.0f / 12);
  EXPECT_FLOAT_EQ(r->rider_forward_damping, 0.5f);
  EXPECT_FLOAT_EQ(r->roll_damping, 60);
  EXPECT_FLOAT_EQ(r->steering_strength, 75);
  EXPECT_FLOAT_EQ(r->max_steering_force, 400);
  EXPECT_FLOAT_EQ(r->landing_damping_falloff, 0.25f);
  EXPECT_FLOAT_EQ(r->auto_clutch_rpm, 5000);
  // Five degrees in radians.
  EXPECT_FLOAT_EQ(r->restricted_lock_angle, 0.0872665f);
  EXPECT_EQ(r->crank_inertia, r->model.crank_inertia);
  EXPECT_EQ(r->gate_times.count, 0);
  EXPECT_EQ(r->gate_times.capacity, 16);
  EXPECT_EQ(r->robot.path.element_size, (int)sizeof(LineSample));
  EXPECT_EQ(r->robot.slowdown_tick, -1000000);
  EXPECT_EQ(r->wheel[0].body, r->body[BODY_FRONT_WHEEL]);
  // The outer radius of a wheel is the sum of both radii, 13 inches for this one.
  EXPECT_FLOAT_EQ(r->wheel[1].major_radius, 0.75f);
  EXPECT_FLOAT_EQ(r->wheel[1].minor_radius, 4.0f / 12);
  EXPECT_EQ(r->wheel[0].axle[0], 1.0f);
  rider_destroy(r);
}

}  // namespace
