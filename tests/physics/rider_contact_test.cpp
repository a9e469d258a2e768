#include "physics/rider_contact.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/race_state.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/shape.h"
#include "physics/shape_contact.h"
#include "physics/world.h"
#include "support/physics_harness.h"

namespace {

constexpr float PI = 3.14159265358979f;

int contact_joints(dBodyID body) {
  int n = 0;
  for (int i = 0; i < dBodyGetNumJoints(body); i++)
    if (dJointGetType(dBodyGetJoint(body, i)) == dJointTypeContact) n++;
  return n;
}

int rider_contact_joints(const Rider* r) {
  int n = 0;
  for (int i = 0; i < RIDER_BODIES; i++) n += contact_joints(r->body[i]);
  return n;
}

void moving(Rider* r, float speed) {
  dVector3 f;
  dBodyVectorToWorld(r->body[BODY_FRAME], 0, 0, -1, f);
  rider_set_velocity(r, (float)f[0] * speed, 0, (float)f[2] * speed);
}

struct RiderContactTest : ::testing::Test {
  PhysicsHarness harness;
  Rider* a = nullptr;
  Rider* b = nullptr;
  void TearDown() override { dJointGroupEmpty(physics_world.contacts); }
  // A facing -z; B facing A with the front wheels overlapping.
  void head_on() {
    a = harness.add_rider(0, "crf450(2013)", 64, 64, 0);
    b = harness.add_rider(1, "crf450(2013)", 64, 57.5f, PI);
  }
  // B ahead of A, facing the same way, A's front wheel in B's tail.
  void from_behind() {
    a = harness.add_rider(0, "crf450(2013)", 64, 64, 0);
    b = harness.add_rider(1, "crf450(2013)", 64, 64 - 5.5f, 0);
  }
};

TEST_F(RiderContactTest, AHeadOnHitAtSpeedUpsetsBothRiders) {
  struct Case {
    float speed;
    float timer;
  } cases[] = {{12, 192}, {8, 0}};
  for (const Case& c : cases) {
    head_on();
    moving(a, c.speed);
    moving(b, c.speed);
    race_state.tick = 77;
    a->robot.line_ids[1] = 5;
    int touched = riders_collide(a, b, 0);
    EXPECT_TRUE(touched & PART_FRONT_WHEEL) << c.speed;
    EXPECT_EQ(a->collision_timer, c.timer) << c.speed;
    EXPECT_EQ(b->collision_timer, c.timer) << c.speed;
    EXPECT_EQ(a->rider_contact_tick, 77);
    EXPECT_EQ(b->rider_contact_tick, 77);
    EXPECT_EQ(a->robot.line_ids[1], 0);
    EXPECT_GT(rider_contact_joints(a), 0);
    dJointGroupEmpty(physics_world.contacts);
  }
  // Larger timers stay.
  a->collision_timer = 300;
  moving(a, 12);
  moving(b, 12);
  riders_collide(a, b, 0);
  EXPECT_EQ(a->collision_timer, 300);
}

TEST_F(RiderContactTest, RammingFromBehindUpsetsTheRammer) {
  struct Case {
    float a_speed, b_speed;
    float a_timer, b_timer;
  } cases[] = {{15, 6, 256, 0}, {15, 4, 0, 0}, {8, 6, 0, 0}};
  for (const Case& c : cases) {
    from_behind();
    moving(a, c.a_speed);
    moving(b, c.b_speed);
    int touched = riders_collide(a, b, 0);
    ASSERT_NE(touched, 0);
    EXPECT_FALSE(touched & PART_FRONT_WHEEL);
    EXPECT_EQ(a->collision_timer, c.a_timer) << c.a_speed << " " << c.b_speed;
    EXPECT_EQ(b->collision_timer, c.b_timer) << c.a_speed << " " << c.b_speed;
    dJointGroupEmpty(physics_world.contacts);
  }
}

TEST_F(RiderContactTest, ASecondTouchInOneTickUsesForcesAndApartMeansNothing) {
  head_on();
  Rider* c = harness.add_rider(2, "crf450(2013)", 64, 64 + 5.5f, 0);  // behind A, its front in A's tail
  race_state.tick = 5;
  EXPECT_NE(riders_collide(a, b, 0), 0);
  int joints = rider_contact_joints(a);
  EXPECT_GT(joints, 0);
  // C against A in the same tick: explicit forces, no more joints.
  for (int i = 0; i < RIDER_BODIES; i++) dBodySetForce(a->body[i], 0, 0, 0);
  EXPECT_NE(riders_collide(c, a, 0), 0);
  EXPECT_EQ(rider_contact_joints(a), joints);
  double pushed = 0;
  for (int i = 0; i < RIDER_BODIES; i++) pushed += std::fabs(dBodyGetForce(a->body[i])[2]);
  EXPECT_GT(pushed, 0);
  // Far apart: nothing, and nothing recorded.
  harness.place(c, 200, 200, 0);
  c->rider_contact_tick = -1;
  EXPECT_EQ(riders_collide(c, a, 0), 0);
  EXPECT_EQ(c->rider_contact_tick, -1);
  EXPECT_EQ(rider_contacts_none(a), 0);
}

TEST_F(RiderContactTest, FrontDetectOnlyLeavesTheOtherFrontEndUntouched) {
  // A rams B from behind with A's front end: with the flag B's front parts
  // only detect, so they gain no joints from A's rear parts; A's front end
  // still acts on all of B.
  head_on();
  int before = contact_joints(b->body[BODY_FRONT_WHEEL]);
  int touched = riders_collide(a, b, 1);
  EXPECT_TRUE(touched & PART_FRONT_WHEEL);
  // A's front wheel (never detect-only) still meets B's front wheel.
  EXPECT_GE(contact_joints(b->body[BODY_FRONT_WHEEL]), before);
  dJointGroupEmpty(physics_world.contacts);
  // A shape against B's front wheel with the flag: touched, no joint.
  Shape* post = shape_get(HARNESS_BLOCK_SHAPE);
  ASSERT_NE(post, nullptr);
  const dReal* w = dBodyGetPosition(b->body[BODY_FRONT_WHEEL]);
  float at[3] = {(float)w[0], (float)w[1] + 1.8f, (float)w[2]};
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int bits = rider_shape_parts_contacts(b, post, nullptr, at, identity, CONTACT_JOINT, 1);
  EXPECT_TRUE(bits & PART_FRONT_WHEEL);
  EXPECT_EQ(contact_joints(b->body[BODY_FRONT_WHEEL]), 0);
  dJointGroupEmpty(physics_world.contacts);
  bits = rider_shape_parts_contacts(b, post, nullptr, at, identity, CONTACT_JOINT, 0);
  EXPECT_GT(contact_joints(b->body[BODY_FRONT_WHEEL]), 0);
  free(post);
}

TEST_F(RiderContactTest, AStatueThrowsOnlyARidingRider) {
  a = harness.add_rider(0, "crf450(2013)", 64, 64, 0);
  Shape* block = shape_get(HARNESS_BLOCK_SHAPE);
  ASSERT_NE(block, nullptr);
  const dReal* t = dBodyGetPosition(a->body[BODY_TORSO]);
  float at[3] = {(float)t[0], (float)t[1] + 1.5f, (float)t[2] - 1};
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  struct Case {
    float speed;
    int crash_timer;
    bool thrown;
  } cases[] = {{25, 0, true}, {15, 0, false}, {25, 100, false}};
  for (const Case& c : cases) {
    harness.place(a, 64, 64, 0);
    a->crash_timer = c.crash_timer;
    moving(a, c.speed);
    int bits = rider_statue_collide(a, block, nullptr, at, identity);
    EXPECT_TRUE(bits & PART_RIDER);
    EXPECT_EQ(a->crash_timer != c.crash_timer, c.thrown) << c.speed;
    dJointGroupEmpty(physics_world.contacts);
  }
  free(block);
}

}  // namespace
