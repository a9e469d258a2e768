/*
 * Tests how an engine profile is built from text files: the settings in a ".braap" file, the names
 * tried to find one for a bike's look, and the sound tables it can point to. Each test puts its
 * files in a map in memory, then runs the setup or the search and looks at the profile, the names
 * tried and the console lines. A table that loads is kept and shared by name, while one that fails
 * is read again on the next request.
 */
#include "sound/sound_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sound/engine_synth.h"
#include "sound_fixture.h"

namespace {

struct BraapTest : SoundFileTest {
  TestSynth synth = synth_make();
  // Sets the synth up for a 450f bike whose look is "@bikes/test.png" with
  // this ".braap" text.
  const EngineProfile& braap(const std::string& text, const char* engine_class = "450f") {
    // Each call replaces the one file and sets up the same synth again. The returned reference
    // points into that synth, so a reference from an earlier call shows the newest profile; finish
    // checking one before asking for the next.
    file("@bikes/test.braap", text);
    engine_sound_setup_class(synth.get(), engine_class, "@bikes/test.png");
    return synth->profile;
  }
};

TEST_F(BraapTest, OnlyMinrpmLeavesASilentPipeAndTheBuiltInTable) {
  const EngineProfile& p = braap("minrpm 2000\n");
  EXPECT_EQ(p.minrpm, 2000);
  // The gains are zero rather than those of the built-in profile: once a file is found, the pipe
  // is heard only if the file describes it.
  for (int i = 0; i < 16; i++) EXPECT_EQ(p.tap_gains[i], 0) << i;
  EXPECT_EQ(p.table, &engine_profiles_builtin()->four_stroke_table);
  EXPECT_EQ(p.bias_count, 1);
  EXPECT_EQ(p.bias[0], 0);
  EXPECT_EQ(p.scale_count, 1);
  EXPECT_EQ(p.scale[0], 1);
  EXPECT_EQ(p.lowtorque, -2.5f);
  const EngineProfile& two = braap("minrpm 2000\n", "125");
  // The class still picks the fallback table when the file names none: "450f" gets the four-stroke
  // one and "125" the two-stroke one.
  EXPECT_EQ(two.table, &engine_profiles_builtin()->two_stroke_table);
}

TEST_F(BraapTest, APipeLineWithOnlyALengthKeepsTheOtherDefaults) {
  EngineProfile expected = engine_profiles_builtin()->four_stroke_profile;
  // The expected taps come from the same function with every argument written out, which pins the
  // values a bare "pipe 3" must fill in. This is a separate copy, so it stays valid when the
  // second setup overwrites the profile.
  engine_pipe_taps(&expected, 3, 0.9182072f, -0.85f, 0, 15);
  const EngineProfile& p = braap("pipe 3\n");
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(p.tap_offsets[i], expected.tap_offsets[i]) << i;
    EXPECT_EQ(p.tap_gains[i], expected.tap_gains[i]) << i;
  }
  // Later pipe lines change only their own taps.
  const EngineProfile& two = braap("pipe 3\npipe 2 0 1 4 2\n");
  EXPECT_EQ(two.tap_gains[4], 1);
  EXPECT_EQ(two.tap_offsets[4], 32768 - 154);
  EXPECT_EQ(two.tap_gains[5], expected.tap_gains[5]);
}

