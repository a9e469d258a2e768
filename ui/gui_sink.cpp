/*
 * Carries out the 2D layer's drawing with fixed-function OpenGL, one function for each slot of
 * GuiSink, and installs that table as the default gui_sink. Matrix calls act on whichever matrix
 * mode is current. Glyph batches need text_state called first, since gl_rects turns texturing and
 * blending off.
 */
#include "ui/gui_sink.h"

#include <GL/gl.h>

namespace {

void gl_push() { glPushMatrix(); }
void gl_pop() { glPopMatrix(); }
void gl_identity() { glLoadIdentity(); }
void gl_translate(float x, float y, float z) { glTranslatef(x, y, z); }
void gl_scale(float x, float y, float z) { glScalef(x, y, z); }

// One draw for all the quads: blending within a draw keeps their order.
void gl_rects(const float colour[4], const float (*rects)[4], int count, int blended) {
  glDisable(GL_TEXTURE_2D);
  if (blended) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  glColor4f(colour[0], colour[1], colour[2], colour[3]);
  // Counter-clockwise whichever corner comes first: the 2D layers are drawn
  // over a world frame, which leaves back faces culled.
  glBegin(GL_QUADS);
  for (int i = 0; i < count; i++) {
    const float* q = rects[i];
    float x0 = q[0], y0 = q[1], x1 = q[2], y1 = q[3];
    // A negative product means the corners run clockwise. The rectangle (0, 1, 2, 0) gives 2 * -1,
    // so its y values are swapped and the same area is drawn from the bottom up.
    if ((x1 - x0) * (y1 - y0) < 0) {
      float t = y0;
      y0 = y1;
      y1 = t;
    }
    glVertex3f(x0, y0, 0);
    glVertex3f(x1, y0, 0);
    glVertex3f(x1, y1, 0);
    glVertex3f(x0, y1, 0);
  }
  glEnd();
  glDisable(GL_BLEND);
}

void gl_text_state(unsigned texture) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, texture);
}

void gl_glyphs(const GuiGlyphBatch* batch) {
  if (batch->quad_count <= 0) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, batch->positions);
  glTexCoordPointer(2, GL_FLOAT, 0, batch->texcoords);
  glColorPointer(4, GL_FLOAT, 0, batch->colours);
  // Six indices make the two triangles of a quad. The arrays are client memory and are read during
  // this call, so the batch can be refilled afterwards.
  glDrawElements(GL_TRIANGLES, batch->quad_count * 6, GL_UNSIGNED_INT, batch->indices);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}

}  // namespace

const GuiSink GUI_SINK_GL = {gl_push, gl_pop, gl_identity, gl_translate, gl_scale, gl_rects, gl_text_state, gl_glyphs};
GuiSink gui_sink = GUI_SINK_GL;
