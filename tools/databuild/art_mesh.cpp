/*
 * Builds solids by appending vertices and triangles to a caller's mesh, and writes finished models
 * as text. Tubes and ellipsoids become lists of rings for mesh_loft, boxes become quads, and the
 * torus lays out its own grid. Curved surfaces first place vertices, then wind each triangle away
 * from an inner point, and only then derive normals, because the normals follow the winding. Each
 * solid remembers where its own vertices start, so earlier geometry in the mesh stays untouched.
 */
#include "tools/databuild/art_mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

V3 normalise(V3 a) {
  float l = std::sqrt(dot(a, a));
  // A zero-length vector yields straight up instead of a division by zero.
  return l > 0 ? a * (1 / l) : v3(0, 1, 0);
}

V3 lerp(V3 a, V3 b, float t) { return a + (b - a) * t; }

UvRect uv_cell(int col, int row, int n, int span_cols, int span_rows) {
  float s = 1.0f / float(n);
  // A half-texel inset keeps filtering inside the cell at 256 pixels.
  float e = 0.5f / 256.0f;
  // Column 1 of a 4 x 4 grid runs from 0.25 + 0.00195 to 0.5 - 0.00195.
  return UvRect{col * s + e, row * s + e, (col + span_cols) * s - e, (row + span_rows) * s - e};
}

namespace {

const float PI = 3.14159265358979f;

// Returns an index because a pointer would not survive the vector growing. Bone weights start at
// zero and must be set afterwards for a skinned model.
int vertex_add(ArtMesh* m, V3 p, V3 n, float u, float t) {
  ArtVertex v;
  memset(&v, 0, sizeof v);
  v.p = p;
  v.n = n;
  v.u = u;
  v.t = t;
  m->v.push_back(v);
  return int(m->v.size()) - 1;
}

void tri_add(ArtMesh* m, int a, int b, int c) {
  m->tri.push_back(a);
  m->tri.push_back(b);
  m->tri.push_back(c);
}

// Smooth normals over the vertices and triangles added since the marks,
// weighted by triangle area; vertices at the same place share their normal
// so that seams do not show.
void smooth_normals(ArtMesh* m, size_t first_vertex, size_t first_tri) {
  for (size_t i = first_vertex; i < m->v.size(); i++) m->v[i].n = v3(0, 0, 0);
  // Kept apart from the normals so that the merging pass reads raw sums while it overwrites
  // normals. Triangles after the mark may refer only to vertices after the mark, or the offset
  // index goes below zero.
  std::vector<V3> sum(m->v.size() - first_vertex, v3(0, 0, 0));
  for (size_t t = first_tri; t + 2 < m->tri.size(); t += 3) {
    int a = m->tri[t], b = m->tri[t + 1], c = m->tri[t + 2];
    // Left unnormalised: its length is twice the triangle's area, which is what does the
    // weighting.
    V3 n = cross(m->v[b].p - m->v[a].p, m->v[c].p - m->v[a].p);
    for (int k : {a, b, c}) sum[size_t(k) - first_vertex] = sum[size_t(k) - first_vertex] + n;
  }
  for (size_t i = first_vertex; i < m->v.size(); i++) {
    V3 n = sum[i - first_vertex];
    for (size_t j = first_vertex; j < m->v.size(); j++) {
      if (j == i) continue;
      V3 d = m->v[j].p - m->v[i].p;
      // The squared limit means a distance of 1e-5. It joins the first and last columns of a loft,
      // which differ in u and, by rounding, slightly in position. The pairwise search grows with
      // the square of the vertices added.
      if (dot(d, d) < 1e-10f) n = n + sum[j - first_vertex];
    }
    m->v[i].n = normalise(n);
  }
}

// Turns the triangle starting at index t so that it faces away from the point.
void wind_outward(ArtMesh* m, size_t t, V3 inside) {
  V3 a = m->v[size_t(m->tri[t])].p, b = m->v[size_t(m->tri[t + 1])].p, c = m->v[size_t(m->tri[t + 2])].p;
  V3 n = cross(b - a, c - a);
  V3 centre = (a + b + c) * (1.0f / 3);
  // Swapping two corners reverses the face normal. The inner point must lie behind the triangle's
  // plane for the sign to mean anything.
  if (dot(n, centre - inside) < 0) std::swap(m->tri[t + 1], m->tri[t + 2]);
}

}  // namespace

