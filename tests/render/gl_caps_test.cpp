#include "render/gl_caps.h"

#include <gtest/gtest.h>

#include <cstring>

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
}

}  // namespace
