/*
 * Loads and releases the one track held in the global record. A load makes empty object lists,
 * reads the light and the ground, then the gates and objects that stand on it, and last the map,
 * the grid and the cameras. On the way the bytes of chosen files run through one RIPEMD-160
 * context, whose result becomes the track's digest. When the ground fails to load, the lists made
 * so far are released again. Textures, models and fog are reached through a table of function
 * pointers.
 */
#include "race/track.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "assets/model_cache.h"
#include "assets/textures.h"
#include "core/app_state.h"
#include "core/detail.h"
#include "core/main_loop.h"
#include "files/ripemd160.h"
#include "files/stream.h"
#include "files/util.h"
#include "physics/shape.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "race/lighting.h"
#include "race/race_hooks.h"
#include "race/statue_grid.h"
#include "race/timing_gates.h"
#include "race/track_cameras.h"
#include "race/track_objects.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"

namespace {

// The fog goes to GL only while the game's window (and so its context) is open.
void fog_set_gl(const float colour[4], float density) {
  if (!main_loop.window) return;
  glFogi(GL_FOG_MODE, GL_EXP);
  glFogf(GL_FOG_DENSITY, density);
  glFogfv(GL_FOG_COLOR, colour);
}

void digest_stream(Ripemd160Context* digest, Stream* stream) {
  unsigned char block[1024];
  int got;
  while ((got = stream_read(stream, block, sizeof block)) > 0) ripemd160_update(digest, block, (size_t)got);
}

void digest_file(Ripemd160Context* digest, const char* name) {
  // Only the file's bytes go in. A file that does not open adds nothing, and the load goes on.
  if (Stream* stream = stream_open(name, "rb")) {
    digest_stream(digest, stream);
    stream_close(stream);
  }
}

void digest_track_file(Ripemd160Context* digest, const char* file) {
  char* name = track_file_name(file);
  digest_file(digest, name);
  free(name);
}

// Reads a track file through one of the object readers; nothing when the
// file is missing.
void objects_read(const char* file, void (*reader)(Stream*)) {
  char* name = track_file_name(file);
  Stream* stream = stream_open(name, "rb");
  free(name);
  if (!stream) return;
  reader(stream);
  stream_close(stream);
}

// Frees a list left from before, but not what its items own; the shapes of statues are freed by
// objects_free.
void vector_make(ZentVector* v, int size) {
  if (v->items) zent_vector_free(v);
  if (!zent_vector_init(v, size)) fatal_out_of_memory();
}

// Null items mark a list that is not made, so a second call is harmless.
void vector_drop(ZentVector* v) {
  if (v->items) zent_vector_free(v);
  *v = {nullptr, 0, 0, 0};
}

void memory_note(const char* after) {
  if (detail_params.debug_level) {
    zent_log("%lu bytes texture memory used after %s creation\n", (unsigned long)texture_memory_used, after);
  }
}

// The result points into the track list or is the folder itself, so the caller must not free it.
const char* display_name_of(const char* folder) {
  int i = track_list_find(folder);
  return i >= 0 ? track_list.track_names[i] : folder;
}

// What a failed load made, and what track_free frees, beside the ground.
void objects_free() {
  timing_gates_free();
  statue_grid_free();
  Statue* statues = (Statue*)track.statues.items;
  // Each statue owns its shape, so the shapes go before the list that holds the only way to them.
  for (int i = 0; i < track.statues.count; i++) free(statues[i].shape);
  lighting_free();
  vector_drop(&track.statues);
  vector_drop(&track.billboards);
  vector_drop(&track.sort_buffer);
  vector_drop(&track.flaggers);
  track.first_file_billboard = track.first_file_statue = 0;
  // -1 means no billboard, so no old index points into the emptied list.
  track.start_flagger.billboard = track.finish_flagger.billboard = -1;
  track.map_texture = 0;
}

}  // namespace

TrackAssetLoader track_assets = {texture_load, model_get, fog_set_gl};

// A null name or an empty loader slot gives 0, the value for no texture.
unsigned track_texture_load(const char* name) {
  return name && track_assets.texture_load ? track_assets.texture_load(name) : 0;
}

Model* track_model_get(const char* name) { return name && track_assets.model_get ? track_assets.model_get(name) : nullptr; }

Terrain* track_terrain() { return track.terrain ? track.terrain : &terrain_ground; }

int track_list_find(const char* folder) {
  if (!folder) return -1;
  for (int i = 0; i < track_list.count; i++)
    if (track_list.track_folders[i] && strcmp(track_list.track_folders[i], folder) == 0) return i;
  return -1;
}

char* track_file_name(const char* file) {
  const char* folder = track.folder_name ? track.folder_name : "";
  size_t a = strlen(folder), b = strlen(file);
  // The three extra bytes are the "@", the "/" and the closing zero. Folder "oval" with "map.png"
  // takes 4 + 7 + 3 = 14 bytes for "@oval/map.png".
  char* name = (char*)alloc_or_die(a + b + 3);
  name[0] = '@';
  memcpy(name + 1, folder, a);
  name[a + 1] = '/';
  memcpy(name + a + 2, file, b + 1);
  return name;
}

