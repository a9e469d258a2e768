#include "assets/pov_export.h"

#include "assets/model.h"
#include "files/stream.h"

namespace {

// One list of the block: its count, then the elements with a comma after
// every one but the last.
template <typename Element>
void pov_list(Stream* s, const char* title, int count, Element element) {
  stream_printf(s, "\t%s {\n", title);
  stream_printf(s, "\t\t%d\n", count);
  for (int i = 0; i < count; i++) {
    stream_puts(s, "\t\t");
    element(i);
    stream_puts(s, i + 1 < count ? ",\n" : "\n");
  }
  stream_puts(s, "\t}\n");
}

}  // namespace

void model_write_pov(const Model* m, Stream* s) {
  if (!m) return;
  int n = m->vertex_count;
  stream_puts(s, "mesh2 {\n");
  pov_list(s, "vertex_vectors", n, [&](int i) {
    const float* p = m->positions + size_t(i) * 3;
    stream_printf(s, "<%f,%f,%f>", double(p[0]), double(p[1]), double(p[2]));
  });
  pov_list(s, "normal_vectors", n, [&](int i) {
    const float* v = m->normals + size_t(i) * 3;
    stream_printf(s, "<%f,%f,%f>", double(v[0]), double(v[1]), double(v[2]));
  });
  pov_list(s, "uv_vectors", n, [&](int i) {
    const float* uv = m->texcoords + size_t(i) * 2;
    stream_printf(s, "<%f,%f>", double(uv[0]), double(uv[1]));
  });
  pov_list(s, "face_indices", m->triangle_count, [&](int i) {
    const int* t = m->triangles + size_t(i) * 3;
    stream_printf(s, "<%d,%d,%d>", t[0], t[1], t[2]);
  });
  stream_puts(s, "}\n");
}