// A keyword counts only as the whole first word of a line, so "scale 2" after a bias list and
// "biased 5" change nothing. A list ends at the first word that is not a finite number: "bias 10
// 20 word 30" gives 10 and 20, and "bias 1 1e999 3" gives just 1. A later list replaces the
// earlier one whole, and an empty one leaves the default.
TEST_F(BraapTest, LinesAndTheirForms) {
  struct Case {
    const char* text;
    // A single value that is missing, not a number or not finite leaves the setting as it was, and
    // words after a good value are ignored, as in "minrpm 1300 extra".
    float minrpm, lowtorque, hightorque;
    std::vector<float> bias, scale;
  } cases[] = {
      {"bias 10 20 word 30\n", 1000, -2.5f, 2.5f, {10, 20}, {1}},
      {"  bias 1.5\tscale 2\n", 1000, -2.5f, 2.5f, {1.5f}, {1}},
      {"bias\nscale\n", 1000, -2.5f, 2.5f, {0}, {1}},
      {"biased 5\nscales 3\n", 1000, -2.5f, 2.5f, {0}, {1}},
      {"bias 1 2\nbias 3\n", 1000, -2.5f, 2.5f, {3}, {1}},
      {"bias 1 1e999 3\nscale 0.5 -0.5\n", 1000, -2.5f, 2.5f, {1}, {0.5f, -0.5f}},
      {"minrpm 1500 # minrpm 3000\n# lowtorque 9\nhightorque 4\n", 1500, -2.5f, 4, {0}, {1}},
      {"minrpm 1e999\nlowtorque nan\nhightorque x\nminrpm\n", 1000, -2.5f, 2.5f, {0}, {1}},
      {"lowtorque -1\r\nhightorque 7\r\n", 1000, -1, 7, {0}, {1}},
      {"minrpm 1200\nminrpm 1300 extra\n", 1300, -2.5f, 2.5f, {0}, {1}},
      {"soundtable\nunknown 5\n\n", 1000, -2.5f, 2.5f, {0}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const EngineProfile& p = braap(c.text);
    EXPECT_EQ(p.minrpm, c.minrpm);
    EXPECT_EQ(p.lowtorque, c.lowtorque);
    EXPECT_EQ(p.hightorque, c.hightorque);
    EXPECT_EQ(std::vector<float>(p.bias, p.bias + p.bias_count), c.bias);
    EXPECT_EQ(std::vector<float>(p.scale, p.scale + p.scale_count), c.scale);
  }
}

TEST_F(BraapTest, BrokenPipeNumbersLeaveTheTapsAlone) {
  // One bad number drops the whole line, so the valid length 2 in the first line has no effect
  // either.
  const EngineProfile& p = braap("pipe 2 1e999\npipe 1e999\n");
  for (int i = 0; i < 16; i++) EXPECT_EQ(p.tap_gains[i], 0) << i;
}

TEST_F(BraapTest, TheRestOfALongLineIsNotANewLine) {
  // The comment line is 2 + 1100 + 12 = 1114 bytes. Its tail must stay part of the comment, and
  // reading must resume after the line feed, at lowtorque.
  std::string text = "# " + std::string(1100, 'x') + " minrpm 7000\nlowtorque -1\n";
  const EngineProfile& p = braap(text);
  EXPECT_EQ(p.minrpm, 1000);
  EXPECT_EQ(p.lowtorque, -1);
  // A line of exactly 1022 bytes and its line feed is whole.
  std::string exact = "minrpm 4000" + std::string(1011, ' ') + "\nhightorque 3\n";
  const EngineProfile& q = braap(exact);
  EXPECT_EQ(q.minrpm, 4000);
  EXPECT_EQ(q.hightorque, 3);
}

TEST_F(BraapTest, ListsStopAtAHundred) {
  std::string line = "scale";
  for (int i = 0; i < 120; i++) line += " " + std::to_string(i + 1);
  const EngineProfile& p = braap(line + "\n");
  // Numbers past the hundredth are dropped without rejecting the list, so the last one kept is 100
  // and not 120.
  ASSERT_EQ(p.scale_count, 100);
  EXPECT_EQ(p.scale[99], 100);
}

// ---- the name search ----

struct NameCase {
  // Null stands for a bike without a look.
  const char* look;
  const char* engine_class;
  std::vector<std::string> tried;
};

// The extension is replaced first, then the name is cut at its last dash again and again, and the
// class default comes last. Dots and dashes in the folder part do not count, so "@my-bikes/kx.png"
// is never cut to "@my". A look that is null, lacks the "@", or holds ".." or a backslash goes
// straight to the default, and class 999 has no default to try.
TEST_F(SoundFileTest, SoundFileNamesFromTheLook) {
  NameCase cases[] = {
      {"@a/b-c-d.png", "450f", {"@a/b-c-d.braap", "@a/b-c.braap", "@a/b.braap", "@default450f.braap"}},
      {"@my-bikes/kx.png", "250", {"@my-bikes/kx.braap", "@default250.braap"}},
      {"@a.b/crf", "250f", {"@a.b/crf.braap", "@default250f.braap"}},
      {"@x-y", "125", {"@x-y.braap", "@x.braap", "@default125.braap"}},
      {"@pw.tar.png", "50", {"@pw.tar.braap", "@default50.braap"}},
      {nullptr, "450f", {"@default450f.braap"}},
      {"crf450.png", "450f", {"@default450f.braap"}},
      {"@../crf450.png", "450f", {"@default450f.braap"}},
      {"@a\\b.png", "450f", {"@default450f.braap"}},
      {"@kx-red.png", "999", {"@kx-red.braap", "@kx.braap"}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.look ? c.look : "(none)");
    memory.tried.clear();
    // No file exists here, so the search runs to its end and records every candidate.
    EXPECT_EQ(engine_sound_file_find(c.look, c.engine_class), nullptr);
    EXPECT_EQ(memory.tried, c.tried);
  }
}

TEST_F(SoundFileTest, TheFirstNameThatOpensIsTaken) {
  file("@a/b-c.braap", "minrpm 1\n");
  file("@a/b.braap", "minrpm 2\n");
  Stream* s = engine_sound_file_find("@a/b-c-d.png", "450f");
  ASSERT_NE(s, nullptr);
  stream_close(s);
  // "@a/b.braap" exists too but is not tried, because the search stops at the first name that
  // opens.
  EXPECT_EQ(memory.tried, (std::vector<std::string>{"@a/b-c-d.braap", "@a/b-c.braap"}));
  // A long look name needs no fixed buffer.
  std::string look = "@" + std::string(5000, 'k') + "-red.png";
  memory.tried.clear();
  EXPECT_EQ(engine_sound_file_find(look.c_str(), "450f"), nullptr);
  ASSERT_EQ(memory.tried.size(), 3u);
  EXPECT_EQ(memory.tried[1], "@" + std::string(5000, 'k') + ".braap");
}

// ---- sound tables ----

struct TableTest : BraapTest {
  void SetUp() override {
    // The base setup must run first: it installs the file hook and empties the caches.
    BraapTest::SetUp();
    file("@s/a.raw", raw_samples({0, 16384, -32768, 32767, -1, 1, 100, -100}));
    file("@s/b.raw", raw_samples({1000, 2000, 3000, 4000}));
  }
};

TEST_F(TableTest, ATableWithItsKeysSamplesAndRemaps) {
  // The header gives rows and columns, then come the row keys, the column keys and one entry per
  // cell, row by row. An entry is a cycle count, a sample file and a remap list closed by -1. Only
  // -1 closes it: the -5 in the third cell is an ordinary entry.
  file("@t.table",
       "SOUNDTABLE 2 3\n"
       "1500 6000\n"
       "0 0.5 1\n"
       "4 @s/a.raw 3 7 -1\n"
       "2 @s/b.raw -1\n"
       "0.5 @s/a.raw -5 2 -1\n"
       "1 @s/b.raw -1\n"
       "-3 @s/b.raw 0 -1\n"
       "2.9 @s/a.raw 1 1 0 -1\n");
  const SoundTable* t = sound_table_get("@t.table");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "@t.table");
  ASSERT_EQ(t->rows, 2);
  ASSERT_EQ(t->columns, 3);
  const float keys[2] = {1500, 6000}, loads[3] = {0, 0.5f, 1};
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(t->cells[r * 3 + c].row_key, keys[r]);
      EXPECT_EQ(t->cells[r * 3 + c].column_key, loads[c]);
    }
  const SoundCell& first = t->cells[0];
  ASSERT_EQ(first.sample_count, 8);
  // Samples are divided by 32768, so -32768 becomes exactly -1 while 32767 stays just below 1.
  const float expected[8] = {0, 0.5f, -1, 32767.0f / 32768, -1.0f / 32768, 1.0f / 32768, 100.0f / 32768,
                             -100.0f / 32768};
  for (int i = 0; i < 8; i++) EXPECT_EQ(first.samples[i], expected[i]) << i;
  EXPECT_EQ(first.cycles, 4);
  ASSERT_EQ(first.remap_count, 2);
  EXPECT_EQ(first.remap[0], 3);
  EXPECT_EQ(first.remap[1], 3);  // 7 mod 4
  // A list holding only the closing -1 leaves no remap array, so readers must allow for null.
  EXPECT_EQ(t->cells[1].remap, nullptr);
  EXPECT_EQ(t->cells[1].cycles, 2);
  // Fewer than one cycle becomes one; every entry lands in 0..cycles - 1.
  EXPECT_EQ(t->cells[2].cycles, 1);
  ASSERT_EQ(t->cells[2].remap_count, 2);
  EXPECT_EQ(t->cells[2].remap[0], 0);
  EXPECT_EQ(t->cells[4].cycles, 1);
  // The fraction is cut off, not rounded: 2.9 becomes 2.
  EXPECT_EQ(t->cells[5].cycles, 2);
  EXPECT_EQ((std::vector<int>(t->cells[5].remap, t->cells[5].remap + 3)), (std::vector<int>{1, 1, 0}));
  // Cells naming one file share its samples, read once.
  EXPECT_EQ(t->cells[2].samples, first.samples);
  EXPECT_EQ(std::count(memory.tried.begin(), memory.tried.end(), "@s/a.raw"), 1);
  EXPECT_TRUE(printed().empty());
}

