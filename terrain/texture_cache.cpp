/*
 * Keeps the ground's composed textures: fixed base textures of 64 x 64 tiles over the whole
 * terrain and, for each finer level, a 4 x 4 window that follows the camera. ground_cache_create
 * fills both with placeholders, ground_textures_update moves the windows and composes what is
 * missing or changed, and ground_texture_bind picks the texture for a piece of ground. A stamp of
 * -1 means never composed, 0 up to date, and a positive one a change still to be drawn. Binding
 * relies on the camera cell stored by the last update, so the update has to come first.
 */
#include "terrain/texture_cache.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "assets/mipchain.h"
#include "assets/textures.h"
#include "files/util.h"
#include "gfx/gl_caps.h"
#include "platform/log.h"
#include "terrain/compose_hw.h"
#include "terrain/compose_sw.h"
#include "terrain/deform.h"
#include "terrain/ground_mesh.h"

namespace {

// Fits the software compositor to the common signature. It makes colour only, which suffices
// because load_rest turns dynamic lighting off for that method.
void compose_software(Terrain* t, unsigned colour, unsigned, unsigned, int tile_x, int tile_z, int tiles) {
  ground_texture_compose_sw(t, colour, tile_x, tile_z, tiles);
}

// The remainder of a negative number is negative in C++, so 4 is added before the second one: -1
// gives 3 and -5 gives 3.
int mod4(int v) { return ((v % 4) + 4) % 4; }

// The bind cache: the last colour texture and texture level bound.
unsigned last_texture = 0;
// -1 is no texture level, so the first bind after a reset always goes through.
int last_level = -1;

int first_window_level() {
  int first = ground_detail.first_window_level;
  return first < 0 ? 0 : first;
}

// Matches the number of base textures made in load_rest: n = 10 gives 16. Below n = 6 there are
// none, and the test also avoids a negative shift.
int base_per_side(const Terrain* t) { return t->n >= 6 ? 1 << (t->n - 6) : 0; }

// Window slots that would lie outside a terrain with fewer than four
// textures of a level per side are never composed.
bool slot_inside(const Terrain* t, int level, int ox, int oz, int r, int c) {
  // With n = 6, level 5 has only 2 textures a side, so at origin 0 just 4 of the 16 slots are
  // used.
  int side = 1 << (t->n - level);
  return ox + c < side && oz + r < side;
}

// Turns a slot into tiles: at level 3, ox = 5 and c = 2 give tile 7 << 3 = 56, and the texture
// covers 8 tiles each way.
void compose_slot(Terrain* t, int level, int ox, int oz, int r, int c) {
  t->window_stamps[level][r][c] = 0;
  t->window_valid[level][r][c] = 1;
  ground_texture_compose(t, t->window_textures[level][r][c], t->window_normal_textures[level][r][c],
                         t->window_specular_textures[level][r][c], (ox + c) << level, (oz + r) << level, 1 << level);
}

void compose_base(Terrain* t, int index) {
  int per_side = base_per_side(t);
  // Splits the index into column and row: with 16 per side, index 35 is column 3, row 2, which
  // starts at tile 192, 128. The companion arrays exist only with dynamic lighting, otherwise 0 is
  // passed on.
  t->base_texture_stamps[index] = 0;
  ground_texture_compose(t, t->base_textures[index], t->base_normal_textures ? t->base_normal_textures[index] : 0,
                         t->base_specular_textures ? t->base_specular_textures[index] : 0, 64 * (index % per_side),
                         64 * (index / per_side), 64);
}

// Moves a level's slots with its window so that every texture keeps its
// place in the world: the 16 texture objects rotate, slots that enter the
// window are not valid and up to date.
void window_shift(Terrain* t, int level, int dx, int dz) {
  // The slots are overwritten while they are being rotated, so the old state is read from these
  // copies.
  unsigned colour[4][4], normal[4][4], specular[4][4];
  int valid[4][4];
  int32_t stamps[4][4];
  memcpy(colour, t->window_textures[level], sizeof colour);
  memcpy(normal, t->window_normal_textures[level], sizeof normal);
  memcpy(specular, t->window_specular_textures[level], sizeof specular);
  memcpy(valid, t->window_valid[level], sizeof valid);
  memcpy(stamps, t->window_stamps[level], sizeof stamps);
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      // With dx = 1, slot 0 takes over old slot 1, and slot 3 gets the texture object of old slot
      // 0, which has left the window and can be reused.
      int fr = mod4(r + dz), fc = mod4(c + dx);
      t->window_textures[level][r][c] = colour[fr][fc];
      t->window_normal_textures[level][r][c] = normal[fr][fc];
      t->window_specular_textures[level][r][c] = specular[fr][fc];
      // dx and dz may be far outside the window (no previous window).
      long long or_ = (long long)r + dz, oc = (long long)c + dx;
      bool kept = or_ >= 0 && or_ < 4 && oc >= 0 && oc < 4;
      // Inside the window or_ and oc equal fr and fc, so the flag and the stamp travel with their
      // own texture. A slot that enters needs no stamp, as being not valid already gets it
      // composed.
      t->window_valid[level][r][c] = kept ? valid[or_][oc] : 0;
      t->window_stamps[level][r][c] = kept ? stamps[or_][oc] : 0;
    }
  }
}

