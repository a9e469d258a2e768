/*
 * Tiny models are drawn through the lit, reflective, skinned and wireframe passes, and the outcome
 * is read from the render counters, the OpenGL state, the vertex arrays or the pixels. Triangle
 * counts again identify the mesh or level that was drawn. The draw calls depend on global
 * settings, the listener position and the track's lighting, so the fixture puts known values in
 * before a test and restores the settings and lighting after it. Tests that compare pixels set up
 * their own projection first.
 */
#include "assets/model_draw.h"

#include <string>
#include <vector>

#include "asset_fixture.h"
#include "assets/model_cache.h"
#include "gfx/listener.h"
#include "gfx/stats.h"
#include "race/lighting.h"
#include "support/gl_fixture.h"

using namespace asset_fixture;

namespace {

// A mesh of the given material whose triangle count names it.
std::string mesh(const char* material, int triangles = 1) {
  // The three different fractions are the specular colour, which the materials test reads back
  // from OpenGL, so a swapped channel would show.
  std::string out = std::string(material) + " 1 0.25 0.5 0.75 3 " + std::to_string(triangles) + "\n";
  out += "-1 -1 0 0 0 1 0 0\n1 -1 0 0 0 1 1 0\n-1 1 0 0 0 1 0 1\n";
  for (int t = 0; t < triangles; t++) out += "0 1 2\n";
  return out;
}

// Every model here is drawn unrotated, so a distance along x is the whole distance to it.
const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float ORIGIN[3] = {0, 0, 0};

struct ModelDrawTest : GlAssetsTest {
  DataFolders data;
  void SetUp() override {
    GlAssetsTest::SetUp();
    models_reset_for_test();
    // Distances are measured from the listener, so a position left by an earlier test would shift
    // the level switches.
    sound_listener = SoundListener{};
    model_draw_settings = ModelDrawSettings{1, 0, 0};
  }
  void TearDown() override {
    models_reset_for_test();
    model_draw_settings = ModelDrawSettings{1, 0, 0};
    track_lighting = LIGHTING_DEFAULTS;
    GlAssetsTest::TearDown();
  }
  // Triangles the lit pass draws for the model standing at x feet.
  int drawn_at(Model* model, float x) {
    // The counters add up over draws; clearing them makes the result count this call alone.
    render_stats = RenderStats{};
    float at[3] = {x, 0, 0};
    model_draw(model, ORIGIN, at, IDENTITY);
    return render_stats.model_polygons;
  }
};

TEST_F(ModelDrawTest, LevelsSwitchAtTheirDistancesWithScaleAndBias) {
  // The file names give thresholds of 32 and 64, two to the power of 5 and 6.
  data.put("gate.qm", "QM1\n" + mesh("8", 1));
  data.put("gate_lod5.qm", "QM1\n" + mesh("8", 2));
  data.put("gate_lod6.qm", "QM1\n" + mesh("8", 3));
  Model* gate = model_get("@gate.qm");
  ASSERT_NE(gate, nullptr);
  // A level takes over at its threshold, not just beyond it: 31 draws one triangle and 32 draws
  // two. A bias of 8 brings the switch forward to 32 - 8 = 24, and a scale of 2 brings it to 32 /
  // 2 = 16. With a bias of 40 the second limit is still 64 - 40 = 24, so distance 1 draws the
  // middle level.
  struct Case {
    float scale, bias, distance;
    int triangles;
  } cases[] = {
      {1, 0, 31, 1}, {1, 0, 32, 2}, {1, 0, 63, 2}, {1, 0, 64, 3}, {1, 0, 5000, 3},
      {1, 8, 23, 1}, {1, 8, 24, 2}, {2, 0, 16, 2}, {1, 40, 1, 2},  // 32 - 40 is always passed
  };
  for (const Case& c : cases) {
    model_draw_settings.lod_scale = c.scale;
    model_draw_settings.lod_bias = c.bias;
    EXPECT_EQ(drawn_at(gate, c.distance), c.triangles) << c.scale << " " << c.bias << " " << c.distance;
  }
  // Measured from the camera of the frame, not from the eye argument.
  model_draw_settings = ModelDrawSettings{1, 0, 0};
  // Camera and model both stand at 40, so the distance is 0 and the full model is drawn. Measured
  // from the eye argument, which is the origin, it would be 40 and give two triangles.
  sound_listener.position[0] = 40;
  EXPECT_EQ(drawn_at(gate, 40), 1);
}

TEST_F(ModelDrawTest, LitPassStopsAtTheFirstChromeMeshAndTheReflectivePassDrawsOnlyChrome) {
  // The counts are powers of two, so a sum tells exactly which meshes were drawn. The lit pass
  // gives 1 because the plain mesh after the chrome one is not reached, and the reflective pass
  // gives 2 + 8 = 10 from two meshes of three vertices.
  data.put("bike.qm", "QM1\n" + mesh("8", 1) + mesh("-1", 2) + mesh("8", 4) + mesh("-1", 8));
  Model* bike = model_get("@bike.qm");
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(drawn_at(bike, 0), 1);
  render_stats = RenderStats{};
  model_draw_reflective(bike, ORIGIN, ORIGIN, IDENTITY);
  EXPECT_EQ(render_stats.model_polygons, 10);
  EXPECT_EQ(render_stats.model_vertices, 6);
}

TEST_F(ModelDrawTest, MaterialsAndTheTracksAmbientLight) {
  // The light's own ambient and the global ambient get different values, so that mixing them up
  // fails the checks below.
  track_lighting.ambient[0] = 0.2f;
  track_lighting.ambient[1] = 0.3f;
  track_lighting.ambient[2] = 0.4f;
  track_lighting.global_ambient[0] = 0.05f;
  track_lighting.global_ambient[1] = 0.06f;
  track_lighting.global_ambient[2] = 0.07f;
  data.put("glow.qm", "QM1\n" + mesh("-2", 1));
  data.put("dull.qm", "QM1\n" + mesh("0.05", 1));
  Model* glow = model_get("@glow.qm");
  ASSERT_NE(glow, nullptr);
  model_draw(glow, ORIGIN, ORIGIN, IDENTITY);
  float v[4];
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
  EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0.05f, 0.06f, 0.07f, 1}));
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
  EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0.2f, 0.3f, 0.4f, 1}));
  // OpenGL starts with a diffuse of 0.8, so white here shows that the draw set it.
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
  EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 1, 1, 1}));

  // A positive material of 0.05 arrives as a shininess of 0.125, and the specular colour from the
  // file gets an alpha of 1.
  model_draw(model_get("@dull.qm"), ORIGIN, ORIGIN, IDENTITY);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
  EXPECT_FLOAT_EQ(v[0], 0.125f);
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
  EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
}

