// The race overlay and the title screen drawn headless.
#include "ui/overlay.h"

#include <cstdio>
#include <string>

#include "app/frame_timing.h"
#include "core/main_loop.h"
#include "core/run_options.h"
#include "files/util.h"
#include "gfx/stats.h"
#include "net/client.h"
#include "platform/log.h"
#include "support/testing.h"
#include "ui/hud_fixture.h"

namespace {

// Draws the race overlay and the title screen into recordings and checks their texts, places and
// colours. finished_race() builds one race from gate times in ticks, 128 to the second, and the
// tables, gaps and penalties are worked out from it. lines_of() drops the shadows, so that an
// index counts the lines a player reads. The overlay reads global switches, timers and counters,
// which the fixture puts back after each test.
struct OverlayTest : HudTest {
  void TearDown() override {
    draw_fps = draw_time = 0;
    draw_ping = 1;
    run_options.show_render_stats = 0;
    render_maxima_reset();
    net_client.online = 0;
    net_client.slot = NET_NO_SLOT;
    console_clear();
    main_loop.dab_latch = 0;
    frame_timing.frame_time_max = 0, frame_timing.frame_time_min = 1;
    HudTest::TearDown();
  }
  // A finished three-rider race: 7 won, 23 second a lap behind at the end, 5 last.
  void finished_race() {
    // The riders take slots 0, 1 and 2; the strings are their numbers, which the tables show.
    Rider* a = rider(0, "7");
    Rider* b = rider(1, "23");
    Rider* c = rider(2, "5");
    // A lap is two gates, so six gates make three laps. The winner's last lap runs from 8000 to
    // 11600, 3600 ticks or 28.125 s, and is the best one.
    gates(a, {2000, 4000, 6000, 8000, 10000, 11600});
    gates(b, {2200, 4200, 6200, 8200, 10200, 12000});
    // Four gates are two laps, and this rider is never marked finished.
    gates(c, {2400, 4400, 6400, 8200});
    classify({0, 1, 2});
    a->finished = b->finished = 1;
  }
};

// The lines the overlay drew, shadows left out, with where each starts.
std::vector<const HudRecording::Text*> lines_of(const HudRecording& rec) {
  // The pointers lead into rec.texts, so they hold only while that recording lives and gains no
  // more texts.
  std::vector<const HudRecording::Text*> out;
  for (size_t i = 0; i < rec.texts.size(); i++)
    if (!rec.is_shadow(i)) out.push_back(&rec.texts[i]);
  return out;
}

TEST_F(OverlayTest, TheResultsTableOnceTheLeaderHasFinished) {
  finished_race();
  app_state.watched_slot = 1;
  HudRecording rec;
  hud_overlay(1);
  ASSERT_TRUE(rec.balanced());
  auto lines = lines_of(rec);
  std::vector<std::string> texts;
  for (auto* t : lines) texts.push_back(t->text);
  // The title, six headings, then the two finished riders' six columns.
  ASSERT_EQ(texts.size(), 1u + 6 + 12) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0], "UnofficialResults");
  EXPECT_EQ(texts[1], "Pos.");
  EXPECT_EQ(texts[6], "BLap");
  const char* first[6] = {"1", "7", "L3", "0.000", "0:28.125", "(3)"};
  // The gap is 12000 - 11600 = 400 ticks, 3.125 s. The best lap is 3800 ticks, 29.6875 s, and the
  // last digit is cut off, not rounded.
  const char* second[6] = {"2", "23", "L3", "3.125", "0:29.687", "(3)"};
  for (int k = 0; k < 6; k++) {
    EXPECT_EQ(texts[7 + k], first[k]) << k;
    EXPECT_EQ(texts[13 + k], second[k]) << k;
  }
  // The watched slot's row in white, the other grey; the second row striped.
  EXPECT_EQ(lines[13]->colour[0], 1);
  EXPECT_EQ(lines[7]->colour[0], 0.75f);
  int stripes = 0;
  for (const auto& r : rec.rects)
    if (r.colour[0] == 1 && r.colour[3] == 0.25f) stripes++;
  EXPECT_EQ(stripes, 1);
  // Columns end where they should: the position at 1.5, the best lap's number at 19 (+0.25).
  float line = 2 * view_half_height / 50;
  // Index 12 is the first rider's "(3)": three characters, each half a line wide, are added to its
  // start to find where it ends.
  EXPECT_NEAR(lines[12]->origin.x + 3 * 0.5f * line, -view_half_width + 19.25f * line, 1e-4);

  // The leader not finished: no table.
  race_state.riders[0]->finished = 0;
  race_state.riders[0]->gates_passed = 5;  // and not past any final gate
  HudRecording none;
  hud_overlay(1);
  EXPECT_TRUE(none.texts.empty());
}

