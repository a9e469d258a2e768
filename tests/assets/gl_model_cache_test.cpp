/*
 * Small text models are written into a temporary data folder and asked for by name, to check what
 * the model cache finds, shares, restamps and purges. A file is recognised afterwards by its
 * triangle count, so each test gives competing files different counts. The cache, the generation
 * number, the debug level and the shader flag are globals, which is why the fixture resets the
 * cache around each test and puts the debug level and the shader flag back at the end. Warnings
 * are read from the console through a mark set just before the call under test.
 */
#include "assets/model_cache.h"

#include <string>
#include <vector>

#include "asset_fixture.h"
#include "assets/skins.h"
#include "core/detail.h"
#include "support/gl_fixture.h"
#include "tools/pack/gzip_write.h"

using namespace asset_fixture;

namespace {

// A one-triangle mesh of the given material; the count of triangles tells
// which file a drawn level came from.
std::string mesh(const char* material, int triangles = 1) {
  // The 3 before the triangle count is the number of vertex rows that follow, so it has to change
  // if rows are added below.
  std::string out = std::string(material) + " 1 0.5 0.5 0.5 3 " + std::to_string(triangles) + "\n";
  out += "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n";
  // The same three vertices are listed again for each triangle, which raises the count without
  // adding vertex rows.
  for (int t = 0; t < triangles; t++) out += "0 1 2\n";
  return out;
}

// Several mesh() texts joined together become one model whose meshes hang on each other through
// next, in the order written.
std::string qm1(const std::string& meshes) { return "QM1\n" + meshes; }

struct ModelCacheTest : GlAssetsTest {
  DataFolders data;
  void SetUp() override {
    GlAssetsTest::SetUp();
    models_reset_for_test();
  }
  // The models are dropped before the base fixture is taken down. The two globals are set by
  // single tests and would otherwise leak into the next one.
  void TearDown() override {
    models_reset_for_test();
    detail_params.debug_level = 0;
    gl_caps.shaders_usable = 0;
    GlAssetsTest::TearDown();
  }
};

TEST_F(ModelCacheTest, LevelsOfDetailAreFoundBesideTheModelInOrder) {
  // The number in the companion's name gives its threshold as a power of two: _lod1 yields 2 and
  // _lod3 yields 8. The zipped file is found too and is named without its .gz. The files for ab
  // and _lodx must not join the chain, since one belongs to another model and the other has no
  // number.
  data.put("m/a.qm", qm1(mesh("8")));
  data.put("m/a_lod3.qm.gz", gzip_bytes(qm1(mesh("8", 3))));
  data.put("m/a_lod1.qm", qm1(mesh("8", 2)));
  data.put("m/ab_lod2.qm", qm1(mesh("8", 4)));
  data.put("m/a_lodx.qm", qm1(mesh("8", 5)));
  Model* a = model_get("@m/a.qm");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->lod_next, nullptr);
  EXPECT_FLOAT_EQ(a->lod_next->lod_threshold, 2);
  EXPECT_EQ(a->lod_next->triangle_count, 2);
  EXPECT_STREQ(model_name(a->lod_next), "@m/a_lod1.qm");
  ASSERT_NE(a->lod_next->lod_next, nullptr);
  EXPECT_FLOAT_EQ(a->lod_next->lod_next->lod_threshold, 8);
  EXPECT_EQ(a->lod_next->lod_next->triangle_count, 3);
  EXPECT_STREQ(model_name(a->lod_next->lod_next), "@m/a_lod3.qm");
  EXPECT_EQ(a->lod_next->lod_next->lod_next, nullptr);
  EXPECT_EQ(model_table.count, 1);  // the levels are not cached by themselves
  // A plain path has no companions.
  Model* plain = model_get((data.root.path + "data/m/a.qm").c_str());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->lod_next, nullptr);
}

