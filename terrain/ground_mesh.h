// The ground drawn as a view-dependent mesh over the quadtree of the
// height field. Each frame the split bits are rebuilt from the error values
// (lod_error.h), the nodes split at every frame and a window of nodes
// around the camera that matches the ground texture windows; then the tree
// is walked far to near from the root and every unsplit node is drawn as a
// fan of triangles around its centre sample. A fan includes the middle
// sample of an edge exactly when the neighbour across that edge is drawn
// finer, and neighbouring drawn nodes differ by at most one level, so the
// mesh has no cracks.
//
// Ring positions of a fan, as (column, row) offsets in half node sides from
// the centre: 0 (0,-1), 1 (-1,-1), 2 (-1,0), 3 (-1,1), 4 (0,1), 5 (1,1),
// 6 (1,0), 7 (1,-1); even positions are edge middles, odd ones corners.
// Children: 0 (2x, 2z), 1 (2x+1, 2z), 2 (2x, 2z+1), 3 (2x+1, 2z+1).
#pragma once

#include <cstdint>

#include "terrain/terrain.h"

enum { GROUND_FAN_MAX = 10 };

struct GroundFanVertex {
  float position[3];
  float texcoord[2];
};

// Where the walk sends its output: the texture bind for a node and one fan.
// The game draws through GL; tests record.
struct GroundMeshSink {
  void (*bind)(Terrain* terrain, int level, int x, int z, int texture_level);
  void (*fan)(Terrain* terrain, int level, int x, int z, int start, int count, int texture_level);
};

// Refines and draws the ground for the stored camera, then advances
// frame_stamp. Needs the GL context.
void terrain_draw(Terrain* terrain);

// The GL-free first half of terrain_draw: the camera cell, the view octant,
// the statistics reset, the forced splits, the camera windows and the
// refinement by error.
void terrain_mesh_prepare(Terrain* terrain);

// Splits the node when its error exceeds the squared horizontal distance of
// the camera to its centre, then refines its children.
void terrain_refine(Terrain* terrain, int level, int x, int z);

// Culls the node against the plane across the view, then draws it (or its
// children) far to near into the sink.
void terrain_draw_node(Terrain* terrain, int level, int x, int z, const GroundMeshSink* sink);

// The texture level 0..6 to draw the node with: the finest composed window
// texture that holds it, else the base level 6.
int node_texture_level(const Terrain* terrain, int level, int x, int z);

// The vertices of one fan of count ring positions from start: the centre
// first, then every corner and every edge middle whose neighbour is split
// or outside the grid. Adds the ring vertices to ground_polygon_count.
int terrain_fan_vertices(Terrain* terrain, int level, int x, int z, int start, int count, int texture_level,
                         GroundFanVertex out[GROUND_FAN_MAX]);

// The same fan drawn with glBegin/glEnd, or through the fan arrays.
void terrain_fan_immediate(Terrain* terrain, int level, int x, int z, int start, int count, int texture_level);
void terrain_fan_arrays(Terrain* terrain, int level, int x, int z, int start, int count, int texture_level);

// The camera's cell (x, z) from camera_position: floor(x / spacing), the
// reciprocal formed first, kept within a range the window arithmetic
// takes (never below -999999).
void terrain_camera_cell(const Terrain* terrain, int out[2]);

// The split bit of a node.
int terrain_node_split(const Terrain* terrain, int level, int x, int z);

// frame_stamp + 1, wrapping from 2147483647 to 1 so that 0 (up to date in
// the texture stamps) never comes back.
void terrain_frame_stamp_advance(Terrain* terrain);