TEST_F(OverlayTest, TheFinalTableAddsTheRaceTimeAndThePenalties) {
  finished_race();
  race_state.results_final = 1;
  // The race time counts from the drop: 11600 - 100 = 11500 ticks, which is 1:29.843.
  race_state.drop_tick = 100;
  // 23 was classified a lap short and 2.5 s later than its own last gate.
  race_state.final_table[1].gates_passed = 4;
  // The penalty is the table's tick less the rider's own last gate: 320 ticks are 2.5 s.
  race_state.final_table[1].last_gate_tick = 12000 + 320;
  char line[256];
  ASSERT_EQ(overlay_penalty_line(1, line, sizeof line), 1);
  EXPECT_STREQ(line, " 23 penalized 1 lap 2.50 seconds for cutting track");
  EXPECT_EQ(overlay_penalty_line(0, line, sizeof line), 0);
  // The rider passed six gates, so two in the table are four short, or two laps; the four above
  // were one lap.
  race_state.final_table[1].gates_passed = 2;
  overlay_penalty_line(1, line, sizeof line);
  EXPECT_STREQ(line, " 23 penalized 2 laps 2.50 seconds for cutting track");
  race_state.final_table[1].gates_passed = 6;
  overlay_penalty_line(1, line, sizeof line);
  EXPECT_STREQ(line, " 23 penalized 2.50 seconds for cutting track");

  HudRecording rec;
  hud_overlay(0);
  std::vector<std::string> texts = rec.visible_texts();
  EXPECT_EQ(texts[0], "FinalResults");
  // Every entry is listed once the results are final, the unfinished 5 too.
  int rows = 0;
  // Counts rows by their last column, the number of the best lap, which each row has once.
  for (const auto& t : texts) rows += t == "(3)" || t == "(2)" || t == "(0)";
  EXPECT_EQ(rows, 3);
  EXPECT_NE(rec.text_starting("TotalRaceTime:1:29.843"), nullptr);
  const HudRecording::Text* penalty = rec.text_starting("23penalized");
  ASSERT_NE(penalty, nullptr);
  EXPECT_EQ(penalty->colour[0], 1);
  EXPECT_EQ(penalty->colour[1], 0);
}

