/*
 * Picks, places, drags, selects and deletes a terrain's decals around the tool's cursor. Decals
 * are known by their index in the terrain's array, so an insertion or deletion has to renumber
 * both the selection and the current decal, which are held through the tool's pointers. A pick
 * sets the drag kind, and later drag steps read it to move, turn or lay a trail. Changes to the
 * current decal reach the selected ones through one shared transform.
 */
#include "editor/decal_tools.h"

#include <cmath>
#include <cstring>

#include "editor/editor_random.h"
#include "platform/vector.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"

namespace {

const double PI = 3.14159265358979323846;

Decal* decal_at(const DecalTool* tool, int i) { return &((Decal*)tool->terrain->decals.items)[i]; }
int decal_count(const DecalTool* tool) { return tool->terrain->decals.count; }
bool has_decals(const DecalTool* tool) { return tool->terrain && tool->terrain->decals.items; }
bool names_decal(const DecalTool* tool, int i) { return i >= 0 && i < decal_count(tool); }

int* selection_items(const DecalTool* tool) { return (int*)tool->selection->items; }

float pick_radius(const DecalTool* tool) { return tool->scale / 2; }

bool within(float x, float z, float px, float pz, float r) {
  float dx = x - px, dz = z - pz;
  return dx * dx + dz * dz < r * r;
}

// The sine and cosine are stored beside the angle, and handles and placement read them directly,
// so an angle has to be changed through here to keep the three in step.
void angle_set(Decal* d, float angle) {
  d->angle = angle;
  d->sin_angle = std::sin(angle);
  d->cos_angle = std::cos(angle);
}

float random_angle() { return float(editor_random_next() / (double)EDITOR_RANDOM_MAX * 2 * PI - PI); }

// With "Hide different" only decals of the kind of `like` are eligible, and
// none without it.
bool eligible(const DecalTool* tool, const Decal* like, int i) {
  if (!tool->hide_different) return true;
  return like && decals_same_kind(decal_at(tool, i), like);
}

const Decal* current_decal(const DecalTool* tool) {
  return decal_current_valid(tool) ? decal_at(tool, *tool->current) : nullptr;
}

// Takes a position in the selection, not a decal index; the order of the remaining entries is
// kept.
void selection_remove_at(DecalTool* tool, int at) {
  int* items = selection_items(tool);
  memmove(items + at, items + at + 1, sizeof(int) * (size_t)(tool->selection->count - 1 - at));
  tool->selection->count--;
}

int selection_find(const DecalTool* tool, int decal) {
  for (int at = 0; at < tool->selection->count; at++)
    if (selection_items(tool)[at] == decal) return at;
  return -1;
}

// Inserting a copy of `source` at i moves every later decal up one: the
// selection and the current decal follow their decals.
bool insert_copy(DecalTool* tool, int i, const Decal* source) {
  if (!decal_insert(tool->terrain, i, source)) return false;
  // An entry equal to i moves as well, because the copy takes its slot: inserting at 2 turns a
  // selection of 1, 2, 5 into 1, 3, 6.
  for (int at = 0; at < tool->selection->count; at++)
    if (selection_items(tool)[at] >= i) selection_items(tool)[at]++;
  if (*tool->current >= i) (*tool->current)++;
  return true;
}

}  // namespace

int decals_same_kind(const Decal* a, const Decal* b) { return a->texture == b->texture && a->pixels == b->pixels; }

int decal_current_valid(const DecalTool* tool) { return has_decals(tool) && names_decal(tool, *tool->current); }

// The handle lies 4 * s from the centre along (-sin, -cos), the direction the placement code
// treats as the decal's front. With s = 2 that is 8 units away, while the pick radius is 1.
void decal_handle(const Decal* d, float s, float out[2]) {
  out[0] = d->x - 4 * s * d->sin_angle;
  out[1] = d->z - 4 * s * d->cos_angle;
}

