#include "robots/control.h"

#include <cmath>

#include "core/race_state.h"
#include "physics/rider.h"
#include "physics/steering.h"
#include "physics/world.h"
#include "robots/robot_math.h"
#include "terrain/terrain.h"

using namespace robot_math;

namespace {

constexpr float RPM_PER_RAD_S = 9.549296585513721f;  // 60 / 2π
constexpr float GRAVITY = 32;
// The turning radius taken for a bike that leans too little to turn.
constexpr float STRAIGHT_RADIUS = 1000000;

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float dot_xz(const float a[3], const float b[3]) { return a[0] * b[0] + a[2] * b[2]; }

void set_auto_shift(Rider* rider, bool on) {
  if (on)
    rider->options |= OPTION_AUTO_SHIFT;
  else
    rider->options &= (unsigned char)~OPTION_AUTO_SHIFT;
}

// Where along the path point i lies ahead of the bike.
float ahead_of(const Rider* rider, int i, const float P[3], const float heading[3]) {
  const LineSample* p = path_at(rider, i);
  float d[3] = {p->x - P[0], p->y - P[1], p->z - P[2]};
  return dot3(d, heading);
}

// The point at fractional index x along the path.
void path_interp(const Rider* rider, float x, float out[3]) {
  int i = (int)x;
  float f = x - (float)i;
  const LineSample* a = path_at(rider, i);
  const LineSample* b = path_at(rider, i + 1);
  out[0] = a->x + (b->x - a->x) * f;
  out[1] = a->y + (b->y - a->y) * f;
  out[2] = a->z + (b->z - a->z) * f;
}

// Whether two segments in x, z cross properly: each one's ends lie on
// opposite sides of the other's line.
bool edges_cross(const float a1[3], const float a2[3], const float b1[3], const float b2[3]) {
  auto side = [](const float p[3], const float q[3], const float r[3]) {
    return (q[0] - p[0]) * (r[2] - p[2]) - (q[2] - p[2]) * (r[0] - p[0]);
  };
  float s1 = side(a1, a2, b1), s2 = side(a1, a2, b2);
  float s3 = side(b1, b2, a1), s4 = side(b1, b2, a2);
  return ((s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0)) && ((s3 > 0 && s4 < 0) || (s3 < 0 && s4 > 0));
}

// The robot's box: 4 ft wide, from 4 ft behind to 4 + v ft ahead.
void rider_box(const Rider* rider, float out[4][3], AxisFrame* frame, float origin[3]) {
  dBodyID body = rider->body[BODY_FRAME];
  float P[3], u[3];
  body_position(body, P);
  body_velocity(body, u);
  axis_frame_from(frame, u);
  origin[0] = P[0];
  origin[1] = 0;
  origin[2] = P[2];
  robot_box_corners(out, origin, frame, -2, -4 - length3(u), 2, 4);
}

// The nearest rider whose box crosses the robot's and who lies ahead along
// both headings; null when there is none.
const Rider* obstacle_find(const Rider* rider) {
  float own[4][3], own_origin[3];
  AxisFrame own_frame;
  rider_box(rider, own, &own_frame, own_origin);
  const Rider* nearest = nullptr;
  float best = 1000000;
  for (int slot = 0; slot < RACE_SLOTS; slot++) {
    const Rider* other = race_state.riders[slot];
    if (!other || other == rider) continue;
    float box[4][3], origin[3];
    AxisFrame frame;
    rider_box(other, box, &frame, origin);
    for (int i = 0; i < 4; i++) {
      if (!edges_cross(own[i], own[(i + 1) % 4], box[i], box[(i + 1) % 4])) continue;
      float dx = origin[0] - own_origin[0], dz = origin[2] - own_origin[2];
      float d2 = dx * dx + dz * dz;
      float to_other[3] = {dx, 0, dz}, to_own[3] = {-dx, 0, -dz};
      if (d2 < best && dot3(to_other, own_frame.B) < dot3(to_own, frame.B)) {
        best = d2;
        nearest = other;
      }
      break;
    }
  }
  return nearest;
}

// The robot's current turning radius from its lean, finite for a bike that
// stands upright or stands still.
float lean_radius(float v, float G, float lean) {
  float t = std::tan(lean);
  float turn = GRAVITY * G * t;
  float v2 = v * v;
  if (!(std::fabs(turn) * STRAIGHT_RADIUS > v2)) return t < 0 ? STRAIGHT_RADIUS : -STRAIGHT_RADIUS;
  return -v2 / turn;
}

}  // namespace

