// Thrown dirt ("roost") and ruts. A spinning or sliding wheel throws the dirt
// of the tile under it as particles from a fixed pool of 2000, each moving
// one of the track's first 2000 billboards; with erosion on, old wheel
// tracks are cut into the ground behind the bike.
#pragma once

struct Rider;
struct RoostType;
struct WheelContact;

enum { ROOST_PARTICLES = 2000 };

struct Particle {
  float position[3];
  float velocity[3];
  int billboard;  // the reserved billboard it moves
  const RoostType* type;
  Particle* next;
};

// The pool: every particle is on the active list or on the free list.
struct RoostPool {
  Particle particles[ROOST_PARTICLES];
  Particle* active;
  Particle* free;
};

extern RoostPool roost_pool;

// The pool at a race restart: nothing in flight, every particle free in pool
// order, each tied to billboard i (hidden).
void roost_pool_reset();

// 1 when a particle was free to take the dirt, else 0.
int roost_spawn(const float position[3], const float velocity[3], const RoostType* type);
// One tick of every particle in flight.
void roost_update();
// Roost from both wheels; simulated is 0 for replayed riders, whose ground
// contact is found here.
void rider_roost_emit(Rider* rider, int simulated);
void wheel_roost_emit(WheelContact* wheel, int simulated, int count_limit, float spread);

// Append a wheel's track point to the rider's ring.
void wheel_track_record(Rider* rider, const WheelContact* wheel);
// Record both wheels' tracks and cut ruts from the oldest, at most 4 a tick
// and only 10 ft behind the bike.
void rider_ruts_update(Rider* rider);