void decal_pick(DecalTool* tool) {
  if (!has_decals(tool)) return;
  const Decal* like = current_decal(tool);
  float r = pick_radius(tool);
  // All centres are tried before any handle, so a centre wins where both are in reach. The pass
  // number becomes the drag kind: 1 moves, 2 turns.
  for (int pass = 1; pass <= 2; pass++) {
    for (int i = 0; i < decal_count(tool); i++) {
      if (!eligible(tool, like, i)) continue;
      const Decal* d = decal_at(tool, i);
      float p[2] = {d->x, d->z};
      if (pass == 2) decal_handle(d, tool->scale, p);
      if (!within(p[0], p[1], tool->cursor_x, tool->cursor_z, r)) continue;
      *tool->drag_kind = pass;
      // Picking the current decal again keeps the selection, so the group can be dragged; picking
      // another one drops it.
      if (i != *tool->current) tool->selection->count = 0;
      *tool->current = i;
      return;
    }
  }
  *tool->drag_kind = 0;
  decal_place(tool, 0);
}

int decal_insert_index(const DecalTool* tool, int n) {
  int count = decal_count(tool);
  switch (tool->level) {
    case DECAL_LEVEL_TOP: return count;
    case DECAL_LEVEL_BOTTOM: return 0;
    case DECAL_LEVEL_UNDER_CURRENT: {
      // Goes below the whole run of the same kind that n belongs to: with kinds A B B B and n = 3
      // the result is 1.
      if (n <= 0) return 0;
      int i = n;
      while (i > 0 && decals_same_kind(decal_at(tool, i - 1), decal_at(tool, n))) i--;
      return i;
    }
    default: {
      // Goes above the rest of n's run: with kinds A B B C and n = 1 the result is 3.
      if (n >= count) return count;
      int i = n + 1;
      while (i < count && decals_same_kind(decal_at(tool, i), decal_at(tool, n))) i++;
      return i;
    }
  }
}

void decal_place(DecalTool* tool, int copy) {
  if (!decal_current_valid(tool)) return;
  // Every selected decal is copied too: without room for all of them
  // nothing is placed, so nothing is renumbered for a decal never added.
  if (!decal_reserve(tool->terrain, 1 + tool->selection->count)) return;
  // Held by value, because the insertions below shift the array while the old position and angle
  // are still needed for the final transform.
  const Decal old_decal = *decal_at(tool, *tool->current);
  Decal n = old_decal;
  const float length = tool->spacing * old_decal.size;
  const float cx = tool->cursor_x, cz = tool->cursor_z;
  if (copy) {
    // A copy lands one length from the old centre toward the cursor, however far the cursor is.
    // With length 3, the old decal at (0, 0) and the cursor at (6, 8), it lands at (1.8, 2.4).
    double dx = cx - old_decal.x, dz = cz - old_decal.z, d = std::hypot(dx, dz);
    // On the very centre the step goes along the decal's own direction.
    double ux = d > 0 ? dx / d : -old_decal.sin_angle, uz = d > 0 ? dz / d : -old_decal.cos_angle;
    n.x = float(old_decal.x + ux * length);
    n.z = float(old_decal.z + uz * length);
  } else {
    n.x = cx;
    n.z = cz;
  }
  switch (tool->orientation) {
    case DECAL_ORIENT_COPY: break;
    case DECAL_ORIENT_RANDOM: angle_set(&n, random_angle()); break;
    case DECAL_ORIENT_FLOW: angle_set(&n, std::atan2(-(cx - old_decal.x), -(cz - old_decal.z))); break;
    case DECAL_ORIENT_FLOW2: {
      // (fx, fz) is the middle of the old decal's front end, and the new one is aimed from there
      // at the cursor. A copy starts at that end; otherwise the new decal's own front end is put
      // at the cursor.
      float fx = old_decal.x - length / 2 * old_decal.sin_angle, fz = old_decal.z - length / 2 * old_decal.cos_angle;
      angle_set(&n, std::atan2(-(cx - fx), -(cz - fz)));
      if (copy) {
        n.x = fx - length / 2 * n.sin_angle;
        n.z = fz - length / 2 * n.cos_angle;
      } else {
        n.x = cx + length / 2 * n.sin_angle;
        n.z = cz + length / 2 * n.cos_angle;
      }
      break;
    }
    case DECAL_ORIENT_UPHILL: {
      float normal[3];
      terrain_normal(tool->terrain, n.x, n.z, normal);
      double length3 = std::sqrt((double)normal[0] * normal[0] + (double)normal[1] * normal[1] +
                                 (double)normal[2] * normal[2]);
      double nx = length3 > 0 ? normal[0] / length3 : 0, nz = length3 > 0 ? normal[2] / length3 : 0;
      // The front points against the horizontal part of the normal, which is up the slope. Where
      // that part is shorter than 1/32, a tilt of about 1.8 degrees, the ground counts as flat and
      // the angle is random.
      angle_set(&n, nx * nx + nz * nz < 1.0 / 1024 ? random_angle() : float(std::atan2(nx, nz)));
      break;
    }
  }
  int i = decal_insert_index(tool, *tool->current);
  if (!insert_copy(tool, i, &n)) return;
  *tool->current = i;
  const int selected = tool->selection->count;
  for (int at = 0; at < selected; at++) {
    int j = selection_items(tool)[at];
    if (!names_decal(tool, j)) continue;
    int k = decal_insert_index(tool, j);
    if (!insert_copy(tool, k, decal_at(tool, j))) break;
    // The entry now names the copy, so the originals stay where they are and the transform below
    // moves the copies.
    selection_items(tool)[at] = k;
  }
  decals_transform(tool, &old_decal, &n, 1.0f);
}

