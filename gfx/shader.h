// The switch between the fixed-function pipeline and the built-in shader
// programs, their build at start-up, the bone and environment uniforms and
// the material binds. The programs are built by the start-up when the
// driver offers them; until then (or without them) every slot holds no
// program and the switch only records the id.
//
// Texture units: 0 the colour map, 1 the normal map, 2 the specular map.
// The model programs take texture coordinate set 0 for the colour map, set
// 1 for the tangent, set 2 for four bone weights and set 3 for four bone
// indices.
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
  // "nbones", "bone_c", "bone_t", "bone_r" of each program; -2 not looked
  // up (GL's -1 is an answer: no such uniform).
  int bone_locations[SHADER_PROGRAM_COUNT][4];
  int envmat_locations[2];  // "envmat" of "env" and "norm_env"; -2 not looked up
};

extern ShaderTable shader_table;

// The texts of one program, slot by slot (slot 0 has none). The build reads
// them from here, so a test can put in a broken one.
struct ShaderText {
  const char* name;
  const char* vertex;
  const char* fragment;
};

extern ShaderText shader_texts[SHADER_PROGRAM_COUNT];
// The texts as written, for putting them back.
extern const ShaderText SHADER_TEXTS[SHADER_PROGRAM_COUNT];

// Makes the program of that slot current; an id outside 0..7 or the current
// one does nothing, every switch counts in render_stats.shader_changes.
void shader_use(int id);
// Sets the bone uniforms of the current program (1..7 with a built
// program): "nbones", and for a count above 0 the centres, translations and
// row-major rotations, count elements each (at most SHADER_MAX_BONES).
void shader_set_bones(int count, const float* centres, const float* translations, const float* rotations);
// Forgets the programs and the current id (tests and the shader build).
void shader_table_reset();

// Builds the seven programs in slot order and sets their samplers; 1 when
// all were built, else 0 with nothing left built. Needs both shader
// extensions and a current context.
int shaders_build();
// Compiles and links one program; the three handles are stored as soon as
// they exist. On failure everything of every slot is deleted and 0 comes
// back. A driver's non-empty log is written to the log either way.
int shader_program_build(unsigned* program, unsigned* vertex_shader, unsigned* fragment_shader, const char* vertex_text,
                         const char* fragment_text, const char* name);
// Deletes every program and shader of the table, detaching them first.
void shaders_delete_all();

// The camera rotation (row-major, columns the camera's axes in the world)
// into "envmat" of "env" and "norm_env", which thereby carry camera-space
// reflections into the world. Leaves program 0 current; each switch counts.
void shader_set_envmat(const float rotation[9]);
// One material of a lit model: the colour map on unit 0, and with the
// programs the normal map on unit 1 and the specular map on unit 2 (used
// only beside a normal map), with the program that reads them.
void material_bind_lit(unsigned colour, unsigned normal, unsigned specular);
// The reflection pass of one material: with the programs, its normal map on
// unit 1 and "norm_env" or "env". The caller binds the environment itself.
void material_bind_env(unsigned normal);
// Makes a texture unit active where multitexture exists.
void texture_unit_select(int unit);