void mesh_loft(ArtMesh* m, const std::vector<Ring>& rings, int sides, UvRect uv, bool caps) {
  size_t fv = m->v.size(), ft = m->tri.size();
  int nr = int(rings.size());
  for (int i = 0; i < nr; i++) {
    // Needs at least two rings, as one would divide by zero.
    float t = uv.t0 + (uv.t1 - uv.t0) * float(i) / float(nr - 1);
    // One vertex more than sides: the last repeats the first position with u1, so the texture
    // closes without running backwards across the final segment.
    for (int j = 0; j <= sides; j++) {
      float a = 2 * PI * float(j) / float(sides);
      V3 p = rings[size_t(i)].c + rings[size_t(i)].a * std::cos(a) + rings[size_t(i)].b * std::sin(a);
      vertex_add(m, p, v3(0, 1, 0), uv.u0 + (uv.u1 - uv.u0) * float(j) / float(sides), t);
    }
  }
  int row = sides + 1;
  for (int i = 0; i + 1 < nr; i++)
    for (int j = 0; j < sides; j++) {
      // With 8 sides a row holds 9 vertices, so ring 1, step 2 is fv + 11 and the vertex on the
      // next ring is fv + 20.
      int a = int(fv) + i * row + j;
      tri_add(m, a, a + 1, a + row);
      tri_add(m, a + 1, a + row + 1, a + row);
      // Outward is away from the axis between the two rings.
      V3 axis_point = (rings[size_t(i)].c + rings[size_t(i + 1)].c) * 0.5f;
      // Six and three indices back are the first corners of the two triangles just added.
      wind_outward(m, m->tri.size() - 6, axis_point);
      wind_outward(m, m->tri.size() - 3, axis_point);
    }
  // Has to run before the caps are added, or their rims would merge with the tube's and the sharp
  // edge would be shaded round.
  smooth_normals(m, fv, ft);
  if (!caps) return;
  // Flat caps as fans around the ring centres, facing away from the tube.
  for (int end = 0; end < 2; end++) {
    const Ring& r = rings[end ? size_t(nr - 1) : 0];
    // The caps face outwards only if a x b points from the first ring towards the last, so callers
    // must order the half axes to suit.
    V3 axis = normalise(cross(r.a, r.b));
    if (!end) axis = axis * -1;
    size_t cv = m->v.size();
    float cu = (uv.u0 + uv.u1) / 2, ct = end ? uv.t1 : uv.t0;
    int centre = vertex_add(m, r.c, axis, cu, ct);
    for (int j = 0; j <= sides; j++) {
      float a = 2 * PI * float(j) / float(sides);
      // The rim is duplicated because a vertex carries one normal, and here it is the cap's.
      vertex_add(m, r.c + r.a * std::cos(a) + r.b * std::sin(a), axis, uv.u0 + (uv.u1 - uv.u0) * float(j) / float(sides), ct);
    }
    for (int j = 0; j < sides; j++) {
      int p = int(cv) + 1 + j;
      if (end)
        tri_add(m, centre, p, p + 1);
      else
        tri_add(m, centre, p + 1, p);
    }
    // Wind each triangle so that its face normal agrees with the cap's.
    for (size_t t = m->tri.size() - size_t(sides) * 3; t < m->tri.size(); t += 3) {
      V3 n = cross(m->v[size_t(m->tri[t + 1])].p - m->v[size_t(m->tri[t])].p,
                   m->v[size_t(m->tri[t + 2])].p - m->v[size_t(m->tri[t])].p);
      if (dot(n, axis) < 0) std::swap(m->tri[t + 1], m->tri[t + 2]);
    }
  }
}

