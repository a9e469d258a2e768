/*
 * Finds the statues near a rider, tests contact with them, and orients objects on sloping ground.
 * statue_grid_rebuild sets up the cells and fills them through statue_grid_add;
 * rider_statue_contacts then takes a list from statue_grid_near and collides the rider with its
 * entries. The lists hold indices into track.statues, so removing or reordering statues calls for
 * a rebuild. Lookups that span cells share two scratch lists and must not run at the same time.
 */
#include "race/statue_grid.h"

#include <cmath>

#include "core/race_state.h"
#include "files/util.h"
#include "physics/backing.h"
#include "physics/rider.h"
#include "physics/rider_contact.h"
#include "physics/shape.h"
#include "physics/wheel_ground.h"
#include "platform/vector.h"
#include "race/track.h"
#include "terrain/terrain.h"

namespace {

// The merged statue lists of several cells, used in turn.
ZentVector scratch[2];

// How far around the bike statues are looked for.
constexpr float RIDER_REACH = 6;

ZentVector& cell_list(int row, int column) { return track.statue_grid[row * STATUE_GRID_SIDE + column]; }

int* indices(ZentVector& v) { return (int*)v.items; }

// Inserts i keeping the list increasing and free of repeats.
void sorted_insert(ZentVector& list, int i) {
  int n = list.count;
  // The last entry is at least i, so the scan below stops without a bounds check. Inserting 7 into
  // {2, 5, 9} stops at index 2, moves 9 up and writes 7.
  if (n > 0 && indices(list)[n - 1] >= i) {
    int at = 0;
    while (indices(list)[at] < i) at++;
    if (indices(list)[at] == i) return;
    // Adds a slot for the shift to fill; items is fetched again afterwards because growing may
    // move the storage.
    if (!zent_vector_append(&list, nullptr)) return;
    int* p = indices(list);
    for (int k = n; k > at; k--) p[k] = p[k - 1];
    p[at] = i;
    return;
  }
  zent_vector_append(&list, &i);
}

// out = the union of a and b, both increasing.
void merge(const ZentVector& a, const ZentVector& b, ZentVector& out) {
  // out must be neither a nor b, as it is emptied before they are read.
  out.count = 0;
  const int* pa = (const int*)a.items;
  const int* pb = (const int*)b.items;
  int i = 0, j = 0;
  while (i < a.count || j < b.count) {
    int v;
    if (j >= b.count || (i < a.count && pa[i] < pb[j])) {
      v = pa[i++];
    } else if (i >= a.count || pb[j] < pa[i]) {
      v = pb[j++];
    } else {
      v = pa[i++];
      j++;
    }
    if (!zent_vector_append(&out, &v)) return;
  }
}

void scratch_ready() {
  for (ZentVector& v : scratch) {
    if (!v.items && !zent_vector_init(&v, sizeof(int))) fatal_out_of_memory();
  }
}

const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

int statue_grid_cell(float v) {
  float size = track_terrain()->world_size;
  // With a world size of 1000 the cells span 125 to 875, each 93.75 wide: 600 gives about 5.07, so
  // cell 5.
  float c = std::floor((v / size - 0.125f) * (4.0f / 3.0f) * (float)STATUE_GRID_SIDE);
  // The negated test takes NaN as well, and clamping comes before the cast so that the value fits
  // an int.
  if (!(c >= 0)) return 0;
  if (c > (float)(STATUE_GRID_SIDE - 1)) return STATUE_GRID_SIDE - 1;
  return (int)c;
}

void statue_grid_add(int i) {
  if (i < 0 || i >= track.statues.count) return;
  const Statue& s = ((const Statue*)track.statues.items)[i];
  if (!s.shape) return;
  // Covers the square around the shape's circle, so a corner cell may list a statue that does not
  // quite reach it.
  float r = shape_radius(s.shape);
  int c0 = statue_grid_cell(s.x - r), c1 = statue_grid_cell(s.x + r);
  int r0 = statue_grid_cell(s.z - r), r1 = statue_grid_cell(s.z + r);
  for (int row = r0; row <= r1; row++) {
    for (int column = c0; column <= c1; column++) sorted_insert(cell_list(row, column), i);
  }
}

void statue_grid_rebuild() {
  for (ZentVector& cell : track.statue_grid) {
    if (!cell.items && !zent_vector_init(&cell, sizeof(int))) fatal_out_of_memory();
    cell.count = 0;
  }
  // Index order turns these inserts into plain appends.
  for (int i = 0; i < track.statues.count; i++) statue_grid_add(i);
}

void statue_grid_free() {
  for (ZentVector& cell : track.statue_grid) {
    if (cell.items) zent_vector_free(&cell);
    // Null items let a later rebuild set the cell up again, and make statue_grid_near return its
    // empty list meanwhile.
    cell = {nullptr, 0, 0, 0};
  }
  for (ZentVector& v : scratch) {
    if (v.items) zent_vector_free(&v);
    v = {nullptr, 0, 0, 0};
  }
}

const ZentVector* statue_grid_near(float x, float z) {
  static const ZentVector none = {nullptr, 0, 0, (int)sizeof(int)};
  if (!track.statue_grid[0].items) return &none;
  int c0 = statue_grid_cell(x - RIDER_REACH), c1 = statue_grid_cell(x + RIDER_REACH);
  int r0 = statue_grid_cell(z - RIDER_REACH), r1 = statue_grid_cell(z + RIDER_REACH);
  if (c0 == c1 && r0 == r1) return &cell_list(r0, c0);
  scratch_ready();
  int which = 0;
  scratch[0].count = 0;
  for (int row = r0; row <= r1; row++) {
    for (int column = c0; column <= c1; column++) {
      // Merges the union so far with one more cell into the other scratch list; the two then swap
      // roles, so which names the latest union.
      merge(scratch[which], cell_list(row, column), scratch[1 - which]);
      which = 1 - which;
    }
  }
  return &scratch[which];
}

void rider_statue_contacts(Rider* rider) {
  rider_terrain_contacts(rider);
  if (track.statues.count == 0) return;
  const dReal* p = dBodyGetPosition(rider_frame_body(rider));
  const ZentVector* list = statue_grid_near((float)p[0], (float)p[2]);
  Statue* statues = (Statue*)track.statues.items;
  const int* k = (const int*)list->items;
  for (int n = 0; n < list->count; n++) {
    Statue& s = statues[k[n]];
    const float position[3] = {s.x, s.y, s.z};
    // A statue with a facing distance collides unrotated.
    const float* rotation = s.facing_distance == 0 ? &s.orientation[0][0] : IDENTITY;
    if (!rider_statue_collide(rider, s.shape, nullptr, position, rotation)) continue;
    s.last_contact_tick = race_state.tick;
    if (rider_driving(rider)) s.last_push_tick = race_state.tick;
  }
}

int compare_rider_speed(const void* a, const void* b) {
  auto speed = [](const void* p) {
    const dReal* v = dBodyGetLinearVel(rider_frame_body(*(Rider* const*)p));
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  };
  double sa = speed(a), sb = speed(b);
  return sa > sb ? -1 : sa == sb ? 0 : 1;
}

void ground_orientation(float out[3][3], float x, float z, float a) {
  if (a >= 3.25f) {
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) out[r][c] = r == c;
    return;
  }
  auto normalise = [](float v[3]) {
    float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0) {
      for (int k = 0; k < 3; k++) v[k] /= l;
    }
  };
  auto cross = [](const float p[3], const float q[3], float o[3]) {
    o[0] = p[1] * q[2] - p[2] * q[1];
    o[1] = p[2] * q[0] - p[0] * q[2];
    o[2] = p[0] * q[1] - p[1] * q[0];
  };
  float f[3] = {std::cos(a), 0, -std::sin(a)};
  float u[3] = {0, 1, 0};
  if (a > -2 * (float)M_PI) {
    const Terrain* t = track_terrain();
    // The slope comes from heights one unit away in x and z. Ground rising 1 per unit of x gives
    // (-1, 1, 0), about (-0.71, 0.71, 0) once normalised.
    float h0 = terrain_height(t, x, z), h1 = terrain_height(t, x + 1, z), h2 = terrain_height(t, x, z + 1);
    u[0] = -(h1 - h0);
    u[2] = -(h2 - h0);
    normalise(u);
  }
  float s[3];
  // f is horizontal and u has a positive y, so the two are not parallel and s has a direction.
  // Crossing back tilts f along the ground: yaw 0 on the slope above gives about (0.71, 0.71, 0).
  cross(f, u, s);
  normalise(s);
  cross(u, s, f);
  normalise(f);
  for (int r = 0; r < 3; r++) {
    out[r][0] = f[r];
    out[r][1] = u[r];
    out[r][2] = s[r];
  }
}
