#include "gfx/gl_caps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>

#include "gfx/shader.h"
#include "support/gl_fixture.h"

namespace {

TEST(GlCapsTest, ExtensionsMatchWholeTokensOnly) {
  struct Case {
    const char* list;
    const char* name;
    int present;
  } cases[] = {
      {"GL_ARB_multitexture GL_EXT_framebuffer_object", "GL_ARB_multitexture", 1},
      {"GL_ARB_multitexture GL_EXT_framebuffer_object", "GL_EXT_framebuffer_object", 1},
      {"GL_ARB_multitexture_extra GL_X", "GL_ARB_multitexture", 0},
      {"GL_ARB_multitexture_extra GL_ARB_multitexture", "GL_ARB_multitexture", 1},
      {"XGL_ARB_multitexture", "GL_ARB_multitexture", 0},
      {"GL_A GL_B", "GL_A GL_B", 0},  // a name with a blank is never present
      {"", "GL_A", 0},
      {"NULL", "GL_A", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(gl_extension_present(c.list, c.name), c.present) << c.list << " / " << c.name;
}

TEST(GlCapsTest, StringsGiveTheVersionAndTheFlags) {
  GlCaps saved = gl_caps;
  gl_caps_read_strings("Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 22.3.6",
                       "GL_ARB_multitexture GL_ARB_fragment_shader GL_SGIS_generate_mipmap");
  EXPECT_EQ(gl_caps.version_major, 4);
  EXPECT_EQ(gl_caps.version_minor, 5);
  EXPECT_EQ(gl_caps.has_multitexture, 1);
  EXPECT_EQ(gl_caps.has_fragment_shader, 1);
  EXPECT_EQ(gl_caps.has_vertex_shader, 0);
  EXPECT_EQ(gl_caps.has_generate_mipmap, 1);
  EXPECT_EQ(gl_caps.has_framebuffer_object, 0);
  EXPECT_EQ(gl_caps.texture_units, 1);
  // A driver that gives no strings: "NULL" and version 0.0, so no
  // compressed textures either.
  gl_caps_read_strings(nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(gl_caps.vendor, "NULL");
  EXPECT_STREQ(gl_caps.version, "NULL");
  EXPECT_STREQ(gl_caps.extensions, "NULL");
  EXPECT_EQ(gl_caps.version_major, 0);
  EXPECT_EQ(gl_caps.version_minor, 0);
  EXPECT_EQ(gl_caps.has_multitexture, 0);
  gl_caps = saved;
}

int builds = 0;
int build_result = 1;
int build_recorder() {
  builds++;
  return build_result;
}

// The start-up's switch: the setting, the driver's fragment shaders and
// four texture units decide whether the programs are built; the build's
// answer is final, and the ground's shader path also needs its setting.
TEST(GlCapsTest, ShaderSwitch) {
  GlCaps saved = gl_caps;
  struct Case {
    int fragment, vertex, units, use_shader, build, ground_method;
    int builds, usable, terrain;
  } cases[] = {
      {1, 1, 8, 1, 1, 1, 1, 1, 1},
      {1, 1, 8, 1, 1, 0, 1, 1, 0},  // a "Software" or "Hardware/..." ground
      {1, 1, 8, 1, 0, 1, 1, 0, 0},  // the build failed
      {1, 1, 3, 1, 1, 1, 0, 0, 0},  // three units are too few
      {1, 1, 8, 0, 1, 1, 0, 0, 0},  // "Use Shader Programs" "No" wins
      {0, 1, 8, 1, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    gl_caps.has_fragment_shader = c.fragment;
    gl_caps.has_vertex_shader = c.vertex;
    gl_caps.texture_units = c.units;
    builds = 0;
    build_result = c.build;
    int terrain = gl_shader_switch(c.use_shader, c.ground_method, build_recorder);
    EXPECT_EQ(builds, c.builds) << c.units << " " << c.use_shader;
    EXPECT_EQ(gl_caps.shaders_usable, c.usable) << c.units << " " << c.use_shader;
    EXPECT_EQ(terrain, c.terrain) << c.units << " " << c.use_shader;
  }
  // Fragment shaders without vertex shaders: the real build makes nothing.
  gl_caps.has_fragment_shader = 1;
  gl_caps.has_vertex_shader = 0;
  gl_caps.texture_units = 8;
  EXPECT_EQ(gl_shader_switch(1, 1, shaders_build), 0);
  EXPECT_EQ(gl_caps.shaders_usable, 0);
  EXPECT_EQ(shader_table.program[SHADER_LIT], 0u);
  gl_caps = saved;
}

TEST_F(GlAssetsTest, CapsProbeMesaThroughThePlatformsLookup) {
  gl_caps.shaders_usable = 0;
  gl_caps_probe();
  EXPECT_GE(gl_caps.version_major, 2);
  EXPECT_STRNE(gl_caps.renderer, "NULL");
  EXPECT_EQ(gl_caps.has_multitexture, 1);
  EXPECT_GE(gl_caps.texture_units, 4);
  EXPECT_NE(gl_procs.glClientActiveTextureARB, nullptr);
  EXPECT_NE(gl_procs.glMultiTexCoord4ivARB, nullptr);
  EXPECT_EQ(gl_caps.has_framebuffer_object, gl_procs.glBindFramebufferEXT != nullptr);
  EXPECT_EQ(gl_caps.shaders_usable, 0);  // the start-up decides, after building the programs
  EXPECT_NE(gl_procs.glCreateShaderObjectARB, nullptr);
  EXPECT_NE(gl_procs.glDeleteObjectARB, nullptr);
  gl_caps_log();
  std::string log = file_read_all(log_path);
  for (const char* line : {"GL_VENDOR: ", "GL_RENDERER: ", "GL_VERSION: ", "GL_EXTENSIONS: "})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

}  // namespace

namespace {

// A driver without fragment shaders, as Mesa makes itself with the
// override (it then reports version 1.5): no programs, no compressed
// textures, and the fixed-function path draws. Mesa reads the override
// once per process, so the test runs this one (disabled in the ordinary
// runs) in a process of its own with the override set.
TEST_F(GlAssetsTest, DISABLED_WithoutFragmentShadersTheProgramsStayOff) {
  const char* override_value = getenv("MESA_EXTENSION_OVERRIDE");
  ASSERT_TRUE(override_value && strcmp(override_value, "-GL_ARB_fragment_shader") == 0);
  EXPECT_EQ(gl_caps.has_fragment_shader, 0);
  EXPECT_EQ(gl_caps.version_major, 1);
  EXPECT_FALSE(gl_shaders_available());
  EXPECT_EQ(gl_shader_switch(1, 1, shaders_build), 0);
  EXPECT_EQ(gl_caps.shaders_usable, 0);
  EXPECT_EQ(shader_table.program[SHADER_LIT], 0u);
  // Binding materials stays on unit 0.
  material_bind_lit(0, 5, 6);
  EXPECT_EQ(shader_table.current, SHADER_FIXED);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GlCapsProcess, NoFragmentShaderDriver) {
  std::string command = std::string("MESA_EXTENSION_OVERRIDE=-GL_ARB_fragment_shader /proc/") +
                        std::to_string(getpid()) +
                        "/exe --gtest_filter=GlAssetsTest.DISABLED_WithoutFragmentShadersTheProgramsStayOff "
                        "--gtest_also_run_disabled_tests > /dev/null 2>&1";
  EXPECT_EQ(system(command.c_str()), 0);
}

}  // namespace
