/*
 * Sets up the matrices for menus and overlays and draws their boxes through gui_sink.
 * gui_menu_layout does the arithmetic alone, and gui_begin_menu loads its result and hands the pen
 * and pixel scale to the caller. From then on gui_move must be used to shift the origin if the pen
 * is to follow. Every begin call pushes one matrix and needs one gui_end.
 */
#include "ui/gui.h"

#include <algorithm>

#include "core/app_state.h"
#include "render/projection.h"
#include "ui/fonts.h"
#include "ui/gui_sink.h"

GuiMenuLayout gui_menu_layout(float lines, float x, float y, float half_width, float half_height, int width,
                              int height) {
  const float W = half_width, H = half_height, L = lines;
  GuiMenuLayout m;
  if (W * 3 > H * 4) {
    // Wider than 4:3: the area has the full height, margins left and right.
    m.translate[0] = -4 * H / 3;
    m.translate[1] = H;
    m.scale = 2 * H / L;
    // The side margin is turned into menu units. At 16:9 with H = 1 and 36 lines it is (1.778 -
    // 1.333) * 36 / 2 = 8 units, so the pen starts at x + 8.
    m.pen = {x + (W - 4 * H / 3) * L / (2 * H), y};
    m.pixels = {float(height) / L, -float(height) / L};
  } else {
    // 4:3 or narrower: the full width, 1.5 W high, centred vertically.
    m.translate[0] = -W;
    m.translate[1] = 0.75f * W;
    m.scale = 1.5f * W / L;
    // The top margin in menu units is subtracted. A square view with W = H = 1 and 36 lines has
    // 0.25 above the area, which is 0.25 * 72 / 3 = 6 units.
    m.pen = {x, y - (H - 0.75f * W) * 2 * L / (3 * W)};
    m.pixels = {0.75f * float(width) / L, -0.75f * float(width) / L};
  }
  m.translate[2] = -1;
  return m;
}

void gui_begin_menu(float lines, float x, float y, GuiPen* pen, GuiScale* scale) {
  GuiMenuLayout m =
      gui_menu_layout(lines, x, y, view_half_width, view_half_height, app_state.view_width, app_state.view_height);
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(m.translate[0], m.translate[1], m.translate[2]);
  gui_sink.scale(m.scale, m.scale, m.scale);
  gui_sink.translate(x, y, 0);
  *pen = m.pen;
  *scale = m.pixels;
}

void gui_begin_lines(float lines) {
  float s = 2 * view_half_height / lines;
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(-view_half_width, view_half_height - s, -1);
  gui_sink.scale(s, s, s);
}

void gui_move(GuiPen* pen, float dx, float dy) {
  gui_sink.translate(dx, dy, 0);
  pen->x += dx;
  pen->y += dy;
}

void gui_end() { gui_sink.pop(); }

void gui_fill_rect(const RgbaColour& c, float x0, float y0, float x1, float y1) {
  const float colour[4] = {c.r, c.g, c.b, c.a};
  const float rect[1][4] = {{x0, y0, x1, y1}};
  gui_sink.rects(colour, rect, 1, 1);
}

void gui_box_strips(float x, float w, float out[5][4]) {
  const float b = BORDER;
  const float strips[5][4] = {{x - b, 1, x + w + b, 1 + b},
                              {x - b, -b, x + w + b, 0},
                              {x - b, 0, x, 1},
                              {x + w, 0, x + w + b, 1},
                              {x - b, -b, x + w + b, 1 + b}};
  for (int i = 0; i < 5; i++)
    for (int k = 0; k < 4; k++) out[i][k] = strips[i][k];
}

void gui_box_fill(const RgbaColour& colour, float x, float w) {
  float strips[5][4];
  gui_box_strips(x, w, strips);
  const float c[4] = {colour.r, colour.g, colour.b, colour.a};
  gui_sink.rects(c, strips, 5, 1);
}

void gui_label_box(const char* text, const RgbaColour& text_colour, const RgbaColour& box_colour, float width,
                   float align) {
  float tw = text_width(text);
  // A text wider than the box widens it, which also keeps the alignment offset below from going
  // negative.
  float w = std::max(width, tw);
  gui_box_fill(box_colour, 0, w);
  gui_sink.push();
  gui_sink.translate((w - tw) * align, 0, 0);
  text_draw_colour(text_colour.r, text_colour.g, text_colour.b, text_colour.a, text);
  gui_sink.pop();
}
