/*
 * Stores the terrain's decals, finds them by area and draws them into RGB images. A decal's
 * identity is its position in the array, and the grid cells hold those positions in ascending
 * order, so inserting or deleting in the array must be followed by renumbering the grid. Grid
 * insertion and removal also stamp the ground textures beneath the decal. Queries merge the lists
 * of the touched cells, using two scratch lists in the terrain. The rasteriser is independent of
 * all this and works only on the image and geometry it is given.
 */
#include "terrain/decals.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/vector.h"
#include "terrain/deform.h"
#include "terrain/pixel_spans.h"

namespace {

const int GRID = TERRAIN_DECAL_GRID;

int capacity_limit = -1;  // tests only

// Clamps before the cast, since converting an out-of-range double to int is undefined; the negated
// test also sends NaN to 0. Positions off the terrain fall into the border cells, so decals there
// stay findable.
int clamp_cell(double v) {
  if (!(v >= 0)) return 0;
  if (v > GRID - 1) return GRID - 1;
  return (int)v;
}

// A sample index toward zero, from a position that may be far outside.
int sample_index(double v, int size) {
  // Results of -1 and size stand for positions outside on either side. With size 512, -3 gives -1,
  // -0.5 gives 0, 7.9 gives 7 and 600 gives 512.
  if (!(v >= -1)) return -1;
  if (v > size) return size;
  return (int)v;  // truncation toward zero
}

// Inclusive ranges: c counts columns along x, r rows along z.
struct CellRange {
  int c0, c1, r0, r1;
};

CellRange cells_of(const Terrain* terrain, double x0, double z0, double x1, double z1) {
  // Cells per world unit. On a terrain 1024 units wide, x = 300 becomes 2.34 and falls into column
  // 2.
  double scale = GRID / (double)terrain->world_size;
  return {clamp_cell(std::floor(x0 * scale)), clamp_cell(std::floor(x1 * scale)),
          clamp_cell(std::floor(z0 * scale)), clamp_cell(std::floor(z1 * scale))};
}

CellRange decal_cells(const Terrain* terrain, int index) {
  const Decal* d = &((const Decal*)terrain->decals.items)[index];
  float ex, ez;
  decal_bounds(d, &ex, &ez);
  return cells_of(terrain, (double)d->x - ex, (double)d->z - ez, (double)d->x + ex, (double)d->z + ez);
}

bool index_valid(const Terrain* terrain, int index) {
  return terrain->decals.items && index >= 0 && index < terrain->decals.count;
}

// A 16.16 coordinate for the 32-bit spans; out-of-range values only ever
// clamp to the image's edge there.
int32_t to_int32(long long v) {
  if (v < -(1LL << 30)) return -(1 << 30);
  if (v > (1LL << 30)) return 1 << 30;
  return (int32_t)v;
}

int32_t* list_items(const ZentVector* v) { return (int32_t*)v->items; }

// Writes the union of two ascending lists into out; an index in both is
// written once.
void merge_lists(const ZentVector* a, const ZentVector* b, ZentVector* out) {
  // out must be neither a nor b, because it is emptied before they are read. Lists {1, 4} and {2,
  // 4, 7} give {1, 2, 4, 7}. If an append fails, the list ends early but remains ascending.
  out->count = 0;
  const int32_t* pa = list_items(a);
  const int32_t* pb = list_items(b);
  int i = 0, j = 0;
  while (i < a->count || j < b->count) {
    int32_t value;
    if (j >= b->count || (i < a->count && pa[i] < pb[j])) {
      value = pa[i++];
    } else if (i >= a->count || pb[j] < pa[i]) {
      value = pb[j++];
    } else {
      value = pa[i++];
      j++;
    }
    if (!zent_vector_append(out, &value)) return;
  }
}

uint8_t clamp_u8(int v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); }