void axis_frame_from(AxisFrame* frame, const float u[3]) {
  float l = length3(u);
  frame->up[0] = 0;
  frame->up[1] = 1;
  frame->up[2] = 0;
  if (!(l > 0) || !std::isfinite(l)) {
    frame->A[0] = 1, frame->A[1] = 0, frame->A[2] = 0;
    frame->B[0] = 0, frame->B[1] = 0, frame->B[2] = 1;
    return;
  }
  float n[3] = {-u[0] / l, -u[1] / l, -u[2] / l};
  frame->A[0] = n[2];
  frame->A[1] = 0;
  frame->A[2] = -n[0];
  for (int k = 0; k < 3; k++) frame->B[k] = n[k];
}

void robot_speed_control(Rider* rider, float v, float V) {
  bool off = crashed(rider);
  if (rider->wheel[1].depth > 0) {
    float m = V - 1;
    if (v < m) {
      rider->throttle = off ? 0 : 1;
      rider->front_brake = rider->rear_brake = 0;
    } else if (v < V) {
      rider->throttle = off ? 0 : clampf(1 - (v - m), 0, 1);
      rider->front_brake = rider->rear_brake = 0;
    } else {
      rider->throttle = 0;
      rider->front_brake = rider->rear_brake = clampf(v - V, 0, 1);
    }
    if (rider->gear >= 1) {
      rider->clutch = 1;
    } else {
      float rpm = rider->engine_speed * RPM_PER_RAD_S;
      rider->clutch = clampf((rpm - (rider->model.downshift_rpm - 1000)) / 1000, 0, 1);
    }
    return;
  }
  // In the air the engine and the rear brake turn the bike about its axle.
  rider->front_brake = rider->rear_brake = 0;
  rider->clutch = 1;
  float w[3];
  body_angular_local(rider->body[BODY_FRAME], w);
  float yf = (float)dBodyGetPosition(rider->body[BODY_FRONT_WHEEL])[1];
  float yr = (float)dBodyGetPosition(rider->body[BODY_REAR_WHEEL])[1];
  if ((yf < yr && w[0] < 0) || w[0] < -PI / 4) {
    rider->throttle = off ? 0 : 1;
    rider->clutch = 0.125f;
    return;
  }
  rider->throttle = 0;
  if (yf > yr + 1 && w[0] >= -PI / 8) {
    rider->clutch = 0;
    rider->rear_brake = 1;
  } else {
    rider->clutch = 0.125f;
  }
}

void robot_launch(Rider* rider, float s) {
  float a = 4 * s;
  if (a < 0) {
    set_auto_shift(rider, false);
    rider->gear = 0;
    a = 0;
  } else if (a > 1) {
    set_auto_shift(rider, true);
    a = 1;
  } else if (a >= 0.75f) {
    set_auto_shift(rider, true);
  } else {
    set_auto_shift(rider, false);
    rider->gear = 0;
  }
  bool off = crashed(rider);
  rider->throttle = off ? 0 : 1;
  rider->dab = off ? 0 : clampf(1 - a, 0, 1);
  rider->clutch = a;
  rider->front_brake = rider->rear_brake = 0;
  rider->steer = 0;
}

float robot_path_index(const Rider* rider) {
  int point = rider->robot.point;
  int count = path_count(rider);
  if (point <= 0 || count <= 0) return 0;
  if (point > count) point = count;
  dBodyID frame = rider->body[BODY_FRAME];
  float P[3], heading[3];
  body_position(frame, P);
  frame_heading(frame, heading);
  float ahead = -1;  // the last point found ahead, walking back
  for (int i = point - 1; i >= 0; i--) {
    float w = ahead_of(rider, i, P, heading);
    if (w < 0) {
      if (i == point - 1 || !(ahead > 0)) return (float)(i + 1);
      return (float)(i + 1) + clampf(-w / (ahead - w), 0, 1);
    }
    ahead = w;
  }
  float w0 = ahead_of(rider, 0, P, heading);
  float w1 = count > 1 ? ahead_of(rider, 1, P, heading) : w0;
  return w1 > 0 ? clampf(-w0 / (w1 - w0), 0, 1) : 0;
}

