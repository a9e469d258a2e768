// The "timing_gates" file: start gates with their statues, checkpoints and
// the lap lists, read and written back.
#include <cmath>
#include <cstring>

#include "race/track_fixture.h"
#include "race/timing_gates.h"
#include "robots/lines.h"

namespace {

// Loading the track first gives the reader a folder and a ground to work with; each test then
// replaces the timing file and reads it again over the state already there.
struct TimingGatesFile : TrackFixture {
  void SetUp() override {
    TrackFixture::SetUp();
    ASSERT_TRUE(load("flatloop"));
  }
  // Reads the text as the track's file, with no statues before the gates'.
  void read_text(const std::string& text) {
    put("timing_gates", text);
    // Each shape is freed here because setting the count to 0 only forgets the records. Afterwards
    // the first gate's statue gets index 0.
    for (int i = 0; i < track.statues.count; i++) free(item<Statue>(track.statues, i).shape);
    track.statues.count = 0;
    char* name = track_file_name("timing_gates");
    timing_gates_read(name);
    free(name);
  }
  // A gate holds the index of its statue, not a pointer, so the lookup goes through the vector
  // each time.
  const Statue& gate_statue(int i) { return item<Statue>(track.statues, track.start_gates[i].statue); }
};

// Five checkpoints, numbered 0 to 4. The tests below lean on that count: a lap entry past 4 is
// expected to come out as 4.
const char CHECKPOINTS[] =
    "checkpoints:\n"
    "10 [0 0 0] [1 0 0]\n"
    "10 [50 0 0] [1 0 0]\n"
    "10 [100 0 0] [1 0 0]\n"
    "10 [150 0 0] [1 0 0]\n"
    "10 [200 0 0] [1 0 0]\n";

TEST_F(TimingGatesFile, ReadingCases) {
  struct Case {
    const char* name;
    std::string text;
    int start_gates;
    // 0 when the timing is rejected. The start gates are judged apart from it: a blank line after
    // the first gate leaves that one gate, but no timing.
    int timed;
    // An entry of 100000 + n stands for checkpoint n and keeps its offset when stored. Clamping
    // works on n: 7 becomes 4, -2 becomes 0 and 100009 becomes 100004. A list needs at least one
    // entry without the offset, or the whole timing is refused.
    std::vector<int> entries;  // first lap, then normal lap
    int first_count;
  } cases[] = {
      {"start gates then checkpoints", "startinggate:\n[1 0 2] 0.5\n[5 0 2] 0.5\n" + std::string(CHECKPOINTS) +
                                           "firstlap:\n0 1 100002\nnormallap:\n3 4\n",
       2, 1, {0, 1, 100002, 3, 4}, 3},
      {"no start gates", "startinggate:\n" + std::string(CHECKPOINTS) + "firstlap:\n0 1\nnormallap:\n2\n", 0, 1,
       {0, 1, 2}, 2},
      {"checkpoints first", std::string(CHECKPOINTS) + "firstlap:\n0\nnormallap:\n1\n", 0, 1, {0, 1}, 1},
      {"100003 is checkpoint 3", std::string(CHECKPOINTS) + "firstlap:\n0 100003\nnormallap:\n1\n", 0, 1,
       {0, 100003, 1}, 2},
      {"out of range entries", std::string(CHECKPOINTS) + "firstlap:\n7 -2\nnormallap:\n100009\n1\n", 0, 1,
       {4, 0, 100004, 1}, 2},
      {"no boundary in a list", std::string(CHECKPOINTS) + "firstlap:\n100000 100001\nnormallap:\n2\n", 0, 0, {}, 0},
      {"blank start line", "startinggate:\n[1 0 2] 0.5\n\n[5 0 2] 0.5\n" + std::string(CHECKPOINTS) +
                               "firstlap:\n0\nnormallap:\n1\n",
       1, 0, {}, 0},
      {"three numbers", "startinggate:\n[1 0 2]\n" + std::string(CHECKPOINTS) + "firstlap:\n0\nnormallap:\n1\n", 0, 0,
       {}, 0},
      {"no normal lap", std::string(CHECKPOINTS) + "firstlap:\n0 1\n", 0, 0, {}, 0},
      {"a checkpoint out of range", "checkpoints:\n10 [1e39 0 0] [1 0 0]\nfirstlap:\n0\nnormallap:\n0\n", 0, 0, {}, 0},
      {"no file word", "gates:\n", 0, 0, {}, 0},
  };
  // The cases share one track, so a rejected text that follows an accepted one also shows that the
  // reader clears the earlier layout and lines.
  for (const Case& c : cases) {
    read_text(c.text);
    EXPECT_EQ(track.start_gate_count, c.start_gates) << c.name;
    EXPECT_EQ(track.timing_gate_count > 0, c.timed == 1) << c.name;
    if (!c.timed) {
      EXPECT_EQ(line_store, nullptr) << c.name;
      EXPECT_EQ(track.lap_layout.first_count, 0) << c.name;
      continue;
    }
    const LapLayout& lap = track.lap_layout;
    EXPECT_EQ(lap.first_count, c.first_count) << c.name;
    // Must hold before the loop indexes the entries. Both laps share one array, the normal lap
    // right behind the first: with first_count 3, the normal lap of the first case starts at
    // entries[3].
    ASSERT_EQ(lap.first_count + lap.normal_count, (int)c.entries.size()) << c.name;
    for (size_t k = 0; k < c.entries.size(); k++) EXPECT_EQ(lap.entries[k], c.entries[k]) << c.name << " entry " << k;
  }
}

TEST_F(TimingGatesFile, StartGateAnglesStatuesAndNames) {
  read_text(
      "startinggate:\n"
      "[10 1 20] 4.0\n"
      "[30 0 20] 0.5 @tuffblock.qm\n"
      "[50 0 20] -0.5 @tuffblock.qm @tuffblock.png\n"
      "[70 0 20] 0 null null null\n" +
      std::string(CHECKPOINTS) + "firstlap:\n0\nnormallap:\n1\n");
  ASSERT_EQ(track.start_gate_count, 4);
  const StartGate& g = track.start_gates[0];
  // An angle of 4.0 has a full turn taken off and becomes about -2.28.
  EXPECT_NEAR(g.angle, 4.0 - 2 * M_PI, 1e-5);
  EXPECT_EQ(g.swing, 1);
  const Statue& s = gate_statue(0);
  // The statue stands 3 units back from the gate along its heading: x = 10 - 3 * sin(-2.28) =
  // 12.27 and z = 20 - 3 * cos(-2.28) = 21.96.
  EXPECT_NEAR(s.x, 10 - 3 * std::sin(g.angle), 1e-4);
  EXPECT_NEAR(s.z, 20 - 3 * std::cos(g.angle), 1e-4);
  EXPECT_EQ(s.y_offset, 1);
  EXPECT_FLOAT_EQ(s.angle, g.angle);
  // Names left off the end of a line fall back to the start gate's own, one by one; the word
  // "null" instead means no name at all.
  struct Names {
    const char *model, *texture, *shape;
  } names[] = {{"@startgate.qm", "@startgate.ppm", "@startgate.shp"},
               {"@tuffblock.qm", "@startgate.ppm", "@startgate.shp"},
               {"@tuffblock.qm", "@tuffblock.png", "@startgate.shp"},
               {nullptr, nullptr, nullptr}};
  for (int i = 0; i < 4; i++) {
    const Statue& st = gate_statue(i);
    // The pointer comparison covers two nulls, and strcmp is reached only when both are set, since
    // it may not be given a null.
    auto same = [](const char* a, const char* b) { return a == b || (a && b && strcmp(a, b) == 0); };
    EXPECT_TRUE(same(st.model_name, names[i].model)) << i;
    EXPECT_TRUE(same(st.texture_name, names[i].texture)) << i;
    EXPECT_TRUE(same(st.shape_name, names[i].shape)) << i;
  }
  EXPECT_NE(gate_statue(0).shape, nullptr);
  EXPECT_EQ(gate_statue(3).shape, nullptr);
}

TEST_F(TimingGatesFile, StoreAndPlanAreSizedFromTheSegments) {
  detail_params.debug_level = 1;
  // A value other than 0, so that a reader which restarted the counter would be caught.
  line_id_counter = 5;
  read_text(std::string(CHECKPOINTS) + "firstlap:\n0 1 100002 3\nnormallap:\n100004 0 1\n");
  // Only entries without the 100000 offset count as segments: 0, 1 and 3 in the first lap, 0 and 1
  // in the normal one. The store then has 3 + 2 = 5 rows.
  EXPECT_EQ(track.lap_layout.first_segments, 3);
  EXPECT_EQ(track.lap_layout.normal_segments, 2);
  EXPECT_EQ(line_store_rows, 5);
  EXPECT_EQ(line_store_first, 3);
  EXPECT_NE(line_plan, nullptr);
  EXPECT_EQ(line_id_counter, 5) << "the ids of the run go on";
  // The log line counts every entry, with or without the offset, hence 4 and 3 rather than 3 and
  // 2. Fetching the text closes the log, so it comes last.
  EXPECT_NE(log_text().find("Found 5 timing gates, first lap has 4 gates, normal lap has 3\n"), std::string::npos);
}

TEST_F(TimingGatesFile, MoreThan160StartGatesKeepTheTiming) {
  std::string text = "startinggate:\n";
  for (int i = 0; i < 170; i++) text += "[" + std::to_string(i) + " 0 5] 0\n";
  read_text(text + CHECKPOINTS + "firstlap:\n0\nnormallap:\n1\n");
  // The lines beyond the limit still have to be read past: otherwise the reader would meet a gate
  // line where it expects "checkpoints:" and lose the timing.
  EXPECT_EQ(track.start_gate_count, START_GATES_MAX);
  EXPECT_EQ(track.timing_gate_count, 5);
}

TEST_F(TimingGatesFile, LongListsKeepTheirFirst256) {
  std::string text = "checkpoints:\n";
  for (int i = 0; i < 300; i++) text += "10 [" + std::to_string(i * 30) + " 0 0] [1 0 0]\n";
  text += "firstlap:\n";
  for (int i = 0; i < 300; i++) text += std::to_string(i) + " ";
  text += "\nnormallap:\n";
  // Descending, so that the first normal entry names checkpoint 299, which was not kept; the
  // rising first lap only tests the cut.
  for (int i = 0; i < 300; i++) text += std::to_string(299 - i) + " ";
  read_text(text + "\n");
  EXPECT_EQ(track.timing_gate_count, TIMING_GATES_MAX);
  EXPECT_EQ(track.lap_layout.first_count, LAP_LIST_MAX);
  EXPECT_EQ(track.lap_layout.normal_count, LAP_LIST_MAX);
  EXPECT_EQ(track.lap_layout.entries[LAP_LIST_MAX - 1], 255);
  // 299 is beyond the checkpoints kept: the last one.
  EXPECT_EQ(track.lap_layout.entries[LAP_LIST_MAX], 255);
}

TEST_F(TimingGatesFile, WrittenBackTheFileReadsTheSame) {
  // The coordinates and angles are sums of powers of two that fit in six decimals, so the text
  // gives back the very same floats and the comparisons below can be exact.
  read_text(
      "startinggate:\n[10.5 0.25 20] 1.25\n[14.25 0 20] 1.25 @tuffblock.qm @tuffblock.png @tuffblock.shp\n" +
      std::string(CHECKPOINTS) + "firstlap:\n0 100001 2\nnormallap:\n3 100004\n");
  int gates = track.start_gate_count;
  // Copies, because reading the written text overwrites the track's own arrays.
  StartGate before[2] = {track.start_gates[0], track.start_gates[1]};
  TimingGate checkpoints[5];
  memcpy(checkpoints, track.timing_gates, sizeof checkpoints);
  LapLayout lap = track.lap_layout;
  ASSERT_EQ(timing_gates_write(), 1);
  std::string written = read("timing_gates");
  // The default gate statue is written in the short form.
  EXPECT_NE(written.find("[10.500000 0.250000 20.000000] 1.250000\n"), std::string::npos) << written;
  EXPECT_NE(written.find("1.250000 @tuffblock.qm @tuffblock.png @tuffblock.shp\n"), std::string::npos) << written;
  read_text(written);
  ASSERT_EQ(track.start_gate_count, gates);
  for (int i = 0; i < gates; i++) {
    EXPECT_EQ(track.start_gates[i].x, before[i].x);
    EXPECT_EQ(track.start_gates[i].y, before[i].y);
    EXPECT_EQ(track.start_gates[i].z, before[i].z);
    EXPECT_EQ(track.start_gates[i].angle, before[i].angle);
  }
  EXPECT_EQ(memcmp(track.timing_gates, checkpoints, sizeof checkpoints), 0);
  EXPECT_EQ(track.lap_layout.first_count, lap.first_count);
  // Five entries are in use: three of the first lap and two of the normal lap.
  EXPECT_EQ(memcmp(track.lap_layout.entries, lap.entries, sizeof(int) * 5), 0);
  // Nothing left beside the file.
  EXPECT_FALSE(std::filesystem::exists(home + "flatloop/timing_gates.tmp"));
}

TEST_F(TimingGatesFile, AWriteThatCannotOpenSaysSo) {
  // A folder where the temporary file should go.
  std::filesystem::create_directories(home + "flatloop/timing_gates.tmp");
  // The folder of that name makes opening the temporary file fail, and the writer reports it by
  // returning 0.
  EXPECT_EQ(timing_gates_write(), 0);
  std::vector<std::string> lines = console_lines();
  ASSERT_FALSE(lines.empty());
  // The message names the track file, not the temporary one.
  EXPECT_EQ(lines.back(), "Can't open 'timing_gates'");
}

}  // namespace
