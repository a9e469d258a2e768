/*
 * Switches between shader ids and checks that repeated and refused ids leave both the current id
 * and the change counter alone.
 */
#include "gfx/shader.h"

#include <gtest/gtest.h>

#include "gfx/gl_caps.h"
#include "gfx/stats.h"

namespace {

TEST(ShaderSwitchTest, RecordsTheIdAndCountsOnlyRealSwitches) {
  shader_table_reset();
  render_stats = RenderStats{};
  struct Step {
    int id;
    int current, changes;
  } steps[] = {
      {0, 0, 0},  // already current
      {3, 3, 1}, {3, 3, 1}, {8, 3, 1}, {-1, 3, 1}, {7, 7, 2}, {0, 0, 3},
  };
  // The steps share one table and counter, so each row builds on the last: 3, 7 and 0 make three
  // changes.
  for (const Step& s : steps) {
    shader_use(s.id);
    EXPECT_EQ(shader_table.current, s.current) << s.id;
    EXPECT_EQ(render_stats.shader_changes, s.changes) << s.id;
  }
}

TEST(ShaderSwitchTest, BonesNeedABuiltProgram) {
  // Without programs nothing is looked up or set, whatever is current.
  shader_table_reset();
  float centres[3] = {}, translations[3] = {}, rotations[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  shader_use(SHADER_LIT);
  shader_set_bones(1, centres, translations, rotations);
  // Still the mark of a location not looked up.
  EXPECT_EQ(shader_table.bone_locations[SHADER_LIT][0], -2);
  shader_use(SHADER_FIXED);
}

}  // namespace
