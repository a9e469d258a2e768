// The frame, in order: the cursor to the world, the ground's camera there
// and its texture scheduler run eight times; the orthographic top view;
// the ground (base textures only outside Decals mode); the sun; the
// statues as black wireframes under their full drawing, and in Statues mode
// their collision spheres; then, on top, the active tool's overlay and the
// side panel.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "assets/model_draw.h"
#include "core/app_state.h"
#include "editor/decal_tools.h"
#include "editor/editor.h"
#include "editor/editor_draw.h"
#include "editor/editor_geometry.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/mode_tools.h"
#include "editor/side_panel.h"
#include "editor/statue_tools.h"
#include "editor/tool_settings.h"
#include "gfx/gl_caps.h"
#include "gfx/shader.h"
#include "physics/shape.h"
#include "race/track.h"
#include "render/projection.h"
#include "render/rider_draw.h"
#include "render/statue_draw.h"
#include "render/world_draw.h"
#include "terrain/decals.h"
#include "terrain/ground_mesh.h"
#include "terrain/terrain.h"
#include "terrain/texture_cache.h"
#include "ui/fonts.h"
#include "ui/settings.h"

namespace {

const float GREY = 0.5f;
const double PI = 3.14159265358979323846;
// The profile graph's vertices per gradient, at most.
const long PROFILE_VERTICES_MAX = 1L << 20;

// The overlays' shapes gather into one array per colour and kind, lines or
// triangles, sent with one draw each: thousands of symbols would otherwise
// be thousands of immediate-mode runs.
struct Batch {
  GLenum kind = GL_LINES;
  float rgba[4] = {1, 1, 1, 1};
  std::vector<float> xyz;
};
// Shared by all the shape helpers below. The vertices are drawn with the matrix and GL state in
// force at the flush, not at the time they were added, so flush before changing either.
Batch batch;

void flush() {
  if (batch.xyz.empty()) return;
  glColor4fv(batch.rgba);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, batch.xyz.data());
  glDrawArrays(batch.kind, 0, GLsizei(batch.xyz.size() / 3));
  glDisableClientState(GL_VERTEX_ARRAY);
  batch.xyz.clear();
}

// The shades are all greys, the three channels being set together, so comparing the first channel
// and alpha is enough. Vertices gathered so far are sent first and keep their old colour.
void colour(float c, float a = 1) {
  if (batch.rgba[0] == c && batch.rgba[3] == a) return;
  flush();
  batch.rgba[0] = batch.rgba[1] = batch.rgba[2] = c;
  batch.rgba[3] = a;
}

void kind(GLenum k) {
  if (batch.kind == k) return;
  flush();
  batch.kind = k;
}

void vertex(float x, float y, float z) {
  batch.xyz.push_back(x);
  batch.xyz.push_back(y);
  batch.xyz.push_back(z);
}

void segment(EditorPoint a, EditorPoint b, float y = 0) {
  kind(GL_LINES);
  vertex(a.x, y, a.z);
  vertex(b.x, y, b.z);
}

// Does not close the outline itself: n points give n - 1 segments, so the caller's list must end
// with its first point again, as the brush and gate outlines do.
void line_loop(const std::vector<EditorPoint>& points) {
  for (size_t k = 1; k < points.size(); k++) segment(points[k - 1], points[k]);
}

// Filled shapes are triangle strips joined into one by repeating the last
// point of one and the first of the next: the triangles between them have
// no area and draw nothing (culling is off, so the winding of the joined
// strips does not matter).
void strip(const EditorPoint* points, int count) {
  if (count <= 0) return;
  kind(GL_TRIANGLE_STRIP);
  // Strips A B C and D E F become A B C C D D E F; the loop below adds the second D. Only a strip
  // can be pending here, since kind has already flushed any lines.
  if (!batch.xyz.empty()) {
    const float* last = &batch.xyz[batch.xyz.size() - 3];
    // Taken out by value first, because vertex can move the array that last points into.
    float x = last[0], y = last[1], z = last[2];
    vertex(x, y, z);
    vertex(points[0].x, 0, points[0].z);
  }
  for (int k = 0; k < count; k++) vertex(points[k].x, 0, points[k].z);
}

void ring(float x, float z, float radius, float width) {
  EditorPoint points[RING_VERTICES];
  editor_ring_strip(x, z, radius, width, points);
  strip(points, RING_VERTICES);
}

