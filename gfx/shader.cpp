/*
 * Keeps one table of program handles and uniform locations, and passes program switches and
 * uploads through it. A build fills the slots in order, ties the samplers to their texture units
 * and ends on the fixed-function pipeline; a failure empties every slot. Drawing then picks a
 * program by which maps a material has, while bones and the camera rotation go into the uniforms.
 * Locations are looked up on first use and belong to one linked program, so a rebuild must forget
 * them along with the handles.
 */
#include "gfx/shader.h"

#include <cstdlib>

#include "gfx/gl_caps.h"
#include "gfx/stats.h"
#include "platform/log.h"

// Written out because 0 is a valid uniform location and would pass for one already looked up.
ShaderTable shader_table = {{}, {}, {}, 0,
                            {{-2, -2, -2, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2},
                             {-2, -2, -2, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2}},
                            {-2, -2}};

namespace {

// The switch itself, also made while the programs are being built (before
// shaders_usable is decided).
void program_switch(int id) {
  // No range test and no shortcut for the current id, unlike shader_use: each call counts and
  // reaches GL.
  shader_table.current = id;
  render_stats.shader_changes++;
  if (gl_procs.glUseProgramObjectARB) gl_procs.glUseProgramObjectARB(shader_table.program[id]);
}

// The driver's log of an object when it has one.
void info_log_report(unsigned object, const char* what, const char* name) {
  GLint length = 0;
  gl_procs.glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  // The reported length includes the closing zero, so 1 means an empty log.
  if (length <= 1) return;
  char* text = static_cast<char*>(malloc(size_t(length) + 1));
  if (!text) return;
  GLsizei written = 0;
  gl_procs.glGetInfoLogARB(object, length, &written, text);
  // The buffer has length + 1 bytes, so even the clamped index lies inside it.
  text[written < length ? written : length] = 0;
  if (text[0]) zent_log("%s for %s:\n%s\n", what, name, text);
  free(text);
}

int object_status(unsigned object, GLenum which) {
  GLint status = 0;
  gl_procs.glGetObjectParameterivARB(object, which, &status);
  return status;
}

// Reports the log before asking for the status, so warnings of a shader that did compile are
// written too.
int shader_compile(unsigned shader, const char* what, const char* name) {
  gl_procs.glCompileShaderARB(shader);
  info_log_report(shader, what, name);
  return object_status(shader, GL_OBJECT_COMPILE_STATUS_ARB);
}

// The uniform goes to the program in use, so the caller switches to id first. A sampler the linker
// dropped gives -1 and is left alone.
int sampler_set(int id, const char* sampler, int unit) {
  int location = gl_procs.glGetUniformLocationARB(shader_table.program[id], sampler);
  if (location != -1) gl_procs.glUniform1iARB(location, unit);
  return location;
}

// Switches first, because the upload goes to the program in use. location points into the table,
// so the lookup happens once; an answer of -1 is kept and skips the upload from then on.
void matrix_load(int id, int* location, const float* m) {
  program_switch(id);
  // An empty slot leaves the location at -2, so a later program is still asked.
  if (!shader_table.program[id]) return;
  if (*location == -2) *location = gl_procs.glGetUniformLocationARB(shader_table.program[id], "envmat");
  if (*location >= 0) gl_procs.glUniformMatrix3fvARB(*location, 1, GL_FALSE, m);
}

}  // namespace

// Only forgets the handles. GL objects that still exist must go through shaders_delete_all first,
// which needs those handles.
void shader_table_reset() {
  shader_table = ShaderTable{};
  for (auto& slot : shader_table.bone_locations)
    for (int& location : slot) location = -2;
  shader_table.envmat_locations[0] = shader_table.envmat_locations[1] = -2;
}

void shader_use(int id) {
  // The shortcut relies on current matching what GL has in use, so switches must go through this
  // table.
  if (id < 0 || id >= SHADER_PROGRAM_COUNT || id == shader_table.current) return;
  shader_table.current = id;
  render_stats.shader_changes++;
  if (gl_caps.shaders_usable && gl_procs.glUseProgramObjectARB)
    gl_procs.glUseProgramObjectARB(shader_table.program[id]);
}

void shader_set_bones(int count, const float* centres, const float* translations, const float* rotations) {
  int id = shader_table.current;
  if (id < 1 || id >= SHADER_PROGRAM_COUNT || !shader_table.program[id] || !gl_caps.shaders_usable ||
      !gl_procs.glGetUniformLocationARB)
    return;
  int* at = shader_table.bone_locations[id];
  // The four locations are looked up together, so the first one answers for all.
  if (at[0] == -2) {
    static const char* const names[4] = {"nbones", "bone_c", "bone_t", "bone_r"};
    for (int k = 0; k < 4; k++) at[k] = gl_procs.glGetUniformLocationARB(shader_table.program[id], names[k]);
  }
  if (count < 0) count = 0;
  // With 10 as the limit, a count of 14 sends the first 10 bones.
  if (count > SHADER_MAX_BONES) count = SHADER_MAX_BONES;
  // Sent for 0 as well: that makes the vertex stage pass vertices through unskinned, and the old
  // arrays go unread.
  if (at[0] >= 0) gl_procs.glUniform1iARB(at[0], count);
  if (count == 0) return;
  if (at[1] >= 0) gl_procs.glUniform3fvARB(at[1], count, centres);
  if (at[2] >= 0) gl_procs.glUniform3fvARB(at[2], count, translations);
  // Untransposed: the rows of each bone's rotation become the images of the
  // model's x, y and z axes in the program.
  if (at[3] >= 0) gl_procs.glUniformMatrix3fvARB(at[3], count, GL_FALSE, rotations);
}

