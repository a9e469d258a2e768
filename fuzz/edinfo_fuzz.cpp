// Fuzzes the reader of the editor's "edinfo" file, which comes with a
// track from a modder. Whatever it holds, every gradient read has finite
// numbers and equal point and type counts with types 0 or 1, and the
// profile and the brush heights over it stay finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "editor/edinfo.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "files/stream.h"
#include "platform/vector.h"

namespace {

void check(float v) {
  if (!std::isfinite(v)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EditorState& e = editor_state;
  if (!e.gradients.items && !zent_vector_init(&e.gradients, (int)sizeof(Gradient))) return 0;
  e.selected_gradient = e.selected_point = -1;  // as the set-up leaves them
  Stream* in = stream_open_memory(data, size);
  if (!in) return 0;
  edinfo_read_stream(in);
  stream_close(in);
  if (e.selected_gradient != e.gradients.count - 1 || e.selected_point != -1) abort();
  for (int i = 0; i < e.gradients.count; i++) {
    const Gradient& g = ((const Gradient*)e.gradients.items)[i];
    if (g.points.count != g.types.count) abort();
    check(g.x0), check(g.z0), check(g.x1), check(g.z1);
    for (int k = 0; k < g.points.count; k++) {
      const GradientPoint& p = ((const GradientPoint*)g.points.items)[k];
      uint8_t type = ((const uint8_t*)g.types.items)[k];
      if (type > 1) abort();
      check(p.distance), check(p.height);
    }
    e.selected_gradient = i;
    for (int k = -1; k <= g.points.count; k++) {
      check(gradient_profile_slope(k));
      check(gradient_profile_segment(k, 0.5f));
    }
    for (float d : {-1.0f, 0.0f, 3.5f, 100.0f}) check(gradient_profile_height(d));
    check(gradient_linear_height(g.x1, g.z0));
    check(gradient_radial_height(g.x0 - 7, g.z1 + 3));
  }
  gradients_free();
  return 0;
}