// Acts on the texture bound at the moment, so the caller binds it first. GL_NEAREST is set at the
// start because it needs no smaller levels, and it stays when mipmaps are off or cannot be
// generated.
void set_min_filter(Terrain* t) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  if (!ground_detail.mipmaps) return;
  if (t->method == GROUND_TEXTURE_DIRECT) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    if (gl_procs.glGenerateMipmapEXT) gl_procs.glGenerateMipmapEXT(GL_TEXTURE_2D);
  } else if (t->method == GROUND_TEXTURE_COPY) {
    if (!gl_caps.has_generate_mipmap) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    // Has the driver rebuild the smaller levels each time the full-size one changes, as copying
    // into the texture does.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  }
}

// Clearing the name afterwards keeps it from being deleted twice.
void delete_texture(unsigned* id) {
  if (*id) glDeleteTextures(1, id);
  *id = 0;
}

}  // namespace

// Indexed by method; 0 has no compositor, and copying and direct rendering share one.
GroundComposeFn ground_compositors[4] = {nullptr, compose_software, ground_texture_compose_hw, ground_texture_compose_hw};
// -1 until the first update, which is when the renderer's name is looked at.
int ground_renderer_workaround = -1;

void ground_texture_compose(Terrain* t, unsigned colour, unsigned normal, unsigned specular, int tile_x, int tile_z,
                            int tiles) {
  if (t->method < 1 || t->method > 3 || !ground_compositors[t->method]) return;
  ground_compositors[t->method](t, colour, normal, specular, tile_x, tile_z, tiles);
}

