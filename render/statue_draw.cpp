/*
 * Draws a list of statues twice: lit and alpha-blended first, then with the environment map added
 * on top for models that want a reflection. Both passes walk the list in order, remember the maps
 * last bound and call statue_draw for the transform, culling and turning. The lit pass must switch
 * its extra texture units off at its end, because the reflection pass starts by assuming they are
 * off. Between statues, texture unit 0 has to be the selected one.
 */
#include "render/statue_draw.h"

#include <GL/gl.h>

#include <cmath>

#include "assets/model_cache.h"
#include "assets/model_draw.h"
#include "gfx/gl_caps.h"
#include "gfx/shader.h"
#include "gfx/stats.h"
#include "race/lighting.h"
#include "race/track.h"
#include "render/projection.h"
#include "render/rider_draw.h"
#include "render/view_settings.h"

namespace {

// A map on one unit beside the colour map: switched on going from none to
// a map, off going back, bound either way and counted.
void unit_map_change(int unit, unsigned from, unsigned to) {
  // This unit stays selected afterwards, so callers must go back to unit 0 before binding a colour
  // map or drawing.
  texture_unit_select(unit);
  if (!from && to) glEnable(GL_TEXTURE_2D);
  if (from && !to) glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, to);
  render_stats.texture_changes++;
}

bool drawable(const Statue& s) { return s.model && s.texture; }

void lit_pass(Statue* list, int count, const float eye[3], const ViewSettings& view) {
  bool programs = gl_caps.shaders_usable;
  if (programs) shader_use(SHADER_LIT);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  float colour[4] = {1, 1, 1, draw_opacity};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Zero stands for nothing bound yet; a drawable statue has a nonzero texture, so the first one
  // binds its own.
  unsigned colour_map = 0, normal_map = 0, specular_map = 0;
  for (int i = 0; i < count; i++) {
    Statue& s = list[i];
    if (!drawable(s)) continue;
    if (s.texture != colour_map) {
      glBindTexture(GL_TEXTURE_2D, s.texture);
      render_stats.texture_changes++;
      colour_map = s.texture;
    }
    // A specular map is used only beside a normal map, as the material
    // binds do.
    unsigned specular = s.normal_map ? s.specular_map : 0;
    // Without programs the extra maps are ignored and statues are drawn with the colour map alone.
    if (programs && (s.normal_map != normal_map || specular != specular_map)) {
      if (s.normal_map != normal_map) unit_map_change(1, normal_map, s.normal_map);
      if (specular != specular_map) unit_map_change(2, specular_map, specular);
      normal_map = s.normal_map;
      specular_map = specular;
      texture_unit_select(0);
      shader_use(specular_map ? SHADER_NORM_SPEC_LIT : normal_map ? SHADER_NORM_LIT : SHADER_LIT);
    }
    statue_draw(&s, eye, 0, view);
  }
  // A specular map is only ever bound beside a normal map, so testing the normal map covers both
  // units.
  if (programs && normal_map) {
    if (specular_map) unit_map_change(2, specular_map, 0);
    unit_map_change(1, normal_map, 0);
    texture_unit_select(0);
  }
}

void reflection_pass(Statue* list, int count, const float eye[3], const ViewSettings& view) {
  bool programs = gl_caps.shaders_usable;
  if (programs) shader_use(SHADER_ENV);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  // Bound once on unit 0 for the whole pass; the statues' own colour maps are not used here.
  glBindTexture(GL_TEXTURE_2D, track_sky.environment);
  unsigned normal_map = 0;
  for (int i = 0; i < count; i++) {
    Statue& s = list[i];
    if (!drawable(s) || !model_wants_reflection(s.model)) continue;
    // Specular maps play no part in this pass, so only a change of normal map matters.
    if (programs && s.normal_map != normal_map) {
      unit_map_change(1, normal_map, s.normal_map);
      normal_map = s.normal_map;
      texture_unit_select(0);
      shader_use(normal_map ? SHADER_NORM_ENV : SHADER_ENV);
    }
    statue_draw(&s, eye, 1, view);
  }
  if (programs && normal_map) {
    unit_map_change(1, normal_map, 0);
    texture_unit_select(0);
  }
  glDisable(GL_BLEND);
  if (programs) shader_use(SHADER_FIXED);
}

}  // namespace

void statue_draw(Statue* s, const float eye[3], int reflective, const ViewSettings& view) {
  float d[3] = {eye[0] - s->x, eye[1] - s->y, eye[2] - s->z};
  float distance_squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  float detail = view.model_detail;
  if (detail <= 10) {
    // The range grows with the square of the detail: 5 gives 20 * 5 * 5 = 500 and 10 gives 2000.
    // Squares are compared to avoid a root.
    float range = 20 * detail * detail;
    if (distance_squared > range * range) return;
  }
  float f = s->facing_distance;
  if (f != 0) {
    float near_part = f - model_draw_settings.lod_bias;
    float scale = model_draw_settings.lod_scale;
    // Both sides are squared, again without a root: with a bias of 0, a scale of 1 and a facing
    // distance of 50, the statue turns once the eye is more than 50 away.
    float horizontal = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    // Straight above or below there is no way to face: the statue stays.
    if (near_part * near_part < scale * scale * distance_squared && horizontal > 0) {
      // The model's z axis points level at the eye and x lies at right angles to it. An eye offset
      // of 3 in x and 4 in z has a horizontal length of 5, giving z = (0.6, 0, 0.8) and x = (0.8,
      // 0, -0.6).
      float z[3] = {d[0] / horizontal, 0, d[2] / horizontal};
      float x[3] = {d[2] / horizontal, 0, -d[0] / horizontal};
      for (int i = 0; i < 3; i++) {
        // The axes are stored as columns, with the middle column straight up, so the statue never
        // tilts toward an eye above or below it.
        s->orientation[i][0] = x[i];
        s->orientation[i][1] = i == 1 ? 1.0f : 0.0f;
        s->orientation[i][2] = z[i];
      }
    }
  }
  float position[3] = {s->x, s->y, s->z};
  const float* rotation = &s->orientation[0][0];  // row-major already
  gl_push_pose(position, rotation);
  glColor4f(1, 1, 1, 1);
  if (reflective)
    model_draw_reflective(s->model, eye, position, rotation);
  else
    model_draw(s->model, eye, position, rotation);
  glPopMatrix();
}

void statue_list_draw(Statue* statues, int count, const float eye[3], const ViewSettings& view) {
  lit_pass(statues, count, eye, view);
  reflection_pass(statues, count, eye, view);
}

void statues_draw(const float eye[3], const ViewSettings& view) {
  statue_list_draw(static_cast<Statue*>(track.statues.items), track.statues.count, eye, view);
}
