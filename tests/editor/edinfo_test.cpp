// The editor's "edinfo" file: what the writer prints, what the reader takes
// and what it skips, and a failed write that leaves the old file whole.
#include <array>
#include <filesystem>

#include "editor/edinfo.h"
#include "editor/editor_fixture.h"
#include "files/stream.h"
#include "files/util.h"

namespace {

using Profile = std::vector<std::array<float, 3>>;

// The console is cleared last in the set-up, after the flat ground has been loaded, so
// console_lines() returns only what the test itself caused to be printed. The base set-up has to
// come first because load_flat() works on the state it prepares.
struct Edinfo : EditorFixture {
  void SetUp() override {
    EditorFixture::SetUp();
    load_flat();
    console_clear();
  }
  std::string path() { return home.home + "edtest/edinfo"; }
  // A gradient with the line and the points (distance, height, type).
  void make(float x0, float z0, float x1, float z1, const Profile& points) {
    // A failed ASSERT returns from this helper only; the test that called it goes on.
    ASSERT_TRUE(gradient_new());
    // The assignment below overwrites the whole record, so it passes the gradient's own two
    // vectors back in; without that their storage would be lost.
    Gradient* g = gradient_selected();
    *g = {x0, z0, x1, z1, g->points, g->types};
    // Points and types are parallel arrays, entry k of one belonging to entry k of the other, so
    // both counts are reset together before the appends fill them again.
    g->points.count = g->types.count = 0;
    for (auto& p : points) gradient_point_append(g, p[0], p[1], (int)p[2]);
  }
  // The type is stored as a float so that a point fits one array; small whole numbers are exact in
  // a float, so profiles can be compared with ==.
  Profile profile(int g) {
    Profile out;
    for (int k = 0; k < gradient(g).points.count; k++) out.push_back({point(g, k).distance, point(g, k).height, (float)type(g, k)});
    return out;
  }
  // The gradients read from the text.
  void read(const std::string& text) {
    // Starting from no gradients makes the indices and counts after the read those of the text
    // alone.
    gradients_free();
    Stream* s = stream_open_memory(text.data(), text.size());
    ASSERT_NE(s, nullptr);
    edinfo_read_stream(s);
    stream_close(s);
  }
  static std::vector<std::string> console_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < CONSOLE_LINES; i++) {
      // Starting at next and wrapping round lists the ring from the oldest line to the newest; the
      // last test relies on that order. Empty slots are dropped.
      const char* line = console_ring.lines[(console_ring.next + i) % CONSOLE_LINES];
      if (line[0]) lines.push_back(line);
    }
    return lines;
  }
};

// What "%f" keeps of a value.
float six_decimals(float v) {
  // The longest finite float takes 48 bytes here: sign, 39 digits, point, six decimals and the
  // terminator.
  char text[64];
  snprintf(text, sizeof text, "%f", v);
  return strtof(text, nullptr);
}

TEST_F(Edinfo, AKnownGradientIsWrittenAsThisText) {
  // These values are exact in binary and need at most three decimals, so the expected text
  // involves no rounding.
  make(1.5f, 2.25f, -3, 4, {{0, 0, SEGMENT_CURVE}, {10.125f, -5.5f, SEGMENT_LINE}});
  ASSERT_TRUE(edinfo_write());
  EXPECT_EQ(home.read("edtest/edinfo"),
            "add_gradient 1.500000 2.250000 -3.000000 4.000000\n"
            "add_point 1 0.000000 0.000000\n"
            "add_point 0 10.125000 -5.500000\n");
  EXPECT_FALSE(std::filesystem::exists(path() + ".tmp"));
}

TEST_F(Edinfo, GradientsComeBackAsWrittenToSixDecimals) {
  make(10.1234567f, 20.7654321f, 110.5f, 20.25f, {{0, 1.0000001f, SEGMENT_LINE}, {33.333333f, 7.123456789f, SEGMENT_CURVE}, {100.4f, 0, SEGMENT_LINE}});
  make(50, 60, 50, 160, {});
  make(-5, 300, 45, 300, {{0, 0, SEGMENT_LINE}, {50, 0, SEGMENT_LINE}});  // flat, as "New Gradient" makes it
  make(0, 0, 1, 1, {{2, 3, SEGMENT_CURVE}});
  std::vector<Gradient> lines;
  std::vector<Profile> profiles;
  for (int g = 0; g < 4; g++) {
    // This copy shares its point storage with the original, so after the reload only its
    // coordinates are used; profile() copies the points out by value.
    lines.push_back(gradient(g));
    profiles.push_back(profile(g));
  }
  ASSERT_TRUE(edinfo_write());

  editor_track_load(t());  // the set-up reads it back
  ASSERT_EQ(editor_state.gradients.count, 4);
  EXPECT_EQ(editor_state.selected_gradient, 3);
  EXPECT_EQ(editor_state.selected_point, -1);
  EXPECT_EQ(t()->modified, 0u);  // loading gradients is no change of the track
  for (int g = 0; g < 4; g++) {
    EXPECT_EQ(gradient(g).x0, six_decimals(lines[g].x0)) << g;
    EXPECT_EQ(gradient(g).z0, six_decimals(lines[g].z0)) << g;
    EXPECT_EQ(gradient(g).x1, six_decimals(lines[g].x1)) << g;
    EXPECT_EQ(gradient(g).z1, six_decimals(lines[g].z1)) << g;
    Profile want = profiles[g];
    // Rounding the expected values the same way allows an exact comparison: 1.0000001 is written
    // as 1.000000 and comes back as 1. The type is a whole number and stays as it is.
    for (auto& p : want) p = {six_decimals(p[0]), six_decimals(p[1]), p[2]};
    EXPECT_EQ(profile(g), want) << g;
  }
}

