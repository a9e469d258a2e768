/*
 * Checks the dirt thrown up by the wheels and the ruts they leave. Particles come either straight
 * from roost_spawn or through rider_roost_emit, which takes its roost type from the terrain tile,
 * and roost_update then moves, fades and retires them. Each particle names a billboard in
 * track.billboards by index, so that vector must be filled before anything is spawned. The rut
 * tests work on the rider's ring of track entries: one function writes at wheel_track_write, the
 * other consumes from wheel_track_read and lowers the terrain. The pool, track and physics world
 * are globals shared by the tests.
 */
#include "physics/roost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/race_state.h"
#include "files/util.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "platform/vector.h"
#include "race/track.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"

namespace {

// Counts by walking the active list, which a particle leaves when it is retired.
int flying() {
  int n = 0;
  for (Particle* p = roost_pool.active; p; p = p->next) n++;
  return n;
}

struct RoostTest : ::testing::Test {
  PhysicsHarness harness;
  Rider* rider = nullptr;
  RoostType dirt;
  void SetUp() override {
    zent_vector_init(&track.billboards, sizeof(Billboard));
    for (int i = 0; i < ROOST_PARTICLES; i++) zent_vector_append(&track.billboards, nullptr);
    roost_pool_reset();
    rider = harness.add_rider(0, "crf450(2013)", 64, 64);
    harness.run(64);
    // This is a copy, so changes to dirt affect only direct spawns. Tests that go through
    // rider_roost_emit change the tile's own entry instead.
    dirt = harness.terrain->tile_properties[0].roost[0];
    dirt.texture = 7;
  }
  void TearDown() override {
    // The pool is emptied while the billboards still exist, so no active particle is left with an
    // index into a freed vector.
    roost_pool_reset();
    zent_vector_free(&track.billboards);
    physics_world.roost_frequency = 1000;
  }
  Billboard& board(int i) { return ((Billboard*)track.billboards.items)[i]; }
  // The rear wheel spinning on the ground in place.
  void spin_rear() {
    WheelContact& w = rider->wheel[1];
    w.depth = 0.1f;
    dBodySetAngularVel(w.body, -60, 0, 0);
    const dReal* c = dBodyGetPosition(w.body);
    float r = w.major_radius + w.minor_radius;
    w.contact_point[0] = (float)c[0];
    w.contact_point[1] = (float)c[1] - r;
    w.contact_point[2] = (float)c[2];
    w.normal[0] = 0, w.normal[1] = 1, w.normal[2] = 0;
    dVector3 v;
    // Taking the velocity from ODE keeps it in step with the spin. At -60 about x, a point r below
    // the hub moves at +60r along z, towards the back of the bike, on top of the wheel's own
    // motion.
    dBodyGetPointVel(w.body, w.contact_point[0], w.contact_point[1], w.contact_point[2], v);
    for (int k = 0; k < 3; k++) w.contact_velocity[k] = (float)v[k];
  }
};

TEST_F(RoostTest, ParticlesFlyFadeAndLand) {
  dirt.color[3] = 3;
  dirt.fade[3] = -2;
  dirt.drag = 0;
  dirt.grow = 4;
  const float at[3] = {64, 0.5f, 64}, up[3] = {0, 10, 0};
  ASSERT_EQ(roost_spawn(at, up, &dirt), 1);
  Particle* p = roost_pool.active;
  Billboard& b = board(p->billboard);
  EXPECT_EQ(b.texture, 7u);
  EXPECT_EQ(b.width_factor, dirt.size);
  EXPECT_EQ(b.tint[3], 3);
  roost_update();
  // The tint changes by fade once per update: 3, then 1, then -1, which is held at 0.
  EXPECT_EQ(b.tint[3], 1);
  EXPECT_NEAR(b.width_factor, dirt.size + 4.0f / 128, 1e-6);
  // One tick is 1/128 second. The full starting speed counts for the first move, so gravity does
  // not show in the height until later ticks.
  EXPECT_NEAR(p->position[1], 0.5f + 10.0f / 128, 1e-6);
  roost_update();
  roost_update();
  EXPECT_EQ(b.tint[3], 0);  // stops at 0
  // Up and down again: retired on the first tick it falls below the ground.
  int ticks = 3;
  while (roost_pool.active && ticks < 200) {
    EXPECT_GT(p->position[1] - 1e-3f, -1.0f);
    roost_update();
    ticks++;
  }
  EXPECT_EQ(flying(), 0);
  // The billboard outlives the particle in the track's vector, so the reference is still good;
  // retiring clears its texture.
  EXPECT_EQ(b.texture, 0u);
  // Rising at 10 and falling back to the starting height takes 2 * 10 / 32 = 0.625 seconds, or 80
  // ticks. The 3 and the tolerance leave room for the last drop to the ground.
  EXPECT_NEAR(ticks, 2 * 10 * 128 / 32 + 3, 4);

  // Thrown up from below the ground it keeps flying while it rises.
  const float under[3] = {64, -2, 64};
  roost_spawn(under, up, &dirt);
  roost_update();
  EXPECT_EQ(flying(), 1);
}

// The expected number is count * density / 1000. For 250 and 10 that is 2.5, so an emission gives
// 2 or 3 particles; for 100 and 10 it is exactly 1.
TEST_F(RoostTest, TheDensityLimitsTheParticlesOfEachType) {
  struct Case {
    int density;
    float count;
    int least, most;
  } cases[] = {{0, 10, 0, 0}, {250, 10, 2, 3}, {1000, 10, 10, 10}, {1000, 2.5f, 2, 3}, {100, 10, 1, 1}};
  for (const Case& c : cases) {
    harness.terrain->tile_properties[0].roost[0].count = c.count;
    harness.terrain->tile_properties[0].roost[0].slip_threshold = 0;
    physics_world.roost_frequency = c.density;
    int least = 1 << 30, most = 0;
    // Both ends of the range must turn up, hence the many rounds. The pool is emptied each time so
    // that counts do not add up, and the front wheel is kept off the ground so that only the rear
    // one emits.
    for (int round = 0; round < 40; round++) {
      roost_pool_reset();
      spin_rear();
      rider->wheel[0].depth = 0;
      rider_roost_emit(rider, 1);
      least = std::min(least, flying());
      most = std::max(most, flying());
    }
    EXPECT_EQ(least, c.least) << c.density << " " << c.count;
    EXPECT_EQ(most, c.most) << c.density << " " << c.count;
  }
}

TEST_F(RoostTest, SplashesNeedSpeedAlongTheGround) {
  RoostType& splash = harness.terrain->tile_properties[0].roost[0];
  splash.kind = 2;
  splash.count = 4;
  splash.randomize = 0;
  rider_set_velocity(rider, 0, 0, 0);
  spin_rear();
  rider->wheel[0].depth = 0;
  rider_roost_emit(rider, 1);
  EXPECT_EQ(flying(), 0);  // standing still: no direction to splash in
  // The wheel contact is left as it was, still spinning; only the bike's speed changes, so that
  // alone makes the difference between 0 and 4.
  rider_set_velocity(rider, 0, 0, -20);
  rider_roost_emit(rider, 1);
  EXPECT_EQ(flying(), 4);
  for (Particle* p = roost_pool.active; p; p = p->next) EXPECT_GE(p->velocity[1], 0);  // up and out
}

TEST_F(RoostTest, AReplayedRiderFindsItsOwnGroundContact) {
  harness.terrain->tile_properties[0].roost[0].slip_threshold = 0;
  rider->wheel[1].depth = 0;
  rider->wheel[0].depth = 0;
  dBodySetAngularVel(rider->wheel[1].body, -60, 0, 0);
  // Both depths are 0 and the last argument is 0 instead of 1, so the call has to work out the
  // contact itself and store it in the wheel.
  rider_roost_emit(rider, 0);
  EXPECT_GT(rider->wheel[1].depth, 0);
  EXPECT_GT(flying(), 0);
}

TEST_F(RoostTest, TheTrackRingFillsAndEmpties) {
  float* erode = harness.terrain->tile_properties[0].erode;
  erode[ERODE_LOWER] = 1;
  erode[ERODE_OFF_SPEED] = 0;
  erode[ERODE_ON_SPEED] = 1;
  rider_set_velocity(rider, 0, 0, -20);
  WheelContact& w = rider->wheel[1];
  w.depth = 0.1f;
  w.contact_velocity[0] = 0, w.contact_velocity[2] = 10;
  // With 1024 slots, read 5 and write 3 mean 1022 entries waiting. One more makes 1023, and the
  // last slot stays free because equal indexes mean an empty ring.
  rider->wheel_track_read = 5;
  rider->wheel_track_write = 3;
  wheel_track_record(rider, &w);
  EXPECT_EQ(rider->wheel_track_write, 4);
  wheel_track_record(rider, &w);
  EXPECT_EQ(rider->wheel_track_write, 4);  // full: 1023 entries waiting
  // A slow slide leaves no track.
  rider->wheel_track_read = rider->wheel_track_write = 0;
  w.contact_velocity[2] = 0.5f;
  wheel_track_record(rider, &w);
  EXPECT_EQ(rider->wheel_track_write, 0);
  // Equal on and off speeds: tracks from that speed on, never a NaN.
  erode[ERODE_OFF_SPEED] = erode[ERODE_ON_SPEED] = 5;
  w.contact_velocity[2] = 10;
  wheel_track_record(rider, &w);
  EXPECT_EQ(rider->wheel_track_write, 1);
  // An entry holds the x and z of the point, then the x and z of the slide velocity.
  EXPECT_EQ(rider->wheel_track[0][3], 10);
}

TEST_F(RoostTest, RutsAreCutOnlyBehindTheBike) {
  float* erode = harness.terrain->tile_properties[0].erode;
  erode[ERODE_LOWER] = 1;
  erode[ERODE_UPPER] = 1;  // equal bounds: full displacement
  physics_world.erosion = 100;
  const dReal* p = dBodyGetPosition(rider->body[BODY_FRAME]);
  float x = (float)p[0], z = (float)p[2];
  // A point under the bike stays in the ring; one 20 ft behind is cut.
  float (*ring)[4] = rider->wheel_track;
  ring[0][0] = x, ring[0][1] = z, ring[0][2] = 0, ring[0][3] = 10;
  rider->wheel_track_read = 0;
  rider->wheel_track_write = 1;
  rider->wheel[0].depth = rider->wheel[1].depth = 0;
  rider_ruts_update(rider);
  // The entry is kept, not dropped: read stays at 0 until the bike has moved clear of the point.
  EXPECT_EQ(rider->wheel_track_read, 0);
  ring[0][1] = z + 20;
  // This height is also compared with the one at z + 18 below, which works only where the ground
  // is level.
  float before = terrain_height(harness.terrain, x, z + 20);
  rider_ruts_update(rider);
  EXPECT_EQ(rider->wheel_track_read, 1);
  EXPECT_LT(terrain_height(harness.terrain, x, z + 20), before);
  EXPECT_GT(terrain_height(harness.terrain, x, z + 18), before);  // piled against the slide
  // TearDown restores roost_frequency but not erosion, so it is put back here.
  physics_world.erosion = 0;
}

}  // namespace
