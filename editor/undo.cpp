#include "editor/undo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editor/editor_state.h"
#include "files/util.h"
#include "terrain/deform.h"
#include "terrain/terrain.h"

size_t undo_budget = UNDO_BUDGET;
void* (*undo_allocate)(size_t bytes) = malloc;

namespace {

const char* const NOT_KEPT = "Undo not kept: out of memory";

UndoRing& ring() { return editor_state.undo_ring; }

size_t samples(const Terrain* t) { return (size_t)t->size * (size_t)t->size; }

int slot(int index) { return ((index % UNDO_RING_SIZE) + UNDO_RING_SIZE) % UNDO_RING_SIZE; }

bool box_empty(const UndoBox& b) { return b.x1 <= b.x0 || b.z1 <= b.z0; }

size_t box_area(const UndoBox& b) { return box_empty(b) ? 0 : (size_t)(b.x1 - b.x0) * (size_t)(b.z1 - b.z0); }

UndoBox box_union(const UndoBox& a, const UndoBox& b) {
  if (box_empty(a)) return b;
  if (box_empty(b)) return a;
  return {std::min(a.x0, b.x0), std::min(a.z0, b.z0), std::max(a.x1, b.x1), std::max(a.z1, b.z1)};
}

bool box_same(const UndoBox& a, const UndoBox& b) {
  return a.x0 == b.x0 && a.z0 == b.z0 && a.x1 == b.x1 && a.z1 == b.z1;
}

// The samples (x0, z0)..(x1, z1), ends included, that lie in the grid.
UndoBox box_of(const Terrain* t, int x0, int z0, int x1, int z1) {
  int last = t->size - 1;
  UndoBox b = {std::max(x0, 0), std::max(z0, 0), std::min(x1, last) + 1, std::min(z1, last) + 1};
  return box_empty(b) ? UndoBox{} : b;
}

void entry_free(UndoEntry* entry) {
  free(entry->heights);
  ring().bytes -= entry->bytes;
  *entry = {};
}

// The level before the oldest is gone: the next one has nothing left to
// go back to, and its bytes are given up. A block of the size wanted is
// handed back instead of freed (one whole-ground edit after another).
void* oldest_drop(size_t wanted) {
  UndoRing& r = ring();
  r.levels--;
  UndoEntry* entry = &r.entries[slot(r.next - r.levels)];
  void* block = entry->heights && entry->bytes == wanted ? entry->heights : nullptr;
  if (block) entry->heights = nullptr;
  entry_free(entry);
  return block;
}

void* block_take(void* block, size_t bytes) {
  UndoRing& r = ring();
  r.peak_bytes = std::max(r.peak_bytes, r.bytes + bytes);
  r.bytes += bytes;
  return block;
}

// A block for the pending edit beside what the ring holds, within the
// budget; the oldest levels give way while the budget or the memory runs
// short. Null when even that leaves no room.
void* block_claim(size_t bytes) {
  UndoRing& r = ring();
  while (r.bytes + bytes > undo_budget && r.levels > 1) {
    void* spare = oldest_drop(bytes);
    if (spare && r.bytes + bytes <= undo_budget) return block_take(spare, bytes);
    free(spare);
  }
  if (r.bytes + bytes > undo_budget) return nullptr;
  for (;;) {
    if (void* block = undo_allocate(bytes)) return block_take(block, bytes);
    if (r.levels <= 1) return nullptr;
    if (void* spare = oldest_drop(bytes)) return block_take(spare, bytes);
  }
}

// The three parts of an entry's block for its box.
void entry_carve(UndoEntry* entry, void* block, size_t bytes) {
  size_t n = box_area(entry->box);
  entry->heights = (float*)block;
  entry->shading = (uint8_t*)block + n * sizeof(float);
  entry->normals = editor_state.terrain->normal_map ? entry->shading + n * 3 : nullptr;
  entry->bytes = bytes;
}

// The box's rows between an entry's block and the ground: the block's
// samples of the box from the heights and the shading and normal map (into
// the block), or back (from it).
void rows_copy(UndoEntry* entry, const UndoBox& b, const float* heights, bool into_block) {
  Terrain* t = editor_state.terrain;
  const UndoBox& e = entry->box;
  size_t w = (size_t)(b.x1 - b.x0), stride = (size_t)(e.x1 - e.x0);
  for (int z = b.z0; z < b.z1; z++) {
    size_t ground = (size_t)z * t->size + b.x0, held = (size_t)(z - e.z0) * stride + (size_t)(b.x0 - e.x0);
    if (into_block) {
      memcpy(entry->heights + held, heights + ground, w * sizeof(float));
      memcpy(entry->shading + held * 3, t->shading + ground * 3, w * 3);
      if (entry->normals) memcpy(entry->normals + held * 3, t->normal_map + ground * 3, w * 3);
    } else {
      memcpy(t->heights + ground, entry->heights + held, w * sizeof(float));
      memcpy(editor_state.baseline + ground, entry->heights + held, w * sizeof(float));
      memcpy(t->shading + ground * 3, entry->shading + held * 3, w * 3);
      if (entry->normals && t->normal_map) memcpy(t->normal_map + ground * 3, entry->normals + held * 3, w * 3);
    }
  }
}

// Grows the pending edit to hold the box too. The samples it holds keep
// their bytes; the others are taken as they were at the last push: the
// heights from the baseline, the shading and normal map from the ground,
// whose light there has not changed since, except over relight.
void pending_cover(const UndoBox& add, const UndoBox& relight) {
  UndoRing& r = ring();
  UndoEntry& p = r.pending;
  p.relight = box_union(p.relight, relight);
  UndoBox grown = box_union(p.box, add);
  if (box_same(grown, p.box)) return;
  if (r.pending_lost) {
    p.box = grown;
    return;
  }
  size_t bytes = box_area(grown) * r.sample_bytes;
  void* block = block_claim(bytes);
  if (!block) {
    entry_free(&p);
    p.box = grown;
    r.pending_lost = 1;
    return;
  }
  UndoEntry q = {grown, p.relight, nullptr, nullptr, nullptr, 0};
  entry_carve(&q, block, bytes);
  rows_copy(&q, grown, editor_state.baseline, true);
  if (p.heights) {
    // The samples held already, row by row from the old block.
    size_t w = (size_t)(p.box.x1 - p.box.x0), stride = (size_t)(grown.x1 - grown.x0);
    for (int z = p.box.z0; z < p.box.z1; z++) {
      size_t from = (size_t)(z - p.box.z0) * w;
      size_t to = (size_t)(z - grown.z0) * stride + (size_t)(p.box.x0 - grown.x0);
      memcpy(q.heights + to, p.heights + from, w * sizeof(float));
      memcpy(q.shading + to * 3, p.shading + from * 3, w * 3);
      if (q.normals) memcpy(q.normals + to * 3, p.normals + from * 3, w * 3);
    }
  }
  entry_free(&p);
  p = q;
}

// Ground that something else than the editor changed since it last looked
// (ruts dug in a race) joins the pending edit: the box of the heights that
// differ from the baseline, and the samples beside it whose normals follow
// them. Their old light was not kept, so they are lit again after an undo.
void others_cover() {
  UndoRing& r = ring();
  Terrain* t = editor_state.terrain;
  if (t->lod_changes == r.ground_changes) return;
  r.ground_changes = t->lod_changes;
  int s = t->size, x0 = s, z0 = s, x1 = -1, z1 = -1;
  for (int z = 0; z < s; z++) {
    const float* live = t->heights + (size_t)z * s;
    const float* base = editor_state.baseline + (size_t)z * s;
    for (int x = 0; x < s; x++) {
      if (live[x] == base[x]) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      z0 = std::min(z0, z), z1 = std::max(z1, z);
    }
  }
  if (x1 < 0) return;
  UndoBox changed = box_of(t, x0 - 1, z0 - 1, x1 + 1, z1 + 1);
  pending_cover(changed, changed);
}

// The baseline takes the live heights of the pending edit's box.
void baseline_take(const UndoBox& b) {
  Terrain* t = editor_state.terrain;
  size_t w = box_empty(b) ? 0 : (size_t)(b.x1 - b.x0);
  for (int z = b.z0; w && z < b.z1; z++) {
    size_t at = (size_t)z * t->size + b.x0;
    memcpy(editor_state.baseline + at, t->heights + at, w * sizeof(float));
  }
}

// The pending edit becomes the newest level; with nine the oldest goes. An
// edit that could not be kept leaves the live ground as the only level.
int level_push() {
  UndoRing& r = ring();
  others_cover();
  baseline_take(r.pending.box);
  int kept = !r.pending_lost;
  if (!kept) {
    for (UndoEntry& entry : r.entries) entry_free(&entry);
    entry_free(&r.pending);
    r.pending_lost = 0;
    r.levels = 0;
  }
  r.entries[slot(r.next)] = r.pending;  // the oldest slot when the ring is full, which holds nothing
  r.pending = {};
  r.next = slot(r.next + 1);
  if (r.levels < UNDO_RING_SIZE) {
    r.levels++;
  } else {
    entry_free(&r.entries[slot(r.next - r.levels)]);
  }
  if (!kept) editor_status_set(NOT_KEPT);
  return kept;
}

// The ground as an entry held it: its box's heights (live and baseline),
// shading and normal map, its ground textures renewed and its relit
// samples lit again.
void entry_restore(UndoEntry* entry) {
  Terrain* t = editor_state.terrain;
  const UndoBox& b = entry->box;
  if (!entry->heights) return;
  rows_copy(entry, b, nullptr, false);
  ground_textures_mark_dirty(t, b.x0, b.z0, b.x1 - 1, b.z1 - 1);
  const UndoBox& l = entry->relight;
  if (!box_empty(l)) terrain_reshade(t, l.x0, l.z0, l.x1 - 1, l.z1 - 1);
}

}  // namespace

