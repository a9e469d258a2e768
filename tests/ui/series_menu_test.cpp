// The points-series screens: the paged list, the standings table and its
// cells, and the start of the next event with its gate picks.
#include "ui/series_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/loop_hooks.h"
#include "core/app_state.h"
#include "core/race_state.h"
#include "files/util.h"
#include "gui_recorder.h"
#include "platform/vector.h"
#include "race/ghosting.h"
#include "race/series.h"
#include "render/projection.h"
#include "ui/bindings.h"
#include "ui/menu_state.h"
#include "ui/menus.h"
#include "ui/settings.h"
#include "ui/widgets.h"

namespace {

enum : ZentEventCode { UP = 0x1301, DOWN = 0x1302, ENTER = 0x1303, CLICK = 0x1304 };

struct Restart {
  std::vector<int> lineup;
  int play_demo, record_demo, duration, laps, skill;
};
std::vector<Restart> restarts;
int disconnects = 0;

int restart_record(const int* lineup, int play_demo, int record_demo, int duration, int laps, int skill) {
  restarts.push_back({std::vector<int>(lineup, lineup + RACE_SLOTS), play_demo, record_demo, duration, laps, skill});
  return 1;
}

struct SeriesMenuTest : ::testing::Test {
  LoopHooks saved_hooks = loop_hooks;
  ZentEventCode saved_keys[MENU_KEY_COUNT];

  void SetUp() override {
    memcpy(saved_keys, menu_key_codes, sizeof saved_keys);
    menu_key_codes[MENU_KEY_UP] = UP;
    menu_key_codes[MENU_KEY_DOWN] = DOWN;
    menu_key_codes[MENU_KEY_ENTER] = ENTER;
    menu_key_codes[MENU_KEY_CURSOR_LEFT] = CLICK;
    loop_hooks.race_restart = restart_record;
    loop_hooks.net_disconnect = [] { disconnects++; };
    restarts.clear();
    disconnects = 0;
    series_unload_all();
    zent_vector_init(&series_state.list, int(sizeof(Series)));
    menu_state = MenuState();
  }
  void TearDown() override {
    series_unload_all();
    loop_hooks = saved_hooks;
    memcpy(menu_key_codes, saved_keys, sizeof saved_keys);
    menu_state = MenuState();
    settings_reset_defaults();
  }

