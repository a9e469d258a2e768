// ".qm" models: a chain of meshes, each with its material and optionally
// skinned to a skeleton, with lower levels of detail hanging off the head.
// This module holds the record, the reader over a bounded cursor and the
// maths of drawing that needs no GL (level of detail, software skinning,
// sphere-map coordinates, tangents), so that all of it can be tested
// without a context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/cursor.h"

// Limits of what a file may ask for.
enum { QM_MAX_VERTICES = 1 << 20, QM_MAX_TRIANGLES = 1 << 21, QM_MAX_BONES = 64 };

struct Model {
  const char* name;  // inside the block
  Model* next;       // next mesh of the same file
  int generation;    // head only
  int sphere_mapped; // this mesh; in the head, any mesh of the chain
  unsigned display_list;
  int vertex_count;
  int triangle_count;
  int bone_count;
  float colour[4];
  float material;
  float* positions;  // 3 per vertex, doubled for skinned meshes (skinned, then rest)
  float* normals;
  float* tangents;
  float* texcoords;  // 2 per vertex, v stored as 1 - v of the file
  float* bone_weights;  // 4 per vertex, or null
  int* bone_indices;    // 4 per vertex, or null
  int* triangles;       // 3 per triangle, each below vertex_count
  float lod_threshold;
  Model* lod_next;
};

// One mesh from the cursor; null at the end of the meshes or on error.
// *bad is set when the mesh was refused for breaking a limit (as opposed to
// the ordinary end of the list).
Model* qm_mesh_parse(ByteCursor* c, const char* name, int bone_count, int* bad);
// A whole file's chain from its bytes; null when it holds no valid mesh or
// breaks a limit (a warning names the file then).
Model* qm_model_parse(const void* bytes, size_t size, const char* name);

void mesh_compute_tangents(Model* mesh);
// Releases the mesh and every mesh after it (the caller deletes display
// lists first).
void mesh_chain_release(Model* mesh);

// The level to draw for a scaled distance s: the deepest whose threshold
// minus the bias is not above s. The distance comes squared, so that drawing
// takes no root.
const Model* model_lod_choose(const Model* head, float distance_squared, float lod_scale, float lod_bias);
// Poses a skinned mesh from its rest half into its first half.
void mesh_skin_positions(Model* mesh, const float* centres, const float* translations, const float* rotations, int count);
// Sphere-map coordinates of a chrome mesh from its current shape.
void mesh_sphere_map(Model* mesh, const float eye[3], const float position[3], const float rotation[9]);
