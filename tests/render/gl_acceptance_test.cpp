// The race on the sample track as a player sees it, from every camera, on
// the fixed-function pipeline and with the shader programs (and, in a
// process of its own, on a driver without fragment shaders): six riders
// ridden off the start, then the on-bike view with the rider shown and
// hidden, the chase camera behind the local rider and orbiting another,
// the trackside camera following with the running-order ticker, the free
// camera, the key-frame camera between two keys, and the sun's flare. Each
// frame is saved under build/render_frames/ (and $VELMORA_SHOT_DIR) and
// checked: nothing left uncleared, sky above, the watched rider where it
// should be, the ticker's band, both paths alike, the flare facing the sun
// and gone when off or behind a statue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/chase_camera.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "race/lighting.h"
#include "race/race_restart.h"
#include "race/race_step.h"
#include "race/track.h"
#include "race/track_cameras.h"
#include "render/camera_views.h"
#include "render/cameras.h"
#include "render/flares.h"
#include "terrain/terrain.h"
#include "terrain/texture_cache.h"
#include "tests/render/scene_fixture.h"
#include "ui/fonts.h"
#include "ui/settings.h"
#include "ui/ticker.h"

namespace {

// Mean colours of each view by path, to compare the paths.
std::map<std::string, std::vector<double>> view_colours;

struct Acceptance : SceneGl {
  const char* folders[1] = {"quarnridge"};
  const char* names[1] = {"Quarn Ridge"};
  const char* path = "fixed";
  int watched = 0;
  Acceptance() {
    width = 1024;
    height = 768;
  }
  void SetUp() override {
    SceneGl::SetUp();
    if (HasFatalFailure()) return;
    fonts_load();
    main_loop.window = window;
    track_list = {folders, names, 1};
    track_choice.selected = 0;
    flare_reads_count();
  }
  void TearDown() override {
    flare_reads_stop();
    race_free_all();
    track_list = {};
    main_loop = MainLoop{};
    chase_state = ChaseState{};
    camera_selection = -1;
    keycam_mode = 0;
    camera_keys_clear();
    hide_rider_choice.selected = 0;
    first_person_height_slider.value = first_person_angle_slider.value = 0;
    lens_flare_choice.selected = 1;
    SceneGl::TearDown();
  }

  Rider* rider(int slot) { return race_state.riders[slot]; }
  static Vec3 position_of(const Rider* r) {
    const dReal* p = dBodyGetPosition(r->body[BODY_FRAME]);
    return {float(p[0]), float(p[1]), float(p[2])};
  }

  // A field of six ridden off the start by the test's own hands, the ground
  // textures composed around where the views look.
  void race() {
    int lineup[RACE_SLOTS] = {};
    lineup[0] = LINEUP_HUMAN;
    for (int i = 1; i < 6; i++) lineup[i] = LINEUP_ROBOT;
    ASSERT_EQ(race_restart(lineup, 0, 0, 0, 3, 0), 1);
    for (int s = 1; s < 6; s++) race_state.kinds[s] = RIDER_LOCAL;
    race_state.tick = race_state.drop_tick + 1;
    for (int t = 0; t < 2 * 128; t++) {
      for (int s = 0; s < 6; s++) {
        if (!rider(s)) continue;
        rider_set_clutch(rider(s), 1);
        rider_set_auto_shift(rider(s), 1);
        rider_set_throttle(rider(s), 0.45f + 0.05f * float(s % 3));
        rider_set_steer(rider(s), 0);
        rider_set_dab(rider(s), 0);
        // The restart gave the local rider the menus' setup, whose Dab When
        // Stopped would put a foot down at these low speeds: none here.
        rider_set_auto_dab(rider(s), 0);
      }
      race_step();
    }
    watched = 0;
    main_loop.watched_rider = rider(watched);
    app_state.watched_slot = watched;
    Terrain* t = track_terrain();
    Vec3 p = position_of(rider(watched));
    for (int k = 0; k < 3; k++) t->camera_position[k] = (&p.x)[k];
    for (int k = 0; k < 40; k++) ground_textures_update(t);
  }

