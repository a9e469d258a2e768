// The chase camera and the trackside controls without a window: the
// direction behind the local rider by speed, the orbit controls, the height
// over steep ground, the follow toggle, switching at timing gates and the
// free camera's flight.
#include "app/chase_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/main_loop.h"
#include "physics/world.h"
#include "platform/vector.h"
#include "race/track.h"
#include "race/track_cameras.h"
#include "render/cameras.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"
#include "ui/bindings.h"
#include "ui/settings.h"

namespace {

const float PI = 3.14159265358979f;

struct ChaseTest : ::testing::Test {
  void SetUp() override {
    chase_state = ChaseState{};
    main_loop = MainLoop{};
    camera_selection = -1;
    free_camera = TrackCamera{0, 0, 0, 0, 0, 0, 0, 90, 0};
  }
  void TearDown() override {
    chase_state = ChaseState{};
    main_loop = MainLoop{};
    camera_selection = -1;
    track.cameras.count = 0;
    track.lap_layout = LapLayout{};
  }
};

void expect_vec(Vec3 a, Vec3 b, float eps, const char* what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST_F(ChaseTest, DirectionBehindTheLocalRiderBySpeed) {
  Vec3 z = {0, 0, 1};  // the bike heads along -z
  Vec3 slide = {6, 0, -8};
  struct Case {
    const char* what;
    Vec3 velocity;
    int rigid;
    Vec3 d;
  } cases[] = {
      {"below 10 ft/s", slide * 0.9f, 0, z},
      {"20 ft/s", slide * 2, 0, z * 0.5f - slide},
      {"30 ft/s", slide * 3, 0, -(slide * 3)},
      {"50 ft/s", slide * 5, 0, -(slide * 5)},
      {"rigid", slide * 5, 1, z},
  };
  for (const Case& c : cases) expect_vec(chase_local_direction(z, c.velocity, c.rigid), c.d, 1e-5f, c.what);
  // Rolling backwards at the speed where heading and travel cancel: the
  // last usable direction stays.
  Vec3 last = chase_local_direction(z, {0, 0, -15}, 0);
  float s = (9 + std::sqrt(81.0f + 120)) / 2;
  Vec3 d = chase_local_direction(z, {0, 0, s}, 0);
  expect_vec(d, last, 1e-6f, "cancelled");
  chase_state = ChaseState{};
  expect_vec(chase_local_direction(z, {0, 0, s}, 0), z, 1e-6f, "first frame");
  chase_state = ChaseState{};
  expect_vec(chase_local_direction({0, 0, 0}, {0, 0, 0}, 0), {0, 0, 1}, 0, "frame upright");
}

TEST_F(ChaseTest, StaysFiveFeetOverSteepGround) {
  // A slope rising 1 ft per ft toward +z.
  PhysicsHarness harness(6, 2, [](int, int row) { return float(row) * 2; });
  Vec3 T = {64, 41, 40};  // just over the ground
  float position[3], rotation[9];
  chase_camera_place(harness.terrain, T, {0, 0, 1}, 10, 5, position, rotation);
  EXPECT_NEAR(position[2], 50, 1e-4f);
  EXPECT_NEAR(position[1], terrain_height_disc(harness.terrain, position[0], position[2], 10) + 5, 1e-3f);
  EXPECT_GT(position[1], T.y + 5);
  // It looks at the target, level right axis.
  Vec3 back = rotation_column(rotation, 2);
  expect_vec(back, normalise(vec3(position) - T), 1e-5f, "back");
  EXPECT_FLOAT_EQ(rotation_column(rotation, 0).y, 0);
  EXPECT_NEAR(dot(rotation_column(rotation, 1), back), 0, 1e-6f);
  // Over low ground the height over the target rules.
  chase_camera_place(harness.terrain, {64, 200, 40}, {0, 0, 1}, 10, 5, position, rotation);
  EXPECT_FLOAT_EQ(position[1], 205);
}

TEST_F(ChaseTest, OrbitControls) {
  float controls[CONTROL_VECTOR_SIZE] = {};
  controls[CONTROL_STEER] = 1;
  chase_controls(controls);
  EXPECT_FLOAT_EQ(chase_state.orbit_yaw, 2 * PI / 1024);
  chase_state.orbit_yaw = PI - 0.001f;
  chase_controls(controls);
  EXPECT_NEAR(chase_state.orbit_yaw, -PI - 0.001f + 2 * PI / 1024, 1e-5f);
  controls[CONTROL_STEER] = 0;
  controls[CONTROL_THROTTLE] = 1;
  chase_state.orbit_distance = 0.27f;
  chase_controls(controls);
  EXPECT_FLOAT_EQ(chase_state.orbit_distance, 0.27f - 1.0f / 64);
  chase_controls(controls);
  EXPECT_FLOAT_EQ(chase_state.orbit_distance, 0.25f);
  controls[CONTROL_THROTTLE] = 0;
  controls[CONTROL_FRONT_BRAKE] = 1;
  controls[CONTROL_SHIFT] = -1;
  chase_controls(controls);
  EXPECT_FLOAT_EQ(chase_state.orbit_distance, 0.25f + 1.0f / 64);
  EXPECT_FLOAT_EQ(chase_state.orbit_height, 5 - 1.0f / 128);
}

TEST_F(ChaseTest, FollowToggleOnAPressOnly) {
  PhysicsHarness harness;
  float controls[CONTROL_VECTOR_SIZE] = {};
  int expected[] = {0, 1, 1, 1, 0, 0};
  float dab[] = {0, 1, 1, 0, 0.6f, 0.2f};
  for (int i = 0; i < 6; i++) {
    controls[CONTROL_DAB] = dab[i];
    trackside_controls(controls);
    EXPECT_EQ(main_loop.tv_follow, expected[i]) << i;
  }
}

TEST_F(ChaseTest, CamerasSwitchAtGatesWithASnap) {
  PhysicsHarness harness;
  Rider* rider = harness.add_rider(1, "crf450(2013)", 64, 64);
  main_loop.watched_rider = rider;
  main_loop.tv_follow = 1;
  // Lap layout: first lap gates 0, 1, 2; the normal lap 2, 3 (3 a
  // segment boundary).
  LapLayout& lap = track.lap_layout;
  lap = LapLayout{};
  lap.first_count = 3;
  lap.normal_count = 2;
  int entries[] = {0, 1, 2, 2, 100003};
  for (int i = 0; i < 5; i++) lap.entries[i] = entries[i];
  for (int& c : track.camera_for_gate) c = -1;
  track.camera_for_gate[1] = 0;
  track.camera_for_gate[3] = 1;
  if (!track.cameras.items) zent_vector_init(&track.cameras, sizeof(TrackCamera));
  track.cameras.count = 0;
  TrackCamera near = {70, 5, 64, 0, 0, 0, 0, 60, 0}, far = {0, 5, 0, 0, 0, 0, 0, 60, 0};
  zent_vector_append(&track.cameras, &near);
  zent_vector_append(&track.cameras, &far);
  float controls[CONTROL_VECTOR_SIZE] = {};
  // With the free camera selected the cameras never switch.
  rider->gates_passed = 1;
  trackside_controls(controls);
  EXPECT_EQ(camera_selection, -1);
  camera_selection = 1;
  trackside_controls(controls);
  EXPECT_EQ(camera_selection, 0);
  // The switch snapped the new camera onto the rider.
  TrackCamera* cameras = static_cast<TrackCamera*>(track.cameras.items);
  const dReal* p = dBodyGetPosition(rider_frame_body(rider));
  EXPECT_NEAR(cameras[0].yaw, std::atan2(float(p[0]) - 70, float(p[2]) - 64), 0.02f);
  // Gate 6 folds into the normal lap: index 3 + (6 - 3) mod 2 = 4, gate 3.
  rider->gates_passed = 6;
  trackside_controls(controls);
  EXPECT_EQ(camera_selection, 1);
  // Not following: no switching.
  main_loop.tv_follow = 0;
  main_loop.follow_previous = 1;
  rider->gates_passed = 1;
  trackside_controls(controls);
  EXPECT_EQ(camera_selection, 1);
  // Without timing nothing switches either.
  main_loop.tv_follow = 1;
  lap = LapLayout{};
  trackside_controls(controls);
  EXPECT_EQ(camera_selection, 1);
}

TEST_F(ChaseTest, FreeCameraFlight) {
  PhysicsHarness harness;
  free_camera.x = 64, free_camera.z = 40, free_camera.y = 30;
  free_camera.yaw = 0, free_camera.pitch = 0;
  float controls[CONTROL_VECTOR_SIZE] = {};
  controls[CONTROL_THROTTLE] = 1;
  // With a trackside camera shown, the free camera still flies.
  camera_selection = 3;
  for (int i = 0; i < 128; i++) trackside_controls(controls);
  EXPECT_NEAR(chase_state.free_camera_speed, 20, 1e-3f);
  EXPECT_NEAR(free_camera.z, 40 + 10 + 20.0f / 256, 0.05f);
  controls[CONTROL_THROTTLE] = 0;
  for (int i = 0; i < 32; i++) trackside_controls(controls);
  EXPECT_NEAR(chase_state.free_camera_speed, 20 - 60.0f / 4, 1e-3f);
  for (int i = 0; i < 64; i++) trackside_controls(controls);
  EXPECT_FLOAT_EQ(chase_state.free_camera_speed, 0);
  // Flying down into the ground it stays 2 ft above the averaged ground.
  free_camera.pitch = -1.2f;
  controls[CONTROL_THROTTLE] = 1;
  for (int i = 0; i < 600; i++) trackside_controls(controls);
  EXPECT_NEAR(free_camera.y, terrain_height_disc(harness.terrain, free_camera.x, free_camera.z, 10) + 2, 1e-3f);
  EXPECT_FLOAT_EQ(free_camera.fov, float(fov_slider.value));
}

}  // namespace