void circle(float x, float z, float radius, float y = 0) {
  EditorPoint points[RING_SEGMENTS + 1];
  editor_circle(x, z, radius, points);
  for (int k = 1; k <= RING_SEGMENTS; k++) segment(points[k - 1], points[k], y);
}

// A segment of the given width as a strip of two triangles.
void thick_segment(EditorPoint a, EditorPoint b, float width) {
  float dx = b.x - a.x, dz = b.z - a.z, length = std::hypot(dx, dz);
  // Written as a negation so that a NaN length is refused along with zero, before the divisions
  // below.
  if (!(length > 0)) return;
  float nx = -dz / length * width / 2, nz = dx / length * width / 2;
  // The corners alternate between the two sides, which is the order a strip needs to fill the
  // rectangle with two triangles.
  EditorPoint p[4] = {{a.x + nx, a.z + nz}, {a.x - nx, a.z - nz}, {b.x + nx, b.z + nz}, {b.x - nx, b.z - nz}};
  strip(p, 4);
}

// The direction arrow of an object at (x, z) turned by angle, scaled by s.
void arrow(float x, float z, float angle, float s, float width) {
  // The rings have radius 0.5 around (0, 0) and (0, -4) before scaling, so the shaft, from -0.5 to
  // -3.5, ends on their centre lines.
  for (const EditorPoint& c : ARROW_SHAPE.rings) {
    EditorPoint at = editor_arrow_place(c, x, z, angle, s);
    ring(at.x, at.z, 0.5f * s, width * s);
  }
  for (const auto& piece : ARROW_SHAPE.segments)
    thick_segment(editor_arrow_place(piece[0], x, z, angle, s), editor_arrow_place(piece[1], x, z, angle, s),
                  width * s);
}

// The world rectangle in the window, for skipping symbols that lie wholly
// outside it.
struct ViewBox {
  float x0, z0, x1, z1;
};
ViewBox view_box;

void view_box_set() {
  float e = editor_view_extent(), h = (float)app_state.view_height;
  // The extent is the world height shown, and the width follows the window's shape: an extent of
  // 100 in a 1600 x 800 window gives half_w = 50 * 1600 / 800 = 100. A window of no height counts
  // as square, which avoids the division.
  float half_w = h > 0 ? e / 2 * (float)app_state.view_width / h : e / 2;
  view_box = {editor_state.centre_x - half_w, editor_state.centre_z - e / 2, editor_state.centre_x + half_w,
              editor_state.centre_z + e / 2};
}

// Tests the square of half side reach around the point, so a symbol near a corner may pass without
// being visible. view_box_set must have run for the current centre and zoom.
bool in_view(float x, float z, float reach) {
  return x + reach >= view_box.x0 && x - reach <= view_box.x1 && z + reach >= view_box.z0 && z - reach <= view_box.z1;
}

// Two rings of radius s / 2: `under` at width 0.375 s, `over` at 0.25 s.
void handle_rings(float x, float z, float s, float under, float over) {
  // The wider ring spans 0.3125 s to 0.6875 s and the narrower 0.375 s to 0.625 s, which leaves a
  // rim of 0.0625 s of the first shade on both sides. The order matters, as the second covers the
  // first.
  colour(under);
  ring(x, z, s / 2, 0.375f * s);
  colour(over);
  ring(x, z, s / 2, 0.25f * s);
}

void statues_wireframe() {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glColor4f(0, 0, 0, 1);
  Statue* statues = (Statue*)track.statues.items;
  for (int i = 0; i < track.statues.count; i++) {
    const Statue& st = statues[i];
    if (!st.model) continue;
    float position[3] = {st.x, st.y, st.z};
    gl_push_pose(position, &st.orientation[0][0]);
    model_draw_wireframe(st.model);
    glPopMatrix();
  }
}

