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

#include "app/app_state.h"
#include "app/detail.h"
#include "bench/bench_window.h"
#include "assets/image_files.h"
#include "assets/model_cache.h"
#include "assets/textures.h"
#include "files/index.h"
#include "files/paths.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "platform/window.h"
#include "race/cameras.h"
#include "race/lighting.h"
#include "race/race_state.h"
#include "race/track.h"
#include "render/billboards.h"
#include "render/camera_views.h"
#include "render/cameras.h"
#include "render/frame_rules.h"
#include "render/gl_caps.h"
#include "render/limbs.h"
#include "render/shader.h"
#include "render/world.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "terrain/texture_cache.h"
#include "ui/settings.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Riders bunched in rows behind the start line of the sample track, ridden
// ahead with some steering so that they spread, throw roost and lean.
std::vector<Rider*> riders_place(PhysicsHarness* harness, int count) {
  std::vector<Rider*> out;
  float gate_x, gate_z, heading, ax, az;
  if (!harness->loaded || !harness->start_line(&gate_x, &gate_z, &heading, &ax, &az)) return out;
  for (int i = 0; i < count; i++) {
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
  auto add = [&](Billboard b) {
    zent_vector_append(&track.billboards, &b);
    int32_t zero = 0;
    zent_vector_append(&track.sort_buffer, &zero);
    zent_vector_append(&track.sort_buffer, &zero);
  };
  for (int i = 0; i < PARTICLE_BILLBOARDS; i++) {
    Billboard b = {};
    add(b);
  }
  float gate_x, gate_z, heading, ax, az;
  harness.start_line(&gate_x, &gate_z, &heading, &ax, &az);
  for (int i = 0; i < 400; i++) {
    Billboard b = {};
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

// The roost particles in flight move their billboards; keep them drawn.
void particles_sync() {
  Billboard* list = static_cast<Billboard*>(track.billboards.items);
  for (int i = 0; i < PARTICLE_BILLBOARDS && i < track.billboards.count; i++) {
    if (!list[i].texture) continue;
    list[i].tint[3] = 255;
  }
}

// The processor's part of drawing one frame with 40 riders, without GL.
void BM_DrawingWork(benchmark::State& state) {
  data_folders();
  PhysicsHarness harness("@quarnridge");
  std::vector<Rider*> riders = riders_place(&harness, int(state.range(0)));
  if (riders.size() != size_t(state.range(0))) {
    state.SkipWithError("the sample track did not load");
    return;
  }
  billboards_make(harness, 1, 2);
  harness.run(256, [&](int tick) { riders_drive(riders, tick); });
  // Roost in flight: half the particles' billboards shown at their places.
  Billboard* list = static_cast<Billboard*>(track.billboards.items);
  for (int i = 0; i < PARTICLE_BILLBOARDS; i += 2) {
    const dReal* p = dBodyGetPosition(riders[size_t(i) % riders.size()]->body[BODY_REAR_WHEEL]);
    list[i].x = float(p[0]) + float(i % 7) * 0.3f;
    list[i].y = float(p[1]);
    list[i].z = float(p[2]) + float(i % 5) * 0.3f;
    list[i].width_factor = 1, list[i].height = 0.4f, list[i].texture = 3;
    memset(list[i].tint, 200, 4);
  }
  race_state.class_count = 0;
  for (size_t i = 0; i < riders.size(); i++) race_state.class_table[race_state.class_count++] = {int(i), 0, 0};
  TrackCamera camera = {0, 20, 0, 0, 0, 0, 0, 60, 20};
  float controls[9] = {};
  std::vector<int32_t> buffer(size_t(track.billboards.count) * 2 + 1);
  double poses = 0, sprites = 0, rest = 0;
  for (auto _ : state) {
    double t0 = now();
    for (Rider* r : riders) {
      BodyPose torso;
      body_pose_read(r->body[BODY_TORSO], &torso);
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
  state.counters["share_of_budget_pct"] = (poses + sprites + rest) / n * 60 * 100;
  zent_vector_free(&track.billboards);
  zent_vector_free(&track.sort_buffer);
}
BENCHMARK(BM_DrawingWork)->Arg(40)->Unit(benchmark::kMicrosecond);

double pass_seconds[PASS_COUNT];
int pass_current = -1;
double pass_started = 0;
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
  for (char& c : name)
    if (c == '/' || c == ':') c = '_';
  std::string dir = std::string(VELMORA_BUILD_DIR) + "/render_frames";
  mkdir(dir.c_str(), 0755);
  image_write_png_rgb((dir + "/bench_" + name + ".png").c_str(), px.data(), 1024, 768);
}

const char* const PASS_NAMES[PASS_COUNT] = {"sky", "ground", "riders", "statues", "billboards", "fading", "flares",
                                            "rest"};

// One scene per run: the ground with its textures, the sky, the sun and its
// flare, the riders, the crowd; frames from the chase camera behind the
// first rider (range 1 = 0) or a trackside camera beside the start (1),
// fixed-function (range 2 = 0) or with the programs (1).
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
  models_reset_for_test();
  shaders_delete_all();
  shader_table_reset();
  gl_caps.shaders_usable = 0;
  if (programs) gl_shader_switch(1, 0, shaders_build);
  if (programs && !gl_caps.shaders_usable) {
    state.SkipWithError(gl_shaders_available() ? "the programs do not build" : "the driver has no programs");
    return;
  }
  ground_detail_slider.value = 70;
  ground_texture_detail_slider.value = 9;
  detail_params_derive();
  app_state.view_width = 1024;
  app_state.view_height = 768;
  PhysicsHarness harness("@quarnridge");
  terrain_free(&terrain_ground);
  if (!terrain_load(&terrain_ground, "@quarnridge", GROUND_TEXTURE_SOFTWARE)) {
    state.SkipWithError("the sample track's ground did not load");
    return;
  }
  std::vector<Rider*> riders = riders_place(&harness, count);
  const char* faces[5] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm"};
  for (int f = 0; f < 5; f++) track_sky.faces[f] = texture_load(faces[f]);
  track_sky.environment = texture_load("@sky-env.ppm");
  track_lighting = LIGHTING_DEFAULTS;
  float sun[3] = {0.62f, 0.5f, -0.6f};
  float l = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  for (int k = 0; k < 3; k++) track_lighting.sun_vector[k] = sun[k] / l;
  track_lighting.far_plane = 6000;
  billboards_make(harness, texture_load("@roost.png"), texture_load("@colors/white.png"));
  zent_vector_free(&track_sky.flares);
  zent_vector_init(&track_sky.flares, sizeof(Flare));
  Flare flare = {};
  memcpy(flare.source, track_lighting.sun_vector, sizeof flare.source);
  flare.kind = 1;
  flare.element_count = 2;
  flare.elements[0] = {{0, 1}, {1, 0.95f, 0.8f}, 0.3f, texture_load("@flare-glow.png")};
  flare.elements[1] = {{0, -0.5f}, {0.6f, 0.7f, 1}, 0.1f, texture_load("@flare-ring.png")};
  zent_vector_append(&track_sky.flares, &flare);
  harness.run(384, [&](int tick) { riders_drive(riders, tick); });
  for (int k = 0; k < 40; k++) ground_textures_update(&terrain_ground);
  float gate_x, gate_z, heading, ax, az;
  harness.start_line(&gate_x, &gate_z, &heading, &ax, &az);
  TrackCamera camera = {gate_x + ax * 40, terrain_height(harness.terrain, gate_x + ax * 40, gate_z + az * 40) + 12,
                        gate_z + az * 40, 0, 0, 0, 0, 60, 0};
  for (double& s : pass_seconds) s = 0;
  int tick = 0, frames = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < 2; k++) {
      riders_drive(riders, tick++);
      harness.step();
    }
    particles_sync();
    const dReal* p = dBodyGetPosition(riders[0]->body[BODY_FRAME]);
    float target[3] = {float(p[0]), float(p[1]), float(p[2])};
    float zero[3] = {0, 0, 0}, controls[9] = {};
    camera_aim_update(&camera, controls, target, zero, 1, 1);
    state.ResumeTiming();
    double t0 = now();
    pass_current = -1;
    world_pass_hook = pass_time;
    float eye[3], R[9];
    if (trackside) {
      eye[0] = camera.x, eye[1] = camera.y, eye[2] = camera.z;
      matrix_from_yaw_pitch(R, camera.pitch, camera.yaw);
      world_draw(eye, R, camera.fov, -1);
    } else {
      const dReal* v = dBodyGetLinearVel(riders[0]->body[BODY_FRAME]);
      float speed = std::sqrt(float(v[0] * v[0] + v[2] * v[2]));
      float back[3] = {speed > 1 ? -float(v[0]) / speed : 0, 0, speed > 1 ? -float(v[2]) / speed : 1};
      eye[0] = target[0] + back[0] * 10, eye[1] = target[1] + 5, eye[2] = target[2] + back[2] * 10;
      camera_look_at(eye, target, R);
      world_draw(eye, R, 90, -1);
    }
    pass_time(PASS_REST);
    world_pass_hook = nullptr;
    if (frames == 59) frame_save(std::to_string(count) + (trackside ? "_trackside" : "_chase") + (programs ? "_programs" : "_fixed"));
    zent_frame_end(window);
    zent_frame_begin(window);
    total += now() - t0;
    frames++;
  }
  state.counters["fps"] = frames / total;
  for (int k = 0; k < PASS_COUNT; k++) state.counters[std::string(PASS_NAMES[k]) + "_ms"] = pass_seconds[k] / frames * 1e3;
  state.SetLabel(std::string(trackside ? "trackside" : "chase") + (programs ? " programs" : " fixed"));
  zent_vector_free(&track.billboards);
  zent_vector_free(&track.sort_buffer);
  zent_vector_free(&track_sky.flares);
  terrain_free(&terrain_ground);
  for (int i = 0; i < RACE_SLOTS; i++) harness.remove_rider(i);
  models_reset_for_test();
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{1, 10, 40}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
