/*
 * Builds a small track in memory, has the export code turn it into scene text, and compares that
 * text with a stored file or with expected fragments. The fixture points the global track and
 * texture table at its own data before each test and puts the table back afterwards. Tests fill
 * these globals through the small helpers first, then write through a stream into a temporary
 * folder and read the closed file back. The last two tests run the whole export, once to success
 * and once against a blocked temporary file.
 */
#include "editor/pov_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/model.h"
#include "assets/textures.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/vector.h"
#include "race/track.h"
#include "support/temp_home.h"
#include "terrain/ground_fixture.h"

namespace {

// A triangle model whose name is the file name it stands for.
Model* triangle_model(const char* name) {
  static const char QM[] =
      "QM1\n8 1 1 1 1 3 1\n"
      "0 0 0 0 1 0 0 0.25\n1.5 0 0 0 1 0 1 0\n0 -2 0.125 0 0 -1 0 1\n2 1 0\n";
  // The size less one leaves out the terminating zero, so the parser gets only the text.
  return qm_model_parse(QM, sizeof QM - 1, name);
}

// A small track in memory: a sloping ground, statues and billboards, and
// texture names in the texture table (ids from 100 up).
struct PovFixture : ::testing::Test {
  TempHome home;
  // Heights fall below zero too: column 0, row 0 gives -1, and column 4, row 2 gives 2 - 0.5 - 1 =
  // 0.5.
  TerrainPtr ground = ground_make(2, 2.0f, [](int c, int r) { return 0.5f * c - 0.25f * r - 1; });
  ZentVector saved_textures = texture_table;
  std::vector<TextureEntry> entries;
  std::vector<std::string> entry_names;
  std::vector<Model*> models;
  TempFolder out;

  void SetUp() override {
    texture_table = {nullptr, 0, 0, (int)sizeof(TextureEntry*)};
    // The texture table holds pointers into entries, and each entry points at the characters of
    // its name. Growing either vector would move them and leave those pointers dangling, so a test
    // may register at most 32 textures.
    entries.reserve(32);
    entry_names.reserve(32);
    track.terrain = ground.get();
    track.folder_name = "povtrack";
    ASSERT_TRUE(zent_vector_init(&track.statues, sizeof(Statue)));
    ASSERT_TRUE(zent_vector_init(&track.billboards, sizeof(Billboard)));
    console_clear();
  }
  void TearDown() override {
    zent_vector_free(&track.statues);
    zent_vector_free(&track.billboards);
    track.terrain = nullptr;
    track.folder_name = nullptr;
    // The fixture's own table has to be freed before the saved one is put back, or the saved one
    // would be freed instead.
    zent_vector_free(&texture_table);
    texture_table = saved_textures;
    for (Model* m : models) mesh_chain_release(m);
  }

