// The model cache: each ".qm" file read once by name, its static meshes
// compiled into display lists, its lower levels of detail found beside it in
// the data ("<base>_lod<x>" files are used from 2^x feet on), and every head
// stamped with the model generation so that a race restart can release the
// models a new track no longer uses. Main thread, GL context current.
#pragma once

#include "assets/model.h"
#include "platform/vector.h"

// The generation of models; the race restart raises it with the texture
// generation before loading a track.
extern int model_generation;
// Heads in load order (Model* elements).
extern ZentVector model_table;
// "Enable Reflections": without it no model asks for the reflective pass.
extern int model_reflections;

// The head of the model, loaded once and cached; null when the file is
// missing or broken (then nothing is cached and the next request reads it
// again). Owned by the cache until a purge after a track that did not ask
// for it.
Model* model_get(const char* name);
// A new, uncached chain with its display lists; null on failure.
Model* qm_model_read(const char* name);
// Releases the heads of older non-zero generations with their levels.
void models_purge();
// Releases the mesh and every mesh after it, with their display lists.
void mesh_chain_free(Model* mesh);
// Releases the levels of detail after the level, then its meshes.
void lod_chain_free(Model* level);
const char* model_name(const Model* model);
// The reflections setting is on and a mesh of the model is sphere-mapped.
bool model_wants_reflection(const Model* model);

// The "_lod" level number of an indexed name for the base (the model's name
// without "@" and extension): 1 and 2^x, or 0 when the name is no level of
// that model.
int model_lod_name_threshold(const char* indexed, const char* base, float* threshold);
// Hangs a level into the head's chain after every lower threshold.
void model_lod_insert(Model* head, Model* level);

// For tests: release every model and forget the table and the generation.
void models_reset_for_test();
