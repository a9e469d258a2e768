// The console: command matching and answers, the command line's history
// and keys, chat, setups, demo names, camera keys and uploads.
#include "ui/console.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "console_fixture.h"
#include "sound/engine_profile.h"
#include "sound/engine_synth.h"
#include "support/physics_harness.h"
#include "ui/bike_setup.h"
#include "ui/console_keys.h"
#include "ui/hud.h"
#include "ui/overlay.h"

namespace {

using Lines = std::vector<std::string>;

// What /sendfile answers to a name it won't take. The rule is stricter than the wording: besides a
// dash or a blank, an empty name and a leading '.' get this answer too.
const char REFUSED[] = "Filename may only contain alphanumeric characters, '_' or '.'";
// What a setup or demo name that is no plain file name gets.
const char NOT_PLAIN[] = "Filename may not be empty, begin with '.' or hold '/', '\\' or ':'";

// The rows share one console and run in order, so a later row can depend on an earlier one: the
// second /togglespy switches off what the first switched on. Some commands must match the whole
// line ("/togglespy now" is not taken), some match as a prefix ("/bboptx" still gets bbopt's
// usage), and some need their word to end ("/mapscalex 2" is not taken). A usage message counts as
// handled.
TEST_F(ConsoleTest, CommandsAnswerByTheirMatchingRule) {
  const struct {
    const char* line;
    // 1 when the line was handled, 0 when no command took it or the command could not act, as with
    // /camangle while no rider is placed.
    int answer;
    Lines messages;
  } cases[] = {
      {"/togglespy", 1, {"Spy mode ON"}},
      {"/togglespy", 1, {"Spy mode OFF"}},
      {"/togglespy now", 0, {}},
      {"/ togglespy", 0, {}},
      {"\\togglefps", 1, {"FPS display ON"}},
      {"/toggletime", 1, {"Time display ON"}},
      {"/toggleping", 1, {"Ping display OFF"}},  // on by default
      {"/togglekeycam", 1, {"Keycam mode ON"}},
      {"/togglegraph", 1, {"Suspension graph ON"}},
      {"/renderstats", 1, {}},
      {"/pipex 3", 0, {}},  // no rider in the watched slot
      {"/camangle 90 -10", 0, {}},
      {"/sendfilex", 0, {}},
      {"/ sendfile", 1, {REFUSED}},
      {"/bbopt 12", 1, {"Billboard optimization window is now 12"}},
      {"/bboptx", 1, {"Usage: bbopt <number>"}},
      {"/bbopt 99999999999", 1, {"Usage: bbopt <number>"}},
      {"/mapscale 0.01", 1, {"Map scale set to 0.125000"}},
      {"/mapscale 20", 1, {"Map scale set to 8.000000"}},
      {"/mapscale", 1, {"Usage: mapscale <number>"}},
      {"/mapscale nan", 1, {"Usage: mapscale <number>"}},
      {"/mapscalex 2", 0, {}},
      {"/  mapscale 2", 1, {"Map scale set to 2.000000"}},
      {"/messagelines 7", 1, {"Maximum showing messages is now 7"}},
      {"/messagelines 5000", 1, {"Maximum showing messages is now 1000"}},
      {"/messagelines", 1, {"Usage: messagelines <number>"}},
      {"/messagelines 9", 1, {"Maximum showing messages is now 9"}},
      {"/demobackups 2", 1, {"Now keeping 2 demo backups"}},
      {"/demobackups x", 1, {"Usage: demobackups <number>"}},
      {"/forcereload", 1, {"Track will be reloaded on next restart"}},
      {"/forcereload now", 0, {}},
      {"/fov 75", 1, {"fov set"}},
      {"/fov", 1, {"Usage: fov <degrees>"}},
      {"/fov inf", 1, {"Usage: fov <degrees>"}},
      {"/clearkeys", 1, {"Keyframes cleared"}},
      {"/listkeys", 1, {}},
      {"/frob", 0, {}},
      {"/", 0, {}},
  };
  // A value other than 0, so that the check after the loop shows /renderstats clearing it.
  render_maxima.decals = 7;
  for (const auto& c : cases) {
    // Neither of the two real answers, so a run that stores nothing fails the check.
    int answer = -1;
    EXPECT_EQ(run(c.line, &answer), c.messages) << c.line;
    EXPECT_EQ(answer, c.answer) << c.line;
  }
  EXPECT_EQ(spy, 0);
  EXPECT_EQ(draw_fps, 1);
  EXPECT_EQ(draw_time, 1);
  EXPECT_EQ(draw_ping, 0);
  EXPECT_EQ(keycam_mode, 1);
  EXPECT_EQ(show_telemetry, 1);
  EXPECT_EQ(suspension_trace.on, 1) << "sampled while the graphs show";
  EXPECT_EQ(run_options.show_render_stats, 1);
  EXPECT_EQ(render_maxima.decals, 0) << "renderstats starts the maxima afresh";
  // "/bboptx" and the overflowing 99999999999 came after the 12 and left it alone.
  EXPECT_EQ(billboard_optimize_lookahead, 12);
  // 0.01 was raised to 0.125 and 20 lowered to 8. The calls without a usable number changed
  // nothing, and the last valid row set 2.
  EXPECT_FLOAT_EQ(map_scale, 2);
  EXPECT_EQ(message_lines, 9);
  EXPECT_EQ(demo_backups, 2);
  EXPECT_EQ(track_reload_requested, 1);
  EXPECT_DOUBLE_EQ(fov_slider.value, 75);
}

// Integers must fit 32 bits and floating values must be finite. A value that fails this leaves the
// setting as it was, whereas a readable one past a command's own limits is clamped.
TEST_F(ConsoleTest, ANumberOutsideItsRangeOrMissingChangesNothing) {
  billboard_optimize_lookahead = 5;
  message_lines = 4;
  float scale = map_scale;
  double fov = fov_slider.value;
  // The two bbopt values lie one step beyond either end of a 32-bit int.
  for (const char* line : {"/bbopt 2147483648", "/bbopt -2147483649", "/messagelines 1e3x", "/mapscale inf",
                           "/mapscale -nan", "/fov nan", "/fov x"})
    run(line);
  EXPECT_EQ(billboard_optimize_lookahead, 5);
  EXPECT_EQ(message_lines, 1);  // "1e3x" reads as 1, as "%d" would
  EXPECT_EQ(map_scale, scale);
  EXPECT_EQ(fov_slider.value, fov);
  // The lowest int itself is still accepted, one step inside the value refused above.
  run("/bbopt -2147483648");
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would give a wider type.
  EXPECT_EQ(billboard_optimize_lookahead, -2147483647 - 1);
  // Readable but below the range, so it is clamped to 0 instead of being refused.
  run("/messagelines -3");
  EXPECT_EQ(message_lines, 0);
}

// Values are read from left to right, and the first one that can't be read ends the reading. It
// and those after it take the defaults of the rider's engine class. "/pipe 3 nan 4" on a 125
// therefore gives length 3 and then 0.3, -0.75, 0, 15: the 4 is not used.
TEST_F(ConsoleTest, PipeDefaultsFollowTheWatchedRidersEngineClass) {
  // The fields run length, spread, gain, first, last, as they are passed to engine_pipe_taps
  // below. The classes ending in "f" get the first set, the plain numbers the second.
  const EnginePipe four = {5.0f, 0.9182072f, -0.85f, 0, 15}, two = {1.75f, 0.3f, -0.75f, 0, 15};
  const struct {
    const char* engine_class;
    const char* line;
    EnginePipe expected;
  } cases[] = {
      {"250f", "/pipe", four},
      {"450f", "/pipex 3", four},  // the letter stops the reading: every value its default
      {"250", "/pipe", two},
      {"125", "/pipe", two},
      {"50", "/pipe", two},
      {"450f", "/pipe 3 0.5", {3, 0.5f, -0.85f, 0, 15}},
      {"125", "/pipe 3 0.5 -0.5 2 9", {3, 0.5f, -0.5f, 2, 9}},
      {"125", "/pipe 3 nan 4", {3, 0.3f, -0.75f, 0, 15}},
  };
  for (const auto& c : cases) {
    // A slot other than 0, so a command that changed the first rider's engine instead of the
    // watched one's would fail.
    app_state.watched_slot = 7;
    place_rider(7, RIDER_ROBOT, c.engine_class);
    // Start from other taps, so that every tap the command sets shows.
    engine_pipe_taps(&engine_synths[7].profile, 0.1f, 0.0f, 0.5f, 0, 15);
    // Copied after the starting taps are set, so whatever engine_pipe_taps leaves untouched is
    // equal on both sides.
    EngineProfile expected = engine_synths[7].profile;
    // The expected taps come from the same function the test sets them with, so this checks which
    // five values the command settles on, not the tap arithmetic.
    engine_pipe_taps(&expected, c.expected.length, c.expected.spread, c.expected.gain, c.expected.first,
                     c.expected.last);
    int answer = 0;
    EXPECT_EQ(run(c.line, &answer), Lines{"Pipe updated"}) << c.line;
    EXPECT_EQ(answer, 1);
    // Compared byte for byte: the same inputs must give exactly the same taps, with no tolerance.
    EXPECT_EQ(memcmp(engine_synths[7].profile.tap_offsets, expected.tap_offsets, sizeof expected.tap_offsets), 0)
        << c.engine_class << " " << c.line;
    EXPECT_EQ(memcmp(engine_synths[7].profile.tap_gains, expected.tap_gains, sizeof expected.tap_gains), 0)
        << c.engine_class << " " << c.line;
  }
}

TEST_F(ConsoleTest, CamangleAimsTheFreeCameraInDegrees) {
  // Without a rider the command answers 0 and says nothing, as the matching test has it.
  place_rider(0, RIDER_LOCAL);
  // Rates other than 0 show that a refused command leaves the camera's motion alone while a
  // successful one stops it.
  free_camera.yaw_rate = free_camera.pitch_rate = 1;
  int answer = 0;
  EXPECT_EQ(run("/camangle 90", &answer), Lines{"Usage: camangle <yaw> <pitch>"});
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(free_camera.yaw_rate, 1);
  EXPECT_EQ(run("/camangle 90 -10"), Lines{"Camera aimed"});
  // 90 degrees is pi/2 and -10 degrees is -pi/18; the tolerance covers the rounding to float.
  EXPECT_NEAR(free_camera.yaw, M_PI / 2, 1e-6);
  EXPECT_NEAR(free_camera.pitch, -M_PI / 18, 1e-6);
  EXPECT_EQ(free_camera.yaw_rate, 0);
  EXPECT_EQ(free_camera.pitch_rate, 0);
  // Both angles must be finite: a good yaw does not save a bad pitch.
  EXPECT_EQ(run("/camangle 1 inf"), Lines{"Usage: camangle <yaw> <pitch>"});
}

// Bucket 0 carries the label 128 and each later label is half the one before, down to 1 for bucket
// 7. With bucket k holding k + 1, the line runs from "128=1" to "1=8". The blank at its end is
// part of the text.
TEST_F(ConsoleTest, FpshistPrintsTheBucketsFromTheLongestAndStartsAgain) {
  for (int k = 0; k < 8; k++) frame_timing.histogram[k] = k + 1;
  EXPECT_EQ(run("/fpshist"), Lines{"128=1 64=2 32=3 16=4 8=5 4=6 2=7 1=8 "});
  // Printing empties the buckets, so the next report counts from zero.
  for (int k = 0; k < 8; k++) EXPECT_EQ(frame_timing.histogram[k], 0);
  // The command matches as a prefix, so the longer word runs it too, and now prints the emptied
  // buckets.
  EXPECT_EQ(run("/fpshistory"), Lines{"128=0 64=0 32=0 16=0 8=0 4=0 2=0 1=0 "});
}

TEST_F(ConsoleTest, ListfilesShowsTheEntriesHoldingThePatternInAnyCase) {
  home.write("quarnridge_notes.txt", "a");
  home.write("Quarn/map.txt", "b");
  home.write("other.txt", "c");
  Lines all = run("/listfiles");
  ASSERT_EQ(all.size(), 3u);
  // The pattern is looked for in the path below the home, so the folder name alone is enough to
  // list Quarn/map.txt.
  Lines quarn = run("/listfiles QUARN");
  ASSERT_EQ(quarn.size(), 2u);
  // rfind from position 0 tests for a prefix. What follows the arrow depends on the temporary home
  // and is left unchecked.
  EXPECT_EQ(quarn[0].rfind("Quarn/map.txt -> ", 0), 0u) << quarn[0];
  EXPECT_EQ(quarn[1].rfind("quarnridge_notes.txt -> ", 0), 0u) << quarn[1];
  EXPECT_EQ(run("/listfiles nothing_like_it"), Lines{});
  // A blank must part the command from its pattern; run together, the line matches nothing and
  // lists nothing.
  EXPECT_EQ(run("/listfilesQUARN"), Lines{});
}

// A chat line must come more than two seconds after the last accepted one. A refused line does not
// restart the wait: the one refused at 12 does not hold up the one at 12.01, which is measured
// from 10.
TEST_F(ConsoleTest, ChatOffLineAndTheSpamLimit) {
  main_loop.app_time = 1.5;
  int answer = 0;
  EXPECT_EQ(run("too early", &answer), Lines{"No one likes a spammer"});  // the clock starts at 0
  EXPECT_EQ(answer, 0);
  main_loop.app_time = 10;
  EXPECT_EQ(run("hello", &answer), Lines{"Not connected to server"});
  // Handled although nothing could be sent, so being off line still uses up the line and starts
  // the spam clock.
  EXPECT_EQ(answer, 1);
  main_loop.app_time = 12;  // not later than two seconds on
  EXPECT_EQ(run("again", &answer), Lines{"No one likes a spammer"});
  EXPECT_EQ(answer, 0);
  main_loop.app_time = 12.01;
  EXPECT_EQ(run("again", &answer), Lines{"Not connected to server"});
  EXPECT_EQ(answer, 1);

  // A refused line stays on the command line and out of the history.
  main_loop.app_time = 13;
  // At 13 only 0.99 seconds have passed since the line accepted at 12.01, so Enter is refused.
  type("spam");
  console_input(KEY_ENTER);
  EXPECT_EQ(field(), "spam");
  // The one entry is entry 0, which belongs to the line being edited.
  EXPECT_EQ(console_state.history_count, 1);
}

TEST_F(ConsoleTest, ALongChatLineIsQueuedAsItsFirst466Bytes) {
  net_client.online = 1;
  net_client.socket = 1000;  // never written to: the message only waits in the queue
  std::string line(500, 'c');
  // A running alphabet rather than one repeated letter, so text copied from the wrong offset would
  // differ.
  for (int i = 0; i < 500; i++) line[i] = char('a' + i % 26);
  int answer = 0;
  EXPECT_EQ(run(line.c_str(), &answer), Lines{});
  EXPECT_EQ(answer, 1);
  ReliableMessage* m = net_client.outgoing;
  ASSERT_NE(m, nullptr);
  // The rest of a long line is dropped, not queued as a second message.
  EXPECT_EQ(m->next, nullptr);
  // 14 bytes stand before the text, then come the 466 bytes of it that are kept.
  ASSERT_EQ(m->length, 14 + 466);
  EXPECT_EQ(m->datagram[13], 19);  // chat
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m->datagram + 14), 466), line.substr(0, 466));
}

