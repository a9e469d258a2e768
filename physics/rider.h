// The Rider: the whole simulation record of one bike with its rider, one per
// occupied race slot. The physics reads and writes its fields directly; the
// other subsystems use the accessors here and the setters of
// physics/setters.h, with a few direct reads.
#pragma once

#include <ode/ode.h>

#include "core/robot_state.h"
#include "physics/catalogue.h"
#include "platform/vector.h"

struct Model;
struct Shape;
struct Terrain;

// Step length of the simulation and the shared speed thresholds.
constexpr float PHYSICS_STEP = 1.0f / 128;
constexpr float SLOW_SPEED = 5.0f;
constexpr float MEDIUM_SPEED = 15.0f;

enum { RIDER_BODIES = 7, RIDER_JOINTS = 6, WHEEL_TRACK_SIZE = 1024 };

// No race comes near this many gates (1000 laps of 256 are 256,256); a gate
// index from outside cannot make the array any larger.
enum { RIDER_GATES_MAX = 1 << 20 };

enum RiderBody {
  BODY_FRAME = 0,
  BODY_FRONT_WHEEL = 1,
  BODY_REAR_WHEEL = 2,
  BODY_FORK_UPPER = 3,
  BODY_FORK_LOWER = 4,
  BODY_SWINGARM = 5,
  BODY_TORSO = 6,
};

enum RiderJoint {
  JOINT_FRONT_AXLE = 0,
  JOINT_REAR_AXLE = 1,
  JOINT_STEERING = 2,
  JOINT_FORK = 3,
  JOINT_SWINGARM = 4,
  JOINT_RIDER = 5,
};

// Bits of Rider::options and Rider::options2.
enum {
  OPTION_DIRECT_STEERING_AIRBORNE = 0x01,
  OPTION_STOP_WHEELIES_CUT = 0x02,
  OPTION_STOP_WHEELIES_FRONT = 0x04,
  OPTION_FRONT_ANTILOCK = 0x08,
  OPTION_REAR_ANTILOCK = 0x10,
  OPTION_AUTO_SHIFT = 0x20,
  OPTION_AUTO_DAB = 0x40,
  OPTION_REALIGN = 0x80,
  OPTION2_ARCADE = 0x01,
};

// One wheel as a torus, and the contact it found in the last step. After a
// step without ground contact depth is exactly 0.
struct WheelContact {
  dBodyID body;
  float axle[3];  // in the wheel body's own frame
  float major_radius;
  float minor_radius;
  float contact_point[3];
  float contact_velocity[3];
  float normal[3];  // from the ground into the wheel
  float depth;
  dJointFeedback feedback;
};

