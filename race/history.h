// The state history: per rider slot a ring of the last 128 state frames with
// the ticks they describe, and the replay that drives a replayed rider from
// it. The demo writer packs local riders and robots into it, the demo reader
// and the network client store the frames of replayed riders ahead of the
// clock; once per tick the race step plays every replayed slot.
//
// Valid entries run backwards from `newest` with strictly decreasing ticks
// (index 0 is followed by 127); an empty entry has tick -1 and zero bytes.
#pragma once

#include <cstdint>

#include "core/race_state.h"
#include "race/state_frame.h"

struct Rider;

enum { HISTORY_SIZE = 128 };

struct StateHistory {
  uint8_t frames[HISTORY_SIZE][STATE_FRAME_SIZE];
  int ticks[HISTORY_SIZE];  // -1: empty
  int newest;               // ring index of the newest entry
  int unwritten;            // newest entries not yet in the demo file, 0..128
};

extern StateHistory state_history[RACE_SLOTS];

// The empty state: newest 0, nothing unwritten, every tick -1, every frame 0.
void history_empty(int slot);
void history_clear_all();

// Stores 39 bytes of frame for the slot. Only a tick above the newest one
// (or any tick of at least 0 into an empty history) is kept, so ticks always
// increase; the oldest entry gives way when the ring is full.
void add_state_to_history(int slot, const uint8_t* frame, int tick);
// The newest tick stored for the slot, -1 when its history is empty.
int history_newest_tick(int slot);
// The ticks of the two entries replay would blend between at the target
// (older, newer); 0 when the history is empty.
int history_span(int slot, int target, int* older, int* newer);

// Drives the slot's rider from its history at the tick: the frames around
// it blended, velocities from the motion between them, at most 64 ticks of
// extrapolation past the newest; an empty history leaves the rider alone.
void history_play_slot(int slot, int tick);

// Frame a (older) blended toward b (newer) by t; positions extrapolate for
// t above 1, everything else stops at b. Format-4 playback copies a.
void state_frame_interpolate(uint8_t* out, const uint8_t* a, const uint8_t* b, float t);
// The rider in the target frame's state, with velocities from a to b over
// span ticks, lifted clear of the ground; a live rider is steered instead.
// version: the format of the demo being played, 5 for network replay.
void state_frame_apply(Rider* rider, const uint8_t* target, const uint8_t* a, const uint8_t* b, int span,
                       int version);
// The live correction: springs toward the target that fade in as the
// rider's activity decays, with the controls taken from the frame.
void state_frame_steer(Rider* rider, const uint8_t* target, const uint8_t* a, const uint8_t* b, int span,
                       int version);
// The gains of the live correction at an activity.
void steer_gains(float activity, float* kp, float* kd);

// The angular velocity that turns q0 into q1 in one physics step.
void rotation_to_angular_velocity(float out[3], const float q0[4], const float q1[4]);
// Row-major rotation matrix of a unit quaternion (w, x, y, z).
void state_quat_to_matrix(float out[9], float w, float x, float y, float z);
// The rotation vector about the axis that turns v into v + dv; zero when the
// axis or v's part across it has no length.
void state_vector_angle(float out[3], const float axis[3], const float v[3], const float dv[3]);
