// Records what the 2D layer sends to gui_sink, with the matrix applied, so
// that text, widgets and menu screens are checked without a window. A
// GuiRecording swaps itself into gui_sink for its lifetime.
//
// A font fixture for the same tests: font_main with a texture id, every
// printable byte 1/2 line wide ("W" a whole line) and its own cell, so that
// a recorded glyph tells which byte it was.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "ui/fonts.h"
#include "ui/gui_sink.h"

struct GuiRecording {
  struct Rect {
    float colour[4];
    float x0, y0, x1, y1;  // transformed
    int blended;
  };
  struct Glyph {
    char c;                // from the cell's left edge
    float x0, y0, x1, y1;  // transformed, bottom-left and top-right
    float colour[4];
  };
  struct Matrix {
    float sx = 1, sy = 1, sz = 1, tx = 0, ty = 0, tz = 0;
  };

  std::vector<Rect> rects;
  std::vector<Glyph> glyphs;
  std::vector<int> batches;  // quads per glyph batch, in order
  std::vector<Matrix> stack;
  Matrix m;
  int text_states = 0;
  bool indices_ok = true;  // every batch used the (3rd, 2nd, 1st), (3rd, 4th, 2nd) corners

  static GuiRecording*& current() {
    static GuiRecording* r = nullptr;
    return r;
  }

  GuiRecording() {
    current() = this;
    gui_sink.push = [] { current()->stack.push_back(current()->m); };
    gui_sink.pop = [] {
      GuiRecording* r = current();
      if (r->stack.empty()) {
        r->unbalanced = true;
        return;
      }
      r->m = r->stack.back();
      r->stack.pop_back();
    };
    gui_sink.identity = [] { current()->m = Matrix(); };
    gui_sink.translate = [](float x, float y, float z) {
      Matrix& m = current()->m;
      m.tx += m.sx * x, m.ty += m.sy * y, m.tz += m.sz * z;
    };
    gui_sink.scale = [](float x, float y, float z) {
      Matrix& m = current()->m;
      m.sx *= x, m.sy *= y, m.sz *= z;
    };
    gui_sink.rects = [](const float c[4], const float (*q)[4], int count, int blended) {
      GuiRecording* rec = current();
      const Matrix& m = rec->m;
      for (int i = 0; i < count; i++)
        rec->rects.push_back({{c[0], c[1], c[2], c[3]},
                              m.tx + m.sx * q[i][0],
                              m.ty + m.sy * q[i][1],
                              m.tx + m.sx * q[i][2],
                              m.ty + m.sy * q[i][3],
                              blended});
    };
    gui_sink.text_state = [](unsigned) { current()->text_states++; };
    gui_sink.glyphs = [](const GuiGlyphBatch* batch) {
      GuiRecording* rec = current();
      const Matrix& m = rec->m;
      rec->batches.push_back(batch->quad_count);
      for (int q = 0; q < batch->quad_count; q++) {
        const float* p = batch->positions + q * 12;
        const float* uv = batch->texcoords + q * 8;
        Glyph g;
        g.c = char(std::lround(uv[0] * 256));
        g.x0 = m.tx + m.sx * p[6], g.y0 = m.ty + m.sy * p[7];  // corner 3: (x, y)
        g.x1 = m.tx + m.sx * p[3], g.y1 = m.ty + m.sy * p[4];  // corner 2: (x + advance, y + 1)
        for (int k = 0; k < 4; k++) g.colour[k] = batch->colours[q * 16 + k];
        rec->glyphs.push_back(g);
        const unsigned want[6] = {2, 1, 0, 2, 3, 1};
        for (int k = 0; k < 6; k++)
          if (batch->indices[q * 6 + k] != unsigned(q * 4) + want[k]) rec->indices_ok = false;
      }
    };
  }
  ~GuiRecording() {
    gui_sink = GUI_SINK_GL;
    current() = nullptr;
  }
  GuiRecording(const GuiRecording&) = delete;
  GuiRecording& operator=(const GuiRecording&) = delete;

  bool unbalanced = false;  // a pop without its push
  bool balanced() const { return !unbalanced && stack.empty(); }

  std::string text() const {
    std::string s;
    for (const Glyph& g : glyphs) s += g.c;
    return s;
  }
  void clear() {
    rects.clear();
    glyphs.clear();
    batches.clear();
    text_states = 0;
  }
};

// font_main as the fixture font for the lifetime of the guard.
struct FixtureFont {
  Font saved = font_main;
  FixtureFont() {
    font_main = font_empty();
    font_main.texture = 7;
    for (int c = 33; c < 127; c++) {
      font_main.glyphs[c][0] = float(c) / 256;
      font_main.glyphs[c][1] = 0;
      font_main.glyphs[c][2] = float(c + 1) / 256;
      font_main.glyphs[c][3] = 1;
      font_main.advances[c] = 0.5f;
    }
    font_main.advances[int('W')] = 1;
    font_main.advances[int(' ')] = font_main.advances[int('-')];
  }
  ~FixtureFont() { font_main = saved; }
};
