// The world frame, in order: the counters reset; the flaggers (with timing
// gates); the animated textures; the listener and the ground's camera; the
// ground texture cache's work; the projection and the camera's rotation;
// the frame cleared to the horizon's haze and the sky (or a plain cleared
// frame with "--fugly"); fog; the camera's
// translation and the sun; the ground; the opaque riders; the statues; the
// billboards; the fading riders; the robots' lines (deepest debug level);
// the lens flares when they are on.
#include "render/world_draw.h"

#include <GL/gl.h>

#include <algorithm>

#include "assets/texture_anim.h"
#include "core/app_state.h"
#include "core/detail.h"
#include "core/race_state.h"
#include "gfx/gl_caps.h"
#include "gfx/listener.h"
#include "gfx/shader.h"
#include "gfx/stats.h"
#include "net/client.h"
#include "physics/rider.h"
#include "race/ghosting.h"
#include "race/lighting.h"
#include "race/track.h"
#include "render/billboard_draw.h"
#include "render/flares.h"
#include "render/frame_rules.h"
#include "render/projection.h"
#include "render/rider_draw.h"
#include "render/statue_draw.h"
#include "robots/lines.h"
#include "terrain/ground_mesh.h"
#include "terrain/terrain.h"
#include "terrain/texture_cache.h"

void (*world_pass_hook)(int pass) = nullptr;

namespace {

void pass_begin(int pass) {
  if (world_pass_hook) world_pass_hook(pass);
}

// The five faces of the sky box (no bottom), each with its corners in
// drawing order.
const float SKY_FACES[5][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},  // north
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},      // east
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},      // south
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},  // west
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},      // up
};
const float SKY_TEXCOORDS[4][2] = {
    {1.0f / 128, 1.0f / 128}, {1.0f / 128, 127.0f / 128}, {127.0f / 128, 127.0f / 128}, {127.0f / 128, 1.0f / 128}};

void sky_draw() {
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glPushMatrix();
  float s = sky_scale(track_lighting.far_plane);
  glScalef(s, s, s);
  glColor4f(1, 1, 1, 1);
  for (int f = 0; f < 5; f++) {
    glBindTexture(GL_TEXTURE_2D, track_sky.faces[f]);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; k++) {
      glTexCoord2fv(SKY_TEXCOORDS[k]);
      glVertex3fv(SKY_FACES[f][k]);
    }
    glEnd();
  }
  glPopMatrix();
  glDepthMask(GL_TRUE);
}

// The sky box has no bottom and the ground ends at its edge: looking down
// past either, nothing would be drawn and an earlier frame would show
// through. Every pixel starts the frame in the track's haze, the colour of
// its horizon; the clear colour the rest of the game uses is kept.
void horizon_clear() {
  float kept[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, kept);
  const float* haze = track_sky.fog_colour;
  glClearColor(haze[0], haze[1], haze[2], 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(kept[0], kept[1], kept[2], kept[3]);
}

}  // namespace

void sun_light_set() {
  const Lighting& l = track_lighting;
  float position[4] = {l.sun_vector[0], l.sun_vector[1], l.sun_vector[2], 0};
  float ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1};
  float sun[4] = {l.sun_color[0], l.sun_color[1], l.sun_color[2], 1};
  float global[4] = {l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 1};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, sun);
  glLightfv(GL_LIGHT0, GL_SPECULAR, sun);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glEnable(GL_LIGHT0);
  // The ground's program takes the material as the models leave it; start
  // every frame from white.
  float white[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
}