TEST_F(OverlayTest, StatusLinesStandInTheirOrderAndMoveBesideTheTable) {
  draw_fps = draw_time = draw_ping = 1;
  // The rate comes from the longest frame, so 1/64 s reads as 64.
  frame_timing.frame_time_max = 1.0 / 64;
  race_state.tick = 50, race_state.drop_tick = 640;
  net_client.online = 1;
  net_client.slot = 3;
  net_client.riders[3].ping_ticks = 16;
  // The server is 64 ticks ahead of this race, which gives the 500 ms offset; the ping's 16 ticks
  // give 125 ms.
  net_client.server_tick = 50 + 64;
  HudRecording rec;
  hud_overlay(0);
  auto lines = lines_of(rec);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->text, "FPS-64");
  EXPECT_EQ(lines[1]->text, "Time-0:00.0") << "before the drop: zero";
  EXPECT_EQ(lines[2]->text, "Ping-125ms(500msoffset)");
  float line = 2 * view_half_height / 50;
  EXPECT_NEAR(lines[0]->origin.x, -view_half_width, 1e-5) << "at the window's left edge";
  EXPECT_NEAR(lines[0]->origin.y, view_half_height - line, 1e-5) << "on the top line";
  EXPECT_NEAR(lines[1]->origin.y, view_half_height - 2 * line, 1e-5);
  // Drawing the rate starts a new measurement: 0 and 1 are the values from which the next longest
  // and shortest frames are found.
  EXPECT_EQ(frame_timing.frame_time_max, 0) << "read and reset";
  EXPECT_EQ(frame_timing.frame_time_min, 1);

  // Off-line or without a slot: no ping line.
  net_client.slot = NET_NO_SLOT;
  HudRecording offline;
  hud_overlay(0);
  EXPECT_EQ(lines_of(offline).size(), 2u);

  finished_race();
  // 20000 - 640 = 19360 ticks since the drop are 151.25 s, shown as 2:31.2.
  race_state.tick = 20000;
  HudRecording beside;
  hud_overlay(0);
  const HudRecording::Text* fps = beside.text_starting("FPS-");
  ASSERT_NE(fps, nullptr);
  // The table's last column ends at 19.25 lines, so the status lines start just right of it.
  EXPECT_NEAR(fps->origin.x, -view_half_width + 19.5f * line, 1e-5);
  const HudRecording::Text* time = beside.text_starting("Time-");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->text, "Time-2:31.2");
}

TEST_F(OverlayTest, FrameRatesRenderStatisticsDabbingAndTheConsoleLines) {
  const struct {
    double longest;
    int fps;
  } rates[] = {{0, 0}, {0.5, 2}, {1.0 / 60, 60}, {1e-300, 1000000}, {-1, 0}};
  // The rate is one over the longest frame. Zero and negative times give 0, and a tiny one is held
  // at 1000000 so that the result fits an int.
  for (const auto& r : rates) EXPECT_EQ(overlay_fps(r.longest), r.fps) << r.longest;

  run_options.show_render_stats = 1;
  render_stats = {};
  render_stats.ground_polygons = 500;
  render_stats.shader_changes = 3;
  HudRecording first;
  // This drawing is needed for its effect: it records 500 as the maximum, which the next one still
  // shows although the count has fallen to 200.
  hud_overlay(0);
  render_stats.ground_polygons = 200;
  HudRecording second;
  hud_overlay(0);
  EXPECT_NE(second.text_starting("Groundpolygons-200max=500"), nullptr);
  EXPECT_NE(second.text_starting("ShaderChanges-3max=3"), nullptr);
  EXPECT_EQ(lines_of(second).size(), 6u);
  render_maxima_reset();
  HudRecording zeroed;
  hud_overlay(0);
  EXPECT_NE(zeroed.text_starting("Groundpolygons-200max=200"), nullptr);
  run_options.show_render_stats = 0;
  render_stats = {};

  sticky_dab_choice.selected = 1;
  main_loop.dab_latch = 1;
  HudRecording dab;
  hud_overlay(0);
  EXPECT_NE(dab.text_starting("Dabbing!"), nullptr);
  // The latch is still set, so the message depends on the sticky choice as well.
  sticky_dab_choice.selected = 0;
  HudRecording no_dab;
  hud_overlay(0);
  EXPECT_TRUE(no_dab.texts.empty());

  const struct {
    int next, shown;
    std::vector<int> indexes;
  } rings[] = {{1, 3, {998, 999, 0}}, {10, 2, {8, 9}}, {0, 0, {}}, {5, -4, {}}, {0, 1000, {}}};
  // The ring has 1000 lines and next is where the next one goes, so the oldest shown is next -
  // shown, wrapped round: 1 - 3 gives 998, then 999 and 0. A negative count shows nothing.
  for (const auto& r : rings) {
    int n = overlay_console_count(r.shown);
    if (r.shown == 1000) {
      EXPECT_EQ(n, 1000);
      EXPECT_EQ(overlay_console_index(r.next, n, 0), 0);
      EXPECT_EQ(overlay_console_index(r.next, n, 999), 999);
      continue;
    }
    ASSERT_EQ(n, int(r.indexes.size()));
    for (int i = 0; i < n; i++) EXPECT_EQ(overlay_console_index(r.next, n, i), r.indexes[i]);
  }
  EXPECT_EQ(overlay_console_count(5000), 1000) << "never more than the ring";
  console_clear();
  snprintf(console_ring.lines[998], CONSOLE_LINE_SIZE, "older");
  snprintf(console_ring.lines[999], CONSOLE_LINE_SIZE, "old");
  snprintf(console_ring.lines[0], CONSOLE_LINE_SIZE, "new");
  console_ring.next = 1, console_ring.shown = 3;
  HudRecording console;
  hud_overlay(0);
  EXPECT_EQ(console.visible_texts(), (std::vector<std::string>{"older", "old", "new"}));
}

