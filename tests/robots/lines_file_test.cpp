/*
 * Checks how a track's stored lines are read from a text file, aged, saved and named, by writing
 * small files into a temporary home folder and looking at the store afterwards. line_text and
 * rows_text build the text, the fixture puts it where skill 1 looks for it, and held counts what
 * arrived in a row. The store, the id counter and the loaded skill are globals, which the fixture
 * sets up anew for each test. A file must be written before robot_lines_read(1) is called.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "core/app_state.h"
#include "robots/lines.h"
#include "robots/robots_fixture.h"

namespace {

// One line of a lines file: the nine statistics and count samples along x.
std::string line_text(int count, const std::string& stats_after_count = "100 200 0 1000000 1000000 0 0 0",
                      float z = 0) {
  std::string text = std::to_string(count) + " " + stats_after_count + "\n";
  char sample[128];
  for (int i = 0; i < count; i++) {
    // Samples lie 10 apart along x, so sample 2 has x 20. The format comes from the lines header
    // rather than being spelt out again here.
    snprintf(sample, sizeof sample, LINES_SAMPLE_FORMAT, 10.0 * i, 1.5, (double)z, 30.0, 0.1);
    text += sample;
  }
  return text;
}

std::string rows_text(int rows, int lines_per_row, int samples = 3) {
  std::string text = "ct03 " + std::to_string(rows) + "\n";
  for (int r = 0; r < rows; r++) {
    text += std::to_string(lines_per_row) + "\n";
    for (int i = 0; i < lines_per_row; i++) text += line_text(samples, "100 200 0 1000000 1000000 0 0 0", (float)(r * 100 + i));
  }
  return text;
}

// Looks at every slot, so gaps in a row do not matter. The row must exist, because line_row gives
// a null pointer for a row outside the store.
int held(int r) {
  int n = 0;
  for (int i = 0; i < LINE_SLOTS; i++) n += line_row(r)[i].count > 0;
  return n;
}

struct LinesFileTest : ::testing::Test {
  HomeFolder folders;
  // Two first-lap segments and one normal-lap segment make three rows, the number the header "ct03
  // 3" has to name. Declared after folders, the store is freed before the home folder goes.
  StoreFixture store{2, 1, "filetrack"};
  const char* name = "@filetrack/lines_amateur";
  void write(const std::string& text) { folders.write("filetrack/lines_amateur", text); }
  // The flag outlives the fixture, so a test that switched learning on would otherwise leave it on
  // for later tests.
  void TearDown() override { app_state.line_learning = 0; }
};

TEST_F(LinesFileTest, AWholeFileFillsTheStoreWithFreshIds) {
  write(rows_text(3, 4));
  robot_lines_read(1);
  EXPECT_EQ(lines_skill_loaded, 1);
  for (int r = 0; r < 3; r++) EXPECT_EQ(held(r), 4) << r;
  const LineSlot& s = line_row(2)[3];
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.mid_ticks, 100);
  EXPECT_EQ(s.end_ticks, 200);
  EXPECT_EQ(s.best_end, 1000000);
  EXPECT_FLOAT_EQ(s.samples[2].x, 20);
  EXPECT_FLOAT_EQ(s.samples[2].z, 203);
  EXPECT_FLOAT_EQ(s.samples[2].lean, 0.1f);
  // Ids are given in file order and start at 1 because the fixture zeroes the counter: 3 rows of 4
  // lines make the last id 12.
  EXPECT_EQ(line_row(0)[0].id, 1);
  EXPECT_EQ(s.id, 12);
  EXPECT_EQ(line_id_counter, 12);
}

// The ids of one run are never given again: the same file read after the
// track was loaded anew gets the next ones, so nothing picked before the
// load can stand for a line read after it.
TEST_F(LinesFileTest, IdsRunOnAcrossTrackLoads) {
  write(rows_text(3, 4));
  robot_lines_read(1);
  ASSERT_EQ(line_id_counter, 12);
  // The store is remade directly, since a second StoreFixture would zero the counter. The same 12
  // lines then get the ids 13 to 24.
  line_store_make(2, 1);
  robot_lines_read(1);
  EXPECT_EQ(line_row(0)[0].id, 13);
  EXPECT_EQ(line_row(2)[3].id, 24);
  EXPECT_EQ(line_id_counter, 24);
}

TEST_F(LinesFileTest, AFileForAnotherLapLayoutOrNoneIsIgnored) {
  const char* texts[] = {"", "ct03\n", "ct03 4\n1\n", "ct02 3\n", "lines 3\n"};
  for (const char* t : texts) {
    write(t + rows_text(3, 2).substr(7));
    robot_lines_read(2);
    EXPECT_EQ(lines_skill_loaded, 2) << "the skill counts as loaded whatever the file";
    EXPECT_EQ(held(0) + held(1) + held(2), 0) << t;
  }
  std::remove((folders.home + "filetrack/lines_amateur").c_str());
  robot_lines_read(1);
  EXPECT_EQ(lines_skill_loaded, 1);
  EXPECT_EQ(held(0), 0);
}

TEST_F(LinesFileTest, LinesPastTheFortyFifthAreReadAndDropped) {
  std::string text = "ct03 3\n50\n";
  for (int i = 0; i < 50; i++) text += line_text(2, "100 200 0 1000000 1000000 0 0 0", (float)i);
  // The five surplus lines of row 0 must be read through to reach this row count. The differing
  // sample counts 4, 5 and 6 show that the later rows are still read in step.
  text += "1\n" + line_text(4) + "2\n" + line_text(5) + line_text(6);
  write(text);
  robot_lines_read(1);
  EXPECT_EQ(held(0), 45);
  // Finding z 44 in the last slot shows that the first 45 lines are kept, in file order, not the
  // last 45.
  EXPECT_FLOAT_EQ(line_row(0)[44].samples[0].z, 44);
  EXPECT_EQ(held(1), 1);
  EXPECT_EQ(line_row(1)[0].count, 4);
  EXPECT_EQ(held(2), 2);
  EXPECT_EQ(line_row(2)[1].count, 6);
}

TEST_F(LinesFileTest, LongRunStatisticsAgeAndAreCapped) {
  // Two halvings bring 200000 tests under 65535; each sum becomes the new
  // count times its integer mean, which keeps it under the sum limit.
  std::string aged = "ct03 3\n3\n";
  // After the sample count come mid and end ticks, tests, best mid and end, sum mid and end, and
  // fails. Two halvings turn 10 fails into 2. The means use the old count: 200000007 / 200000 is
  // 1000 and 399800123 / 200000 is 1999.
  aged += line_text(2, "100 200 200000 90 180 200000007 399800123 10");
  // No tests to halve: only the fails age, the sums are capped.
  aged += line_text(2, "100 200 0 90 180 300000000 2000000000 1000000");
  // One halving is enough here: 70000 tests become 35000, and 65535 fails become 32767, rounded
  // down.
  aged += line_text(2, "100 200 70000 90 180 1 2 65535");
  aged += "0\n0\n";
  write(aged);
  robot_lines_read(1);
  const LineSlot* row = line_row(0);
  EXPECT_EQ(row[0].tests, 50000);
  EXPECT_EQ(row[0].fails, 2);
  EXPECT_EQ(row[0].sum_mid, 50000 * 1000);
  EXPECT_EQ(row[0].sum_end, 50000 * 1999);
  EXPECT_EQ(row[0].best_mid, 90);
  EXPECT_EQ(row[0].best_end, 180);
  EXPECT_EQ(row[1].tests, 0);
  EXPECT_EQ(row[1].fails, 1000000 >> 16);
  EXPECT_EQ(row[1].sum_mid, 100000000);
  EXPECT_EQ(row[1].sum_end, 100000000);
  EXPECT_EQ(row[2].tests, 35000);
  EXPECT_EQ(row[2].fails, 32767);
  EXPECT_EQ(row[2].sum_end, 0) << "35000 times the integer mean 0";
}

TEST_F(LinesFileTest, DamageEndsTheLoadingAndKeepsWhatCameBefore) {
  const struct {
    const char* what;
    std::string bad;
  } cases[] = {
      {"cut in a sample", "3 100 200 0 1000000 1000000 0 0 0\n[1 2 3] 4 5\n[1 2"},
      {"a sample that does not scan", "2 100 200 0 1000000 1000000 0 0 0\n[1 2 3] 4 5\n[1 x 3] 4 5\n"},
      {"statistics cut short", "2 100 200 0\n"},
      {"no samples at all", "0 100 200 0 1000000 1000000 0 0 0\n"},
      {"a count beyond a million", "1000001 100 200 0 1000000 1000000 0 0 0\n[1 2 3] 4 5\n"},
      {"a negative count", "-3 100 200 0 1000000 1000000 0 0 0\n"},
      {"a negative time", "1 100 -200 0 1000000 1000000 0 0 0\n[1 2 3] 4 5\n"},
      {"a negative statistic", "1 100 200 0 1000000 1000000 0 -5 0\n[1 2 3] 4 5\n"},
  };
  for (const auto& c : cases) {
    // The damaged line stands between good ones, and rows 1 and 2 are good too. Only slot 0 may
    // fill, which shows that reading does not pick up again after the damage.
    write("ct03 3\n3\n" + line_text(2) + c.bad + line_text(2) + "1\n" + line_text(2) + "1\n" + line_text(2));
    robot_lines_read(1);
    EXPECT_EQ(held(0), 1) << c.what;
    EXPECT_EQ(line_row(0)[0].count, 2) << c.what;
    EXPECT_EQ(line_row(0)[1].count, 0) << c.what;
    EXPECT_EQ(held(1) + held(2), 0) << c.what;
    // Empties the store so that the lines of one case are not counted in the next.
    line_store_clear();
  }
}

TEST_F(LinesFileTest, AHugeRowCountEndsAtTheFirstLineThatIsNotThere) {
  // Row 0 claims INT_MAX lines but holds one, so the load has to stop at the missing text, not at
  // the count.
  write("ct03 3\n2147483647\n" + line_text(2));
  robot_lines_read(1);
  EXPECT_EQ(held(0), 1);
  EXPECT_EQ(held(1) + held(2), 0);
}

TEST_F(LinesFileTest, ASampleNoGameWritesLeavesItsLineEmptyAndTheRestLoads) {
  // Coordinates may reach 1000000 either way, speed 1000 and lean about pi; each entry breaks one
  // of these limits. Unlike the damaged files, the text still scans, so only the line is lost.
  const char* samples[] = {"[1e40 0 0] 30 0", "[0 0 2000000] 30 0", "[0 0 0] 1001 0", "[0 0 0] -1001 0",
                           "[0 0 0] 30 3.2", "[0 -1e9 0] 30 0"};
  for (const char* bad : samples) {
    write(std::string("ct03 3\n2\n2 100 200 0 1000000 1000000 0 0 0\n[1 2 3] 4 5\n") + bad + "\n" + line_text(3) +
          "1\n" + line_text(2) + "0\n");
    robot_lines_read(1);
    // The refused line still uses up slot 0, and the good line after it goes to slot 1.
    EXPECT_EQ(line_row(0)[0].count, 0) << bad;
    EXPECT_EQ(line_row(0)[0].samples, nullptr) << bad;
    EXPECT_EQ(line_row(0)[0].id, 0) << bad;
    EXPECT_EQ(line_row(0)[1].count, 3) << bad;
    EXPECT_EQ(held(1), 1) << bad;
    line_store_clear();
  }
  // The edges of the ranges are still fine.
  write("ct03 3\n1\n1 100 200 0 1000000 1000000 0 0 0\n[1000000 -1000000 0] -1000 -3.14159\n0\n0\n");
  robot_lines_read(1);
  EXPECT_EQ(line_row(0)[0].count, 1);
}

TEST_F(LinesFileTest, ALineClaimingMoreSamplesThanItHoldsCostsOnlyWhatItHolds) {
  // With two samples present of the million claimed, the line is dropped whole and not kept with
  // the two.
  write("ct03 3\n1\n1000000 100 200 0 1000000 1000000 0 0 0\n[1 2 3] 4 5\n[1 2 3] 4 5\n");
  robot_lines_read(1);
  EXPECT_EQ(held(0), 0);
  EXPECT_EQ(held(1) + held(2), 0);
}

TEST_F(LinesFileTest, SavingWritesOnlyWithLearningOnAndReadsBackPacked) {
  // Three lines in each row, one of them tested.
  auto store_fill = [] {
    for (int r = 0; r < 3; r++)
      for (int i : {3, 7, 30})
        slot_fill(&line_row(r)[i], straight_samples(1.25f * i, 0.5f * r, 0.6f, 0.8f, 4 + i % 3, 7.5f, 31.5f),
                  120 + i, 400 + r);
    slot_stats(&line_row(1)[7], 6, 2, 2406, 722);
    line_row(1)[7].best_mid = 115;
  };
  store_fill();
  // Nothing has been read in this test, so the skill is set by hand; skill 1 makes the release
  // save to lines_amateur.
  lines_skill_loaded = 1;
  robot_lines_release();
  EXPECT_EQ(folders.read("filetrack/lines_amateur"), "") << "nothing without learning";
  EXPECT_EQ(held(0) + held(1) + held(2), 0) << "the release empties the store";

  // The first release emptied the slots, so the same lines are put in again.
  store_fill();
  app_state.line_learning = 1;
  robot_lines_release();
  std::string saved = folders.read("filetrack/lines_amateur");
  EXPECT_EQ(saved.substr(0, 10), "ct03 3\n3\n4");
  EXPECT_EQ(folders.read("filetrack/lines_amateur.new"), "") << "no temporary file is left";

  robot_lines_read(1);
  EXPECT_EQ(held(0), 3);
  const LineSlot& s = line_row(1)[1];  // slot 7 packed into slot 1
  EXPECT_EQ(s.count, 5);
  EXPECT_EQ(s.mid_ticks, 127);
  EXPECT_EQ(s.end_ticks, 401);
  EXPECT_EQ(s.tests, 6);
  EXPECT_EQ(s.fails, 2);
  EXPECT_EQ(s.sum_end, 2406);
  EXPECT_EQ(s.sum_mid, 722);
  EXPECT_EQ(s.best_mid, 115);
  // The fifth sample is four steps along: 8.75 + 0.6 * 7.5 * 4 = 26.75.
  EXPECT_FLOAT_EQ(s.samples[4].x, 1.25f * 7 + 0.6f * 7.5f * 4);
  EXPECT_FLOAT_EQ(s.samples[4].speed, 31.5f);
  EXPECT_EQ(line_row(2)[2].count, 4 + 30 % 3);
  EXPECT_EQ(line_row(2)[3].count, 0);
}

TEST_F(LinesFileTest, ASaveThatFailsPartWayLeavesTheOldFile) {
  write(rows_text(3, 1));
  std::string before = folders.read("filetrack/lines_amateur");
  // 45 lines of 60 samples make 2700 samples, far more text than 4 KB can hold.
  for (int i = 0; i < LINE_SLOTS; i++) slot_fill(&line_row(0)[i], straight_samples(0, i, 1, 0, 60, 1, 20));
  app_state.line_learning = 1;
  // Files may grow to 4 KB only: the save breaks off with a write error.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard limit
  // again.
  struct rlimit small = {4096, old_limit.rlim_max};
  // By default SIGXFSZ ends the process; when it is ignored, the write past the limit fails with
  // an error instead.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  robot_lines_save("@filetrack/lines_amateur");
  // The limit goes back before the handler, and before the checks, whose output may itself go to a
  // file.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(folders.read("filetrack/lines_amateur"), before);
  EXPECT_EQ(folders.read("filetrack/lines_amateur.new"), "");
}

TEST_F(LinesFileTest, TheFileNamesFollowTheSkill) {
  char buffer[64];
  EXPECT_STREQ(lines_file_name("quarnridge", 0, buffer, sizeof buffer), "@quarnridge/lines_novice");
  EXPECT_STREQ(lines_file_name("quarnridge", 1, buffer, sizeof buffer), "@quarnridge/lines_amateur");
  EXPECT_STREQ(lines_file_name("quarnridge", 2, buffer, sizeof buffer), "@quarnridge/lines_expert");
  EXPECT_EQ(lines_file_name("quarnridge", 3, buffer, sizeof buffer), nullptr);
  EXPECT_EQ(lines_file_name(nullptr, 0, buffer, sizeof buffer), nullptr);
  // The name needs 25 bytes with its terminator; a buffer of 10 gives a null pointer, not a
  // shortened name.
  EXPECT_EQ(lines_file_name("quarnridge", 0, buffer, 10), nullptr);
}

}  // namespace