  // One view drawn on a magenta clear, saved and checked for what every
  // view must show; its pixels.
  std::vector<uint8_t> view(const char* name, void (*draw)(Acceptance*), int sky_from_row = 0) {
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(this);
    std::string file = std::string("accept_") + name + "_" + path + ".png";
    std::vector<uint8_t> px = save(file.c_str());
    size_t magenta = 0;
    std::vector<double> mean(3, 0);
    for (size_t i = 0; i < px.size(); i += 3) {
      magenta += px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 255;
      for (int k = 0; k < 3; k++) mean[size_t(k)] += px[i + size_t(k)];
    }
    for (double& m : mean) m /= double(px.size() / 3);
    EXPECT_EQ(magenta, 0u) << file;
    view_colours[std::string(name) + "_" + path] = mean;
    if (sky_from_row >= 0) {
      // The top rows (below any band) are mostly sky: bluish.
      size_t blue = 0, all = 0;
      for (int y = height - 1 - sky_from_row; y > height - 1 - sky_from_row - 20; y--)
        for (int x = 0; x < width; x++, all++) {
          const uint8_t* p = &px[(size_t(y) * width + x) * 3];
          blue += p[2] > p[0] + 10;
        }
      EXPECT_GT(blue, all * 3 / 10) << file;
    }
    return px;
  }