namespace {

float frame_distance(const Rider* a, const Rider* b) {
  const dReal* p = dBodyGetPosition(a->body[BODY_FRAME]);
  const dReal* q = dBodyGetPosition(b->body[BODY_FRAME]);
  double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
  return float(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
}

// Every slot's opacity and draw mode, and the opaque riders drawn.
void opaque_riders_draw(const float eye[3], int camera_slot, const ViewSettings& view, float opacity[RACE_SLOTS],
                        int mode[RACE_SLOTS]) {
  int local = race_local_slot();
  for (int slot = 0; slot < RACE_SLOTS; slot++) {
    opacity[slot] = 1;
    mode[slot] = rider_draw_mode(slot, camera_slot, view.hide_rider);
    Rider* rider = race_state.riders[slot];
    if (!rider) continue;
    if (local >= 0 && !net_client.online && race_state.kinds[slot] == RIDER_REPLAYED)
      opacity[slot] = ghost_opacity(frame_distance(rider, race_state.riders[local]), view.ghost_fade_distance);
    else if (rider_ghosted(slot))
      opacity[slot] = 0;
    if (opacity[slot] == 1) rider_draw(rider, mode[slot], eye);
  }
}

void fading_riders_draw(const float eye[3], const float opacity[RACE_SLOTS], const int mode[RACE_SLOTS]) {
  for (int slot = 0; slot < RACE_SLOTS; slot++) {
    Rider* rider = race_state.riders[slot];
    if (!rider || !(opacity[slot] < 1)) continue;
    draw_opacity = opacity[slot];
    rider_draw(rider, mode[slot], eye);
    draw_opacity = 1;
  }
}

// The robots' recorded lines of the first lap's segments, fading with the
// distance from the camera (the deepest debug level).
void racing_lines_draw(const float eye[3]) {
  if (!line_store) return;
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (int segment = 0; segment < track.lap_layout.first_segments; segment++) {
    for (int k = 0; k < LINE_SLOTS; k++) {
      const LineSlot& slot = line_store[segment * LINE_SLOTS + k];
      if (!slot.samples || slot.count <= 0) continue;
      glBegin(GL_LINE_STRIP);
      for (int i = 0; i < slot.count; i++) {
        const LineSample& p = slot.samples[i];
        float d[3] = {p.x - eye[0], p.y - eye[1], p.z - eye[2]};
        float alpha = std::clamp(1 - 0.001f * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.0625f, 1.0f);
        glColor4f(1, 1, 1, alpha);
        glVertex3f(p.x, p.y, p.z);
      }
      glEnd();
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace

float sky_scale(float far_plane) { return 2886 * std::min(1.0f, far_plane / 5000); }

void world_draw(const float camera_position[3], const float R[9], float fov_degrees, int camera_slot,
                const ViewSettings& view) {
  render_stats.model_polygons = render_stats.model_vertices = 0;
  render_stats.billboards = render_stats.texture_changes = render_stats.shader_changes = 0;
  Terrain* terrain = &terrain_ground;
  flaggers_animate(terrain);
  textures_animate(race_state.tick);
  for (int k = 0; k < 3; k++) {
    sound_listener.position[k] = camera_position[k];
    terrain->camera_position[k] = camera_position[k];
    terrain->view_direction[k] = -R[k * 3 + 2];
  }
  for (int k = 0; k < 9; k++) sound_listener.rotation[k] = R[k];
  pass_begin(PASS_GROUND);
  ground_textures_update(terrain);

  pass_begin(PASS_SKY);
  projection_setup(float(app_state.view_width), float(app_state.view_height), fov_degrees);
  gl_load_camera_rotation(R);
  if (gl_caps.shaders_usable) shader_set_envmat(R);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  if (detail_params.flat_shading) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    horizon_clear();
    sky_draw();
  }
  // The track's fog, set again every frame so that the context's own state
  // cannot differ from the track's; the programs read the density whether
  // fog is on or not, and GL's own is 1: without fog it must be 0.
  bool fog = track_sky.fog_density > 0;
  glFogf(GL_FOG_DENSITY, fog ? track_sky.fog_density : 0);
  if (fog) {
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogfv(GL_FOG_COLOR, track_sky.fog_colour);
    glEnable(GL_FOG);
  }
  glTranslatef(-camera_position[0], -camera_position[1], -camera_position[2]);
  sun_light_set();

  pass_begin(PASS_GROUND);
  terrain_draw(terrain);
  render_stats.ground_polygons = terrain->ground_polygon_count;
  render_stats.decals = terrain->ground_quad_count;

  pass_begin(PASS_RIDERS);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, 0.75f);
  float opacity[RACE_SLOTS];
  int mode[RACE_SLOTS];
  opaque_riders_draw(camera_position, camera_slot, view, opacity, mode);

  pass_begin(PASS_STATUES);
  statues_draw(camera_position, view);
  glDisable(GL_ALPHA_TEST);

  pass_begin(PASS_BILLBOARDS);
  billboards_draw(static_cast<Billboard*>(track.billboards.items), track.billboards.count,
                  static_cast<int32_t*>(track.sort_buffer.items), track.sort_buffer.count, camera_position, R,
                  view.billboard_lookahead);

  pass_begin(PASS_FADING);
  fading_riders_draw(camera_position, opacity, mode);
  if (gl_caps.shaders_usable) shader_use(SHADER_FIXED);
  if (detail_params.debug_level >= 2) racing_lines_draw(camera_position);

  pass_begin(PASS_FLARES);
  if (fog) glDisable(GL_FOG);
  glLoadIdentity();
  glDepthFunc(GL_ALWAYS);
  if (view.lens_flares) flares_draw(camera_position, R);
  pass_begin(PASS_REST);
}

void flares_draw(const float camera_position[3], const float R[9]) {
  Flare* flares = static_cast<Flare*>(track_sky.flares.items);
  int count = track_sky.flares.count;
  if (count <= 0) return;
  Projection p = projection_compute(float(app_state.view_width), float(app_state.view_height), 90, track_lighting.near_plane,
                                    track_lighting.far_plane);
  Vec3 right = rotation_column(R, 0), up = rotation_column(R, 1), back = rotation_column(R, 2);
  for (int i = 0; i < count; i++) {
    Flare& f = flares[i];
    Vec3 v = f.kind ? vec3(f.source) : vec3(f.source) - vec3(camera_position);
    FlareView seen = flare_view({dot(v, right), dot(v, up), dot(v, back)}, f.kind, view_half_width, view_half_height,
                                p.viewport_width, p.viewport_height, p.near_plane, p.far_plane);
    f.screen[0] = seen.sx;
    f.screen[1] = seen.sy;
    f.visibility = seen.intensity;
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  for (int i = 0; i < count; i++) {
    const Flare& f = flares[i];
    if (f.visibility == 0) continue;
    for (int k = 0; k < f.element_count && k < 8; k++) {
      const FlareElement& e = f.elements[k];
      float cx, cy, z = e.size;
      flare_element_centre(e.offset[0], e.offset[1], f.screen[0], f.screen[1], &cx, &cy);
      glColor4f(f.visibility * e.colour[0], f.visibility * e.colour[1], f.visibility * e.colour[2], 1);
      glBindTexture(GL_TEXTURE_2D, e.texture);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 1);
      glVertex3f(cx - z, cy + z, -1);
      glTexCoord2f(0, 0);
      glVertex3f(cx - z, cy - z, -1);
      glTexCoord2f(1, 0);
      glVertex3f(cx + z, cy - z, -1);
      glTexCoord2f(1, 1);
      glVertex3f(cx + z, cy + z, -1);
      glEnd();
    }
  }
  glDisable(GL_BLEND);
}