// A line no command takes stays in the field and out of the history. A handled one is cleared from
// the field, and the cursor goes back to 0.
TEST_F(ConsoleTest, EnterTakesOnlyHandledLinesAndTheHistoryHoldsAHundred) {
  type("/frob");
  console_input(KEY_ENTER);
  EXPECT_EQ(field(), "/frob");
  EXPECT_EQ(console_state.history_count, 1);
  // The refused line is still in the field and would otherwise run into the next typed one.
  widget_text_set(&console_state.field, "");
  for (int i = 0; i < 120; i++) {
    type(i % 2 ? "/togglefps" : "/toggletime");
    // Every third line goes in by the keypad's Enter, which must act like the main one.
    console_input(i % 3 ? KEY_ENTER : KEY_KEYPAD_ENTER);
    EXPECT_EQ(field(), "");
    EXPECT_EQ(console_state.field.cursor, 0);
  }
  // The limit counts entry 0, so of the 120 lines entered the newest 99 remain.
  EXPECT_EQ(console_state.history_count, 100);
  EXPECT_STREQ(console_state.history[0], "");
  // The newest line comes first: the last pass had i = 119, an odd number, and so typed
  // /togglefps; the pass before it typed /toggletime.
  EXPECT_STREQ(console_state.history[1], "/togglefps");
  EXPECT_STREQ(console_state.history[2], "/toggletime");
}