// Carries each selected decal along as if fixed to a decal that went from old_decal to new_decal;
// k scales the offsets, not the decal sizes. With old at (0, 0) and angle 0, new at (10, 0) and
// angle PI/2, and k = 2, a decal at (0, 1) ends at (12, 0).
void decals_transform(DecalTool* tool, const Decal* old_decal, const Decal* new_decal, float k) {
  if (!has_decals(tool)) return;
  tool->terrain->modified = 3;
  double delta = (double)new_decal->angle - old_decal->angle;
  double c = k * std::cos(delta), t = k * std::sin(delta);
  for (int at = 0; at < tool->selection->count; at++) {
    int index = selection_items(tool)[at];
    if (!names_decal(tool, index)) continue;
    Decal* d = decal_at(tool, index);
    decal_grid_remove(tool->terrain, index);
    double dx = (double)d->x - old_decal->x, dz = (double)d->z - old_decal->z;
    d->x = float(new_decal->x + c * dx + t * dz);
    d->z = float(new_decal->z + c * dz - t * dx);
    double angle = (double)new_decal->angle + ((double)d->angle - old_decal->angle);
    // Wraps the angle back into -PI to PI: 4 becomes about -2.283.
    if (angle < -PI || angle > PI) {
      double v = (angle + PI) / (2 * PI);
      angle = (v - std::floor(v)) * 2 * PI - PI;
    }
    angle_set(d, float(angle));
    decal_grid_insert(tool->terrain, index);
  }
}

void decals_select(DecalTool* tool, int toggle, float radius) {
  if (!has_decals(tool)) return;
  const Decal* like = current_decal(tool);
  float r = std::fmax(radius, pick_radius(tool));
  for (int i = 0; i < decal_count(tool); i++) {
    // The current decal is skipped because it leads the transforms, and selecting it too would
    // apply a drag to it twice.
    if (i == *tool->current || !eligible(tool, like, i)) continue;
    const Decal* d = decal_at(tool, i);
    float handle[2];
    decal_handle(d, tool->scale, handle);
    if (!within(d->x, d->z, tool->cursor_x, tool->cursor_z, r) &&
        !within(handle[0], handle[1], tool->cursor_x, tool->cursor_z, r))
      continue;
    int at = selection_find(tool, i);
    if (at < 0) {
      zent_vector_append(tool->selection, &i);  // a full selection goes without it
    } else if (toggle) {
      selection_remove_at(tool, at);
    }
  }
}

