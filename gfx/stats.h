// What the drawing of one frame cost, shown by the statistics overlay and
// cleared by the world drawing at the start of every frame (the ground's
// two counts are the terrain's own, copied after the ground is drawn).
#pragma once

struct RenderStats {
  int model_polygons;  // triangles of the model meshes drawn
  int model_vertices;
  int shader_changes;  // program switches
  int billboards;       // drawn by the last frame
  int texture_changes;  // binds of billboard and statue drawing
  int ground_polygons;  // triangles of the ground mesh
  int decals;           // tile quads and decals composed into ground textures
};

extern RenderStats render_stats;