TEST_F(ModelCacheTest, SharedByNameRestampedAndPurged) {
  data.put("menu.qm", qm1(mesh("8")));
  data.put("old.qm", qm1(mesh("8")));
  // A plain mesh is followed by a chrome one. The flag checked below is set on both, so the first
  // mesh alone tells whether the chain has chrome in it.
  data.put("Shared.qm", qm1(mesh("8") + mesh("-1")));
  data.put("shared_lod6.qm", qm1(mesh("8")));
  Model* menu = model_get("@menu.qm");  // before the first track
  model_generation = 1;
  Model* old_model = model_get("@old.qm");
  Model* shared = model_get("@Shared.qm");
  ASSERT_TRUE(menu && old_model && shared);
  EXPECT_EQ(shared->sphere_mapped, 1);
  EXPECT_EQ(shared->next->sphere_mapped, 1);
  EXPECT_TRUE(model_wants_reflection(shared));
  // Switching reflections off globally overrides the chrome in the model.
  model_reflections = 0;
  EXPECT_FALSE(model_wants_reflection(shared));
  EXPECT_FALSE(model_wants_reflection(old_model));

  // Asking for a cached model under a new generation stamps it with that generation. The shared
  // and menu models are asked for again and the old one is not, so the purge removes just that one
  // and the table goes from three entries to two.
  model_generation = 2;
  ConsoleMark mark;
  EXPECT_EQ(model_get("@shared.qm"), shared);
  EXPECT_EQ(mark.lines(), std::vector<std::string>{"Warning: case mismatch on '@shared.qm'"});
  EXPECT_EQ(shared->generation, 2);
  EXPECT_EQ(model_get("@menu.qm"), menu);
  EXPECT_EQ(menu->generation, 2);  // restamped, stamped 0 or not
  detail_params.debug_level = 1;
  ConsoleMark purge;
  models_purge();
  EXPECT_EQ(purge.lines(), std::vector<std::string>{"deleting model @old.qm"});
  EXPECT_EQ(model_table.count, 2);
  // Missing and broken files are not cached.
  data.put("broken.qm", "QM1\n8 1 1 1 1 3 1\n0 0 0\n");
  // The header promises three vertices but the file ends inside the first row, so reading fails
  // and nothing is entered in the table.
  EXPECT_EQ(model_get("@broken.qm"), nullptr);
  EXPECT_EQ(model_get("@missing.qm"), nullptr);
  EXPECT_EQ(model_table.count, 2);
}

TEST_F(ModelCacheTest, OnlyStaticMeshesAreCompiledWithoutTheShaderPrograms) {
  // A skinned file names its bones after the header, and its vertex rows have a ninth number for
  // the one bone.
  std::string skinned = "QM2\n1 rider\n8 1 1 1 1 3 1\n0 0 0 0 0 1 0 0 1\n1 0 0 0 0 1 1 0 1\n0 1 0 0 0 1 0 1 1\n0 1 2\n";
  data.put("lit.qm", qm1(mesh("8") + mesh("-1") + mesh("-2") + mesh("-0.5")));
  data.put("body.qm", skinned);
  Model* lit = model_get("@lit.qm");
  ASSERT_NE(lit, nullptr);
  EXPECT_NE(lit->display_list, 0u);
  EXPECT_EQ(lit->next->display_list, 0u);              // chrome: coordinates change every frame
  EXPECT_EQ(lit->next->next->display_list, 0u);        // any negative material
  EXPECT_EQ(lit->next->next->next->display_list, 0u);
  Model* body = model_get("@body.qm");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->display_list, 0u);
  // With the programs every mesh is compiled (the card skins and maps).
  gl_caps.shaders_usable = 1;
  // Read directly, not through model_get, which would hand back the cached body made without a
  // display list. This chain belongs to the test, so it is freed here, and its list must go with
  // it.
  Model* again = qm_model_read("@body.qm");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->display_list, 0u);
  unsigned list = again->display_list;
  mesh_chain_free(again);
  EXPECT_EQ(glIsList(list), GL_FALSE);
}

