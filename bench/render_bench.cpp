// The drawing's speed on the sample track under a display (Xvfb with
// Mesa's llvmpipe; set LP_NUM_THREADS), at 1024 x 768: frames per second
// with 1, 10 and 40 riders riding, from the chase camera and a trackside
// camera, on the fixed-function pipeline and with the shader programs,
// split by pass through the world frame's pass hook, which finishes the
// frame at every pass boundary (the game leaves the hook empty). Without a
// display: the drawing's own processor work of one frame with 40 riders
// (limb poses, billboard keys, sort and batching, flaggers, camera aiming,
// ticker layout).
#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/detail.h"
#include "app/game_hooks.h"
#include "assets/image_files.h"
#include "assets/model_cache.h"
#include "assets/textures.h"
#include "bench/bench_window.h"
#include "core/app_state.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "files/index.h"
#include "files/paths.h"
#include "gfx/gl_caps.h"
#include "gfx/shader.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "physics/world.h"
#include "platform/vector.h"
#include "platform/window.h"
#include "race/lighting.h"
#include "race/race_restart.h"
#include "race/race_step.h"
#include "race/track.h"
#include "race/track_cameras.h"
#include "render/billboard_draw.h"
#include "render/cameras.h"
#include "render/frame_rules.h"
#include "render/limbs.h"
#include "render/world_draw.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "terrain/texture_cache.h"
#include "ui/settings.h"
#include "ui/ticker.h"