void decals_delete(DecalTool* tool, float radius) {
  if (!has_decals(tool)) return;
  tool->terrain->modified = 3;
  float r = radius != 0 ? radius : pick_radius(tool);
  Decal kept;
  const Decal* like = nullptr;
  if (decal_current_valid(tool)) {
    // A copy, since the current decal may itself be deleted in the loop while its kind is still
    // needed for matching and for choosing a successor.
    kept = *decal_at(tool, *tool->current);
    like = &kept;
  }
  int i = 0;
  while (i < decal_count(tool)) {
    const Decal* d = decal_at(tool, i);
    if (!eligible(tool, like, i) || !within(d->x, d->z, tool->cursor_x, tool->cursor_z, r)) {
      i++;
      continue;
    }
    int at = selection_find(tool, i);
    if (at >= 0) selection_remove_at(tool, at);
    // The next decal slides into slot i, so i is not advanced. The deleted decal's own entry has
    // to leave the selection before the later ones are renumbered.
    decal_delete(tool->terrain, i);
    for (at = 0; at < tool->selection->count; at++)
      if (selection_items(tool)[at] >= i) selection_items(tool)[at]--;
    if (*tool->current > i) {
      (*tool->current)--;
    } else if (*tool->current == i) {
      *tool->current = -1;
    }
  }
  if (*tool->current != -1) return;
  tool->selection->count = 0;
  if (!like) return;
  // With the current decal gone, the topmost remaining one of its kind takes over; if there is
  // none, current stays -1.
  for (int j = decal_count(tool) - 1; j >= 0; j--) {
    if (decals_same_kind(decal_at(tool, j), like)) {
      *tool->current = j;
      return;
    }
  }
}

void decal_drag_step(DecalTool* tool) {
  if (!decal_current_valid(tool)) return;
  int index = *tool->current;
  Decal* d = decal_at(tool, index);
  const Decal old_decal = *d;
  const float cx = tool->cursor_x, cz = tool->cursor_z;
  if (*tool->drag_kind == 1 || *tool->drag_kind == 2) {
    // The handle lies behind the cursor's side of the centre, so the angle runs from cursor to
    // centre, which puts the handle in the cursor's direction.
    float a = std::atan2(d->x - cx, d->z - cz);
    bool move = *tool->drag_kind == 1 && (std::fabs(cx - d->x) >= 0.001f || std::fabs(cz - d->z) >= 0.001f);
    bool turn = *tool->drag_kind == 2 && std::fabs(a - d->angle) >= 0.001f;
    if (!move && !turn) return;
    decal_grid_remove(tool->terrain, index);
    if (move) {
      d->x = cx;
      d->z = cz;
    } else {
      angle_set(d, a);
    }
    decal_grid_insert(tool->terrain, index);
    const Decal new_decal = *d;
    decals_transform(tool, &old_decal, &new_decal, 1.0f);
    return;
  }
  float spacing = tool->spacing * d->size;
  double distance = std::hypot((double)cx - d->x, (double)cz - d->z);
  // The cursor must be more than one length from both the centre and the front end. With length 3
  // and the cursor straight ahead, that means over 4.5 from the centre, where the new decal begins
  // about where the old one ends.
  if (tool->orientation == DECAL_ORIENT_FLOW2) {
    double fx = d->x - spacing * d->sin_angle / 2, fz = d->z - spacing * d->cos_angle / 2;
    distance = std::fmin(distance, std::hypot(cx - fx, cz - fz));
  }
  // The placed decal becomes current, so the next step measures from it and a trail grows by at
  // most one decal per step.
  if (distance > spacing) decal_place(tool, 0);
}

void decals_scale_selection(DecalTool* tool, float k) {
  if (!decal_current_valid(tool)) return;
  const Decal d = *decal_at(tool, *tool->current);
  // The same decal as old and new gives no shift or turn, so only distances from the current decal
  // change: k = 2 doubles them.
  decals_transform(tool, &d, &d, k);
}

void decal_candidates(DecalTool* tool, std::vector<int>* out) {
  out->clear();
  if (!has_decals(tool)) return;
  const Decal* like = current_decal(tool);
  const float cx = tool->cursor_x, cz = tool->cursor_z, reach = DECAL_SHOWN_REACH;
  const ZentVector* near = decal_grid_query(tool->terrain, cx - reach, cz - reach, cx + reach, cz + reach);
  for (int k = 0; k < near->count; k++) {
    int i = ((const int32_t*)near->items)[k];
    // Dropping an index equal to the last one kept removes repeats that come side by side in the
    // query result.
    if (!names_decal(tool, i) || (!out->empty() && out->back() == i) || !eligible(tool, like, i)) continue;
    const Decal* d = decal_at(tool, i);
    // The query covers a square, so decals in its corners are cut off here to leave a circle.
    if (std::hypot((double)d->x - cx, (double)d->z - cz) > reach) continue;
    out->push_back(i);
  }
}
