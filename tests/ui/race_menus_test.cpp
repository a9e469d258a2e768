// The paged chooser, New Race, Playback Race and Time Trial.
#include "ui/race_menus.h"

#include "core/run_options.h"
#include "files/util.h"
#include "race/ghosting.h"
#include "ui/chooser.h"
#include "ui/menu_fixture.h"

namespace {

struct RaceMenuTest : MenuTest {
  std::vector<std::string> demo_names, demo_title_texts;
  std::vector<const char*> demo_files, demo_titles;
  DemoList saved_demos = demo_list;

  void TearDown() override {
    demo_list = saved_demos;
    playback_list.page = 0;
    run_options.lineup_rotation = 0;
    console_clear();
    MenuTest::TearDown();
  }
  void demos(int n, const char* first = nullptr) {
    demo_names.clear(), demo_title_texts.clear(), demo_files.clear(), demo_titles.clear();
    for (int i = 0; i < n; i++) {
      demo_title_texts.push_back("demo" + std::to_string(i));
      demo_names.push_back(i == 0 && first ? first : "demos/" + demo_title_texts.back() + ".vldemo");
    }
    for (int i = 0; i < n; i++) demo_files.push_back(demo_names[i].c_str()), demo_titles.push_back(demo_title_texts[i].c_str());
    demo_list.demo_files = demo_files.data();
    demo_list.demo_titles = demo_titles.data();
    demo_list.count = n;
    playback_list.page = 0;
  }
  static void all_gates(int code) {
    for (MenuChoice& g : gate_choices) g.selected = code;
  }
  static void open_track_chooser() {
    at(MENU_NEW_RACE, 2);
    press(KEY_ENTER);
  }
};

TEST_F(RaceMenuTest, TheChooserPagesTwentyOptionsAtATimeAndPicksOrCancels) {
  tracks(25);
  open_track_chooser();
  EXPECT_EQ(menu_state.id, MENU_CHOOSER);
  EXPECT_EQ(menu_state.focus_row, 0);
  EXPECT_EQ(paged_chooser.return_id, MENU_NEW_RACE);
  EXPECT_STREQ(paged_chooser.title, "Choose Track");
  EXPECT_STREQ(paged_chooser.list.entries[19].caption, "Track 20");
  at(MENU_CHOOSER, 22);
  press(KEY_ENTER);  // Next Page
  EXPECT_EQ(paged_chooser.list.page, 1);
  EXPECT_STREQ(paged_chooser.list.entries[4].caption, "Track 25");
  EXPECT_EQ(paged_chooser.list.entries[5].caption, nullptr);
  at(MENU_CHOOSER, 6);  // entry 4 of page 1: the 25th option
  press(KEY_DOWN);
  EXPECT_EQ(menu_state.focus_row, 22) << "past the empty entries onto Next Page";
  press(KEY_UP);
  EXPECT_EQ(menu_state.focus_row, 6) << "and back onto the last entry";
  press(KEY_ENTER);
  EXPECT_EQ(track_choice.selected, 24);
  EXPECT_EQ(menu_state.id, MENU_NEW_RACE);
  EXPECT_EQ(menu_state.focus_row, 0);

  // Cancel keeps the selection; the chooser opens again on page 0.
  open_track_chooser();
  EXPECT_EQ(paged_chooser.list.page, 0);
  at(MENU_CHOOSER, 5);
  press(KEY_UP);
  press(KEY_UP);
  press(KEY_UP);
  press(KEY_UP);
  press(KEY_UP);
  EXPECT_EQ(menu_state.focus_row, 0);
  press(KEY_ENTER);
  EXPECT_EQ(menu_state.id, MENU_NEW_RACE);
  EXPECT_EQ(track_choice.selected, 24);

  // A last page of 3 options: Down from the third reaches Next Page, which stays on the page.
  tracks(23);
  open_track_chooser();
  at(MENU_CHOOSER, 22);
  press(KEY_ENTER);
  ASSERT_EQ(paged_chooser.list.page, 1);
  at(MENU_CHOOSER, 4);
  press(KEY_DOWN);
  EXPECT_EQ(menu_state.focus_row, 22);
  press(KEY_ENTER);
  EXPECT_EQ(paged_chooser.list.page, 1);
  at(MENU_CHOOSER, 1);
  press(KEY_ENTER);
  press(KEY_ENTER);
  EXPECT_EQ(paged_chooser.list.page, 0) << "Prev Page stops at the first page";
}

TEST_F(RaceMenuTest, AnEmptyChoiceOpensAnEmptyChooserThatOnlyCancelsAndPages) {
  tracks(0);
  open_track_chooser();
  ASSERT_EQ(menu_state.id, MENU_CHOOSER);
  for (const MenuButton& e : paged_chooser.list.entries) EXPECT_EQ(e.caption, nullptr);
  at(MENU_CHOOSER, 1);
  press(KEY_DOWN);
  EXPECT_EQ(menu_state.focus_row, 22);
  press(KEY_ENTER);
  EXPECT_EQ(paged_chooser.list.page, 0);
  press(KEY_UP);
  EXPECT_EQ(menu_state.focus_row, 1);
  // Enter on an empty entry's row (only reachable by hand) picks nothing.
  int calls = 0;
  static int* seen;
  seen = &calls;
  paged_chooser.pick = [](int) { (*seen)++; };
  at(MENU_CHOOSER, 5);
  menu_key(KEY_ENTER);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(menu_state.id, MENU_CHOOSER);
}

TEST_F(RaceMenuTest, AChoiceRowOpensTheChooserOnlyOnAClickInsideIt) {
  at(MENU_NEW_RACE, 2);
  draw();
  ScreenRect r = track_choice.rect;
  pointer_x = r.x1 + 40, pointer_y = (r.y0 + r.y1) / 2;
  press(KEY_CLICK);
  EXPECT_EQ(menu_state.id, MENU_NEW_RACE) << "outside the row";
  EXPECT_EQ(track_choice.selected, 0);
  pointer_x = r.x0, pointer_y = (r.y0 + r.y1) / 2;
  press(KEY_CLICK);
  EXPECT_EQ(menu_state.id, MENU_NEW_RACE) << "on its edge: not strictly inside";
  pointer_x = r.x0 + 1;
  press(KEY_CLICK);
  EXPECT_EQ(menu_state.id, MENU_CHOOSER);
  // Down onto a choice hands it the Down, which does not change it.
  at(MENU_NEW_RACE, 3);
  int skill = skill_choice.selected;
  press(KEY_DOWN);
  EXPECT_EQ(menu_state.focus_row, 4);
  EXPECT_EQ(skill_choice.selected, skill);
  press(KEY_RIGHT);
  EXPECT_EQ(skill_choice.selected, skill + 1);
}

TEST_F(RaceMenuTest, NewRaceStartsTheRaceOfTheGatesAndRotatesTheLineupForTheNext) {
  all_gates(LINEUP_EMPTY);
  gate_choices[0].selected = LINEUP_HUMAN;
  gate_choices[1].selected = LINEUP_ROBOT;
  gate_choices[39].selected = LINEUP_ROBOT_250;
  minutes_slider.value = 2, laps_slider.value = 3, record_choice.selected = 1, skill_choice.selected = 2;
  run_options.lineup_rotation = 1;
  at(MENU_NEW_RACE, 1);
  press(KEY_ENTER);
  EXPECT_EQ(menu_state.id, MENU_NONE);
  EXPECT_EQ(disconnects(), 1) << "the server left first";
  ASSERT_EQ(restarts().size(), 1u);
  const RestartCall& c = restarts()[0];
  ASSERT_EQ(c.lineup.size(), size_t(RACE_SLOTS));
  EXPECT_EQ(c.lineup[0], LINEUP_HUMAN);
  EXPECT_EQ(c.lineup[1], LINEUP_ROBOT);
  EXPECT_EQ(c.lineup[39], LINEUP_ROBOT_250);
  for (int i = 40; i < RACE_SLOTS; i++) EXPECT_EQ(c.lineup[i], 0);
  EXPECT_EQ(c.play_demo, 0);
  EXPECT_EQ(c.record_demo, 1);
  EXPECT_EQ(c.duration, 15360);
  EXPECT_EQ(c.laps, 3);
  EXPECT_EQ(c.skill, 2);
  // The next start's lineup: every gate one slot on; gate 40's robot moved past the gates.
  EXPECT_EQ(gate_choices[0].selected, LINEUP_EMPTY);
  EXPECT_EQ(gate_choices[1].selected, LINEUP_HUMAN);
  EXPECT_EQ(gate_choices[2].selected, LINEUP_ROBOT);
  EXPECT_EQ(app_state.lineup[40], LINEUP_ROBOT_250);

  // A negative rotation turns the other way; Minutes 0 is a race of laps alone.
  run_options.lineup_rotation = -1;
  minutes_slider.value = 0;
  at(MENU_NEW_RACE, 1);
  press(KEY_ENTER);
  ASSERT_EQ(restarts().size(), 2u);
  EXPECT_EQ(restarts()[1].duration, 0);
  EXPECT_EQ(restarts()[1].lineup[1], LINEUP_HUMAN);
  EXPECT_EQ(gate_choices[0].selected, LINEUP_HUMAN);
  EXPECT_EQ(gate_choices[1].selected, LINEUP_ROBOT);
  int lineup[RACE_SLOTS];
  for (int i = 0; i < RACE_SLOTS; i++) lineup[i] = i;
  lineup_rotate(lineup, RACE_SLOTS, -161);
  EXPECT_EQ(lineup[0], 1);
  EXPECT_EQ(lineup[159], 0);
  EXPECT_EQ(race_minutes_ticks(2), 15360);
  EXPECT_EQ(race_minutes_ticks(0.5), 3840);

  // All gates empty still starts a race, with an empty lineup.
  all_gates(LINEUP_EMPTY);
  at(MENU_NEW_RACE, 1);
  press(' ');
  ASSERT_EQ(restarts().size(), 3u);
  for (int code : restarts()[2].lineup) EXPECT_EQ(code, 0);
}

TEST_F(RaceMenuTest, TimeTrialStartsWithoutALineup) {
  skill_choice.selected = 1;
  at(MENU_TIME_TRIAL, 1);
  press(KEY_KP_ENTER);
  EXPECT_EQ(menu_state.id, MENU_NONE);
  EXPECT_EQ(disconnects(), 1);
  ASSERT_EQ(restarts().size(), 1u);
  const RestartCall& c = restarts()[0];
  EXPECT_TRUE(c.lineup.empty());
  EXPECT_EQ(c.play_demo, 0);
  EXPECT_EQ(c.record_demo, 0);
  EXPECT_EQ(c.duration, 0);
  EXPECT_EQ(c.laps, 1000);
  EXPECT_EQ(c.skill, 1);
  // The Track row is the New Race one, through the same chooser.
  at(MENU_TIME_TRIAL, 2);
  press(KEY_ENTER);
  EXPECT_EQ(menu_state.id, MENU_CHOOSER);
  EXPECT_EQ(paged_chooser.choice, &track_choice);
  EXPECT_EQ(paged_chooser.return_id, MENU_TIME_TRIAL);
}

TEST_F(RaceMenuTest, PlaybackPlaysOrRacesAgainstADemo) {
  demos(3, "demos/default.vldemo");
  all_gates(LINEUP_EMPTY);
  record_choice.selected = 1;
  // Playback only: every slot from the demo, nothing recorded.
  at(MENU_PLAYBACK, 4);  // the second demo
  press(KEY_ENTER);
  ASSERT_EQ(restarts().size(), 1u);
  EXPECT_EQ(restarts()[0].demo_path, "@demos/demo1.vldemo");
  EXPECT_EQ(restarts()[0].play_demo, 1);
  EXPECT_EQ(restarts()[0].record_demo, 0);
  EXPECT_EQ(restarts()[0].duration, 0);
  EXPECT_EQ(restarts()[0].laps, 10);
  for (int code : restarts()[0].lineup) EXPECT_EQ(code, 0);
  EXPECT_EQ(app_state.demo_path, nullptr) << "only for the restart";
  EXPECT_EQ(menu_state.id, MENU_NONE);
  EXPECT_EQ(disconnects(), 1);

  // Race Against: the first "Human" gate's slot is the player's, and the race records.
  playback_mode_choice.selected = 1;
  gate_choices[6].selected = LINEUP_HUMAN;
  gate_choices[9].selected = LINEUP_HUMAN;
  at(MENU_PLAYBACK, 5);
  press(KEY_ENTER);
  ASSERT_EQ(restarts().size(), 2u);
  EXPECT_EQ(restarts()[1].lineup[6], LINEUP_HUMAN);
  EXPECT_EQ(restarts()[1].lineup[9], 0);
  EXPECT_EQ(restarts()[1].record_demo, 1);
  // No "Human" gate: slot 0.
  all_gates(LINEUP_EMPTY);
  at(MENU_PLAYBACK, 5);
  press(KEY_ENTER);
  EXPECT_EQ(restarts()[2].lineup[0], LINEUP_HUMAN);
  // Against the file recording would overwrite: recording off, with a message.
  console_clear();
  at(MENU_PLAYBACK, 3);
  press(KEY_ENTER);
  ASSERT_EQ(restarts().size(), 4u);
  EXPECT_EQ(restarts()[3].demo_path, "@demos/default.vldemo");
  EXPECT_EQ(restarts()[3].record_demo, 0);
  EXPECT_STREQ(console_ring.lines[0], "Can't record and play from same file - recording disabled");
}

// A server's ghost rules stay with its races: every start from the menus
// rides by the defaults again.
TEST_F(RaceMenuTest, EveryStartFromTheMenusResetsTheGhostRules) {
  demos(2);
  const struct {
    MenuId screen;
    int row;
  } starts[] = {{MENU_NEW_RACE, 1}, {MENU_TIME_TRIAL, 1}, {MENU_PLAYBACK, 3}};
  for (const auto& start : starts) {
    ghost_rules = GhostRules{3, 9};
    at(start.screen, start.row);
    press(KEY_ENTER);
    EXPECT_EQ(ghost_rules.off_course_bias, 10.0f) << start.screen;
    EXPECT_EQ(ghost_rules.off_course_scale, 1.5f) << start.screen;
  }
  EXPECT_EQ(restarts().size(), 3u);
}

// Playback Race finds the demos again each time it opens (one recorded
// since start-up among them); the entry focused last stays focused on its
// page where it is still listed, else the back button is, on the page kept.
TEST_F(RaceMenuTest, PlaybackFindsTheDemosAgainAsItOpensAndKeepsTheSelection) {
  static RaceMenuTest* self;
  static std::vector<std::string> next;  // what the next finding lists
  static int finds;
  self = this;
  finds = 0;
  loop_hooks.demos_find = [] {
    finds++;
    self->demo_names = next;
    self->demo_title_texts = next;
    self->demo_files.clear(), self->demo_titles.clear();
    for (size_t i = 0; i < next.size(); i++) {
      self->demo_files.push_back(self->demo_names[i].c_str());
      self->demo_titles.push_back(self->demo_title_texts[i].c_str());
    }
    demo_list = {self->demo_files.data(), self->demo_titles.data(), int(next.size())};
  };
  auto named = [](int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i < to; i++) names.push_back("demos/demo" + std::to_string(100 + i) + ".vldemo");
    return names;
  };
  auto open_from_main = [] {
    at(MENU_MAIN, 1);
    press(KEY_ENTER);
    EXPECT_EQ(menu_state.id, MENU_PLAYBACK);
    draw();
  };

