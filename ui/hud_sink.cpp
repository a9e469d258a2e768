/*
 * Carries out the HUD's drawing calls with immediate-mode OpenGL. Callers go through the hud_sink
 * table, which starts as a copy of HUD_SINK_GL, so its slots can be replaced without changing
 * them.
 */
#include "ui/hud_sink.h"

#include <GL/gl.h>

namespace {

void gl_rotate(float degrees, float x, float y, float z) { glRotatef(degrees, x, y, z); }

// Indexed by HudPrimitive, so the order must follow that enum; gl_draw's range check relies on
// HUD_LINES being the last.
const GLenum PRIMITIVES[] = {GL_TRIANGLES, GL_QUADS, GL_QUAD_STRIP, GL_LINE_STRIP, GL_LINES};

void gl_draw(int primitive, const HudVertex* v, int count, unsigned texture, int flags) {
  if (count <= 0 || primitive < 0 || primitive > HUD_LINES) return;
  if (flags & HUD_BLENDED) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  if (texture) {
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (flags & HUD_DECAL) ? GL_DECAL : GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, texture);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glBegin(PRIMITIVES[primitive]);
  for (int i = 0; i < count; i++) {
    glColor4f(v[i].r, v[i].g, v[i].b, v[i].a);
    if (texture) glTexCoord2f(v[i].u, v[i].v);
    glVertex3f(v[i].x, v[i].y, 0);
  }
  glEnd();
  // Modulate is put back so that a decal draw does not change how later textured drawing is
  // coloured.
  if (texture) {
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
  }
  glDisable(GL_BLEND);
}

void gl_flat_state() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
}

GLboolean layer_culling = GL_FALSE;
int layer_depth = 0;

void gl_layer_begin() {
  if (layer_depth++ > 0) return;
  layer_culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
}

void gl_layer_end() {
  // Only the outermost end restores culling; an end without a begin is ignored, so the depth
  // cannot go negative.
  if (layer_depth <= 0 || --layer_depth > 0) return;
  if (layer_culling) glEnable(GL_CULL_FACE);
}

}  // namespace

const HudSink HUD_SINK_GL = {gl_rotate, gl_draw, gl_flat_state, gl_layer_begin, gl_layer_end};
HudSink hud_sink = HUD_SINK_GL;

void hud_textured_quad(unsigned texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                       float v1, int flags) {
  // The corners run round the edge, as GL_QUADS needs; a zigzag order would cross the sides.
  const HudVertex quad[4] = {{x0, y0, u0, v0, 1, 1, 1, 1},
                             {x0, y1, u0, v1, 1, 1, 1, 1},
                             {x1, y1, u1, v1, 1, 1, 1, 1},
                             {x1, y0, u1, v0, 1, 1, 1, 1}};
  hud_sink.draw(HUD_QUADS, quad, 4, texture, flags);
}
