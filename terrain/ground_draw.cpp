// The GL half of the ground mesh: the frame's state around the walk and the
// two ways of drawing a fan.
#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_caps.h"
#include "gfx/shader.h"
#include "terrain/ground_mesh.h"
#include "terrain/texture_cache.h"

namespace {

// The fan arrays the vertex arrays point at: position and texture
// coordinates of at most ten vertices, interleaved.
GroundFanVertex fan_vertices[GROUND_FAN_MAX];

// Does nothing without the multitexture entry point; the active unit then stays as it was.
void texture_unit(GLenum unit) {
  if (gl_procs.glActiveTextureARB) gl_procs.glActiveTextureARB(unit);
}

// Both sinks bind textures the same way and differ only in how a fan is drawn.
const GroundMeshSink ARRAYS = {ground_texture_bind, terrain_fan_arrays};
const GroundMeshSink IMMEDIATE = {ground_texture_bind, terrain_fan_immediate};

}  // namespace

void terrain_fan_immediate(Terrain* t, int level, int x, int z, int start, int count, int texture_level) {
  GroundFanVertex v[GROUND_FAN_MAX];
  int written = terrain_fan_vertices(t, level, x, z, start, count, texture_level, v);
  if (written < 1) return;
  glBegin(GL_TRIANGLE_FAN);
  for (int k = 0; k < written; k++) {
    glColor3f(1, 1, 1);
    glTexCoord2f(v[k].texcoord[0], v[k].texcoord[1]);
    glVertex3f(v[k].position[0], v[k].position[1], v[k].position[2]);
  }
  glEnd();
}

// Relies on terrain_draw having pointed the vertex arrays at fan_vertices. One buffer serves all
// fans because glDrawArrays has read the client arrays by the time it returns.
void terrain_fan_arrays(Terrain* t, int level, int x, int z, int start, int count, int texture_level) {
  int written = terrain_fan_vertices(t, level, x, z, start, count, texture_level, fan_vertices);
  if (written < 1) return;
  // With the colour array off, the constant white below applies to the whole fan.
  glDisableClientState(GL_COLOR_ARRAY);
  glColor3f(1, 1, 1);
  glDrawArrays(GL_TRIANGLE_FAN, 0, written);
}

void terrain_draw(Terrain* t) {
  if (!t->heights || !t->split_bits) return;
  ground_texture_bind_reset();
  bool arrays = !ground_detail.no_vertex_arrays;
  if (arrays) {
    // The data is interleaved, so both pointers step by a whole GroundFanVertex.
    glVertexPointer(3, GL_FLOAT, sizeof(GroundFanVertex), fan_vertices[0].position);
    glTexCoordPointer(2, GL_FLOAT, sizeof(GroundFanVertex), fan_vertices[0].texcoord);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // Must come before the walk, which reads the split bits, view octant and camera cell rebuilt
  // here.
  terrain_mesh_prepare(t);
  glDisable(GL_BLEND);
  if (t->dynamic_lighting) {
    shader_use(SHADER_TERRAIN);
    texture_unit(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    texture_unit(GL_TEXTURE2_ARB);
    glEnable(GL_TEXTURE_2D);
    // Leaves unit 0 active for the texture enable and environment mode that follow.
    texture_unit(GL_TEXTURE0_ARB);
  }
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  terrain_draw_node(t, 0, 0, 0, arrays ? &ARRAYS : &IMMEDIATE);
  // Units 2 and 1 are cleared first and unit 0 is selected last, so that the shared unbind below
  // acts on unit 0.
  if (t->dynamic_lighting) {
    shader_use(SHADER_FIXED);
    texture_unit(GL_TEXTURE2_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    texture_unit(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    texture_unit(GL_TEXTURE0_ARB);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  if (arrays) {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
  }
  // Advanced after the walk, so the whole frame is drawn under one stamp value.
  terrain_frame_stamp_advance(t);
}
