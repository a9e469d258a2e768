/*
 * Reads the trackside cameras and keeps for each checkpoint the index of its camera. Lines are
 * handled one by one, while the current field of view and automatic size carry over until a camera
 * uses them. Camera heights are measured from the ground, so the terrain has to be loaded first.
 */
#include "race/track_cameras.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/detail.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "race/text_lines.h"
#include "race/track.h"
#include "terrain/terrain.h"

TrackCamera free_camera = {0, 0, 0, 0, 0, 0, 0, 90, 0};

namespace {

struct CameraDefaults {
  float fov;
  float autofovsize;
};

void camera_add(float x, float y, float z, CameraDefaults* current) {
  float at[3] = {x, y, z};
  // A dropped camera does not use up the current settings; they, and the gates named for it, pass
  // to the next camera added.
  if (!floats_finite(at, 3)) {
    zent_log("Camera with a bad position dropped\n");
    return;
  }
  // The file's y is a height above the ground: over ground at 12, a y of 5 gives 17.
  TrackCamera c = {x, terrain_height(track_terrain(), x, z) + y, z, 0, 0, 0, 0, current->fov, current->autofovsize};
  zent_vector_append(&track.cameras, &c);
  *current = {90, 0};
}

// "gate" and the checkpoints that follow it, up to the first word that is
// no such number.
void gates_assign(const char* p) {
  // The count is the index the next camera will get, so gate lines stand before their camera.
  // After two cameras, "gate 4 5" gives checkpoints 4 and 5 camera 2. A later line for the same
  // checkpoint replaces the earlier one.
  int camera = track.cameras.count;
  for (;;) {
    char* end;
    errno = 0;
    long k = strtol(p, &end, 10);
    // Stops at text without digits, a number too large for a long, or one outside the table.
    if (end == p || errno || k < 0 || k >= TIMING_GATES_MAX) return;
    track.camera_for_gate[k] = camera;
    p = end;
  }
}

void camera_line(const char* line, CameraDefaults* current) {
  float v[3];
  if (text_scan(line, "addcamera %f %f %f", &v[0], &v[1], &v[2]) == 3) {
    camera_add(v[0], v[1], v[2], current);
  } else if (text_scan(line, "fov %f", &v[0]) == 1) {
    if (std::isfinite(v[0])) current->fov = std::fabs(v[0]);
  } else if (text_scan(line, "autofovsize %f", &v[0]) == 1) {
    if (std::isfinite(v[0])) current->autofovsize = std::fabs(v[0]);
  } else if (strncmp(line, "gate", 4) == 0 && line[4] && strchr(" \t\v\f", line[4])) {
    gates_assign(line + 4);
  }
}

}  // namespace

void cameras_read(const char* name) {
  track_cameras_create();
  // The list outlives a track, so it is emptied here before the file is opened; a missing file
  // then leaves no cameras.
  track.cameras.count = 0;
  Stream* stream = stream_open(name, "rb");
  if (!stream) return;
  cameras_read_stream(stream);
  stream_close(stream);
  if (detail_params.debug_level) zent_log("%d cameras found\n", track.cameras.count);
}

void cameras_read_stream(Stream* stream) {
  CameraDefaults current = {90, 0};
  char line[TEXT_LINE_SIZE];
  while (text_line_read(stream, line)) camera_line(line, &current);
}

int camera_for_gate(int gate) {
  if (gate < 0 || gate >= TIMING_GATES_MAX) return -1;
  return track.camera_for_gate[gate];
}

void track_cameras_create() {
  // The list is made only once, while the gate table is reset to -1 at each call.
  if (!track.cameras.items && !zent_vector_init(&track.cameras, sizeof(TrackCamera))) fatal_out_of_memory();
  for (int& g : track.camera_for_gate) g = -1;
}

void track_cameras_free() {
  if (track.cameras.items) zent_vector_free(&track.cameras);
  track.cameras = {nullptr, 0, 0, 0};
}

int track_camera_count() { return track.cameras.count; }
