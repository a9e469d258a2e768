// The track's fog reaches OpenGL when the lighting file is read with the
// game's window open.
#include "core/main_loop.h"
#include "files/index.h"
#include "files/paths.h"
#include "race/lighting.h"
#include "race/track.h"
#include "support/gl_fixture.h"

#include <filesystem>

namespace {

// Reads lighting files while main_loop.window points at the fixture's window, then asks OpenGL
// itself what fog it holds. SetUp resets the search folders and the file index, so that files are
// looked up afresh under the folder XDG_DATA_HOME names, and TearDown clears this shared state
// before the base class takes its turn.
struct GlFog : GlAssetsTest {
  EnvGuard data_home{"XDG_DATA_HOME", folder.path.c_str()};
  void SetUp() override {
    GlAssetsTest::SetUp();
    search_folders_reset_for_test();
    file_index_reset_for_test();
    main_loop.window = window;
  }
  void TearDown() override {
    lighting_free();
    main_loop.window = nullptr;
    search_folders_reset_for_test();
    file_index_reset_for_test();
    GlAssetsTest::TearDown();
  }
};

TEST_F(GlFog, TheFilesFogIsExponential) {
  std::filesystem::create_directories(folder.path + "Velmora/foggy");
  file_write_all(folder.path + "Velmora/foggy/lighting", "fog [ 0.25 0.5 0.75 ] 0.004\n");
  // OpenGL starts out in GL_EXP, so without this the mode check below would pass even if the
  // reading set nothing.
  glFogi(GL_FOG_MODE, GL_LINEAR);
  lighting_read("@foggy/lighting");
  GLint mode = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  EXPECT_EQ(mode, GL_EXP);
  GLfloat density = 0, colour[4] = {};
  glGetFloatv(GL_FOG_DENSITY, &density);
  glGetFloatv(GL_FOG_COLOR, colour);
  EXPECT_FLOAT_EQ(density, 0.004f);
  EXPECT_FLOAT_EQ(colour[0], 0.25f);
  EXPECT_FLOAT_EQ(colour[1], 0.5f);
  EXPECT_FLOAT_EQ(colour[2], 0.75f);
  EXPECT_FLOAT_EQ(colour[3], 1);
}

TEST_F(GlFog, WithoutAFileTheFogStaysAsItWas) {
  glFogi(GL_FOG_MODE, GL_LINEAR);
  // Differs from OpenGL's default of 1, so a reset to defaults would show too.
  glFogf(GL_FOG_DENSITY, 0.5f);
  lighting_read("@nowhere/lighting");
  GLint mode = 0;
  GLfloat density = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  glGetFloatv(GL_FOG_DENSITY, &density);
  EXPECT_EQ(mode, GL_LINEAR);
  EXPECT_FLOAT_EQ(density, 0.5f);
}

}  // namespace
