#include "assets/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Parsed {
  Model* m;
  explicit Parsed(const std::string& text, const char* name = "@m.qm") : m(qm_model_parse(text.data(), text.size(), name)) {}
  ~Parsed() { mesh_chain_release(m); }
};

// A QM2 file with a two-bone skeleton and one vertex per weight pair.
std::string skinned(const std::string& weights_per_vertex_lines, int vertices, int bones = 2) {
  std::string f = "QM2\n" + std::to_string(bones) + " rider\n16 1 0.5 0.5 0.5 " + std::to_string(vertices) + " 1\n";
  f += weights_per_vertex_lines;
  f += "0 0 0\n";
  return f;
}

TEST(QmReaderTest, WeightsAreKeptFourAtMostAndNormalised) {
  struct Case {
    const char* weights;  // of five bones
    float want[4];
    int want_bone[4];
  } cases[] = {
      {"0.5 0.25 0 0 0", {2.0f / 3, 1.0f / 3, 0, 0}, {0, 1, 0, 0}},
      {"0 0 0 0 0", {0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}},
      // a fifth influence replaces the smallest held one (slot of bone 1)
      {"0.4 0.1 0.2 0.2 0.1", {0.4f / 0.9f, 0.1f / 0.9f, 0.2f / 0.9f, 0.2f / 0.9f}, {0, 4, 2, 3}},
  };
  for (const Case& c : cases) {
    std::string line = std::string("0 0 0 0 1 0 0.3 0.25 ") + c.weights + "\n";
    Parsed p(skinned(line, 1, 5));
    ASSERT_NE(p.m, nullptr) << c.weights;
    EXPECT_EQ(p.m->bone_count, 5);
    for (int k = 0; k < 4; k++) {
      EXPECT_NEAR(p.m->bone_weights[k], c.want[k], 1e-6) << c.weights << " slot " << k;
      EXPECT_EQ(p.m->bone_indices[k], c.want_bone[k]) << c.weights << " slot " << k;
    }
    EXPECT_FLOAT_EQ(p.m->texcoords[1], 0.75f);  // v flipped
    // the rest half starts equal to the posed half
    EXPECT_EQ(p.m->positions[3 + 1], p.m->positions[1]);
  }
}

TEST(QmReaderTest, ChainsMaterialsAndLegacyFiles) {
  std::string two = "QM1\n8 1 1 1 1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 1 0 0 1 0 0 1\n0 1 2\n"
                    "-1 0.5 1 0.9 0.8 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 1 0 0 1 0 0 1\n0 2 1\n";
  Parsed p(two);
  ASSERT_NE(p.m, nullptr);
  ASSERT_NE(p.m->next, nullptr);
  EXPECT_EQ(p.m->sphere_mapped, 1);
  EXPECT_FLOAT_EQ(p.m->colour[3], 1);           // lit: intensity stored as 1
  EXPECT_FLOAT_EQ(p.m->next->colour[3], 0.5f);  // chrome keeps it
  EXPECT_EQ(p.m->next->next, nullptr);

  Parsed legacy("3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 1 0 0 1 0 0 1\n0 1 2\n");
  ASSERT_NE(legacy.m, nullptr);
  EXPECT_FLOAT_EQ(legacy.m->material, 32);
  EXPECT_EQ(legacy.m->bone_count, 0);
  EXPECT_EQ(legacy.m->sphere_mapped, 0);
}

TEST(QmReaderTest, BrokenAndHostileFilesAreRefused) {
  std::string vertex = "0 0 0 0 1 0 0 0\n";
  const std::string cases[] = {
      "",
      "QM3\n8 1 1 1 1 1 0\n" + vertex,
      "QM1\n8 1 1 1 1 3 1\n" + vertex,                               // vertices cut short
      "QM1\n8 1 1 1 1 1 1\n" + vertex + "0 0 1\n",                    // index past the vertex count
      "QM1\n8 1 1 1 1 1 1\n" + vertex + "0 -1 0\n",                   // negative index
      "QM1\n8 1 1 1 1 -4 1\n",                                        // negative count
      "QM1\n8 1 1 1 1 99999999 1\n",                                  // past the limit
      "QM2\n-3 rider\n8 1 1 1 1 1 0\n" + vertex,                      // negative bone count
      "QM2\n100000 rider\n8 1 1 1 1 1 0\n" + vertex,
  };
  for (const std::string& c : cases) {
    Parsed p(c);
    EXPECT_EQ(p.m, nullptr) << c;
  }
  // A broken second mesh leaves the first.
  Parsed first("QM1\n8 1 1 1 1 1 0\n" + vertex + "8 1 1 1 1 2 0\n" + vertex);
  ASSERT_NE(first.m, nullptr);
  EXPECT_EQ(first.m->next, nullptr);
}

