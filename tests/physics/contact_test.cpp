/*
 * Tests how spheres, shapes and wheels meet the ground and each other, and what a contact does to
 * the ODE bodies involved. The tests pose bodies, call a contact function and check its result,
 * the recorded depth, normal and point, and the joints or forces left behind. Contact joints pile
 * up in physics_world.contacts until that group is emptied, so tests empty it between trials that
 * count joints or step the world. Forces add up on a body in the same way and are cleared by hand.
 * Units are feet, slugs and pounds-force.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "physics/crash.h"
#include "physics/rider.h"
#include "physics/shape.h"
#include "physics/shape_contact.h"
#include "physics/shape_ground.h"
#include "physics/wheel_ground.h"
#include "physics/world.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"
#include "terrain/tileinfo.h"

namespace {

const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A private shape made in memory, its own cached body-frame copy beside it.
struct TestShape {
  // The vectors own the memory that shape and its cached copy point into, so a TestShape must not
  // be copied: the copy's pointers would still lead into the first one's blocks.
  std::vector<unsigned char> block, cached_block;
  Shape* shape;
  explicit TestShape(const std::vector<ShapeSphere>& spheres) {
    size_t size = sizeof(Shape) + spheres.size() * sizeof(ShapeSphere) + 1;
    block.assign(size, 0);
    cached_block.assign(size, 0);
    Shape* cached = (Shape*)cached_block.data();
    shape = (Shape*)block.data();
    for (Shape* s : {cached, shape}) {
      s->sphere_count = (int)spheres.size();
      s->spheres = (ShapeSphere*)(s + 1);
      s->name = "";
      memcpy(s->spheres, spheres.data(), spheres.size() * sizeof(ShapeSphere));
      float r = 0;
      for (const ShapeSphere& sp : spheres) {
        float d = std::sqrt(sp.centre[0] * sp.centre[0] + sp.centre[1] * sp.centre[1] + sp.centre[2] * sp.centre[2]);
        // Reach of the farthest sphere surface from the body's origin: a sphere at height 2 with
        // radius 0.5 gives 2.5.
        r = std::fmax(r, d + sp.radius);
      }
      s->bounding_radius = r;
    }
    // Posing overwrites the sphere centres of shape with world positions; the cached copy keeps
    // the body-frame ones to pose from again.
    shape->cached_shape = cached;
  }
};

ShapeSphere sphere(float x, float y, float z, float r, float friction = 1, float spring = 25000,
                   float damping = 2500) {
  return ShapeSphere{{x, y, z}, r, friction, spring, damping};
}

// Filters by type because a rider's bodies also carry lasting joints such as the axles.
int contact_joints(dBodyID body) {
  int n = 0;
  for (int i = 0; i < dBodyGetNumJoints(body); i++)
    if (dJointGetType(dBodyGetJoint(body, i)) == dJointTypeContact) n++;
  return n;
}

dBodyID ball(float x, float y, float z, float mass = 1) {
  dBodyID b = dBodyCreate(physics_world.world);
  dMass m;
  dMassSetSphereTotal(&m, mass, 0.5);
  dBodySetMass(b, &m);
  dBodySetPosition(b, x, y, z);
  return b;
}

struct ContactTest : ::testing::Test {
  PhysicsHarness harness;
  const Terrain* ground() const { return harness.terrain; }
  void TearDown() override { dJointGroupEmpty(physics_world.contacts); }
};

TEST_F(ContactTest, SphereAgainstFlatGround) {
  struct Case {
    float height;
    int touches;
    float depth;
  } cases[] = {{0.6f, 0, 0}, {0.5f, 0, 0}, {0.4f, 1, 0.1f}, {-0.2f, 1, 0.7f}};
  for (const Case& c : cases) {
    const float centre[3] = {10.3f, c.height, 20.7f};
    float point[3], normal[3], depth = 0;
    EXPECT_EQ(sphere_terrain_depth(ground(), centre, 0.5f, point, normal, &depth), c.touches) << c.height;
    if (!c.touches) continue;
    EXPECT_NEAR(depth, c.depth, 1e-5);
    EXPECT_NEAR(normal[1], 1, 1e-6);
    EXPECT_NEAR(point[0], 10.3f, 1e-5);
    EXPECT_NEAR(point[1], c.height - 0.5f, 1e-5);
  }
  // Beyond the grid the ground goes on at the edge height.
  const float far[3] = {-500, 0.2f, 9000};
  float point[3], normal[3], depth;
  EXPECT_EQ(sphere_terrain_depth(ground(), far, 0.5f, point, normal, &depth), 1);
  EXPECT_NEAR(depth, 0.3f, 1e-4);
}

TEST_F(ContactTest, EveryTouchingSphereOfAShapeMakesOneJoint) {
  // With the body at height 0.3 the three spheres in a row reach 0.2 below ground, while the
  // fourth, 2 higher, stays clear. The result is a flag, so it is 1 for three joints.
  TestShape s({sphere(-1, 0, 0, 0.5f), sphere(0, 0, 0, 0.5f), sphere(1, 0, 0, 0.5f), sphere(0, 2, 0, 0.5f)});
  dBodyID body = ball(20, 0.3f, 20);
  const float position[3] = {20, 0.3f, 20};
  EXPECT_EQ(shape_terrain_contacts(s.shape, body, position, IDENTITY, ground()), 1);
  EXPECT_EQ(contact_joints(body), 3);
  EXPECT_FLOAT_EQ(s.shape->spheres[0].centre[0], 19);  // posed in the world
  EXPECT_FLOAT_EQ(s.shape->cached_shape->spheres[0].centre[0], -1);
  dJointGroupEmpty(physics_world.contacts);
  // Without a body the touch is still reported, but there is nothing to join.
  EXPECT_EQ(shape_terrain_contacts(s.shape, nullptr, position, IDENTITY, ground()), 1);
  EXPECT_EQ(contact_joints(body), 0);
  const float high[3] = {20, 3, 20};
  EXPECT_EQ(shape_terrain_contacts(s.shape, body, high, IDENTITY, ground()), 0);
  // A turned shape: 90 degrees about z puts the x row upright.
  const float turned[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  // World x becomes 20 - y and world y becomes 3 + x, so the sphere at x = -1 lands at height 2
  // and the one at y = 2 lands at x = 18. The centres are posed even though nothing touches.
  shape_terrain_contacts(s.shape, nullptr, high, turned, ground());
  EXPECT_FLOAT_EQ(s.shape->spheres[0].centre[1], 2);
  EXPECT_FLOAT_EQ(s.shape->spheres[3].centre[0], 18);
  dBodyDestroy(body);
}

TEST_F(ContactTest, AShapeRestsOnItsSoftGroundContact) {
  // Spring 2500 lbf/ft whatever the sphere says: a 1-slug ball sinks 32/2500 ft.
  TestShape s({sphere(0, 0, 0, 0.5f, 1, 10, 1)});
  dBodyID body = ball(30, 0.5f, 30, 1);
  // Contact joints describe one moment, so each step reads the pose afresh, builds them, steps the
  // world and throws them away.
  for (int i = 0; i < 600; i++) {
    float position[3], rotation[9];
    body_pose(body, position, rotation);
    shape_terrain_contacts(s.shape, body, position, rotation, ground());
    dWorldStep(physics_world.world, PHYSICS_STEP);
    dJointGroupEmpty(physics_world.contacts);
  }
  // 32 / 2500 is 0.0128 ft; the sphere's own spring of 10 would let it sink 3.2 ft.
  EXPECT_NEAR(dBodyGetPosition(body)[1], 0.5 - 32.0 / 2500, 2e-3);
  dBodyDestroy(body);
}

TEST_F(ContactTest, SpheresInTheirThreeModes) {
  ShapeSphere a = sphere(0, 0, 0, 1), b = sphere(1.5f, 0, 0, 1);
  ContactRecord record;
  EXPECT_EQ(spheres_contact(&a, nullptr, &b, nullptr, CONTACT_JOINT, &record), 1);  // no bodies: only detected
  // Centres exactly the two radii apart do not count as touching.
  ShapeSphere touching = sphere(2, 0, 0, 1);
  EXPECT_EQ(spheres_contact(&a, nullptr, &touching, nullptr, CONTACT_DETECT, nullptr), 0);

  dBodyID one = ball(0, 0, 0), two = ball(1.5f, 0, 0);
  EXPECT_EQ(spheres_contact(&a, one, &b, two, CONTACT_DETECT, &record), 1);
  // 1 + 1 - 1.5 leaves 0.5 of overlap, and the point lies midway between the surfaces at 0.5 and
  // 1. The normal runs from the first sphere to the second.
  EXPECT_NEAR(record.depth, 0.5f, 1e-6);
  EXPECT_NEAR(record.contact_point[0], 0.75f, 1e-6);
  EXPECT_NEAR(record.normal[0], 1, 1e-6);
  EXPECT_EQ(contact_joints(one), 0);

  EXPECT_EQ(spheres_contact(&a, one, &b, two, CONTACT_JOINT, nullptr), 1);
  ASSERT_EQ(contact_joints(one), 1);
  dJointID joint = dBodyGetJoint(one, 0);
  EXPECT_EQ(dJointGetBody(joint, 0), two);  // the second body is pushed along the normal
  EXPECT_EQ(dJointGetBody(joint, 1), one);
  dJointGroupEmpty(physics_world.contacts);

  // Explicit forces, limited to 1000 lbf.
  ShapeSphere c = sphere(0, 0, 0, 0.55f), d = sphere(1, 0, 0, 0.55f);
  // 0.1 ft of overlap on a 25000 spring would give 2500 lbf, so the limit is what shows.
  EXPECT_EQ(spheres_contact(&c, one, &d, two, CONTACT_FORCE, nullptr), 1);
  EXPECT_NEAR(dBodyGetForce(two)[0], 1000, 1e-3);
  EXPECT_NEAR(dBodyGetForce(one)[0], -1000, 1e-3);
  // ODE adds forces up until the next step, and no step runs here.
  dBodySetForce(one, 0, 0, 0);
  dBodySetForce(two, 0, 0, 0);
  // Zero damping leaves the spring force alone: 0.1 ft times 100 is 10 lbf.
  ShapeSphere e = sphere(0, 0, 0, 0.5f, 1, 100, 0), f = sphere(0.9f, 0, 0, 0.5f, 1, 25000, 0);
  spheres_contact(&e, one, &f, two, CONTACT_FORCE, nullptr);
  EXPECT_NEAR(dBodyGetForce(two)[0], 0.1f * 100, 1e-3);  // the softer spring of the pair
  dBodySetForce(one, 0, 0, 0);
  dBodySetForce(two, 0, 0, 0);
  dBodyDisable(two);
  spheres_contact(&c, one, &d, two, CONTACT_FORCE, nullptr);
  EXPECT_EQ(dBodyGetForce(two)[0], 0);  // a parked body is not pushed
  EXPECT_NEAR(dBodyGetForce(one)[0], -1000, 1e-3);

  // Coincident centres still give finite numbers.
  ShapeSphere g = sphere(5, 5, 5, 1), h = sphere(5, 5, 5, 1);
  // No direction can be taken from a zero distance, so the normal is checked only for being
  // finite; the depth is the full 1 + 1.
  EXPECT_EQ(spheres_contact(&g, one, &h, nullptr, CONTACT_DETECT, &record), 1);
  EXPECT_TRUE(std::isfinite(record.normal[0]) && std::isfinite(record.normal[1]) && std::isfinite(record.normal[2]));
  EXPECT_NEAR(record.depth, 2, 1e-6);
  dBodyDestroy(one);
  dBodyDestroy(two);
}

TEST_F(ContactTest, ShapesAgainstShapesAndWheels) {
  TestShape a({sphere(0, 0, 0, 1), sphere(0, 3, 0, 1)}), b({sphere(0, 0, 0, 1)});
  const float pa[3] = {0, 0, 0}, near[3] = {1.5f, 0, 0}, far[3] = {9, 0, 0};
  EXPECT_EQ(shape_shape_contacts(a.shape, nullptr, pa, IDENTITY, b.shape, nullptr, near, IDENTITY, CONTACT_DETECT), 1);
  EXPECT_EQ(shape_shape_contacts(a.shape, nullptr, pa, IDENTITY, b.shape, nullptr, far, IDENTITY, CONTACT_DETECT), 0);

  Rider* rider = harness.add_rider(0, "crf450(2013)", 40, 40);
  WheelContact& front = rider->wheel[0];
  const dReal* c = dBodyGetPosition(front.body);
  // An object sphere against the tyre ahead of the axle.
  TestShape post({sphere(0, 0, 0, 0.3f, 0.5f)});
  float at[3] = {(float)c[0], (float)c[1], (float)c[2] - 1.3f};
  // Depth 0 marks a wheel in the air, the state that lets an object's touch be stored.
  front.depth = 0;
  EXPECT_EQ(shape_wheel_contacts(post.shape, nullptr, at, IDENTITY, &front, CONTACT_DETECT), 1);
  EXPECT_GT(front.depth, 0);  // a wheel in the air takes the touch
  EXPECT_LT(front.normal[2], -0.9f);  // from the tyre toward the object
  EXPECT_EQ(front.feedback.f1[0], 0);
  // Values as if the wheel stood on the ground; the touch is still reported but must not overwrite
  // them.
  front.depth = 0.05f;
  front.normal[2] = 0;
  EXPECT_EQ(shape_wheel_contacts(post.shape, nullptr, at, IDENTITY, &front, CONTACT_DETECT), 1);
  EXPECT_EQ(front.depth, 0.05f);  // a wheel on the ground keeps its ground contact
  EXPECT_EQ(front.normal[2], 0);
  float away[3] = {at[0], at[1] + 5, at[2]};
  EXPECT_EQ(shape_wheel_contacts(post.shape, nullptr, away, IDENTITY, &front, CONTACT_DETECT), 0);
}

TEST_F(ContactTest, WheelContactStoresTheTouchAndRollingResistance) {
  Rider* rider = harness.add_rider(0, "crf450(2013)", 40, 40);
  WheelContact& rear = rider->wheel[1];
  dBodyID wheel = rear.body;
  // p points into the body itself, so p[0] and p[2] below read the current x and z back and only
  // the height changes.
  const dReal* p = dBodyGetPosition(wheel);
  float outer = rear.major_radius + rear.minor_radius;
  // m is sink over minor_radius, at most 1. Half the minor radius gives 5 + 10 * 0.5 = 10, halved
  // to 5 at a speed of 0.5; a sink of twice the minor radius caps m and gives 15.
  struct Case {
    float sink;   // of the tyre into flat ground
    float slide;  // the wheel's speed along the ground
    float force;  // rolling resistance: a + (b - a) m with (5, 15), times the speed below 1 ft/s
  } cases[] = {
      {rear.minor_radius / 2, 0.5f, 0.5f * (5 + 10 * 0.5f)},
      {rear.minor_radius / 2, 2, 5 + 10 * 0.5f},
      {rear.minor_radius * 2, 3, 15},
  };
  for (const Case& c : cases) {
    dBodySetPosition(wheel, p[0], outer - c.sink, p[2]);
    dBodySetLinearVel(wheel, c.slide, 0, 0);
    dBodySetAngularVel(wheel, 0, 0, 0);
    dBodySetForce(wheel, 0, 0, 0);
    EXPECT_EQ(wheel_terrain_contact(ground(), &rear, 1), 1);
    EXPECT_NEAR(rear.depth, std::fmin(c.sink, 2 * rear.major_radius), 1e-4);
    EXPECT_NEAR(rear.normal[1], 1, 1e-6);
    EXPECT_NEAR(rear.contact_point[1], -rear.depth, 1e-4);  // the deepest point of the tyre
    EXPECT_NEAR(rear.contact_velocity[0], c.slide, 1e-4);
    EXPECT_NEAR(dBodyGetForce(wheel)[0], -c.force, 1e-3) << c.sink << " " << c.slide;
    ASSERT_GT(contact_joints(wheel), 0);
    dJointGroupEmpty(physics_world.contacts);
  }
  dBodySetPosition(wheel, p[0], outer + 0.2f, p[2]);
  // A stale depth must be cleared on a miss, because a depth above 0 is what marks a wheel as on
  // the ground.
  rear.depth = 1;
  EXPECT_EQ(wheel_terrain_contact(ground(), &rear, 1), 0);
  EXPECT_EQ(rear.depth, 0);
}

// A wheel leaned 60 degrees and pushed 1.6 ft under flat ground lies whole
// under it: the contact is the whole circle deep, pushing straight up.
TEST_F(ContactTest, ALeanedWheelSunkUnderTheGroundGetsItsContact) {
  Rider* rider = harness.add_rider(0, "crf450(2013)", 40, 40);
  WheelContact& front = rider->wheel[0];
  dMatrix3 lean;
  dRFromAxisAndAngle(lean, 0, 0, 1, M_PI / 3);  // about the travel direction
  dBodySetRotation(front.body, lean);
  const dReal* p = dBodyGetPosition(front.body);
  // major_radius is about 0.833, and a circle leaned 60 degrees rises half of that, 0.417, above
  // its axle, so its top stays near -1.18. The bottom is over 2 ft deep, but the depth is capped
  // at the diameter, 1.667.
  dBodySetPosition(front.body, p[0], -1.6, p[2]);
  dBodySetLinearVel(front.body, 0, 0, 0);
  ASSERT_EQ(wheel_terrain_contact(ground(), &front, 1), 1);
  EXPECT_NEAR(front.depth, 2 * front.major_radius, 1e-4);
  EXPECT_NEAR(front.depth, 1.667, 0.01);
  EXPECT_NEAR(front.normal[1], 1, 1e-6);
  float point[3], normal[3], depth;
  EXPECT_EQ(wheel_terrain_depth_roost(ground(), &front, point, normal, &depth), 1);
  EXPECT_NEAR(depth, 2 * front.major_radius, 1e-4);
}

// At the least spacing a ground may have, the scan under a wheel still
// covers it; at closer samples (which the ground loader refuses) the wheel
// would find no ground at all.
TEST_F(ContactTest, TheWheelScanCoversTheLeastSpacing) {
  Rider* rider = harness.add_rider(0, "crf450(2013)", 40, 40);
  WheelContact& rear = rider->wheel[1];
  for (float spacing : {TERRAIN_MIN_SPACING, 0.008f}) {
    auto fine = std::make_unique<Terrain>();
    terrain_set_grid(fine.get(), 8, spacing);
    std::vector<float> heights((size_t)fine->size * fine->size, 0.0f);
    // All zero, so each tile uses entry 0 of tile_properties, the one filled in below.
    std::vector<uint8_t> tiles((size_t)1 << 16, 0);
    fine->heights = heights.data();
    fine->tile_map = tiles.data();
    fine->tile_count = 1;
    tile_properties_default(&fine->tile_properties[0]);
    float middle = fine->world_size / 2;
    // Sinks the tyre 0.05 ft into flat ground, so a result of 0 means the scan missed it.
    dBodySetPosition(rear.body, middle, rear.major_radius + rear.minor_radius - 0.05f, middle);
    EXPECT_EQ(wheel_terrain_contact(fine.get(), &rear, 1), spacing >= TERRAIN_MIN_SPACING ? 1 : 0) << spacing;
    dJointGroupEmpty(physics_world.contacts);
  }
}

TEST_F(ContactTest, TerrainPassMarksIncidentsAndThrowsARiderLandingOnHisHead) {
  Rider* rider = harness.add_rider(0, "crf450(2013)", 40, 40);
  dBodyID torso = rider->body[BODY_TORSO];
  dBodyID frame = rider->body[BODY_FRAME];
  // A throw needs all three: the torso upside down, a speed above a limit that lies between 4 and
  // 6 ft/s, and no crash already running. The incident is marked in each case, thrown or not.
  struct Case {
    float speed;
    bool upside_down;
    bool crashed_before;
    bool thrown;
  } cases[] = {
      {6, true, false, true},
      {4, true, false, false},
      {6, false, false, false},
      {6, true, true, false},
  };
  for (const Case& c : cases) {
    harness.place(rider, 40, 40, 0);
    rider->crash_timer = c.crashed_before ? 100 : 0;
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, c.upside_down ? M_PI : 0);
    dBodySetRotation(torso, r);
    dBodySetPosition(torso, 40, 0.5f, 44);
    dBodySetLinearVel(torso, c.speed, 0, 0);
    int before = rider->crash_timer;
    EXPECT_NE(rider_terrain_contacts(rider), 0);
    EXPECT_EQ(rider->incident, 1);
    // Compared with the earlier value, since a crash already running must keep its 100 rather than
    // restart at 512.
    EXPECT_EQ(rider->crash_timer != before, c.thrown) << c.speed << " " << c.upside_down;
    if (c.thrown) {
      EXPECT_EQ(rider->crash_timer, 512);
      EXPECT_EQ(dJointGetBody(rider->joint[JOINT_RIDER], 0), nullptr);
    }
    dJointGroupEmpty(physics_world.contacts);
  }
  // Only the frame on the ground is no incident.
  harness.place(rider, 40, 40, 0);
  dBodySetPosition(frame, 40, 0.5f, 40);
  dBodySetPosition(torso, 40, 20, 40);
  // Cleared so that a 1 afterwards could only come from this call.
  rider->incident = 0;
  EXPECT_NE(rider_terrain_contacts(rider), 0);
  EXPECT_EQ(rider->incident, 0);
}

}  // namespace
