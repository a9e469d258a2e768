/*
 * Keeps track of the current program slot and feeds bone data to it. shader_use records the slot
 * and shader_set_bones works on that record, so a slot must be chosen before its bones are set.
 * Uniform locations are looked up once per slot and kept in the table until it is reset.
 */
#include "render/shader.h"

#include "render/gl_caps.h"
#include "render/stats.h"

ShaderTable shader_table = {{}, {}, {}, 0,
                            {{-2, -2, -2, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2},
                             {-2, -2, -2, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2}}};

void shader_table_reset() {
  shader_table = ShaderTable{};
  // Zero is a valid uniform location, so zeroed entries would pass for finished lookups and must
  // become -2.
  for (auto& slot : shader_table.bone_locations)
    for (int& location : slot) location = -2;
}

void shader_use(int id) {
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
  // GL answers -1 for a name the program lacks, so -2 alone means not yet asked, and absent
  // uniforms are skipped below.
  if (at[0] == -2) {
    static const char* const names[4] = {"nbones", "bone_c", "bone_t", "bone_r"};
    for (int k = 0; k < 4; k++) at[k] = gl_procs.glGetUniformLocationARB(shader_table.program[id], names[k]);
  }
  if (count < 0) count = 0;
  if (count > SHADER_MAX_BONES) count = SHADER_MAX_BONES;
  if (at[0] >= 0) gl_procs.glUniform1iARB(at[0], count);
  if (count == 0) return;
  if (at[1] >= 0) gl_procs.glUniform3fvARB(at[1], count, centres);
  if (at[2] >= 0) gl_procs.glUniform3fvARB(at[2], count, translations);
  // Untransposed: the rows of each bone's rotation become the images of the
  // model's x, y and z axes in the program.
  if (at[3] >= 0) gl_procs.glUniformMatrix3fvARB(at[3], count, GL_FALSE, rotations);
}