TEST(QmReaderTest, DegenerateMappingGivesATangentAlongTheLongerEdge) {
  Parsed p("QM1\n8 1 1 1 1 3 1\n0 0 0 0 0 1 0.5 0.5\n0 3 0 0 0 1 0.5 0.5\n1 0 0 0 0 1 0.5 0.5\n0 1 2\n");
  ASSERT_NE(p.m, nullptr);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(p.m->tangents[i * 3], 0, 1e-6);
    EXPECT_NEAR(p.m->tangents[i * 3 + 1], 1, 1e-6);
  }
  // An ordinary mapping (image rows downward along +y): u along +x.
  Parsed q("QM1\n8 1 1 1 1 3 1\n0 0 0 0 0 1 0 1\n1 0 0 0 0 1 1 1\n0 1 0 0 0 1 0 0\n0 1 2\n");
  EXPECT_NEAR(q.m->tangents[0], 1, 1e-6);
}

TEST(ModelMathTest, LevelOfDetailSwitchesAtItsDistances) {
  Model head = {}, l32 = {}, l64 = {};
  head.lod_next = &l32;
  l32.lod_threshold = 32;
  l32.lod_next = &l64;
  l64.lod_threshold = 64;
  struct Case {
    float distance, bias;
    const Model* want;
  } cases[] = {{31, 0, &head}, {32, 0, &l32}, {63, 0, &l32}, {64, 0, &l64}, {500, 0, &l64}, {23.9f, 8, &head}, {24, 8, &l32}};
  for (const Case& c : cases) EXPECT_EQ(model_lod_choose(&head, c.distance * c.distance, 1, c.bias), c.want) << c.distance << " " << c.bias;
  l32.lod_threshold = 4;  // a threshold at or below the bias is always passed
  EXPECT_EQ(model_lod_choose(&head, 0, 1, 8), &l32);
}

TEST(ModelMathTest, SoftwareSkinningBlendsBones) {
  Parsed p(skinned("0.5 0.5 0.5 0 1 0 0 0 0.5 0.5\n", 1));
  ASSERT_NE(p.m, nullptr);
  float centres[6] = {0, 0, 0, 0, 0, 0};
  float translations[6] = {0, 0, 0, 2, 0, 0};
  float identity[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  mesh_skin_positions(p.m, centres, translations, identity, 2);
  EXPECT_FLOAT_EQ(p.m->positions[0], 1.5f);
  EXPECT_FLOAT_EQ(p.m->positions[1], 0.5f);
  EXPECT_FLOAT_EQ(p.m->normals[1], 1);
  // A quarter turn about z on both bones turns the normal to -x.
  float turn[18] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 1};
  mesh_skin_positions(p.m, centres, translations, turn, 2);
  EXPECT_NEAR(p.m->normals[0], -1, 1e-6);
  // A count that differs from the mesh's leaves its previous shape.
  mesh_skin_positions(p.m, centres, translations, identity, 3);
  EXPECT_NEAR(p.m->normals[0], -1, 1e-6);
}

TEST(ModelMathTest, SphereMapCoordinatesFromTheReflectedView) {
  Parsed p("QM1\n-1 1 1 1 1 1 0\n0 0 0 -1 0 0 0 0\n");
  ASSERT_NE(p.m, nullptr);
  float eye[3] = {-1, 0, 0}, position[3] = {0, 0, 0};
  float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  mesh_sphere_map(p.m, eye, position, identity);
  EXPECT_NEAR(p.m->texcoords[0], 0.25f, 1e-6);
  EXPECT_NEAR(p.m->texcoords[1], 0.5f, 1e-6);
  // Looking straight down onto an upward face reflects straight up: the centre.
  p.m->normals[0] = 0;
  p.m->normals[1] = 1;
  float above[3] = {0, 5, 0};
  mesh_sphere_map(p.m, above, position, identity);
  EXPECT_NEAR(p.m->texcoords[0], 0.5f, 1e-6);
  EXPECT_NEAR(p.m->texcoords[1], 0.5f, 1e-6);
}

}  // namespace
