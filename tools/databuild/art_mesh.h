// Building blocks of the generated models: a mesh of vertices (position,
// normal, texture coordinates with t measured from the image top, and bone
// weights) and triangles, a few solids that add themselves to a mesh, and
// the writer of ".qm" text.
#pragma once

#include <string>
#include <vector>

struct V3 {
  float x, y, z;
};
inline V3 v3(float x, float y, float z) { return V3{x, y, z}; }
inline V3 operator+(V3 a, V3 b) { return v3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline V3 operator-(V3 a, V3 b) { return v3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline V3 operator*(V3 a, float s) { return v3(a.x * s, a.y * s, a.z * s); }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return v3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
V3 normalise(V3 a);
V3 lerp(V3 a, V3 b, float t);

enum { ART_MAX_BONES = 9 };

struct ArtVertex {
  V3 p, n;
  float u, t;  // t = 0 at the top row of the image
  float w[ART_MAX_BONES];
};

struct ArtMesh {
  float material = 16;  // shininess; -1 chrome; -2 lit by its own colour
  float intensity = 1;
  float r = 0.3f, g = 0.3f, b = 0.3f;
  std::vector<ArtVertex> v;
  std::vector<int> tri;
};

struct ArtModel {
  int bones = 0;  // 0 writes version 1
  std::vector<ArtMesh> meshes;
};

// A rectangle of the texture, u0..u1 across and t0..t1 down, in 0..1.
struct UvRect {
  float u0, t0, u1, t1;
};
// Cell (col, row) of a grid of n x n cells.
UvRect uv_cell(int col, int row, int n, int span_cols = 1, int span_rows = 1);

// One cross-section of a loft: a centre and two half axes (an ellipse).
struct Ring {
  V3 c, a, b;
};

// Tube through the rings (ellipses from a towards b and back), sides
// segments around; caps close the ends. Smooth normals.
void mesh_loft(ArtMesh* m, const std::vector<Ring>& rings, int sides, UvRect uv, bool caps);
// Tapered round tube from p to q with radii rp and rq.
void mesh_tube(ArtMesh* m, V3 p, V3 q, float rp, float rq, int sides, UvRect uv, bool caps);
// Box with its own axes (half extents along ax, ay, az), flat faces.
void mesh_box(ArtMesh* m, V3 c, V3 ax, V3 ay, V3 az, UvRect uv);
inline void mesh_box(ArtMesh* m, V3 c, V3 half, UvRect uv) {
  mesh_box(m, c, v3(half.x, 0, 0), v3(0, half.y, 0), v3(0, 0, half.z), uv);
}
// Ellipsoid with half axes along x, y, z.
void mesh_ellipsoid(ArtMesh* m, V3 c, V3 radii, int sides, int stacks, UvRect uv);
// Torus around the x axis (a tyre or a rim): major radius R, an elliptical
// section of radial half height rr and half width rw; with knobs, every
// other step around the tread stands out by knob_depth.
void mesh_torus_x(ArtMesh* m, V3 c, float R, float rr, float rw, int major, int minor, UvRect uv, bool knobs,
                  float knob_depth);
// Flat quad p0 p1 p2 p3 (counter-clockwise seen from its front), texture
// corners from uv: p0 at (u0, t1), p1 (u1, t1), p2 (u1, t0), p3 (u0, t0).
void mesh_quad(ArtMesh* m, V3 p0, V3 p1, V3 p2, V3 p3, UvRect uv);
// Gives every vertex added since `first` full weight on one bone.
void mesh_weight(ArtMesh* m, size_t first, int bone);

// Moves every vertex (the models are stored in the frame of the body that
// carries them).
void model_translate(ArtModel* model, V3 d);
// The ".qm" text of the model.
std::string qm_text(const ArtModel& model, const char* skeleton);