void undo_ring_setup(Terrain* t) {
  UndoRing& r = ring();
  r = {};
  r.sample_bytes = sizeof(float) + 3 + (t->normal_map ? 3 : 0);
  r.ground_changes = t->lod_changes;
  editor_state.baseline = (float*)alloc_or_die(samples(t) * sizeof(float));
  memcpy(editor_state.baseline, t->heights, samples(t) * sizeof(float));
}

void undo_ring_free() {
  UndoRing& r = ring();
  for (UndoEntry& entry : r.entries) entry_free(&entry);
  entry_free(&r.pending);
  r = {};
  free(editor_state.baseline);
  editor_state.baseline = nullptr;
}

void editor_ground_changed(int x0, int z0, int x1, int z1) {
  EditorState& e = editor_state;
  Terrain* t = e.terrain;
  if (!t || !e.baseline) return;
  e.undo_pending = 1;
  others_cover();
  pending_cover(box_of(t, x0, z0, x1, z1), UndoBox{});
  terrain_reshade(t, x0, z0, x1, z1);
  t->lod_changes++;
  ring().ground_changes = t->lod_changes;
}

int editor_undo_push() {
  EditorState& e = editor_state;
  if (!e.undo_pending || !e.terrain) return 1;
  e.undo_pending = 0;
  return level_push();
}

void editor_undo_push_attempt() {
  editor_status_set("OK");
  editor_undo_push();
}

void editor_undo() {
  EditorState& e = editor_state;
  Terrain* t = e.terrain;
  if (!t) return;
  editor_status_set("OK");
  if (!editor_undo_push()) return;
  UndoRing& r = ring();
  others_cover();
  if (r.pending_lost) {  // ground changed by others that could not be kept
    level_push();
    return;
  }
  if (r.levels < 2) {
    editor_status_set("No more undo levels!");
    return;
  }
  // The ground back to the newest level, then to the one before it.
  entry_restore(&r.pending);
  entry_free(&r.pending);
  r.next = slot(r.next - 1);
  r.levels--;
  entry_restore(&r.entries[r.next]);
  entry_free(&r.entries[r.next]);
  t->lod_changes++;
  r.ground_changes = t->lod_changes;
  // The ground differs from what was saved, whatever it was before.
  editor_mark_modified();
  editor_status_set("Undo!");
}
