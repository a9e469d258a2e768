#include "editor/undo.h"

#include <cstdlib>
#include <cstring>

#include "editor/editor_state.h"
#include "files/util.h"
#include "terrain/deform.h"
#include "terrain/terrain.h"

size_t undo_budget = UNDO_BUDGET;
void* (*undo_allocate)(size_t bytes) = malloc;

namespace {

size_t samples(const Terrain* t) { return (size_t)t->size * (size_t)t->size; }

int slot(int index) {
  int c = editor_state.undo_ring.capacity;
  return ((index % c) + c) % c;
}

void entry_carve(UndoEntry* entry, void* block, const Terrain* t) {
  size_t n = samples(t);
  entry->heights = (float*)block;
  entry->shading = block ? (uint8_t*)block + n * sizeof(float) : nullptr;
  entry->normals = block && t->normal_map ? entry->shading + n * 3 : nullptr;
}

void entry_release(UndoEntry* entry) {
  UndoRing& ring = editor_state.undo_ring;
  if (!entry->heights) return;
  free(entry->heights);
  ring.bytes -= ring.snapshot_bytes;
  *entry = {};
}

// A block for the slot at next: its own, a spare one left by an undo, a new
// one, or, when memory runs out, the oldest snapshot's. 0 when there is none.
int entry_claim(int target) {
  UndoRing& ring = editor_state.undo_ring;
  const Terrain* t = editor_state.terrain;
  UndoEntry* entry = &ring.entries[target];
  if (entry->heights) return 1;
  int oldest = slot(ring.next - ring.levels);
  for (int k = 0; k < ring.capacity; k++) {
    int live = slot(k - oldest) < ring.levels;
    UndoEntry* spare = &ring.entries[k];
    if (k != target && !live && spare->heights) {
      *entry = *spare;
      *spare = {};
      return 1;
    }
  }
  if (void* block = undo_allocate(ring.snapshot_bytes)) {
    entry_carve(entry, block, t);
    ring.bytes += ring.snapshot_bytes;
    if (ring.bytes > ring.peak_bytes) ring.peak_bytes = ring.bytes;
    return 1;
  }
  if (ring.levels == 0) return 0;
  UndoEntry* old = &ring.entries[oldest];
  *entry = *old;
  *old = {};
  ring.levels--;
  return 1;
}

}  // namespace

void undo_ring_setup(Terrain* t) {
  UndoRing& ring = editor_state.undo_ring;
  ring = {};
  ring.snapshot_bytes = samples(t) * (sizeof(float) + 3 + (t->normal_map ? 3 : 0));
  size_t fit = undo_budget / ring.snapshot_bytes;
  ring.capacity = fit < 1 ? 1 : fit > UNDO_RING_SIZE ? UNDO_RING_SIZE : (int)fit;
  editor_state.baseline = (float*)alloc_or_die(samples(t) * sizeof(float));
  memcpy(editor_state.baseline, t->heights, samples(t) * sizeof(float));
}

void undo_ring_free() {
  UndoRing& ring = editor_state.undo_ring;
  for (UndoEntry& entry : ring.entries) entry_release(&entry);
  ring = {};
  free(editor_state.baseline);
  editor_state.baseline = nullptr;
}

void editor_undo_push() {
  EditorState& e = editor_state;
  if (!e.undo_pending || !e.terrain) return;
  e.undo_pending = 0;
  Terrain* t = e.terrain;
  size_t n = samples(t);
  memcpy(e.baseline, t->heights, n * sizeof(float));
  UndoRing& ring = e.undo_ring;
  int target = slot(ring.next);
  if (!entry_claim(target)) return;  // no memory at all: editing goes on without undo
  UndoEntry& entry = ring.entries[target];
  memcpy(entry.heights, t->heights, n * sizeof(float));
  memcpy(entry.shading, t->shading, n * 3);
  if (entry.normals) memcpy(entry.normals, t->normal_map, n * 3);
  ring.next = slot(ring.next + 1);
  if (ring.levels < ring.capacity) ring.levels++;
}

void editor_undo_push_attempt() {
  editor_status_set("OK");
  editor_undo_push();
}

void editor_undo() {
  EditorState& e = editor_state;
  if (!e.terrain) return;
  editor_undo_push_attempt();
  UndoRing& ring = e.undo_ring;
  if (ring.levels < 2) {
    editor_status_set("No more undo levels!");
    return;
  }
  ring.levels--;
  ring.next = slot(ring.next - 1);
  const UndoEntry& entry = ring.entries[slot(ring.next - 1)];
  Terrain* t = e.terrain;
  size_t n = samples(t);
  memcpy(t->heights, entry.heights, n * sizeof(float));
  memcpy(e.baseline, entry.heights, n * sizeof(float));
  memcpy(t->shading, entry.shading, n * 3);
  if (entry.normals && t->normal_map) memcpy(t->normal_map, entry.normals, n * 3);
  t->lod_changes++;
  ground_textures_mark_dirty(t, 0, 0, t->size, t->size);
  // The ground differs from what was saved, whatever it was before.
  editor_mark_modified();
  editor_status_set("Undo!");
}
