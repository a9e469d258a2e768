// The built-in programs on the real driver (Mesa's llvmpipe under Xvfb):
// they build with their samplers on the right units, a broken text leaves
// nothing behind, and the environment matrix and the material binds switch
// programs and units as the drawing expects.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "gfx/gl_caps.h"
#include "gfx/shader.h"
#include "gfx/stats.h"
#include "platform/window.h"
#include "support/gl_fixture.h"

namespace {

// Every test starts with an empty program table and the programs allowed, but builds them itself,
// so that a test can change a text first or count only its own switches. The teardown puts the
// shared globals back for whatever runs next in the same process.
struct ShaderGl : GlAssetsTest {
  void SetUp() override {
    GlAssetsTest::SetUp();
    shader_table_reset();
    gl_caps.shaders_usable = 1;
  }
  void TearDown() override {
    // The handles live in the table, so they are deleted before it is reset, and while the base
    // fixture has not yet been torn down.
    shaders_delete_all();
    shader_table_reset();
    // One test replaces a fragment text with a broken one; without this copy, later builds in the
    // process would fail too.
    for (int id = 0; id < SHADER_PROGRAM_COUNT; id++) shader_texts[id] = SHADER_TEXTS[id];
    gl_caps.shaders_usable = 0;
    GlAssetsTest::TearDown();
  }
  // Reads back the value the driver holds for a program, which need not be the current one. A
  // missing uniform gives -1, which no expected unit equals, so a misspelt or optimised-out
  // sampler fails the comparison.
  static GLint uniform_int(int id, const char* name) {
    auto get = reinterpret_cast<PFNGLGETUNIFORMIVARBPROC>(zent_gl_proc_address("glGetUniformivARB"));
    GLint location = gl_procs.glGetUniformLocationARB(shader_table.program[id], name);
    if (location < 0) return -1;
    GLint value = -1;
    get(shader_table.program[id], location, &value);
    return value;
  }
  // Binding queries answer for the active unit, so the unit is selected first. Unit 0 is active
  // again on return, whatever the caller had selected.
  static GLint bound_on(int unit, GLenum what) {
    texture_unit_select(unit);
    GLint v = -1;
    glGetIntegerv(what, &v);
    texture_unit_select(0);
    return v;
  }
};

TEST_F(ShaderGl, AllSevenBuildWithTheirSamplers) {
  ASSERT_TRUE(gl_caps.has_fragment_shader && gl_caps.has_vertex_shader);
  render_stats = RenderStats{};
  ASSERT_EQ(shaders_build(), 1) << file_read_all(log_path);
  for (int id = 1; id < SHADER_PROGRAM_COUNT; id++) {
    EXPECT_NE(shader_table.program[id], 0u) << id;
    EXPECT_NE(shader_table.vertex_shader[id], 0u) << id;
    EXPECT_NE(shader_table.fragment_shader[id], 0u) << id;
  }
  // Setting a sampler needs its program in use, so the build has to switch back afterwards.
  EXPECT_EQ(shader_table.current, SHADER_FIXED);
  // GLSL samplers start at 0, so the rows for unit 0 mainly prove that the uniform exists; those
  // for units 1 and 2 prove that the build assigned it.
  struct Sampler {
    int id;
    const char* name;
    int unit;
  } samplers[] = {
      {SHADER_LIT, "tex", 0},           {SHADER_NORM_LIT, "nmap", 1},       {SHADER_NORM_ENV, "nmap", 1},
      {SHADER_NORM_SPEC_LIT, "nmap", 1}, {SHADER_NORM_SPEC_LIT, "smap", 2}, {SHADER_TERRAIN, "nmap", 1},
      {SHADER_TERRAIN, "smap", 2},      {SHADER_TERRAIN_NORMALS, "base", 1}, {SHADER_TERRAIN_NORMALS, "tex", 0},
  };
  for (const Sampler& s : samplers) EXPECT_EQ(uniform_int(s.id, s.name), s.unit) << s.id << " " << s.name;
  // Every program of a model has the bone uniforms; the ground's have none.
  for (int id = SHADER_LIT; id <= SHADER_NORM_SPEC_LIT; id++)
    EXPECT_GE(gl_procs.glGetUniformLocationARB(shader_table.program[id], "bone_r"), 0) << id;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderGl, ABrokenFifthTextLeavesNoHandle) {
  // The undeclared name makes the compile fail. The build is all or nothing: the loop below also
  // covers the programs whose texts are sound.
  shader_texts[SHADER_NORM_SPEC_LIT].fragment = "#version 110\nvoid main() { gl_FragColor = nonsense; }\n";
  EXPECT_EQ(shaders_build(), 0);
  for (int id = 0; id < SHADER_PROGRAM_COUNT; id++) {
    EXPECT_EQ(shader_table.program[id], 0u) << id;
    EXPECT_EQ(shader_table.vertex_shader[id], 0u) << id;
    EXPECT_EQ(shader_table.fragment_shader[id], 0u) << id;
  }
  std::string log = file_read_all(log_path);
  EXPECT_NE(log.find("fragment shader status for norm_spec_lit:"), std::string::npos) << log;
}

TEST_F(ShaderGl, EnvironmentMatrixSwitchesThriceAndEndsOnFixed) {
  ASSERT_EQ(shaders_build(), 1);
  // Zeroed after the build, whose own switches would otherwise be counted.
  render_stats = RenderStats{};
  // A quarter turn about y, chosen unsymmetric so that a forgotten transpose shows: r[2] = 1 must
  // arrive as m[6], and r[6] = -1 as m[2].
  float r[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  shader_set_envmat(r);
  // One switch to each of the two environment programs, since a uniform is set on the program in
  // use, and one back to fixed function.
  EXPECT_EQ(render_stats.shader_changes, 3);
  EXPECT_EQ(shader_table.current, SHADER_FIXED);
  auto get = reinterpret_cast<PFNGLGETUNIFORMFVARBPROC>(zent_gl_proc_address("glGetUniformfvARB"));
  for (int id : {SHADER_ENV, SHADER_NORM_ENV}) {
    float m[9] = {};
    get(shader_table.program[id], gl_procs.glGetUniformLocationARB(shader_table.program[id], "envmat"), m);
    // Column-major: the transpose of the row-major rotation.
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) EXPECT_FLOAT_EQ(m[j * 3 + i], r[i * 3 + j]) << id;
  }
  // GL silently ignores a write to location -1, so the stored locations are checked as well.
  EXPECT_GE(shader_table.envmat_locations[0], 0);
  EXPECT_GE(shader_table.envmat_locations[1], 0);
}

TEST_F(ShaderGl, MaterialBindsChooseUnitsAndPrograms) {
  ASSERT_EQ(shaders_build(), 1);
  GLuint t[3];
  glGenTextures(3, t);
  for (GLuint id : t) {
    glBindTexture(GL_TEXTURE_2D, id);
    unsigned char px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  }
  struct Case {
    unsigned colour, normal, specular;
    int program;
    GLint unit1, unit2;
  } cases[] = {
      {t[0], 0, 0, SHADER_LIT, 0, 0},
      {t[0], t[1], 0, SHADER_NORM_LIT, GLint(t[1]), 0},
      {t[0], t[1], t[2], SHADER_NORM_SPEC_LIT, GLint(t[1]), GLint(t[2])},
      // A specular map without a normal map is not used.
      {t[0], 0, t[2], SHADER_LIT, 0, 0},
  };
  // State carries over from case to case: the third leaves units 1 and 2 on, so the fourth also
  // proves that they are turned off again.
  for (const Case& c : cases) {
    material_bind_lit(c.colour, c.normal, c.specular);
    EXPECT_EQ(shader_table.current, c.program) << c.normal << " " << c.specular;
    // Checked before bound_on, which would itself select unit 0 and hide a wrong one.
    GLint active = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    EXPECT_EQ(bound_on(0, GL_TEXTURE_BINDING_2D), GLint(c.colour));
    texture_unit_select(1);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), c.unit1 ? GL_TRUE : GL_FALSE);
    texture_unit_select(2);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), c.unit2 ? GL_TRUE : GL_FALSE);
    texture_unit_select(0);
    // For a unit that is off only the enable matters; a texture may stay bound there.
    if (c.unit1) {
      EXPECT_EQ(bound_on(1, GL_TEXTURE_BINDING_2D), c.unit1);
    }
    if (c.unit2) {
      EXPECT_EQ(bound_on(2, GL_TEXTURE_BINDING_2D), c.unit2);
    }
  }
  material_bind_env(t[1]);
  EXPECT_EQ(shader_table.current, SHADER_NORM_ENV);
  EXPECT_EQ(bound_on(1, GL_TEXTURE_BINDING_2D), GLint(t[1]));
  material_bind_env(0);
  EXPECT_EQ(shader_table.current, SHADER_ENV);
  texture_unit_select(1);
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
  texture_unit_select(0);
  // Without the programs only the colour map is bound, and the env bind
  // does nothing.
  shader_use(SHADER_FIXED);
  gl_caps.shaders_usable = 0;
  // The maps are given in reverse, so the t[0] left on unit 0 by the cases cannot pass for the new
  // colour map.
  material_bind_lit(t[2], t[1], t[0]);
  material_bind_env(t[1]);
  EXPECT_EQ(shader_table.current, SHADER_FIXED);
  EXPECT_EQ(bound_on(0, GL_TEXTURE_BINDING_2D), GLint(t[2]));
  glDeleteTextures(3, t);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