TEST_F(ModelCacheTest, SkinVariantsAreSoughtBesideTheModelThenInTheSkinsFolder) {
  data.put("bikes/frame.qm", qm1(mesh("8", 1)));
  data.put("bikes/frame-red.qm", qm1(mesh("8", 2)));
  data.put("skins/frame-blue.qm", qm1(mesh("8", 3)));
  // The variant is the word after the first dash of the skin's file name: bike-red-2014 asks for
  // frame-red. When that word leads to no file, a skin under @skins/ makes the warning name both
  // places, while a skin elsewhere names just the one beside the model.
  struct Case {
    const char* skin;
    int triangles;  // 0: none
    const char* warning;
  } cases[] = {
      {"@skins/bike-red-2014.png", 2, nullptr},
      {"@skins/bike-blue-2014.png", 3, nullptr},
      {"@skins/bike-alt1.png", 1, nullptr},  // no variant: the stock model
      {nullptr, 1, nullptr},
      {"@skins/bike-green-2014.png", 0, "Warning: Can't load @bikes/frame-green.qm or @skins/frame-green.qm"},
      {"@bike-green-2014.png", 0, "Warning: Can't load @bikes/frame-green.qm"},
  };
  for (const Case& c : cases) {
    ConsoleMark mark;
    // The last argument asks for warnings; the checks after the loop show that 0 keeps a missing
    // model silent.
    Model* m = model_load_variant("@bikes/frame.qm", c.skin, 1);
    EXPECT_EQ(m ? m->triangle_count : 0, c.triangles) << (c.skin ? c.skin : "no skin");
    if (c.warning) {
      EXPECT_EQ(mark.lines(), std::vector<std::string>{c.warning});
    } else {
      EXPECT_TRUE(mark.lines().empty()) << (c.skin ? c.skin : "no skin");
    }
  }
  ConsoleMark quiet;
  EXPECT_EQ(model_load_variant("@bikes/none.qm", nullptr, 0), nullptr);
  EXPECT_TRUE(quiet.lines().empty());
  ConsoleMark loud;
  EXPECT_EQ(model_load_variant("@bikes/none.qm", nullptr, 1), nullptr);
  EXPECT_EQ(loud.lines(), std::vector<std::string>{"Warning: Can't load @bikes/none.qm"});
}

TEST_F(ModelCacheTest, NormalAndSpecularMapsInTheirSearchOrder) {
  gl_caps.shaders_usable = 1;
  std::string px = png_of(solid(4, 4, 3, 1, 2, 3), 4, 4, 3);
  // The skin's full name is tried before the shortened one. The specular map is found under
  // bike-red-2014, while the normal map has no such file and is found under bike-red.
  data.put("skins/bike-red-2014_spec.ppm", "P6\n1 1\n255\n\x01\x02\x03");
  data.put("skins/bike-red_norm.png", px);
  data.put("skins/bike-red_norm.ppm", "P6\n1 1\n255\nabc");  // .png is tried before .ppm
  data.put("bike-blue_norm.png", px);
  data.put("bike-blue_spec.png", px);
  unsigned normal = 0, specular = 0;
  texture_find_normal_spec_maps(&normal, &specular, "@skins/bike-red-2014.png", "@bike.png");
  EXPECT_STREQ(texture_name(normal), "@skins/bike-red_norm.png");
  EXPECT_STREQ(texture_name(specular), "@skins/bike-red-2014_spec.ppm");
  // The default texture's base with the skin's variant comes last.
  texture_find_normal_spec_maps(&normal, &specular, "@skins/bike-blue-x.png", "@bike.png");
  EXPECT_STREQ(texture_name(normal), "@bike-blue_norm.png");
  EXPECT_STREQ(texture_name(specular), "@bike-blue_spec.png");
  // A skin without a variant finds nothing, and both outputs are set to 0 instead of keeping the
  // ids from the call before.
  texture_find_normal_spec_maps(&normal, &specular, "@skins/plain.png", "@bike.png");
  EXPECT_EQ(normal, 0u);
  EXPECT_EQ(specular, 0u);
}

}  // namespace
