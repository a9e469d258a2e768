/*
 * Turns the text of a model file into a chain of meshes, each a single heap block, and does the
 * geometry that drawing needs on them. qm_model_parse reads the file header and calls
 * qm_mesh_parse until it returns null, with the bad flag telling a refused mesh from the end of
 * the input. Each parsed mesh ends in mesh_compute_tangents, which needs positions, texture
 * coordinates and checked indices in place. Skinned meshes keep two halves per array:
 * mesh_skin_positions overwrites the first from the second, the rest pose, which it leaves alone.
 */
#include "assets/model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "files/util.h"

namespace {

// Offsets of the arrays inside a mesh block, each aligned for its type.
struct MeshLayout {
  size_t positions, normals, tangents, texcoords, weights, indices, triangles, name, total;
};

// Places the arrays one after another behind the Model record. They hold floats and ints, so a
// start rounded up to 16 bytes keeps them all aligned, and the name goes last because chars need
// no alignment. Three unskinned vertices take 36 bytes each for positions, normals and tangents
// and 24 for texture coordinates; skinning doubles the first three to 72. The limits are tested
// first, which also keeps later int products small: triangles * 3 is at most 6291456.
bool mesh_layout(int vertices, int triangles, bool skinned, size_t name_length, MeshLayout* l) {
  if (vertices < 0 || triangles < 0 || vertices > QM_MAX_VERTICES || triangles > QM_MAX_TRIANGLES) return false;
  size_t v = size_t(vertices), t = size_t(triangles), halves = skinned ? 2 : 1;
  size_t at = (sizeof(Model) + 15) & ~size_t(15);
  l->positions = at;
  at += v * 3 * halves * sizeof(float);
  l->normals = at;
  at += v * 3 * halves * sizeof(float);
  l->tangents = at;
  at += v * 3 * halves * sizeof(float);
  l->texcoords = at;
  at += v * 2 * sizeof(float);
  l->weights = at;
  at += skinned ? v * 4 * sizeof(float) : 0;
  l->indices = at;
  at += skinned ? v * 4 * sizeof(int) : 0;
  l->triangles = at;
  at += t * 3 * sizeof(int);
  l->name = at;
  at += name_length + 1;
  l->total = at;
  return true;
}

// The format must hold exactly one string conversion. Callers cap it at 900 characters so that the
// rest of the message still fits the buffer.
void warn(const char* format, const char* name) {
  char line[1024];
  snprintf(line, sizeof line, format, name);
  console_print(line);
}

}  // namespace