// Position 0 is the line being edited and higher positions are older lines. Up and Down stop at
// the ends and do not wrap round.
TEST_F(ConsoleTest, UpAndDownWalkTheHistoryAndStopAtItsEnds) {
  type("draft");
  console_input(KEY_UP);  // an empty history: nothing to go to
  EXPECT_EQ(field(), "draft");
  EXPECT_EQ(console_state.history_position, 0);
  widget_text_set(&console_state.field, "");

  for (const char* line : {"/togglefps", "/toggletime", "/toggleping"}) {
    type(line);
    console_input(KEY_ENTER);
  }
  type("half");
  // Three lines were entered but Up is pressed four times: the fourth press stays on the oldest.
  const char* expected[] = {"/toggleping", "/toggletime", "/togglefps", "/togglefps"};
  for (const char* e : expected) {
    console_input(KEY_UP);
    EXPECT_EQ(field(), e);
    // A recalled line gets the cursor at its end, ready to be extended.
    EXPECT_EQ(console_state.field.cursor, int(strlen(e)));
  }
  EXPECT_EQ(console_state.history_position, 3);
  // Two steps down from position 3 reach position 1, the newest entered line.
  console_input(KEY_DOWN);
  console_input(KEY_DOWN);
  EXPECT_EQ(field(), "/toggleping");
  console_input(KEY_DOWN);
  EXPECT_EQ(field(), "half");  // the line being edited was kept in entry 0
  console_input(KEY_DOWN);
  EXPECT_EQ(field(), "half");
  EXPECT_EQ(console_state.history_position, 0);
}