void collision_circles() {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  colour(0);
  const Statue* statues = (const Statue*)track.statues.items;
  for (int i = 0; i < track.statues.count; i++) {
    const Statue& st = statues[i];
    if (!in_view(st.x, st.z, st.shape ? shape_radius(st.shape) + 1 : 0)) continue;
    float centre[3], radius;
    // A statue without a shape ends the loop at once; otherwise shape_sphere fills in sphere k and
    // ends it by returning 0.
    for (int k = 0; st.shape && shape_sphere(st.shape, k, centre, &radius); k++) {
      float w[3];
      for (int r = 0; r < 3; r++)
        w[r] = st.orientation[r][0] * centre[0] + st.orientation[r][1] * centre[1] + st.orientation[r][2] * centre[2];
      // The centre has been turned into world axes by the statue's orientation. Its height does
      // not move the circle on screen but counts for depth, since these circles are drawn while
      // the depth function is still GL_LEQUAL.
      circle(st.x + w[0], st.z + w[2], radius, st.y + w[1]);
    }
  }
  // Sent here because the caller changes the depth function and the alpha test next.
  flush();
}

void gradient_draw(int i, float s) {
  EditorState& e = editor_state;
  const Gradient& g = ((const Gradient*)e.gradients.items)[i];
  bool selected = i == e.selected_gradient;
  float alpha = selected && e.mode == MODE_GRADIENT_PLACEMENT ? 1 : 0.25f;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  colour(1, alpha);
  segment({g.x0, g.z0}, {g.x1, g.z1});
  // The cross of arm 2 s marks the start and tells it from the other end, which has only rings.
  segment({g.x0 - 2 * s, g.z0}, {g.x0 + 2 * s, g.z0});
  segment({g.x0, g.z0 - 2 * s}, {g.x0, g.z0 + 2 * s});
  for (int end = 0; end < 2; end++) {
    float x = end ? g.x1 : g.x0, z = end ? g.z1 : g.z0;
    // handle_rings would not do here, as its colours have an alpha of 1 and the fainter gradients
    // need their own.
    colour(0, alpha);
    ring(x, z, s / 2, 0.375f * s);
    colour(1, alpha);
    ring(x, z, s / 2, 0.25f * s);
  }
  if (!selected) return;
  float radius = gradient_length(&g);
  // In edit mode the circle passes through the selected point's distance; with no valid point, or
  // in the other modes, it shows the gradient's full length. The range check comes before the
  // array is read.
  int k = e.selected_point;
  if (e.mode == MODE_GRADIENT_EDIT && k >= 0 && k < g.points.count)
    radius = ((const GradientPoint*)g.points.items)[k].distance;
  colour(1, 0.25f);
  circle(g.x0, g.z0, radius);
}

// The selected gradient's profile in a frame at its start, a point (d, h)
// at (d, -h): background, grids, the closed profile and its points.
void profile_graph(float s) {
  EditorState& e = editor_state;
  const Gradient* g = gradient_selected();
  if (!g || g->points.count == 0) return;
  const GradientPoint* points = (const GradientPoint*)g->points.items;
  const uint8_t* types = (const uint8_t*)g->types.items;
  int n = g->points.count;
  float d0 = points[0].distance, d1 = points[n - 1].distance;
  // Vertices already gathered are in world coordinates and would be shifted by the translation
  // below if they were sent after it.
  flush();
  glPushMatrix();
  glTranslatef(g->x0, 0, g->z0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 0.25f);
  glBegin(GL_QUADS);
  glVertex3f(d0, 0, 0);
  glVertex3f(d1, 0, 0);
  glVertex3f(d1, 0, -100);
  glVertex3f(d0, 0, -100);
  glEnd();
  // Grid lines every 10 ft and, fainter, every 2.5 ft, counted in whole
  // steps so that no distance is stepped by a float that stops growing.
  const struct {
    float step, alpha;
  } grids[2] = {{10, 0.25f}, {2.5f, 0.0625f}};
  for (const auto& grid : grids) {
    glColor4f(0, 0, 0, grid.alpha);
    glBegin(GL_LINES);
    // Heights run from 0 to 100, so there are 11 horizontal lines at a step of 10 and 41 at 2.5.
    // They go toward -z, which is up the screen.
    for (int k = 0; k * grid.step <= 100; k++) {
      glVertex3f(d0, 0, -k * grid.step);
      glVertex3f(d1, 0, -k * grid.step);
    }
    // Counted from the first point, not from zero: a profile from 5 to 32 gets 10 ft lines at 5,
    // 15 and 25. Each line takes two vertices, hence half the limit in the loop.
    long lines = (long)std::floor((d1 - d0) / grid.step);
    for (long k = 0; k <= lines && k < PROFILE_VERTICES_MAX / 2; k++) {
      glVertex3f(d0 + k * grid.step, 0, 0);
      glVertex3f(d0 + k * grid.step, 0, -100);
    }
    glEnd();
  }
  glColor4f(0, 0, 0, 1);
  // Two vertices are held back for the corners at height 0 that open and close the outline. If the
  // budget runs out, the remaining points are left out of the line but still get their rings.
  long budget = PROFILE_VERTICES_MAX - 2;
  glBegin(GL_LINE_LOOP);
  glVertex3f(d0, 0, 0);
  for (int i = 0; i < n && budget > 0; i++) {
    glVertex3f(points[i].distance, 0, -points[i].height);
    budget--;
    if (i + 1 >= n || types[i] != SEGMENT_CURVE) continue;
    double width = (double)points[i + 1].distance - points[i].distance;
    // A curve gets a vertex every 0.25 ft. One 2 ft wide gives 8 steps and 7 inner vertices, k = 1
    // to 7, since its ends are points drawn on their own; k = 4 has t = 0.5. Two points at the
    // same distance give 0 steps, so nothing is divided by a zero width.
    long steps = width > 0 ? (long)std::floor(width / 0.25) : 0;
    for (long k = 1; k < steps && budget > 0; k++, budget--) {
      double t = k * 0.25 / width;
      glVertex3f(float(points[i].distance + k * 0.25), 0, -gradient_profile_segment(i, float(t)));
    }
  }
  glVertex3f(d1, 0, 0);
  glEnd();
  for (int i = 0; i < n; i++) {
    bool chosen = i == e.selected_point;
    handle_rings(points[i].distance, -points[i].height, s, chosen ? 0 : GREY, chosen ? 1 : 0);
  }
  // The rings are in the graph's own frame, so they must be sent before its matrix is popped.
  flush();
  glPopMatrix();
}

