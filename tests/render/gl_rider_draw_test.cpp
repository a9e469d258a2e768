// Riders drawn on the real driver from the generated data: what each draw
// mode leaves out, the reflection pass, the fading material, the skinned
// body on the card and on the processor covering the same pixels, the lit
// program against the fixed-function pipeline, and bodies left untouched.
#include "render/rider_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "assets/model_draw.h"
#include "physics/build.h"
#include "physics/rider.h"
#include "render/limbs.h"
#include "tests/render/scene_fixture.h"
#include "ui/fonts.h"

namespace {

// Triangles the lit pass draws of a model seen from the camera.
int lit_triangles(Model* model, const float position[3]) {
  if (!model) return 0;
  int n = 0;
  for (Model* mesh = model_level_for(model, position); mesh && mesh->material != -1.0f; mesh = mesh->next)
    n += mesh->triangle_count;
  return n;
}

int lit_triangles(Model* model, dBodyID body) {
  const dReal* p = dBodyGetPosition(body);
  float at[3] = {float(p[0]), float(p[1]), float(p[2])};
  return lit_triangles(model, at);
}

struct RiderGl : SceneGl {
  Rider* rider = nullptr;
  float eye[3];
  void SetUp() override {
    width = 480;
    height = 360;
    SceneGl::SetUp();
    if (HasFatalFailure()) return;
    fonts_load();
    rider = rider_create("crf450(2013)", 0, "27", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rider, nullptr);
    ASSERT_NE(rider->body_model, nullptr);
    ASSERT_NE(rider->body_first_person_model, nullptr);
    ASSERT_NE(rider->rider_plate_model, nullptr);
    const dReal* c = dBodyGetPosition(rider->body[BODY_FRAME]);
    eye[0] = float(c[0]) - 9, eye[1] = float(c[1]) + 2.5f, eye[2] = float(c[2]) - 4.5f;
    float target[3] = {float(c[0]), float(c[1]) + 0.9f, float(c[2]) + 0.4f};
    look(eye, target, 45);
  }
  void TearDown() override {
    if (rider) rider_destroy(rider);
    model_reflections = 1;
    SceneGl::TearDown();
  }
  int polygons(int mode) {
    render_stats.model_polygons = 0;
    rider_draw(rider, mode, eye);
    return render_stats.model_polygons;
  }
};

TEST_F(RiderGl, DrawModesLeaveOutTheirParts) {
  model_reflections = 0;  // the lit pass alone
  Rider* r = rider;
  const dReal* t = dBodyGetPosition(r->body[BODY_TORSO]);
  float torso[3] = {float(t[0]), float(t[1]), float(t[2])};
  int body = lit_triangles(r->body_model, torso), fp = lit_triangles(r->body_first_person_model, torso);
  int plate = lit_triangles(r->rider_plate_model, torso);
  int close = lit_triangles(r->swingarm_model, r->body[BODY_SWINGARM]) +
              lit_triangles(r->rear_wheel_model, r->body[BODY_REAR_WHEEL]);
  int all = polygons(RIDER_DRAW_ALL);
  save("rider_mode0.png");
  // The head sits on the torso's head point; count it from there.
  BodyPose pose;
  body_pose_read(r->body[BODY_TORSO], &pose);
  rider_torso_lean_back(r, &pose);
  float head_at[3], head_rotation[9];
  rider_head_pose(r, &pose, head_at, head_rotation);
  int head = lit_triangles(r->head_model, head_at);
  ASSERT_GT(body, 0);
  ASSERT_GT(head, 0);
  ASSERT_GT(close, 0);
  int hidden = polygons(RIDER_DRAW_HIDDEN);
  EXPECT_EQ(hidden, all - body - head - plate - close);
  int first_person = polygons(RIDER_DRAW_FIRST_PERSON);
  EXPECT_EQ(first_person, hidden + fp);
  // Crashed, the camera's rider shows its swingarm and rear wheel again.
  r->crash_timer = 100;
  EXPECT_EQ(polygons(RIDER_DRAW_HIDDEN), hidden + close);
  r->crash_timer = 0;
  // Without a body model no bones are posed: no back number either, the
  // head still drawn.
  Model* saved = r->body_model;
  r->body_model = nullptr;
  EXPECT_EQ(polygons(RIDER_DRAW_ALL), all - body - plate);
  r->body_model = saved;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RiderGl, ReflectionsOffDrawNoReflectionPass) {
  int with = polygons(RIDER_DRAW_ALL);
  model_reflections = 0;
  int without = polygons(RIDER_DRAW_ALL);
  EXPECT_GT(with, without);  // the chrome meshes drawn again with the environment
  // Every triangle of the lit pass alone: nothing else was drawn.
  Rider* r = rider;
  int lit = 0;
  Model* parts[] = {r->frame_model, r->fork_upper_model, r->fork_lower_model, r->swingarm_model,
                    r->front_wheel_model, r->rear_wheel_model, r->front_plate_model, r->side_plates_model};
  int bodies[] = {BODY_FRAME, BODY_FORK_UPPER, BODY_FORK_LOWER, BODY_SWINGARM,
                  BODY_FRONT_WHEEL, BODY_REAR_WHEEL, BODY_FORK_UPPER, BODY_FRAME};
  for (int i = 0; i < 8; i++) lit += lit_triangles(parts[i], r->body[bodies[i]]);
  EXPECT_GT(without, lit);  // the body, head and back number beside them
}

TEST_F(RiderGl, FadingMaterialAndUntouchedBodies) {
  struct Pose {
    dReal p[3], q[4], v[3], w[3];
  } before[RIDER_BODIES], after[RIDER_BODIES];
  auto read = [&](Pose* out) {
    for (int b = 0; b < RIDER_BODIES; b++) {
      dBodyID body = rider->body[b];
      memcpy(out[b].p, dBodyGetPosition(body), sizeof out[b].p);
      memcpy(out[b].q, dBodyGetQuaternion(body), sizeof out[b].q);
      memcpy(out[b].v, dBodyGetLinearVel(body), sizeof out[b].v);
      memcpy(out[b].w, dBodyGetAngularVel(body), sizeof out[b].w);
    }
  };
  read(before);
  draw_opacity = 0.5f;
  rider_draw(rider, RIDER_DRAW_ALL, eye);
  draw_opacity = 1;
  float m[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, m);
  EXPECT_FLOAT_EQ(m[3], 0.5f);
  glGetMaterialfv(GL_BACK, GL_AMBIENT, m);
  EXPECT_FLOAT_EQ(m[3], 0.5f);
  save("rider_fading.png");
  read(after);
  EXPECT_EQ(memcmp(before, after, sizeof before), 0);
  // The pass leaves lighting off and additive blending on.
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  GLint dst = 0;
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(dst, GL_ONE);
}

// The debug points: a black square twice, two coloured ones.
TEST_F(RiderGl, DebugPointsAreFourSquares) {
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  const dReal* c = dBodyGetPosition(rider->body[BODY_FRAME]);
  float point[3] = {float(c[0]), float(c[1]) - 1, float(c[2])}, white[3] = {1, 1, 1};
  glBegin(GL_QUADS);
  debug_point_draw(point, white, 0.25f);
  glEnd();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  std::vector<uint8_t> px = save("debug_point.png");
  int white_pixels = 0, black_pixels = 0;
  for (size_t i = 0; i < px.size(); i += 3) {
    white_pixels += px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255;
    black_pixels += px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0;
  }
  EXPECT_GT(white_pixels, 100);
  EXPECT_GT(black_pixels, 10);
}

// The body skinned on the card and skinned on the processor: the same
// pixels within 2%; the lit program's colours close to fixed function's.
struct RiderPaths : SceneGl {
  std::vector<uint8_t> draw(bool with_programs, const char* name, bool body_only) {
    models_reset_for_test();
    shader_table_reset();
    shaders_delete_all();
    gl_caps.shaders_usable = 0;
    if (with_programs) {
      gl_caps.shaders_usable = 1;
      EXPECT_EQ(shaders_build(), 1);
    }
    // Loaded under the path it is drawn with: display lists only where the
    // programs skin.
    Rider* r = rider_create("crf450(2013)", 0, "27", nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(r, nullptr);
    if (!r) return {};
    // A riding pose: bent limbs.
    r->throttle = 1;
    const dReal* c = dBodyGetPosition(r->body[BODY_FRAME]);
    float eye[3] = {float(c[0]) - 7, float(c[1]) + 1.8f, float(c[2]) - 3}, target[3] = {float(c[0]), float(c[1]) + 1.2f,
                                                                                         float(c[2])};
    look(eye, target, 40);
    if (body_only) {
      Model* keep = r->body_model;
      Model* parts[] = {r->frame_model, r->fork_upper_model, r->fork_lower_model, r->swingarm_model,
                        r->front_wheel_model, r->rear_wheel_model, r->head_model, r->front_plate_model,
                        r->side_plates_model, r->rider_plate_model};
      Model* saved[10];
      for (int i = 0; i < 10; i++) saved[i] = parts[i];
      r->frame_model = r->fork_upper_model = r->fork_lower_model = r->swingarm_model = nullptr;
      r->front_wheel_model = r->rear_wheel_model = r->head_model = nullptr;
      r->front_plate_model = r->side_plates_model = r->rider_plate_model = nullptr;
      rider_draw(r, RIDER_DRAW_ALL, eye);
      r->body_model = keep;
      r->frame_model = saved[0], r->fork_upper_model = saved[1], r->fork_lower_model = saved[2];
      r->swingarm_model = saved[3], r->front_wheel_model = saved[4], r->rear_wheel_model = saved[5];
      r->head_model = saved[6], r->front_plate_model = saved[7], r->side_plates_model = saved[8];
      r->rider_plate_model = saved[9];
    } else {
      rider_draw(r, RIDER_DRAW_ALL, eye);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::vector<uint8_t> px = save(name);
    rider_destroy(r);
    return px;
  }
  void SetUp() override {
    width = 400;
    height = 300;
    SceneGl::SetUp();
  }
};

TEST_F(RiderPaths, SkinnedOnTheCardAndOnTheProcessorCoverTheSamePixels) {
  std::vector<bool> card = covered(draw(true, "body_programs.png", true));
  std::vector<bool> processor = covered(draw(false, "body_fixed.png", true));
  ASSERT_EQ(card.size(), processor.size());
  size_t differ = 0, any = 0;
  for (size_t i = 0; i < card.size(); i++) {
    differ += card[i] != processor[i];
    any += card[i] || processor[i];
  }
  ASSERT_GT(any, card.size() / 50);  // the body is there at all
  EXPECT_LT(float(differ), 0.02f * float(any)) << differ << " of " << any;
}

TEST_F(RiderPaths, LitProgramMatchesTheFixedPipelineInColour) {
  std::vector<uint8_t> a = draw(true, "rider_programs.png", false);
  std::vector<uint8_t> b = draw(false, "rider_fixed.png", false);
  std::vector<bool> ma = covered(a), mb = covered(b);
  double sa[3] = {}, sb[3] = {};
  size_t na = 0, nb = 0;
  for (size_t i = 0; i < ma.size(); i++) {
    if (ma[i]) {
      na++;
      for (int k = 0; k < 3; k++) sa[k] += a[i * 3 + k];
    }
    if (mb[i]) {
      nb++;
      for (int k = 0; k < 3; k++) sb[k] += b[i * 3 + k];
    }
  }
  ASSERT_GT(na, 1000u);
  ASSERT_GT(nb, 1000u);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(sa[k] / double(na), sb[k] / double(nb), 12.0) << "channel " << k;
}

}  // namespace
