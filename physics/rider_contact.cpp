/*
 * Finds which parts of a rider touch a posed shape and applies the consequences. Statues and other
 * riders go through the same part-by-part test, which returns a bit mask; a rider-to-rider
 * collision runs it once for each shape of A against the whole of B. A hard statue hit can throw
 * the rider off, and front-end hits between riders raise collision timers. The rider's last
 * contact tick, shared by its collisions within a tick, decides whether contacts become joints or
 * forces.
 */
#include "physics/rider_contact.h"

#include <cmath>

#include "core/race_state.h"
#include "physics/crash.h"
#include "physics/rider.h"
#include "physics/shape.h"
#include "physics/shape_contact.h"
#include "physics/shape_ground.h"

namespace {

// Squared to spare the root, so callers compare with squares: 100 stands for 10 ft/s and 25 for 5
// ft/s.
float frame_speed2(const Rider* rider) {
  const dReal* v = dBodyGetLinearVel(rider->body[BODY_FRAME]);
  return (float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A hit with the front end at speed upsets the stability assist for a while.
void hit_timer(Rider* rider, float at_least) {
  // The timer is only ever raised: a running 256 is not cut to 192 by a later hit.
  if (frame_speed2(rider) >= 100 && rider->collision_timer < at_least) rider->collision_timer = at_least;
}

// How far any part of the rider reaches from the frame's centre.
float rider_reach(const Rider* rider, const float frame[3]) {
  // Must follow the order of RiderBody, because the same index picks the shape and its body.
  const Shape* shapes[RIDER_BODIES] = {rider->frame_shape,      rider->front_wheel_shape, rider->rear_wheel_shape,
                                       rider->fork_upper_shape, rider->fork_lower_shape,  rider->swingarm_shape,
                                       rider->rider_shape};
  float reach = 0;
  for (int i = 0; i < RIDER_BODIES; i++) {
    float radius = shapes[i] ? shapes[i]->bounding_radius : 0;
    // A wheel is also tested as a torus, so the larger of the two radii counts. With a shape
    // radius of 1.0 and a torus of 0.9 + 0.2, it is 1.1.
    if (i == BODY_FRONT_WHEEL || i == BODY_REAR_WHEEL) {
      const WheelContact& w = rider->wheel[i == BODY_FRONT_WHEEL ? 0 : 1];
      if (w.major_radius + w.minor_radius > radius) radius = w.major_radius + w.minor_radius;
    }
    const dReal* p = dBodyGetPosition(rider->body[i]);
    float d[3] = {(float)p[0] - frame[0], (float)p[1] - frame[1], (float)p[2] - frame[2]};
    // Distance to the body plus its radius bounds the part's farthest point: a body 2.5 ft away
    // with radius 1.1 reaches 3.6 ft. A part without a shape still counts with its body's
    // position.
    float r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + radius;
    if (r > reach) reach = r;
  }
  return reach;
}

// No part of one rider can reach any part of the other: every part test
// would be rejected by its own bounding spheres.
bool riders_apart(const Rider* a, const Rider* b) {
  const dReal* pa = dBodyGetPosition(a->body[BODY_FRAME]);
  const dReal* pb = dBodyGetPosition(b->body[BODY_FRAME]);
  float fa[3] = {(float)pa[0], (float)pa[1], (float)pa[2]};
  float fb[3] = {(float)pb[0], (float)pb[1], (float)pb[2]};
  float d[3] = {fb[0] - fa[0], fb[1] - fa[1], fb[2] - fa[2]};
  // The small margin absorbs float rounding, so a pair that barely touches still gets the full
  // test.
  float reach = rider_reach(a, fa) + rider_reach(b, fb) + 0.01f;
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] >= reach * reach;
}

}  // namespace

int rider_shape_parts_contacts(Rider* rider, Shape* shape, dBodyID body, const float position[3],
                               const float rotation[9], int mode, int front_detect_only) {
  // Detecting parts still set their bits, so the caller learns of the touch even where the front
  // end gets no response.
  int front_mode = front_detect_only ? CONTACT_DETECT : mode;
  int bits = 0;
  // The wheels are tested through their torus records, not their shapes, so they need no entry in
  // the table below.
  if (shape_wheel_contacts(shape, body, position, rotation, &rider->wheel[0], front_mode)) bits |= PART_FRONT_WHEEL;
  if (shape_wheel_contacts(shape, body, position, rotation, &rider->wheel[1], mode)) bits |= PART_REAR_WHEEL;
  struct Part {
    Shape* shape;
    int body;
    int bit;
    int mode;
  } parts[5] = {
      {rider->frame_shape, BODY_FRAME, PART_FRAME, mode},
      {rider->fork_upper_shape, BODY_FORK_UPPER, PART_FORK_UPPER, front_mode},
      {rider->fork_lower_shape, BODY_FORK_LOWER, PART_FORK_LOWER, front_mode},
      {rider->swingarm_shape, BODY_SWINGARM, PART_SWINGARM, mode},
      {rider->rider_shape, BODY_TORSO, PART_RIDER, mode},
  };
  for (const Part& part : parts) {
    if (!part.shape) continue;
    float p[3], r[9];
    dBodyID b = rider->body[part.body];
    body_pose(b, p, r);
    if (shape_shape_contacts(part.shape, b, p, r, shape, body, position, rotation, part.mode)) bits |= part.bit;
  }
  return bits;
}

int rider_statue_collide(Rider* rider, Shape* shape, dBodyID body, const float position[3], const float rotation[9]) {
  int bits = rider_shape_parts_contacts(rider, shape, body, position, rotation, CONTACT_JOINT, 0);
  if ((bits & PART_RIDER) && rider->crash_timer == 0) {
    const dReal* t = dBodyGetLinearVel(rider->body[BODY_TORSO]);
    float v[3] = {(float)t[0], (float)t[1], (float)t[2]};
    // A moving statue counts by relative velocity: a torso at 30 ft/s meeting a body that moves
    // along at 15 gives 225, below the limit of 400 (20 ft/s), while a fixed statue gives 900 and
    // throws the rider off. A negative collision_timer rules the throw-off out.
    if (body) {
      const dReal* s = dBodyGetLinearVel(body);
      for (int k = 0; k < 3; k++) v[k] -= (float)s[k];
    }
    if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 400 && rider->crash_timer < 1 && rider->collision_timer >= 0)
      rider_throw_off(rider);
  }
  return bits;
}

