/*
 * Draws the ground textures for a square of tiles with OpenGL, each target begun, filled by its
 * pass and finished before the next. Colour is built from tiles, then decals, then the shading
 * multiplied in; with dynamic lighting that last step is left out and a normal and a specular
 * texture follow. The drawing lands in a framebuffer object or in the back buffer, from where it
 * is copied. The passes share the -1..1 square at z = -1 that ground_texture_target_begin sets up,
 * and GL state carries over between steps, so their order matters.
 */
#include "terrain/compose_hw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "files/util.h"
#include "gfx/gl_caps.h"
#include "gfx/shader.h"
#include "platform/vector.h"
#include "terrain/decals.h"
#include "terrain/shading_upload.h"
#include "terrain/texture_cache.h"

namespace {

// Texture coordinates equal the positions, -1..1 rather than 0..1; the texture matrix from
// shading_texture_matrix turns them into the wanted part of a block, so it must be set before this
// is called.
void viewport_quad() {
  glBegin(GL_QUADS);
  glTexCoord2f(-1, -1);
  glVertex3f(-1, -1, -1);
  glTexCoord2f(1, -1);
  glVertex3f(1, -1, -1);
  glTexCoord2f(1, 1);
  glVertex3f(1, 1, -1);
  glTexCoord2f(-1, 1);
  glVertex3f(-1, 1, -1);
  glEnd();
}

void texture_matrix_reset() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

void active_texture(GLenum unit) {
  if (gl_procs.glActiveTextureARB) gl_procs.glActiveTextureARB(unit);
}

// One composed texture ends: into the texture (method 3, with its mip
// levels rebuilt) or copied there from the back buffer (method 2).
void target_finish(Terrain* t, unsigned texture) {
  if (t->method == GROUND_TEXTURE_DIRECT) {
    // The texture is detached from drawing by going back to the default framebuffer before its
    // smaller levels are built from the finished picture.
    if (gl_procs.glBindFramebufferEXT) gl_procs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (ground_detail.mipmaps && gl_procs.glGenerateMipmapEXT) gl_procs.glGenerateMipmapEXT(GL_TEXTURE_2D);
  } else {
    glBindTexture(GL_TEXTURE_2D, texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, t->texture_size, t->texture_size);
  }
  // Undoes the mask set in ground_texture_target_begin. The depth test stays off, so later drawing
  // that needs it must enable it.
  glDepthMask(GL_TRUE);
}

struct DecalQuad {
  float x0, z0, eu[2], ev[2];  // corner (0, 0) and the spans of u and v
  void vertex(float u, float v) const {
    glTexCoord2f(u, v);
    glVertex3f(x0 + u * eu[0] + v * ev[0], z0 + u * eu[1] + v * ev[1], -1);
  }
};

}  // namespace

void ground_texture_target_begin(Terrain* t, unsigned texture) {
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, t->texture_size, t->texture_size);
  if (t->method == GROUND_TEXTURE_DIRECT && gl_procs.glBindFramebufferEXT) {
    gl_procs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t->framebuffer);
    gl_procs.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    GLenum status = gl_procs.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
      char text[64];
      snprintf(text, sizeof text, "Framebuffer error %x", (unsigned)status);
      console_print(text);
      gl_procs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
      return;
    }
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The near plane is 0.5 away and reaches 0.5 to each side, so at z = -1 the view reaches exactly
  // 1 to each side and the passes can use -1..1 as the whole target.
  glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 2.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void ground_texture_pass_colour(Terrain* t, int tile_x, int tile_z, int count) {
  int r = 1 << t->n;
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glColor3f(1, 1, 1);
  unsigned bound = 0;
  bool open = false;
  float step = 2.0f / (float)count;
  for (int i = 0; i < count; i++) {
    float y0 = -1 + step * (float)i, y1 = -1 + step * (float)(i + 1);
    for (int j = 0; j < count; j++) {
      unsigned texture = t->tile_textures[t->tile_map[(size_t)(tile_z + i) * r + tile_x + j]];
      // Neighbouring tiles with the same texture share one glBegin, which saves binds. A change
      // has to close it first, because glBindTexture is not allowed between glBegin and glEnd.
      if (!open || texture != bound) {
        if (open) glEnd();
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        open = true;
        bound = texture;
      }
      float x0 = -1 + step * (float)j, x1 = -1 + step * (float)(j + 1);
      // Only the part from 1/16 to 15/16 of the tile's texture is shown, in both directions.
      glTexCoord2f(0.0625f, 0.0625f);
      glVertex3f(x0, y0, -1);
      glTexCoord2f(0.9375f, 0.0625f);
      glVertex3f(x1, y0, -1);
      glTexCoord2f(0.9375f, 0.9375f);
      glVertex3f(x1, y1, -1);
      glTexCoord2f(0.0625f, 0.9375f);
      glVertex3f(x0, y1, -1);
    }
  }
  if (open) glEnd();
  t->ground_quad_count += count * count;
  // Decals come before the shading, so that they are darkened or lightened together with the
  // ground beneath them.
  ground_decals_draw_hw(t, tile_x, tile_z, count, 0);
  if (t->dynamic_lighting) return;
  // result = 2 x shading x colour: the half-intensity shading of 128 is
  // neutral.
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
  glEnable(GL_TEXTURE_2D);
  // A tile is 2 shading cells wide, hence the doubled numbers: 8 tiles from tile 3 cover 16 cells
  // from cell 6.
  shading_texture_matrix(t, 2 * tile_x, 2 * tile_z, 2 * count);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  viewport_quad();
  texture_matrix_reset();
}