  // Ids follow the order of registration: the first texture gets 100, the second 101. Ids 0 and
  // 12345 therefore stay unknown to the table.
  unsigned texture(const char* name) {
    entry_names.push_back(name);
    TextureEntry e = {};
    e.id = 100 + (unsigned)entries.size();
    e.name = entry_names.back().c_str();
    entries.push_back(e);
    TextureEntry* p = &entries.back();
    zent_vector_append(&texture_table, &p);
    return e.id;
  }
  Model* model(const char* name) {
    models.push_back(triangle_model(name));
    return models.back();
  }
  // The nine orientation entries differ by default, so a swapped row or column changes the written
  // text. o00 lets a test tell one statue's matrix from another's.
  void statue(Model* m, unsigned tex, float x, float y, float z, float o00 = 1) {
    Statue s = {};
    s.model = m;
    s.texture = tex;
    s.x = x, s.y = y, s.z = z;
    float o[3][3] = {{o00, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    memcpy(s.orientation, o, sizeof o);
    zent_vector_append(&track.statues, &s);
  }
  void billboard(unsigned tex, float x, float y, float z) {
    Billboard b = {};
    b.texture = tex;
    b.x = x, b.y = y, b.z = z;
    zent_vector_append(&track.billboards, &b);
  }
  // The stream is closed before the file is read, so buffered output has reached it.
  std::string scene() {
    std::string path = out.file("scene.pov");
    Stream* s = stream_open(path.c_str(), "wb");
    EXPECT_NE(s, nullptr);
    pov_scene_write(s);
    stream_close(s);
    return file_read_all(path);
  }
  template <typename F>
  std::string written(F write) {
    std::string path = out.file("piece.txt");
    Stream* s = stream_open(path.c_str(), "wb");
    write(s);
    stream_close(s);
    return file_read_all(path);
  }
  std::string identifier(const char* name) {
    return written([&](Stream* s) { pov_identifier(s, name); });
  }
};

TEST_F(PovFixture, SceneOfAFixtureTrackMatchesTheGoldenFile) {
  Model* hay = model("@objects/hay.qm");
  Model* barrels = model("3barrels.qm");
  Model* hay_again = model("@objects/hay.qm");  // another load of the same name: declared once
  Model* rock = model("@quarn/rock-2.qm");
  statue(hay, texture("@objects/hay.png"), 1, 2, 3);
  statue(barrels, 0, -4.5f, 0.25f, 6);
  statue(hay_again, texture("@objects/hay-worn.ppm"), 7, 8, 9, -1);
  statue(nullptr, texture("@objects/ghost.png"), 10, 11, 12);  // no model: in neither block
  statue(rock, texture(".ppm"), 13, 14, 15);
  statue(hay, texture("a.ppm"), 16, 17, 18);
  billboard(texture("@povtrack/bush.png"), 1, 2, 3);
  billboard(0, 4, 5, 6);
  billboard(texture("9-tree sprite.png"), 7.5f, 8, 9);
  billboard(12345, 10, 11, 12);  // an id the texture table does not know
  std::string golden = file_read_all(std::string(VELMORA_SOURCE_DIR) + "/tests/editor/pov_golden.pov");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(scene(), golden);
}

TEST_F(PovFixture, TrackWithoutStatuesHasOnlyBillboardsAndGround) {
  billboard(texture("bush.png"), 1, 2, 3);
  std::string text = scene();
  EXPECT_EQ(text.find("#declare statues"), std::string::npos);
  EXPECT_EQ(text.find("mesh2"), std::string::npos);
  // rfind with position 0 can match only at the very start, so this demands that the billboards
  // block opens the scene.
  EXPECT_EQ(text.rfind("#declare billboards = union {\nobject {\n\tbush()\n", 0), 0u) << text;
  EXPECT_NE(text.find("#declare ground = height_field {"), std::string::npos);
}

// For "@objects/rock-2.obj" the name is taken from the last slash on and loses its suffix, leaving
// "/rock-2". The slash and the hyphen each become an underscore, which gives "_rock_2". A leading
// digit gets an underscore put before it.
TEST_F(PovFixture, IdentifiersKeepOnlyLettersDigitsAndUnderscores) {
  struct Case {
    const char* name;
    const char* identifier;
  } cases[] = {
      {"@objects/rock-2.obj", "_rock_2"},
      {"rock.obj", "rock"},
      {"3barrels.obj", "_3barrels"},
      {"@@x.qm", "_x"},              // only one "@" is skipped
      {"@a.b/c", "_c"},              // the dot before the last slash does not cut
      {"x.y.z", "x_y"},              // cut at the last dot
      {"a b\"c;#d", "a_b_c__d"},     // nothing but letters and digits passes
      {"caf\xe9.png", "caf_"},       // bytes above 0x7F too
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(identifier(c.name), c.identifier) << c.name;
}

TEST_F(PovFixture, QuotesAndControlBytesInTextureNamesAreEscaped) {
  // Quotes and backslashes gain a backslash, the three control bytes become one underscore each,
  // and the byte above 0x7F passes unchanged, unlike in identifiers.
  EXPECT_EQ(written([](Stream* s) { pov_string(s, "a\"b\\c\x01\x7f\td\xe9"); }), "a\\\"b\\\\c___d\xe9");
  // A name made to end the string and add a directive stays inside it.
  statue(model("@m.qm"), texture("@x.png\"} } #fopen F \"/tmp/y\" write"), 0, 0, 0);
  std::string text = scene();
  EXPECT_NE(text.find("image_map { png \"x.png\\\"} } #fopen F \\\"/tmp/y\\\" write\"} }"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n#fopen"), std::string::npos);
}

TEST_F(PovFixture, ExportWritesTrackPovIntoTheHomeCopyOfTheTrack) {
  statue(model("@m.qm"), texture("@m.png"), 1, 2, 3);
  ASSERT_EQ(pov_export(), 1);
  // scene() writes the same unchanged track to another folder, so the two texts must agree byte
  // for byte.
  EXPECT_EQ(home.read("povtrack/track.pov"), scene());
  EXPECT_FALSE(std::filesystem::exists(home.home + "povtrack/track.pov.tmp"));
}

TEST_F(PovFixture, FailedExportKeepsThePreviousFileAndSaysSo) {
  statue(model("@m.qm"), texture("@m.png"), 1, 2, 3);
  home.write("povtrack/track.pov", "old scene\n");
  // A folder where the temporary file would go blocks it, even for root.
  std::filesystem::create_directories(home.home + "povtrack/track.pov.tmp");
  EXPECT_EQ(pov_export(), 0);
  EXPECT_EQ(home.read("povtrack/track.pov"), "old scene\n");
  // next is the slot after the newest line. Adding CONSOLE_LINES before the remainder keeps the
  // index from going below zero: with next at 0 it gives the last slot.
  const char* last = console_ring.lines[(console_ring.next + CONSOLE_LINES - 1) % CONSOLE_LINES];
  EXPECT_STREQ(last, "Can't open 'track.pov'");
}

}  // namespace
