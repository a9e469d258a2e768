// The camera views on the driver: where each puts the listener's velocity
// (the carrying body's on the bike, none from the trackside and free
// cameras, unchanged by the key frames), the "--print-orientation" line of
// every on-bike frame, the free camera shown for a selection outside the
// list, and which views the running-order ticker goes over.
#include "render/camera_views.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/run_options.h"
#include "physics/build.h"
#include "physics/rider.h"
#include "platform/vector.h"
#include "race/race_state.h"
#include "race/track.h"
#include "race/track_cameras.h"
#include "render/limbs.h"
#include "tests/render/scene_fixture.h"
#include "ui/settings.h"
#include "ui/ticker.h"

namespace {

float velocity_seen[3];
void velocity_record(int pass) {
  if (pass == PASS_RIDERS) memcpy(velocity_seen, sound_listener.velocity, sizeof velocity_seen);
}

struct ViewsGl : SceneGl {
  Rider* rider = nullptr;
  void SetUp() override {
    SceneGl::SetUp();
    if (HasFatalFailure()) return;
    race_state_reset();
    rider = rider_create("crf450(2013)", 0, "27", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rider, nullptr);
    race_state.riders[0] = rider;
    race_state.kinds[0] = RIDER_ROBOT;
    for (int b = 0; b < RIDER_BODIES; b++) dBodySetLinearVel(rider->body[b], 3, -1, 20);
    world_pass_hook = velocity_record;
  }
  void TearDown() override {
    world_pass_hook = nullptr;
    race_state.riders[0] = nullptr;
    if (rider) rider_destroy(rider);
    camera_selection = -1;
    keycam_mode = 0;
    camera_keys_clear();
    run_options.print_orientation = 0;
    SceneGl::TearDown();
  }
};

TEST_F(ViewsGl, ListenerVelocityPerView) {
  for (float& v : sound_listener.velocity) v = 99;
  bike_camera_view(rider_torso_body(rider), 0, view_settings_current());
  EXPECT_FLOAT_EQ(velocity_seen[0], 3);
  EXPECT_FLOAT_EQ(velocity_seen[2], 20);
  // The on-bike eye on the torso.
  BodyPose torso;
  body_pose_read(rider_torso_body(rider), &torso);
  float eye[3];
  bike_camera_eye(0, eye);
  Vec3 expected = body_pose_point(&torso, eye);
  EXPECT_NEAR(sound_listener.position[1], expected.y, 1e-5f);
  save("view_bike.png");

  camera_selection = -1;
  free_camera = TrackCamera{-12, 4, -10, 0.8f, 0, 0, 0, 70, 0};
  EXPECT_EQ(tv_camera_view(view_settings_current()), 0);  // no ticker over the free camera
  for (float v : velocity_seen) EXPECT_EQ(v, 0);
  EXPECT_FLOAT_EQ(sound_listener.position[0], -12);

  // Key frames leave the velocity as it was.
  CameraKey key = {{5, 6, 7}, {0, 0, 0, 1}, 60, 0};
  camera_key_add(&key);
  keycam_mode = 1;
  for (float& v : sound_listener.velocity) v = 42;
  EXPECT_EQ(tv_camera_view(view_settings_current()), 0);  // nor over the key frames
  for (float v : velocity_seen) EXPECT_EQ(v, 42);
  EXPECT_FLOAT_EQ(sound_listener.position[2], 7);
}

TEST_F(ViewsGl, SelectionOutsideTheListShowsTheFreeCamera) {
  zent_vector_free(&track.cameras);
  zent_vector_init(&track.cameras, sizeof(TrackCamera));
  TrackCamera c = {30, 5, 30, 0, 0, 0, 0, 60, 0};
  zent_vector_append(&track.cameras, &c);
  free_camera = TrackCamera{-12, 4, -10, 0.8f, 0, 0, 0, 70, 0};
  camera_selection = 0;
  EXPECT_EQ(tv_camera_view(view_settings_current()), 1);
  ticker_draw();
  EXPECT_FLOAT_EQ(sound_listener.position[0], 30);
  camera_selection = 4;
  EXPECT_EQ(tv_camera_view(view_settings_current()), 1);
  ticker_draw();
  EXPECT_FLOAT_EQ(sound_listener.position[0], -12);
  save("view_free_with_ticker.png");
  zent_vector_free(&track.cameras);
}

TEST_F(ViewsGl, PrintOrientationWritesALinePerOnBikeFrame) {
  run_options.print_orientation = 1;
  std::string path = folder.file("orientation.txt");
  fflush(stdout);
  int saved = dup(1);
  FILE* out = fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  dup2(fileno(out), 1);
  for (int frame = 0; frame < 3; frame++) {
    race_state.tick = frame * 2;
    bike_camera_view(rider_torso_body(rider), 0, view_settings_current());
  }
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  fclose(out);
  std::string text = file_read_all(path);
  size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  EXPECT_EQ(lines, 3u);
  EXPECT_EQ(text.rfind("t=0.000000 p0=", 0), 0u) << text;
  EXPECT_NE(text.find("t=0.031250 p0="), std::string::npos);
}

}  // namespace
