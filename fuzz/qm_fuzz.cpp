// Fuzzes the ".qm" model reader, then runs the drawing maths that needs no
// GL over what it accepted: every triangle must name a vertex of its mesh.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Model* head = qm_model_parse(data, size, "@fuzz.qm");
  const float eye[3] = {3, 2, 1}, at[3] = {0, 0, 0}, identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (Model* m = head; m; m = m->next) {
    for (int t = 0; t < m->triangle_count * 3; t++)
      if (m->triangles[t] < 0 || m->triangles[t] >= m->vertex_count) abort();
    if (m->bone_count > 0) {
      std::vector<float> centres(size_t(m->bone_count) * 3, 0.5f), moves(size_t(m->bone_count) * 3, 1.0f);
      std::vector<float> turns;
      for (int b = 0; b < m->bone_count; b++) turns.insert(turns.end(), identity, identity + 9);
      mesh_skin_positions(m, centres.data(), moves.data(), turns.data(), m->bone_count);
    }
    mesh_sphere_map(m, eye, at, identity);
  }
  if (head) model_lod_choose(head, 100, 1, 0);
  mesh_chain_release(head);
  return 0;
}
