// Fuzzes the readers of a track folder's files: the input is read in turn as
// "timing_gates", "billboards", "statues", "flaggers", "lighting" and
// "cameras" of a small level ground, and everything read must be finite and
// within its bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "files/stream.h"
#include "physics/shape.h"
#include "race/cameras.h"
#include "race/lighting.h"
#include "race/statue_grid.h"
#include "race/timing_gates.h"
#include "race/track.h"
#include "race/track_objects.h"
#include "terrain/terrain.h"

namespace {

unsigned any_texture(const char* name) { return (unsigned)strlen(name) + 1; }

void check(bool ok) {
  if (!ok) abort();
}

bool finite(const float* v, int n) {
  for (int i = 0; i < n; i++) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

void ground_make() {
  static bool made = false;
  if (made) return;
  made = true;
  Terrain* t = (Terrain*)calloc(1, sizeof(Terrain));
  terrain_set_grid(t, 6, 2);
  t->heights = (float*)calloc((size_t)t->size * t->size, sizeof(float));
  track.terrain = t;
  track.folder_name = "fuzz";
  track_assets = {any_texture, nullptr, nullptr};
}

void lists_make() {
  for (ZentVector* v : {&track.billboards, &track.sort_buffer, &track.statues, &track.flaggers}) {
    if (v->items) zent_vector_free(v);
  }
  zent_vector_init(&track.billboards, sizeof(Billboard));
  zent_vector_init(&track.sort_buffer, sizeof(int32_t));
  zent_vector_init(&track.statues, sizeof(Statue));
  zent_vector_init(&track.flaggers, sizeof(Flagger));
  track_cameras_create();
  statue_grid_rebuild();
}

void lists_free() {
  timing_gates_free();
  for (int i = 0; i < track.statues.count; i++) free(((Statue*)track.statues.items)[i].shape);
  track.statues.count = 0;
  statue_grid_free();
  lighting_free();
}

void run(void (*reader)(Stream*), const uint8_t* data, size_t size) {
  Stream* stream = stream_open_memory(data, size);
  if (!stream) return;
  reader(stream);
  stream_close(stream);
}

void check_all() {
  check(track.start_gate_count >= 0 && track.start_gate_count <= START_GATES_MAX);
  for (int i = 0; i < track.start_gate_count; i++) {
    const StartGate& g = track.start_gates[i];
    check(finite(&g.x, 4) && g.angle >= -3.1416f && g.angle <= 3.1416f);
  }
  int count = track.timing_gate_count;
  const LapLayout& lap = track.lap_layout;
  check(count >= 0 && count <= TIMING_GATES_MAX);
  check(lap.first_count >= 0 && lap.first_count <= LAP_LIST_MAX && lap.normal_count >= 0 && lap.normal_count <= LAP_LIST_MAX);
  for (int i = 0; i < count; i++) check(finite(&track.timing_gates[i].x, 7));
  for (int k = 0; k < lap.first_count + lap.normal_count; k++) {
    int e = lap.entries[k] % LAP_ENTRY_NO_SEGMENT;
    check(lap.entries[k] >= 0 && e < count);
  }
  for (int i = 0; i < track.billboards.count; i++) check(finite(&((const Billboard*)track.billboards.items)[i].x, 6));
  check(track.sort_buffer.count == 2 * track.billboards.count);
  for (int i = 0; i < track.statues.count; i++) {
    const Statue& s = ((const Statue*)track.statues.items)[i];
    check(finite(&s.x, 5) && finite(&s.orientation[0][0], 9));
  }
  for (int i = 0; i < track.flaggers.count; i++) {
    const Flagger& f = ((const Flagger*)track.flaggers.items)[i];
    for (int g : f.gates) check(g >= -1 && g <= (count > 0 ? count - 1 : -1));
  }
  const Lighting& l = track_lighting;
  check(finite(l.sun_vector, 3) && finite(l.sun_color, 3) && finite(l.ambient, 3) && finite(l.global_ambient, 3));
  check(l.near_plane >= 1.0f / 1024 && l.near_plane <= 0.875f && l.far_plane >= l.near_plane && l.far_plane <= 1048576);
  check(finite(track_sky.fog_colour, 4) && std::isfinite(track_sky.fog_density));
  for (int i = 0; i < track_sky.flares.count; i++) {
    const Flare& f = ((const Flare*)track_sky.flares.items)[i];
    check(f.element_count >= 0 && f.element_count <= FLARE_ELEMENTS_MAX && finite(f.source, 3));
    for (int e = 0; e < f.element_count; e++) check(finite(f.elements[e].offset, 6));
  }
  for (int i = 0; i < track.cameras.count; i++) check(finite(&((const TrackCamera*)track.cameras.items)[i].x, 9));
  for (int g : track.camera_for_gate) check(g >= -1 && g <= track.cameras.count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ground_make();
  lists_make();
  track_lighting = LIGHTING_DEFAULTS;
  run(timing_gates_read_stream, data, size);
  run(billboards_read, data, size);
  run(statues_read, data, size);
  run(flaggers_read, data, size);
  run(lighting_read_stream, data, size);
  for (int& g : track.camera_for_gate) g = -1;
  track.cameras.count = 0;
  run(cameras_read_stream, data, size);
  check_all();
  lists_free();
  return 0;
}