float robot_turn_radius(const Rider* rider, const float T[3], float a, const AxisFrame* frame) {
  float P[3];
  body_position(rider->body[BODY_FRAME], P);
  float d[3] = {T[0] - P[0], T[1] - P[1], T[2] - P[2]};
  double x = dot3(d, frame->A), z = -dot3(d, frame->B);
  if (!(z > 0)) return x < 0 ? -10.0f : 10.0f;
  // On the plane (lateral, ahead): the current circle's point nearest to
  // the target, and the target pushed twice as far again from it.
  double hx = a, hz = 0;
  double ex = hx - x, ez = hz - z;
  double e = std::sqrt(ex * ex + ez * ez);
  double qx = hx, qz = hz;
  if (e > 0) {
    qx = hx - std::fabs(a) * ex / e;
    qz = hz - std::fabs(a) * ez / e;
  }
  double X = 3 * x - 2 * qx, Z = 3 * z - 2 * qz;
  double L = X;
  if (std::fabs(L) < 1e-6) L = L < 0 ? -1e-6 : 1e-6;
  double r = (L * L + Z * Z) / (2 * L);
  if (!std::isfinite(r)) return x < 0 ? -STRAIGHT_RADIUS : STRAIGHT_RADIUS;
  return (float)r;
}

void robot_box_corners(float out[4][3], const float origin[3], const AxisFrame* frame, float a, float b, float c,
                       float d) {
  const float o[4] = {a, a, c, c}, r[4] = {b, d, d, b};
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) out[i][k] = origin[k] + o[i] * frame->A[k] + r[i] * frame->B[k];
}

float robot_follow_speed(Rider* rider, float a, const AxisFrame* frame, float v, float c, const Rider* other) {
  float tau = (float)(race_state.tick - race_state.drop_tick) * TICK;
  if (tau > 100) tau = 100;
  float w = clampf((tau - 3) / 2, 0, 1) * clampf((120 - tau) / 100, 0, 1);
  float P[3], Po[3], u[3];
  body_position(rider->body[BODY_FRAME], P);
  body_position(other->body[BODY_FRAME], Po);
  body_velocity(other->body[BODY_FRAME], u);
  float O[3] = {P[0] + a * frame->A[0], P[1] + a * frame->A[1], P[2] + a * frame->A[2]};
  float D[3] = {Po[0] - O[0], Po[1] - O[1], Po[2] - O[2]};
  float dd = dot3(D, D);
  float p[3] = {u[0], u[1], u[2]};
  if (dd > 0) {
    float s = dot3(u, D) / dd;
    for (int k = 0; k < 3; k++) p[k] = u[k] - D[k] * s;
  }
  float V = dot3(p, frame->B) < 0 ? length3(p) : 0;
  float sep[3] = {Po[0] - P[0], Po[1] - P[1], Po[2] - P[2]};
  float X = length3(sep);
  float M = 12 + 8 * w;
  if (X < M) {
    float follow = V * (1 - w / 4);
    return c < follow ? c : follow;
  }
  if (V >= c) return c;
  float t2 = (v - V) / 5;
  float gap = X + V * t2 - (v * t2 - 2.5f * t2 * t2);
  if (gap >= M) return c;
  float f = clampf((M - gap) / 3, 0, 1);
  // Slowing for another rider says nothing about the line: its test is void.
  for (int& id : rider->robot.line_ids) id = 0;
  return c + f * (V - c);
}

