// The ground of the loaded track: one square height field with its shading,
// shadows, tile map, per-tile surface tables, decals and the state of the
// ground mesh and the ground texture cache, and the four ground queries that
// the physics, the cameras, the objects and the editor share.
//
// World x and z are horizontal, y is up, in feet. Sample (column c, row r)
// lies at x = c * spacing, z = r * spacing. With n from the height file there
// are R = 2^n tiles per side, 2R cells and S = 2R + 1 samples; a tile covers
// 2 x 2 cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vector.h"

enum {
  TERRAIN_MAX_TILES = 256,
  TILE_CURVE_POINTS = 8,
  TILE_ROOST_TYPES = 4,
  TILE_ERODE_VALUES = 8,
  TERRAIN_WINDOW_LEVELS = 6,
  TERRAIN_WINDOW_SIDE = 4,
  TERRAIN_DECAL_GRID = 8,
  TERRAIN_COMPOSE_BUFFER_SIZE = 4 << 20,
  // Sane range of the height file's n: 6 keeps at least one base texture of
  // 64 x 64 tiles, 12 is a 8193 x 8193 field (the image readers take its
  // shading, terrain/heightfield.cpp checks).
  TERRAIN_MIN_N = 6,
  TERRAIN_MAX_N = 12,
};

// The least spacing of the samples, ft (3/4 inch). The physics looks for a
// wheel's or a body sphere's ground contact in a bounded square of cells
// (physics/narrow_phase.h); at this spacing the square holds all of them.
constexpr float TERRAIN_MIN_SPACING = 1.0f / 16;

// Ground texture methods: the way ground textures are composed.
enum GroundTextureMethod {
  GROUND_TEXTURE_NONE = 0,
  GROUND_TEXTURE_SOFTWARE = 1,  // composed in memory, uploaded with TexSubImage
  GROUND_TEXTURE_COPY = 2,      // drawn in the back buffer, copied into the texture
  GROUND_TEXTURE_DIRECT = 3,    // drawn into the texture through a framebuffer object
};

// The dirt a tile throws. kind 0 throws nothing, 1 dirt, 2 splash.
struct RoostType {
  int kind;
  unsigned texture;  // GL texture id
  float count;
  float dig;
  float slip_threshold;  // ft/s
  float slow_angle;      // radians
  float fast_angle;
  float slow_speed;  // wheel spin rate, rad/s
  float fast_speed;
  float size;  // ft
  float grow;
  float drag;
  float vscale;
  float randomize;
  uint8_t color[4];  // r, g, b, a
  int8_t fade[4];    // change of r, g, b, a per tick
};

// Indices into TileProperties::erode.
enum {
  ERODE_DEPTH,
  ERODE_LOWER,
  ERODE_UPPER,
  ERODE_DISPLACEMENT,
  ERODE_RADIUS,
  ERODE_MAX_SLOPE,
  ERODE_OFF_SPEED,
  ERODE_ON_SPEED,
};

// The surface of one tile where a wheel touches it. Each curve lists points
// in ascending speed; a speed of 0 ends the list.
struct TileProperties {
  float friction[TILE_CURVE_POINTS];
  float friction_speeds[TILE_CURVE_POINTS];  // sliding speed, ft/s
  float roll_resist[TILE_CURVE_POINTS][2];   // (a, b): at the tyre's touch and at full penetration
  float roll_resist_speeds[TILE_CURVE_POINTS];
  RoostType roost[TILE_ROOST_TYPES];
  float erode[TILE_ERODE_VALUES];
};

// A rotated image rectangle laid on the ground texture. The rectangle is
// size long along (sin angle, cos angle) and size * aspect wide across it.
struct Decal {
  const uint8_t* pixels;  // RGBA mip chain in memory (software compositor), or null
  int width;
  int height;
  unsigned texture;  // colour texture for the hardware compositors, or 0
  unsigned normal_texture;
  unsigned specular_texture;
  float x;
  float z;
  float angle;
  float size;
  float aspect;
  float sin_angle;
  float cos_angle;
  const char* name;  // the texture or image name the decal was loaded from; written back on save
};

// The resumable level-of-detail error pass.
struct TerrainLodPass {
  int version;  // lod_changes the errors match; minus the starting value while a pass runs
  float max_deviation;
  int budget;
  int level;
  int node_x;
  int node_z;
  int phase;
  int row;
};