void mesh_tube(ArtMesh* m, V3 p, V3 q, float rp, float rq, int sides, UvRect uv, bool caps) {
  V3 d = normalise(q - p);
  // The helper axis must not be nearly parallel to the tube, or the cross product would shrink
  // towards zero; steep tubes use x instead of y.
  V3 hint = std::fabs(d.y) < 0.9f ? v3(0, 1, 0) : v3(1, 0, 0);
  V3 a = normalise(cross(hint, d));
  // This order makes a x b equal d, the direction the caps of mesh_loft rely on.
  V3 b = normalise(cross(d, a));
  mesh_loft(m, {Ring{p, a * rp, b * rp}, Ring{q, a * rq, b * rq}}, sides, uv, caps);
}

void mesh_quad(ArtMesh* m, V3 p0, V3 p1, V3 p2, V3 p3, UvRect uv) {
  // Taken at corner p0 alone and shared by both triangles, so the four points should lie in one
  // plane.
  V3 n = normalise(cross(p1 - p0, p3 - p0));
  int a = vertex_add(m, p0, n, uv.u0, uv.t1);
  int b = vertex_add(m, p1, n, uv.u1, uv.t1);
  int c = vertex_add(m, p2, n, uv.u1, uv.t0);
  int d = vertex_add(m, p3, n, uv.u0, uv.t0);
  tri_add(m, a, b, c);
  tri_add(m, a, c, d);
}

void mesh_box(ArtMesh* m, V3 c, V3 ax, V3 ay, V3 az, UvRect uv) {
  // Each face: its outward axis, and two axes across it.
  struct Face {
    // In each row s x t points along n, which turns the quad's front outwards. That holds for
    // right-handed ax, ay, az; a mirrored set would turn all faces inwards.
    V3 n, s, t;
  } faces[6] = {{ax, az * -1, ay}, {ax * -1, az, ay}, {ay, ax, az * -1},
                {ay * -1, ax, az}, {az, ax, ay},      {az * -1, ax * -1, ay}};
  for (const Face& f : faces) {
    V3 o = c + f.n;
    mesh_quad(m, o - f.s - f.t, o + f.s - f.t, o + f.s + f.t, o - f.s + f.t, uv);
  }
}

void mesh_ellipsoid(ArtMesh* m, V3 c, V3 radii, int sides, int stacks, UvRect uv) {
  std::vector<Ring> rings;
  for (int i = 0; i <= stacks; i++) {
    float a = -PI / 2 + PI * float(i) / float(stacks);
    float s = std::cos(a);
    // At the poles the cosine is about zero and the ring would shrink to a point, leaving
    // triangles without area; a tiny ring keeps them usable and needs no cap.
    if (s < 1e-3f) s = 1e-3f;
    rings.push_back(Ring{c + v3(0, radii.y * std::sin(a), 0), v3(radii.x * s, 0, 0), v3(0, 0, -radii.z * s)});
  }
  mesh_loft(m, rings, sides, uv, false);
}

void mesh_torus_x(ArtMesh* m, V3 c, float R, float rr, float rw, int major, int minor, UvRect uv, bool knobs,
                  float knob_depth) {
  size_t fv = m->v.size(), ft = m->tri.size();
  for (int i = 0; i <= major; i++) {
    // The last step repeats the first so that the texture can close. With knobs, major must be
    // even, otherwise step 0 has the bump and the step that meets it has not.
    float a = 2 * PI * float(i) / float(major);
    // Knobs: every other step of the tread stands out a little.
    float bump = (knobs && (i % 2 == 0)) ? knob_depth : 0;
    V3 radial = v3(0, std::cos(a), std::sin(a));
    for (int j = 0; j <= minor; j++) {
      float b = 2 * PI * float(j) / float(minor);
      // Limits the knobs to about 72 degrees either side of the outermost line, leaving the
      // sidewalls and the inner face smooth.
      float tread = std::cos(b) > 0.3f ? bump : 0;
      V3 p = c + radial * (R + (rr + tread) * std::cos(b)) + v3(rw * std::sin(b), 0, 0);
      vertex_add(m, p, v3(0, 1, 0), uv.u0 + (uv.u1 - uv.u0) * float(j) / float(minor),
                 uv.t0 + (uv.t1 - uv.t0) * float(i) / float(major));
    }
  }
  int row = minor + 1;
  for (int i = 0; i < major; i++)
    for (int j = 0; j < minor; j++) {
      int a = int(fv) + i * row + j;
      tri_add(m, a, a + row, a + 1);
      tri_add(m, a + 1, a + row, a + row + 1);
      // Outward is away from the centre line of the tyre section.
      float mid = 2 * PI * (float(i) + 0.5f) / float(major);
      // The reference is the middle of the section, not the wheel's centre, since triangles on the
      // inner side must face the axle.
      V3 core = c + v3(0, std::cos(mid), std::sin(mid)) * R;
      wind_outward(m, m->tri.size() - 6, core);
      wind_outward(m, m->tri.size() - 3, core);
    }
  smooth_normals(m, fv, ft);
}