// At the limit of 2^40 the scaled value is 2^56, which still fits a long long. The negated
// comparison sends NaN to the lower limit.
long long fixed_16(double v) {
  // Texel coordinates beyond 2^40 are clamped at the image edge anyway.
  if (!(v > -1099511627776.0)) v = -1099511627776.0;
  if (v > 1099511627776.0) v = 1099511627776.0;
  return (long long)(v * 65536.0);
}

long long clamp_ll(long long v, long long lo, long long hi) { return v < lo ? lo : v > hi ? hi : v; }

// Change of x per unit of y. For a horizontal edge 0 is enough: the rasteriser can use such an
// edge only where the row centre is exactly at its height, and the slope is then multiplied by
// zero.
double edge_slope(DecalPoint a, DecalPoint b) {
  if (a.y == b.y) return 0;
  return ((double)b.x - a.x) / ((double)b.y - a.y);
}

}  // namespace

int decal_storage_create(Terrain* terrain) {
  bool ok = zent_vector_init(&terrain->decals, sizeof(Decal));
  // The init call stands before && ok so that it runs even after an earlier failure. Every vector
  // is thus initialised by the time decal_storage_free goes over them.
  for (ZentVector& cell : terrain->decal_grid) ok = zent_vector_init(&cell, sizeof(int32_t)) && ok;
  for (ZentVector& list : terrain->decal_query_scratch) ok = zent_vector_init(&list, sizeof(int32_t)) && ok;
  if (!ok) decal_storage_free(terrain);
  return ok;
}

void decal_storage_free(Terrain* terrain) {
  zent_vector_free(&terrain->decals);
  for (ZentVector& cell : terrain->decal_grid) zent_vector_free(&cell);
  for (ZentVector& list : terrain->decal_query_scratch) zent_vector_free(&list);
  // A null items pointer is how the other functions recognise that there is no decal storage.
  memset(&terrain->decals, 0, sizeof terrain->decals);
  memset(terrain->decal_grid, 0, sizeof terrain->decal_grid);
  memset(terrain->decal_query_scratch, 0, sizeof terrain->decal_query_scratch);
}

// The decal must not lie inside the array itself, because reserving may move the array before the
// decal is read.
int decal_append(Terrain* terrain, const Decal* decal) {
  if (!decal_reserve(terrain, 1)) return 0;
  return zent_vector_append(&terrain->decals, decal);
}

int decal_reserve(Terrain* terrain, int extra) {
  ZentVector* v = &terrain->decals;
  if (!v->items || extra < 0) return 0;
  long long wanted = (long long)v->count + extra;
  if (capacity_limit >= 0 && wanted > capacity_limit) return 0;
  if (wanted <= v->capacity) return 1;
  // Doubles from at least 16: a full array of 16 that needs one more grows to 32. The arithmetic
  // is 64-bit, so doubling cannot overflow before the byte size is checked against INT_MAX.
  long long capacity = v->capacity > 0 ? v->capacity : 16;
  while (capacity < wanted) capacity *= 2;
  if (capacity > INT_MAX / (long long)sizeof(Decal)) return 0;
  // The result goes into its own pointer because a failed realloc leaves the old block valid.
  // After success, earlier pointers into the array must not be used.
  void* grown = realloc(v->items, (size_t)capacity * sizeof(Decal));
  if (!grown) return 0;
  v->items = grown;
  v->capacity = (int)capacity;
  return 1;
}

int decal_insert(Terrain* terrain, int index, const Decal* decal) {
  ZentVector* v = &terrain->decals;
  if (!v->items || index < 0 || index > v->count) return 0;
  Decal copy = *decal;  // the decal may be one of the array's own
  if (!decal_reserve(terrain, 1)) return 0;
  Decal* items = (Decal*)v->items;
  memmove(items + index + 1, items + index, sizeof(Decal) * (size_t)(v->count - index));
  items[index] = copy;
  v->count++;
  // Renumbering has to come before the new entry goes in, or that entry would be raised as well.
  // Inserting at 2 turns entries 1, 2, 3 into 1, 3, 4, and then 2 is added. The count is already
  // raised, since decal_grid_insert rejects an index beyond it.
  decal_grid_renumber(terrain, index, 1);
  decal_grid_insert(terrain, index);
  return 1;
}