void gates_draw(float s) {
  EditorState& e = editor_state;
  std::vector<EditorPoint> outline;
  for (int i = 0; i < track.timing_gate_count; i++) {
    const TimingGate& g = track.timing_gates[i];
    bool selected = i == e.selected_gate;
    colour(selected ? 1 : 0);
    editor_gate_outline(g.x, g.z, g.dx, g.dz, g.radius, &outline);
    line_loop(outline);
    EditorPoint tip = editor_gate_tip(g.x, g.z, g.dx, g.dz, g.radius);
    handle_rings(g.x, g.z, s, selected ? 0 : GREY, selected ? 1 : 0);
    handle_rings(tip.x, tip.z, s, selected ? 0 : GREY, selected ? 1 : 0);
  }
  // Sends the outlines first, so that the numbers lie over them and the matrix changes below do
  // not touch them.
  flush();
  for (int i = 0; i < track.timing_gate_count; i++) {
    const TimingGate& g = track.timing_gates[i];
    char number[16];
    snprintf(number, sizeof number, "%d", i);
    glPushMatrix();
    glTranslatef(g.x, 0, g.z);
    // Lays the text flat on the ground with its top toward -z; this cancels the view's own quarter
    // turn, so the number stands upright on screen. Its size is in world units, while the handles
    // follow s.
    glRotatef(-90, 1, 0, 0);
    glScalef(25, 25, 25);
    text_draw_white(number);
    glPopMatrix();
    // Back to the untextured state that overlay_draw has set for the overlays.
    glDisable(GL_TEXTURE_2D);
  }
}

void billboard_symbol(const Billboard& b, float s, bool chosen) {
  // The reach covers the circle's radius and the handle, whose rings extend 0.6875 s. fabs keeps a
  // negative width from shrinking it.
  if (!in_view(b.x, b.z, std::fabs(b.width_factor * b.height) / 2 + s)) return;
  colour(chosen ? 1 : 0);
  circle(b.x, b.z, b.width_factor * b.height / 2);
  handle_rings(b.x, b.z, s, chosen ? 0 : GREY, chosen ? 1 : 0);
}

void billboards_draw(float s) {
  const Billboard* all = (const Billboard*)track.billboards.items;
  int chosen = editor_state.template_billboard;
  for (int i = track.first_file_billboard; i < track.billboards.count; i++) billboard_symbol(all[i], s, false);
  // The chosen billboard has already been drawn plain by the loop if it lies in that range;
  // drawing it again last puts its highlight over its neighbours. The check comes before the array
  // is indexed.
  if (editor_billboard_editable(chosen)) billboard_symbol(all[chosen], s, true);
}

