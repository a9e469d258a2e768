/*
 * Runs riders through the game's physics without the game around it: a constructor opens the ODE
 * world and makes or loads the ground, add_rider fills race_state, and step advances everything by
 * one tick. World, riders and random seed are shared by the whole process, so only one harness may
 * be alive at a time, and its destructor takes down the riders, the world and the ground. Contact
 * joints gather in physics_world.contacts, act in one world step and are emptied before the next.
 * The helpers at the end measure riders or reduce their state to a number that two runs can
 * compare.
 */
#include "support/physics_harness.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/index.h"
#include "files/paths.h"
#include "files/util.h"
#include "physics/build.h"
#include "physics/crash.h"
#include "physics/place.h"
#include "physics/rider_contact.h"
#include "physics/roost.h"
#include "physics/shape.h"
#include "physics/step.h"
#include "physics/wheel_ground.h"
#include "physics/world.h"
#include "race/race_state.h"
#include "support/testing.h"
#include "terrain/ground_assets.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "terrain/tileinfo.h"

const char* const HARNESS_BLOCK_SHAPE = "@test_block.shp";

namespace {

// A statue for the tests: two rows of two spheres, 2 ft apart.
const char* const BLOCK_SHAPE =
    "4\n"
    "-1 0 0 1.2 0.8 25000 2500\n"
    "1 0 0 1.2 0.8 25000 2500\n"
    "-1 2 0 1.2 0.8 25000 2500\n"
    "1 2 0 1.2 0.8 25000 2500\n";

// The game's own data from the build (the stock shapes of the bikes) and a
// home folder of the test's own for the rest, for the whole process: the
// shape cache keeps what it loaded for good.
void shapes_install() {
  // The pointer doubles as the mark that the set-up is done, so only the first harness does the
  // work.
  static TempFolder* folder = nullptr;
  if (folder) return;
  folder = new TempFolder();
  std::string home = folder->path + "Velmora/";
  std::filesystem::create_directories(home);
  file_write_all(home + "test_block.shp", BLOCK_SHAPE);
  setenv("XDG_DATA_HOME", folder->path.c_str(), 1);
  setenv("VL_HOME", VELMORA_BUILD_DIR, 1);
  search_folders_reset_for_test();
  file_index_reset_for_test();
}

Terrain* ground_make(int n, float spacing, const std::function<float(int, int)>& height) {
  Terrain* t = (Terrain*)calloc(1, sizeof(Terrain));
  // Has to come first, as it sets the size that the arrays below are allocated by. calloc leaves
  // the pointers not filled here null, which ground_free can pass to free.
  terrain_set_grid(t, n, spacing);
  size_t s = (size_t)t->size;
  t->heights = (float*)calloc(s * s, sizeof(float));
  t->shading = (uint8_t*)calloc(s * s * 3, 1);
  t->shadows = (uint8_t*)calloc(s * s, 1);
  // For n = 6 this is 64 tiles per side, 4096 bytes in the map.
  size_t tiles = (size_t)1 << n;
  t->tile_map = (uint8_t*)calloc(tiles * tiles, 1);
  t->camera_cell[0] = t->camera_cell[1] = -1000000;
  // The bounds start the wrong way round, so that the first height replaces both.
  float lo = 1e30f, hi = -1e30f;
  for (size_t row = 0; row < s; row++)
    for (size_t c = 0; c < s; c++) {
      float h = height ? height((int)c, (int)row) : 0.0f;
      t->heights[row * s + c] = h;
      lo = h < lo ? h : lo;
      hi = h > hi ? h : hi;
    }
  t->min_height = lo;
  t->max_height = hi;
  // The zeroed tile map sends every tile to entry 0, so one set of properties covers the whole
  // ground.
  t->tile_count = 1;
  tile_properties_default(&t->tile_properties[0]);
  t->tile_properties[0].roost[0].kind = 1;
  return t;
}

void ground_free(Terrain* t) {
  if (!t) return;
  free(t->heights);
  free(t->shading);
  free(t->shadows);
  free(t->normal_map);
  free(t->tile_map);
  free(t->base_texture_stamps);
  free(t->shading_block_dirty);
  free(t);
}

int compare_speed(const void* a, const void* b) {
  float sa = rider_speed(*(Rider* const*)a), sb = rider_speed(*(Rider* const*)b);
  // The signs are reversed from a rising order: speed 5 against 8 gives 1, which sorts the faster
  // rider to the front.
  return sa < sb ? 1 : sa > sb ? -1 : 0;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

PhysicsHarness::PhysicsHarness(int n, float spacing, std::function<float(int, int)> height) {
  shapes_install();
  physics_world_open();
  // Every harness starts with the game's default roost and no ruts.
  physics_world.roost_frequency = 1000;
  physics_world.erosion = 0;
  terrain = ground_make(n, spacing, height);
  physics_world.terrain = terrain;
  // Reset before the tick is read for the seed below, so that the random numbers do not depend on
  // where an earlier test stopped.
  race_state_reset();
  race_state.drop_tick = 0;
  roost_pool_reset();
  rand_seed(race_state.tick);
}

namespace {

// The ground's images stand in for themselves: the decals keep their
// place on the ground, and nothing reaches a graphics card.
unsigned stand_in_texture(const char*) { return 1; }

int blank_image(const char*, GroundImage* out) {
  // Static because the image handed out only points at it, and that pointer is used after this
  // function returns.
  static const uint8_t pixel[4] = {0, 0, 0, 0};
  *out = {pixel, 1, 1};
  return 1;
}

}  // namespace

PhysicsHarness::PhysicsHarness(const char* track_folder) {
  shapes_install();
  physics_world_open();
  // Every harness starts with the game's default roost and no ruts.
  physics_world.roost_frequency = 1000;
  physics_world.erosion = 0;
  terrain = (Terrain*)calloc(1, sizeof(Terrain));
  // The loader is global, so it is swapped for this one load and put back whether or not the load
  // succeeds.
  GroundAssetLoader saved = ground_assets;
  ground_assets = {stand_in_texture, blank_image};
  loaded = terrain_load(terrain, track_folder, GROUND_TEXTURE_COPY);
  ground_assets = saved;
  track_ground = true;
  physics_world.terrain = terrain;
  race_state_reset();
  roost_pool_reset();
  rand_seed(race_state.tick);
}

bool PhysicsHarness::start_line(float* x, float* z, float* heading, float* across_x, float* across_z) const {
  // The builder lays the start line as the track's first decal, its length
  // across the straight.
  if (terrain->decals.count < 1) return false;
  // Only the first decal is read. On a track without decals the outputs stay untouched.
  const Decal& line = ((const Decal*)terrain->decals.items)[0];
  *x = line.x;
  *z = line.z;
  *across_x = line.sin_angle;
  *across_z = line.cos_angle;
  // The across vector turned by a quarter. A heading h faces (-sin h, -cos h), hence the negated
  // arguments below: angle 0 gives travel (1, 0) and a heading of atan2(-1, 0), about -1.57.
  float tx = line.cos_angle, tz = -line.sin_angle;  // the direction of travel
  *heading = std::atan2(-tx, -tz);
  return true;
}

PhysicsHarness::~PhysicsHarness() {
  // Riders go before the world closes, as their bodies live in it.
  for (int i = 0; i < RACE_SLOTS; i++) remove_rider(i);
  for (HarnessStatue& s : statues) free(s.shape);
  // A test of the game's shut-down may have freed the group and the world.
  if (physics_world.contacts) dJointGroupEmpty(physics_world.contacts);
  physics_world_close();
  // The two kinds of ground are allocated differently and need the matching release. terrain_free
  // leaves the Terrain itself to be freed here.
  if (track_ground) {
    terrain_free(terrain);
    free(terrain);
  } else {
    ground_free(terrain);
  }
  physics_world.terrain = nullptr;
  // Shared by the whole process: values set by one test would otherwise carry over into the next.
  memset(CRASH_DELAY, 0, sizeof CRASH_DELAY);
}

Rider* PhysicsHarness::add_rider(int slot, const char* bike, float x, float z, float heading, int kind) {
  // A rider already in the slot is destroyed, so pointers a test still holds to it become invalid.
  remove_rider(slot);
  Rider* rider = rider_create(bike, slot, "1", nullptr, nullptr, nullptr, nullptr);
  race_state.riders[slot] = rider;
  race_state.kinds[slot] = kind;
  place(rider, x, z, heading);
  return rider;
}

void PhysicsHarness::place(Rider* rider, float x, float z, float heading) {
  rider_reset_pose(rider);
  rider_rotate(rider, 0, 1, 0, heading);
  // Read after the turn, which can shift the frame, so that the difference below brings it exactly
  // over (x, z).
  const dReal* p = dBodyGetPosition(rider->body[BODY_FRAME]);
  float ground = terrain_height(terrain, x, z);
  rider_translate(rider, x - (float)p[0], ground, z - (float)p[2]);
  // The contact search serves as the touch test. The group is emptied after every try, or these
  // joints would act in the next world step. The rider ends less than one 0.25 step above the
  // height where it comes clear.
  while (rider_terrain_contacts(rider)) {
    dJointGroupEmpty(physics_world.contacts);
    rider_translate(rider, 0, 0.25f, 0);
  }
  dJointGroupEmpty(physics_world.contacts);
}

void PhysicsHarness::remove_rider(int slot) {
  if (!race_state.riders[slot]) return;
  rider_destroy(race_state.riders[slot]);
  race_state.riders[slot] = nullptr;
}

void PhysicsHarness::add_statue(const char* shape, float x, float y, float z) {
  HarnessStatue s = {shape_get(shape), {x, y, z}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0};
  statues.push_back(s);
}

void PhysicsHarness::step() {
  double start = timed ? now() : 0;
  Rider* simulated[RACE_SLOTS];
  int count = 0, occupied = 0;
  Rider* all[RACE_SLOTS];
  for (int i = 0; i < RACE_SLOTS; i++) {
    Rider* r = race_state.riders[i];
    if (!r) continue;
    all[occupied++] = r;
    // A replayed rider takes no part in contacts or collisions, but stays in all and so still
    // throws roost and gets its physics step.
    if (race_state.kinds[i] == RIDER_REPLAYED) {
      rider_contacts_none(r);
      continue;
    }
    rider_terrain_contacts(r);
    const dReal* p = dBodyGetPosition(r->body[BODY_FRAME]);
    for (HarnessStatue& s : statues) {
      float dx = s.position[0] - (float)p[0], dz = s.position[2] - (float)p[2];
      // A cheap test on the squared distance in the ground plane. With a bounding radius of 2 the
      // limit is 36 + 16 = 52: a statue 7 away (49) is tried, one 8 away (64) is skipped.
      if (dx * dx + dz * dz > 36 + s.shape->bounding_radius * s.shape->bounding_radius * 4) continue;
      if (rider_statue_collide(r, s.shape, nullptr, s.position, s.rotation)) s.last_contact_tick = race_state.tick;
    }
    simulated[count++] = r;
  }
  heap_sort(simulated, count, sizeof(Rider*), compare_speed);
  // Each pair meets once, with the faster rider as the first argument. Three riders give (0, 1),
  // (0, 2) and (1, 2).
  for (int a = 0; a < count; a++)
    for (int b = a + 1; b < count; b++) riders_collide(simulated[a], simulated[b], 0);
  for (int v = 0; v < occupied; v++) {
    // With 3 riders at tick 4 the order is 1, 2, 0. With no riders the body does not run, so there
    // is no division by zero.
    Rider* r = all[(race_state.tick + v) % occupied];
    rider_roost_emit(r, race_state.kinds[r->slot] != RIDER_REPLAYED);
  }
  double before_world = timed ? now() : 0;
  // A failed step is counted and the tick goes on, so a test must look at the count.
  if (!dWorldStep(physics_world.world, PHYSICS_STEP)) world_step_failures++;
  double after_world = timed ? now() : 0;
  dJointGroupEmpty(physics_world.contacts);
  if (physics_world.erosion > 0)
    for (int i = 0; i < occupied; i++)
      if (race_state.kinds[all[i]->slot] != RIDER_REPLAYED) rider_ruts_update(all[i]);
  for (int i = 0; i < occupied; i++) {
    // Driven just before its own step, so that the controls act in the same tick.
    if (drive && race_state.kinds[all[i]->slot] == RIDER_ROBOT) drive(all[i]);
    rider_physics_step(all[i]);
  }
  roost_update();
  race_state.tick++;
  if (timed) {
    double end = now();
    // The world's share is the stretch around dWorldStep. The stretches before and after it add up
    // to the rest.
    timing.world_seconds += after_world - before_world;
    timing.own_seconds += (before_world - start) + (end - after_world);
  }
}

void PhysicsHarness::run(int ticks, const std::function<void(int)>& each) {
  for (int i = 0; i < ticks; i++) {
    step();
    // The tick has already advanced: a run from tick 0 first passes 1.
    if (each) each(race_state.tick);
  }
}

void rider_set_velocity(Rider* rider, float vx, float vy, float vz) {
  // All bodies get the same velocity, so the joints between them are not pulled apart. Spin is
  // left as it was.
  for (int i = 0; i < RIDER_BODIES; i++) dBodySetLinearVel(rider->body[i], vx, vy, vz);
}

float rider_speed(const Rider* rider) {
  const dReal* v = dBodyGetLinearVel(rider->body[BODY_FRAME]);
  return (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

float rider_forward_speed(const Rider* rider) {
  dVector3 f;
  dBodyVectorToWorld(rider->body[BODY_FRAME], 0, 0, -1, f);
  const dReal* v = dBodyGetLinearVel(rider->body[BODY_FRAME]);
  return (float)(f[0] * v[0] + f[1] * v[1] + f[2] * v[2]);
}

namespace {

unsigned long long mix(unsigned long long h, const void* data, size_t size) {
  const unsigned char* p = (const unsigned char*)data;
  // The FNV-1a step with its 64-bit prime: the multiplication after each byte makes the order
  // count, and unsigned overflow wraps. The result can be passed in again to chain several riders.
  for (size_t i = 0; i < size; i++) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace

unsigned long long rider_state_digest(const Rider* rider, unsigned long long h) {
  for (int i = 0; i < RIDER_BODIES; i++) {
    dBodyID b = rider->body[i];
    // Three values, not four: ODE pads its vectors to four, and the padding is no part of the
    // state.
    h = mix(h, dBodyGetPosition(b), 3 * sizeof(dReal));
    h = mix(h, dBodyGetQuaternion(b), 4 * sizeof(dReal));
    h = mix(h, dBodyGetLinearVel(b), 3 * sizeof(dReal));
    h = mix(h, dBodyGetAngularVel(b), 3 * sizeof(dReal));
  }
  h = mix(h, &rider->engine_speed, sizeof rider->engine_speed);
  h = mix(h, &rider->driveline_angle, sizeof rider->driveline_angle);
  h = mix(h, &rider->gear, sizeof rider->gear);
  h = mix(h, &rider->crash_timer, sizeof rider->crash_timer);
  h = mix(h, rider->foot_position, sizeof rider->foot_position);
  return h;
}

int rider_state_finite(const Rider* rider) {
  for (int i = 0; i < RIDER_BODIES; i++) {
    dBodyID b = rider->body[i];
    const dReal* parts[4] = {dBodyGetPosition(b), dBodyGetQuaternion(b), dBodyGetLinearVel(b), dBodyGetAngularVel(b)};
    for (int k = 0; k < 4; k++)
      for (int j = 0; j < 3; j++)
        if (!std::isfinite(parts[k][j])) return 0;
  }
  return std::isfinite(rider->engine_speed) && std::isfinite(rider->driveline_angle);
}
