/*
 * Gives replay fuzzing a world to run in and a check on the riders in it. The ground hangs on the
 * shared physics_world and stays for the life of the process, so later inputs reuse it.
 */
#include "fuzz/replay_ground.h"

#include <cmath>
#include <cstdlib>

#include "physics/rider.h"
#include "physics/world.h"
#include "terrain/terrain.h"

void replay_ground_open() {
  static bool open = false;
  if (open) return;
  open = true;
  if (!physics_world_open()) abort();
  Terrain* t = (Terrain*)calloc(1, sizeof(Terrain));
  terrain_set_grid(t, 5, 4.0f);
  size_t s = (size_t)t->size;
  t->heights = (float*)calloc(s * s, sizeof(float));
  // Heights cycle through 0, 0.25 and so on to 1.5 by i % 7, which is where min_height and
  // max_height below come from; change them together.
  for (size_t i = 0; i < s * s; i++) t->heights[i] = (float)(i % 7) * 0.25f;
  t->min_height = 0;
  t->max_height = 1.5f;
  physics_world.terrain = t;
}

void rider_check_finite(const Rider* rider) {
  for (int i = 0; i < RIDER_BODIES; i++) {
    dBodyID b = rider->body[i];
    const dReal* p = dBodyGetPosition(b);
    const dReal* q = dBodyGetQuaternion(b);
    const dReal* v = dBodyGetLinearVel(b);
    const dReal* w = dBodyGetAngularVel(b);
    const dReal* f = dBodyGetForce(b);
    const dReal* t = dBodyGetTorque(b);
    for (int k = 0; k < 3; k++)
      if (!std::isfinite(p[k]) || !std::isfinite(v[k]) || !std::isfinite(w[k]) || !std::isfinite(f[k]) ||
          !std::isfinite(t[k]))
        abort();
    double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // Negated so that a NaN, which fails every comparison, aborts as well.
    if (!(std::fabs(n - 1) < 1e-6)) abort();
  }
  if (!std::isfinite(rider->engine_speed) || !std::isfinite(rider->throttle) || !std::isfinite(rider->steer) ||
      !std::isfinite(rider->lean))
    abort();
}
