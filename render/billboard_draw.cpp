/*
 * Draws blended sprites from far to near in one pass over a shared index buffer. billboards_draw
 * has the keys written into the list, sorts the indices by them, lets batching move some forward,
 * then emits quads until it meets -1. The sort reads the sort_key that keying has just stored, and
 * batching and drawing both rely on the terminator the sort writes, so the steps must keep this
 * order.
 */
#include "render/billboard_draw.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "gfx/stats.h"
#include "race/track.h"

// The offset of 2^24 keeps depths down to -16384 positive, since 16384 * 1024 = 2^24; anything
// lower shares key 0. A depth of 4 gives 16777216 + 4096 = 16781312. The sum is done in double
// because a float could not hold such a key to the unit.
int32_t billboard_depth_key(Vec3 axis, Vec3 p, float extra) {
  double depth = double(axis.x) * p.x + double(axis.y) * p.y + double(axis.z) * p.z + extra;
  double key = std::floor(depth * 1024 + 16777216.0);
  if (!(key > 0)) return 0;  // NaN too
  if (key > 2147483647.0) return 2147483647;
  return int32_t(key);
}

int billboards_key(Billboard* list, int count, const float camera_position[3], const float M[9], int32_t* buffer) {
  Vec3 axis = rotation_column(M, 2);
  int32_t camera_key = billboard_depth_key(axis, vec3(camera_position), 0);
  int kept = 0;
  for (int i = 0; i < count; i++) {
    Billboard& b = list[i];
    if (!b.texture || !b.tint[3]) continue;
    // The first PARTICLE_BILLBOARDS entries are keyed nearer by their full width, so they draw
    // later than a sprite at the same depth and drop out that much before reaching the camera
    // plane.
    float extra = i < PARTICLE_BILLBOARDS ? b.width_factor * b.height : 0;
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.z) || !std::isfinite(extra)) continue;
    b.sort_key = billboard_depth_key(axis, {b.x, b.y, b.z}, extra);
    // The axis points backward, so a smaller key is farther ahead and an ascending sort yields
    // back to front.
    if (b.sort_key < camera_key) buffer[kept++] = i;
  }
  return kept;
}

void billboards_radix_sort(int32_t* buffer, int kept, const Billboard* list) {
  int32_t* from = buffer;
  int32_t* to = buffer + kept;
  for (int shift = 0; shift < 32; shift += 8) {
    int start[256] = {};
    // Keys are never negative, so the top byte needs no sign handling.
    for (int k = 0; k < kept; k++) start[(uint32_t(list[from[k]].sort_key) >> shift) & 255]++;
    int sum = 0;
    // Turns counts into first positions: counts 2, 0, 3 become 0, 2, 2.
    for (int& s : start) {
      int c = s;
      s = sum;
      sum += c;
    }
    for (int k = 0; k < kept; k++) to[start[(uint32_t(list[from[k]].sort_key) >> shift) & 255]++] = from[k];
    int32_t* t = from;
    from = to;
    to = t;
  }
  // Four passes are an even number of swaps, so the result is back in the first half.
  buffer[kept] = -1;
}

int billboard_side(const float M[9], Vec3* side) {
  Vec3 s = {M[8], 0, -M[2]};
  float l = length(s);
  if (!(l > 0)) return 0;
  *side = s * (1 / l);
  return 1;
}

int billboards_overlap(const Billboard* h, const Billboard* i, Vec3 p, Vec3 s) {
  auto edge = [&](const Billboard* b, float sign) {
    float half = b->width_factor * b->height / 2;
    return Vec3{b->x + sign * s.x * half - p.x, 0, b->z + sign * s.z * half - p.z};
  };
  auto cross_y = [](Vec3 u, Vec3 v) { return u.x * v.z - u.z * v.x; };
  return cross_y(edge(i, 1), edge(h, -1)) < 0 && cross_y(edge(h, 1), edge(i, -1)) < 0;
}

void billboards_batch(int32_t* order, const Billboard* list, Vec3 camera, Vec3 side, int lookahead) {
  if (lookahead <= 1) return;
  for (int v = 0; order[v] != -1; v++) {
    unsigned texture = list[order[v]].texture;
    int h = -1;
    for (int k = v + 1; k < v + lookahead && order[k] != -1; k++) {
      if (list[order[k]].texture == texture) {
        h = k;
        break;
      }
    }
    // Either no match was found or it already follows.
    if (h <= v + 1) continue;
    const Billboard* H = &list[order[h]];
    bool blocked = false;
    for (int k = v + 1; k < h && !blocked; k++) blocked = billboards_overlap(H, &list[order[k]], camera, side);
    if (blocked) continue;
    int32_t moved = order[h];
    // Textures A B C A with a lookahead of 4 become A A B C; the skipped ones keep their order.
    memmove(order + v + 2, order + v + 1, sizeof(int32_t) * size_t(h - v - 1));
    order[v + 1] = moved;
  }
}

void billboards_draw(Billboard* list, int count, int32_t* buffer, int capacity, const float camera_position[3],
                     const float M[9], int lookahead) {
  render_stats.billboards = 0;
  if (count <= 0 || !buffer || capacity < 2 * count || capacity < 1) return;
  int kept = billboards_key(list, count, camera_position, M, buffer);
  billboards_radix_sort(buffer, kept, list);
  Vec3 side;
  if (!billboard_side(M, &side)) return;
  Vec3 camera = vec3(camera_position);
  billboards_batch(buffer, list, camera, side, lookahead);

  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDepthMask(GL_FALSE);
  unsigned bound = 0;
  bool open = false;
  int drawn = 0;
  for (const int32_t* at = buffer; *at != -1; at++) {
    const Billboard& b = list[*at];
    if (!open || b.texture != bound) {
      // A texture cannot be bound between glBegin and glEnd.
      if (open) glEnd();
      glBindTexture(GL_TEXTURE_2D, b.texture);
      bound = b.texture;
      render_stats.texture_changes++;
      glBegin(GL_QUADS);
      open = true;
    }
    float half = b.width_factor * b.height / 2;
    float hx = side.x * half, hz = side.z * half;
    glColor4ubv(b.tint);
    glTexCoord2f(0, 1);
    glVertex3f(b.x - hx, b.y, b.z - hz);
    glTexCoord2f(1, 1);
    glVertex3f(b.x + hx, b.y, b.z + hz);
    glTexCoord2f(1, 0);
    glVertex3f(b.x + hx, b.y + b.height, b.z + hz);
    glTexCoord2f(0, 0);
    glVertex3f(b.x - hx, b.y + b.height, b.z - hz);
    drawn++;
  }
  if (open) glEnd();
  render_stats.billboards = drawn;
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}
