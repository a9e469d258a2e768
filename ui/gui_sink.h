// Where the 2D layer's drawing goes: the matrix steps, flat rectangles and
// batches of glyph quads. The game fills the table with GL; tests put
// recorders in the same slots, so that text, widgets and whole menu screens
// are checked without a window (as the ground drawing does with its fans).
#pragma once

enum { GUI_GLYPH_BATCH = 256 };  // quads per glyph batch

// One batch of glyph quads from client arrays: four corners per quad, each
// with a position (x, y, 0), a texture coordinate and an RGBA colour, and
// six 32-bit indices per quad forming a triangle list.
struct GuiGlyphBatch {
  const float* positions;   // 12 floats per quad
  const float* texcoords;   // 8 floats per quad
  const float* colours;     // 16 floats per quad
  const unsigned* indices;  // 6 per quad, counted from the batch's first corner
  int quad_count;
};

struct GuiSink {
  // The model-view matrix.
  void (*push)();
  void (*pop)();
  void (*identity)();
  void (*translate)(float x, float y, float z);
  void (*scale)(float x, float y, float z);
  // Flat untextured quads of one colour, each (x0, y0, x1, y1) drawn through
  // (x0, y0), (x0, y1), (x1, y1), (x1, y0) at z 0, in order, alpha-blended
  // when blended is 1, opaque when 0; blending is left off.
  void (*rects)(const float colour[4], const float (*rects)[4], int count, int blended);
  // Blending and 2D texturing on, modulated by the corner colours, the font
  // texture bound: the state in which glyph batches are drawn (and left).
  void (*text_state)(unsigned texture);
  void (*glyphs)(const GuiGlyphBatch* batch);
};

// The table every 2D drawing call goes through; GUI_SINK_GL unless a test
// swapped it.
extern GuiSink gui_sink;
extern const GuiSink GUI_SINK_GL;