  // The first opening: the list as found, the back button focused.
  next = named(0, 3);
  open_from_main();
  EXPECT_EQ(finds, 1);
  ASSERT_EQ(demo_list.count, 3);
  EXPECT_EQ(menu_state.focus_row, 0);
  EXPECT_STREQ(playback_list.entries[2].caption, "demos/demo102.vldemo");
  // The second demo focused, by key, and the screen left.
  press(KEY_DOWN), press(KEY_DOWN), press(KEY_DOWN), press(KEY_DOWN);
  EXPECT_EQ(menu_state.focus_row, 4);
  draw();
  // A recording made meanwhile comes first: the same demo keeps the focus, a row lower.
  next = named(0, 3);
  next.insert(next.begin(), "demos/default.vldemo");
  open_from_main();
  EXPECT_EQ(finds, 2);
  ASSERT_EQ(demo_list.count, 4);
  EXPECT_STREQ(playback_list.entries[0].caption, "demos/default.vldemo");
  EXPECT_EQ(menu_state.focus_row, 5);
  press(KEY_ENTER);
  ASSERT_EQ(restarts().size(), 1u);
  EXPECT_EQ(restarts()[0].demo_path, "@demos/demo101.vldemo");
  // Pushed onto the second page by twenty more: that page opens with it focused.
  next = named(0, 3);
  std::vector<std::string> more = named(-20, 0);
  next.insert(next.begin(), more.begin(), more.end());
  open_from_main();
  EXPECT_EQ(playback_list.page, 1);
  EXPECT_EQ(menu_state.focus_row, 3 + 1);
  EXPECT_STREQ(playback_list.entries[1].caption, "demos/demo101.vldemo");
  // Gone: the back button is focused, the page stays where it can.
  next = named(-20, 0);
  next.push_back("demos/demo100.vldemo");
  open_from_main();
  EXPECT_EQ(menu_state.focus_row, 0);
  EXPECT_EQ(playback_list.page, 1);
  EXPECT_STREQ(playback_list.entries[0].caption, "demos/demo100.vldemo");
  next = named(0, 2);
  open_from_main();
  EXPECT_EQ(playback_list.page, 0);
  EXPECT_EQ(finds, 5);
}