  // A series of robots numbered 100, 101, ... and events on track 0, each
  // ending a round when its index is in round_ends.
  static Series* add_series(int robots, int events, std::vector<int> round_ends = {}, const char* title = "Cup") {
    Series s = {};
    s.title = string_intern(title);
    s.standings_name = string_intern("@test_standings");
    s.robot_count = robots;
    s.robot_skill = SKILL_AMATEUR;
    for (int k = 0; k < robots; k++) s.robot_numbers[k] = 100 + k;
    s.event_count = events;
    s.events = static_cast<SeriesEvent*>(calloc(events ? events : 1, sizeof(SeriesEvent)));
    for (int e = 0; e < events; e++) {
      SeriesEvent& ev = s.events[e];
      ev.name = string_intern(("Moto " + std::to_string(e + 1)).c_str());
      ev.race_minutes = 3;
      ev.extra_laps = 2;
      for (int i = 0; i < 40; i++) ev.moto_points[i] = 40 - i;
    }
    for (int e : round_ends)
      for (int i = 0; i < 40; i++) s.events[e].round_points[i] = 100 - 2 * i;
    zent_vector_append(&series_state.list, &s);
    series_menu_page_set(0);
    return series_at(series_count() - 1);
  }
  // Event e completed with participant p at positions[p].
  static void complete(Series* s, int e, std::vector<int> positions) {
    for (size_t p = 0; p < positions.size(); p++) s->events[e].results[p] = positions[p];
    s->completed = e + 1;
    series_rankings_compute(s);
  }
  static void key(ZentEventCode code, int times = 1) {
    for (int i = 0; i < times; i++) series_list_key(code);
  }
};

TEST_F(SeriesMenuTest, TheListPagesThroughTwentyFiveSeries) {
  for (int i = 0; i < 25; i++) add_series(2, 1, {}, ("Series " + std::to_string(i)).c_str());
  series_menu_page_set(0);
  menu_state.id = MENU_SERIES;
  key(DOWN);
  EXPECT_EQ(menu_state.focus_row, 2);  // "Prev Page" is hidden on the first page
  key(DOWN, 19);
  EXPECT_EQ(menu_state.focus_row, 21);
  key(DOWN);
  EXPECT_EQ(menu_state.focus_row, 22);  // "Next Page"
  key(DOWN);
  EXPECT_EQ(menu_state.focus_row, 22);
  key(ENTER);
  EXPECT_EQ(series_menu.page, 1);
  EXPECT_EQ(menu_state.focus_row, 22);  // the focus row stays
  EXPECT_STREQ(series_menu.entries[4].caption, "Series 24");
  EXPECT_EQ(series_menu.entries[5].caption, nullptr);

  // Page 1: five entries, no "Next Page". The focus falls back onto them.
  key(UP);
  EXPECT_EQ(menu_state.focus_row, 6);
  key(DOWN);
  EXPECT_EQ(menu_state.focus_row, 6);
  key(UP, 5);
  EXPECT_EQ(menu_state.focus_row, 1);  // "Prev Page" is there now
  key(ENTER);
  EXPECT_EQ(series_menu.page, 0);
  key(UP);
  EXPECT_EQ(menu_state.focus_row, 0);

  series_menu_page_set(7);  // clamped to the pages there are
  EXPECT_EQ(series_menu.page, 1);
  menu_state.focus_row = 4;
  key(ENTER);
  EXPECT_EQ(menu_state.id, MENU_STANDINGS);
  EXPECT_EQ(series_state.selected, 22);
  EXPECT_EQ(menu_state.focus_row, 0);
}

TEST_F(SeriesMenuTest, TheDrawnListResetsTheRowsItHides) {
  FixtureFont font;
  GuiRecording recording;
  // A 1024 x 768 view, so that the rows drawn get rectangles on it.
  const float saved_w = view_half_width, saved_h = view_half_height;
  const int saved_width = app_state.view_width, saved_height = app_state.view_height;
  view_half_width = 4.0f / 3, view_half_height = 1;
  app_state.view_width = 1024, app_state.view_height = 768;
  for (int i = 0; i < 3; i++) add_series(2, 1, {}, "S");
  series_menu.entries[5].rect = {1, 1, 2, 2};
  series_list_draw();
  EXPECT_TRUE(recording.balanced());
  EXPECT_EQ(series_menu.entries[5].rect.x0, -1);
  EXPECT_NE(recording.text().find("PointsSeries"), std::string::npos);
  EXPECT_EQ(recording.text().find("NextPage"), std::string::npos);
  EXPECT_EQ(recording.text().find("PrevPage"), std::string::npos);

  // Through the menu table: the pointer over the second entry focuses its
  // row, and a click there opens that series.
  menu_state.id = MENU_SERIES;
  menu_hover_reset();
  const ScreenRect& r = series_menu.entries[1].rect;
  ASSERT_LT(r.x0 + 1, r.x1);
  pointer_x = (r.x0 + r.x1) / 2;
  pointer_y = (r.y0 + r.y1) / 2;
  menu_hover();
  EXPECT_EQ(menu_state.focus_row, 3);
  menu_key(menu_key_codes[MENU_KEY_CURSOR_LEFT]);
  EXPECT_EQ(menu_state.id, MENU_STANDINGS);
  EXPECT_EQ(series_state.selected, 1);
  pointer_x = pointer_y = 0;
  view_half_width = saved_w, view_half_height = saved_h;
  app_state.view_width = saved_width, app_state.view_height = saved_height;
}

TEST_F(SeriesMenuTest, TheFirstEventLinesUpInSeriesOrder) {
  add_series(3, 2);
  track_choice.selected = 0;
  ghost_rules = GhostRules{3, 9};  // as a server left them
  EXPECT_EQ(series_event_start(), 1);
  EXPECT_EQ(ghost_rules.off_course_bias, 10.0f);
  EXPECT_EQ(ghost_rules.off_course_scale, 1.5f);
  ASSERT_EQ(restarts.size(), 1u);
  const Restart& r = restarts[0];
  EXPECT_EQ(std::vector<int>(r.lineup.begin(), r.lineup.begin() + 5), (std::vector<int>{1100, 1101, 1102, 1, 0}));
  EXPECT_EQ(r.play_demo, 0);
  EXPECT_EQ(r.record_demo, record_choice.selected);
  EXPECT_EQ(r.duration, 3 * 60 * 128);
  EXPECT_EQ(r.laps, 2);
  EXPECT_EQ(r.skill, SKILL_AMATEUR);
  EXPECT_EQ(disconnects, 1);
}

// Where each participant starts: the slot whose code is its own.
std::vector<int> slots_of(const std::vector<int>& lineup, int robots) {
  std::vector<int> out(robots + 1, -1);
  for (int s = 0; s < RACE_SLOTS; s++) {
    if (lineup[s] == LINEUP_HUMAN) out[robots] = s;
    else if (lineup[s] >= LINEUP_ROSTER) out[lineup[s] - LINEUP_ROSTER - 100] = s;
  }
  return out;
}

TEST_F(SeriesMenuTest, TheLastFinisherTakesTheFirstPick) {
  // 20 robots; the player won, robot k finished k + 1.
  Series* s = add_series(20, 2);
  std::vector<int> positions(21);
  for (int k = 0; k < 20; k++) positions[k] = k + 1;
  positions[20] = 0;
  complete(s, 0, positions);
  int lineup[RACE_SLOTS];
  ASSERT_EQ(series_lineup_build(s, lineup), 1);
  std::vector<int> at = slots_of(std::vector<int>(lineup, lineup + RACE_SLOTS), 20);
  EXPECT_EQ(at[19], 10);  // position 20: the first pick
  EXPECT_EQ(at[18], 9);
  EXPECT_EQ(at[20], 20);  // the winner: the 21st pick
  int used = 0;
  for (int v : lineup) used += v != 0;
  EXPECT_EQ(used, 21);
}

TEST_F(SeriesMenuTest, SmallFieldsUseTheirOwnTableAndTiesKeepSeriesOrder) {
  Series* s = add_series(14, 2);
  std::vector<int> positions(15, 14);  // nobody placed: all on R
  positions[3] = 0;
  complete(s, 0, positions);
  int lineup[RACE_SLOTS];
  ASSERT_EQ(series_lineup_build(s, lineup), 1);
  std::vector<int> at = slots_of(std::vector<int>(lineup, lineup + RACE_SLOTS), 14);
  // The unplaced in series order, the player after the robots, then robot 3.
  EXPECT_EQ(at, (std::vector<int>{6, 8, 10, 34, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32}));
}

TEST_F(SeriesMenuTest, PicksBeyondTheLargeTableTakeTheirOwnSlots) {
  Series* s = add_series(45, 2);
  std::vector<int> positions(46);
  for (int p = 0; p < 46; p++) positions[p] = 45 - p;  // participant p picks p-th
  complete(s, 0, positions);
  int lineup[RACE_SLOTS];
  ASSERT_EQ(series_lineup_build(s, lineup), 1);
  std::vector<int> at = slots_of(std::vector<int>(lineup, lineup + RACE_SLOTS), 45);
  for (int j = 0; j < 40; j++) EXPECT_EQ(at[j], SERIES_LARGE_PICK_TABLE[j]) << j;
  for (int j = 40; j <= 45; j++) EXPECT_EQ(at[j], j) << j;
  EXPECT_EQ(series_pick_slot(159, 159), 159);
  EXPECT_EQ(series_pick_slot(3, 14), 34);
}

TEST_F(SeriesMenuTest, EnteringRunsTheEventOnceAndPracticeLeavesNoCurrentSeries) {
  add_series(2, 2);
  add_series(2, 2, {}, "Other");
  menu_state.id = MENU_STANDINGS;
  menu_state.focus_row = 2;  // Practice Next Event
  series_state.selected = 1;
  series_standings_key(ENTER);
  EXPECT_EQ(restarts.size(), 1u);
  EXPECT_EQ(menu_state.id, MENU_NONE);
  EXPECT_EQ(series_state.current_series, -1);

  menu_state.id = MENU_STANDINGS;
  menu_state.focus_row = 1;  // Enter Next Event
  series_standings_key(ENTER);
  EXPECT_EQ(restarts.size(), 2u);
  EXPECT_EQ(series_state.current_series, 1);
  EXPECT_EQ(series_state.current_event, 0);
  menu_state.id = MENU_STANDINGS;
  menu_state.focus_row = 1;
  series_standings_key(ENTER);  // the same series again: nothing
  EXPECT_EQ(restarts.size(), 2u);
  EXPECT_EQ(menu_state.id, MENU_STANDINGS);

  menu_state.focus_row = 0;
  series_standings_key(DOWN);
  series_standings_key(DOWN);
  series_standings_key(DOWN);
  series_standings_key(DOWN);
  EXPECT_EQ(menu_state.focus_row, 3);
  series_at(1)->completed = 2;
  series_standings_key(ENTER);  // Reset Points
  EXPECT_EQ(series_at(1)->completed, 0);
}

TEST_F(SeriesMenuTest, ACompletedSeriesShowsItsFinalStandingsAndStartsNothing) {
  FixtureFont font;
  GuiRecording recording;
  Series* s = add_series(2, 2, {1}, "Cup");
  complete(s, 0, {0, 1, 2});
  complete(s, 1, {0, 1, 2});
  EXPECT_EQ(series_event_start(), 0);
  EXPECT_TRUE(restarts.empty());
  menu_state.id = MENU_STANDINGS;
  menu_state.focus_row = 1;
  series_standings_key(ENTER);
  EXPECT_TRUE(restarts.empty());
  EXPECT_EQ(series_state.current_series, -1);
  menu_state.id = MENU_STANDINGS;
  series_standings_draw();
  EXPECT_TRUE(recording.balanced());
  EXPECT_NE(recording.text().find("CupFinalStandings"), std::string::npos);
  s->completed = 1;
  recording.clear();
  series_standings_draw();
  EXPECT_NE(recording.text().find("NextEvent:Moto2"), std::string::npos);
}

TEST(SeriesStanding, EqualTotalsGoByTheLastRoundRanking) {
  SeriesStanding entries[] = {{0, 10, 2}, {1, 30, 3}, {2, 10, 0}, {3, 10, 1}, {4, 0, 4}};
  heap_sort(entries, 5, sizeof(SeriesStanding), compare_series_standing);
  int order[5];
  for (int i = 0; i < 5; i++) order[i] = entries[i].rider;
  EXPECT_EQ(std::vector<int>(order, order + 5), (std::vector<int>{1, 2, 3, 0, 4}));
  // Totals that a difference would overflow still compare.
  SeriesStanding big = {0, 3000000000LL, 0}, small = {1, -3000000000LL, 0};
  EXPECT_LT(compare_series_standing(&big, &small), 0);
  EXPECT_GT(compare_series_standing(&small, &big), 0);
  // Before the first round ends every entry ties: the table keeps the
  // series order, the player last, whatever the sort does with equals.
  SeriesStanding ties[11];
  for (int i = 0; i < 11; i++) ties[i] = {(i * 7) % 11, 0, 0};
  heap_sort(ties, 11, sizeof(SeriesStanding), compare_series_standing);
  for (int i = 0; i < 11; i++) EXPECT_EQ(ties[i].rider, i);
}

TEST_F(SeriesMenuTest, RoundCellsByTheMotosOfTheRound) {
  // Rounds: event 0 alone; events 1-2; events 3-5; events 6-9.
  Series* s = add_series(2, 10, {0, 2, 5, 9});
  char cell[64];
  auto cell_of = [&](int start, int end, int x) {
    series_round_cell(s, start, end, x, cell, sizeof cell);
    return std::string(cell);
  };
  EXPECT_EQ(cell_of(0, 0, 1), "-");
  complete(s, 0, {2, 0, 1});
  EXPECT_EQ(cell_of(0, 0, 1), "100 (1)");  // one moto: points and ranking
  EXPECT_EQ(cell_of(1, 2, 0), "-");
  complete(s, 1, {1, 2, 0});
  EXPECT_EQ(cell_of(1, 2, 0), "- (2-)");  // the first of two motos
  complete(s, 2, {0, 2, 1});
  // Participant 0: 39 + 40 = 79, participant 2: 40 + 39 = 79, the tie goes
  // to the better position in the round's last moto.
  EXPECT_EQ(cell_of(1, 2, 0), "100 (2-1)");
  EXPECT_EQ(cell_of(1, 2, 2), "98 (1-2)");
  complete(s, 3, {0, 1, 2});
  complete(s, 4, {1, 0, 2});
  EXPECT_EQ(cell_of(3, 5, 2), "-");
  complete(s, 5, {2, 0, 1});
  EXPECT_EQ(cell_of(3, 5, 1), "100 (2-1-1)");
  for (int e = 6; e < 10; e++) complete(s, e, {0, 1, 2});
  EXPECT_EQ(cell_of(6, 9, 2), "96 (3)");  // four motos: the ranking only
}

TEST_F(SeriesMenuTest, BlocksOfEightRoundsCarryTheTotalsOn) {
  std::vector<int> ends;
  for (int e = 0; e < 20; e++) ends.push_back(e);
  Series* s = add_series(1, 20, ends);
  for (int e = 0; e < 20; e++) complete(s, e, {e < 10 ? 0 : 1, e < 10 ? 1 : 0});
  static SeriesBlock block;
  series_block_compute(s, 0, &block);
  EXPECT_EQ(block.round_count, 8);
  EXPECT_EQ(block.last, 0);
  EXPECT_EQ(block.entries[0].rider, 0);
  EXPECT_EQ(block.entries[0].total, 8 * 100);
  series_block_compute(s, 1, &block);
  EXPECT_EQ(block.first_round, 8);
  EXPECT_EQ(block.round_end[0], 8);
  EXPECT_EQ(block.entries[0].total, 10 * 100 + 6 * 98);
  series_block_compute(s, 2, &block);
  EXPECT_EQ(block.round_count, 4);
  EXPECT_EQ(block.last, 1);
  // 10 wins each: equal totals, the last round's winner first.
  EXPECT_EQ(block.entries[0].total, block.entries[1].total);
  EXPECT_EQ(block.entries[0].rider, 1);
  EXPECT_EQ(block.entries[0].ranking, 0);
}

}  // namespace