Model* qm_mesh_parse(ByteCursor* c, const char* name, int bone_count, int* bad) {
  *bad = 0;
  float material, intensity, red, green, blue;
  int vertices, triangles;
  // Running out of numbers here is how a mesh list normally ends, so *bad stays 0.
  if (!cursor_float(c, &material) || !cursor_float(c, &intensity) || !cursor_float(c, &red) || !cursor_float(c, &green) ||
      !cursor_float(c, &blue) || !cursor_int(c, &vertices) || !cursor_int(c, &triangles))
    return nullptr;
  bool skinned = bone_count > 0;
  size_t name_length = strlen(name);
  MeshLayout l;
  if (!mesh_layout(vertices, triangles, skinned, name_length, &l)) {
    *bad = 1;
    return nullptr;
  }
  uint8_t* block = static_cast<uint8_t*>(alloc_or_die(l.total));
  // The zeroes matter: they end the next and lod_next links, mean "no display list" and mark the
  // bone slots as free for the search below.
  memset(block, 0, l.total);
  Model* m = reinterpret_cast<Model*>(block);
  memcpy(block + l.name, name, name_length + 1);
  m->name = reinterpret_cast<char*>(block + l.name);
  m->positions = reinterpret_cast<float*>(block + l.positions);
  m->normals = reinterpret_cast<float*>(block + l.normals);
  m->tangents = reinterpret_cast<float*>(block + l.tangents);
  m->texcoords = reinterpret_cast<float*>(block + l.texcoords);
  m->bone_weights = skinned ? reinterpret_cast<float*>(block + l.weights) : nullptr;
  m->bone_indices = skinned ? reinterpret_cast<int*>(block + l.indices) : nullptr;
  m->triangles = reinterpret_cast<int*>(block + l.triangles);
  // Material -1 marks a sphere-mapped mesh. For negative materials the intensity travels in
  // colour[3], where the reflective pass picks it up as a factor.
  m->sphere_mapped = material == -1.0f;
  m->colour[0] = red;
  m->colour[1] = green;
  m->colour[2] = blue;
  m->colour[3] = material < 0 ? intensity : 1;
  m->material = material;
  m->vertex_count = vertices;
  m->triangle_count = triangles;
  m->bone_count = skinned ? bone_count : 0;
  bool warned = false;
  for (int i = 0; i < vertices; i++) {
    float* p = m->positions + size_t(i) * 3;
    float* n = m->normals + size_t(i) * 3;
    float uv[2];
    bool ok = cursor_float(c, &p[0]) && cursor_float(c, &p[1]) && cursor_float(c, &p[2]) && cursor_float(c, &n[0]) &&
              cursor_float(c, &n[1]) && cursor_float(c, &n[2]) && cursor_float(c, &uv[0]) && cursor_float(c, &uv[1]);
    if (!ok) {
      free(block);
      return nullptr;
    }
    m->texcoords[size_t(i) * 2] = uv[0];
    m->texcoords[size_t(i) * 2 + 1] = 1 - uv[1];
    if (!skinned) continue;
    // The rest pose goes into the second half, vertex i at vertices + i. The second half of the
    // tangents is filled by mesh_compute_tangents.
    memcpy(m->positions + (size_t(vertices) + size_t(i)) * 3, p, 3 * sizeof(float));
    memcpy(m->normals + (size_t(vertices) + size_t(i)) * 3, n, 3 * sizeof(float));
    float* w = m->bone_weights + size_t(i) * 4;
    int* b = m->bone_indices + size_t(i) * 4;
    // The file gives one weight per bone for each vertex, zeroes included, so all of them must be
    // read to keep the cursor in step.
    for (int bone = 0; bone < bone_count; bone++) {
      float weight;
      if (!cursor_float(c, &weight)) {
        free(block);
        return nullptr;
      }
      // Written as a negation so that NaN is dropped along with zero and negative weights.
      if (!(weight > 0)) continue;
      // Picks the smallest of the four slots. Empty ones hold 0 and so fill first; after that a
      // further bone replaces the smallest weight. With 0.1, 0.2, 0.3, 0.2 stored, a fifth bone at
      // 0.2 takes slot 0, and the new sum of 0.9 turns the 0.3 into 0.333.
      int slot = 0;
      for (int k = 1; k < 4; k++)
        if (w[k] < w[slot]) slot = k;
      if (w[slot] != 0 && !warned) {
        warned = true;
        warn("Warning: vertex with more than 4 bone influences in '%.900s'", name);
      }
      w[slot] = weight;
      b[slot] = bone;
    }
    float sum = w[0] + w[1] + w[2] + w[3];
    // A vertex without a usable sum follows bone 0 entirely, as four quarters. Either way the
    // weights add up to 1, which mesh_skin_positions relies on because it sums the weighted
    // results without dividing.
    if (sum == 0 || !std::isfinite(sum)) {
      for (int k = 0; k < 4; k++) {
        w[k] = 0.25f;
        b[k] = 0;
      }
    } else {
      for (int k = 0; k < 4; k++) w[k] /= sum;
    }
  }
  for (int t = 0; t < triangles * 3; t++) {
    int index;
    if (!cursor_int(c, &index)) {
      free(block);
      return nullptr;
    }
    // Tangents, drawing and wireframe index the vertex arrays straight from this list, so an index
    // out of range refuses the whole mesh. With no vertices, any index is out of range.
    if (index < 0 || index >= vertices) {
      free(block);
      *bad = 1;
      return nullptr;
    }
    m->triangles[t] = index;
  }
  mesh_compute_tangents(m);
  return m;
}

