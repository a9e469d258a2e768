/*
 * Decides, from race state and the track's tables, what the flaggers show and how riders appear.
 * flaggers_animate ties most of it together: it places the start flagger, picks the finish
 * flagger's texture from the leader's lap, refreshes the incident flags on the timing gates and
 * then lets the other flaggers read them. The small functions above it work out laps, gates and
 * textures from plain counts.
 */
#include "render/frame_rules.h"

#include <algorithm>
#include <cmath>

#include "assets/texture_anim.h"
#include "core/race_state.h"
#include "net/client.h"
#include "physics/rider.h"
#include "race/track.h"
#include "render/rider_draw.h"
#include "terrain/terrain.h"

void start_flagger_frame(float t, float walk, float* u, int* texture) {
  // A starter tick of 320 is 2.5 s, so D = 2. Textures change at 2.1, 2.4 and 3 s; with a walk of
  // 4 s texture 3 lasts until 7 s, and at 5 s u is 0.5.
  float D = std::floor(float(race_state.starter_tick) / 128);
  if (walk > 0)
    *u = std::clamp((t - (D + 1)) / walk, 0.0f, 1.0f);
  else
    *u = t < D + 1 ? 0 : 1;
  *texture = t < D + 0.1f ? 0 : t < D + 0.4f ? 1 : t < D + 1 ? 2 : t < D + 1 + walk ? 3 : 4;
}

int lap_of(int g, int first, int normal) {
  if (g < first || normal <= 0) return 0;
  // With 5 gates in the first lap and 4 in a normal one, counts 5 to 8 give 1 and 9 gives 2.
  return (g - first) / normal + 1;
}

int lap_gate_headed_for(int gates_passed) {
  const LapLayout& lap = track.lap_layout;
  int index = gates_passed;
  if (index < 0) return -1;
  if (index >= lap.first_count) {
    if (lap.normal_count <= 0) return -1;
    // Entries past the first lap repeat: with 5 and 4 gates, a count of 11 uses entry 5 + 6 % 4 =
    // 7.
    index = lap.first_count + (index - lap.first_count) % lap.normal_count;
  }
  if (index >= LAP_ENTRIES_MAX) return -1;
  int gate = lap.entries[index];
  return gate >= LAP_ENTRY_NO_SEGMENT ? gate - LAP_ENTRY_NO_SEGMENT : gate;
}

int finish_flagger_texture(int lap, int laps_to_complete, int halfway_lap) {
  // The order settles ties: in a race of 2 laps with halfway at 1, lap 1 shows the last-lap
  // texture.
  if (lap >= laps_to_complete) return 3;
  if (lap == laps_to_complete - 1) return 2;
  return lap == halfway_lap ? 1 : 0;
}

float ghost_opacity(float d, float G) {
  if (!(G > 0)) return 1;
  // With G = 40 a distance of 30 gives (30 - 20) / 20 = 0.5.
  return std::clamp((d - G / 2) / (G - G / 2), 0.0f, 1.0f);
}

int rider_draw_mode(int slot, int camera_slot, int hide) {
  if (slot != camera_slot) return RIDER_DRAW_ALL;
  return hide ? RIDER_DRAW_HIDDEN : RIDER_DRAW_FIRST_PERSON;
}

int race_local_slot() {
  for (int slot = 0; slot < RACE_SLOTS; slot++)
    if (race_state.kinds[slot] == RIDER_LOCAL && race_state.riders[slot]) return slot;
  return -1;
}

void incident_flags_update() {
  // All flags are cleared before any is set, because several riders may head for one gate.
  for (int g = 0; g < track.timing_gate_count; g++) track.timing_gates[g].incident = 0;
  int local = race_local_slot();
  for (int k = 0; k < race_state.class_count; k++) {
    const ClassEntry& e = race_state.class_table[k];
    if (e.slot < 0 || e.slot >= RACE_SLOTS) continue;
    Rider* rider = race_state.riders[e.slot];
    if (!rider) continue;
    // A replayed on-line rider heard from a second ago or more may be gone.
    if (net_client.online && race_state.kinds[e.slot] == RIDER_REPLAYED && e.slot != local &&
        race_state.tick - net_client.riders[e.slot].newest_tick >= 128)
      continue;
    if (!rider_has_incident(rider)) continue;
    int gate = lap_gate_headed_for(e.gates_passed);
    // The lap entry is not checked against the track earlier, and -1 must be dropped too.
    if (gate >= 0 && gate < track.timing_gate_count) track.timing_gates[gate].incident = 1;
  }
}

namespace {

Billboard* billboard_at(int index) {
  if (index < 0 || index >= track.billboards.count) return nullptr;
  return static_cast<Billboard*>(track.billboards.items) + index;
}

// A flagger's new texture, with its animation moved over.
void flagger_texture_set(Billboard* b, unsigned texture) {
  // Without this return the animation would restart on every call and never advance.
  if (b->texture == texture) return;
  texture_anim_pause(b->texture);
  texture_anim_start(texture, race_state.tick);
  b->texture = texture;
}

}  // namespace

void flaggers_animate(const Terrain* terrain) {
  const LapLayout& lap = track.lap_layout;
  if (lap.first_count + lap.normal_count == 0) return;
  float t = float(race_state.tick) / 128;
  const StartFlagger& start = track.start_flagger;
  if (Billboard* b = billboard_at(start.billboard)) {
    float u;
    int texture;
    start_flagger_frame(t, start.walk_seconds, &u, &texture);
    b->x = start.a[0] + u * (start.b[0] - start.a[0]);
    b->z = start.a[2] + u * (start.b[2] - start.a[2]);
    // Only x and z are interpolated; the height follows the ground under the walker.
    b->y = terrain_height(terrain, b->x, b->z) + b->y_offset;
    flagger_texture_set(b, start.textures[texture]);
  }
  const FinishFlagger& finish = track.finish_flagger;
  if (Billboard* b = billboard_at(finish.billboard)) {
    // Without a classification there is no leader: the first lap.
    int leader_lap = race_state.class_count > 0
                         ? lap_of(race_state.class_table[0].gates_passed + 1, lap.first_count, lap.normal_count)
                         : 0;
    // The leader's count is taken one gate ahead, so the flag changes while the leader is still
    // heading for the gate that completes the lap.
    flagger_texture_set(b, finish.textures[finish_flagger_texture(leader_lap, race_state.laps_to_complete,
                                                                  race_state.halfway_lap)]);
  }
  incident_flags_update();
  const Flagger* flaggers = static_cast<const Flagger*>(track.flaggers.items);
  for (int i = 0; i < track.flaggers.count; i++) {
    const Flagger& f = flaggers[i];
    Billboard* b = billboard_at(f.billboard);
    if (!b) continue;
    bool waving = false;
    for (int gate : f.gates) waving |= gate >= 0 && gate < track.timing_gate_count && track.timing_gates[gate].incident;
    // Set directly, without pausing or starting an animation.
    b->texture = waving ? f.waving : f.resting;
  }
}
