// The asset layer's speed over the generated data set of the build folder:
// decoding every image of it into the image cache, loading every texture
// and model of it through the managers (decode, upload, display lists), and
// drawing 40 riders' worth of bike and rider models per frame with the
// rider bodies skinned on the processor. The GL benchmarks need a display
// (run under xvfb-run); without one they are skipped.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/model_cache.h"
#include "assets/model_draw.h"
#include "assets/textures.h"
#include "files/index.h"
#include "files/paths.h"
#include "gfx/gl_caps.h"
#include "gfx/listener.h"
#include "platform/window.h"

namespace {

bool ends_with(const std::string& s, const char* end) {
  size_t n = strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// The data names of the set, by kind.
struct DataSet {
  std::vector<std::string> images, models;
};

const DataSet& data_set() {
  static DataSet set;
  static bool made = false;
  if (made) return set;
  made = true;
  setenv("VL_HOME", VELMORA_BUILD_DIR, 1);
  setenv("XDG_DATA_HOME", "/nonexistent-velmora-bench", 1);
  search_folders_reset_for_test();
  file_index_reset_for_test();
  for (const char* const* n = file_index_names(); n && *n; n++) {
    std::string name = *n;
    // Only what the archives of the data set carry; the build folder's own
    // files are no game data.
    int i = file_index_find(name.c_str());
    const FileIndexEntry* e = i >= 0 ? file_index_entry(i) : nullptr;
    if (!e || !ends_with(e->container, ".saf")) continue;
    std::string plain = name;
    for (const char* packing : {".gz.scram", ".scram", ".gz"})
      if (ends_with(plain, packing)) plain.resize(plain.size() - strlen(packing));
    if (ends_with(plain, ".png") || ends_with(plain, ".ppm") || ends_with(plain, ".seq")) set.images.push_back("@" + plain);
    else if (ends_with(plain, ".qm")) set.models.push_back("@" + plain);
  }
  return set;
}

// One window for the whole run, its context current on the bench thread.
bool gl_ready() {
  static int state = 0;  // 0 not tried, 1 ready, -1 none
  if (state) return state > 0;
  setenv("ZENT_OPTIONS", "[threaded:off]", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ZentWindow* window = zent_gl_window_open("Velmora", 640, 480, 24, 8, 24, 0, 0);
  state = window && zent_frame_begin(window) ? 1 : -1;
  if (state > 0) gl_caps_probe();
  return state > 0;
}

void BM_DecodeEveryImage(benchmark::State& state) {
  const DataSet& set = data_set();
  int generation = 1000;
  size_t pixels = 0;
  for (auto _ : state) {
    asset_generation = ++generation;
    for (const std::string& name : set.images) {
      uint8_t* px;
      int w, h;
      if (image_load(name.c_str(), &px, &w, &h)) pixels += size_t(w) * size_t(h);
    }
    asset_generation = ++generation;
    textures_purge();
  }
  state.counters["images"] = double(set.images.size());
  state.counters["Mpixels/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeEveryImage)->Unit(benchmark::kMillisecond);

void BM_LoadEveryTextureAndModel(benchmark::State& state) {
  if (!gl_ready()) {
    state.SkipWithError("no display");
    return;
  }
  const DataSet& set = data_set();
  int generation = 2000;
  int64_t bytes = 0;
  for (auto _ : state) {
    asset_generation = model_generation = ++generation;
    texture_memory_used = 0;
    for (const std::string& name : set.images) texture_load(name.c_str());
    for (const std::string& name : set.models) model_get(name.c_str());
    glFinish();
    bytes = texture_memory_used;
    asset_generation = model_generation = ++generation;
    textures_purge();
    models_purge();
  }
  state.counters["textures"] = double(set.images.size());
  state.counters["models"] = double(set.models.size());
  state.counters["texture MB"] = double(bytes) / double(1 << 20);
}
BENCHMARK(BM_LoadEveryTextureAndModel)->Unit(benchmark::kMillisecond);

// The rider of slot i this frame: every bone turned a little about x, by an
// angle that moves with the frame, so every skinning is different work.
void bones_for(int rider, int frame, const Model* body, std::vector<float>* centres, std::vector<float>* moves,
               std::vector<float>* turns) {
  int n = body->bone_count;
  centres->assign(size_t(n) * 3, 0);
  moves->assign(size_t(n) * 3, 0);
  turns->assign(size_t(n) * 9, 0);
  for (int b = 0; b < n; b++) {
    float a = 0.01f * float((rider * 7 + b * 3 + frame) % 50);
    float c = std::cos(a), s = std::sin(a);
    float R[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    std::copy(R, R + 9, turns->begin() + b * 9);
    (*moves)[size_t(b) * 3] = float(rider) * 4;
  }
}

void BM_SkinFortyRiderBodies(benchmark::State& state) {
  // The processor's share alone, without GL.
  const DataSet& set = data_set();
  (void)set;
  static Model* body = nullptr;
  if (!body) {
    // Read uncached and without a context: no display lists are made for
    // a skinned mesh without the shader programs.
    body = qm_model_read("@rider_body.qm");
  }
  if (!body) {
    state.SkipWithError("no @rider_body.qm");
    return;
  }
  std::vector<float> centres, moves, turns;
  int frame = 0;
  for (auto _ : state) {
    for (int r = 0; r < 40; r++) {
      bones_for(r, frame, body, &centres, &moves, &turns);
      for (Model* m = body; m; m = m->next)
        mesh_skin_positions(m, centres.data(), moves.data(), turns.data(), body->bone_count);
    }
    frame++;
  }
  int vertices = 0;
  for (Model* m = body; m; m = m->next) vertices += m->vertex_count;
  state.counters["vertices per body"] = vertices;
}
BENCHMARK(BM_SkinFortyRiderBodies)->Unit(benchmark::kMicrosecond);

void BM_DrawFortyRiders(benchmark::State& state) {
  if (!gl_ready()) {
    state.SkipWithError("no display");
    return;
  }
  data_set();
  asset_generation = model_generation = 0;
  const char* rigid[] = {"@crf450_frame.qm",      "@crf450_fork_upper.qm", "@crf450_fork_lower.qm",
                         "@crf450_swingarm.qm",   "@front_wheel.qm",       "@rear_wheel.qm",
                         "@rider_head.qm",        "@crf450_side_plates.qm", "@crf450_front_plate.qm"};
  std::vector<Model*> parts;
  for (const char* name : rigid)
    if (Model* m = model_get(name)) parts.push_back(m);
  Model* body = model_get("@rider_body.qm");
  unsigned texture = texture_load("@crf450.png");
  if (!body || parts.size() != sizeof rigid / sizeof rigid[0]) {
    state.SkipWithError("generated models missing");
    return;
  }
  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.4, 0.4, -0.3, 0.3, 0.5, 1000);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<float> centres, moves, turns;
  int frame = 0;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int r = 0; r < 40; r++) {
      // Riders in a grid ahead of the camera, near ones at full detail.
      float at[3] = {float(r % 8) * 4 - 14, -3, -10 - float(r / 8) * 12};
      glLoadIdentity();
      glTranslatef(at[0], at[1], at[2]);
      for (Model* m : parts) model_draw(m, sound_listener.position, at, identity);
      glLoadIdentity();
      bones_for(r, frame, body, &centres, &moves, &turns);
      model_draw_skinned(body, sound_listener.position, at, identity, centres.data(), moves.data(), turns.data(),
                         body->bone_count);
    }
    glFinish();
    frame++;
  }
  state.counters["frames/s"] = benchmark::Counter(double(frame), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawFortyRiders)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