// Each press moves the view by one line. The ring has 1000 entries and the view 50 lines, so the
// scroll ends at 1000 - 50 = 950.
TEST_F(ConsoleTest, PagingKeepsTheScrollWithinTheRing) {
  for (int i = 0; i < 960; i++) console_input(KEY_PAGE_UP);
  EXPECT_EQ(console_state.scroll, 950);
  for (int i = 0; i < 5; i++) console_input(KEY_PAGE_DOWN);
  EXPECT_EQ(console_state.scroll, 945);
  for (int i = 0; i < 1000; i++) console_input(KEY_PAGE_DOWN);
  EXPECT_EQ(console_state.scroll, 0);
  // Other keys go to the command line.
  type("ab");
  // Code 8 is backspace, which takes off the last character.
  console_input(ZentEventCode(8));
  EXPECT_EQ(field(), "a");
}

TEST(ConsoleRing, ViewLinesMapIntoTheRingWithoutGoingNegative) {
  const struct {
    int line, next, scroll, entry;
  } cases[] = {
      {0, 10, 0, 960}, {49, 10, 0, 9}, {0, 5, 950, 5}, {0, 0, 950, 0}, {49, 0, 950, 49}, {0, 50, 0, 0}, {49, 999, 0, 998},
  };
  for (const auto& c : cases)
    EXPECT_EQ(console_ring_entry(c.line, c.next, c.scroll), c.entry) << c.line << " " << c.next << " " << c.scroll;
}

