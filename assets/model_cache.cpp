/*
 * Keeps loaded models in a table of heads and reads a file only when no head carries its name. A
 * miss in model_get parses the file, compiles what it can into display lists and, for names
 * starting with '@', searches the file index for lower levels. Meshes of one level hang together
 * by next, levels by lod_next from their first meshes, and releasing a model must walk both. Each
 * request stamps the head with model_generation, and models_purge releases heads whose stamp is
 * out of date.
 */
#include "assets/model_cache.h"

#include <GL/gl.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/image_files.h"
#include "assets/model_draw.h"
#include "core/detail.h"
#include "files/index.h"
#include "files/stream.h"
#include "files/util.h"
#include "gfx/gl_caps.h"
#include "platform/vector.h"

int model_generation = 0;
ZentVector model_table = {nullptr, 0, 0, 0};
int model_reflections = 1;

namespace {

Model* head_at(int i) { return static_cast<Model**>(model_table.items)[i]; }

void say(const char* format, const char* name) {
  char line[1100];
  snprintf(line, sizeof line, format, name);
  console_print(line);
}

// Meshes whose arrays change every frame (skinned or chrome meshes drawn
// without the shader programs) are drawn directly; the rest are compiled.
void mesh_compile(Model* mesh) {
  bool compiled = gl_caps.shaders_usable || (mesh->bone_count == 0 && mesh->material >= 0);
  if (!compiled) return;
  mesh->display_list = glGenLists(1);
  // Without a list the mesh still draws: mesh_draw falls back to the arrays.
  if (!mesh->display_list) return;
  glNewList(mesh->display_list, GL_COMPILE);
  // GL reads client arrays while the list is being compiled, so later changes to them do not reach
  // it.
  mesh_draw_arrays(mesh);
  glEndList();
}

void mesh_release(Model* mesh) {
  if (mesh->display_list) glDeleteLists(mesh->display_list, 1);
  free(mesh);
}

// Packed variants of an indexed name stand for the plain name.
void strip_packing(char* name) {
  // Only one ending is removed, so the longest comes first: with ".scram" ahead, "a.qm.gz.scram"
  // would stop at "a.qm.gz".
  static const char* const endings[] = {".gz.scram", ".scram", ".gz"};
  size_t n = strlen(name);
  for (const char* e : endings) {
    size_t k = strlen(e);
    if (n > k && !strcmp(name + n - k, e)) {
      name[n - k] = 0;
      return;
    }
  }
}

}  // namespace

Model* qm_model_read(const char* name) {
  Stream* s = stream_open(name, "rb");
  if (!s) return nullptr;
  size_t size;
  uint8_t* bytes = stream_read_rest(s, &size);
  stream_close(s);
  if (!bytes) return nullptr;
  Model* head = qm_model_parse(bytes, size, name);
  free(bytes);
  // Parsing makes no GL calls; the lists are added once the whole chain is known to be good.
  for (Model* m = head; m; m = m->next) mesh_compile(m);
  return head;
}

// Iterative: a file may hold a great many empty meshes.
void mesh_chain_free(Model* mesh) {
  while (mesh) {
    Model* next = mesh->next;
    mesh_release(mesh);
    mesh = next;
  }
}

void lod_chain_free(Model* level) {
  while (level) {
    // The link sits in the level's first mesh, so it is read before that block is freed.
    Model* lower = level->lod_next;
    mesh_chain_free(level);
    level = lower;
  }
}

// For the base "a", "a_lod7.qm" gives 2^7 = 128. The number ends where strtod stops, so the
// extension does no harm; a name without a finite number is no level.
int model_lod_name_threshold(const char* indexed, const char* base, float* threshold) {
  size_t n = strlen(base);
  if (strncmp(indexed, base, n) != 0 || strncmp(indexed + n, "_lod", 4) != 0) return 0;
  const char* number = indexed + n + 4;
  char* end = nullptr;
  double x = strtod(number, &end);
  if (end == number || !std::isfinite(x)) return 0;
  *threshold = float(std::exp2(x));
  return 1;
}

// Keeps thresholds rising, as model_lod_choose needs: 128 goes between 64 and 256. The head stays
// first whatever the threshold, since the table and callers point at it.
void model_lod_insert(Model* head, Model* level) {
  Model* at = head;
  while (at->lod_next && at->lod_next->lod_threshold < level->lod_threshold) at = at->lod_next;
  level->lod_next = at->lod_next;
  at->lod_next = level;
}

Model* model_get(const char* name) {
  // An element size of 0 means the table has not been set up yet.
  if (!model_table.element_size) zent_vector_init(&model_table, sizeof(Model*));
  for (int i = 0; i < model_table.count; i++) {
    Model* head = head_at(i);
    if (strcasecmp(head->name, name)) continue;
    if (strcmp(head->name, name)) say("Warning: case mismatch on '%.900s'", name);
    // The fresh stamp is what carries a model through the next purge.
    head->generation = model_generation;
    return head;
  }
  Model* head = qm_model_read(name);
  if (!head) return nullptr;
  head->lod_threshold = 0;
  head->lod_next = nullptr;
  head->generation = model_generation;
  if (!zent_vector_append(&model_table, &head)) {
    // Uncached it would never be released: hand out nothing.
    mesh_chain_free(head);
    return nullptr;
  }
  if (name[0] != '@') return head;
  const char* dot = strrchr(name + 1, '.');
  if (!dot) return head;
  size_t base_length = size_t(dot - (name + 1));
  char* base = static_cast<char*>(alloc_or_die(base_length + 1));
  memcpy(base, name + 1, base_length);
  base[base_length] = 0;
  const char* const* names = file_index_names();
  for (int i = 0; names && names[i]; i++) {
    float threshold;
    if (!model_lod_name_threshold(names[i], base, &threshold)) continue;
    size_t length = strlen(names[i]);
    // Two extra bytes: the leading '@' and the terminator.
    char* level_name = static_cast<char*>(alloc_or_die(length + 2));
    level_name[0] = '@';
    memcpy(level_name + 1, names[i], length + 1);
    strip_packing(level_name);
    // A level that cannot be read is skipped, and the model works with the others.
    if (Model* level = qm_model_read(level_name)) {
      level->lod_threshold = threshold;
      level->lod_next = nullptr;
      model_lod_insert(head, level);
    }
    free(level_name);
  }
  free(base);
  return head;
}

void models_purge() {
  // Runs backwards because closing the gap shifts the later entries down: those have been looked
  // at already. Heads stamped 0 are kept regardless of the current generation.
  for (int i = model_table.count - 1; i >= 0; i--) {
    Model* head = head_at(i);
    if (head->generation == 0 || head->generation == model_generation) continue;
    // The name lives inside the head's block, so it is printed before the release.
    if (detail_params.debug_level) say("deleting model %.900s", head->name);
    lod_chain_free(head);
    Model** items = static_cast<Model**>(model_table.items);
    memmove(items + i, items + i + 1, size_t(model_table.count - i - 1) * sizeof(Model*));
    model_table.count--;
  }
}

const char* model_name(const Model* model) { return model ? model->name : nullptr; }

bool model_wants_reflection(const Model* model) { return model_reflections && model && model->sphere_mapped; }

void models_reset_for_test() {
  for (int i = 0; i < model_table.count; i++) lod_chain_free(head_at(i));
  zent_vector_free(&model_table);
  // Clearing the element size makes the next model_get set the table up again.
  model_table = ZentVector{nullptr, 0, 0, 0};
  model_generation = 0;
  model_reflections = 1;
}