void ground_texture_pass_normal(Terrain* t, int tile_x, int tile_z, int count) {
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  shading_texture_matrix(t, 2 * tile_x, 2 * tile_z, 2 * count);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  viewport_quad();
  texture_matrix_reset();
  shader_use(SHADER_TERRAIN_NORMALS);
  // The ground's shading texture is bound a second time, on unit 1, because the decals bind their
  // own textures on unit 0 while the shader is in use.
  active_texture(GL_TEXTURE1_ARB);
  glEnable(GL_TEXTURE_2D);
  shading_texture_matrix(t, 2 * tile_x, 2 * tile_z, 2 * count);
  glMatrixMode(GL_MODELVIEW);
  active_texture(GL_TEXTURE0_ARB);
  ground_decals_draw_hw(t, tile_x, tile_z, count, 1);
  active_texture(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Each texture unit has its own matrix, so this reset must run while unit 1 is still active;
  // unit 0 was reset above.
  texture_matrix_reset();
  active_texture(GL_TEXTURE0_ARB);
  shader_use(SHADER_FIXED);
}

void ground_texture_pass_specular(Terrain* t, int tile_x, int tile_z, int count) {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  // This flat colour is what the texture keeps wherever no decal covers it.
  glColor3f(0, 1, 1);
  viewport_quad();
  ground_decals_draw_hw(t, tile_x, tile_z, count, 2);
}

void ground_decals_draw_hw(Terrain* t, int tile_x, int tile_z, int count, int kind) {
  if (!t->decals.items) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  float x0 = 2.0f * (float)tile_x * t->spacing, z0 = 2.0f * (float)tile_z * t->spacing;
  float x1 = 2.0f * (float)(tile_x + count) * t->spacing, z1 = 2.0f * (float)(tile_z + count) * t->spacing;
  const ZentVector* list = decal_grid_query(t, x0, z0, x1, z1);
  if (list->count == 0) return;
  t->ground_quad_count += list->count;
  // Maps world positions to the target: 2k(x - x0) - 1 is -1 at x0 and 1 at x1. The region is
  // square, so the same factor serves z.
  float k = 1.0f / (x1 - x0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor3f(1, 1, 1);
  const Decal* decals = (const Decal*)t->decals.items;
  const int32_t* indices = (const int32_t*)list->items;
  unsigned bound = 0;
  bool open = false;
  for (int at = 0; at < list->count; at++) {
    const Decal& d = decals[indices[at]];
    unsigned texture = kind == 0 ? d.texture : kind == 1 ? d.normal_texture : d.specular_texture;
    // A decal may lack a texture for this kind and is then passed over, though it was already
    // counted above.
    if (!texture) continue;
    if (!open || texture != bound) {
      if (open) glEnd();
      glBindTexture(GL_TEXTURE_2D, texture);
      glBegin(GL_QUADS);
      open = true;
      bound = texture;
    }
    float cx = 2 * k * (d.x - x0) - 1, cz = 2 * k * (d.z - z0) - 1;
    float s = d.size, a = d.aspect, sine = d.sin_angle, cosine = d.cos_angle;
    // (e, h) and (g, j) are half the decal's sides along u and v, turned by its angle. In a region
    // 64 wide, a decal of size 16, aspect 1 and angle 0 has e = j = 16/64 = 0.25, so it spans 0.5
    // of the target's 2, a quarter.
    float e = cosine * a * s * k, h = -sine * a * s * k, g = sine * s * k, j = cosine * s * k;
    DecalQuad q = {cx - e - g, cz - h - j, {2 * e, 2 * h}, {2 * g, 2 * j}};
    int pieces = 1;
    if (ground_renderer_workaround == 1 && s > 256) {
      pieces = 2;
      while (s / (float)pieces > 256) pieces *= 2;
    }
    float p = 1.0f / (float)pieces;
    for (int i = 0; i < pieces; i++) {
      for (int jj = 0; jj < pieces; jj++) {
        float u0 = (float)i * p, u1 = (float)(i + 1) * p, v0 = (float)jj * p, v1 = (float)(jj + 1) * p;
        q.vertex(u0, v0);
        q.vertex(u1, v0);
        q.vertex(u1, v1);
        q.vertex(u0, v1);
      }
    }
  }
  if (open) glEnd();
}

void shading_texture_matrix(Terrain* t, int cell_x, int cell_z, int cells) {
  int v = t->shading_blocks_per_side;
  int bx = cell_x / SHADING_BLOCK_CELLS, bz = cell_z / SHADING_BLOCK_CELLS;
  // A block outside the grid, or a terrain without block textures, binds texture 0 instead of
  // reading past the array.
  unsigned texture = t->shading_block_textures && bx < v && bz < v ? t->shading_block_textures[bz * v + bx] : 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  const float border = 64.5f;  // the block's border of 64 samples and half a texel
  // The last block in each direction has a scale of its own; the others count 512 texels across.
  float scale_x = bx + 1 == v ? t->shading_block_scale : 1.0f / 512.0f;
  float scale_z = bz + 1 == v ? t->shading_block_scale : 1.0f / 512.0f;
  float s0 = ((float)(cell_x % SHADING_BLOCK_CELLS) + border) * scale_x;
  float s1 = ((float)(cell_x % SHADING_BLOCK_CELLS + cells) + border) * scale_x;
  float t0 = ((float)(cell_z % SHADING_BLOCK_CELLS) + border) * scale_z;
  float t1 = ((float)(cell_z % SHADING_BLOCK_CELLS + cells) + border) * scale_z;
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // The scale acts on the coordinate first, then the shift, so -1 lands on s0 and 1 on s1. For 8
  // cells from a block's start at scale 1/512, the centre is 68.5/512 and the half width 4/512,
  // giving 64.5/512 to 72.5/512.
  glTranslatef((s0 + s1) / 2, (t0 + t1) / 2, 0);
  glScalef((s1 - s0) / 2, (t1 - t0) / 2, 1);
}

void ground_texture_compose_hw(Terrain* t, unsigned colour, unsigned normal, unsigned specular, int tile_x, int tile_z,
                               int tiles) {
  ground_texture_target_begin(t, colour);
  ground_texture_pass_colour(t, tile_x, tile_z, tiles);
  target_finish(t, colour);
  // Without dynamic lighting the normal and specular names are not touched, so the caller need not
  // have such textures.
  if (!t->dynamic_lighting) return;
  ground_texture_target_begin(t, normal);
  ground_texture_pass_normal(t, tile_x, tile_z, tiles);
  target_finish(t, normal);
  ground_texture_target_begin(t, specular);
  ground_texture_pass_specular(t, tile_x, tile_z, tiles);
  target_finish(t, specular);
}

unsigned ground_framebuffer_create() {
  // 0 stands for no framebuffer object, and ground_framebuffer_delete accepts it and does nothing.
  if (!gl_caps.version || !gl_caps.has_framebuffer_object || !gl_procs.glGenFramebuffersEXT) return 0;
  GLuint framebuffer = 0;
  gl_procs.glGenFramebuffersEXT(1, &framebuffer);
  return framebuffer;
}

void ground_framebuffer_delete(unsigned framebuffer) {
  if (!gl_caps.version || !gl_procs.glDeleteFramebuffersEXT || !framebuffer) return;
  GLuint id = framebuffer;
  gl_procs.glDeleteFramebuffersEXT(1, &id);
}