  // Where the watched rider shows: the frame drawn again without it, the
  // pixels that differ, their middle against the rider's projection.
  void rider_seen_where_projected(const char* name, const std::vector<uint8_t>& with, void (*draw)(Acceptance*),
                                  int top_rows_left_out = 0) {
    float modelview[16], projection[16];
    Rider* r = rider(watched);
    race_state.riders[watched] = nullptr;
    main_loop.watched_rider = nullptr;
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(this);
    std::vector<uint8_t> without = read_back();
    race_state.riders[watched] = r;
    main_loop.watched_rider = r;
    // The projection of the world frame just drawn.
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    float R[9];
    memcpy(R, sound_listener.rotation, sizeof R);
    float m[16] = {R[0], R[1], R[2], 0, R[3], R[4], R[5], 0, R[6], R[7], R[8], 0, 0, 0, 0, 1};
    memcpy(modelview, m, sizeof m);
    Vec3 p = position_of(r) - vec3(sound_listener.position);
    float e[4] = {}, c[4] = {}, q[4] = {p.x, p.y, p.z, 1};
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) e[i] += modelview[j * 4 + i] * q[j];
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) c[i] += projection[j * 4 + i] * e[j];
    ASSERT_GT(c[3], 0) << name;
    float sx = (c[0] / c[3] + 1) / 2 * float(width), sy = (c[1] / c[3] + 1) / 2 * float(height);
    double mx = 0, my = 0;
    size_t n = 0;
    for (int y = 0; y < height - top_rows_left_out; y++)
      for (int x = 0; x < width; x++) {
        size_t i = (size_t(y) * width + x) * 3;
        if (std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) + std::abs(with[i + 2] - without[i + 2]) > 30) {
          mx += x, my += y, n++;
        }
      }
    ASSERT_GT(n, 50u) << name << ": the rider is not seen";
    EXPECT_NEAR(mx / double(n), sx, width * 0.12) << name;
    EXPECT_NEAR(my / double(n), sy, height * 0.15) << name;
  }

  void all_views() {
    race();
    if (HasFatalFailure()) return;
    auto bike = [](Acceptance* a) { bike_camera_view(rider_torso_body(a->rider(a->watched)), a->watched, view_settings_current()); };
    first_person_height_slider.value = 1;
    first_person_angle_slider.value = 20;
    hide_rider_choice.selected = 0;
    view("onbike_shown", bike);
    hide_rider_choice.selected = 1;
    view("onbike_hidden", bike);
    hide_rider_choice.selected = 0;
    // From the default eye the first-person body's arms reach the bars.
    first_person_height_slider.value = 0;
    first_person_angle_slider.value = 0;
    std::vector<uint8_t> shown = view("onbike_default_shown", bike);
    hide_rider_choice.selected = 1;
    std::vector<uint8_t> hidden = view("onbike_default_hidden", bike);
    hide_rider_choice.selected = 0;
    size_t arms = 0;
    for (size_t i = 0; i < shown.size(); i += 3)
      arms += std::abs(shown[i] - hidden[i]) + std::abs(shown[i + 1] - hidden[i + 1]) > 60;
    EXPECT_GT(arms, shown.size() / 3 / 100);

    auto chase = [](Acceptance* a) {
      main_loop.watching_local = 1;
      chase_view(a->watched);
    };
    std::vector<uint8_t> px = view("chase_local", chase);
    rider_seen_where_projected("chase_local", px, chase);

    auto orbit = [](Acceptance* a) {
      main_loop.watching_local = 0;
      chase_state.orbit_yaw = 1.9f;
      chase_state.orbit_distance = 14;
      chase_view(a->watched);
    };
    watched = 2;
    px = view("chase_orbit", orbit);
    rider_seen_where_projected("chase_orbit", px, orbit);
    watched = 0;
    main_loop.watched_rider = rider(0);

    // The trackside camera nearest the watched rider, following it.
    ASSERT_GT(track.cameras.count, 0);
    TrackCamera* cameras = static_cast<TrackCamera*>(track.cameras.items);
    Vec3 seen = position_of(rider(0));
    float nearest = 1e30f;
    for (int c = 0; c < track.cameras.count; c++) {
      float d = length(Vec3{cameras[c].x, cameras[c].y, cameras[c].z} - seen);
      if (d < nearest) nearest = d, camera_selection = c;
    }
    float controls[9] = {}, aim[3], still[3] = {0, 0, 0};
    vec3_store(seen, aim);
    camera_aim_update(&cameras[camera_selection], controls, aim, still, 1, 1);
    for (int k = 0; k < 128; k++) camera_aim_update(&cameras[camera_selection], controls, aim, still, 0, 1);
    auto trackside = [](Acceptance*) {
      if (tv_camera_view(view_settings_current())) ticker_draw();
    };
    px = view("trackside_ticker", trackside, 60);
    // The ticker's black band across the top rows.
    size_t dark = 0;
    for (int y = height - 6; y < height; y++)
      for (int x = 0; x < width / 2; x++) dark += px[(size_t(y) * width + x) * 3] < 40;
    EXPECT_GT(dark, size_t(6 * width / 2) * 8 / 10);
    rider_seen_where_projected("trackside_ticker", px, trackside, 60);

    // The free camera behind and above the field.
    camera_selection = -1;
    Vec3 at = position_of(rider(0));
    free_camera.x = at.x + 25, free_camera.z = at.z + 25;
    free_camera.y = terrain_height(track_terrain(), free_camera.x, free_camera.z) + 15;
    free_camera.yaw = std::atan2(at.x - free_camera.x, at.z - free_camera.z);
    free_camera.pitch = std::atan2(at.y - free_camera.y, std::hypot(at.x - free_camera.x, at.z - free_camera.z));
    free_camera.fov = 70;
    auto free_view = [](Acceptance*) { tv_camera_view(view_settings_current()); };
    px = view("free", free_view);
    rider_seen_where_projected("free", px, free_view);

    // The key-frame camera half-way between two keys looking at the rider.
    auto key_from = [&](Vec3 eye, int tick) {
      CameraKey k = {{eye.x, eye.y, eye.z}, {}, 60, tick};
      float yaw = std::atan2(at.x - eye.x, at.z - eye.z);
      float pitch = std::atan2(at.y - eye.y, std::hypot(at.x - eye.x, at.z - eye.z));
      quat_from_yaw_pitch(k.rotation, yaw, pitch);
      camera_key_add(&k);
    };
    camera_keys_clear();
    const dReal* v = dBodyGetLinearVel(rider(0)->body[BODY_FRAME]);
    Vec3 ahead = normalise_or({float(v[0]), 0, float(v[2])}, {0, 0, -1});
    Vec3 side = {ahead.z, 0, -ahead.x};
    key_from(at + ahead * 30 + side * 12 + Vec3{0, 4, 0}, race_state.tick - 64);
    key_from(at + ahead * 26 - side * 12 + Vec3{0, 4, 0}, race_state.tick + 64);
    keycam_mode = 1;
    auto keyframe = [](Acceptance*) { tv_camera_view(view_settings_current()); };
    px = view("keyframe", keyframe);
    rider_seen_where_projected("keyframe", px, keyframe);
    keycam_mode = 0;

    // The sun's flare: looking toward the sun from above the start.
    const Flare* flare = static_cast<const Flare*>(track_sky.flares.items);
    ASSERT_GT(track_sky.flares.count, 0);
    auto sun_view = [](Acceptance* a) {
      Vec3 sun = vec3(track_lighting.sun_vector);
      Vec3 from = position_of(a->rider(0)) + Vec3{0, 30, 0};
      float eye[3], target[3], R[9];
      vec3_store(from, eye);
      vec3_store(from + normalise(sun + Vec3{0.1f, -0.12f, 0}), target);
      camera_look_at(eye, target, R);
      world_draw(eye, R, 80, -1, view_settings_current());
    };
    flare_pixel_reads = 0;
    view("sun_flare", sun_view);
    EXPECT_GT(flare->visibility, 0.5f);
    EXPECT_EQ(flare_pixel_reads, 2);
    // Its screen place is the sun's direction.
    Vec3 sun = vec3(track_lighting.sun_vector);
    const float* R = sound_listener.rotation;
    Vec3 e = {dot(sun, rotation_column(R, 0)), dot(sun, rotation_column(R, 1)), dot(sun, rotation_column(R, 2))};
    EXPECT_NEAR(flare->screen[0], e.x / -e.z, 1e-4f);
    EXPECT_NEAR(flare->screen[1], e.y / -e.z, 1e-4f);
    lens_flare_choice.selected = 0;
    flare_pixel_reads = 0;
    view("sun_flare_off", sun_view);
    EXPECT_EQ(flare_pixel_reads, 0);
    lens_flare_choice.selected = 1;
    // Behind a statue: a track statue between the eye and the sun.
    const Statue* statues = static_cast<const Statue*>(track.statues.items);
    int chosen = -1;
    for (int i = 0; i < track.statues.count && chosen < 0; i++)
      if (statues[i].model && statues[i].texture && statues[i].model_name && strstr(statues[i].model_name, "banner"))
        chosen = i;
    for (int i = 0; i < track.statues.count && chosen < 0; i++)
      if (statues[i].model && statues[i].texture) chosen = i;
    ASSERT_GE(chosen, 0);
    static Vec3 statue_at;
    statue_at = {statues[chosen].x, statues[chosen].y + 1.5f, statues[chosen].z};
    auto behind = [](Acceptance*) {
      Vec3 toward = vec3(track_lighting.sun_vector);
      Vec3 from = statue_at - toward * 4;
      float eye[3], target[3], rotation[9];
      vec3_store(from, eye);
      vec3_store(statue_at, target);
      camera_look_at(eye, target, rotation);
      world_draw(eye, rotation, 60, -1, view_settings_current());
    };
    view("sun_behind_statue", behind, -1);
    EXPECT_EQ(flare->visibility, 0);
  }
};