Model* qm_model_parse(const void* bytes, size_t size, const char* name) {
  ByteCursor c = cursor_make(bytes, size);
  cursor_skip_space(&c);
  int version = 0;
  bool versioned = false;
  if (cursor_left(&c) >= 3 && c.bytes[c.pos] == 'Q' && c.bytes[c.pos + 1] == 'M') {
    // The number is tried on a copy. If it does not follow, c still stands at the first letter and
    // the text is taken as a legacy model.
    ByteCursor probe = c;
    probe.pos += 2;
    // "QM%d": the number must follow the letters directly.
    if (probe.pos < probe.size && (probe.bytes[probe.pos] == '-' || probe.bytes[probe.pos] == '+' ||
                                   (probe.bytes[probe.pos] >= '0' && probe.bytes[probe.pos] <= '9')) &&
        cursor_int(&probe, &version)) {
      versioned = true;
      c = probe;
    }
  }
  int bad = 0;
  if (versioned) {
    int bones = 0;
    if (version == 2) {
      char skeleton[1024];
      // The skeleton word is read only to step past it. Version 1 has neither field and leaves
      // bones at 0, which makes its meshes unskinned.
      if (!cursor_int(&c, &bones) || !cursor_word(&c, skeleton, 1023)) return nullptr;
      if (bones < 0 || bones > QM_MAX_BONES) {
        warn("Warning: bad model file '%.900s'", name);
        return nullptr;
      }
    } else if (version != 1) {
      return nullptr;
    }
    Model* head = qm_mesh_parse(&c, name, bones, &bad);
    if (!head) {
      if (bad) warn("Warning: bad model file '%.900s'", name);
      return nullptr;
    }
    Model* last = head;
    // The loop ends on the first null; bad then decides between keeping the chain and dropping it
    // whole.
    while (Model* next = qm_mesh_parse(&c, name, bones, &bad)) {
      last->next = next;
      last = next;
      // The head gathers the flag of the whole chain, so that one look at it answers whether the
      // model needs a reflective pass.
      head->sphere_mapped |= next->sphere_mapped;
    }
    if (bad) {
      warn("Warning: bad model file '%.900s'", name);
      mesh_chain_release(head);
      return nullptr;
    }
    return head;
  }
  // A legacy model: counts, then one plain mesh of material 32 in white.
  int vertices, triangles;
  ByteCursor header = c;
  if (!cursor_int(&header, &vertices) || !cursor_int(&header, &triangles)) return nullptr;
  char text[64];
  // Counts of 3 and 1 give "32 1 1 1 1 3 1 ": material, intensity, three colours, vertices,
  // triangles. The final space keeps the last count apart from the first number of the body.
  snprintf(text, sizeof text, "32 1 1 1 1 %d %d ", vertices, triangles);
  // The legacy body is a mesh body without its header: parse it through a
  // joined view of a made-up header and the rest of the file.
  size_t rest = cursor_left(&header);
  size_t head_length = strlen(text);
  uint8_t* joined = static_cast<uint8_t*>(alloc_or_die(head_length + rest + 1));
  memcpy(joined, text, head_length);
  if (rest) memcpy(joined + head_length, header.bytes + header.pos, rest);
  ByteCursor body = cursor_make(joined, head_length + rest);
  Model* m = qm_mesh_parse(&body, name, 0, &bad);
  // The mesh has copied its numbers and name into its own block, so the joined text can go.
  free(joined);
  if (!m && bad) warn("Warning: bad model file '%.900s'", name);
  return m;
}

void mesh_chain_release(Model* mesh) {
  while (mesh) {
    Model* next = mesh->next;
    free(mesh);
    mesh = next;
  }
}