void mesh_weight(ArtMesh* m, size_t first, int bone) {
  for (size_t i = first; i < m->v.size(); i++) {
    // Clearing first keeps the weights summing to 1 even if the vertex was weighted before. The
    // bone must be below ART_MAX_BONES.
    memset(m->v[i].w, 0, sizeof m->v[i].w);
    m->v[i].w[bone] = 1;
  }
}

void model_translate(ArtModel* model, V3 d) {
  for (ArtMesh& m : model->meshes)
    for (ArtVertex& v : m.v) v.p = v.p + d;
}

namespace {

void put_float(std::string* out, float f) {
  char text[32];
  // Without this a tiny negative value would print as -0.00000 and be trimmed to -0.
  if (std::fabs(f) < 5e-6f) f = 0;
  snprintf(text, sizeof text, "%.5f", double(f));
  // Trim trailing zeros for smaller files.
  char* dot_at = strchr(text, '.');
  // 1.50000 becomes 1.5, and 2.00000 loses its point as well and becomes 2.
  if (dot_at) {
    char* end = text + strlen(text) - 1;
    while (end > dot_at && *end == '0') *end-- = 0;
    if (end == dot_at) *end = 0;
  }
  *out += text;
}

}  // namespace

// The skeleton name is read only when the model has bones, and must not be null then. The bone
// count may not exceed ART_MAX_BONES, as that many weights are read per vertex.
std::string qm_text(const ArtModel& model, const char* skeleton) {
  std::string out;
  if (model.bones > 0) {
    out += "QM2\n" + std::to_string(model.bones) + " " + skeleton + "\n";
  } else {
    out += "QM1\n";
  }
  for (const ArtMesh& m : model.meshes) {
    for (float f : {m.material, m.intensity, m.r, m.g, m.b}) {
      put_float(&out, f);
      out += ' ';
    }
    out += std::to_string(m.v.size()) + " " + std::to_string(m.tri.size() / 3) + "\n";
    for (const ArtVertex& v : m.v) {
      // Flips t, which the mesh measures from the image top, to run from the bottom.
      float values[8] = {v.p.x, v.p.y, v.p.z, v.n.x, v.n.y, v.n.z, v.u, 1 - v.t};
      for (int i = 0; i < 8; i++) {
        put_float(&out, values[i]);
        // The line ends here only without bones; otherwise the weights follow and the last of them
        // ends it.
        out += i == 7 && model.bones == 0 ? '\n' : ' ';
      }
      for (int b = 0; b < model.bones; b++) {
        put_float(&out, v.w[b]);
        out += b + 1 == model.bones ? '\n' : ' ';
      }
    }
    // Indices start from zero in each mesh, matching the vertex list written just above.
    for (size_t t = 0; t + 2 < m.tri.size(); t += 3)
      out += std::to_string(m.tri[t]) + " " + std::to_string(m.tri[t + 1]) + " " + std::to_string(m.tri[t + 2]) + "\n";
  }
  return out;
}
