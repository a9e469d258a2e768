// A headless physics harness for the tests and the benchmarks: the ODE world,
// a generated ground (flat, or any height function), riders placed on it,
// statues, and one race tick in the race step's order:
//   1. contacts: the ground and statues of every rider that is not
//      replayed, then every pair of those riders, fastest first;
//   2. roost from every rider, the first one served rotating with the tick;
//   3. the world step, then the contact group emptied;
//   4. ruts, when erosion is on;
//   5. every rider's physics step, in slot order, each robot (kind 2)
//      first driven by drive when it is set;
//   6. the roost particles; 7. the tick advances.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/race_state.h"
#include "physics/rider.h"

struct Shape;
struct Terrain;

struct HarnessStatue {
  Shape* shape;  // private copy, owned by the harness
  float position[3];
  float rotation[9];
  int last_contact_tick;
};

// The work of one tick split as the benchmarks report it.
struct HarnessTiming {
  double own_seconds;    // contacts, roost, ruts, rider steps
  double world_seconds;  // dWorldStep
};

struct PhysicsHarness {
  Terrain* terrain = nullptr;
  std::vector<HarnessStatue> statues;
  int world_step_failures = 0;
  bool timed = false;
  HarnessTiming timing = {0, 0};
  // Called for every robot before its physics step, as the race step
  // calls the robot driver.
  std::function<void(Rider*)> drive;

  // A ground of 2^n tiles per side at the spacing, heights from
  // height(column, row), every tile of the default surface with one kind of
  // dirt. Opens the world.
  explicit PhysicsHarness(int n = 6, float spacing = 2, std::function<float(int, int)> height = nullptr);
  // The ground of a track folder from the game's data ("@quarnridge"),
  // loaded without textures; loaded is 0 when it does not load.
  explicit PhysicsHarness(const char* track_folder);
  int loaded = 1;
  bool track_ground = false;
  ~PhysicsHarness();
  PhysicsHarness(const PhysicsHarness&) = delete;
  PhysicsHarness& operator=(const PhysicsHarness&) = delete;

  // A rider in the slot, placed as the race places riders: reset, turned
  // about the vertical by heading (0 faces -z), moved so that its frame
  // stands over (x, z) and lifted until it is clear of the ground.
  Rider* add_rider(int slot, const char* bike, float x, float z, float heading = 0, int kind = RIDER_LOCAL);
  void place(Rider* rider, float x, float z, float heading);
  void remove_rider(int slot);
  // A statue from a shape file name (see harness_shape_name).
  void add_statue(const char* shape, float x, float y, float z);

  // The start line of a loaded track: its middle and the heading that faces
  // down the start straight (from the start-line mark on the ground).
  bool start_line(float* x, float* z, float* heading, float* across_x, float* across_z) const;

  void step();
  void run(int ticks, const std::function<void(int tick)>& each = nullptr);
};

// Every body of every rider moving at the given world velocity.
void rider_set_velocity(Rider* rider, float vx, float vy, float vz);
float rider_speed(const Rider* rider);
// The frame's velocity along its own forward axis (-z), negative when it
// rolls backwards.
float rider_forward_speed(const Rider* rider);

// An order-sensitive digest of every body's pose and velocity and the
// rider's own state, for comparing two runs bit by bit.
unsigned long long rider_state_digest(const Rider* rider, unsigned long long digest);
// 1 when every body's pose and velocity is finite.
int rider_state_finite(const Rider* rider);

// The shapes the harness writes for the bikes and a test statue: a data
// name ("@generic_frame.shp", ..., "@test_block.shp").
extern const char* const HARNESS_BLOCK_SHAPE;
