/*
 * Draws one rider and bike in two passes that share a frame record: a lit, alpha-blended pass,
 * then an additive pass for models that want reflections. Rigid parts take their transforms
 * straight from their physics bodies, while the skinned body, back number and head follow a copy
 * of the torso pose that may be leaned back. The lit pass works out the bones, the body model and
 * the head pose, and the reflection pass reuses them, so the order is fixed. At a high enough
 * debug level the robot's path is drawn last.
 */
#include "render/rider_draw.h"

#include <GL/gl.h>

#include "assets/model_cache.h"
#include "assets/model_draw.h"
#include "core/detail.h"
#include "core/robot_state.h"
#include "gfx/gl_caps.h"
#include "gfx/shader.h"
#include "physics/rider.h"
#include "race/lighting.h"
#include "render/limbs.h"
#include "render/projection.h"

namespace {

// One rigid part on its body.
void part_draw(Model* model, dBodyID body, const float eye[3], bool reflective) {
  if (!model) return;
  float position[3], rotation[9];
  // Pushes the matrix and also fills position and rotation, which the model drawing takes along
  // with the eye. The pop below balances it.
  gl_push_body_transform(body, position, rotation);
  if (reflective)
    model_draw_reflective(model, eye, position, rotation);
  else
    model_draw(model, eye, position, rotation);
  glPopMatrix();
}

// What one draw of a rider shares between its passes.
struct RiderFrame {
  Rider* rider;
  const float* eye;
  bool close;            // the camera rides on it: the nearest parts are left out
  BodyPose torso;        // leaned back for drawing
  bool posed;            // the bones below hold the body's pose
  BonePose bones;
  const float* centres;  // the body model's rest pose, the model's own table
  Model* body;           // the body model drawn, or null
  float head_position[3];
  float head_rotation[9];
};

void skinned_draw(RiderFrame* f, Model* model, bool reflective) {
  // The bones are uninitialised until the lit pass has posed them, so the flag must be tested
  // before they are read.
  if (!model || !f->posed) return;
  const float* p = f->torso.position;
  const float* r = f->torso.rotation;
  if (reflective)
    model_draw_reflective_skinned(model, f->eye, p, r, f->centres, f->bones.translations, f->bones.rotations,
                                  RIDER_BONES);
  else
    model_draw_skinned(model, f->eye, p, r, f->centres, f->bones.translations, f->bones.rotations, RIDER_BONES);
}

// Expects a head model and a head pose already worked out. Both callers test the same mode and
// model, so whenever the reflection pass gets here the lit pass has filled the pose.
void head_draw(RiderFrame* f, bool reflective) {
  Model* head = f->rider->head_model;
  gl_push_pose(f->head_position, f->head_rotation);
  if (reflective)
    model_draw_reflective(head, f->eye, f->head_position, f->head_rotation);
  else
    model_draw(head, f->eye, f->head_position, f->head_rotation);
  glPopMatrix();
}

void lit_pass(RiderFrame* f, int mode) {
  Rider* r = f->rider;
  // Lighting takes the alpha from the diffuse material, so draw_opacity fades the whole lit pass
  // through the blending set below.
  float colour[4] = {1, 1, 1, draw_opacity};
  glEnable(GL_LIGHTING);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  const float* eye = f->eye;

  material_bind_lit(r->bike_texture, r->bike_normal_map, r->bike_specular_map);
  part_draw(r->frame_model, r->body[BODY_FRAME], eye, false);
  part_draw(r->fork_upper_model, r->body[BODY_FORK_UPPER], eye, false);
  part_draw(r->fork_lower_model, r->body[BODY_FORK_LOWER], eye, false);
  if (!f->close) part_draw(r->swingarm_model, r->body[BODY_SWINGARM], eye, false);

  material_bind_lit(r->wheels_texture, r->wheels_normal_map, r->wheels_specular_map);
  part_draw(r->front_wheel_model, r->body[BODY_FRONT_WHEEL], eye, false);
  if (!f->close) part_draw(r->rear_wheel_model, r->body[BODY_REAR_WHEEL], eye, false);

  if (mode != RIDER_DRAW_HIDDEN && r->body_model) {
    // Done once for each draw of the rider, and before the back number, which is skinned to the
    // same bones.
    rider_bones_pose(r, &f->torso, &f->bones);
    f->posed = true;
    // First person uses its own body model where there is one and the full body otherwise. The
    // choice is kept so that the reflections fall on the same model.
    f->body = mode == RIDER_DRAW_FIRST_PERSON && r->body_first_person_model ? r->body_first_person_model : r->body_model;
    material_bind_lit(r->body_texture, r->body_normal_map, r->body_specular_map);
    skinned_draw(f, f->body, false);
  }
  if (mode == RIDER_DRAW_ALL && r->head_model) {
    material_bind_lit(r->head_texture, r->head_normal_map, r->head_specular_map);
    rider_head_pose(r, &f->torso, f->head_position, f->head_rotation);
    head_draw(f, false);
  }
  material_bind_lit(r->number_plate_texture, 0, 0);
  part_draw(r->front_plate_model, r->body[BODY_FORK_UPPER], eye, false);
  part_draw(r->side_plates_model, r->body[BODY_FRAME], eye, false);
  // Without a body model the bones are not posed: no back number then.
  if (mode == RIDER_DRAW_ALL) skinned_draw(f, r->rider_plate_model, false);
}

// The reflective parts of one texture set, its normal map bound once
// before the first of them.
void reflective_set(RiderFrame* f, unsigned normal_map, Model* const* models, const dBodyID* bodies, int count) {
  bool bound = false;
  for (int k = 0; k < count; k++) {
    // Null entries are how callers leave a part out. Testing before the bind means a set with
    // nothing reflective changes no material state.
    if (!models[k] || !model_wants_reflection(models[k])) continue;
    if (!bound) material_bind_env(normal_map);
    bound = true;
    part_draw(models[k], bodies[k], f->eye, true);
  }
}

// Adds the environment map on top of what the lit pass drew. Blending is still enabled from that
// pass and only its function changes here. Neither lighting nor the blend function is put back at
// the end; the lit pass sets both again for the next rider.
void reflection_pass(RiderFrame* f, int mode) {
  Rider* r = f->rider;
  glDisable(GL_LIGHTING);
  glBlendFunc(GL_ONE, GL_ONE);
  if (gl_caps.shaders_usable) {
    texture_unit_select(2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    // Back to unit 0 before the environment map is bound, or it would land on unit 2.
    texture_unit_select(0);
  }
  glBindTexture(GL_TEXTURE_2D, track_sky.environment);

  // When the camera rides on the bike this list is shorter than the lit one: the lower fork, and
  // the front wheel below, are still drawn lit but get no reflection. Each entry must keep the
  // index of its body in the array that follows.
  Model* bike[4] = {r->frame_model, r->fork_upper_model, f->close ? nullptr : r->fork_lower_model,
                    f->close ? nullptr : r->swingarm_model};
  dBodyID bike_bodies[4] = {r->body[BODY_FRAME], r->body[BODY_FORK_UPPER], r->body[BODY_FORK_LOWER],
                            r->body[BODY_SWINGARM]};
  reflective_set(f, r->bike_normal_map, bike, bike_bodies, 4);
  Model* wheels[2] = {f->close ? nullptr : r->front_wheel_model, f->close ? nullptr : r->rear_wheel_model};
  dBodyID wheel_bodies[2] = {r->body[BODY_FRONT_WHEEL], r->body[BODY_REAR_WHEEL]};
  reflective_set(f, r->wheels_normal_map, wheels, wheel_bodies, 2);
  // f->body is null unless the lit pass drew a body, so this follows the model chosen there.
  if (mode != RIDER_DRAW_HIDDEN && f->body && model_wants_reflection(f->body)) {
    material_bind_env(r->body_normal_map);
    skinned_draw(f, f->body, true);
  }
  if (mode == RIDER_DRAW_ALL && r->head_model && model_wants_reflection(r->head_model)) {
    material_bind_env(r->head_normal_map);
    head_draw(f, true);
  }
  Model* plates[2] = {r->front_plate_model, r->side_plates_model};
  dBodyID plate_bodies[2] = {r->body[BODY_FORK_UPPER], r->body[BODY_FRAME]};
  reflective_set(f, 0, plates, plate_bodies, 2);
  if (mode == RIDER_DRAW_ALL && r->rider_plate_model && model_wants_reflection(r->rider_plate_model)) {
    material_bind_env(0);
    skinned_draw(f, r->rider_plate_model, true);
  }
  if (gl_caps.shaders_usable) {
    // Unit 1 is cleared, unit 0 selected again and the fixed pipeline restored, so that later
    // drawing without shaders does not inherit this pass's setup.
    texture_unit_select(1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    texture_unit_select(0);
    shader_use(SHADER_FIXED);
  }
}

// The robot's path under the rider: the point it aims at in white, points
// on the ground grey, airborne ones light blue.
void robot_path_draw(const Rider* r) {
  // Lighting is already off after the reflection pass; with texturing and blending off too, the
  // plain vertex colours show.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  const LineSample* path = static_cast<const LineSample*>(r->robot.path.items);
  glBegin(GL_QUADS);
  for (int i = 0; path && i < r->robot.path.count; i++) {
    float point[3] = {path[i].x, path[i].y, path[i].z};
    if (i == r->robot.point) {
      const float white[3] = {1, 1, 1};
      debug_point_draw(point, white, 0.25f);
    } else {
      const float grey[3] = {0.5f, 0.5f, 0.5f}, light_blue[3] = {0.5f, 0.5f, 1};
      // The sign of the stored speed carries the state: negative marks a sample in the air.
      debug_point_draw(point, path[i].speed >= 0 ? grey : light_blue, 0.125f);
    }
  }
  glEnd();
}

}  // namespace

void gl_push_pose(const float position[3], const float rotation[9]) {
  const float* R = rotation;
  // The row-major rotation is written out by columns, as OpenGL expects.
  float m[16] = {R[0], R[3], R[6], 0, R[1], R[4], R[7], 0, R[2], R[5], R[8], 0, 0, 0, 0, 1};
  glPushMatrix();
  // Translation is issued before rotation so that vertices are rotated first and then moved into
  // place. The caller has to pop the matrix.
  glTranslatef(position[0], position[1], position[2]);
  glMultMatrixf(m);
}

void gl_push_body_transform(dBodyID body, float position[3], float rotation[9]) {
  BodyPose pose;
  body_pose_read(body, &pose);
  for (int k = 0; k < 3; k++) position[k] = pose.position[k];
  for (int k = 0; k < 9; k++) rotation[k] = pose.rotation[k];
  gl_push_pose(position, rotation);
}

// Emits vertices and colours only, so it must be called between glBegin(GL_QUADS) and glEnd. Each
// call gives four quads.
void debug_point_draw(const float p[3], const float colour[3], float height) {
  auto square = [](float x, float y, float z, float half, bool up) {
    // The two vertex orders face opposite ways, up and down, so the marker shows from either side
    // even with back faces culled.
    if (up) {
      glVertex3f(x - half, y, z - half);
      glVertex3f(x - half, y, z + half);
      glVertex3f(x + half, y, z + half);
      glVertex3f(x + half, y, z - half);
    } else {
      glVertex3f(x - half, y, z - half);
      glVertex3f(x + half, y, z - half);
      glVertex3f(x + half, y, z + half);
      glVertex3f(x - half, y, z + half);
    }
  };
  glColor3f(0, 0, 0);
  square(p[0], p[1], p[2], 1.5f, true);
  square(p[0], p[1], p[2], 1.5f, false);
  glColor3fv(colour);
  // The coloured squares are smaller than the black one, half size 1 against 1.5, and sit off it
  // by height on both sides, which leaves a black border.
  square(p[0], p[1] + height, p[2], 1, true);
  square(p[0], p[1] - height, p[2], 1, false);
}

void rider_draw(Rider* rider, int mode, const float eye[3]) {
  RiderFrame f;
  f.rider = rider;
  f.eye = eye;
  // After a crash the camera no longer counts as riding on the bike, so the near parts are drawn
  // again in every mode.
  f.close = mode != RIDER_DRAW_ALL && rider->crash_timer == 0;
  f.posed = false;
  f.body = nullptr;
  body_pose_read(rider->body[BODY_TORSO], &f.torso);
  // Leans only the local copy, and has to come before the passes because the limbs, torso bone and
  // head are all placed from it.
  rider_torso_lean_back(rider, &f.torso);
  f.centres = &rider->model.rest_pose[0][0];
  lit_pass(&f, mode);
  reflection_pass(&f, mode);
  if (detail_params.debug_level >= 2) robot_path_draw(rider);
}
