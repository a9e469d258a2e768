/*
 * Turns wheel contact with the ground into flying particles and into ruts in the terrain.
 * rider_roost_emit picks a count limit from the roost density, wheel_roost_emit looks up the tile
 * under the contact, and splash or dirt work out the motion handed to roost_spawn. roost_update
 * flies the active particles and gives landed ones back to the free list, which roost_pool_reset
 * must have filled first. Ruts take a separate path: wheel slip is queued in the rider's ring and
 * cut into the terrain once the bike has moved away.
 */
#include "physics/roost.h"

#include <cmath>
#include <cstring>

#include "core/race_state.h"
#include "core/track.h"
#include "files/util.h"
#include "physics/rider.h"
#include "physics/wheel_ground.h"
#include "physics/world.h"
#include "terrain/deform.h"
#include "terrain/terrain.h"

// Starts zeroed with both lists null, so roost_spawn returns 0 until roost_pool_reset has linked
// the particles.
RoostPool roost_pool;

namespace {

constexpr float PI = 3.14159265358979323846f;

float clampf(float v, float lo, float hi) {
  // The negated test also catches NaN, which becomes lo.
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// Uniform in [0, 1) from the low 24 bits, and from the low 31 bits.
float random24() { return (float)(rand_next() & 0xffffff) * (1.0f / 16777216); }
float random31() { return (float)(rand_next() & 0x7fffffff) * (1.0f / 2147483648.0f); }

// Null when the track has fewer billboards than the pool has particles. Such a particle still
// flies and lands, but nothing is drawn for it, so callers must test the result.
Billboard* particle_billboard(const Particle* p) {
  if (p->billboard < 0 || p->billboard >= track.billboards.count) return nullptr;
  return &((Billboard*)track.billboards.items)[p->billboard];
}

float length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void body_point_velocity(dBodyID body, const float p[3], float out[3]) {
  dVector3 v;
  dBodyGetPointVel(body, p[0], p[1], p[2], v);
  for (int k = 0; k < 3; k++) out[k] = (float)v[k];
}

// p turned about the axis through centre by angle (Rodrigues).
void rotate_about(float out[3], const float centre[3], const float axis[3], float angle, const float p[3]) {
  // The axis may have any length but zero, since it is normalised here.
  float a = length3(axis);
  float u[3] = {axis[0] / a, axis[1] / a, axis[2] / a};
  float v[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
  float c = std::cos(angle), s = std::sin(angle);
  float d = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  float x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  for (int k = 0; k < 3; k++) out[k] = centre[k] + v[k] * c + x[k] * s + u[k] * d * (1 - c);
}

// How many of a roost type's count a wheel throws this tick.
int throw_count(const RoostType* type, int limit) {
  // The fraction becomes a chance of one more: a count of 2.3 gives 2, and 3 in about 30% of the
  // calls, so the average holds over many ticks. The limit is applied last and can cut off the
  // extra one.
  float whole = std::floor(type->count);
  int n = (int)whole;
  if (random31() < type->count - whole) n++;
  return n < limit ? n : limit;
}

// Throws n particles up and to both sides of the direction of travel. The velocity's part along
// the normal is removed first, so only speed along the ground, l, drives the splash.
void splash(const RoostType* type, const WheelContact* wheel, const float V[3], int n) {
  const float* N = wheel->normal;
  float vn = V[0] * N[0] + V[1] * N[1] + V[2] * N[2];
  float along[3] = {V[0] - N[0] * vn, V[1] - N[1] * vn, V[2] - N[2] * vn};
  float l = length3(along);
  if (!(l > 0)) return;  // no speed along the ground: no direction to splash in
  float t[3] = {along[0] / l, along[1] / l, along[2] / l};
  // N x t is the sideways direction in the ground plane. N + e and N - e have length sqrt(2), so
  // the factor 0.7071 makes both throw directions 45 degrees off the ground with speed l.
  float e[3] = {N[1] * t[2] - N[2] * t[1], N[2] * t[0] - N[0] * t[2], N[0] * t[1] - N[1] * t[0]};
  float d[2][3];
  for (int k = 0; k < 3; k++) {
    d[0][k] = (N[k] + e[k]) * l * 0.70710677f;
    d[1][k] = (N[k] - e[k]) * l * 0.70710677f;
  }
  for (int j = 0; j < n; j++) {
    // Neighbouring particles take opposite sides, and the tick flips which side goes first, so a
    // single particle per tick still alternates.
    const float* dj = d[(race_state.tick ^ j) & 1];
    float position[3], velocity[3];
    // Starts are staggered over one step of travel: with n = 4 they lie 0, 1/4, 1/2 and 3/4 of a
    // step ahead, which avoids a clump at the contact point.
    for (int k = 0; k < 3; k++) position[k] = wheel->contact_point[k] + dj[k] * PHYSICS_STEP * (float)j / (float)n;
    float r[3] = {random24() - 0.5f, random24() - 0.5f, random24() - 0.5f};
    // One random scale per particle covers direction and jitter alike, so speeds run from nothing
    // up to vscale times the full throw.
    float scale = type->vscale * random31();
    for (int k = 0; k < 3; k++) velocity[k] = (dj[k] + type->randomize * r[k]) * scale;
    roost_spawn(position, velocity, type);
  }
}

// Throws n particles from points on the wheel, each with the velocity the spinning body has at
// that point. The slip of the contact decides whether there is a throw at all, and how wide an arc
// the points come from.
void dirt(const RoostType* type, const WheelContact* wheel, const float V[3], const float omega[3],
          const float axle[3], const float centre[3], float spread, int n) {
  const float* v = wheel->contact_velocity;
  if (length3(v) < type->slip_threshold) return;
  float angle;
  // A contact point that moves against the bike's travel means the wheel spins faster than it
  // rolls, and only then does the arc depend on the spin rate.
  if (V[0] * v[0] + V[1] * v[1] + V[2] * v[2] >= 0) {
    angle = PI / 64;  // the contact moves with the bike: skidding
  } else {
    float spin2 = omega[0] * omega[0] + omega[1] * omega[1] + omega[2] * omega[2];
    // The blend runs over squared rates, which saves a root but is not linear in speed: with slow
    // 10 and fast 20, a spin of 15 gives (225 - 100) / 300 = 0.42, not 0.5.
    float lo = type->slow_speed * type->slow_speed, hi = type->fast_speed * type->fast_speed;
    // Equal slow and fast spin rates leave no range: the wheel counts as fast
    // once it spins at that rate.
    float s = hi > lo ? clampf((spin2 - lo) / (hi - lo), 0, 1) : (spin2 >= hi ? 1.0f : 0.0f);
    angle = type->slow_angle + (type->fast_angle - type->slow_angle) * s;
    if (angle > spread) angle = spread;
  }
  for (int j = 0; j < n; j++) {
    float theta = random24() * angle;
    float p[3];
    // Each start is the contact point turned back round the axle by a random part of the arc, so
    // it stays at the contact's distance from the axle.
    rotate_about(p, centre, axle, -theta, wheel->contact_point);
    float q[3];
    body_point_velocity(wheel->body, p, q);
    float position[3], velocity[3];
    for (int k = 0; k < 3; k++) position[k] = p[k] + q[k] * PHYSICS_STEP * (float)j / (float)n;
    float r[3] = {random24() - 0.5f, random24() - 0.5f, random24() - 0.5f};
    for (int k = 0; k < 3; k++) velocity[k] = (q[k] + type->randomize * r[k]) * type->vscale;
    roost_spawn(position, velocity, type);
  }
}

}  // namespace

void roost_pool_reset() {
  roost_pool.active = nullptr;
  roost_pool.free = nullptr;
  // Runs backwards because each particle is pushed on the front of the free list; particle 0 ends
  // up first.
  for (int i = ROOST_PARTICLES - 1; i >= 0; i--) {
    Particle* p = &roost_pool.particles[i];
    p->billboard = i;
    p->next = roost_pool.free;
    roost_pool.free = p;
    if (Billboard* b = particle_billboard(p)) b->texture = 0;
  }
}

// Moves the head of the free list to the head of the active list. With no free particle the dirt
// is dropped and those in flight are left alone. The type is kept by pointer and read on later
// ticks, so it must outlive the particle.
int roost_spawn(const float position[3], const float velocity[3], const RoostType* type) {
  Particle* p = roost_pool.free;
  if (!p) return 0;
  roost_pool.free = p->next;
  p->type = type;
  memcpy(p->position, position, sizeof p->position);
  memcpy(p->velocity, velocity, sizeof p->velocity);
  if (Billboard* b = particle_billboard(p)) {
    b->width_factor = type->size;
    b->texture = type->texture;
    b->x = position[0];
    b->y = position[1];
    b->z = position[2];
    memcpy(b->tint, type->color, sizeof b->tint);
  }
  p->next = roost_pool.active;
  roost_pool.active = p;
  return 1;
}

void roost_update() {
  const Terrain* terrain = physics_world.terrain;
  // link points at whichever pointer leads to the current particle, the list head or the previous
  // next, so a landed one can be unlinked without tracking its predecessor.
  Particle** link = &roost_pool.active;
  while (Particle* p = *link) {
    const RoostType* type = p->type;
    // The position moves with the velocity from before this tick's drag and gravity.
    for (int k = 0; k < 3; k++) p->position[k] += p->velocity[k] * PHYSICS_STEP;
    float drag = type->drag * PHYSICS_STEP;
    for (int k = 0; k < 3; k++) p->velocity[k] -= p->velocity[k] * drag;
    p->velocity[1] -= 32 * PHYSICS_STEP;
    Billboard* b = particle_billboard(p);
    if (b) {
      b->x = p->position[0];
      b->y = p->position[1];
      b->z = p->position[2];
      b->width_factor += type->grow * PHYSICS_STEP;
      for (int k = 0; k < 4; k++) {
        // The sum is done in int and then clamped, because a byte would wrap: 250 + 10 stays at
        // 255 instead of turning into 4.
        int c = b->tint[k] + type->fade[k];
        b->tint[k] = (unsigned char)(c < 0 ? 0 : c > 255 ? 255 : c);
      }
    }
    // Only falling particles can land. Dirt starts at the contact, which may lie at or under the
    // surface, and would otherwise vanish while still rising.
    if (p->velocity[1] < 0 && p->position[1] < terrain_height(terrain, p->position[0], p->position[2])) {
      if (b) b->texture = 0;
      *link = p->next;
      // The list pointer must already have skipped p, as p->next is reused here for the free list.
      // The continue leaves link in place, since it now leads to the next particle.
      p->next = roost_pool.free;
      roost_pool.free = p;
      continue;
    }
    link = &p->next;
  }
}

void rider_roost_emit(Rider* rider, int simulated) {
  int density = physics_world.roost_frequency;
  if (density < 0) density = 0;
  // Density is in percent of one particle per roost type and wheel: 250 gives a limit of 2, and 3
  // in half of the ticks.
  int c = density / 100;
  if ((int)(rand_next() % 100) < density % 100) c++;
  if (c == 0) return;
  // The two wheels differ only in the widest arc dirt may leave from: an eighth of pi for the
  // first, a full turn for the second.
  wheel_roost_emit(&rider->wheel[0], simulated, c, PI / 8);
  wheel_roost_emit(&rider->wheel[1], simulated, c, 2 * PI);
}

void wheel_roost_emit(WheelContact* wheel, int simulated, int count_limit, float spread) {
  const Terrain* terrain = physics_world.terrain;
  // A simulated wheel arrives with its contact already filled in. For the others it is found here,
  // and a miss clears only the depth, which is what the test below reads.
  if (!simulated) {
    float point[3], normal[3], depth;
    if (wheel_terrain_depth_roost(terrain, wheel, point, normal, &depth)) {
      memcpy(wheel->contact_point, point, sizeof point);
      memcpy(wheel->normal, normal, sizeof normal);
      wheel->depth = depth;
      body_point_velocity(wheel->body, point, wheel->contact_velocity);
    } else {
      wheel->depth = 0;
    }
  }
  if (!(wheel->depth > 0)) return;
  const TileProperties* tile = ground_tile_at(terrain, wheel->contact_point[0], wheel->contact_point[2]);
  if (tile->roost[0].kind == 0) return;
  const dReal* lv = dBodyGetLinearVel(wheel->body);
  const dReal* av = dBodyGetAngularVel(wheel->body);
  const dReal* wp = dBodyGetPosition(wheel->body);
  dVector3 ax;
  dBodyVectorToWorld(wheel->body, 1, 0, 0, ax);
  float V[3], omega[3], axle[3], centre[3];
  for (int k = 0; k < 3; k++) {
    V[k] = (float)lv[k];
    omega[k] = (float)av[k];
    axle[k] = (float)ax[k];
    centre[k] = (float)wp[k];
  }
  for (int i = 0; i < TILE_ROOST_TYPES; i++) {
    const RoostType* type = &tile->roost[i];
    // The first entry of kind 0 ends the tile's list. The count limit applies to each type
    // separately.
    if (type->kind == 0) break;
    int n = throw_count(type, count_limit);
    if (type->kind == 2)
      splash(type, wheel, V, n);
    else if (type->kind == 1)
      dirt(type, wheel, V, omega, axle, centre, spread, n);
  }
}

void wheel_track_record(Rider* rider, const WheelContact* wheel) {
  if (!(wheel->depth > 0)) return;
  // One slot stays empty so that equal indices can only mean an empty ring. When it is full the
  // new point is dropped and the older ones stay.
  if ((rider->wheel_track_write + 1) % WHEEL_TRACK_SIZE == rider->wheel_track_read) return;
  const Terrain* terrain = physics_world.terrain;
  const float* e = ground_tile_at(terrain, wheel->contact_point[0], wheel->contact_point[2])->erode;
  const dReal* lv = dBodyGetLinearVel(wheel->body);
  float speed = (float)std::sqrt(lv[0] * lv[0] + lv[1] * lv[1] + lv[2] * lv[2]);
  // Slip is faded in by bike speed: with off 10 and on 30, a speed of 20 gives k = 0.5 and halves
  // the stored slip.
  float off = e[ERODE_OFF_SPEED], on = e[ERODE_ON_SPEED];
  // Equal on and off speeds leave no range: full tracks from that speed on.
  float k = on > off ? clampf((speed - off) / (on - off), 0, 1) : (speed >= on ? 1.0f : 0.0f);
  float* entry = rider->wheel_track[rider->wheel_track_write];
  entry[0] = wheel->contact_point[0];
  entry[1] = wheel->contact_point[2];
  entry[2] = k * wheel->contact_velocity[0];
  entry[3] = k * wheel->contact_velocity[2];
  float dd = entry[2] * entry[2] + entry[3] * entry[3];
  float lower = e[ERODE_LOWER];
  // The entry is already written, but it only counts once the write index moves; otherwise the
  // next call overwrites it. The 1/1024 floor keeps the stored slip above zero, which
  // rider_ruts_update relies on when it divides by its length.
  if (dd > lower * lower && dd > 1.0f / 1024) rider->wheel_track_write = (rider->wheel_track_write + 1) % WHEEL_TRACK_SIZE;
}

void rider_ruts_update(Rider* rider) {
  wheel_track_record(rider, &rider->wheel[0]);
  wheel_track_record(rider, &rider->wheel[1]);
  Terrain* terrain = physics_world.terrain;
  float amount = physics_world.erosion * (1.0f / 2048);
  const dReal* frame = dBodyGetPosition(rider->body[BODY_FRAME]);
  // Up to four points a tick against at most two recorded, so a backlog can drain. Points are
  // taken oldest first, and one that is too close to the bike holds up those behind it.
  for (int i = 0; i < 4 && rider->wheel_track_read != rider->wheel_track_write; i++) {
    const float* entry = rider->wheel_track[rider->wheel_track_read];
    float x = entry[0], z = entry[1], dx = entry[2], dz = entry[3];
    float fx = x - (float)frame[0], fz = z - (float)frame[2];
    if (fx * fx + fz * fz < 100) break;  // never under a wheel that is still on it
    const float* e = ground_tile_at(terrain, x, z)->erode;
    // Consumed before the slope test, so a refused point is not tried again.
    rider->wheel_track_read = (rider->wheel_track_read + 1) % WHEEL_TRACK_SIZE;
    float s = std::sqrt(dx * dx + dz * dz);
    float lower = e[ERODE_LOWER], upper = e[ERODE_UPPER];
    // With lower 2, upper 10 and a slip of 6, t is 0.5; a displacement of 0.4 then piles the dirt
    // 0.2 away.
    float t = upper > lower ? clampf((s - lower) / (upper - lower), 0, 1) : 1.0f;
    float m = t * e[ERODE_DISPLACEMENT];
    float x2 = x - dx / s * m, z2 = z - dz / s * m;
    // The dirt dug at the track point is piled m ft away, against the slide;
    // not up a slope steeper than the tile allows.
    if (terrain_height(terrain, x2, z2) - terrain_height(terrain, x, z) > m * e[ERODE_MAX_SLOPE]) continue;
    // Cut and pile use the same radius and opposite amounts. Both heights were compared before
    // either change.
    terrain_deform(terrain, x, z, e[ERODE_RADIUS], -amount * e[ERODE_DEPTH]);
    terrain_deform(terrain, x2, z2, e[ERODE_RADIUS], amount * e[ERODE_DEPTH]);
  }
}