int decal_delete(Terrain* terrain, int index) {
  if (!index_valid(terrain, index)) return 0;
  // Must run while the decal is still in the array, as its bounds select the cells to search and
  // the textures to stamp.
  decal_grid_remove(terrain, index);
  ZentVector* v = &terrain->decals;
  Decal* items = (Decal*)v->items;
  memmove(items + index, items + index + 1, sizeof(Decal) * (size_t)(v->count - 1 - index));
  v->count--;
  // Closes the gap in the numbering: after 2 is removed from 1, 2, 3, 4, the remaining 1, 3, 4
  // become 1, 2, 3.
  decal_grid_renumber(terrain, index, -1);
  return 1;
}

void decal_capacity_limit_for_test(int limit) { capacity_limit = limit; }

// Adds the projections of the two rotated half axes. Size 2 with aspect 1.5 gives ex 1.5 and ez 1
// unrotated, and the reverse after a quarter turn. The absolute values are needed because sine and
// cosine may be negative.
void decal_bounds(const Decal* d, float* ex, float* ez) {
  *ex = std::fabs(d->size * d->aspect * d->cos_angle * 0.5f) + std::fabs(d->size * d->sin_angle * 0.5f);
  *ez = std::fabs(d->size * d->aspect * d->sin_angle * 0.5f) + std::fabs(d->size * d->cos_angle * 0.5f);
}

void decal_grid_insert(Terrain* terrain, int index) {
  if (!index_valid(terrain, index)) return;
  decal_mark_textures_dirty(terrain, index);
  CellRange range = decal_cells(terrain, index);
  for (int r = range.r0; r <= range.r1; r++) {
    for (int c = range.c0; c <= range.c1; c++) {
      ZentVector* cell = &terrain->decal_grid[r * GRID + c];
      int32_t value = index;
      int at = 0;
      while (at < cell->count && list_items(cell)[at] <= value) at++;
      // Appending first secures the room, and the value is then moved into place. For 5 in {1, 4,
      // 6}, the list becomes {1, 4, 6, 5}, then {1, 4, 6, 6}, then {1, 4, 5, 6}. The items pointer
      // is fetched afterwards because appending may move the storage.
      if (!zent_vector_append(cell, &value)) continue;  // this cell goes without the entry
      int32_t* items = list_items(cell);
      memmove(items + at + 1, items + at, sizeof(int32_t) * (size_t)(cell->count - 1 - at));
      items[at] = value;
    }
  }
}

void decal_grid_remove(Terrain* terrain, int index) {
  if (!index_valid(terrain, index)) return;
  decal_mark_textures_dirty(terrain, index);
  // The cells are recomputed from the decal's present values. If it were moved or resized before
  // this call, entries in its former cells could be left behind.
  CellRange range = decal_cells(terrain, index);
  for (int r = range.r0; r <= range.r1; r++) {
    for (int c = range.c0; c <= range.c1; c++) {
      ZentVector* cell = &terrain->decal_grid[r * GRID + c];
      int32_t* items = list_items(cell);
      for (int at = 0; at < cell->count; at++) {
        if (items[at] != index) continue;
        memmove(items + at, items + at + 1, sizeof(int32_t) * (size_t)(cell->count - 1 - at));
        cell->count--;
        break;
      }
    }
  }
}

// Adds the same delta to every entry from first upwards, which keeps the lists ascending when room
// was made for +1 or the entry was removed for -1. It stamps no textures.
void decal_grid_renumber(Terrain* terrain, int first, int delta) {
  if (!terrain->decals.items) return;
  for (ZentVector& cell : terrain->decal_grid) {
    int32_t* items = list_items(&cell);
    for (int at = 0; at < cell.count; at++) {
      if (items[at] >= first) items[at] += delta;
    }
  }
}