TEST_F(Acceptance, EveryCameraFixedFunction) {
  path = "fixed";
  all_views();
}

struct AcceptancePrograms : Acceptance {
  void SetUp() override {
    programs = true;
    Acceptance::SetUp();
  }
};

TEST_F(AcceptancePrograms, EveryCameraWithThePrograms) {
  path = "programs";
  all_views();
  // Both paths draw the same scene: alike in overall colour.
  for (const auto& [key, mean] : view_colours) {
    size_t cut = key.rfind("_programs");
    if (cut == std::string::npos) continue;
    auto fixed = view_colours.find(key.substr(0, cut) + "_fixed");
    if (fixed == view_colours.end()) continue;
    for (int k = 0; k < 3; k++) EXPECT_NEAR(mean[size_t(k)], fixed->second[size_t(k)], 14.0) << key << " channel " << k;
  }
}

// On a driver without fragment shaders (Mesa reads its override once per
// process): every view on the fixed pipeline, the programs never built.
TEST_F(Acceptance, DISABLED_EveryCameraWithoutFragmentShaders) {
  ASSERT_EQ(gl_caps.has_fragment_shader, 0);
  path = "nofragment";
  all_views();
}

TEST(AcceptanceProcess, EveryCameraWithoutFragmentShaders) {
  std::string command = std::string("MESA_EXTENSION_OVERRIDE=-GL_ARB_fragment_shader /proc/") + std::to_string(getpid()) +
                        "/exe --gtest_filter=Acceptance.DISABLED_EveryCameraWithoutFragmentShaders "
                        "--gtest_also_run_disabled_tests > /dev/null 2>&1";
  EXPECT_EQ(system(command.c_str()), 0);
}

}  // namespace