void robot_steer_throttle(Rider* rider) {
  RobotState& robot = rider->robot;
  int tick = race_state.tick;
  float t = race_time(tick);
  // 1. No point reached for 3 s: recovery takes over.
  if ((float)(tick - robot.point_tick) * TICK > 3) {
    robot.recovery = 3;
    return;
  }
  // 2. Where the bike is along its path.
  rider->dab = 0;
  dBodyID body = rider->body[BODY_FRAME];
  float P[3], vel[3];
  body_position(body, P);
  body_velocity(body, vel);
  float v = length3(vel);
  float pi_i = robot_path_index(rider);
  int k = (int)pi_i;
  float phi_f = pi_i - (float)k;
  int count = path_count(rider);
  if (count <= 0) return;

  // 3. The target speed from the recorded speeds either side.
  float s0 = std::fabs(path_at(rider, k)->speed), s1 = std::fabs(path_at(rider, k + 1)->speed);
  float S = s0 + (s1 - s0) * phi_f;

  // 4. The next jump, within 20 points.
  int jump = path_next_jump(rider, k);
  float tj = 1e6f;
  if (jump >= 0 && v > 0) {
    const LineSample* pk = path_at(rider, k);
    float d[3] = {P[0] - pk->x, P[1] - pk->y, P[2] - pk->z};
    tj = length3(d) / v + 0.25f * (float)(jump - k);
  }

  // 5. The bike's own state: roll rate, lean, load and the turn it is on.
  float w[3];
  body_angular_local(body, w);
  float lambda = rider_lean_angle(body);
  AxisFrame frame;
  axis_frame_from(&frame, vel);
  float load = 0;
  for (int i = 0; i < 2; i++)
    if (rider->wheel[i].depth > 0) load += (float)rider->wheel[i].feedback.f1[1];
  load /= GRAVITY * rider->total_mass;
  float G = load - 1 > 1 ? load - 1 : 1;
  if (!std::isfinite(G)) G = 1;
  float rho = PI / G;
  float r_lambda = lean_radius(v, G, lambda);

  // 6. Riders ahead.
  if (const Rider* obstacle = obstacle_find(rider)) S = robot_follow_speed(rider, r_lambda, &frame, v, S, obstacle);

  // 7. The aim point: further ahead on straights, along the take-off just
  // before a jump.
  float T[3];
  float K = 4;
  if (rider->gates_passed == 0) {
    path_interp(rider, pi_i + 4, T);
  } else {
    int j = k + 1;
    int stop = k + 7 < count ? k + 7 : count;
    for (; j < stop; j++) {
      const LineSample* p = path_at(rider, j);
      float d[3] = {p->x - P[0], 0, p->z - P[2]};
      float back = dot_xz(d, frame.B);
      if (!(back < 0 && std::fabs(dot_xz(d, frame.A)) <= -back / 8)) break;
    }
    int straight = j - (k + 1);
    float f = clampf((float)(20 - straight) / 17, 0, 1);
    K = 4 * f;
    rho *= f;
    if (tj >= 2) {
      path_interp(rider, pi_i + (straight > 4 && std::fabs(lambda) < PI / 8 ? 3.0f : 2.0f), T);
    } else {
      float h = clampf(2 * (2 - tj), 0, 1);
      const LineSample* a3 = path_at(rider, k + 3);
      const LineSample* j0 = path_at(rider, jump);
      const LineSample* j3 = path_at(rider, jump + 3);
      T[0] = a3->x + h * (P[0] + j3->x - j0->x - a3->x);
      T[1] = a3->y + h * (P[1] + j3->y - j0->y - a3->y);
      T[2] = a3->z + h * (P[2] + j3->z - j0->z - a3->z);
    }
  }

  // 8. The lean that turn needs.
  float r = robot_turn_radius(rider, T, r_lambda, &frame);
  float phi0 = std::atan2(-v * v / r, GRAVITY * G);
  float phi = phi0;

  // 9. What the ground allows: its slope across the bike and its grip,
  // along the next points and where the front wheel is heading.
  const Terrain* terrain = physics_world.terrain;
  if (terrain) {
    float fw[3], fv[3];
    body_position(rider->body[BODY_FRONT_WHEEL], fw);
    body_velocity(rider->body[BODY_FRONT_WHEEL], fv);
    for (int i = 4; i >= -1; i--) {
      float q[3];
      if (i >= 0) {
        const LineSample* p = path_at(rider, k + i);
        q[0] = p->x, q[1] = p->y, q[2] = p->z;
      } else {
        for (int c = 0; c < 3; c++) q[c] = fw[c] + 0.25f * fv[c];
      }
      float normal[3], nu[3];
      terrain_normal(terrain, q[0], q[2], normal);
      body_local_vector(body, normal, nu);
      float beta = std::atan2(nu[0], nu[1]);
      float mu = ground_tile_at(terrain, q[0], q[2])->friction[0];
      float gamma = std::atan(mu);
      if (!(gamma < 1.1780972f)) gamma = 1.1780972f;
      phi = clampf(phi, lambda - beta - gamma, lambda - beta + gamma);
    }
    if (phi != phi0) {
      float limit = std::sqrt(std::tan(std::fabs(phi)) * G * std::fabs(r) * GRAVITY);
      if (limit < S) S = limit;
      robot.slowdown_tick = tick;
    }
  }

  // 10. Slow bikes stay upright; a sliding front wheel cuts the throttle.
  const float* cv = rider->wheel[0].contact_velocity;
  float u = length3(cv);
  float sigma = clampf((16 - u) / 16, 0, 1);
  if (v < 7.5f) {
    phi = 0;
    sigma = 1;
  } else if (v < 10) {
    float k2 = clampf(0.4f * (v - 7.5f), 0, 1);
    phi *= k2;
    sigma = 1 - (1 - sigma) * k2;
  }

  // 11. Approaching a jump: full drive, the take-off speed, upright.
  if (tj < 3) {
    float h3 = clampf((3 - tj) / 2, 0, 1);
    sigma += (1 - sigma) * h3;
    float take_off = std::fabs(path_at(rider, k)->speed) + 2;
    S += ((v > take_off ? v : take_off) - S) * h3;
    float l = 1.5707964f - 1.3744469f * h3;
    phi = clampf(phi, -l, l);
    float h4 = clampf((3 - tj) / 3, 0, 1);
    rho += (0.3926991f - rho) * h4;
  }

  // 12. The wanted roll rate; righting the bike may go twice as fast.
  float e = (phi - lambda) * K;
  if ((lambda >= 0 && e < 0) || (lambda < 0 && e >= 0)) rho *= 2;
  float q = clampf(e, -rho, rho);

  // 13. The steering setup for that rate.
  rider->full_lock_speed = 1;
  rider->restricted_lock_speed = 50;
  rider->restricted_lock_angle =
      clampf((4 * clampf(std::fabs(q) / PI, 0, 1) + 1) * PI / 180, 0, PI / 4);

  // 14. Counter-steer toward the roll rate; the front wheel follows its own
  // path when it slides or flies.
  float eps = clampf(q - w[2], -0.125f, 0.125f);
  float R = 4 * (w[2] - (q - eps));
  float sigma_steer = rider_steer_toward(rider, rider_front_slip_angle(rider));
  float steer = sigma_steer;
  if (rider->wheel[0].depth > 0) steer = sigma_steer + (R - sigma_steer) * clampf((4 - u) / 4, 0, 1);
  rider->steer = clampf(steer, -1, 1);

  // 15, 16. Speed, then the throttle smoothed: it never drops by more than
  // 1/32 a tick, and climbs no faster for 0.125 s after a slowdown.
  robot_speed_control(rider, v, S);
  float theta = sigma * rider->throttle;
  if ((float)robot.slowdown_tick * TICK + 0.125f <= t)
    theta = clampf(theta, robot.throttle_memory - 1.0f / 32, 1);
  else
    theta = clampf(theta, 0, robot.throttle_memory + 1.0f / 32);
  robot.throttle_memory = theta;
  rider->throttle = crashed(rider) ? 0 : clampf(theta, 0, 1);
}

void robot_controls_settle(Rider* rider) {
  rider->throttle = clampf(rider->throttle, 0, 1);
  rider->clutch = clampf(rider->clutch, 0, 1);
  rider->front_brake = clampf(rider->front_brake, 0, 1);
  rider->rear_brake = clampf(rider->rear_brake, 0, 1);
  rider->dab = clampf(rider->dab, 0, 1);
  rider->steer = clampf(rider->steer, -1, 1);
  rider->full_lock_speed = clampf(rider->full_lock_speed, 1, 100);
  rider->restricted_lock_speed = clampf(rider->restricted_lock_speed, 1, 100);
  rider->restricted_lock_angle = clampf(rider->restricted_lock_angle, 0, PI / 4);
  rider->robot.throttle_memory = clampf(rider->robot.throttle_memory, 0, 1);
  int gears = 0;
  while (gears < BIKE_GEARS && rider->model.gear_ratio[gears] > 0) gears++;
  if (rider->gear < 0 || gears == 0) rider->gear = 0;
  if (gears > 0 && rider->gear >= gears) rider->gear = gears - 1;
}
