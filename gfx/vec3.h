// The small vector arithmetic of the drawing and the cameras, in single
// precision as the drawing works. Rotations are row-major 3 x 3 arrays.
#pragma once

#include <cmath>

struct Vec3 {
  float x, y, z;
};

inline Vec3 vec3(const float* p) { return {p[0], p[1], p[2]}; }
inline void vec3_store(Vec3 v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
// The unit vector along a; a itself when it has no length.
inline Vec3 normalise(Vec3 a) {
  float l = length(a);
  return l > 0 ? a * (1 / l) : a;
}
// Some unit vector perpendicular to a unit vector.
inline Vec3 perpendicular(Vec3 a) {
  Vec3 axis = std::fabs(a.x) < 0.6f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  return normalise(cross(a, axis));
}
// The unit vector along a, or fallback when a is (nearly) nothing: for
// cross products of parallel vectors.
inline Vec3 normalise_or(Vec3 a, Vec3 fallback) {
  float l = length(a);
  return l > 1e-12f ? a * (1 / l) : fallback;
}

// Column k of a row-major rotation, and the rotation applied to a vector.
inline Vec3 rotation_column(const float* r, int k) { return {r[k], r[3 + k], r[6 + k]}; }
inline Vec3 rotate(const float* r, Vec3 v) {
  return {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[3] * v.x + r[4] * v.y + r[5] * v.z,
          r[6] * v.x + r[7] * v.y + r[8] * v.z};
}
// A row-major rotation from its three columns.
inline void rotation_from_columns(float* r, Vec3 x, Vec3 y, Vec3 z) {
  float c[3][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}};
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 3; k++) r[i * 3 + k] = c[k][i];
}
// A row-major rotation from its three rows.
inline void rotation_from_rows(float* r, Vec3 r0, Vec3 r1, Vec3 r2) {
  vec3_store(r0, r);
  vec3_store(r1, r + 3);
  vec3_store(r2, r + 6);
}