TEST_F(OverlayTest, TheTitleScreenCoversTheWindowAtTwoToOne) {
  TempFolder folder;
  std::string log = folder.file("log.txt");
  EnvGuard logfile{"ZENT_LOGFILE", log.c_str()};
  zent_log_reset_for_test();
  const struct {
    float w, h;
    float x0, y0, x1, y1;
  } windows[] = {{4.0f / 3, 1, -2, 1, 2, -1}, {3, 1, -3, 1.5f, 3, -1.5f}, {2, 1, -2, 1, 2, -1}};
  // The picture keeps two to one and grows until it covers the window, overflowing on one side
  // pair. At 4/3 by 1 the height decides and x runs to 2; at 3 by 1 the width decides and y runs
  // to 1.5.
  for (const auto& w : windows) {
    view_half_width = w.w, view_half_height = w.h;
    HudRecording rec;
    splash_draw("");
    ASSERT_TRUE(rec.balanced());
    EXPECT_EQ(rec.flat_states, 1);
    ASSERT_FALSE(rec.rects.empty());
    EXPECT_EQ(rec.rects[0].blended, 0) << "opaque black under it";
    EXPECT_EQ(rec.rects[0].colour[3], 1);
    auto title = rec.textured(TITLE);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0]->flags, HUD_DECAL);
    // Point 0 is the upper left corner and point 2 the lower right.
    EXPECT_FLOAT_EQ(title[0]->points[0].x, w.x0);
    EXPECT_FLOAT_EQ(title[0]->points[0].y, w.y0);
    EXPECT_FLOAT_EQ(title[0]->points[2].x, w.x1);
    EXPECT_FLOAT_EQ(title[0]->points[2].y, w.y1);
    EXPECT_EQ(title[0]->vertices[0].v, 0) << "the image's top at the upper edge";
    // The stamp ends at the bottom-right corner, a line 1/32 of the height.
    const HudRecording::Text* stamp = rec.texts.empty() ? nullptr : &rec.texts.back();
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->text, "2016-01-17-1289snapshot");
    EXPECT_NEAR(stamp->origin.y, -w.h, 1e-5);
    EXPECT_NEAR(stamp->height, 2 * w.h / 32, 1e-5);
  }
  HudRecording rec;
  splash_draw("Loading %s %n");
  EXPECT_NE(rec.text_starting("Loading%s%n"), nullptr);
  // The log is closed before it is read, so that buffered text has reached the file.
  zent_log_close();
  EXPECT_NE(file_read_all(log).find("Loading %s %n\n"), std::string::npos) << "the message is data, not a format";
  zent_log_reset_for_test();
}

}  // namespace
