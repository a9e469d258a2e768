// The state frame: one rider and bike at one tick packed into 39 bytes, the
// currency of replay, demo files and the network. Every multi-byte field is
// unsigned little-endian; a value over a range [lo, hi] is stored in n bits
// as floor((v - lo) / (hi - lo) * (2^n - 1)) after clamping (NaN stores lo).
//
//   0-8    frame body position x, y, z: 24 bits each over [0, W], [H, H + W],
//          [0, W] (W the terrain's world size, H its lowest height)
//   9-16   frame orientation quaternion w, x, y, z: 16 bits each over [-1, 1]
//   17     steering angle over [-pi/4, pi/4]
//   18     swingarm angle over [-T, 0]; bit 0 set in every packed frame
//   19     fork position over [-F, 0]; bit 0 reserved (written 0)
//   20-25  torso position minus frame position: 16 bits each over +-16 ft
//   26-33  torso orientation quaternion, as bytes 9-16
//   34-35  front and rear axle angles over [-pi, pi]
//   36     riding: gear (bits 0-2), foot down (bit 3), throttle * 15 (4-7);
//          crashed: 0111 in bits 0-3, the crash timer in bits 4-7
//   37-38  engine speed over [0, 32768] rpm
//
// Format-4 demos hold a 26-byte form: bytes 0-19 as above, byte 20 the rider
// along the bike's lean axis, 21-22 the axle angles, 23 the flags, 24-25 the
// engine speed. It is read, never written.
#pragma once

#include <cstdint>

struct Rider;

enum { STATE_FRAME_SIZE = 39, STATE_FRAME_SHORT_SIZE = 26 };

// Byte offsets of the fields that differ between the two forms.
enum {
  FRAME_POSITION = 0,
  FRAME_QUATERNION = 9,
  FRAME_STEER = 17,
  FRAME_SWINGARM = 18,
  FRAME_FORK = 19,
  FRAME_TORSO_OFFSET = 20,
  FRAME_TORSO_QUATERNION = 26,
  FRAME_FRONT_AXLE = 34,
  FRAME_REAR_AXLE = 35,
  FRAME_FLAGS = 36,
  FRAME_ENGINE = 37,
  SHORT_FRAME_LEAN = 20,
  SHORT_FRAME_FRONT_AXLE = 21,
  SHORT_FRAME_REAR_AXLE = 22,
  SHORT_FRAME_FLAGS = 23,
  SHORT_FRAME_ENGINE = 24,
};

// The gear field of a crashed rider's flags byte.
enum { FRAME_GEAR_CRASHED = 7, FRAME_FOOT_DOWN = 0x08 };

// The quantiser of every field, and its read-back lo + q / (2^n - 1) * (hi - lo).
// A range of zero width packs 0.
uint32_t frame_quantise(float value, float lo, float hi, int bits);
double frame_dequantise(uint32_t q, float lo, float hi, int bits);

uint32_t frame_get16(const uint8_t* p);
uint32_t frame_get24(const uint8_t* p);
void frame_put16(uint8_t* p, uint32_t value);
void frame_put24(uint8_t* p, uint32_t value);

// The frame body's position decoded against the current terrain.
void state_frame_position(const uint8_t* frame, double out[3]);
// A quaternion (w, x, y, z) at a byte offset, normalised: a frame from a file
// may hold any bytes.
void state_frame_quaternion(const uint8_t* frame, int offset, double out[4]);
void state_frame_put_quaternion(uint8_t* frame, int offset, const double q[4]);
// The flags byte and the engine field's offset of a frame of a format version.
int state_frame_flags(const uint8_t* frame, int version);
int state_frame_engine_offset(int version);
// The torso's offset from the frame body in world axes: bytes 20-25, or in
// the 26-byte form the seat moved along the lean axis, turned with the frame.
void state_frame_torso_offset(const Rider* rider, const uint8_t* frame, int version, double out[3]);

// Fills 39 bytes from the rider's current state.
void state_frame_pack(const Rider* rider, uint8_t out[STATE_FRAME_SIZE]);
// Poses all seven bodies from the frame (the 26-byte form with version 4),
// attaches or detaches the rider for the crash state and sets gear, throttle,
// crash timer and engine speed. Velocities are left alone.
void state_frame_unpack(Rider* rider, const uint8_t* frame, int version);
// The flags byte on its own: a crashed frame detaches the rider with the
// throttle shut; a riding one seats a crashed rider again without moving the
// torso from the pose it has, then takes gear and throttle.
void state_frame_apply_flags(Rider* rider, int flags);
// The rider joint attached again while the torso keeps its pose.
void rider_reattach_in_place(Rider* rider);