TEST_F(ConsoleTest, WritesetupThenReadsetupRestoresEveryValue) {
  std::filesystem::create_directories(home.home + "setups");
  // Values away from their defaults, each on a step of its slider.
  for (const SettingEntry* e = BIKE_SETUP_ENTRIES; e->key; e++)
    if (e->kind == SETTING_SLIDER) {
      MenuSlider* s = static_cast<MenuSlider*>(e->record);
      s->value = s->min + (s->max - s->min) * 0.3;
    }
  // What comes back: the six decimals of the file, as the 32-bit float
  // every slider value is read as.
  std::vector<double> written;
  for (const SettingEntry* e = BIKE_SETUP_ENTRIES; e->key; e++)
    if (e->kind == SETTING_SLIDER) {
      char text[64];
      snprintf(text, sizeof text, "%f", static_cast<MenuSlider*>(e->record)->value);
      written.push_back(strtof(text, nullptr));
    }
  // Blanks on both sides of the name are dropped, so the file is "mine".
  EXPECT_EQ(run("/writesetup  mine  "), Lines{"Setup written"});
  EXPECT_TRUE(std::filesystem::exists(home.home + "setups/mine"));
  // The setup is written under a temporary name first; after a success that file must be gone.
  EXPECT_FALSE(std::filesystem::exists(home.home + "setups/mine.tmp"));
  // The sliders are moved away from the written values, so the ones compared below can only come
  // from the file.
  settings_reset_defaults();
  net_client.info_changed = 0;
  EXPECT_EQ(run("/readsetup mine"), Lines{"Setup updated"});
  EXPECT_EQ(net_client.info_changed, 1);
  size_t i = 0;
  for (const SettingEntry* e = BIKE_SETUP_ENTRIES; e->key; e++)
    if (e->kind == SETTING_SLIDER) {
      // Exact equality holds because the expected values went through the same six decimals and
      // the same float. Both loops walk the table in one order, which keeps i in step with the
      // sliders.
      EXPECT_EQ(static_cast<MenuSlider*>(e->record)->value, written[i++]) << e->key;
    }

  net_client.info_changed = 0;
  EXPECT_EQ(run("/readsetup missing"), Lines{"Error reading setup"});
  // info_changed is set even when the file can't be read; a refused name, by contrast, leaves it
  // at 0.
  EXPECT_EQ(net_client.info_changed, 1);
}