TEST_F(ModelDrawTest, SkinnedMeshesKeepTheirShapeWhenTheBonesDoNotFit) {
  data.put("arm.qm",
           "QM2\n1 arm\n8 1 1 1 1 3 1\n0 0 0 0 0 1 0 0 1\n1 0 0 0 0 1 1 0 1\n0 1 0 0 0 1 0 1 1\n0 1 2\n");
  Model* arm = model_get("@arm.qm");
  ASSERT_NE(arm, nullptr);
  // Both bones are moved 2 along x and left unrotated, so a fitted vertex simply shifts by 2.
  float centres[6] = {}, translations[6] = {2, 0, 0, 2, 0, 0};
  float rotations[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  model_draw_skinned(arm, ORIGIN, ORIGIN, IDENTITY, centres, translations, rotations, 2);
  EXPECT_FLOAT_EQ(arm->positions[3], 1);  // two bones for a one-bone mesh: previous shape
  model_draw_skinned(arm, ORIGIN, ORIGIN, IDENTITY, centres, translations, rotations, 1);
  // Index 3 is the x of the second vertex: 1 at rest, plus the bone's 2.
  EXPECT_FLOAT_EQ(arm->positions[3], 3);
  // The array holds the shape to draw in its first nine floats and the rest pose in the next nine.
  // Skinning starts from the rest pose, so repeated draws do not add up.
  EXPECT_FLOAT_EQ(arm->positions[9 + 3], 1);  // the rest pose stays
  // With the shader programs the card skins: the arrays are left alone.
  gl_caps.shaders_usable = 1;
  // Had the software skinning run, the vertex would now be at 1 + 5 = 6.
  translations[0] = 5;
  mesh_skin_software(arm, centres, translations, rotations, 1);
  EXPECT_FLOAT_EQ(arm->positions[3], 3);
  // This fixture's TearDown does not put the flag back, so it is done here.
  gl_caps.shaders_usable = 0;
}

TEST_F(ModelDrawTest, ListsArraysAndImmediateModeDrawTheSamePicture) {
  // A textured square facing the camera, drawn three ways; the files count v
  // from the bottom of the picture.
  data.put("sq.qm", "QM1\n8 1 1 1 1 4 2\n-1 -1 0 0 0 1 0 0\n1 -1 0 0 0 1 1 0\n1 1 0 0 0 1 1 1\n-1 1 0 0 0 1 0 1\n"
                    "0 1 2\n0 2 3\n");
  // Red grows from left to right and green from the top row down, so a flipped or mirrored texture
  // is visible in the colours.
  std::vector<uint8_t> px(16 * 16 * 3);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      px[size_t(y * 16 + x) * 3] = uint8_t(x * 16);
      px[size_t(y * 16 + x) * 3 + 1] = uint8_t(y * 16);
      px[size_t(y * 16 + x) * 3 + 2] = 128;
    }
  data.put("sq.png", png_of(px, 16, 16, 3));
  Model* sq = model_get("@sq.qm");
  ASSERT_NE(sq, nullptr);
  // Without a list the first way would fall back to the second and the comparison would prove
  // nothing.
  ASSERT_NE(sq->display_list, 0u);
  unsigned tex = texture_load("@sq.png");
  ASSERT_NE(tex, 0u);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The view reaches past the square by 0.6 at the sides and 0.2 above and below, which leaves a
  // black margin.
  glOrtho(-1.6, 1.6, -1.2, 1.2, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Replacing takes the colour from the texture alone, whatever the lighting and material are.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  std::vector<std::vector<uint8_t>> shots;
  // Way 0 uses the display list, way 1 the vertex arrays and way 2 immediate mode.
  for (int way = 0; way < 3; way++) {
    unsigned list = sq->display_list;
    if (way > 0) sq->display_list = 0;
    model_draw_settings.vertex_arrays_off = way == 2;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    model_draw(sq, ORIGIN, ORIGIN, IDENTITY);
    // The list's number goes back before the next round reads it, and the model needs it again to
    // release the list.
    sq->display_list = list;
    shots.push_back(read_back());
  }
  EXPECT_EQ(shots[0], shots[1]);
  EXPECT_EQ(shots[0], shots[2]);
  // The texture stands upright: its top row (green 0) at the top of the square.
  auto at = [&](int x, int y) { return &shots[0][size_t(y * width + x) * 3]; };
  // Rows are read back from the bottom of the window up, so height - 40 is near the top.
  EXPECT_LT(at(width / 2, height - 40)[1], 64);  // near the top: small green
  EXPECT_GT(at(width / 2, 40)[1], 190);          // near the bottom
  EXPECT_LT(at(60, height / 2)[0], 64);          // left: small red
  EXPECT_EQ(at(5, 5)[2], 0);                     // outside the square
  glDisable(GL_TEXTURE_2D);
}

TEST_F(ModelDrawTest, WireframeOutlinesEveryTriangle) {
  data.put("w.qm", "QM1\n" + mesh("8", 1));
  Model* w = model_get("@w.qm");
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1.6, 1.6, -1.2, 1.2, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  model_draw_wireframe(w);
  std::vector<uint8_t> shot = read_back();
  auto lit = [&](int x, int y) { return shot[size_t(y * width + x) * 3] > 128; };
  // The triangle's inside stays dark, its left edge (x = -1) is drawn.
  EXPECT_FALSE(lit(width / 2 - 20, height / 2 - 20));
  // In a view 1.6 wide on each side, x = -1 lies 0.375 of the half width from the left; a window
  // 320 wide would put it at pixel 60.
  int edge_x = int((1 - 1 / 1.6) * width / 2);
  bool found = false;
  // Two pixels either side allow for how the line is rounded to the pixel grid.
  for (int x = edge_x - 2; x <= edge_x + 2; x++) found = found || lit(x, height / 2);
  EXPECT_TRUE(found);
}

}  // namespace
