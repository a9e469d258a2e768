// One frame of the editor view: an orthographic top view of the ground with
// its statues, the overlays of the active tool (the brush, the gradients and
// their profile graph, the gates with their numbers, the billboards, the
// statues' and decals' arrows) and the side panel over the left edge. The
// shapes come from editor/editor_geometry.h, so that the tools pick the very
// points that are drawn; this module only sends them to GL.
#pragma once

// editor_draw itself is declared in editor/editor.h.

// A tile's texture in the unit square (0, 0)-(1, 1), its top at y = 1; the
// side panel's preview of the "Tile" to paint.
void editor_draw_tile_preview(unsigned texture);