void ground_textures_update(Terrain* t) {
  if (ground_renderer_workaround < 0) {
    ground_renderer_workaround = gl_caps.renderer && strstr(gl_caps.renderer, "ATI Radeon X1270") ? 1 : 0;
    if (ground_renderer_workaround) zent_log("Working around ATI Radeon X1270 bug\n");
  }
  if (!t->base_texture_stamps) return;
  int previous[TERRAIN_WINDOW_LEVELS][2];
  for (int level = 0; level < TERRAIN_WINDOW_LEVELS; level++) {
    for (int axis = 0; axis < 2; axis++) {
      // Taken from the old camera cell before it is replaced below. Without an old cell the origin
      // is so far away that window_shift keeps no slot.
      previous[level][axis] =
          t->camera_cell[0] < -999999 ? -1000000 : texture_window_origin(t, level, t->camera_cell[axis]);
    }
  }
  int bases = base_per_side(t) * base_per_side(t);
  for (int k = 0; k < bases; k++) {
    // New base textures are all composed in the same call, so the first update after a load does
    // far more work than later ones.
    if (t->base_texture_stamps[k] == -1) compose_base(t, k);
  }
  t->ground_quad_count = 0;
  terrain_camera_cell(t, t->camera_cell);
  int origin[TERRAIN_WINDOW_LEVELS][2];
  for (int level = TERRAIN_WINDOW_LEVELS - 1; level >= 0; level--) {
    origin[level][0] = texture_window_origin(t, level, t->camera_cell[0]);
    origin[level][1] = texture_window_origin(t, level, t->camera_cell[1]);
    // Every level is shifted before the early return below. The camera cell has already moved on,
    // so the next call could no longer tell how far a skipped level had to shift.
    window_shift(t, level, origin[level][0] - previous[level][0], origin[level][1] - previous[level][1]);
  }
  int first = first_window_level();
  if (first < TERRAIN_WINDOW_LEVELS) {
    for (int level = TERRAIN_WINDOW_LEVELS - 1; level >= first; level--) {
      for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
          if (t->window_valid[level][r][c] || !slot_inside(t, level, origin[level][0], origin[level][1], r, c)) continue;
          compose_slot(t, level, origin[level][0], origin[level][1], r, c);
          // One missing slot per call, the coarsest level first, which limits the work of an
          // update; the rest wait for the following calls.
          return;
        }
      }
    }
  }
  // Everything is in place: renew the texture whose change is oldest; a
  // window slot wins a tie against a base texture.
  long long oldest = LLONG_MAX;
  int found_level = -1, found_r = 0, found_c = 0, found_base = -1;
  // When the first level lies past the last one, this loop does nothing and only base textures are
  // renewed.
  for (int level = first; level < TERRAIN_WINDOW_LEVELS; level++) {
    for (int r = 0; r < 4; r++) {
      for (int c = 0; c < 4; c++) {
        int32_t s = t->window_stamps[level][r][c];
        if (s > 0 && s < oldest && slot_inside(t, level, origin[level][0], origin[level][1], r, c)) {
          oldest = s;
          found_level = level, found_r = r, found_c = c;
        }
      }
    }
  }
  for (int k = 0; k < bases; k++) {
    int32_t s = t->base_texture_stamps[k];
    // The smallest positive stamp is the oldest change. Because the test is strict, a base texture
    // stamped 40 loses to a window slot stamped 40, while one stamped 39 wins.
    if (s > 0 && s < oldest) {
      oldest = s;
      found_base = k;
    }
  }
  // found_base is set only when it beats the window slot, so it is tested first.
  if (found_base >= 0) {
    compose_base(t, found_base);
  } else if (found_level >= 0) {
    t->window_valid[found_level][found_r][found_c] = 0;
    compose_slot(t, found_level, origin[found_level][0], origin[found_level][1], found_r, found_c);
  }
}

// Needed whenever the remembered texture may no longer be the bound one, for example after
// deleting it, since OpenGL can hand out the same name again.
void ground_texture_bind_reset() {
  last_texture = 0;
  last_level = -1;
}

void ground_texture_bind(Terrain* t, int level, int x, int z, int texture_level) {
  // Converts from units of the given level to tiles: with n = 10 and level 4, x = 3 is tile 3 << 6
  // = 192.
  int tx = x << (t->n - level), tz = z << (t->n - level);
  unsigned colour, normal = 0, specular = 0;
  if (texture_level >= 6) {
    // The reverse of compose_base: tile 192, 128 gives 2 * 16 + 3 = 35.
    int index = (tz >> 6) * base_per_side(t) + (tx >> 6);
    colour = t->base_textures[index];
    if (t->dynamic_lighting) {
      normal = t->base_normal_textures[index];
      specular = t->base_specular_textures[index];
    }
  } else {
    int ox = texture_window_origin(t, texture_level, t->camera_cell[0]);
    int oz = texture_window_origin(t, texture_level, t->camera_cell[1]);
    // mod4 keeps both indices within the slots even for tiles outside the window, but then the
    // slot shows another place; the caller has to choose a level whose window holds the tile.
    int r = mod4((tz >> texture_level) - oz), c = mod4((tx >> texture_level) - ox);
    colour = t->window_textures[texture_level][r][c];
    normal = t->window_normal_textures[texture_level][r][c];
    specular = t->window_specular_textures[texture_level][r][c];
  }
  // Comparing the colour is enough, as the three textures of a slot are always moved together.
  if (colour == last_texture && texture_level == last_level) return;
  last_texture = colour;
  last_level = texture_level;
  glBindTexture(GL_TEXTURE_2D, colour);
  if (t->dynamic_lighting && gl_procs.glActiveTextureARB) {
    gl_procs.glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, normal);
    gl_procs.glActiveTextureARB(GL_TEXTURE2_ARB);
    glBindTexture(GL_TEXTURE_2D, specular);
    // Unit 0 is made active again because the colour bind above expects it.
    gl_procs.glActiveTextureARB(GL_TEXTURE0_ARB);
  }
}

