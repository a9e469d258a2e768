/*
 * Checks how file names are derived from skin names, and what the map lookup yields when shaders
 * are unusable. The name tables go through taken(), which turns an allocated result or null into a
 * comparable string.
 */
#include "assets/skins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/gl_caps.h"

namespace {

// Takes ownership of text, so the copy has to be made before the free. Null becomes "(none)",
// which keeps a refusal apart from an empty result.
std::string taken(char* text) {
  std::string out = text ? text : "(none)";
  free(text);
  return out;
}

TEST(SkinNamesTest, ReplaceSuffix) {
  struct Case {
    const char* name;
    const char* old_ending;
    const char* new_ending;
    const char* want;
  } cases[] = {
      {"@skins/bike.png", ".png", "_norm.seq", "@skins/bike_norm.seq"},
      {"a.png", "a.png", "", ""},
      {"a.png", ".ppm", ".seq", "(none)"},
      {".png", "x.png", ".seq", "(none)"},  // shorter than the old ending
  };
  for (const Case& c : cases) EXPECT_EQ(taken(replace_suffix(c.name, c.old_ending, c.new_ending)), c.want) << c.name;
}

TEST(SkinNamesTest, VariantNamesTakeTheSkinsSecondWord) {
  // The variant word stands between the skin's first two dashes: "red" in bike-red-2014.png. The
  // file name is cut at its own first dash, so in the last case "bike-red-2014" shrinks to "bike"
  // before "-red" and ".qm" are added.
  struct Case {
    const char* file;
    const char* skin;
    const char* want;
  } cases[] = {
      {"@bikes/frame.qm", "@skins/bike-red-2014.png", "@bikes/frame-red.qm"},
      {"@bikes/frame-std.qm", "@skins/bike-red-2014.png", "@bikes/frame-red.qm"},  // its own "-std" is replaced
      {"@bikes/frame.qm", "@skins/bike-alt1.png", "(none)"},                        // one "-": no variant
      {"@bikes/frame.qm", "@my-skins/bike.png", "(none)"},  // a "-" in the folder does not count
      {"@bikes.d/frame", "@skins/bike-red-2014.png", "(none)"},  // its only "." is in a folder
      {"@frame", "@skins/bike-red-2014.png", "(none)"},
      {"@skins/bike-red-2014.png", "@skins/bike-red-2014.png", "@skins/bike-red.qm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(taken(skin_variant_name(c.file, c.skin, ".qm")), c.want) << c.file << " with " << c.skin;
}

TEST(SkinNamesTest, NoMapsWithoutTheShaderPrograms) {
  gl_caps.shaders_usable = 0;
  // Both start at 7, so the zeros below must have been written by the call.
  unsigned normal = 7, specular = 7;
  texture_find_normal_spec_maps(&normal, &specular, "@skins/bike-red-2014.png", "@bike.png");
  EXPECT_EQ(normal, 0u);
  EXPECT_EQ(specular, 0u);
}

}  // namespace
