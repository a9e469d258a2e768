/*
 * Edits the loaded track's statue list in place, driven by the cursor and selection in a
 * StatueTool. Picking stores an index and a drag kind, which later drag steps read. Every tool
 * that changes statues checks the ground lock first and marks the ground modified afterwards.
 * Moving, adding or removing a statue also rebuilds the statue grid.
 */
#include "editor/statue_tools.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor/editor_geometry.h"
#include "editor/gradients.h"
#include "race/statue_grid.h"
#include "race/track.h"
#include "race/track_objects.h"
#include "terrain/terrain.h"

namespace {

const double PI = 3.14159265358979323846;

Statue* statue_at(int i) { return &((Statue*)track.statues.items)[i]; }
bool names_statue(int i) { return i >= 0 && i < track.statues.count; }

// With no ground loaded this reports unlocked, so callers still need their own index checks.
bool locked() {
  const Terrain* t = track_terrain();
  return t && t->deform_locked;
}

void mark_modified() {
  if (Terrain* t = track_terrain()) t->modified = 3;
}

// The comparison is strict: a point exactly r away misses, and a zero radius hits nothing.
bool within(float x, float z, float px, float pz, float r) {
  float dx = x - px, dz = z - pz;
  return dx * dx + dz * dz < r * r;
}

}  // namespace

void statue_handle(int i, float s, float out[2]) {
  const Statue* st = statue_at(i);
  EditorPoint handle = editor_handle_point(st->x, st->z, st->angle, s);
  out[0] = handle.x;
  out[1] = handle.z;
}

void statue_pick(StatueTool* tool) {
  float r = tool->scale / 2;
  // All centres are tried before any arrow tip, so a centre wins where the two overlap; within a
  // pass the lowest index wins.
  for (int pass = 1; pass <= 2; pass++) {
    for (int i = 0; i < track.statues.count; i++) {
      float p[2] = {statue_at(i)->x, statue_at(i)->z};
      if (pass == 2) statue_handle(i, tool->scale, p);
      if (!within(p[0], p[1], tool->cursor_x, tool->cursor_z, r)) continue;
      *tool->selected = i;
      *tool->drag_kind = pass;
      return;
    }
  }
  *tool->drag_kind = 0;
  *tool->selected = -1;
}

void statue_delete(StatueTool* tool) {
  if (locked()) return;
  float r = tool->scale / 2;
  // A negative first_file_statue is treated as 0, which opens the whole list to deletion.
  int first = track.first_file_statue < 0 ? 0 : track.first_file_statue;
  for (int i = first; i < track.statues.count; i++) {
    Statue* st = statue_at(i);
    if (!within(st->x, st->z, tool->cursor_x, tool->cursor_z, r)) continue;
    free(st->shape);
    // Closes the gap by shifting the later records down: with 5 statues and i = 2, two records
    // move. Later indices drop by one, so the grid is rebuilt.
    memmove(st, st + 1, sizeof(Statue) * (size_t)(track.statues.count - 1 - i));
    track.statues.count--;
    statue_grid_rebuild();
    mark_modified();
    return;
  }
}

void statue_duplicate(StatueTool* tool) {
  if (locked() || !names_statue(*tool->selected)) return;
  // Taken by value, so the fields passed on do not depend on the list while statue_add extends it.
  const Statue st = *statue_at(*tool->selected);
  // The names the statue was loaded by, for each part it has: the copy
  // loads its own model, maps and shape as the "statues" file would.
  const char* model = st.model ? st.model_name : nullptr;
  const char* texture = st.texture ? st.texture_name : nullptr;
  const char* shape = st.shape ? st.shape_name : nullptr;
  statue_add(tool->cursor_x, st.y_offset, tool->cursor_z, st.angle, model, texture, shape);
  statue_grid_rebuild();
  mark_modified();
}

void statues_interpolate(StatueTool* tool) {
  int s = *tool->selected, n = track.statues.count;
  // At least one statue must lie between the selected and the last: with n = 5, s may be at most
  // 2.
  if (locked() || s < 0 || s > n - 3) return;
  const Statue* first = statue_at(s);
  for (int i = s + 1; i < n; i++) {
    if (statue_at(i)->model != first->model || statue_at(i)->texture != first->texture) {
      *tool->status = "Bad match for interpolate!";
      return;
    }
  }
  const Statue* last = statue_at(n - 1);
  for (int i = s + 1; i <= n - 2; i++) {
    // The fraction follows list order, not distance: s = 1 and n = 5 give 1/3 and 2/3 for statues
    // 2 and 3. Both ends stay put.
    double u = double(i - s) / double(n - 1 - s);
    statue_at(i)->x = float(first->x + (last->x - first->x) * u);
    statue_at(i)->z = float(first->z + (last->z - first->z) * u);
    statue_reseat(i);
    mark_modified();
  }
  statue_grid_rebuild();
}

void statue_drag_step(StatueTool* tool) {
  int i = *tool->selected;
  if (locked() || !names_statue(i)) return;
  Statue* st = statue_at(i);
  if (*tool->drag_kind == 1) {
    st->x = tool->cursor_x;
    st->z = tool->cursor_z;
    statue_reseat(i);
    mark_modified();
    statue_grid_rebuild();
  } else if (*tool->drag_kind == 2) {
    // A statue that turns toward the camera has no yaw of its own to drag.
    if (st->angle >= 3.25f) return;
    // The difference runs from cursor to statue because the arrow tip lies at minus the yaw
    // direction; a cursor straight toward -z gives 0.
    double a = std::atan2((double)st->x - tool->cursor_x, (double)st->z - tool->cursor_z);
    // Keeps the yaw in the half-open range -PI to PI, as atan2 can return PI itself.
    if (a >= PI) a -= 2 * PI;
    st->angle = statue_angle_turned(st->angle, float(a));
    statue_reseat(i);
    mark_modified();
  }
}