struct Terrain {
  float* heights;         // S x S, row-major
  float* lod_error;       // 4R^2/3 per quadtree node, read by the mesh refinement
  float* lod_error_next;  // written by the error pass, swapped when it completes
  unsigned* shading_block_textures;  // V x V, hardware methods only
  uint8_t* shading;       // S x S x 3, half intensity (128 is full light)
  uint8_t* normal_map;    // S x S x 3 while dynamic_lighting is on, else null
  uint8_t* shadows;       // S x S, 0 fully lit .. 255 fully shadowed
  uint8_t* tile_map;      // R x R tile indices, row-major
  uint8_t* split_bits;    // one bit per quadtree node
  uint8_t* shading_block_dirty;  // V x V bits
  int32_t* base_texture_stamps;  // (R/64)^2: 0 up to date, -1 never composed, else frame stamp
  ZentVector decals;             // of Decal; no storage when the track has no decals file
  ZentVector decal_grid[TERRAIN_DECAL_GRID * TERRAIN_DECAL_GRID];  // of int32_t, ascending
  ZentVector decal_query_scratch[2];
  unsigned window_textures[TERRAIN_WINDOW_LEVELS][TERRAIN_WINDOW_SIDE][TERRAIN_WINDOW_SIDE];
  unsigned window_normal_textures[TERRAIN_WINDOW_LEVELS][TERRAIN_WINDOW_SIDE][TERRAIN_WINDOW_SIDE];
  unsigned window_specular_textures[TERRAIN_WINDOW_LEVELS][TERRAIN_WINDOW_SIDE][TERRAIN_WINDOW_SIDE];
  unsigned* base_textures;  // (R/64)^2 each
  unsigned* base_normal_textures;
  unsigned* base_specular_textures;
  int window_valid[TERRAIN_WINDOW_LEVELS][TERRAIN_WINDOW_SIDE][TERRAIN_WINDOW_SIDE];
  int32_t window_stamps[TERRAIN_WINDOW_LEVELS][TERRAIN_WINDOW_SIDE][TERRAIN_WINDOW_SIDE];
  int32_t texture_size;  // texels per side of a ground texture
  int32_t method;        // GroundTextureMethod, 0 while nothing is loaded
  unsigned framebuffer;
  int32_t dynamic_lighting;
  float world_size;
  float spacing;
  float tile_size;
  float camera_position[3];
  float view_direction[3];
  float detail;
  float max_height;
  float min_height;
  TileProperties tile_properties[TERRAIN_MAX_TILES];
  float shading_block_scale;
  int32_t n;
  int32_t size;           // S
  int32_t camera_cell[2]; // -1000000 when unset
  unsigned tile_textures[TERRAIN_MAX_TILES];
  const uint8_t* tile_pixels[TERRAIN_MAX_TILES];  // RGBA mip chains, software method
  int tile_width[TERRAIN_MAX_TILES];
  int tile_height[TERRAIN_MAX_TILES];
  int32_t tile_transition[TERRAIN_MAX_TILES];
  int32_t tile_count;
  int32_t ground_polygon_count;
  int32_t ground_quad_count;
  int32_t view_octant;
  int32_t shading_blocks_per_side;
  int32_t lod_changes;
  TerrainLodPass lod_pass;
  uint8_t compose_buffer[TERRAIN_COMPOSE_BUFFER_SIZE];
  int32_t shading_upload_cursor;
  uint32_t frame_stamp;
  uint32_t modified;  // bit 0: heights differ from the files; bit 1: not saved since
  int32_t deform_locked;
};

// What start-up derives from the settings and the command line before any
// track loads, read by the ground loader, the texture cache and the mesh.
struct GroundDetail {
  float detail;              // height error per foot of distance: 0.125 / "Ground Geometric Detail"
  int first_window_level;    // first level of window textures; 6 or more: base textures only
  int texture_size;          // texels per side asked for ground textures
  int mipmaps;               // ground textures get mip levels
  int terrain_shaders;       // the terrain shader programs are in use
  int no_vertex_arrays;      // "--novertexarrays": the ground fans are drawn in immediate mode
};

extern GroundDetail ground_detail;

// The one ground of the game. It is large (the compose buffer is embedded),
// so it lives here rather than on any stack; start-up hands its address on.
extern Terrain terrain_ground;

// Height of the ground surface at world (x, z). Outside the grid the surface
// continues with the edge samples.
float terrain_height(const Terrain* terrain, float x, float z);

// The upward normal of the ground triangle under (x, z), not normalised:
// (-dh/dx, 1, -dh/dz) * spacing^2.
void terrain_normal(const Terrain* terrain, float x, float z, float out[3]);

// The unit normal at a sample, averaged from the eight faces around it.
void terrain_vertex_normal(const Terrain* terrain, int column, int row, float out[3]);

// The ground height averaged over a disc, with a soft edge one spacing wide.
float terrain_height_disc(const Terrain* terrain, float x, float z, float radius);

// Sets the sizes that follow from n and spacing: size, world_size, tile_size.
void terrain_set_grid(Terrain* terrain, int n, float spacing);

// Height of sample (column, row), both clamped into the grid.
float terrain_sample(const Terrain* terrain, int column, int row);
