// Statues on the driver: distance culling by the model detail, turning
// toward the camera, map runs that cost no bind or switch, and the statues
// that are skipped.
#include "render/statue_draw.h"

#include <gtest/gtest.h>

#include <cstring>

#include "assets/model_draw.h"
#include "assets/textures.h"
#include "race/track.h"
#include "tests/render/scene_fixture.h"
#include "ui/settings.h"

namespace {

struct StatueGl : SceneGl {
  Model* bale = nullptr;
  unsigned colour = 0, normal = 0, specular = 0;
  double detail_saved = model_detail_slider.value;
  void SetUp() override {
    width = 320;
    height = 240;
    SceneGl::SetUp();
    if (HasFatalFailure()) return;
    bale = model_get("@haybale.qm");
    ASSERT_NE(bale, nullptr);
    colour = texture_load("@haybale.png");
    normal = texture_load("@crf450.png");  // any other texture serves as a map here
    specular = texture_load("@wheels.png");
    ASSERT_NE(colour, 0u);
    ASSERT_NE(normal, 0u);
    ASSERT_NE(specular, 0u);
  }
  void TearDown() override {
    model_detail_slider.value = detail_saved;
    SceneGl::TearDown();
  }
  Statue statue_at(float x, float y, float z) {
    Statue s;
    memset(&s, 0, sizeof s);
    s.model = bale;
    s.texture = colour;
    s.x = x, s.y = y, s.z = z;
    for (int i = 0; i < 3; i++) s.orientation[i][i] = 1;
    return s;
  }
  int polygons(Statue* list, int count, const float eye[3]) {
    render_stats = RenderStats{};
    statue_list_draw(list, count, eye, view_settings_current());
    return render_stats.model_polygons;
  }
};

TEST_F(StatueGl, CulledBeyondTwentyTimesTheDetailSquaredAtTenOrLess) {
  float eye[3] = {0, 5, 0};
  Statue s = statue_at(2001, 5, 0);
  model_detail_slider.value = 10;
  EXPECT_EQ(polygons(&s, 1, eye), 0);
  s.x = 1999;
  EXPECT_GT(polygons(&s, 1, eye), 0);
  model_detail_slider.value = 5;
  s.x = 499;
  EXPECT_GT(polygons(&s, 1, eye), 0);
  s.x = 501;
  EXPECT_EQ(polygons(&s, 1, eye), 0);
  model_detail_slider.value = 11;
  s.x = 2001;
  EXPECT_GT(polygons(&s, 1, eye), 0);
  // Without a model or a colour texture nothing is drawn in either pass.
  Statue none[2] = {statue_at(10, 0, 0), statue_at(10, 0, 0)};
  none[0].model = nullptr;
  none[1].texture = 0;
  EXPECT_EQ(polygons(none, 2, eye), 0);
  EXPECT_EQ(render_stats.texture_changes, 0);
}

TEST_F(StatueGl, FacingTheCameraBeyondItsDistance) {
  float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Statue s = statue_at(50, 0, 50);
  float eye[3] = {50 + 30, 4, 50 + 40};
  // Facing distance 0: never turned.
  statue_draw(&s, eye, 0, view_settings_current());
  EXPECT_EQ(memcmp(s.orientation, identity, sizeof identity), 0);
  s.facing_distance = 9.5f;
  statue_draw(&s, eye, 0, view_settings_current());
  // Its z axis toward the eye across the ground, its x axis beside it.
  EXPECT_NEAR(s.orientation[0][2], 0.6f, 1e-5f);
  EXPECT_NEAR(s.orientation[2][2], 0.8f, 1e-5f);
  EXPECT_NEAR(s.orientation[0][0], 0.8f, 1e-5f);
  EXPECT_NEAR(s.orientation[2][0], -0.6f, 1e-5f);
  EXPECT_FLOAT_EQ(s.orientation[1][1], 1);
  // Within the facing distance, or straight above, it keeps its last turn.
  float kept[3][3];
  memcpy(kept, s.orientation, sizeof kept);
  float near_eye[3] = {52, 1, 51}, above[3] = {50, 500, 50};
  statue_draw(&s, near_eye, 0, view_settings_current());
  statue_draw(&s, above, 0, view_settings_current());
  EXPECT_EQ(memcmp(s.orientation, kept, sizeof kept), 0);
}

struct StatueProgramsGl : StatueGl {
  void SetUp() override {
    programs = true;
    StatueGl::SetUp();
  }
};

TEST_F(StatueProgramsGl, NeighboursSharingMapsAddNoBindOrSwitch) {
  float eye[3] = {0, 6, -30}, target[3] = {0, 0, 0};
  look(eye, target, 60);
  Statue one[1] = {statue_at(0, 0, 0)};
  one[0].normal_map = normal;
  one[0].specular_map = specular;
  Statue two[2] = {one[0], statue_at(4, 0, 0)};
  two[1].normal_map = normal;
  two[1].specular_map = specular;
  polygons(one, 1, eye);
  int binds = render_stats.texture_changes, switches = render_stats.shader_changes;
  EXPECT_GT(binds, 0);
  polygons(two, 2, eye);
  EXPECT_EQ(render_stats.texture_changes, binds);
  EXPECT_EQ(render_stats.shader_changes, switches);
  EXPECT_EQ(shader_table.current, SHADER_FIXED);
  save("statues_programs.png");
  // Each statue with other maps: a bind on each unit that changes, and the
  // program to match.
  Statue mixed[3] = {statue_at(-4, 0, 0), statue_at(0, 0, 0), statue_at(4, 0, 0)};
  mixed[1].normal_map = normal;
  mixed[2].normal_map = normal;
  mixed[2].specular_map = specular;
  polygons(mixed, 3, eye);
  // Colour once; unit 1 on, unit 2 on, then both off at the end.
  EXPECT_EQ(render_stats.texture_changes, 1 + 1 + 1 + 2);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(StatueProgramsGl, SpecularWithoutNormalMapDrawsLit) {
  float eye[3] = {0, 6, -30}, target[3] = {0, 0, 0};
  look(eye, target, 60);
  Statue s = statue_at(0, 0, 0);
  s.specular_map = specular;
  render_stats = RenderStats{};
  statue_list_draw(&s, 1, eye, view_settings_current());
  EXPECT_EQ(render_stats.texture_changes, 1);  // the colour map only
  // "lit", "env" and back to none: no map program.
  EXPECT_EQ(render_stats.shader_changes, 3);
  texture_unit_select(2);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  texture_unit_select(0);
}

}  // namespace