void statue_arrows(float s) {
  const Statue* statues = (const Statue*)track.statues.items;
  for (int i = 0; i < track.statues.count; i++) {
    // From its origin an arrow reaches 4 s to the tip ring's centre, 0.5 s for that ring's radius
    // and 0.1875 s for half its width, 4.6875 s in all, so 5 s covers it at any angle.
    if (!in_view(statues[i].x, statues[i].z, 5 * s)) continue;
    bool selected = i == editor_state.selected_statue;
    colour(selected ? 0 : GREY);
    arrow(statues[i].x, statues[i].z, statues[i].angle, s, 0.375f);
    colour(selected ? 1 : 0);
    arrow(statues[i].x, statues[i].z, statues[i].angle, s, 0.25f);
  }
}

void decal_arrows(float s) {
  DecalTool tool = editor_decal_tool();
  std::vector<int> shown;
  // No view test is needed here, as the candidates are already limited to the cursor's
  // surroundings. Their index order puts the arrows of higher decals over those of lower ones.
  decal_candidates(&tool, &shown);
  const Decal* decals = (const Decal*)tool.terrain->decals.items;
  for (int i : shown) {
    bool current = i == editor_state.current_decal;
    bool selected = false;
    for (int k = 0; k < editor_state.decal_selection.count; k++)
      selected |= ((const int*)editor_state.decal_selection.items)[k] == i;
    colour(current || selected ? 0 : GREY);
    arrow(decals[i].x, decals[i].z, decals[i].angle, s, 0.375f);
    // The current decal is white on black, a selected one grey on black and the others black on
    // grey; current wins when a decal is both.
    colour(current ? 1 : selected ? GREY : 0);
    arrow(decals[i].x, decals[i].z, decals[i].angle, s, 0.25f);
  }
}

void brush_draw(const float cursor[2]) {
  EditorState& e = editor_state;
  EditorPoint stroke = {e.stroke_x, e.stroke_z};
  // A negative stroke_x means that there is no stroke point. The outline is then a circle around
  // the cursor; otherwise it is a capsule from the stroke point to the cursor.
  const EditorPoint* from = e.stroke_x >= 0 ? &stroke : nullptr;
  std::vector<EditorPoint> outline;
  colour(1);
  if (editor_focus_slider.value > 0) {
    editor_brush_outline(cursor[0], cursor[1], from, editor_brush_inner_radius(), &outline);
    line_loop(outline);
  }
  editor_brush_outline(cursor[0], cursor[1], from, editor_brush_radius(), &outline);
  line_loop(outline);
}

void snap_draw(const float cursor[2]) {
  // The cell is the ground spacing doubled until it reaches 2 to the power of the strength. A
  // spacing of 3 and a strength of 3 go 3, 6, 12 to pass 8, and a cursor at 30 then falls in the
  // cell from 24 to 36.
  SnapCell c = editor_snap_cell(editor_state.terrain->spacing, (float)editor_strength_slider.value, cursor[0], cursor[1]);
  colour(1);
  EditorPoint corners[5] = {{c.x0, c.z0}, {c.x0 + c.size, c.z0}, {c.x0 + c.size, c.z0 + c.size}, {c.x0, c.z0 + c.size},
                            {c.x0, c.z0}};
  for (int k = 1; k < 5; k++) segment(corners[k - 1], corners[k]);
}

void overlay_draw(const float cursor[2]) {
  EditorState& e = editor_state;
  float s = editor_symbol_scale();
  // The flat symbols are seen from above whichever way they wind.
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  int mode = e.mode;
  view_box_set();
  bool gradients = mode >= MODE_GRADIENT_LINEAR_PAINT && mode <= MODE_GRADIENT_EDIT;
  if (gradients)
    for (int i = 0; i < e.gradients.count; i++) gradient_draw(i, s);
  glEnable(GL_BLEND);
  if (mode == MODE_GRADIENT_EDIT) profile_graph(s);
  // These tests compare positions in the mode enumeration, so a mode inserted inside one of the
  // ranges gets the brush outline too. The gradients' range above works the same way.
  if (mode <= MODE_SMUDGE || (mode >= MODE_GRADIENT_LINEAR_PAINT && mode <= MODE_GRADIENT_RADIAL_ADD) ||
      mode == MODE_TILEMAP_EDIT)
    brush_draw(cursor);
  switch (mode) {
    case MODE_SNAP: snap_draw(cursor); break;
    case MODE_TIMING_GATE: gates_draw(s); break;
    case MODE_BILLBOARDS: billboards_draw(s); break;
    case MODE_STATUES: statue_arrows(s); break;
    case MODE_DECALS:
      // decal_arrows reads the ground's decal array, so a ground without that storage is skipped.
      if (e.terrain->decals.items) decal_arrows(s);
      break;
    default: break;
  }
  // Sends the last batch while the overlay state still holds; without it the symbols would appear
  // with the next flush, under other settings.
  flush();
}

}  // namespace