void shaders_delete_all() {
  if (!gl_procs.glDeleteObjectARB) return;
  for (int id = 1; id < SHADER_PROGRAM_COUNT; id++) {
    unsigned& program = shader_table.program[id];
    unsigned* shaders[2] = {&shader_table.vertex_shader[id], &shader_table.fragment_shader[id]};
    for (unsigned* shader : shaders) {
      if (!*shader) continue;
      // GL merely marks a shader for deletion while it is still attached to a program.
      if (program) gl_procs.glDetachObjectARB(program, *shader);
      gl_procs.glDeleteObjectARB(*shader);
      *shader = 0;
    }
    if (program) gl_procs.glDeleteObjectARB(program);
    program = 0;
  }
}

// The handles are stored before compiling, and the failure paths free what shader_table holds, so
// the three pointers should lead into it.
int shader_program_build(unsigned* program, unsigned* vertex_shader, unsigned* fragment_shader, const char* vertex_text,
                         const char* fragment_text, const char* name) {
  *vertex_shader = gl_procs.glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  *fragment_shader = gl_procs.glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  // Without a length array GL reads each text up to its closing zero.
  gl_procs.glShaderSourceARB(*vertex_shader, 1, &vertex_text, nullptr);
  gl_procs.glShaderSourceARB(*fragment_shader, 1, &fragment_text, nullptr);
  // A vertex shader that fails skips the fragment compile, so just the first log appears.
  if (!shader_compile(*vertex_shader, "vertex shader status", name) ||
      !shader_compile(*fragment_shader, "fragment shader status", name)) {
    shaders_delete_all();
    return 0;
  }
  *program = gl_procs.glCreateProgramObjectARB();
  gl_procs.glAttachObjectARB(*program, *vertex_shader);
  gl_procs.glAttachObjectARB(*program, *fragment_shader);
  gl_procs.glLinkProgramARB(*program);
  info_log_report(*program, "link status", name);
  if (!object_status(*program, GL_OBJECT_LINK_STATUS_ARB)) {
    shaders_delete_all();
    return 0;
  }
  return 1;
}

int shaders_build() {
  if (!gl_caps.has_fragment_shader || !gl_caps.has_vertex_shader || !gl_procs.glCreateShaderObjectARB) return 0;
  // Deleting comes before the reset, which wipes the handles.
  shaders_delete_all();
  // Carried over the reset so that a failed build leaves the current id unchanged.
  int current = shader_table.current;
  shader_table_reset();
  shader_table.current = current;
  for (int id = 1; id < SHADER_PROGRAM_COUNT; id++) {
    const ShaderText& t = shader_texts[id];
    if (!shader_program_build(&shader_table.program[id], &shader_table.vertex_shader[id],
                              &shader_table.fragment_shader[id], t.vertex, t.fragment, t.name))
      return 0;
  }
  // Colour maps stay on unit 0, every sampler's default.
  struct Sampler {
    int id;
    const char* name;
    int unit;
  } const samplers[] = {
      {SHADER_NORM_LIT, "nmap", 1},      {SHADER_NORM_ENV, "nmap", 1},       {SHADER_NORM_SPEC_LIT, "nmap", 1},
      {SHADER_TERRAIN, "nmap", 1},       {SHADER_NORM_SPEC_LIT, "smap", 2},  {SHADER_TERRAIN, "smap", 2},
      {SHADER_TERRAIN_NORMALS, "base", 1},
  };
  // Sampler units are stored in the program and last until it is linked again. The seven entries
  // and the final switch add 8 to shader_changes.
  for (const Sampler& s : samplers) {
    program_switch(s.id);
    sampler_set(s.id, s.name, s.unit);
  }
  program_switch(SHADER_FIXED);
  return 1;
}

void shader_set_envmat(const float rotation[9]) {
  // Column-major for GL: "envmat" times a camera-space vector gives the
  // world vector.
  float m[9];
  // Transposes: rotation[1], row 0 and column 1, lands in m[3].
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[j * 3 + i] = rotation[i * 3 + j];
  matrix_load(SHADER_ENV, &shader_table.envmat_locations[0], m);
  matrix_load(SHADER_NORM_ENV, &shader_table.envmat_locations[1], m);
  program_switch(SHADER_FIXED);
}

void texture_unit_select(int unit) {
  if (gl_procs.glActiveTextureARB) gl_procs.glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
}

namespace {

// Leaves the unit active, so callers select unit 0 afterwards. Texture 0 only disables texturing
// on the unit; its old binding remains.
void unit_bind(int unit, unsigned texture) {
  texture_unit_select(unit);
  if (texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
}

}  // namespace

void material_bind_lit(unsigned colour, unsigned normal, unsigned specular) {
  if (gl_caps.shaders_usable) {
    // A specular map without a normal map is dropped, as no program reads that pair.
    unit_bind(2, normal && specular ? specular : 0);
    unit_bind(1, normal);
    // The colour bind below goes to whichever unit is active.
    texture_unit_select(0);
    shader_use(normal && specular ? SHADER_NORM_SPEC_LIT : normal ? SHADER_NORM_LIT : SHADER_LIT);
  }
  glBindTexture(GL_TEXTURE_2D, colour);
}

void material_bind_env(unsigned normal) {
  if (!gl_caps.shaders_usable) return;
  unit_bind(1, normal);
  texture_unit_select(0);
  shader_use(normal ? SHADER_NORM_ENV : SHADER_ENV);
}