int track_load() {
  const char* folder = track.folder_name;
  if (!folder) return 0;
  track.display_name = display_name_of(folder);
  track.terrain = &terrain_ground;
  Ripemd160Context digest;
  ripemd160_init(&digest);
  // The lists must exist before the gates are read, because start gates already append statues.
  vector_make(&track.billboards, sizeof(Billboard));
  vector_make(&track.sort_buffer, sizeof(int32_t));
  vector_make(&track.statues, sizeof(Statue));
  vector_make(&track.flaggers, sizeof(Flagger));
  // Built over the empty list first, and again below once all the statues are in.
  statue_grid_rebuild();
  track.start_flagger = {-1, {}, {}, {}, 1};
  track.finish_flagger = {-1, {}};
  race_loading_screen("Loading track...");

  static const char* const GROUND_FILES[] = {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo"};
  // The digest depends on the order of its input: these files, then timing_gates, statues and the
  // shape files. Another order gives the same track another digest.
  for (const char* file : GROUND_FILES) digest_track_file(&digest, file);
  char* at_folder = track_file_name("");
  at_folder[strlen(at_folder) - 1] = 0;  // "@" + folder, without the "/"
  if (detail_params.debug_level) zent_log("Loading '%s'\n", at_folder);
  char* name = track_file_name("lighting");
  lighting_read(name);
  free(name);
  int method = race_hooks.ground_method ? race_hooks.ground_method() : GROUND_TEXTURE_DIRECT;
  int loaded = terrain_load(track.terrain, at_folder, method);
  free(at_folder);
  if (!loaded) {
    objects_free();
    track.folder_name = track.display_name = nullptr;
    return 0;
  }
  memory_note("hf");

  digest_track_file(&digest, "timing_gates");
  name = track_file_name("timing_gates");
  // Comes after the ground, on which the gate statues are placed, and before the statues file, so
  // that these statues are first in the list.
  timing_gates_read(name);
  free(name);
  // The particle billboards are added before any others and so hold the indices from 0 on; the
  // flaggers' billboards come after them.
  for (int i = 0; i < PARTICLE_BILLBOARDS; i++) billboard_add(0, 0, 0, 1, 1, nullptr);
  objects_read("flaggers", flaggers_read);
  memory_note("flagger");
  // These two counts mark where the objects of the billboards and statues files begin. Anything
  // below them was made by the gates, the particles or the flaggers and is no part of those files.
  track.first_file_billboard = track.billboards.count;
  track.first_file_statue = track.statues.count;
  objects_read("billboards", billboards_read);
  memory_note("billboard");
  digest_track_file(&digest, "statues");
  objects_read("statues", statues_read);
  memory_note("statue");
  name = track_file_name("map.png");
  track.map_texture = track_texture_load(name);
  free(name);
  statue_grid_rebuild();
  if (app_state.editor_enabled && race_hooks.editor_track_load) race_hooks.editor_track_load(track.terrain);
  // Has to wait until the statues are read, since the shape names come from them.
  track_digest_add_shapes(&digest);
  ripemd160_final(&digest);
  name = track_file_name("cameras");
  cameras_read(name);
  free(name);
  memcpy(track.digest, digest.digest, TRACK_DIGEST_SIZE);
  return 1;
}

void track_free() {
  zent_log("Deallocating track\n");
  // The editor's hook runs while the objects and the ground still exist.
  if (app_state.editor_enabled && race_hooks.editor_track_free) race_hooks.editor_track_free();
  objects_free();
  terrain_free(track_terrain());
  track.folder_name = track.display_name = nullptr;
  memset(track.digest, 0, sizeof track.digest);
  zent_log("Finished deallocating track\n");
}

// Statues sharing a shape feed its file once: shapes a, b, a feed a and then b. The start-gate
// statues take part, being in the same list, and statues without a shape are skipped.
void track_digest_add_shapes(Ripemd160Context* digest) {
  ZentVector seen;
  if (!zent_vector_init(&seen, sizeof(const char*))) fatal_out_of_memory();
  const Statue* statues = (const Statue*)track.statues.items;
  for (int i = 0; i < track.statues.count; i++) {
    if (!statues[i].shape) continue;
    // The list of names seen holds pointers, not copies, so the shapes must stay alive until the
    // end of the call.
    const char* name = shape_name(statues[i].shape);
    const char** known = (const char**)seen.items;
    int met = 0;
    for (int k = 0; k < seen.count && !met; k++) met = strcmp(known[k], name) == 0;
    if (met) continue;
    if (!zent_vector_append(&seen, &name)) fatal_out_of_memory();
    digest_file(digest, name);
  }
  zent_vector_free(&seen);
}
