// Points series: reading series and standings files, the round rankings,
// and recording a race into the standings.
#include "race/series.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "files/index.h"
#include "files/stream.h"
#include "physics/rider.h"
#include "platform/vector.h"
#include "race/race_state.h"
#include "race/track.h"
#include "robots/roster.h"
#include "support/temp_home.h"

namespace {

// A series text: robots, skill, events (name, track, minutes, laps, the
// first moto and round points, the rest 0).
struct EventText {
  // Minutes and laps are strings so that a test can write values such as "-1" or "five" into the
  // file.
  std::string name = "Moto";
  std::string track = "quarnridge";
  std::string minutes = "5", laps = "1";
  std::vector<int> moto = {25, 22, 20, 18, 16};
  std::vector<int> round;  // empty: no round ends here
};

// Writes 40 numbers whatever the list's length: {10, 8} becomes "10 8" and 38 zeros, and an empty
// list 40 zeros. Entries after the fortieth are dropped.
std::string points_text(const std::vector<int>& points) {
  std::string out;
  for (int i = 0; i < 40; i++) out += std::to_string(i < int(points.size()) ? points[i] : 0) + " ";
  return out + "\n";
}

// Builds a whole series file in the order the loader reads it. A non-empty count replaces the true
// number of events, which lets a test claim more events than follow.
std::string series_text(const std::string& robots, const std::vector<EventText>& events,
                        const std::string& count = "", const std::string& title = "\"Test Cup\"",
                        const std::string& skill = "Amateur") {
  // Robots are counted by their separators: "20 21 7" has two spaces and so three robots. The list
  // therefore needs single spaces and none at its ends.
  int r = 0;
  for (char c : robots)
    if (c == ' ') r++;
  std::string out = title + "\n" + std::to_string(robots.empty() ? 0 : r + 1) + " " + skill + "\n" + robots + "\n";
  out += (count.empty() ? std::to_string(events.size()) : count) + "\n";
  for (const EventText& e : events)
    out += "\"" + e.name + "\" " + e.track + " " + e.minutes + " " + e.laps + "\n" + points_text(e.moto) +
           points_text(e.round);
  return out;
}

// Gives each test its own home folder, a list of two tracks and an empty race. A test writes files
// with load, and for recording also puts riders in slots with place, sets their running order with
// order and reads the outcome with results.
struct SeriesTest : ::testing::Test {
  TempHome home{false};
  const char* folders[2] = {"hillside", "quarnridge"};
  const char* names[2] = {"Hillside", "Quarn Ridge"};
  // Copied while the fixture is constructed, before SetUp points the shared list at this fixture's
  // arrays.
  TrackList saved_list = track_list;
  std::vector<std::unique_ptr<Rider>> riders;