// Names are checked before any file is touched. A tab inside a name is refused as well, though the
// message does not list it.
TEST_F(ConsoleTest, SetupNamesMustBePlainAndShort) {
  std::filesystem::create_directories(home.home + "setups/sub");
  // The file exists, so refusing to read ".x" is due to its name and not to a missing file.
  home.write("setups/.x", "stability=0\n");
  std::string long_name(1012, 'n');
  const struct {
    std::string line;
    Lines messages;
  } cases[] = {
      {"/writesetup sub/x", {NOT_PLAIN}},  {"/writesetup .x", {NOT_PLAIN}},     {"/writesetup", {NOT_PLAIN}},
      {"/writesetup  ", {NOT_PLAIN}},      {"/writesetup a\\b", {NOT_PLAIN}},  {"/writesetup c:x", {NOT_PLAIN}},
      {"/writesetup a\tb", {NOT_PLAIN}},   {"/readsetup .x", {NOT_PLAIN}},      {"/readsetup ../config", {NOT_PLAIN}},
      {"/readsetup /etc/passwd", {NOT_PLAIN}},
      {"/writesetup " + long_name, {"Filename too long"}},
      {"/readsetup " + long_name, {"Filename too long"}},
  };
  net_client.info_changed = 0;
  for (const auto& c : cases) EXPECT_EQ(run(c.line.c_str()), c.messages) << c.line;
  EXPECT_EQ(net_client.info_changed, 0);  // nothing was read
  std::vector<std::string> names;
  // The whole home is walked, not just setups, so a file written outside that folder would show as
  // well.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.home))
    names.push_back(entry.path().lexically_relative(home.home).string());
  // The directory iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"setups", "setups/.x", "setups/sub"}));
}

// Any one file name is a setup's name: dashes, blanks inside, other
// scripts, a dot that does not lead.
TEST_F(ConsoleTest, OrdinaryFileNamesNameSetups) {
  // The accented name is UTF-8, so bytes above 127 must pass the check and reach the file system
  // unchanged.
  for (const char* name : {"heat-1", "my setup", "quarn ridge (wet)", "r\xc3\xa9glage", "v1.2", "x+y=z"}) {
    std::string word = name;
    EXPECT_EQ(run(("/writesetup " + word).c_str()), Lines{"Setup written"}) << name;
    EXPECT_TRUE(std::filesystem::exists(home.home + "setups/" + word)) << name;
    EXPECT_EQ(run(("/readsetup " + word).c_str()), Lines{"Setup updated"}) << name;
  }
}

// A write goes to "<name>.tmp" and then takes the place of the real file, so a failure at either
// step leaves the earlier file whole. Each step is made to fail in turn.
TEST_F(ConsoleTest, AFailedSetupWriteKeepsTheEarlierFile) {
  home.write("setups/mine", "stability=40\n");
  // The temporary file's place is taken by a folder: it cannot be created.
  std::filesystem::create_directories(home.home + "setups/mine.tmp");
  EXPECT_EQ(run("/writesetup mine"), Lines{"Error writing setup"});
  EXPECT_EQ(home.read("setups/mine"), "stability=40\n");
  std::filesystem::remove(home.home + "setups/mine.tmp");
  // A setup file that cannot be placed over the old one (a folder of that
  // name) is reported too, and its temporary copy removed.
  std::filesystem::create_directories(home.home + "setups/dir/inner");
  // Here the temporary file is written and the step that puts it in place fails, because a file
  // can't replace a folder.
  EXPECT_EQ(run("/writesetup dir"), Lines{"Error writing setup"});
  EXPECT_FALSE(std::filesystem::exists(home.home + "setups/dir.tmp"));
}

TEST_F(ConsoleTest, ReadsetupSkipsLinesWithoutAKeyAndTakesOffLineEnds) {
  // A standing local rider takes the setup at once. The harness's first
  // start takes a home of its own: the setup goes into one made after it.
  PhysicsHarness harness{5, 2};
  Rider* local = harness.add_rider(0, "450sxf(2013)", 20, 20, 0, RIDER_LOCAL);
  rider_set_velocity(local, 0, 0, 0);
  TempHome setups{false};
  // Three line forms at once: one with no '=' is skipped, one ends in "\r\n" and must not keep the
  // "\r", and one ends in a plain newline.
  setups.write("setups/s", "junk line\nstability=40\r\nleveling=55\n");
  EXPECT_EQ(run("/readsetup s"), Lines{"Setup updated"});
  EXPECT_DOUBLE_EQ(stability_slider.value, 40);
  // Checks the rider as well as the slider: the value read must reach the bike already standing on
  // the track.
  EXPECT_FLOAT_EQ(local->leveling, 55);
  harness.remove_rider(0);
}

struct NamedemoTest : ConsoleTest {
  std::string demos;
  void SetUp() override {
    ConsoleTest::SetUp();
    demos = home.home + "demos/";
  }
  // The first four bytes of a demo file, its format tag. They show that a recording really was
  // saved under that name.
  std::string header(const std::string& file) { return file_read_all(demos + file).substr(0, 4); }
};