unsigned ground_texture_placeholder(Terrain* t, int checker, int brightness) {
  int n = t->texture_size;
  // Sized for the full image and all its smaller levels, which mipchain_build_rgb adds behind it.
  uint8_t* pixels = (uint8_t*)alloc_or_die(mipchain_bytes(n, n, 3));
  // Divided by below, so it must not be 0.
  if (checker < 1) checker = 1;
  for (int r = 0; r < n; r++) {
    for (int c = 0; c < n; c++) {
      // Squares alternate between black and the given brightness: with checker 16, column 20 and
      // row 5 give 1 ^ 0 = 1, a bright one. A brightness of 0 makes everything black.
      uint8_t value = (uint8_t)((((c / checker) ^ (r / checker)) & 1 ? 255 : 0) * brightness / 255);
      uint8_t* p = pixels + ((size_t)r * n + c) * 3;
      p[0] = p[1] = p[2] = value;
    }
  }
  mipchain_build_rgb(pixels, n, n);
  unsigned id = texture_upload_mipmapped(pixels, n, n, 3);
  free(pixels);
  if (!id) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  set_min_filter(t);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

void ground_cache_create(Terrain* t) {
  // Without a graphics context the names stay 0. With one, load_rest must have made the base
  // arrays already.
  if (!gl_caps.version) return;
  for (int level = 0; level < TERRAIN_WINDOW_LEVELS; level++) {
    // Finer levels get larger squares and more light: level 0 has 64 and 255, level 3 has 8 and
    // 127, level 5 has 2 and 42.
    int checker = 64 >> level, brightness = (1530 - 255 * level) / 6;
    for (int r = 0; r < 4; r++) {
      for (int c = 0; c < 4; c++) {
        t->window_textures[level][r][c] = ground_texture_placeholder(t, checker, brightness);
        t->window_normal_textures[level][r][c] = t->dynamic_lighting ? ground_texture_placeholder(t, checker, brightness) : 0;
        t->window_specular_textures[level][r][c] =
            t->dynamic_lighting ? ground_texture_placeholder(t, checker, brightness) : 0;
        t->window_valid[level][r][c] = 0;
        t->window_stamps[level][r][c] = 0;
      }
    }
  }
  int bases = base_per_side(t) * base_per_side(t);
  for (int k = 0; k < bases; k++) {
    t->base_textures[k] = ground_texture_placeholder(t, 16, 0);
    if (t->dynamic_lighting && t->base_normal_textures && t->base_specular_textures) {
      t->base_normal_textures[k] = ground_texture_placeholder(t, 16, 0);
      t->base_specular_textures[k] = ground_texture_placeholder(t, 16, 0);
    }
    // Makes the next update compose it over the placeholder.
    t->base_texture_stamps[k] = -1;
  }
}

// Must run while n and the block count still hold their values and before terrain_free releases
// the arrays of names.
void ground_textures_delete(Terrain* t) {
  if (!gl_caps.version) return;
  for (int level = 0; level < TERRAIN_WINDOW_LEVELS; level++) {
    for (int r = 0; r < 4; r++) {
      for (int c = 0; c < 4; c++) {
        delete_texture(&t->window_textures[level][r][c]);
        delete_texture(&t->window_normal_textures[level][r][c]);
        delete_texture(&t->window_specular_textures[level][r][c]);
      }
    }
  }
  int bases = base_per_side(t) * base_per_side(t);
  for (int k = 0; k < bases; k++) {
    // The arrays are tested because a load can fail before it makes them, while n is already set.
    if (t->base_textures) delete_texture(&t->base_textures[k]);
    if (t->base_normal_textures) delete_texture(&t->base_normal_textures[k]);
    if (t->base_specular_textures) delete_texture(&t->base_specular_textures[k]);
  }
  int blocks = t->shading_blocks_per_side * t->shading_blocks_per_side;
  for (int k = 0; t->shading_block_textures && k < blocks; k++) delete_texture(&t->shading_block_textures[k]);
  ground_texture_bind_reset();
}