const ZentVector* decal_grid_query(Terrain* terrain, float x0, float z0, float x1, float z1) {
  static const ZentVector empty = {nullptr, 0, 0, sizeof(int32_t)};
  if (!terrain->decals.items) return &empty;
  CellRange range = cells_of(terrain, x0, z0, x1, z1);
  // A rectangle within one cell gets that cell's own list without copying. Whole cells are
  // returned in either case, so the result may include decals outside the rectangle.
  if (range.c0 == range.c1 && range.r0 == range.r1) return &terrain->decal_grid[range.r0 * GRID + range.c0];
  ZentVector* built = &terrain->decal_query_scratch[0];
  ZentVector* other = &terrain->decal_query_scratch[1];
  built->count = 0;
  other->count = 0;
  for (int r = range.r0; r <= range.r1; r++) {
    for (int c = range.c0; c <= range.c1; c++) {
      // Merges the result so far with one more cell into the other scratch list, then swaps the
      // two, so input and output are never the same list.
      merge_lists(built, &terrain->decal_grid[r * GRID + c], other);
      ZentVector* t = built;
      built = other;
      other = t;
    }
  }
  return built;
}

void decal_mark_textures_dirty(Terrain* terrain, int index) {
  if (!index_valid(terrain, index)) return;
  const Decal* d = &((const Decal*)terrain->decals.items)[index];
  float ex, ez;
  decal_bounds(d, &ex, &ez);
  double inverse = 1.0 / terrain->spacing;
  int size = terrain->size;
  // Works in terrain samples, one per spacing, not in the coarser decal grid cells.
  int c0 = sample_index(((double)d->x - ex) * inverse, size), c1 = sample_index(((double)d->x + ex) * inverse, size);
  int r0 = sample_index(((double)d->z - ez) * inverse, size), r1 = sample_index(((double)d->z + ez) * inverse, size);
  ground_textures_stamp(terrain, c0, r0, c1, r1);
}

