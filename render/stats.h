// What the drawing of one frame cost, shown by the statistics overlay and
// cleared by the world drawing at the start of every frame.
#pragma once

struct RenderStats {
  int model_polygons;  // triangles of the model meshes drawn
  int model_vertices;
  int shader_changes;  // program switches
};

extern RenderStats render_stats;
