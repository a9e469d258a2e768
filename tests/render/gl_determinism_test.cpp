// Drawing changes nothing the race computes: the same riders ridden for
// 30 s, once with the world drawn every few ticks (the torsos leaning back
// for drawing, their limbs posed) and once never drawn, end bit for bit the
// same.
#include <gtest/gtest.h>

#include "physics/rider.h"
#include "render/cameras.h"
#include "render/world_draw.h"
#include "tests/render/scene_fixture.h"
#include "ui/settings.h"

namespace {

struct Determinism : SceneGl {
  void SetUp() override {
    width = 160;
    height = 120;
    SceneGl::SetUp();
  }
  // Three riders ridden 30 s, steering in turns; the world drawn every
  // `every` ticks from behind the first (0: never). The digest of all of it.
  unsigned long long ride(int every) {
    PhysicsHarness harness;
    Rider* riders[3];
    for (int i = 0; i < 3; i++) {
      riders[i] = harness.add_rider(i, i == 1 ? "kx250f(2013)" : "crf450(2013)", 40 + 16 * float(i), 100);
      EXPECT_NE(riders[i], nullptr);
    }
    harness.run(30 * 128, [&](int tick) {
      for (int i = 0; i < 3; i++) {
        Rider* r = riders[i];
        r->throttle = 0.6f + 0.1f * float(i);
        r->steer = (tick / 256 + i) % 3 == 0 ? 0.3f : (tick / 256 + i) % 3 == 1 ? -0.3f : 0;
        r->dab = tick % 900 < 100 ? 1.0f : 0.0f;
      }
      if (every && tick % every == 0) {
        const dReal* p = dBodyGetPosition(riders[0]->body[BODY_FRAME]);
        float eye[3] = {float(p[0]) + 8, float(p[1]) + 4, float(p[2]) + 8};
        float at[3] = {float(p[0]), float(p[1]), float(p[2])}, R[9];
        camera_look_at(eye, at, R);
        world_draw(eye, R, 90, tick / every % 2 ? 0 : -1, view_settings_current());
      }
    });
    unsigned long long digest = 1469598103934665603ull;
    for (Rider* r : riders) {
      EXPECT_TRUE(rider_state_finite(r));
      digest = rider_state_digest(r, digest);
    }
    return digest;
  }
};

TEST_F(Determinism, DrawnAndUndrawnRacesEndTheSame) {
  unsigned long long drawn = ride(16);
  save("determinism.png");
  unsigned long long undrawn = ride(0);
  EXPECT_EQ(drawn, undrawn);
}

}  // namespace