void decal_rasterise(uint8_t* target, int size, const uint8_t* image, int width, int height,
                     DecalPoint top, DecalPoint left, DecalPoint bottom, DecalPoint right,
                     DecalPoint reference, DecalPoint step_x, DecalPoint step_y) {
  if (!target || !image || width <= 0 || height <= 0 || size <= 0) return;
  // One NaN or infinity among the inputs would spread into the row and column bounds, whose casts
  // to int would then be undefined.
  const float all[] = {top.x, top.y, left.x, left.y, bottom.x, bottom.y, right.x, right.y,
                       reference.x, reference.y, step_x.x, step_x.y, step_y.x, step_y.y};
  for (float v : all) {
    if (!std::isfinite(v)) return;
  }
  double first_row = std::floor(top.y - 0.5) + 1, last_row = std::floor(bottom.y - 0.5);
  if (first_row < 0) first_row = 0;
  if (last_row > size - 1) last_row = size - 1;
  if (first_row >= size || last_row < 0) return;
  double slope_tl = edge_slope(top, left), slope_lb = edge_slope(left, bottom);
  double slope_tr = edge_slope(top, right), slope_rb = edge_slope(right, bottom);
  // Nearest sampling applies when a pixel steps at least one texel in both directions; if either
  // step is shorter, the image is being enlarged there and is filtered bilinearly.
  bool nearest = (double)step_x.x * step_x.x + (double)step_x.y * step_x.y >= 1 &&
                 (double)step_y.x * step_y.x + (double)step_y.y * step_y.y >= 1;
  long long du = fixed_16(step_x.x), dv = fixed_16(step_x.y);
  // Upper limits in 1/256 texel, chosen so that a right and a lower neighbour exist. Width 64
  // gives 16127, which is texel 62 with fraction 255. For width 1 the value is negative and
  // becomes 0.
  long long max_u = 256LL * width - 257, max_v = 256LL * height - 257;
  if (max_u < 0) max_u = 0;
  if (max_v < 0) max_v = 0;
  for (int i = (int)first_row; i <= (int)last_row; i++) {
    double yc = i + 0.5;
    // Rows whose centre is above the left corner follow the edge from top to left, the others the
    // edge from left to bottom. The right side is chosen in the same way.
    double xl = left.y - 0.5 > i ? top.x + (yc - top.y) * slope_tl : left.x + (yc - left.y) * slope_lb;
    double xr = i >= right.y - 0.5 ? right.x + (yc - right.y) * slope_rb : top.x + (yc - top.y) * slope_tr;
    double first = std::floor(xl - 0.5) + 1, last = std::floor(xr - 0.5);
    if (first < 0) first = 0;
    if (last > size - 1) last = size - 1;
    if (first >= size || last < 0 || last < first) continue;
    int x0 = (int)first, x1 = (int)last;
    double px = x0 + 0.5;
    // Each row starts afresh from the reference point, so the rounding of du and dv cannot build
    // up from row to row.
    long long u = fixed_16((px - reference.x) * step_x.x + (yc - reference.y) * step_y.x);
    long long v = fixed_16((px - reference.x) * step_x.y + (yc - reference.y) * step_y.y);
    uint8_t* out = target + ((size_t)i * size + x0) * 3;
    if (mmx_enabled) {
      if (nearest) {
        mmx_span_decal_nearest(out, x1 - x0 + 1, image, width, height, to_int32(u), to_int32(v), to_int32(du), to_int32(dv));
      } else {
        mmx_span_decal_bilinear(out, x1 - x0 + 1, image, width, height, to_int32(u), to_int32(v), to_int32(du), to_int32(dv));
      }
      continue;
    }
    for (int x = x0; x <= x1; x++, u += du, v += dv, out += 3) {
      int sample[4];
      if (nearest) {
        long long column = clamp_ll(u >> 16, 0, width - 1), row = clamp_ll(v >> 16, 0, height - 1);
        const uint8_t* texel = image + ((size_t)row * width + column) * 4;
        for (int c = 0; c < 4; c++) sample[c] = texel[c];
      } else {
        // Texel centres lie at half positions, so half a texel is subtracted before splitting into
        // index and fraction. u = 3.75 becomes 832 in 1/256 texel: texel 3 with fraction 64, a
        // quarter of the way to texel 4.
        long long uu = clamp_ll((u - 0x8000) >> 8, 0, max_u), vv = clamp_ll((v - 0x8000) >> 8, 0, max_v);
        int tx0 = (int)(uu >> 8), fx = (int)(uu & 255), ty0 = (int)(vv >> 8), fy = (int)(vv & 255);
        // One texel wide or high: the neighbour is the texel itself.
        int tx1 = tx0 + 1 < width ? tx0 + 1 : width - 1, ty1 = ty0 + 1 < height ? ty0 + 1 : height - 1;
        const uint8_t* t00 = image + ((size_t)ty0 * width + tx0) * 4;
        const uint8_t* t10 = image + ((size_t)ty0 * width + tx1) * 4;
        const uint8_t* t01 = image + ((size_t)ty1 * width + tx0) * 4;
        const uint8_t* t11 = image + ((size_t)ty1 * width + tx1) * 4;
        // The four weights add up to 65536, so the shift by 16 restores the 0 to 255 range.
        int w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
        for (int c = 0; c < 4; c++) sample[c] = (t00[c] * w00 + t10[c] * w10 + t01[c] * w01 + t11[c] * w11) >> 16;
      }
      int a = sample[3];
      if (a == 0) continue;
      for (int c = 0; c < 3; c++) {
        // Alpha 128 with colour 200 over 100 gives (25600 + 12700) / 255 = 150. Full alpha
        // replaces the pixel without the division.
        out[c] = a == 255 ? (uint8_t)sample[c] : clamp_u8((sample[c] * a + out[c] * (255 - a)) / 255);
      }
    }
  }
}