TEST_F(TableTest, RemapOfFourCyclesInAProfile) {
  // Line breaks carry no meaning in a table; the whole of it may stand on one line without a final
  // line feed.
  file("@t.table", "SOUNDTABLE 1 1 0 0 4 @s/a.raw 3 7 -1");
  const EngineProfile& p = braap("soundtable   @t.table  \t\n");
  ASSERT_STREQ(p.table->name, "@t.table");
  EXPECT_EQ((std::vector<int>(p.table->cells[0].remap, p.table->cells[0].remap + 2)), (std::vector<int>{3, 3}));
  // The voices start on the table's first cell.
  for (const EngineVoice& v : synth->voices) EXPECT_EQ(v.samples, p.table->cells[0].samples);
}

TEST_F(TableTest, TablesThatCannotBeHad) {
  struct Case {
    const char* what;
    const char* text;
    // Only the lines about a single cell, led by its row and column; the closing line about the
    // table itself is added in the loop. Faults in the header or the keys have no cell to name, so
    // their lists are empty.
    std::vector<std::string> messages;
  } cases[] = {
      {"no header", "SOUNDTABLES 1 1\n", {}},
      {"one number in the header", "SOUNDTABLE 1\n", {}},
      {"no rows", "SOUNDTABLE 0 1\n", {}},
      {"negative columns", "SOUNDTABLE 1 -2\n", {}},
      {"too many cells", "SOUNDTABLE 300 300\n", {}},
      {"a count that overflows", "SOUNDTABLE 2147483647 2147483647\n", {}},
      {"a missing row key", "SOUNDTABLE 2 1 1000\n", {}},
      {"a row key that is not finite", "SOUNDTABLE 1 1 1e999 0 1 @s/a.raw -1\n", {}},
      {"a missing load key", "SOUNDTABLE 1 2 1000 0 x\n", {}},
      {"a missing cell", "SOUNDTABLE 1 2 1000 0 1 1 @s/a.raw -1\n", {"(0, 1) Error reading ''"}},
      {"a missing sample file", "SOUNDTABLE 1 2 0 0 1 1 @s/a.raw -1 1 @s/none.raw -1\n",
       {"(0, 1) Error reading '@s/none.raw'"}},
      {"a sample name outside the data", "SOUNDTABLE 1 1 0 0 1 ../s/a.raw -1\n", {"(0, 0) Error reading '../s/a.raw'"}},
      {"a cycle count that is not finite", "SOUNDTABLE 1 1 0 0 1e999 @s/a.raw -1\n",
       {"(0, 0) Error reading '@s/a.raw'"}},
      {"a bad remap entry", "SOUNDTABLE 2 1 0 1 0 1 @s/a.raw -1 2 @s/b.raw 1 x -1\n", {"(1, 0) Bad remap entry"}},
      {"a remap list that never ends", "SOUNDTABLE 1 1 0 0 1 @s/a.raw 0 0", {"(0, 0) Bad remap entry"}},
      {"a sample file of one byte", "SOUNDTABLE 1 1 0 0 1 @s/odd.raw -1\n", {"(0, 0) Error reading '@s/odd.raw'"}},
      {"a sample file beyond the phase's reach", "SOUNDTABLE 1 1 0 0 1 @s/huge.raw -1\n",
       {"(0, 0) Error reading '@s/huge.raw'"}},
  };
  file("@s/odd.raw", "x");
  // Two bytes a sample, plus one sample more than the limit; size_t keeps the product from being
  // worked out in a narrower type.
  file("@s/huge.raw", std::string(size_t{SOUND_SAMPLES_MAX} * 2 + 2, '\0'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console_clear();
    // The same name serves every case, which works only because a failed table is not remembered.
    file("@bad.table", c.text);
    const EngineProfile& p = braap("soundtable @bad.table\n");
    EXPECT_EQ(p.table, &engine_profiles_builtin()->four_stroke_table);
    std::vector<std::string> messages = c.messages;
    messages.push_back("Error reading '@bad.table'");
    EXPECT_EQ(printed(), messages);
  }
  // A table whose own name is not a data name is not looked for.
  console_clear();
  memory.tried.clear();
  // The file does exist, so the error below comes from the name without "@" and not from a missing
  // file.
  file("bad.table", "SOUNDTABLE 1 1 0 0 1 @s/a.raw -1\n");
  braap("soundtable bad.table\n");
  EXPECT_EQ(std::count(memory.tried.begin(), memory.tried.end(), "bad.table"), 0);
  EXPECT_EQ(printed(), std::vector<std::string>{"Error reading 'bad.table'"});
}

TEST_F(TableTest, AFailedTableKeepsTheOneBefore) {
  file("@good.table", "SOUNDTABLE 1 1 0 0 1 @s/a.raw -1\n");
  file("@bad.table", "SOUNDTABLE 1 1 0 0 1 @s/none.raw -1\n");
  // The second table fails on a cell and the third cannot be opened; neither may clear the pointer
  // set by the first.
  const EngineProfile& p = braap("soundtable @good.table\nsoundtable @bad.table\nsoundtable @nothing\n");
  ASSERT_NE(p.table, nullptr);
  EXPECT_STREQ(p.table->name, "@good.table");
  EXPECT_EQ(printed(), (std::vector<std::string>{"(0, 0) Error reading '@s/none.raw'", "Error reading '@bad.table'",
                                                 "Error reading '@nothing'"}));
}

TEST_F(TableTest, TwoBikesShareOneTable) {
  file("@t.table", "SOUNDTABLE 1 2 0 0 1 1 @s/a.raw -1 2 @s/b.raw -1\n");
  file("@a.braap", "soundtable @t.table\nminrpm 1500\n");
  file("@b.braap", "soundtable @t.table\n");
  TestSynth second = synth_make();
  engine_sound_setup_class(synth.get(), "250f", "@a.png");
  engine_sound_setup_class(second.get(), "125", "@b.png");
  // Equal pointers mean one table in memory, so nothing may change it for one bike alone; minrpm
  // and the cycles per revolution belong to each profile.
  EXPECT_EQ(synth->profile.table, second->profile.table);
  EXPECT_EQ(std::count(memory.tried.begin(), memory.tried.end(), "@t.table"), 1);
  EXPECT_EQ(synth->profile.minrpm, 1500);
  EXPECT_EQ(second->profile.minrpm, 1000);
  EXPECT_EQ(second->profile.cycles_per_revolution, 1.0f);
}

}  // namespace
