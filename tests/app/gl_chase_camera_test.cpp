// The chase view on the driver: the listener hears no motion while the
// frame is drawn and the chased rider's motion afterwards; the camera sits
// behind the local rider and on the orbit around any other.
#include "app/chase_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/main_loop.h"
#include "core/race_state.h"
#include "physics/rider.h"
#include "render/world_draw.h"
#include "tests/render/scene_fixture.h"

namespace {

float velocity_during[3];
void velocity_record(int pass) {
  if (pass == PASS_RIDERS) memcpy(velocity_during, sound_listener.velocity, sizeof velocity_during);
}

struct ChaseGl : SceneGl {
  void SetUp() override {
    ground = true;
    SceneGl::SetUp();
  }
};

TEST_F(ChaseGl, ListenerAndPlace) {
  Rider* rider = harness->add_rider(2, "crf450(2013)", 64, 64);
  ASSERT_NE(rider, nullptr);
  for (int b = 0; b < RIDER_BODIES; b++) dBodySetLinearVel(rider->body[b], 0, 0, -40);  // forward at 40 ft/s
  world_pass_hook = velocity_record;
  main_loop.watching_local = 1;
  chase_state = ChaseState{};
  chase_view(2);
  for (float v : velocity_during) EXPECT_EQ(v, 0);
  EXPECT_FLOAT_EQ(sound_listener.velocity[2], -40);
  // Behind the travel: +z of the rider, 10 ft back, and up.
  const dReal* p = dBodyGetPosition(rider_frame_body(rider));
  EXPECT_GT(sound_listener.position[2], float(p[2]) + 9);
  EXPECT_GT(sound_listener.position[1], float(p[1]) + 4);
  save("chase_local.png");
  // Another rider: on the orbit, a quarter turn round to +x.
  main_loop.watching_local = 0;
  chase_state.orbit_yaw = 1.5707964f;
  chase_view(2);
  EXPECT_GT(sound_listener.position[0], float(p[0]) + 9);
  save("chase_orbit.png");
  world_pass_hook = nullptr;
  main_loop = MainLoop{};
  chase_state = ChaseState{};
}

}  // namespace
