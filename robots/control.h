// The robot's controllers: they turn its path into the rider's control
// inputs for one tick. robot_steer_throttle is the normal driver: it looks
// ahead along the path, finds the lean the turn needs and the lean the
// ground allows, limits the speed for that lean, for jumps and for riders
// ahead, counter-steers toward the wanted roll rate and sets throttle,
// brakes and clutch through robot_speed_control. robot_launch drives the
// start-gate launch. Controls go straight into the Rider.
//
// Axes: the frame's heading is -Z (its local z axis in world axes), its
// local x the pitch axis and z the roll axis. Lateral distances along A are
// positive to the rider's right.
#pragma once

struct Rider;

// The axes built from a velocity u: A lateral (n.z, 0, -n.x), up, and B
// backward n = -u / |u|; without motion A = +x and B = +z.
struct AxisFrame {
  float A[3];
  float up[3];
  float B[3];
};

void axis_frame_from(AxisFrame* frame, const float u[3]);

// Throttle, brakes and clutch toward the target speed V at speed v; in the
// air the throttle and rear brake keep the bike's pitch level.
void robot_speed_control(Rider* rider, float v, float V);
// The launch, s seconds after the launch moment: the clutch comes in over
// 0.25 s as the foot lifts, automatic shifting once it is three quarters in.
void robot_launch(Rider* rider, float s);
// The bike's fractional position along its path: one past the point behind
// it, plus how far it has gone toward the next.
float robot_path_index(const Rider* rider);
// The signed radius of the turn from the bike along its heading that
// reaches the target T, with a the signed radius it turns on now; ±10 for a
// target behind it.
float robot_turn_radius(const Rider* rider, const float T[3], float a, const AxisFrame* frame);
// The corners of a box origin + o A + r B for (o, r) = (a, b), (a, d),
// (c, d), (c, b); edge i runs from corner i to corner i + 1.
void robot_box_corners(float out[4][3], const float origin[3], const AxisFrame* frame, float a, float b, float c,
                       float d);
// The target speed c lowered for the other rider ahead: matched to its
// speed around the robot's turning centre when close, eased toward it as
// the braking distance runs out (the line's test is void then).
float robot_follow_speed(Rider* rider, float a, const AxisFrame* frame, float v, float c, const Rider* other);
// The whole per-tick driving controls along the path.
void robot_steer_throttle(Rider* rider);

// Every control a robot writes made finite and put into its range.
void robot_controls_settle(Rider* rider);