TEST_F(Edinfo, TheReaderTakesRecordsAndSkipsEverythingElse) {
  const std::string long_line = std::string(999, '#');  // fills one piece: what follows is read as a line
  struct Case {
    const char* name;
    std::string text;
    // An entry of {{}} means one gradient without points, not no gradients.
    std::vector<Profile> gradients;  // the profiles read, one per gradient
  } cases[] = {
      {"records", "add_gradient 1 2 3 4\nadd_point 0 0 5\nadd_point 1 10 6\n", {{{0, 5, 0}, {10, 6, 1}}}},
      {"blanks before the keyword", "  \tadd_gradient 1 2 3 4\n   add_point 1 0 5\n", {{{0, 5, 1}}}},
      {"type 2 is a Line", "add_gradient 1 2 3 4\nadd_point 2 0 5\n", {{{0, 5, 0}}}},
      {"letters after the keyword", "add_gradientx 1 2 3 4\nadd_points 1 0 5\nadd_gradient 1 2 3 4\nadd_point1 0 0\n", {{}}},
      {"a point before any gradient", "add_point 1 0 5\nadd_gradient 1 2 3 4\n", {{}}},
      {"too few numbers", "add_gradient 1 2 3\nadd_gradient 1 2 3 4\nadd_point 1 7\nadd_point 1 7 8\n", {{{7, 8, 1}}}},
      {"other lines", "# comment\n\nadd_gradient 1 2 3 4 extra\ngradient 1 2 3 4\nadd_point 0 1 2 3\n", {{{1, 2, 0}}}},
      {"no end of line", "add_gradient 1 2 3 4\nadd_point 1 3 4", {{{3, 4, 1}}}},
      // The ignored add_gradient leaves the one before selected: the last point is its.
      {"not finite", "add_gradient 1 2 3 4\nadd_point 1 1e39 4\nadd_point 1 nan 4\nadd_point 0 2 -inf\n"
                     "add_gradient 1e39 2 3 4\nadd_point 1 5 6\n", {{{5, 6, 1}}}},
      {"a line over 999 characters", "add_gradient 1 2 3 4\n" + long_line + "add_point 1 5 6\n", {{{5, 6, 1}}}},
      {"two gradients", "add_gradient 1 2 3 4\nadd_point 0 0 0\nadd_gradient 5 6 7 8\nadd_point 1 1 1\n",
       {{{0, 0, 0}}, {{1, 1, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    read(c.text);
    // This must stop the test on a mismatch, since profile() indexes the gradients without a range
    // check.
    ASSERT_EQ(editor_state.gradients.count, (int)c.gradients.size());
    for (int g = 0; g < (int)c.gradients.size(); g++) EXPECT_EQ(profile(g), c.gradients[g]) << g;
    EXPECT_EQ(editor_state.selected_gradient, (int)c.gradients.size() - 1);
  }
  read("add_gradient 1.5 -2 3e2 4\n");
  EXPECT_EQ(gradient(0).x0, 1.5f);
  EXPECT_EQ(gradient(0).z0, -2);
  EXPECT_EQ(gradient(0).x1, 300);
  EXPECT_EQ(gradient(0).z1, 4);
}

TEST_F(Edinfo, AMissingFileMeansNoGradientsAndNoMessage) {
  // The set-up's own load came before the console was cleared, so the track is loaded again here
  // to catch a message.
  editor_track_load(t());
  EXPECT_EQ(editor_state.gradients.count, 0);
  EXPECT_EQ(editor_state.selected_gradient, -1);
  EXPECT_TRUE(console_lines().empty());
}

TEST_F(Edinfo, AFailedWriteLeavesTheOldFileWhole) {
  make(1, 2, 3, 4, {{0, 0, SEGMENT_LINE}});
  ASSERT_TRUE(edinfo_write());
  const std::string old = home.read("edtest/edinfo");
  // A second gradient makes the new text differ from the old, so an overwritten file would show.
  make(5, 6, 7, 8, {});

  std::filesystem::create_directory(path() + ".tmp");  // the temporary file cannot be made
  EXPECT_FALSE(edinfo_write());
  EXPECT_EQ(home.read("edtest/edinfo"), old);
  // With the obstacle gone, the next write gets as far as the rename.
  std::filesystem::remove(path() + ".tmp");

  std::filesystem::remove(path());
  // The inner folder keeps the target from being empty, as an empty folder could simply be
  // removed.
  std::filesystem::create_directories(path() + "/inside");  // the rename cannot replace a folder
  EXPECT_FALSE(edinfo_write());
  EXPECT_TRUE(std::filesystem::is_directory(path()));
  // One message for each failed write, in order; the successful write printed nothing.
  EXPECT_EQ(console_lines(), (std::vector<std::string>{"Can't open 'edinfo'", "Error writing 'edinfo'"}));
}

}  // namespace
