// Drawing a model with OpenGL: the level of detail by the camera's distance,
// each mesh from its display list, vertex arrays or immediate mode, the
// per-mesh material, software skinning when the shader programs are not in
// use, and the sphere-map coordinates of chrome meshes. The caller places
// the model with the modelview matrix and binds its textures and program.
//
// Two passes per model: the lit pass draws the ordinary meshes up to the
// first sphere-mapped one (so a model keeps its chrome meshes last); the
// reflective pass draws only the sphere-mapped meshes, with the environment
// texture bound.
#pragma once

#include "assets/model.h"

// Values the start-up derives from the settings and the command line.
struct ModelDrawSettings {
  float lod_scale;        // distances are multiplied by it (1)
  float lod_bias;         // thresholds are lowered by it (0)
  int vertex_arrays_off;  // "--novertexarrays": meshes without a list go immediate
};

extern ModelDrawSettings model_draw_settings;

// Positions are world feet; rotation is the model's 3 x 3 rotation, row-major.
void model_draw(Model* model, const float eye[3], const float position[3], const float rotation[9]);
void model_draw_skinned(Model* model, const float eye[3], const float position[3], const float rotation[9],
                        const float* centres, const float* translations, const float* rotations, int bone_count);
void model_draw_reflective(Model* model, const float eye[3], const float position[3], const float rotation[9]);
void model_draw_reflective_skinned(Model* model, const float eye[3], const float position[3], const float rotation[9],
                                   const float* centres, const float* translations, const float* rotations,
                                   int bone_count);
// The outline of each triangle of this mesh only.
void model_draw_wireframe(const Model* mesh);

void mesh_draw_arrays(const Model* mesh);
void mesh_draw_immediate(const Model* mesh);
// Poses a skinned mesh on the processor; nothing when the shader programs
// skin on the card, when the count is not the mesh's, or without vertices.
void mesh_skin_software(Model* mesh, const float* centres, const float* translations, const float* rotations,
                        int bone_count);
// The level drawn for a model standing at that position, seen from the
// camera of the frame.
Model* model_level_for(Model* model, const float position[3]);