// Adds up one tangent per triangle at its three corners, then normalises per vertex, so that
// vertices shared by several triangles get a blend.
void mesh_compute_tangents(Model* m) {
  size_t n = size_t(m->vertex_count);
  float* t = m->tangents;
  memset(t, 0, n * 3 * sizeof(float));
  const float tiny = 1.0f / 1048576.0f;
  for (int k = 0; k < m->triangle_count; k++) {
    int i1 = m->triangles[k * 3], i2 = m->triangles[k * 3 + 1], i3 = m->triangles[k * 3 + 2];
    const float* p1 = m->positions + size_t(i1) * 3;
    const float* p2 = m->positions + size_t(i2) * 3;
    const float* p3 = m->positions + size_t(i3) * 3;
    const float* q1 = m->texcoords + size_t(i1) * 2;
    const float* q2 = m->texcoords + size_t(i2) * 2;
    const float* q3 = m->texcoords + size_t(i3) * 2;
    float e1[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    float e2[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    float ds1 = q2[0] - q1[0], dt1 = q2[1] - q1[1], ds2 = q3[0] - q1[0], dt2 = q3[1] - q1[1];
    float det = ds1 * dt2 - ds2 * dt1;
    float T[3];
    // det is twice the signed area of the triangle in texture space. T and B solve e1 = ds1 * T +
    // dt1 * B and e2 = ds2 * T + dt2 * B, which has no stable answer when det is near 0.
    if (std::fabs(det) >= tiny) {
      float B[3];
      for (int a = 0; a < 3; a++) {
        T[a] = (e1[a] * dt2 - e2[a] * dt1) / det;
        B[a] = (e2[a] * ds1 - e1[a] * ds2) / det;
      }
      float tb[3] = {T[1] * B[2] - T[2] * B[1], T[2] * B[0] - T[0] * B[2], T[0] * B[1] - T[1] * B[0]};
      float en[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      // Flips T where T x B points against the face normal, as in a mirrored mapping. Edges
      // (2,0,0) and (0,2,0) with ds1 = -1, dt1 = 0, ds2 = 0, dt2 = 1 give T = (-2,0,0) and a
      // product of -16, so T becomes (2,0,0).
      if (tb[0] * en[0] + tb[1] * en[1] + tb[2] * en[2] <= 0)
        for (float& v : T) v = -v;
    } else {
      // Without a usable mapping the longer edge gives the direction, scaled to the length tiny:
      // enough to define a tangent at an otherwise empty vertex, too little to disturb one shared
      // with well-mapped triangles.
      float l1 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
      float l2 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
      const float* e = l1 > l2 ? e1 : e2;
      float l = l1 > l2 ? l1 : l2;
      if (!(l > 0)) {
        T[0] = tiny;
        T[1] = T[2] = 0;
      } else {
        float s = tiny / std::sqrt(l);
        for (int a = 0; a < 3; a++) T[a] = e[a] * s;
      }
    }
    for (int i : {i1, i2, i3})
      for (int a = 0; a < 3; a++) t[size_t(i) * 3 + size_t(a)] += T[a];
  }
  for (size_t i = 0; i < n; i++) {
    float* v = t + i * 3;
    float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The sum is zero for a vertex that no triangle uses or whose tangents cancel; it stays zero
    // instead of becoming NaN.
    if (l > 0)
      for (int a = 0; a < 3; a++) v[a] /= l;
  }
  // Skinning rotates the rest tangents, so they need their copy in the second half too.
  if (m->bone_count > 0) memcpy(t + n * 3, t, n * 3 * sizeof(float));
}

// Compares squares to avoid the root, and expects thresholds to rise along lod_next, since it
// stops at the first one not reached. With thresholds 64 and 256, scale 1 and bias 0, a distance
// of 100 gives 10000: above 4096, below 65536, so the first lower level is chosen.
const Model* model_lod_choose(const Model* head, float distance_squared, float lod_scale, float lod_bias) {
  float s2 = distance_squared * lod_scale * lod_scale;
  const Model* chosen = head;
  for (const Model* l = head->lod_next; l; l = l->lod_next) {
    float e = l->lod_threshold - lod_bias;
    // A threshold that the bias brings to 0 or below counts as reached; squaring it would lose the
    // sign.
    if (e > 0 && s2 < e * e) break;
    chosen = l;
  }
  return chosen;
}

// Blends up to four bone poses per vertex. A bone moves a point by taking it relative to the
// bone's centre, rotating it and adding the translation. A bone count other than the mesh's own,
// or a mesh without weights, leaves the mesh untouched.
void mesh_skin_positions(Model* m, const float* centres, const float* translations, const float* rotations, int count) {
  if (count != m->bone_count || m->vertex_count == 0 || !m->bone_weights) return;
  size_t n = size_t(m->vertex_count);
  for (size_t i = 0; i < n; i++) {
    float* p = m->positions + i * 3;
    float* nm = m->normals + i * 3;
    float* tg = m->tangents + i * 3;
    // Reading from the rest half makes each call start from the same shape, so poses do not pile
    // up from frame to frame.
    const float* rp = m->positions + (n + i) * 3;
    const float* rn = m->normals + (n + i) * 3;
    const float* rt = m->tangents + (n + i) * 3;
    float P[3] = {0, 0, 0}, N[3] = {0, 0, 0}, G[3] = {0, 0, 0};
    for (int k = 0; k < 4; k++) {
      float w = m->bone_weights[i * 4 + size_t(k)];
      int b = m->bone_indices[i * 4 + size_t(k)];
      if (!(w > 0) || b < 0 || b >= count) continue;
      const float* R = rotations + size_t(b) * 9;
      const float* c = centres + size_t(b) * 3;
      const float* t = translations + size_t(b) * 3;
      float d[3] = {rp[0] - c[0], rp[1] - c[1], rp[2] - c[2]};
      for (int a = 0; a < 3; a++) {
        // Floats 0 to 2 of a bone's matrix are where its x axis goes. mesh_sphere_map takes its
        // matrix the other way round, with that axis in R[0], R[3], R[6].
        P[a] += w * (d[0] * R[a] + d[1] * R[3 + a] + d[2] * R[6 + a] + t[a]);
        // Directions are only rotated: centre and translation do not apply to them.
        N[a] += w * (rn[0] * R[a] + rn[1] * R[3 + a] + rn[2] * R[6 + a]);
        G[a] += w * (rt[0] * R[a] + rt[1] * R[3 + a] + rt[2] * R[6 + a]);
      }
    }
    float ln = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    float lg = std::sqrt(G[0] * G[0] + G[1] * G[1] + G[2] * G[2]);
    for (int a = 0; a < 3; a++) {
      p[a] = P[a];
      // A blend of differently rotated unit vectors comes out shorter than 1, so the length is
      // restored unless it is zero.
      nm[a] = ln > 0 ? N[a] / ln : N[a];
      tg[a] = lg > 0 ? G[a] / lg : G[a];
    }
  }
}

void mesh_sphere_map(Model* m, const float eye[3], const float position[3], const float R[9]) {
  float D[3] = {position[0] - eye[0], position[1] - eye[1], position[2] - eye[2]};
  // Brings the eye-to-model vector into model space once, so that the vertices need no rotation
  // before the reflection.
  float L[3] = {D[0] * R[0] + D[1] * R[3] + D[2] * R[6], D[0] * R[1] + D[1] * R[4] + D[2] * R[7],
                D[0] * R[2] + D[1] * R[5] + D[2] * R[8]};
  const float two_pi = 6.283185307179586f;
  for (int i = 0; i < m->vertex_count; i++) {
    const float* P = m->positions + size_t(i) * 3;
    const float* N = m->normals + size_t(i) * 3;
    float I[3] = {L[0] + P[0], L[1] + P[1], L[2] + P[2]};
    // Mirrors the view ray at the normal, r = I - 2(I.N)N, which holds for normals of length 1.
    // The result is then turned back into world space.
    float k = 2 * (I[0] * N[0] + I[1] * N[1] + I[2] * N[2]);
    float r[3] = {I[0] - k * N[0], I[1] - k * N[1], I[2] - k * N[2]};
    float w[3] = {R[0] * r[0] + R[1] * r[1] + R[2] * r[2], R[3] * r[0] + R[4] * r[1] + R[5] * r[2],
                  R[6] * r[0] + R[7] * r[1] + R[8] * r[2]};
    float lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    float* uv = m->texcoords + size_t(i) * 2;
    if (!(lw > 0)) {
      uv[0] = uv[1] = 0.5f;
      continue;
    }
    float wy = w[1] / lw;
    // Rounding can push the ratio just past 1, where acos returns NaN.
    if (wy > 1) wy = 1;
    if (wy < -1) wy = -1;
    float theta = std::acos(wy);
    float h = std::sqrt(w[0] * w[0] + w[2] * w[2]);
    // Straight up or down has no horizontal direction: the centre, or the
    // rim along +x.
    float hx = h > 0 ? w[0] / h : 1, hz = h > 0 ? w[2] / h : 0;
    // The angle from straight up becomes the distance from the centre, 0 to 0.5. Up gives (0.5,
    // 0.5), level along +x a quarter turn and (0.75, 0.5), straight down the rim at (1, 0.5). The
    // mesh's own texture coordinates are overwritten.
    uv[0] = 0.5f + theta / two_pi * hx;
    uv[1] = 0.5f + theta / two_pi * hz;
  }
}
