// The start of a race on the sample track as the world drawing shows it:
// the field behind the start gates, the gates down after the drop, the
// trackside objects and flaggers. Saved as build/render_frames/race_*.png.
#include "core/main_loop.h"
#include "core/race_state.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "race/race_restart.h"
#include "race/race_step.h"
#include "race/track.h"
#include "render/scene_fixture.h"
#include "terrain/terrain.h"
#include "ui/settings.h"

namespace {

struct RaceView : SceneGl {
  const char* folders[1] = {"quarnridge"};
  const char* names[1] = {"Quarn Ridge"};
  RaceView() {
    width = 800;
    height = 600;
  }
  void SetUp() override {
    SceneGl::SetUp();
    if (HasFatalFailure()) return;
    main_loop.window = window;
    track_list = {folders, names, 1};
    track_choice.selected = 0;
  }
  void TearDown() override {
    race_free_all();
    track_list = {};
    main_loop.window = nullptr;
    SceneGl::TearDown();
  }
  // From behind and above the rows, looking down the start straight.
  void view_start(const char* name, float back, float up) {
    const StartGate& g = track.start_gates[track.start_gate_count / 2];
    float eye[3] = {g.x + back * std::sin(g.angle), 0, g.z + back * std::cos(g.angle)};
    eye[1] = terrain_height(track_terrain(), eye[0], eye[2]) + up;
    float target[3] = {g.x - 40 * std::sin(g.angle), 0, g.z - 40 * std::cos(g.angle)};
    target[1] = terrain_height(track_terrain(), target[0], target[2]);
    look(eye, target, 75);
    float R[9];
    camera_look_at(eye, target, R);
    world_draw(eye, R, 75, -1, view_settings_current());
    std::vector<uint8_t> px = save(name);
    EXPECT_GT(share(covered(px)), 0.5f) << name;
  }
};

TEST_F(RaceView, TheFieldAtTheStartGatesAndAfterTheDrop) {
  int lineup[RACE_SLOTS] = {};
  lineup[0] = LINEUP_HUMAN;
  for (int i = 1; i < 40; i++) lineup[i] = LINEUP_ROBOT;
  ASSERT_EQ(race_restart(lineup, 0, 0, 0, 3, 0), 1);
  for (int i = 0; i < 64; i++) {
    rider_set_dab(race_state.riders[0], 1);
    race_step();
  }
  view_start("race_start.png", 60, 14);
  race_state.tick = race_state.drop_tick + 1;
  for (int i = 0; i < 40; i++) race_step();
  for (int i = 0; i < track.start_gate_count; i++) EXPECT_EQ(track.start_gates[i].swing, 0) << i;
  view_start("race_drop.png", 60, 14);
}

// Beyond the ground's edge, looking down and out: neither the ground nor
// the sky box (which has no bottom) covers the lower part of the view, and
// no pixel of the frame before may show there. The pixels nothing covers
// take the track's haze, and the clear colour the game keeps for the
// editor's view and "--fugly" is left as it was.
TEST_F(RaceView, PastTheGroundsEdgeEveryPixelIsDrawnAfresh) {
  int lineup[RACE_SLOTS] = {};
  lineup[0] = LINEUP_HUMAN;
  ASSERT_EQ(race_restart(lineup, 0, 0, 0, 3, 0), 1);
  const Terrain* t = track_terrain();
  const float mid = t->world_size / 2;
  struct View {
    const char* name;
    float eye[3], target[3];
  } views[] = {
      {"race_past_edge_back.png", {-300, 30, mid}, {-200, -10, mid + 40}},
      {"race_past_edge_down.png", {-400, 60, mid}, {-470, 0, mid}},
      {"race_past_edge_steep.png", {t->world_size + 600, 40, mid}, {t->world_size + 610, -60, mid + 5}},
  };
  for (const View& v : views) {
    float R[9];
    camera_look_at(v.eye, v.target, R);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    world_draw(v.eye, R, 75, -1, view_settings_current());
    std::vector<uint8_t> px = save(v.name);
    size_t magenta = 0;
    for (size_t i = 0; i < px.size(); i += 3) magenta += px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 255;
    EXPECT_EQ(magenta, 0u) << v.name;
    float kept[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, kept);
    EXPECT_EQ(kept[0], 1);
    EXPECT_EQ(kept[1], 0);
    EXPECT_EQ(kept[2], 1);
  }
  // Looking down from far out, the bottom row is the haze and nothing else.
  std::vector<uint8_t> px = read_back();
  for (int x = 0; x < width; x += 50) {
    const uint8_t* p = &px[size_t(x) * 3];
    for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], track_sky.fog_colour[k] * 255, 2) << x;
  }
}

// The statistics' "Decals" line counts what the frame composed into ground
// textures (tile quads and decals): some while the textures around the
// camera are made, none once they all stand, whatever decals the track has.
TEST_F(RaceView, TheDecalsCountIsWhatTheFrameComposedIntoGroundTextures) {
  int lineup[RACE_SLOTS] = {};
  lineup[0] = LINEUP_HUMAN;
  ASSERT_EQ(race_restart(lineup, 0, 0, 0, 3, 0), 1);
  const Terrain* t = track_terrain();
  ASSERT_GT(t->decals.count, 0);
  const StartGate& g = track.start_gates[0];
  float eye[3] = {g.x, terrain_height(t, g.x, g.z) + 6, g.z}, target[3] = {g.x + 30, eye[1] - 4, g.z + 30};
  float R[9];
  camera_look_at(eye, target, R);
  int composing = 0, idle = 0;
  for (int frame = 0; frame < 400 && !idle; frame++) {
    world_draw(eye, R, 75, -1, view_settings_current());
    ASSERT_EQ(render_stats.decals, t->ground_quad_count) << frame;
    if (render_stats.decals > 0) composing++;
    else if (composing) idle = 1;
  }
  EXPECT_GT(composing, 0);
  EXPECT_TRUE(idle) << "a frame that composes nothing counts none";
}

}  // namespace
