// The trackside cameras of the track's "cameras" file and the free
// spectator camera. The file is read line by line:
//
//   addcamera x y z   a camera at (x, z), y feet above the ground, with the
//                     current field of view and automatic size, which then
//                     return to 90 and 0
//   fov f             the current field of view, |f| degrees
//   autofovsize s     the current automatic size, |s| feet
//   gate k ...        checkpoints k (0..255) seen by the next camera; the
//                     first word that is no such number ends the line
//
// Anything else is ignored.
#pragma once

struct TrackCamera {
  float x, y, z;  // y absolute
  float yaw, pitch;
  float yaw_rate, pitch_rate;  // run by the camera aiming
  float fov;                   // degrees
  float autofovsize;           // feet; 0: a fixed field of view
};

// The free spectator camera: no track's, kept for the whole run.
extern TrackCamera free_camera;

// Empties the camera list and the gate table, then reads the file (a data
// name) into them.
void cameras_read(const char* name);
// The lines of an open file, added to the list and the table as they are.
struct Stream;
void cameras_read_stream(Stream* stream);
// The camera of a checkpoint, -1 for none.
int camera_for_gate(int gate);

// The trackside camera list lives for the whole run: made at start-up,
// freed at shut-down.
void track_cameras_create();
void track_cameras_free();
int track_camera_count();
