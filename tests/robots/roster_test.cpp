/*
 * Checks the roster of robot riders and the temperaments their names select. The roster tests hold
 * each row against the bike catalogue and the built textures. The personality tests follow the
 * path from a roster entry through robot_personality_name and robot_set_personality to the index
 * kept in the rider, which personality_get turns into a row of settings. That path depends on the
 * global detail_params, so a test that changes it has to put it back.
 */
#include "robots/roster.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/detail.h"
#include "files/stream.h"
#include "physics/catalogue.h"
#include "physics/rider.h"
#include "robots/robots_fixture.h"
#include "ui/bike_setup.h"

namespace {

TEST(RosterTest, HoldsEightyRidersWithTheirOwnNumbersAndTemperaments) {
  std::map<std::string, int> personalities;
  std::set<std::string> numbers;
  for (int i = 0; i < ROBOT_ROSTER_SIZE; i++) {
    const RosterEntry* e = roster_entry(i);
    ASSERT_NE(e, nullptr);
    personalities[e->personality]++;
    numbers.insert(e->number);
    EXPECT_EQ(std::stoi(e->number), 20 + i) << "entries in number order";
  }
  EXPECT_EQ(numbers.size(), 80u);
  EXPECT_EQ(personalities["dowlen"], 40);
  EXPECT_EQ(personalities["vosk"], 20);
  EXPECT_EQ(personalities["orsk"], 20);
  EXPECT_EQ(personalities.size(), 3u);
  EXPECT_EQ(roster_entry(-1), nullptr);
  EXPECT_EQ(roster_entry(80), nullptr);
  // Entry i carries number 20 + i, so "42" sits at 42 - 20 = 22, while "19" falls just before the
  // first row. A number without a row and a null number both answer -1.
  EXPECT_EQ(roster_find_number("42"), 22);
  EXPECT_EQ(roster_find_number("19"), -1);
  EXPECT_EQ(roster_find_number(nullptr), -1);
}

// No robot may get the catalogue's fallback bike: every name is a model of
// the catalogue, the four old ones through the table of old names.
TEST(RosterTest, EveryBikeIsACatalogueModel) {
  int aliased = 0;
  for (const RosterEntry& e : ROBOT_ROSTER) {
    const char* name = bike_name_current(e.bike);
    // This compares pointers, not text: a current name comes back as the same pointer, so a
    // different one counts as an old name translated.
    aliased += name != e.bike;
    EXPECT_NE(bike_model_find(name), nullptr) << e.number << " " << e.bike;
  }
  EXPECT_EQ(aliased, 60 - 2) << "every 250 four-stroke but the two special editions";
}

TEST(RosterTest, EveryLookOpensInTheBuiltData) {
  HomeFolder folders;
  std::set<std::string> names;
  for (const RosterEntry& e : ROBOT_ROSTER)
    for (const char* t : {e.body_texture, e.head_texture, e.bike_texture, e.wheels_texture})
      if (t) names.insert(t);
  EXPECT_GT(names.size(), 10u);
  for (const std::string& name : names) {
    Stream* s = stream_open(name.c_str(), "rb");
    EXPECT_NE(s, nullptr) << name;
    stream_close(s);
  }
}

TEST(PersonalityTest, NamesGiveTheirIndexAndAnythingElseVosk) {
  LogCapture log;
  Rider rider = {};
  const struct {
    const char* name;
    int index;
    int logged;
  } cases[] = {
      {"vosk", 1, 0}, {"dowlen", 2, 0}, {"orsk", 3, 0}, {"tester", 4, 0},
      {"empty", 1, 1}, {"Dowlen", 1, 1}, {"robot", 1, 1}, {"", 1, 1},
  };
  int lines = 0;
  for (const auto& c : cases) {
    // Zero is none of the expected results, so an index left from the previous case can't pass for
    // a fresh one.
    rider.robot.personality = 0;
    robot_set_personality(&rider, c.name);
    EXPECT_EQ(rider.robot.personality, c.index) << c.name;
    // The log is counted as a whole, hence the running total: it stays 0 through the four known
    // names and ends at 4.
    lines += c.logged;
    EXPECT_EQ(log.count("auto pilot personality '"), lines) << c.name;
  }
  EXPECT_EQ(log.count("auto pilot personality 'Dowlen' not found\n"), 1);
}

TEST(PersonalityTest, TheTableDrivesEachTemperament) {
  const Personality* tester = personality_get(4);
  EXPECT_STREQ(tester->name, "tester");
  EXPECT_EQ(tester->mode_near, 3);
  EXPECT_EQ(tester->mode_far, 3);
  EXPECT_STREQ(personality_get(2)->name, "dowlen");
  EXPECT_EQ(personality_get(2)->mode_near, 2);
  EXPECT_EQ(personality_get(2)->mode_far, 1);
  EXPECT_FLOAT_EQ(personality_get(3)->react_max, 0.1f);
  // An index outside the table is clamped to its nearest end: -3 gives the first row, 99 the last.
  EXPECT_STREQ(personality_get(-3)->name, "empty");
  EXPECT_STREQ(personality_get(99)->name, "tester");
}

TEST(PersonalityTest, PracticeMakesEveryRobotATester) {
  Rider rider = {};
  detail_params.robot_practice = 1;
  // Steps of 7 take 12 of the 80 riders, entries 0 to 77.
  for (int i = 0; i < ROBOT_ROSTER_SIZE; i += 7) {
    robot_set_personality(&rider, robot_personality_name(roster_entry(i)));
    EXPECT_EQ(rider.robot.personality, 4);
    EXPECT_EQ(personality_get(rider.robot.personality)->mode_near, 3);
  }
  detail_params.robot_practice = 0;
  robot_set_personality(&rider, robot_personality_name(roster_entry(0)));
  EXPECT_EQ(rider.robot.personality, 2);
}

}  // namespace