TEST_F(NamedemoTest, OnlyARecordingTakesAName) {
  EXPECT_EQ(run("/namedemo race7"), Lines{"Not currently recording a demo"});
  demo_write_open();
  ASSERT_NE(demo.write, nullptr);
  // With a recording open, a time trial alone is enough for the same refusal.
  race_state.time_trial = 1;
  EXPECT_EQ(run("/namedemo race7"), Lines{"Not currently recording a demo"});
  race_state.time_trial = 0;
  EXPECT_EQ(demo.save_name[0], 0);
}

// ".vldemo" is added when the name lacks it and not doubled when it is there. The name ends at the
// first blank, so "x.vldemo  trailing words" gives x.vldemo. The cases look for the file after the
// recording is closed.
TEST_F(NamedemoTest, TheNameTakesTheRecordingWhenItCloses) {
  const struct {
    const char* line;
    const char* file;
  } cases[] = {
      {"/namedemo race7", "race7.vldemo"},
      {"/namedemo heat-1", "heat-1.vldemo"},
      {"/namedemo   x.vldemo  trailing words", "x.vldemo"},
      {"/namedemo default.vldemo", "default.vldemo"},
  };
  for (const auto& c : cases) {
    demo_write_open();
    EXPECT_EQ(run(c.line), Lines{"Demo name updated"}) << c.line;
    demo_write_close();
    EXPECT_EQ(header(c.file), "VL06") << c.line;
  }
}

// The limit counts the added ".vldemo": 1016 + 7 = 1023 characters are accepted, while 1017
// letters would make 1024.
TEST_F(NamedemoTest, BadNamesChangeNothing) {
  demo_write_open();
  std::string too_long = "/namedemo " + std::string(1017, 'a');
  std::string longest = "/namedemo " + std::string(1016, 'b');
  EXPECT_EQ(run(too_long.c_str()), Lines{"Name too long"});
  for (const char* line : {"/namedemo", "/namedemo .hidden", "/namedemo sub/x", "/namedemo a\\b", "/namedemo c:x"})
    EXPECT_EQ(run(line), Lines{NOT_PLAIN}) << line;
  // Checked before the longest name is set, so it shows that none of the refused names was stored.
  EXPECT_EQ(demo.save_name[0], 0);
  EXPECT_EQ(run(longest.c_str()), Lines{"Demo name updated"});
  EXPECT_EQ(strlen(demo.save_name), 1016u + 7u);
  // Takes the very long name off again before the recording is saved, as common file systems allow
  // no file name of that length. With an empty name the recording goes to default.vldemo.
  demo_set_save_name("");
  demo_write_close();
  EXPECT_EQ(header("default.vldemo"), "VL06");
}

struct CameraKeyTest : ConsoleTest {
  static std::vector<int> ticks() {
    std::vector<int> out;
    const CameraKey* keys = static_cast<const CameraKey*>(camera_keys.items);
    for (int i = 0; i < camera_keys.count; i++) out.push_back(keys[i].tick);
    return out;
  }
  // Keys at the ticks, each remembering its order through its x.
  static void keys_at(std::vector<int> at) {
    // Starts from an empty list, so a test can call this for each of its cases. The function
    // returns void because ASSERT_EQ needs that; a failed assertion leaves this helper, not the
    // calling test.
    camera_keys_clear();
    for (size_t i = 0; i < at.size(); i++) {
      race_state.tick = at[i];
      free_camera.x = float(i);
      ASSERT_EQ(run("/addkey"), Lines{"Keyframe added"});
    }
  }
  static std::vector<float> order() {
    std::vector<float> out;
    const CameraKey* keys = static_cast<const CameraKey*>(camera_keys.items);
    for (int i = 0; i < camera_keys.count; i++) out.push_back(keys[i].position[0]);
    return out;
  }
};

// The second key at tick 300 goes behind the first. The x values tell them apart: keys added as 0,
// 1, 2 end up as 1, 0, 2.
TEST_F(CameraKeyTest, KeysStaySortedAfterTheKeysOfTheirTick) {
  keys_at({300, 100, 300});
  EXPECT_EQ(ticks(), (std::vector<int>{100, 300, 300}));
  EXPECT_EQ(order(), (std::vector<float>{1, 0, 2}));
}

