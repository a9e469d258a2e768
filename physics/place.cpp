/*
 * Poses a rider's seven bodies, clears its record and switches the bodies between live and
 * resting. A reset puts each body at its model point, zeroes the state, then seats the torso; a
 * turn and a move can follow, in that order, because the turn is about the world origin. The
 * switching functions share the activity value: above 0.25 the bodies are enabled, from 0.25 down
 * they are disabled. On the way back to life they empty the force accumulators and refill the
 * torso history before enabling.
 */
#include "physics/place.h"

#include <cstring>

#include "physics/rider.h"

namespace {

// The accumulators are zeroed along with the velocities, since a force left over from before the
// move would otherwise act in the next step.
void body_place(dBodyID body, const float* point) {
  dBodySetPosition(body, point[0], point[1], point[2]);
  dMatrix3 identity;
  dRSetIdentity(identity);
  dBodySetRotation(body, identity);
  dBodySetLinearVel(body, 0, 0, 0);
  dBodySetAngularVel(body, 0, 0, 0);
  dBodySetForce(body, 0, 0, 0);
  dBodySetTorque(body, 0, 0, 0);
}

// No step uses up what is added to a disabled body, so without this the sum would act all at once
// when the body is enabled.
void bodies_rest(Rider* rider) {
  for (int i = 0; i < RIDER_BODIES; i++) {
    dBodySetForce(rider->body[i], 0, 0, 0);
    dBodySetTorque(rider->body[i], 0, 0, 0);
  }
}

void bodies_enable(Rider* rider, int enable) {
  for (int i = 0; i < RIDER_BODIES; i++) {
    if (enable)
      dBodyEnable(rider->body[i]);
    else
      dBodyDisable(rider->body[i]);
  }
}

// A rider coming back to life after a rest has no torso history of its own;
// the old one would read as a violent acceleration and throw the rider off.
void history_refill(Rider* rider) {
  // All four slots get the present velocity, so differences between slots are zero whichever slot
  // the tick selects next.
  const dReal* v = dBodyGetLinearVel(rider->body[BODY_TORSO]);
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) rider->torso_velocity_history[i][k] = (float)v[k];
}

}  // namespace

void rider_place_bodies(Rider* rider) {
  const BikeModel& m = rider->model;
  body_place(rider->body[BODY_FORK_UPPER], m.steering_head);
  body_place(rider->body[BODY_FORK_LOWER], m.steering_base);
  body_place(rider->body[BODY_SWINGARM], m.swingarm_position);
  body_place(rider->body[BODY_FRAME], m.frame_origin);
  body_place(rider->body[BODY_FRONT_WHEEL], m.front_axle);
  body_place(rider->body[BODY_REAR_WHEEL], m.rear_axle);
  body_place(rider->body[BODY_TORSO], m.seat_point);
}

void rider_seat(Rider* rider) {
  const BikeModel& m = rider->model;
  dBodyID frame = rider->body[BODY_FRAME];
  dBodyID torso = rider->body[BODY_TORSO];
  dVector3 seat;
  // The seat is taken as an offset from the frame's origin and carried through the frame's present
  // pose. For an unturned frame at frame_origin this gives seat_point itself; for a moved or
  // leaning one the seat follows. The torso's velocity is left as it was.
  dBodyGetRelPointPos(frame, m.seat_point[0] - m.frame_origin[0], m.seat_point[1] - m.frame_origin[1],
                      m.seat_point[2] - m.frame_origin[2], seat);
  dBodySetPosition(torso, seat[0], seat[1], seat[2]);
  dBodySetRotation(torso, dBodyGetRotation(frame));
  dJointAttach(rider->joint[JOINT_RIDER], torso, frame);
}