TEST_F(RaceMenuTest, PlaybackPagesByTheChooserRules) {
  demos(22);
  at(MENU_PLAYBACK, 0);
  draw();
  EXPECT_STREQ(playback_list.entries[19].caption, "demo19");
  at(MENU_PLAYBACK, 23);
  press(KEY_ENTER);
  EXPECT_EQ(playback_list.page, 1);
  EXPECT_STREQ(playback_list.entries[1].caption, "demo21");
  EXPECT_EQ(playback_list.entries[2].caption, nullptr);
  at(MENU_PLAYBACK, 4);  // the second entry of the last page
  press(KEY_DOWN);
  EXPECT_EQ(menu_state.focus_row, 23);
  press(KEY_ENTER);
  EXPECT_EQ(playback_list.page, 1) << "Next Page on the last page leaves it";
  at(MENU_PLAYBACK, 1);
  press(KEY_RIGHT);
  EXPECT_EQ(playback_mode_choice.selected, 1);
  press(KEY_DOWN);  // onto Prev Page
  press(KEY_ENTER);
  EXPECT_EQ(playback_list.page, 0);
  at(MENU_PLAYBACK, 3 + 19);
  press(KEY_ENTER);
  ASSERT_EQ(restarts().size(), 1u);
  EXPECT_EQ(restarts()[0].demo_path, "@demos/demo19.vldemo");
  // No demos at all: Down from Prev Page goes to Next Page.
  demos(0);
  at(MENU_PLAYBACK, 2);
  press(KEY_DOWN);
  EXPECT_EQ(menu_state.focus_row, 23);
}

}  // namespace