namespace {

// A mesh whose tangents have no length (its texture coordinates do not
// change across it) still lights through the normal-map programs: no
// undefined normalisation turns it black.
TEST_F(ShaderGl, ZeroTangentsLightAsTheFixedPipelineWould) {
  ASSERT_EQ(shaders_build(), 1);
  GLuint t[2];
  glGenTextures(2, t);
  // The flat texel 128, 128, 255 decodes to about (0, 0, 1), a normal that leaves the surface
  // unbent.
  unsigned char white[4] = {255, 255, 255, 255}, flat[4] = {128, 128, 255, 255};
  glBindTexture(GL_TEXTURE_2D, t[0]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, t[1]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, flat);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // At depth 2 the view reaches 2 to each side and 1.5 up and down, so the quad from -1 to 1
  // covers the centre pixel.
  glFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  float light[4] = {0, 0, 1, 0}, grey[4] = {0.5f, 0.5f, 0.5f, 1}, white_f[4] = {1, 1, 1, 1};
  // GL transforms the position by the current modelview matrix, so the identity is loaded first.
  // With w = 0 it is a direction, here straight along the quad's normal.
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glLightfv(GL_LIGHT0, GL_AMBIENT, grey);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, grey);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white_f);
  glFogf(GL_FOG_DENSITY, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  material_bind_lit(t[0], t[1], 0);
  ASSERT_EQ(shader_table.current, SHADER_NORM_LIT);
  shader_set_bones(0, nullptr, nullptr, nullptr);
  glBegin(GL_QUADS);
  float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (auto& c : corners) {
    // The tangent travels as unit 1's texture coordinate. It must be set before glVertex3f, which
    // takes the current attributes.
    gl_procs.glMultiTexCoord3fvARB(GL_TEXTURE1_ARB, std::array<float, 3>{0, 0, 0}.data());
    glTexCoord2f(0.5f, 0.5f);
    glNormal3f(0, 0, 1);
    glVertex3f(c[0], c[1], -2);
  }
  glEnd();
  shader_use(SHADER_FIXED);
  unsigned char px[3] = {};
  // Ambient light alone would give about 0.7 x 255 = 178, so passing 200 needs the diffuse part
  // too.
  glReadPixels(width / 2, height / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
  // Ambient and a full diffuse: about (0.5 + 0.5 + the light model's 0.2 x 1).
  EXPECT_GT(px[0], 200) << int(px[0]);
  glDeleteTextures(2, t);
}

}  // namespace
