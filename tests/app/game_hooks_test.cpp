#include "app/game_hooks.h"

#include <gtest/gtest.h>

#include "core/app_state.h"
#include "race/race_hooks.h"
#include "terrain/terrain.h"
#include "ui/settings.h"

namespace {

// The race's slots for the track choice and the ground's texture method
// read the menus' settings as the game fills them.
TEST(GameHooksTest, TheRaceReadsTheTrackAndGroundSettings) {
  RaceHooks saved = race_hooks;
  race_hooks = {};
  game_hooks_install();
  ASSERT_NE(race_hooks.ground_method, nullptr);
  ASSERT_NE(race_hooks.track_folder_selected, nullptr);

  // "Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy", "Shaders/Direct".
  const int methods[] = {GROUND_TEXTURE_SOFTWARE, GROUND_TEXTURE_COPY, GROUND_TEXTURE_DIRECT, GROUND_TEXTURE_COPY,
                         GROUND_TEXTURE_DIRECT};
  for (int i = 0; i < 5; i++) {
    render_texture_choice.selected = i;
    EXPECT_EQ(race_hooks.ground_method(), methods[i]) << i;
  }
  render_texture_choice.selected = 2;

  const char* folders[2] = {"flatloop", "quarnridge"};
  const char* names[2] = {"Flat Loop", "Quarn Ridge"};
  track_list = {folders, names, 2};
  track_choice.selected = 1;
  EXPECT_STREQ(race_hooks.track_folder_selected(), "quarnridge");
  track_list = {};
  track_choice.selected = 0;
  EXPECT_STREQ(race_hooks.track_folder_selected(), track_folder_setting);

  race_hooks = saved;
}

}  // namespace