struct Rider {
  BikeModel model;
  dBodyID body[RIDER_BODIES];
  dJointID joint[RIDER_JOINTS];
  dJointFeedback joint_feedback[RIDER_JOINTS];
  WheelContact wheel[2];  // front, rear
  float throttle;
  float clutch;  // 1 engaged
  float front_brake, rear_brake;
  float steer;  // positive toward the bike's right
  float dab;
  float dab_timer;
  float back_up;
  float lean;  // positive backwards
  int gear;    // 0 is first gear
  int shift_request;
  float driveline_angle;
  float engine_speed;  // rad/s
  float crank_inertia;
  float final_drive;
  float fork_hs_compression, fork_ls_compression, fork_hs_rebound, fork_ls_rebound;
  float fork_spring_rate, fork_preload, fork_oil_level;
  float shock_hs_compression, shock_ls_compression, shock_hs_rebound, shock_ls_rebound;
  float shock_spring_rate, shock_preload;
  float rider_vertical_spring, rider_vertical_damping, rider_forward_spring, rider_forward_damping;
  int gates_passed;
  ZentVector gate_times;  // int ticks, -1 for a gate not crossed
  RobotState robot;
  float total_mass;
  float roll_damping;
  float leveling;
  float roll_limit_factor;
  float roll_limit_angle;
  float steering_damping;
  float steering_strength;
  float max_steering_force;
  float direct_steering;
  float slow_damping_speed;
  float slow_damping_factor;
  float landing_damping_falloff;
  float landing_damping_factor;
  float auto_clutch_rpm;
  float front_brake_torque, rear_brake_torque;
  float max_dab_speed;
  float full_lock_speed;
  float restricted_lock_speed;
  float restricted_lock_angle;
  Model* frame_model;
  Shape* frame_shape;
  unsigned bike_texture, bike_normal_map, bike_specular_map;
  Model* fork_upper_model;
  Shape* fork_upper_shape;
  Model* fork_lower_model;
  Shape* fork_lower_shape;
  Model* swingarm_model;
  Shape* swingarm_shape;
  Model* front_wheel_model;
  Shape* front_wheel_shape;
  Model* rear_wheel_model;
  Shape* rear_wheel_shape;
  unsigned wheels_texture, wheels_normal_map, wheels_specular_map;
  Model* head_model;
  Model* body_model;
  Model* body_first_person_model;
  Shape* rider_shape;
  unsigned head_texture, head_normal_map, head_specular_map;
  unsigned body_texture, body_normal_map, body_specular_map;
  Model* side_plates_model;
  Model* front_plate_model;
  Model* rider_plate_model;
  unsigned number_plate_texture;  // owned by the rider
  char number[8];
  int slot;
  int rider_contact_tick;
  int incident;  // 0 none, 1 in this section, 2 taken into account
  float landing_damping;
  int fall_tick, landing_tick;
  int crash_timer;  // above 0 while the rider is off the bike
  int crash_count;
  float foot_position[2][3];
  float foot_velocity[2][3];
  float torso_velocity_history[4][3];  // slot = tick & 3
  int finished;
  float collision_timer;
  float turn_share;
  float activity;  // 1 live; at or below 0.25 the bodies are disabled
  float wheel_track[WHEEL_TRACK_SIZE][4];  // x, z, dx, dz
  int wheel_track_read, wheel_track_write;
  unsigned char options;
  unsigned char options2;
};

dBodyID rider_frame_body(const Rider* rider);
dBodyID rider_torso_body(const Rider* rider);
float rider_throttle(const Rider* rider);
float rider_clutch(const Rider* rider);
int rider_gear(const Rider* rider);
const char* rider_bike_name(const Rider* rider);
const char* rider_engine_class(const Rider* rider);
const char* rider_number(const Rider* rider);
// The names of the skins in use, through the texture manager; null for none.
const char* rider_body_texture_name(const Rider* rider);
const char* rider_head_texture_name(const Rider* rider);
const char* rider_bike_texture_name(const Rider* rider);
const char* rider_wheels_texture_name(const Rider* rider);
// The timing of a rider (the rules are the race's, race/laps.h). Gate k is
// the rider's k-th gate of the race, counted from 0.
int rider_gates_passed(const Rider* rider);
// The tick at which gate k was crossed; -1 out of range or not crossed.
int rider_gate_time(const Rider* rider, int k);
// Stores the tick of gate k, first growing the array with -1 entries up to
// k; nothing when it cannot grow, when k < 0 or k >= RIDER_GATES_MAX.
void rider_set_gate_time(Rider* rider, int k, int tick);
// Back to k gates passed (k < 0 counts as 0): later gate times dropped, the
// incident cleared, the finished flag cleared when going back.
void rider_truncate_gates(Rider* rider, int k);
// Completed laps: 0 without timing or within the first lap.
int rider_lap_and_gate(const Rider* rider);
// Seconds of completed lap j (lap 1 from the gate drop); j < 0 the last
// completed lap. 0 without timing, for j = 0, for a lap not completed and
// when a gate of it is missing.
float rider_lap_time(const Rider* rider, int j);
int rider_has_incident(const Rider* rider);
// 1 once the rider has completed the race behind a leader who has finished;
// latched in the record.
int rider_finished(Rider* rider);

// What no ride reaches: a body this far (ft) beyond the ground's square or
// its height range, this fast (ft/s, 680 mph) or spinning this fast (rad/s,
// 19,000 rpm), or pushed by a force (lbf) or torque (lbf·ft) this large.
constexpr double RIDER_SOUND_REACH = 10000;
constexpr double RIDER_SOUND_SPEED = 1000;
constexpr double RIDER_SOUND_SPIN = 2000;
constexpr double RIDER_SOUND_FORCE = 1e6;
// 1 when every body of the rider holds finite numbers within those bounds,
// so that a world step can take it; ground is the ground it rides on.
int rider_bodies_sound(const Rider* rider, const Terrain* ground);
