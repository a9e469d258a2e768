// The switch between the fixed-function pipeline and the built-in shader
// programs, and the bone uniforms of the model programs. The programs are
// built by the start-up when the driver offers them; until then (or without
// them) every slot holds no program and the switch only records the id.
#pragma once

enum ShaderProgramId {
  SHADER_FIXED = 0,
  SHADER_LIT = 1,
  SHADER_ENV = 2,
  SHADER_NORM_LIT = 3,
  SHADER_NORM_ENV = 4,
  SHADER_NORM_SPEC_LIT = 5,
  SHADER_TERRAIN_NORMALS = 6,
  SHADER_TERRAIN = 7,
  SHADER_PROGRAM_COUNT = 8
};

// The size of the programs' bone arrays.
enum { SHADER_MAX_BONES = 10 };

struct ShaderTable {
  unsigned program[SHADER_PROGRAM_COUNT];  // 0: none (slot 0 is always none)
  unsigned vertex_shader[SHADER_PROGRAM_COUNT];
  unsigned fragment_shader[SHADER_PROGRAM_COUNT];
  int current;  // the program id now in use
  // "nbones", "bone_c", "bone_t", "bone_r" of each program; -2 not looked up.
  int bone_locations[SHADER_PROGRAM_COUNT][4];
};

extern ShaderTable shader_table;

// Makes the program of that slot current; an id outside 0..7 or the current
// one does nothing, every switch counts in render_stats.shader_changes.
void shader_use(int id);
// Sets the bone uniforms of the current program (1..7 with a built
// program): "nbones", and for a count above 0 the centres, translations and
// row-major rotations, count elements each (at most SHADER_MAX_BONES).
void shader_set_bones(int count, const float* centres, const float* translations, const float* rotations);
// Forgets the programs and the current id (tests and the shader build).
void shader_table_reset();
