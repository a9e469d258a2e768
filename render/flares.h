// Lens flares: a bright source, a direction (the sun) or a world point,
// that when in view and not hidden throws a row of glows across the screen
// along the line from the screen centre through it. Visibility is read back
// from the finished frame: the source's pixel must be near white and
// nothing drawn nearer may cover it; the glow fades near the view's edges.
#pragma once

#include "gfx/vec3.h"

// Reads one pixel of the frame being drawn: its colour and its depth
// (0..1). Tests put recorders in these slots; the game reads the back
// buffer.
struct FramePixels {
  void (*colour)(int x, int y, unsigned char rgb[3]);
  float (*depth)(int x, int y);
};

extern FramePixels flare_pixels;

// Where a source lands and how bright its flare is.
struct FlareView {
  float sx, sy;     // on the plane at distance 1 in front of the camera
  float intensity;  // 0 when the flare is not seen
};

// The flare of a source at e in camera coordinates (the camera looks along
// -z), for a view of half extents hw, hh on a window of width x height
// pixels with the near and far planes. A direction source is seen past 40%
// of the depth range, a point source where nothing nearer covers it.
FlareView flare_view(Vec3 e, int direction, float hw, float hh, int width, int height, float near_plane,
                     float far_plane);
// The centre of an element placed a across and b along the line from the
// screen centre through the source (b = 1 at the source).
void flare_element_centre(float a, float b, float sx, float sy, float* cx, float* cy);
