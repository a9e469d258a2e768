// The drawing the HUD, the race overlay and the title screen need beyond
// gui_sink's flat boxes and glyphs: turns of the matrix, textured quads
// (the dial, the gear atlas, the pitboard, the map, the title) and shapes
// coloured per vertex (the needle, the map's squares and arrow, the lean
// ring, the telemetry curves). The game fills the table with GL; tests put
// recorders in the same slots, beside gui_sink's, so that the overlays are
// checked without a window. Everything is drawn at z 0 of the current
// matrix; the caller places the matrix at depth -1.
#pragma once

struct HudVertex {
  float x, y;
  float u, v;           // texture coordinates, unused without a texture
  float r, g, b, a;
};

enum HudPrimitive { HUD_TRIANGLES, HUD_QUADS, HUD_QUAD_STRIP, HUD_LINE_STRIP, HUD_LINES };

enum HudDrawFlags {
  HUD_BLENDED = 1,  // alpha-blended (source alpha, one minus source alpha); else opaque
  HUD_DECAL = 2,    // a texture replaces the colour (decal) instead of being modulated by it
};

struct HudSink {
  // Turns the model-view matrix by the angle (degrees, anticlockwise seen
  // from the axis' tip) about the axis.
  void (*rotate)(float degrees, float x, float y, float z);
  // Draws the vertices as one primitive, textured with the texture unless
  // it is 0; blending and texturing are left off.
  void (*draw)(int primitive, const HudVertex* vertices, int count, unsigned texture, int flags);
  // The state of a 2D layer drawn with nothing under it: depth and alpha
  // testing off.
  void (*flat_state)();
  // Around a whole 2D layer (the menus, the HUD, the overlay, the title):
  // face culling, which the 3D view keeps on, off for the layer's boxes and
  // put back as it was after it.
  void (*layer_begin)();
  void (*layer_end)();
};

extern HudSink hud_sink;
extern const HudSink HUD_SINK_GL;

// A vertex of one colour without texture coordinates.
constexpr HudVertex hud_vertex(float x, float y, float r, float g, float b, float a) {
  return {x, y, 0, 0, r, g, b, a};
}

// A textured quad: texture coordinate (0, 0) at (x0, y0) and (1, 1) at
// (x1, y1), in white.
void hud_textured_quad(unsigned texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                       float v1, int flags);