  void SetUp() override {
    track_list.track_folders = folders;
    track_list.track_names = names;
    track_list.count = 2;
    race_state_reset();
  }
  void TearDown() override {
    series_unload_all();
    // Deleting a Rider through its unique_ptr is not relied on to release the gate times, so they
    // are freed here while the riders still exist.
    for (auto& r : riders) zent_vector_free(&r->gate_times);
    race_state_reset();
    // The race holds plain pointers to riders that the fixture owns, so they are cleared before
    // those riders are destroyed.
    for (Rider*& r : race_state.riders) r = nullptr;
    track_list = saved_list;
  }
  // Writes the files and loads every series.
  void load(const std::vector<std::pair<std::string, std::string>>& files) {
    // Files from an earlier load in the same test stay in the home folder unless they are
    // overwritten, so they are loaded again too.
    for (const auto& f : files) home.write(f.first, f.second);
    file_index_reset_for_test();
    series_load_all();
  }
  // Puts a bare rider with no physics bodies into a slot. The race keeps a plain pointer, which
  // stays good as the vector grows because each rider has its own allocation.
  Rider* place(int slot, int kind, const char* number) {
    riders.push_back(std::make_unique<Rider>());
    Rider* r = riders.back().get();
    snprintf(r->number, sizeof r->number, "%s", number);
    zent_vector_init(&r->gate_times, int(sizeof(int)));
    race_state.riders[slot] = r;
    race_state.kinds[slot] = kind;
    return r;
  }
  // The running order: these slots, leader first.
  static void order(std::vector<int> slots) {
    // The final table gets the reverse order: slots {1, 0, 2, 3} give a final table of 3, 2, 0, 1.
    // A result thus shows which table it was taken from.
    race_state.class_count = int(slots.size());
    for (size_t i = 0; i < slots.size(); i++) {
      race_state.class_table[i] = {slots[i], 0, 0};
      race_state.final_table[i] = {slots[slots.size() - 1 - i], 0, 0};  // another order, to tell them apart
    }
  }
  // Holds one position per participant, counted from 0: the robots in the order of the series
  // file, then the player at index robot_count.
  static std::vector<int> results(int event, int participants) {
    const SeriesEvent& e = series_at(0)->events[event];
    return std::vector<int>(e.results, e.results + participants);
  }
};

TEST_F(SeriesTest, AGoodSeriesLoads) {
  EventText a, b;
  b.name = "Round Two Final";
  b.track = "hillside";
  b.minutes = "0";
  b.laps = "4";
  b.round = {10, 8, 6};
  load({{"cup.series", series_text("20 21 7", {a, b})}, {"notes.txt", "not a series"}});
  ASSERT_EQ(series_count(), 1);
  const Series* s = series_at(0);
  EXPECT_STREQ(s->title, "Test Cup");
  EXPECT_STREQ(s->standings_name, "@cup.series_standings");
  EXPECT_EQ(s->robot_count, 3);
  EXPECT_EQ(s->robot_skill, SKILL_AMATEUR);
  EXPECT_EQ(std::vector<int>(s->robot_numbers, s->robot_numbers + 3), (std::vector<int>{20, 21, 7}));
  ASSERT_EQ(s->event_count, 2);
  EXPECT_STREQ(s->events[1].name, "Round Two Final");
  // Tracks are indexes into the installed list, where "hillside" is 0 and "quarnridge" is 1.
  EXPECT_EQ(s->events[0].track, 1);
  EXPECT_EQ(s->events[1].track, 0);
  EXPECT_EQ(s->events[0].race_minutes, 5);
  EXPECT_EQ(s->events[1].race_minutes, 0);
  EXPECT_EQ(s->events[1].extra_laps, 4);
  EXPECT_EQ(s->events[0].moto_points[2], 20);
  // The text gives 40 points for an event, and the places beyond them read as 0.
  EXPECT_EQ(s->events[0].moto_points[159], 0);
  // The first event's round points are all zero, and that alone marks it as not ending a round.
  EXPECT_FALSE(series_event_ends_round(&s->events[0]));
  EXPECT_TRUE(series_event_ends_round(&s->events[1]));
  EXPECT_EQ(s->completed, 0);
  EXPECT_EQ(series_state.selected, 0);
  // -1 stands for no series being raced, and likewise for the event below.
  EXPECT_EQ(series_state.current_series, -1);
  EXPECT_EQ(series_state.current_event, -1);
}

// The words match by exact case, and a word other than Novice or Amateur counts as Expert, so
// "novice" does too. A one-word title may go without quotes.
TEST_F(SeriesTest, SkillWordsAndTitles) {
  const struct {
    const char* skill;
    const char* title;
    int expected_skill;
    const char* expected_title;
  } cases[] = {
      {"Novice", "Bare", SKILL_NOVICE, "Bare"},
      {"Amateur", "\"Two Words\"", SKILL_AMATEUR, "Two Words"},
      {"Expert", "X", SKILL_EXPERT, "X"},
      {"novice", "X", SKILL_EXPERT, "X"},
      {"Pro", "X", SKILL_EXPERT, "X"},
  };
  for (const auto& c : cases) {
    // The same file name is written each time, so the count stays at one series.
    load({{"a.series", series_text("5", {EventText()}, "", c.title, c.skill)}});
    ASSERT_EQ(series_count(), 1) << c.skill;
    EXPECT_EQ(series_at(0)->robot_skill, c.expected_skill) << c.skill;
    EXPECT_STREQ(series_at(0)->title, c.expected_title);
  }
}

// One bad value anywhere rejects the series, even when the events before it were good. The cases
// come in pairs around the limits: the largest value accepted and the first one refused.
TEST_F(SeriesTest, AMalformedSeriesIsDroppedWhole) {
  EventText good, missing_track, negative_minutes, long_minutes, negative_laps, many_laps, text_minutes, longest;
  missing_track.track = "nowhere";
  negative_minutes.minutes = "-1";
  // At 60 * 128 ticks a minute, 279620 minutes make 2147481600 ticks, which fits an int of
  // 2147483647; one minute more makes 2147489280, which does not.
  long_minutes.minutes = "279621";
  negative_laps.laps = "-1";
  many_laps.laps = "1000001";
  text_minutes.minutes = "five";
  longest.minutes = "279620";
  longest.laps = "1000000";
  std::string robots159, robots160;
  // Builds the plates 0 to 158. With the player added, 159 robots make 160 participants.
  for (int i = 0; i < 159; i++) robots159 += (i ? " " : "") + std::to_string(i);
  robots160 = robots159 + " 159";
  const struct {
    const char* what;
    std::string text;
    int kept;
  } cases[] = {
      {"good", series_text("1 2", {good, good}), 1},
      {"no events", series_text("1 2", {}), 1},
      {"159 robots", series_text(robots159, {good}), 1},
      {"the longest race", series_text("1", {longest}), 1},
      {"160 robots", series_text(robots160, {good}), 0},
      {"R = -1", "\"X\"\n-1 Expert\n0\n", 0},
      {"R = 160 without its robots", "\"X\"\n160 Expert\n1\n", 0},
      {"a negative robot", series_text("1 -999", {good}), 0},
      {"a robot beyond seven digits", series_text("10000000", {good}), 0},
      {"the largest plate", series_text("9999999", {good}), 1},
      {"a claimed count of two billion", series_text("1", {good, good}, "2000000000"), 0},
      {"a negative count", series_text("1", {}, "-1"), 0},
      {"a count beyond the events", series_text("1", {good, good}, "3"), 0},
      {"a track not installed", series_text("1", {good, missing_track}), 0},
      {"negative minutes", series_text("1", {negative_minutes}), 0},
      {"minutes beyond an int of ticks", series_text("1", {long_minutes}), 0},
      {"negative laps", series_text("1", {negative_laps}), 0},
      {"too many laps", series_text("1", {many_laps}), 0},
      {"minutes in words", series_text("1", {text_minutes}), 0},
      {"points cut short", series_text("1", {good}).substr(0, series_text("1", {good}).size() - 10), 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(home.home);
    // The removal takes the home folder itself along with its files, so it has to be made again
    // before load can write.
    std::filesystem::create_directories(home.home);
    load({{"x.series", c.text}});
    EXPECT_EQ(series_count(), c.kept) << c.what;
  }
}

// Each line of a standings file is one event, with a position from 1 to R + 1 for each robot and
// then the player. With two robots a line needs three positions from 1 to 3, and the first line
// that breaks this ends the count; the lines before it stay valid.
TEST_F(SeriesTest, StandingsGiveTheCompletedEventsAndStopAtTheFirstBadPosition) {
  std::string series = series_text("20 21", {EventText(), EventText(), EventText()});
  const struct {
    const char* standings;
    int completed;
  } cases[] = {
      {"1 2 3 \n3 1 2 \n2 3 1 \n", 3},
      {"1 2 3 \n3 1 2 \n2 3 1 \n1 2 3 \n", 3},  // more lines than events
      {"1 2 3 \n3 1 2 \n2 3", 2},              // a short last line
      {"1 2 3 \n0 1 2 \n2 3 1 \n", 1},         // position 0
      {"1 2 3 \n3 1 4 \n2 3 1 \n", 1},         // position R + 2
      {"1 2 3 \n3 x 2 \n", 1},
      {"", 0},
  };
  for (const auto& c : cases) {
    load({{"cup.series", series}, {"cup.series_standings", c.standings}});
    ASSERT_EQ(series_count(), 1);
    EXPECT_EQ(series_at(0)->completed, c.completed) << c.standings;
    if (c.completed >= 2) {
      // The file counts positions from 1 and memory from 0, so the second line "3 1 2" is held as
      // 2, 0, 1.
      EXPECT_EQ(results(1, 3), (std::vector<int>{2, 0, 1}));
    }
  }
  load({{"solo.series", series}});
  // The cup.series of the loop is still in the folder, which makes the solo series the second one.
  EXPECT_EQ(series_at(1)->completed, 0);  // no standings file at all
}

// A ranking holds one position per participant, not a list of participants in order. In the second
// round the player's entry is 0 for first place, and the robots, with equal points and equal
// positions, get 1, 2 and 3.
TEST_F(SeriesTest, RoundsEndEverySecondEventAndCountTheirOwnMotos) {
  EventText moto, end;
  moto.moto = {10, 6, 3, 1};
  end.moto = {10, 6, 3, 1};
  end.round = {50, 30, 20, 10};
  // Participants 0, 1, 2 are robots, 3 the player.
  load({{"cup.series", series_text("1 2 3", {moto, end, moto, end})},
        {"cup.series_standings", "1 2 3 4 \n2 1 4 3 \n4 4 4 1 \n4 4 4 1 \n"}});
  const Series* s = series_at(0);
  ASSERT_EQ(s->completed, 4);
  // Round 1: 10+6, 6+10, 3+1, 1+3: robots 0 and 1 tie on 16; robot 1 won
  // the round-ending moto. Robots 2 and 3 tie on 4, and 3 was better there.
  EXPECT_EQ(std::vector<int>(s->events[1].round_ranking, s->events[1].round_ranking + 4),
            (std::vector<int>{1, 0, 3, 2}));
  // Round 2 counts only its own motos: the player took 20, the robots
  // tied on 2 and were tied in position as well, so the lower index goes
  // first.
  EXPECT_EQ(std::vector<int>(s->events[3].round_ranking, s->events[3].round_ranking + 4),
            (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(s->events[0].round_ranking[3], 0);  // no ranking outside round ends
}

// Both events end a round, so the second ranking counts the second line alone. The player scores 5
// and the fourth robot 4; the other three have nothing and are ordered by their positions in that
// moto, third before fourth before fifth.
TEST_F(SeriesTest, AParticipantWithoutPointsIsRankedLast) {
  EventText end;
  end.moto = {5, 4};  // positions 3 and 4 score nothing
  end.round = {9, 8, 7, 6, 5};
  load({{"cup.series", series_text("1 2 3 4", {end, end})},
        {"cup.series_standings", "1 2 3 4 5 \n5 4 3 2 1 \n"}});
  const SeriesEvent& second = series_at(0)->events[1];
  EXPECT_EQ(std::vector<int>(second.round_ranking, second.round_ranking + 5), (std::vector<int>{4, 3, 2, 1, 0}));
}

// Positions count only the riders that can be placed. Robot 22 leads and takes 0; the unfinished
// player and plate 99 are passed over, so robot 20 takes 1 although it runs fourth.
TEST_F(SeriesTest, ARestartRecordsTheRunningOrder) {
  load({{"cup.series", series_text("20 21 22", {EventText(), EventText()})}});
  series_state.current_series = 0;
  series_state.current_event = 0;
  place(0, RIDER_LOCAL, "1");   // the player, not finished
  place(1, RIDER_ROBOT, "22");
  place(2, RIDER_ROBOT, "99");  // not a series robot
  place(3, RIDER_ROBOT, "20");
  order({1, 0, 2, 3});
  series_record_result();
  // Robot 21 did not race; the player is unplaced: both take R.
  EXPECT_EQ(results(0, 4), (std::vector<int>{1, 3, 0, 3}));
  EXPECT_EQ(series_at(0)->completed, 1);
  EXPECT_EQ(series_state.current_series, -1);
  EXPECT_EQ(series_state.current_event, -1);
  // The file holds the same positions counted from 1, so the shared last place 3 is written as 4.
  EXPECT_EQ(home.read("cup.series_standings"), "2 4 1 4 \n");
  // The standings go through a temporary file of this name, which must be gone after a successful
  // write.
  EXPECT_FALSE(std::filesystem::exists(home.home + "cup.series_standings.tmp"));

  // The first call set the current series and event to -1, so a second call cannot count the same
  // race twice.
  series_record_result();  // nothing current: nothing recorded
  EXPECT_EQ(series_at(0)->completed, 1);
}

// The player takes a place from the running order only when finished with no missed gate, and
// otherwise gets R, here 2. With final results the final table is used instead, and the unfinished
// player is placed from it.
TEST_F(SeriesTest, ThePlayerIsPlacedWhenFinishedWithoutPenaltyOrWhenTheResultsAreFinal) {
  load({{"cup.series", series_text("20 21", {EventText(), EventText(), EventText(), EventText()})}});
  Rider* player = place(0, RIDER_LOCAL, "20");  // the plate of a series robot: places only the player
  place(1, RIDER_ROBOT, "21");
  // A replayed rider with a series plate counts as that robot: in the second case plate 20 gets
  // position 1, where an absent robot would get 2.
  place(2, RIDER_REPLAYED, "20");
  order({0, 1, 2});
  const struct {
    int finished;
    bool cut;
    int final;
    std::vector<int> expected;  // robots 20, 21, then the player
  } cases[] = {
      {1, false, 0, {2, 1, 0}},
      {1, true, 0, {1, 0, 2}},
      {0, false, 0, {1, 0, 2}},
      {0, true, 1, {0, 1, 2}},  // the final table, last to first: 2, 1, 0
  };
  int event = 0;
  for (const auto& c : cases) {
    player->finished = c.finished;
    rider_truncate_gates(player, 0);
    // Set again after the truncation so that the value of the case holds, whatever the truncation
    // does to it.
    player->finished = c.finished;
    if (c.cut) {  // gate 1 missed
      player->gates_passed = 3;
      rider_set_gate_time(player, 0, 100);
      // A gate time of -1 among the passed gates marks a gate that was missed, which counts
      // against the player.
      rider_set_gate_time(player, 1, -1);
      rider_set_gate_time(player, 2, 300);
    }
    race_state.results_final = c.final;
    // Recording clears the current series and event, so both are set anew for each case.
    series_state.current_series = 0;
    series_state.current_event = event;
    series_record_result();
    EXPECT_EQ(results(event, 3), c.expected) << event;
    event++;
  }
  EXPECT_EQ(home.read("cup.series_standings"), "3 2 1 \n2 1 3 \n2 1 3 \n1 2 3 \n");
}

// One event is already completed, so only event 1 may be recorded next. The call for event 0
// leaves the results and the file as they were but still clears the current series.
TEST_F(SeriesTest, AnEventThatIsNotTheNextOneIsNotRecorded) {
  load({{"cup.series", series_text("20", {EventText(), EventText()})}, {"cup.series_standings", "1 2 \n"}});
  place(0, RIDER_ROBOT, "20");
  order({0});
  series_state.current_series = 0;
  series_state.current_event = 0;  // already recorded
  series_record_result();
  EXPECT_EQ(series_at(0)->completed, 1);
  EXPECT_EQ(series_state.current_series, -1);
  EXPECT_EQ(home.read("cup.series_standings"), "1 2 \n");
}

TEST_F(SeriesTest, AFailedWriteKeepsTheOldStandings) {
  load({{"cup.series", series_text("20", {EventText(), EventText()})}, {"cup.series_standings", "1 2 \n"}});
  // A folder that is not empty stands where the temporary file belongs, so opening that file for
  // writing fails.
  std::filesystem::create_directories(home.home + "cup.series_standings.tmp/x");
  place(0, RIDER_ROBOT, "20");
  order({0});
  series_state.current_series = 0;
  series_state.current_event = 1;
  series_record_result();
  // The result counts for the running program even though the file on disk still has one line.
  EXPECT_EQ(series_at(0)->completed, 2);  // kept in memory
  EXPECT_EQ(home.read("cup.series_standings"), "1 2 \n");
}

// The series the data builder ships: a field of roster robots on the
// sample track, raceable as it is.
TEST(SampleSeries, TheShippedSeriesLoadsOnTheSampleTrack) {
  TempHome home(true);
  const char* folders[1] = {"quarnridge"};
  // There is no fixture here, so the shared track list is saved and restored by the test itself.
  TrackList saved = track_list;
  track_list.track_folders = folders;
  track_list.track_names = folders;
  track_list.count = 1;
  series_load_all();
  ASSERT_EQ(series_count(), 1);
  const Series* s = series_at(0);
  EXPECT_STREQ(s->title, "Quarn Ridge Cup");
  EXPECT_STREQ(s->standings_name, "@quarnridge_cup.series_standings");
  EXPECT_EQ(s->robot_skill, SKILL_AMATEUR);
  ASSERT_EQ(s->robot_count, 10);
  // Each plate in the shipped series must belong to a robot in the roster, or the field could not
  // be filled.
  for (int k = 0; k < 10; k++) EXPECT_GE(roster_find_number(std::to_string(s->robot_numbers[k]).c_str()), 0);
  ASSERT_EQ(s->event_count, 4);
  int laps_only = 0;
  for (int e = 0; e < 4; e++) {
    EXPECT_EQ(s->events[e].track, 0);
    // Rounds have two motos, so events 1 and 3 end one.
    EXPECT_EQ(series_event_ends_round(&s->events[e]), e % 2 == 1) << e;
    EXPECT_NE(s->events[e].moto_points[0], 0);
    // Counts the events run by laps alone, with no minutes; at least one such event must be in the
    // series.
    laps_only += s->events[e].race_minutes == 0 && s->events[e].extra_laps > 0;
  }
  EXPECT_GE(laps_only, 1);
  series_unload_all();
  track_list = saved;
}

}  // namespace