int riders_collide(Rider* a, Rider* b, int front_detect_only) {
  if (riders_apart(a, b)) return 0;
  int tick = race_state.tick;
  // Chosen once, before the ticks are stamped below, so all parts of this pair share one mode. If
  // either rider has already touched another in this tick, the pair gets forces.
  int mode = a->rider_contact_tick == tick || b->rider_contact_tick == tick ? CONTACT_FORCE : CONTACT_JOINT;
  struct Part {
    Shape* shape;
    int body;
    int bit;
    // Passed on for B's front wheel and fork. A's own front parts carry 0, so front against front
    // still responds; with front_detect_only, B's front end only detects A's remaining parts.
    int detect_only;
  } parts[7] = {
      {a->front_wheel_shape, BODY_FRONT_WHEEL, PART_FRONT_WHEEL, 0},
      {a->rear_wheel_shape, BODY_REAR_WHEEL, PART_REAR_WHEEL, front_detect_only},
      {a->frame_shape, BODY_FRAME, PART_FRAME, front_detect_only},
      {a->fork_upper_shape, BODY_FORK_UPPER, PART_FORK_UPPER, 0},
      {a->fork_lower_shape, BODY_FORK_LOWER, PART_FORK_LOWER, 0},
      {a->swingarm_shape, BODY_SWINGARM, PART_SWINGARM, front_detect_only},
      {a->rider_shape, BODY_TORSO, PART_RIDER, front_detect_only},
  };
  int u = 0, v = 0;
  for (const Part& part : parts) {
    if (!part.shape) continue;
    float p[3], r[9];
    dBodyID body = a->body[part.body];
    body_pose(body, p, r);
    // The returned bits name parts of B and gather in u; v gathers the parts of A that touched
    // something.
    int touched = rider_shape_parts_contacts(b, part.shape, body, p, r, mode, part.detect_only);
    u |= touched;
    if (touched) v |= part.bit;
  }
  if (!u) return 0;
  const int front_end = PART_FRONT_WHEEL | PART_FORK_LOWER;
  // Needs the same front part, wheel or lower fork, touched on both riders. The masks are sums
  // over all part pairs, so the two need not have touched each other.
  if (v & u & front_end) {
    // Head on.
    hit_timer(a, 192);
    hit_timer(b, 192);
  } else if ((v & front_end) && b->crash_timer <= 0) {
    // A's front end ran into B, so A gets the timer. A at 12 ft/s and B at 6 pass both limits (144
    // against 100, 36 against 25); a B standing still leaves A's timer alone. The next branch
    // mirrors this.
    if ((int)frame_speed2(b) >= 25) hit_timer(a, 256);
  } else if ((u & front_end) && a->crash_timer <= 0) {
    if ((int)frame_speed2(a) >= 25) hit_timer(b, 256);
  }
  // Stamped on both, even for touches only detected: if A meets B and then B meets C in the same
  // tick, the second pair gets forces.
  a->rider_contact_tick = tick;
  b->rider_contact_tick = tick;
  for (int i = 0; i < 4; i++) {
    a->robot.line_ids[i] = 0;
    b->robot.line_ids[i] = 0;
  }
  return u;
}

// Returns an empty part mask, the same answer as a pass that touched nothing.
int rider_contacts_none(Rider* rider) {
  (void)rider;
  return 0;
}
