// Fuzzes the readers of a track folder's files: the input is read in turn as
// "timing_gates", "billboards", "statues", "flaggers", "lighting", "cameras"
// and "tileinfo" of a small level ground, and everything read must be finite
// and within its bounds. Then a rider rides half a second of race steps over
// the ground, its tiles taking the properties read in turn, throwing roost
// and cutting ruts: whatever the properties, its bodies stay sound.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/race_state.h"
#include "files/stream.h"
#include "physics/build.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/roost.h"
#include "physics/setters.h"
#include "physics/shape.h"
#include "physics/world.h"
#include "platform/vector.h"
#include "race/lighting.h"
#include "race/race_restart.h"
#include "race/race_step.h"
#include "race/statue_grid.h"
#include "race/timing_gates.h"
#include "race/track.h"
#include "race/track_cameras.h"
#include "race/track_objects.h"
#include "terrain/ground_assets.h"
#include "terrain/terrain.h"
#include "terrain/tileinfo.h"

namespace {

// The added 1 keeps the id non-zero even for an empty name, so no texture counts as failed.
unsigned any_texture(const char* name) { return (unsigned)strlen(name) + 1; }

// Aborts rather than asserts, so the checks also hold in builds with NDEBUG.
void check(bool ok) {
  if (!ok) abort();
}

// Callers pass the address of a struct's first float and a count, so those fields must stay
// adjacent floats. A field moved or inserted there needs its count changed too.
bool finite(const float* v, int n) {
  for (int i = 0; i < n; i++) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

constexpr int RIDE_TICKS = 64;

// Runs once per process: the world and ground are kept for all inputs, and the later steps reset
// only what a run changes.
void ground_make() {
  static bool made = false;
  if (made) return;
  made = true;
  if (!physics_world_open()) abort();
  Terrain* t = (Terrain*)calloc(1, sizeof(Terrain));
  // The grid comes first because it sets the size that the heights are allocated by. Six levels
  // give 64 x 64 tile cells, the 1 << 12 bytes of the map.
  terrain_set_grid(t, 6, 2);
  t->heights = (float*)calloc((size_t)t->size * t->size, sizeof(float));
  t->tile_map = (uint8_t*)calloc((size_t)1 << 12, 1);
  track.terrain = t;
  track.folder_name = "fuzz";
  track_assets = {any_texture, nullptr, nullptr};
  ground_assets = {any_texture, nullptr};
  physics_world.terrain = t;
  physics_world.roost_frequency = 1000;
  physics_world.erosion = 100;
}

void tiles_read(Stream* stream) {
  Terrain* t = track.terrain;
  t->method = GROUND_TEXTURE_COPY;
  tileinfo_read(t, stream, "fuzz/tileinfo");
  // A text that yields no tile gets one default tile, since the map fill below divides by the tile
  // count.
  if (t->tile_count == 0) {
    tile_properties_default(&t->tile_properties[0]);
    t->tile_count = 1;
  }
  // Neighbouring tiles differ, so that a wheel rolls over many of them.
  for (int k = 0; k < (1 << 12); k++) t->tile_map[k] = (uint8_t)((k + k / 64) % t->tile_count);
}

// Half a second of race steps for one rider rolling across the tiles, the
// rear wheel spinning faster than it rolls.
void ride(const uint8_t* data, size_t size) {
  // One rider serves every input, so all that a ride leaves behind has to be reset before the next
  // one.
  static Rider* rider = rider_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
  Terrain* t = track.terrain;
  // Flattens the ruts of the previous ride, and the height bounds with them, so that a result
  // depends on its own input.
  memset(t->heights, 0, (size_t)t->size * t->size * sizeof(float));
  t->min_height = t->max_height = 0;
  roost_pool_reset();
  race_state.riders[0] = rider;
  race_state.kinds[0] = RIDER_LOCAL;
  race_state.tick = 0;
  rider_lift_place(rider, 100, 200, 0);
  // Contact joints left from the last ride would still act on the bodies that were just moved.
  dJointGroupEmpty(physics_world.contacts);
  rider_enable(rider);
  // Gives 10 to 73: a first byte of 200 makes 10 + 200 % 64 = 18, and an empty input 30.
  float speed = 10 + (float)(size > 0 ? data[0] % 64 : 20);
  // Every body gets the same velocity, so the bike and rider start as one piece with no strain
  // between the parts.
  for (dBodyID body : rider->body) dBodySetLinearVel(body, 0, 0, -speed);
  // Speed over radius is the rate at which the tread stands still on the ground. The rear wheel
  // gets twice that and so slips at the full riding speed.
  dBodySetAngularVel(rider->body[BODY_FRONT_WHEEL], -speed / rider->wheel[0].major_radius, 0, 0);
  dBodySetAngularVel(rider->body[BODY_REAR_WHEEL], -2 * speed / rider->wheel[1].major_radius, 0, 0);
  rider_set_throttle(rider, 1);
  for (int tick = 0; tick < RIDE_TICKS; tick++) {
    race_step();
    // Checked after each step, so a failure stops at the step that caused it.
    check(rider_bodies_sound(rider, t) != 0);
  }
  race_state.riders[0] = nullptr;
  roost_pool_reset();
}

// Releases the arrays of the previous run and starts empty ones. The element sizes given here must
// match the types that check_all and lists_free cast the items to.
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
  // Each statue owns its shape as a single block. The count then drops to zero so that nothing
  // follows the freed pointers.
  for (int i = 0; i < track.statues.count; i++) free(((Statue*)track.statues.items)[i].shape);
  track.statues.count = 0;
  statue_grid_free();
  lighting_free();
}

// Gives each reader its own stream over the whole input, so where one reader stops has no effect
// on the next.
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
  // The counts are checked before the loops below use them as bounds.
  check(count >= 0 && count <= TIMING_GATES_MAX);
  check(lap.first_count >= 0 && lap.first_count <= LAP_LIST_MAX && lap.normal_count >= 0 && lap.normal_count <= LAP_LIST_MAX);
  for (int i = 0; i < count; i++) check(finite(&track.timing_gates[i].x, 7));
  // The first lap's entries and the normal lap's lie back to back in one array, so a single loop
  // covers both.
  for (int k = 0; k < lap.first_count + lap.normal_count; k++) {
    // An entry is a gate index, with LAP_ENTRY_NO_SEGMENT added as a mark; the remainder strips
    // the mark. With no gates, any entry at all fails the check.
    int e = lap.entries[k] % LAP_ENTRY_NO_SEGMENT;
    check(lap.entries[k] >= 0 && e < count);
  }
  for (int i = 0; i < track.billboards.count; i++) check(finite(&((const Billboard*)track.billboards.items)[i].x, 6));
  // The sort buffer must hold two integers for each billboard read.
  check(track.sort_buffer.count == 2 * track.billboards.count);
  for (int i = 0; i < track.statues.count; i++) {
    const Statue& s = ((const Statue*)track.statues.items)[i];
    check(finite(&s.x, 5) && finite(&s.orientation[0][0], 9));
  }
  for (int i = 0; i < track.flaggers.count; i++) {
    const Flagger& f = ((const Flagger*)track.flaggers.items)[i];
    // -1 stands for no gate, and is the one value allowed when the track has no gates.
    for (int g : f.gates) check(g >= -1 && g <= (count > 0 ? count - 1 : -1));
  }
  const Lighting& l = track_lighting;
  check(finite(l.sun_vector, 3) && finite(l.sun_color, 3) && finite(l.ambient, 3) && finite(l.global_ambient, 3));
  // A NaN fails these comparisons too, so the planes need no separate finite check.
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

// The ground must exist before the readers run, and the tiles must be read before the ride uses
// them. The lists are checked before the ride, while they are still as the readers left them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ground_make();
  lists_make();
  // Starts from the defaults so that no lighting carries over from the previous input.
  track_lighting = LIGHTING_DEFAULTS;
  run(timing_gates_read_stream, data, size);
  run(billboards_read, data, size);
  run(statues_read, data, size);
  run(flaggers_read, data, size);
  run(lighting_read_stream, data, size);
  // Clears the cameras of the last input, which would otherwise mix into this one's checks.
  for (int& g : track.camera_for_gate) g = -1;
  track.cameras.count = 0;
  run(cameras_read_stream, data, size);
  check_all();
  run(tiles_read, data, size);
  ride(data, size);
  lists_free();
  return 0;
}