namespace {

// Seconds on the steady clock, which never jumps back; its zero point is arbitrary, so only
// differences between two calls mean anything.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Riders bunched in rows behind the start line of the sample track, ridden
// ahead with some steering so that they spread, throw roost and lean.
std::vector<Rider*> riders_place(PhysicsHarness* harness, int count) {
  // The list comes back empty when the track or its start line is missing, and shorter than count
  // when a rider could not be made, so a caller compares its size with what it asked for.
  std::vector<Rider*> out;
  float gate_x, gate_z, heading, ax, az;
  if (!harness->loaded || !harness->start_line(&gate_x, &gate_z, &heading, &ax, &az)) return out;
  for (int i = 0; i < count; i++) {
    // Ten lanes centred on the line, rows at right angles to it. Rider 13 gets lane 3 - 4.5 = -1.5
    // and row 1, which is 9 units along the line from its centre and 12 across it.
    float lane = float(i % 10) - 4.5f, row = float(i / 10);
    float x = gate_x + ax * lane * 6.0f + az * row * 12.0f, z = gate_z + az * lane * 6.0f - ax * row * 12.0f;
    Rider* r = harness->add_rider(i, i % 3 ? "crf450(2013)" : "kx125", x, z, heading, i ? RIDER_ROBOT : RIDER_LOCAL);
    if (!r) continue;
    rider_set_auto_shift(r, 1);
    rider_set_clutch(r, 1);
    out.push_back(r);
  }
  return out;
}

// The inputs depend only on the list index and the tick, so each run rides the same. Throttle goes
// from 0.35 to 0.5 by index modulo 4; the steering sine repeats about every 1257 ticks and is
// shifted by one radian per rider, so neighbours do not steer in step.
void riders_drive(const std::vector<Rider*>& riders, int tick) {
  for (size_t i = 0; i < riders.size(); i++) {
    rider_set_throttle(riders[i], 0.35f + 0.05f * float(i % 4));
    rider_set_steer(riders[i], 0.05f * std::sin(float(tick) / 200 + float(i)));
  }
}

// The track's own billboards beside the 2000 of the roost: a crowd along
// the start straight.
void billboards_make(const PhysicsHarness& harness, unsigned texture_a, unsigned texture_b) {
  zent_vector_free(&track.billboards);
  zent_vector_free(&track.sort_buffer);
  zent_vector_init(&track.billboards, sizeof(Billboard));
  zent_vector_init(&track.sort_buffer, sizeof(int32_t));
  // Keeps the sort buffer at two integers per billboard; a billboard appended without them would
  // break that ratio.
  auto add = [&](Billboard b) {
    zent_vector_append(&track.billboards, &b);
    int32_t zero = 0;
    zent_vector_append(&track.sort_buffer, &zero);
    zent_vector_append(&track.sort_buffer, &zero);
  };
  // The roost's entries must come first: BM_DrawingWork finds them by index from 0. They start
  // zeroed, with no size.
  for (int i = 0; i < PARTICLE_BILLBOARDS; i++) {
    Billboard b = {};
    add(b);
  }
  float gate_x, gate_z, heading, ax, az;
  harness.start_line(&gate_x, &gate_z, &heading, &ax, &az);
  for (int i = 0; i < 400; i++) {
    Billboard b = {};
    // The integer division puts two billboards at each step, one on either side: i = 6 and 7 both
    // give 3 * 3 - 300 = -291 along the straight, at -45 and +45. The last pair stands at 297.
    float along = float(i / 2) * 3 - 300, side = i % 2 ? 45.0f : -45.0f;
    b.x = gate_x + az * along + ax * side;
    b.z = gate_z - ax * along + az * side;
    b.y = terrain_height(harness.terrain, b.x, b.z);
    b.width_factor = 0.5f;
    b.height = 6;
    b.texture = i % 5 ? texture_a : texture_b;
    memset(b.tint, 255, 4);
    add(b);
  }
}

// The processor's part of drawing one frame with 40 riders, without GL.
void BM_DrawingWork(benchmark::State& state) {
  data_folders();
  PhysicsHarness harness("@quarnridge");
  std::vector<Rider*> riders = riders_place(&harness, int(state.range(0)));
  // Catches a track that did not load as well as a single missing rider. The code below relies on
  // it, as it takes riders[0] and a remainder by riders.size().
  if (riders.size() != size_t(state.range(0))) {
    state.SkipWithError("the sample track did not load");
    return;
  }
  billboards_make(harness, 1, 2);
  harness.run(256, [&](int tick) { riders_drive(riders, tick); });
  // Roost in flight: half the particles' billboards shown at their places.
  Billboard* list = static_cast<Billboard*>(track.billboards.items);
  // Even entries are spread by small offsets around the rear wheels; odd ones stay zeroed. With 40
  // riders an even i modulo 40 is even too, so the roost gathers at every second rider.
  for (int i = 0; i < PARTICLE_BILLBOARDS; i += 2) {
    const dReal* p = dBodyGetPosition(riders[size_t(i) % riders.size()]->body[BODY_REAR_WHEEL]);
    list[i].x = float(p[0]) + float(i % 7) * 0.3f;
    list[i].y = float(p[1]);
    list[i].z = float(p[2]) + float(i % 5) * 0.3f;
    list[i].width_factor = 1, list[i].height = 0.4f, list[i].texture = 3;
    memset(list[i].tint, 200, 4);
  }
  // Counted from zero because race_state outlives this function, which the benchmark library may
  // call several times while it settles the number of iterations.
  race_state.class_count = 0;
  for (size_t i = 0; i < riders.size(); i++) race_state.class_table[race_state.class_count++] = {int(i), 0, 0};
  TrackCamera camera = {0, 20, 0, 0, 0, 0, 0, 60, 20};
  float controls[9] = {};
  // Two integers per billboard and one more: 2000 of the roost and 400 of the crowd make 4801.
  std::vector<int32_t> buffer(size_t(track.billboards.count) * 2 + 1);
  double poses = 0, sprites = 0, rest = 0;
  for (auto _ : state) {
    // Four time stamps cut the iteration into three adjoining spans. The world is not stepped in
    // this loop, so every iteration works from the same body positions.
    double t0 = now();
    for (Rider* r : riders) {
      BodyPose torso;
      body_pose_read(r->body[BODY_TORSO], &torso);
      // Changes the torso pose in place, so it has to run before the bones and the head are
      // derived from that pose.
      rider_torso_lean_back(r, &torso);
      BonePose bones;
      rider_bones_pose(r, &torso, &bones);
      float head[3], head_rotation[9];
      rider_head_pose(r, &torso, head, head_rotation);
      benchmark::DoNotOptimize(bones.rotations[0]);
      benchmark::DoNotOptimize(head_rotation[0]);
    }
    double t1 = now();
    const dReal* p = dBodyGetPosition(riders[0]->body[BODY_FRAME]);
    float eye[3] = {float(p[0]) + 10, float(p[1]) + 5, float(p[2]) + 10}, at[3] = {float(p[0]), float(p[1]),
                                                                                   float(p[2])};
    float R[9];
    camera_look_at(eye, at, R);
    // The key step fills the buffer and returns how many billboards it kept; only those are
    // sorted, and the batching then reads the sorted buffer. Without a usable side vector the
    // batching is left out.
    int kept = billboards_key(list, track.billboards.count, eye, R, buffer.data());
    billboards_radix_sort(buffer.data(), kept, list);
    Vec3 side;
    if (billboard_side(R, &side)) billboards_batch(buffer.data(), list, vec3(eye), side, 8);
    double t2 = now();
    flaggers_animate(harness.terrain);
    float velocity[3] = {30, 0, 0};
    camera_aim_update(&camera, controls, at, velocity, 0, 1);
    TickerCell cells[TICKER_CELLS_MAX];
    benchmark::DoNotOptimize(ticker_layout(12.5, 53.3f, race_state.class_table, race_state.class_count, cells));
    double t3 = now();
    poses += t1 - t0;
    sprites += t2 - t1;
    rest += t3 - t2;
  }
  double n = double(state.iterations());
  state.counters["poses_us"] = poses / n * 1e6;
  state.counters["billboards_us"] = sprites / n * 1e6;
  state.counters["flaggers_cameras_ticker_us"] = rest / n * 1e6;
  // The share of a frame at 60 frames per second: 1 ms of work gives 0.001 * 60 * 100 = 6 percent.
  state.counters["share_of_budget_pct"] = (poses + sprites + rest) / n * 60 * 100;
  zent_vector_free(&track.billboards);
  zent_vector_free(&track.sort_buffer);
}
BENCHMARK(BM_DrawingWork)->Arg(40)->Unit(benchmark::kMicrosecond);

// Globals, because the pass hook receives nothing but the pass number.
double pass_seconds[PASS_COUNT];
int pass_current = -1;
double pass_started = 0;
// Called as a pass begins: the time since the last call goes to the pass that was running.
// glFinish waits for the drawing already issued, so its cost is not booked to a later pass. While
// pass_current is -1 the call only starts the clock.
void pass_time(int pass) {
  glFinish();
  double t = now();
  if (pass_current >= 0) pass_seconds[pass_current] += t - pass_started;
  pass_current = pass;
  pass_started = t;
}

// The last frame of a run, for looking at.
void frame_save(const std::string& run) {
  std::vector<uint8_t> px(1024 * 768 * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  std::string name = run;
  // The run's name becomes a file name, where a slash would be taken for a folder.
  for (char& c : name)
    if (c == '/' || c == ':') c = '_';
  std::string dir = std::string(VELMORA_BUILD_DIR) + "/render_frames";
  // The result is ignored, since the folder usually exists from an earlier run. Only the last
  // level is made; the build folder must be there.
  mkdir(dir.c_str(), 0755);
  image_write_png_rgb((dir + "/bench_" + name + ".png").c_str(), px.data(), 1024, 768);
}

// In the order of the PASS_ constants, as one index reads both this table and pass_seconds.
const char* const PASS_NAMES[PASS_COUNT] = {"sky", "ground", "riders", "statues", "billboards", "fading", "flares",
                                            "rest"};

// One race per run on the sample track as the game loads it (ground, sky,
// sun and flare, start gates, statues, crowd, flaggers): the field ridden
// off the start by the benchmark's own hands, two ticks a frame; frames from
// the chase camera behind the first rider (range 1 = 0) or the trackside
// camera nearest it (1), fixed-function (range 2 = 0) or with the programs
// (1).
void BM_Frame(benchmark::State& state) {
  ZentWindow* window = bench_window();
  if (!window) {
    state.SkipWithError("no display");
    return;
  }
  data_folders();
  int count = int(state.range(0));
  bool trackside = state.range(1) != 0;
  bool programs = state.range(2) != 0;
  // All runs share one process, so models and shader state left by the run before are dropped
  // first.
  models_reset_for_test();
  shaders_delete_all();
  shader_table_reset();
  gl_caps.shaders_usable = 0;
  if (programs) gl_shader_switch(1, 0, shaders_build);
  // Without this check a failed build would be timed under the name of the programs.
  if (programs && !gl_caps.shaders_usable) {
    state.SkipWithError(gl_shaders_available() ? "the programs do not build" : "the driver has no programs");
    return;
  }
  ground_detail_slider.value = 70;
  ground_texture_detail_slider.value = 9;
  detail_params_derive();
  app_state.view_width = 1024;
  app_state.view_height = 768;
  // Static, because track_list keeps pointers to these arrays and can outlive the call when it
  // returns early.
  static const char* folders[1] = {"quarnridge"};
  static const char* names[1] = {"Quarn Ridge"};
  track_list = {folders, names, 1};
  track_choice.selected = 0;
  game_hooks_install();
  main_loop.window = window;
  if (!physics_world_open()) {
    state.SkipWithError("no physics world");
    return;
  }
  int lineup[RACE_SLOTS] = {};
  lineup[0] = LINEUP_HUMAN;
  for (int i = 1; i < count; i++) lineup[i] = LINEUP_ROBOT;
  if (!race_restart(lineup, 0, 0, 0, 3, 0)) {
    state.SkipWithError("the sample track did not load");
    return;
  }
  std::vector<Rider*> riders;
  for (int s = 0; s < RACE_SLOTS; s++) {
    if (!race_state.riders[s]) continue;
    race_state.kinds[s] = RIDER_LOCAL;  // ridden here, whatever lines the robots have
    rider_set_auto_shift(race_state.riders[s], 1);
    rider_set_clutch(race_state.riders[s], 1);
    riders.push_back(race_state.riders[s]);
  }
  // Puts the race just past the gate drop, so the field can ride off at once.
  race_state.tick = race_state.drop_tick + 1;
  int tick = 0;
  // The counter runs on into the timed loop, so the steering continues without a jump.
  for (; tick < 256; tick++) {
    riders_drive(riders, tick);
    race_step();
  }
  Terrain* ground = track_terrain();
  for (int k = 0; k < 40; k++) ground_textures_update(ground);
  TrackCamera* cameras = static_cast<TrackCamera*>(track.cameras.items);
  TrackCamera* camera = nullptr;
  // Chosen once, by horizontal distance after the warm-up, and kept for the whole run. It stays
  // null on a track without cameras, and the chase view is then drawn.
  float nearest = 1e30f;
  for (int c = 0; c < track.cameras.count; c++) {
    const dReal* p = dBodyGetPosition(riders[0]->body[BODY_FRAME]);
    float d = std::hypot(cameras[c].x - float(p[0]), cameras[c].z - float(p[2]));
    if (d < nearest) nearest = d, camera = &cameras[c];
  }
  for (double& s : pass_seconds) s = 0;
  int frames = 0, snap = 1;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Physics and camera aiming happen while the library's timer is paused, and before t0.
    for (int k = 0; k < 2; k++) {
      riders_drive(riders, tick++);
      race_step();
    }
    const dReal* p = dBodyGetPosition(riders[0]->body[BODY_FRAME]);
    float target[3] = {float(p[0]), float(p[1]), float(p[2])};
    float zero[3] = {0, 0, 0}, controls[9] = {};
    if (camera) camera_aim_update(camera, controls, target, zero, snap, 1);
    snap = 0;
    state.ResumeTiming();
    double t0 = now();
    // Forgets the last pass of the previous frame, or the ticks ridden in between would be added
    // to it.
    pass_current = -1;
    world_pass_hook = pass_time;
    float eye[3], R[9];
    if (trackside && camera) {
      eye[0] = camera->x, eye[1] = camera->y, eye[2] = camera->z;
      matrix_from_yaw_pitch(R, camera->pitch, camera->yaw);
      world_draw(eye, R, camera->fov, -1, view_settings_current());
    } else {
      const dReal* v = dBodyGetLinearVel(riders[0]->body[BODY_FRAME]);
      float speed = std::sqrt(float(v[0] * v[0] + v[2] * v[2]));
      // Unit vector against the direction of travel. A velocity of 3 in x and -4 in z has speed 5
      // and gives (-0.6, 0, 0.8), so the eye sits 6 back in x, 8 in z and 5 up. At a speed of 1 or
      // less a fixed direction avoids dividing by almost nothing.
      float back[3] = {speed > 1 ? -float(v[0]) / speed : 0, 0, speed > 1 ? -float(v[2]) / speed : 1};
      eye[0] = target[0] + back[0] * 10, eye[1] = target[1] + 5, eye[2] = target[2] + back[2] * 10;
      camera_look_at(eye, target, R);
      world_draw(eye, R, 90, -1, view_settings_current());
    }
    // Books the frame's last pass, which no further hook call would close.
    pass_time(PASS_REST);
    world_pass_hook = nullptr;
    // Frame 59 is the last of the 60 iterations registered below; the two numbers must change
    // together. The pixels are read before zent_frame_end, while the picture is still in the
    // buffer.
    if (frames == 59) frame_save(std::to_string(count) + (trackside ? "_trackside" : "_chase") + (programs ? "_programs" : "_fixed"));
    zent_frame_end(window);
    zent_frame_begin(window);
    total += now() - t0;
    frames++;
  }
  state.counters["fps"] = frames / total;
  for (int k = 0; k < PASS_COUNT; k++) state.counters[std::string(PASS_NAMES[k]) + "_ms"] = pass_seconds[k] / frames * 1e3;
  state.SetLabel(std::string(trackside ? "trackside" : "chase") + (programs ? " programs" : " fixed"));
  // The race goes before the world, because closing an ODE world destroys the bodies that the
  // riders still refer to.
  race_free_all();
  physics_world_close();
  track_list = {};
  main_loop.window = nullptr;
  models_reset_for_test();
}
// Three field sizes, two cameras and two pipelines make 12 runs of 60 frames, each frame advancing
// the race by two ticks.
BENCHMARK(BM_Frame)
    ->ArgsProduct({{1, 10, 40}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
