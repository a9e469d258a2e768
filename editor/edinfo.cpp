/*
 * Turns the editor's gradients into lines of text and back. Reading goes line by line and matches
 * the first word, which either begins a gradient or appends a point to the one last begun; writing
 * puts each gradient directly before its own points, the order that reading depends on. Both work
 * on the shared editor_state, and reading adds to the gradients already there without clearing
 * them.
 */
#include "editor/edinfo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/tool_settings.h"
#include "files/save_file.h"
#include "files/stream.h"
#include "race/text_lines.h"
#include "race/track.h"

namespace {

int blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The text after the keyword and the blanks behind it, when the line's first
// word is exactly the keyword; else null.
const char* after_keyword(const char* line, const char* keyword) {
  while (blank(*line)) line++;
  size_t n = strlen(keyword);
  // A blank or the line's end must follow, so "add_points 1" does not match "add_point"; line[n]
  // is read only once the first n characters have matched, and so lies within the string.
  if (strncmp(line, keyword, n) != 0 || !(line[n] == 0 || blank(line[n]))) return nullptr;
  line += n;
  while (blank(*line)) line++;
  return line;
}

}  // namespace

void edinfo_read_stream(Stream* stream) {
  EditorState& e = editor_state;
  int target = -1;  // the gradient of the last add_gradient, when it was added
  char line[1000];
  while (stream_gets(stream, line, sizeof line)) {
    if (const char* rest = after_keyword(line, "add_gradient")) {
      float v[4];
      if (text_scan(rest, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) != 4 || !floats_finite(v, 4)) continue;
      // Cleared before the attempt: when gradient_new fails, the points that follow are dropped
      // instead of joining the previous gradient.
      target = -1;
      if (!gradient_new()) continue;
      target = e.selected_gradient;
      Gradient* g = gradient_selected();
      g->points.count = g->types.count = 0;
      g->x0 = v[0];
      g->z0 = v[1];
      g->x1 = v[2];
      g->z1 = v[3];
    } else if (const char* rest2 = after_keyword(line, "add_point")) {
      int type;
      float v[2];
      if (target < 0 || text_scan(rest2, "%d %f %f", &type, &v[0], &v[1]) != 3 || !floats_finite(v, 2)) continue;
      // Looked up by index for each point, so no pointer into the array is kept while it grows.
      Gradient* g = &((Gradient*)e.gradients.items)[target];
      gradient_point_append(g, v[0], v[1], type == 1 ? SEGMENT_CURVE : SEGMENT_LINE);
    }
  }
  e.selected_point = -1;
}

void edinfo_read() {
  char* name = track_file_name("edinfo");
  Stream* stream = stream_open(name, "rb");
  free(name);
  if (!stream) return;
  edinfo_read_stream(stream);
  stream_close(stream);
}

int edinfo_write() {
  char* name = track_file_name("edinfo");
  SaveFile f;
  int ok = save_file_begin(&f, name, "edinfo");
  free(name);
  if (!ok) return 0;
  const EditorState& e = editor_state;
  const Gradient* all = (const Gradient*)e.gradients.items;
  for (int i = 0; i < e.gradients.count; i++) {
    const Gradient& g = all[i];
    save_file_printf(&f, "add_gradient %f %f %f %f\n", g.x0, g.z0, g.x1, g.z1);
    const GradientPoint* points = (const GradientPoint*)g.points.items;
    const unsigned char* types = (const unsigned char*)g.types.items;
    for (int k = 0; k < g.points.count; k++) {
      save_file_printf(&f, "add_point %d %f %f\n", types[k], points[k].distance, points[k].height);
    }
  }
  return save_file_end(&f);
}