void editor_draw_tile_preview(unsigned texture) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The texture replaces the current colour, so the preview does not take on a tint from what was
  // drawn before. GL_MODULATE is put back below, and blending is left on with texturing off.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(0, 0);
  glTexCoord2f(1, 1);
  glVertex2f(1, 0);
  glTexCoord2f(1, 0);
  glVertex2f(1, 1);
  glTexCoord2f(0, 0);
  glVertex2f(0, 1);
  glEnd();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
}

void editor_draw() {
  EditorState& e = editor_state;
  Terrain* t = e.terrain;
  // Returns before the projection is pushed, so the matrix stack stays balanced.
  if (!t) return;
  // The menus, the HUD and the console are drawn over this frame with the
  // frame's own projection, and with the rest of the state as the world
  // frame leaves it: the projection (which the ground texture scheduler
  // may change too) and face culling are put back at the end, and the
  // depth test passes everything.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  GLboolean culling = glIsEnabled(GL_CULL_FACE);
  float cursor[2];
  editor_cursor_world(cursor);
  t->camera_position[0] = cursor[0];
  t->camera_position[1] = 0;
  t->camera_position[2] = cursor[1];
  t->view_direction[0] = t->view_direction[1] = t->view_direction[2] = 0;
  for (int k = 0; k < 8; k++) ground_textures_update(t);

  int w = app_state.view_width, h = app_state.view_height;
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-view_half_width, view_half_width, -view_half_height, view_half_height, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  if (gl_caps.shaders_usable) {
    static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    shader_set_envmat(IDENTITY);
  }
  glEnable(GL_DEPTH_TEST);
  // Disabling the depth test would also stop depth writes. With GL_ALWAYS each fragment passes and
  // can still store its depth, for the statues to be tested against.
  glDepthFunc(GL_ALWAYS);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  // Looks straight down: world +y points at the viewer and world +z down the screen.
  glRotatef(90, 1, 0, 0);
  glTranslatef(0, -1, 0);
  // The view is 2 * view_half_height units high and shows world_size / 2^zoom of the world. With a
  // world_size of 1024 and a half height of 1, zoom 0 gives k = 2 / 1024 and shows all 1024 units;
  // zoom 1 shows 512.
  float k = float(std::pow(2.0, editor_zoom_slider.value) * 2 / t->world_size * view_half_height);
  glScalef(k, k, k);
  glTranslatef(-e.centre_x, 0, -e.centre_z);

  // ground_detail is global, so the changed level must last for this terrain_draw only.
  int level = ground_detail.first_window_level;
  if (e.mode != MODE_DECALS) ground_detail.first_window_level = 6;
  terrain_draw(t);
  ground_detail.first_window_level = level;

  sun_light_set();
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_ALPHA_TEST);
  // Fragments with an alpha of 0.75 or less are dropped until the test is disabled below, so
  // whatever is drawn in between must be nearly opaque; the collision circles use 1.
  glAlphaFunc(GL_GREATER, 0.75f);
  statues_wireframe();
  glEnable(GL_LIGHTING);
  static const float EYE[3] = {0, 1000, 0};
  statues_draw(EYE, view_settings_current());
  // collision_circles skips statues by this box, so it is set for this frame's view first.
  view_box_set();
  if (e.mode == MODE_STATUES && show_collidable_choice.selected == 1) collision_circles();
  glDisable(GL_ALPHA_TEST);
  // From here on the order of drawing alone decides what lies on top, whatever the height of the
  // ground or statues.
  glDepthFunc(GL_ALWAYS);
  glDisable(GL_LIGHTING);
  overlay_draw(cursor);
  glDisable(GL_DEPTH_TEST);
  side_panel_draw(editor_draw_tile_preview);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  if (culling) glEnable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  // Matches the push at the start of the frame; any return added in between must pop as well.
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}