void rider_reset_pose(Rider* rider) {
  rider_place_bodies(rider);
  rider->gear = 0;
  rider->shift_request = 0;
  rider->gates_passed = 0;
  // Only the count is reset, here and for the robot's vectors below; the storage stays for reuse.
  rider->gate_times.count = 0;
  RobotState& robot = rider->robot;
  robot.sample_buffers[0].count = 0;
  robot.sample_buffers[1].count = 0;
  robot.path.count = 0;
  robot.cancelled = 0;
  robot.next_segment = 0;
  robot.point = 0;
  robot.point_tick = 0;
  robot.recovery = 0;
  robot.personality = 0;
  robot.launch_time = 0;
  robot.throttle_memory = 0;
  // At 128 ticks per second this lies about 7,800 s before tick 0.
  robot.slowdown_tick = -1000000;
  memset(robot.line_ids, 0, sizeof robot.line_ids);
  rider->throttle = 0;
  rider->clutch = 0;
  rider->front_brake = 0;
  rider->rear_brake = 0;
  rider->steer = 0;
  rider->dab = 0;
  rider->dab_timer = 0;
  rider->back_up = 0;
  rider->lean = 0;
  rider->driveline_angle = 0;
  rider->engine_speed = 0;
  memset(rider->foot_position, 0, sizeof rider->foot_position);
  memset(rider->foot_velocity, 0, sizeof rider->foot_velocity);
  // Matches no tick from 0 up. With 0 here, a touch at tick 0 would look to riders_collide like a
  // second one and get forces instead of joints.
  rider->rider_contact_tick = -1;
  rider->incident = 0;
  rider->finished = 0;
  rider->fall_tick = 0;
  // So that the first ground contact after placing counts as a landing.
  rider->landing_tick = -1000000;
  rider->crash_timer = 0;
  rider->crash_count = 0;
  rider->collision_timer = 0;
  rider->turn_share = 0;
  rider->landing_damping = 1;
  rider->activity = 1;
  memset(rider->torso_velocity_history, 0, sizeof rider->torso_velocity_history);
  // The torso already stands at the seat point, so what this adds is the attached rider joint.
  rider_seat(rider);
  for (int i = 0; i < RIDER_JOINTS; i++) memset(&rider->joint_feedback[i], 0, sizeof(dJointFeedback));
  memset(rider->wheel_track, 0, sizeof rider->wheel_track);
  rider->wheel_track_read = 0;
  rider->wheel_track_write = 0;
}

// The same offset for each body keeps their relative poses, so the joints are not strained.
void rider_translate(Rider* rider, float dx, float dy, float dz) {
  for (int i = 0; i < RIDER_BODIES; i++) {
    const dReal* p = dBodyGetPosition(rider->body[i]);
    dBodySetPosition(rider->body[i], p[0] + dx, p[1] + dy, p[2] + dz);
  }
}

// The rotation is set, not combined with the present one, so it suits bodies with identity
// rotation. Positions swing about the world origin: a quarter turn about y takes (10, 0, 0) to (0,
// 0, -10), and a rider already moved far out would be swung just as far.
void rider_rotate(Rider* rider, float ax, float ay, float az, float angle) {
  dMatrix3 r;
  dRFromAxisAndAngle(r, ax, ay, az, angle);
  for (int i = 0; i < RIDER_BODIES; i++) {
    dBodyID body = rider->body[i];
    dBodySetRotation(body, r);
    const dReal* p = dBodyGetPosition(body);
    dVector3 q;
    dMultiply0_331(q, r, p);
    dBodySetPosition(body, q[0], q[1], q[2]);
  }
}

// A rider with activity above 0.25 keeps its gathered forces and its history; only one coming out
// of rest has them replaced.
void rider_enable(Rider* rider) {
  if (rider->activity <= 0.25f) {
    bodies_rest(rider);
    history_refill(rider);
  }
  rider->activity = 1;
  bodies_enable(rider, 1);
}

// Forces gathered by a live rider stay in the accumulators here; waking from activity 0 clears
// them.
void rider_freeze(Rider* rider) {
  if (rider->activity <= 0.25f) bodies_rest(rider);
  rider->activity = 0;
  bodies_enable(rider, 0);
}

// At 0 the rider goes fully live. Above 0.25 nothing changes, so lasting contact does not prolong
// the live time. In between it is held at 0.25 with its bodies disabled, so it must first go 32
// steps without contact, down to 0, before a touch wakes it again.
void rider_wake_on_contact(Rider* rider) {
  if (rider->activity == 0) {
    bodies_rest(rider);
    history_refill(rider);
    rider->activity = 1;
    bodies_enable(rider, 1);
  } else if (rider->activity > 0.25f) {
    return;
  } else {
    bodies_rest(rider);
    rider->activity = 0.25f;
    bodies_enable(rider, 0);
  }
}

void rider_activity_decay(Rider* rider) {
  if (rider->activity <= 0) return;
  if (rider->activity <= 0.25f) bodies_rest(rider);
  // The step is 1/128, so a rider woken at 1 reaches 0.25 after 96 steps, where its bodies are
  // disabled, and 0 after 32 more.
  float a = rider->activity - PHYSICS_STEP;
  if (a < 0) {
    rider->activity = 0;
    bodies_enable(rider, 0);
  } else if (a > 1) {
    rider->activity = 1;
    bodies_enable(rider, 1);
  } else {
    rider->activity = a;
    bodies_enable(rider, a > 0.25f);
  }
}
