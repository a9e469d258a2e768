// Records what the HUD, the race overlay and the title screen send to both
// 2D tables (gui_sink and hud_sink) through a full matrix, turns included,
// so that their layout is checked without a window: boxes, texts (one entry
// per drawing call, with where its first glyph stands) and the shapes and
// textured quads, every point in view coordinates at distance 1.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "ui/fonts.h"
#include "ui/gui_sink.h"
#include "ui/hud_sink.h"

struct HudRecording {
  struct Point {
    float x, y, z;
  };
  struct Rect {
    float colour[4];
    Point a, b;  // (x0, y0) and (x1, y1) transformed
    int blended;
  };
  struct Text {
    std::string text;
    Point origin;  // the first glyph's bottom-left corner
    float height;  // of one glyph
    float colour[4];
  };
  struct Shape {
    int primitive;
    unsigned texture;
    int flags;
    std::vector<Point> points;
    std::vector<HudVertex> vertices;  // as given
  };

  std::vector<Rect> rects;
  std::vector<Text> texts;
  std::vector<Shape> shapes;
  int flat_states = 0;
  int layers_open = 0;
  bool unbalanced = false;

  float m[16];
  std::vector<std::vector<float>> stack;
  bool text_open = false;

  static HudRecording*& current() {
    static HudRecording* r = nullptr;
    return r;
  }

  void identity() {
    for (int i = 0; i < 16; i++) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
  }
  // m = m * b (column-major).
  void multiply(const float b[16]) {
    float r[16];
    for (int c = 0; c < 4; c++)
      for (int row = 0; row < 4; row++) {
        float s = 0;
        for (int k = 0; k < 4; k++) s += m[k * 4 + row] * b[c * 4 + k];
        r[c * 4 + row] = s;
      }
    for (int i = 0; i < 16; i++) m[i] = r[i];
  }
  Point apply(float x, float y, float z = 0) const {
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
  }

  HudRecording() {
    identity();
    current() = this;
    gui_sink.push = [] {
      HudRecording* r = current();
      r->stack.emplace_back(r->m, r->m + 16);
    };
    gui_sink.pop = [] {
      HudRecording* r = current();
      if (r->stack.empty()) {
        r->unbalanced = true;
        return;
      }
      for (int i = 0; i < 16; i++) r->m[i] = r->stack.back()[i];
      r->stack.pop_back();
    };
    gui_sink.identity = [] { current()->identity(); };
    gui_sink.translate = [](float x, float y, float z) {
      const float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
      current()->multiply(t);
    };
    gui_sink.scale = [](float x, float y, float z) {
      const float s[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
      current()->multiply(s);
    };
    gui_sink.rects = [](const float c[4], const float (*q)[4], int count, int blended) {
      HudRecording* rec = current();
      for (int i = 0; i < count; i++)
        rec->rects.push_back({{c[0], c[1], c[2], c[3]}, rec->apply(q[i][0], q[i][1]), rec->apply(q[i][2], q[i][3]), blended});
    };
    gui_sink.text_state = [](unsigned) { current()->text_open = true; };
    gui_sink.glyphs = [](const GuiGlyphBatch* batch) {
      HudRecording* rec = current();
      for (int q = 0; q < batch->quad_count; q++) {
        const float* p = batch->positions + q * 12;
        const float* uv = batch->texcoords + q * 8;
        char c = char(std::lround(uv[0] * 256));
        if (rec->text_open) {
          Text t;
          t.origin = rec->apply(p[6], p[7]);
          Point top = rec->apply(p[6], p[7] + 1);
          t.height = std::hypot(top.x - t.origin.x, top.y - t.origin.y);
          for (int k = 0; k < 4; k++) t.colour[k] = batch->colours[q * 16 + k];
          rec->texts.push_back(t);
          rec->text_open = false;
        }
        rec->texts.back().text += c;
      }
    };
    hud_sink.rotate = [](float degrees, float x, float y, float z) {
      float a = degrees * 3.14159265358979323846f / 180, c = std::cos(a), s = std::sin(a);
      float n = std::sqrt(x * x + y * y + z * z);
      x /= n, y /= n, z /= n;
      const float r[16] = {x * x * (1 - c) + c,     y * x * (1 - c) + z * s, x * z * (1 - c) - y * s, 0,
                           x * y * (1 - c) - z * s, y * y * (1 - c) + c,     y * z * (1 - c) + x * s, 0,
                           x * z * (1 - c) + y * s, y * z * (1 - c) - x * s, z * z * (1 - c) + c,     0,
                           0,                       0,                       0,                       1};
      current()->multiply(r);
    };
    hud_sink.draw = [](int primitive, const HudVertex* v, int count, unsigned texture, int flags) {
      HudRecording* rec = current();
      Shape s{primitive, texture, flags, {}, {}};
      for (int i = 0; i < count; i++) {
        s.points.push_back(rec->apply(v[i].x, v[i].y));
        s.vertices.push_back(v[i]);
      }
      rec->shapes.push_back(s);
    };
    hud_sink.flat_state = [] { current()->flat_states++; };
    hud_sink.layer_begin = [] { current()->layers_open++; };
    hud_sink.layer_end = [] { current()->layers_open--; };
  }
  ~HudRecording() {
    gui_sink = GUI_SINK_GL;
    hud_sink = HUD_SINK_GL;
    current() = nullptr;
  }
  HudRecording(const HudRecording&) = delete;
  HudRecording& operator=(const HudRecording&) = delete;

  bool balanced() const { return !unbalanced && stack.empty() && layers_open == 0; }

  // A text drawn as the shadow of the next one: black, the same letters.
  bool is_shadow(size_t i) const {
    return i + 1 < texts.size() && texts[i].text == texts[i + 1].text && texts[i].colour[0] == 0 &&
           texts[i].colour[1] == 0 && texts[i].colour[2] == 0 && texts[i].colour[3] < texts[i + 1].colour[3];
  }
  // The first text that starts with the prefix, shadows left out, or null.
  const Text* text_starting(const std::string& prefix) const {
    for (size_t i = 0; i < texts.size(); i++)
      if (!is_shadow(i) && texts[i].text.compare(0, prefix.size(), prefix) == 0) return &texts[i];
    return nullptr;
  }
  // The texts in drawing order, those drawn as shadows (black at half the
  // alpha of the next) left out.
  std::vector<std::string> visible_texts() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < texts.size(); i++)
      if (!is_shadow(i)) out.push_back(texts[i].text);
    return out;
  }
  // The shapes drawn with a texture.
  std::vector<const Shape*> textured(unsigned texture) const {
    std::vector<const Shape*> out;
    for (const Shape& s : shapes)
      if (s.texture == texture) out.push_back(&s);
    return out;
  }
};