// At tick 180 the key at 100 is 80 away and the one at 300 is 120 away, so 100 goes. At 200 both
// are 100 away and the earlier goes. Distance has no limit here (5001 still deletes 100), and an
// empty list gives the same answer.
TEST_F(CameraKeyTest, DeletingTakesTheNearerKey) {
  const struct {
    std::vector<int> keys;
    int now;
    std::vector<int> left;
  } cases[] = {
      {{100, 300}, 180, {300}}, {{100, 300}, 250, {100}},   {{100, 300}, 200, {300}},
      {{100}, 5001, {}},        {{100, 300}, 50, {300}},    {{100, 300}, 400, {100}},
      {{100, 300}, 100, {300}}, {{100, 200, 300}, 300, {100, 200}}, {{}, 0, {}},
  };
  for (const auto& c : cases) {
    keys_at(c.keys);
    race_state.tick = c.now;
    // 5001 is the one odd tick in the table, so that row tests the /rmkey spelling.
    EXPECT_EQ(run(c.now % 2 ? "/rmkey" : "/deletekey"), Lines{"Keyframe deleted"});
    EXPECT_EQ(ticks(), c.left) << c.now;
  }
}

TEST_F(CameraKeyTest, AKeyTakesTheFreeCameraAndTheFieldOfView) {
  free_camera.x = 1.5f, free_camera.y = 2.25f, free_camera.z = -3;
  free_camera.yaw = float(M_PI / 2);
  free_camera.pitch = 0;
  fov_slider.value = 64;
  race_state.tick = 100;
  EXPECT_EQ(run("/addkey"), Lines{"Keyframe added"});
  const CameraKey& k = static_cast<const CameraKey*>(camera_keys.items)[0];
  EXPECT_NEAR(k.rotation[0], 0, 1e-6);
  // The rotation is a quaternion with its real part last. A yaw of 90 degrees about the y axis
  // gives the sine and cosine of half of it, 45 degrees, both 0.7071.
  EXPECT_NEAR(k.rotation[1], 0.7071068, 1e-6);
  EXPECT_NEAR(k.rotation[2], 0, 1e-6);
  EXPECT_NEAR(k.rotation[3], 0.7071068, 1e-6);
  EXPECT_EQ(k.fov, 64);
  // The text shows a sign the tolerance above hides: the third component prints as -0.00, so a
  // change in how the rotation is computed can break this line alone.
  EXPECT_EQ(run("/listkeys"), Lines{"pos = { 1.50, 2.25, -3.00 }, rot = { 0.00, 0.71, -0.00, 0.71 }, time = 0.78"});
  EXPECT_EQ(run("/clearkeys"), Lines{"Keyframes cleared"});
  EXPECT_EQ(camera_keys.count, 0);
}

struct SendfileTest : ConsoleTest {
  void SetUp() override {
    ConsoleTest::SetUp();
    home.write("outgoing/track_1.zip", "zip");
  }
};

TEST_F(SendfileTest, OnlyPlainShortNamesAreSent) {
  // 1013 characters pass the length check and fail later at opening the file; one more is refused
  // for its length.
  std::string too_long = "/sendfile " + std::string(1014, 'f');
  std::string longest = "/sendfile " + std::string(1013, 'f');
  const struct {
    std::string line;
    Lines messages;
  } cases[] = {
      {"/sendfile a-b", {REFUSED}},
      {"/sendfile a b", {REFUSED}},
      {"/sendfile", {REFUSED}},
      {"/sendfile .x", {REFUSED}},
      {"/sendfile ../config", {REFUSED}},
      {too_long, {"Filename too long"}},
      {longest, {"Can't open file"}},
      {"/sendfile missing.zip", {"Can't open file"}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line.c_str()), c.messages) << c.line.substr(0, 40);
  // No refused or failed name may leave an upload or its closing command behind.
  EXPECT_EQ(net_client.upload, nullptr);
  EXPECT_STREQ(net_client.upload_final, "");
}

// Off line the file is opened and kept as the upload. Each later /sendfile stops the one before
// it, then tries to open its own file.
TEST_F(SendfileTest, OffLineTheFileWaitsAndASecondOneReplacesIt) {
  EXPECT_EQ(run("/sendfile track_1.zip"), (Lines{"Not connected to server", "Sending file"}));
  EXPECT_NE(net_client.upload, nullptr);
  EXPECT_STREQ(net_client.upload_final, "namefile track_1.zip");
  // Stands for a server that had agreed to the first file, an agreement the second must not
  // inherit.
  net_client.send_ready = 1;
  EXPECT_EQ(run("/ sendfile  track_1.zip"),
            (Lines{"Stopping previous transfer", "Not connected to server", "Sending file"}));
  EXPECT_EQ(net_client.send_ready, 0);  // the new file waits for its own "sendready"
  // The earlier transfer is stopped before the new file is opened, so a missing file leaves no
  // upload at all.
  EXPECT_EQ(run("/sendfile missing"), (Lines{"Stopping previous transfer", "Can't open file"}));
  EXPECT_EQ(net_client.upload, nullptr);
  EXPECT_STREQ(net_client.upload_final, "");
}

}  // namespace
