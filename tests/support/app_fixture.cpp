/*
 * Puts the program's global records back to known values, so that what one test changes does not
 * reach the next. Most records are replaced whole, but physics_world and race_state get only the
 * fields named here, and anything else changed in those two remains.
 */
#include "support/app_fixture.h"

#include "app/loop_hooks.h"
#include "assets/model_cache.h"
#include "assets/model_draw.h"
#include "assets/textures.h"
#include "core/app_state.h"
#include "core/detail.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "core/run_options.h"
#include "net/net_options.h"
#include "physics/world.h"
#include "terrain/pixel_spans.h"
#include "terrain/terrain.h"
#include "ui/bindings.h"
#include "ui/menu_state.h"
#include "ui/settings.h"

void app_records_reset() {
  app_state = AppState{};
  detail_params = DetailParams{};
  main_loop = MainLoop{};
  frame_timing = FrameTiming{};
  run_options = RunOptions{};
  net_options = NetOptions{};
  menu_state = MenuState{};
  control_learning = ControlLearning{nullptr, nullptr, nullptr};
  loop_hooks = LoopHooks{};
  loop_platform_reset();
  settings_reset_defaults();
  texture_settings = TextureSettings{0, 1};
  model_draw_settings = ModelDrawSettings{1.0f, 0.0f, 0};
  model_reflections = 1;
  ground_detail = GroundDetail{0.125f / 50, 1, 128, 1, 0, 0};
  physics_world.roost_frequency = 1000;
  physics_world.erosion = 0;
  race_state.class_count = 0;
  race_state.time_trial = 0;
  for (int i = 0; i < RACE_SLOTS; i++) {
    // The pointer is dropped without freeing the rider, so whoever made the rider still has to
    // release it.
    race_state.riders[i] = nullptr;
    race_state.kinds[i] = RIDER_REPLAYED;
  }
}
