#include "app/substep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/main_loop.h"
#include "app/options.h"
#include "core/app_state.h"
#include "core/race_state.h"
#include "loop_fixture.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/wheel_ground.h"
#include "physics/world.h"
#include "platform/keys.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"
#include "ui/bike_setup.h"
#include "ui/menu_state.h"
#include "ui/settings.h"

namespace {

std::vector<float> seen_throttle;

struct SubstepTest : LoopFixture {
  void SetUp() override {
    LoopFixture::SetUp();
    seen_throttle.clear();
    loop_hooks.race_step = [] {
      fake_loop->calls.push_back("race_step");
      seen_throttle.push_back(control_vector[CONTROL_THROTTLE]);
    };
  }
  // A frame of exactly four ticks (1/32 s is whole microseconds).
  void four_tick_frame() { frame(4.0 / 128); }
  // The throttle bound to a made-up axis over its whole positive travel,
  // resting at that value; unbound again in TearDown.
  ZentAxis* throttle_axis(int resting) {
    ZentAxis* axis = reinterpret_cast<ZentAxis*>(&fake);
    key_bindings[BINDING_THROTTLE].axis = axis;
    key_bindings[BINDING_THROTTLE].range_min = 0;
    key_bindings[BINDING_THROTTLE].range_max = 1;
    fake.axes[axis] = resting;
    return axis;
  }
  void TearDown() override {
    key_bindings[BINDING_THROTTLE].axis = nullptr;
    LoopFixture::TearDown();
  }
};

TEST_F(SubstepTest, EventsActFromTheSubStepOfTheirInstant) {
  press(BINDING_THROTTLE);
  four_tick_frame();
  EXPECT_EQ(seen_throttle, (std::vector<float>{1, 1, 1, 1}));

  // The instants of the next frame lie 3, 2, 1 and 0 ticks before its end:
  // a release stamped between the 2nd and the 3rd acts from the 3rd.
  seen_throttle.clear();
  release(BINDING_THROTTLE, 4.0 / 128 - 1.5 / 128);
  four_tick_frame();
  EXPECT_EQ(seen_throttle, (std::vector<float>{1, 1, 0, 0}));

  // The last sub-step takes every pending event, even one stamped later.
  seen_throttle.clear();
  press(BINDING_THROTTLE, 1.0);
  four_tick_frame();
  EXPECT_EQ(seen_throttle, (std::vector<float>{0, 0, 0, 1}));
  EXPECT_TRUE(fake.events.empty());
}

TEST_F(SubstepTest, ControlsAddIntoTheirSlots) {
  struct Case {
    std::vector<int> held;
    int slot;
    float value;
  } cases[] = {
      {{BINDING_LEFT}, CONTROL_STEER, 1},
      {{BINDING_RIGHT}, CONTROL_STEER, -1},
      {{BINDING_LEFT, BINDING_RIGHT}, CONTROL_STEER, 0},
      {{BINDING_UPSHIFT}, CONTROL_SHIFT, 1},
      {{BINDING_DOWNSHIFT}, CONTROL_SHIFT, -1},
      {{BINDING_LEAN_FORWARD}, CONTROL_LEAN, -1},
      {{BINDING_LEAN_BACKWARD}, CONTROL_LEAN, 1},
      {{BINDING_FRONT_BRAKE}, CONTROL_FRONT_BRAKE, 1},
      {{BINDING_REAR_BRAKE}, CONTROL_REAR_BRAKE, 1},
      {{BINDING_CLUTCH}, CONTROL_CLUTCH, 1},
      {{BINDING_DAB}, CONTROL_DAB, 1},
      {{BINDING_BACK_UP}, CONTROL_BACK_UP, 1},
  };
  for (const Case& c : cases) {
    loop_controls_reset();
    for (int b : c.held) event_handle(binding_code(b), 1);
    frame(0.008);
    EXPECT_FLOAT_EQ(control_vector[c.slot], c.value) << c.slot;
  }
}

TEST_F(SubstepTest, AnAxisControlReadsThroughItsRange) {
  throttle_axis(16384);
  four_tick_frame();
  EXPECT_EQ(seen_throttle, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
}

// A stick moved in the middle of a frame acts from the sub-step whose
// instant follows the move, as a key does; the last sub-step reads it as it
// is now, even a move stamped after the frame.
TEST_F(SubstepTest, AnAxisMovedMidFrameActsFromTheSubStepOfItsMove) {
  ZentAxis* axis = throttle_axis(0);
  four_tick_frame();
  // The next frame's instants lie 3, 2, 1 and 0 ticks before its end.
  int64_t frame_end = fake.now_us + 31250;
  fake.axis_moves[axis] = {{frame_end - 20000, 32768}};  // between the 1st and the 2nd
  seen_throttle.clear();
  four_tick_frame();
  EXPECT_EQ(seen_throttle, (std::vector<float>{0, 1, 1, 1}));
  fake.axis_moves[axis] = {{frame_end - 11719, 32768}, {frame_end + 31250 - 11719, 0}, {frame_end + 1000000, 16384}};
  seen_throttle.clear();
  four_tick_frame();
  EXPECT_EQ(seen_throttle, (std::vector<float>{1, 1, 0, 0.5f}));
}

TEST_F(SubstepTest, PauseAndStep) {
  event_handle(binding_code(BINDING_PAUSE), 1);
  EXPECT_EQ(main_loop.paused, 1);
  four_tick_frame();
  EXPECT_EQ(fake.count("race_step"), 0);
  EXPECT_EQ(fake.count("net_step"), 4);
  // Step: one tick per press, only while paused.
  event_handle(binding_code(BINDING_STEP), 1);
  event_handle(binding_code(BINDING_STEP), 0);
  EXPECT_EQ(fake.count("race_step"), 1);
  event_handle(binding_code(BINDING_PAUSE), 1);
  EXPECT_EQ(main_loop.paused, 0);
  event_handle(binding_code(BINDING_STEP), 1);
  EXPECT_EQ(fake.count("race_step"), 1);

  // With a server address Pause is ignored, and the sub-steps unpause.
  net_options.server_address = "host";
  event_handle(binding_code(BINDING_PAUSE), 1);
  EXPECT_EQ(main_loop.paused, 0);
  main_loop.paused = 1;
  four_tick_frame();
  EXPECT_EQ(main_loop.paused, 0);
}

TEST_F(SubstepTest, AMenuHoldsTheRaceOnlyOverTheLocalRiderOffLine) {
  Rider* stand_in = reinterpret_cast<Rider*>(&fake);  // never touched: no controls reach it
  race_state.riders[0] = stand_in;
  menu_state.id = MENU_MAIN;
  race_state.kinds[0] = RIDER_LOCAL;
  watched_rider_refresh();
  four_tick_frame();
  EXPECT_EQ(fake.count("race_step"), 0);
  EXPECT_EQ(fake.count("net_step"), 0);

  race_state.kinds[0] = RIDER_ROBOT;
  watched_rider_refresh();
  four_tick_frame();
  EXPECT_EQ(fake.count("race_step"), 4);

  // On-line the sub-steps keep stepping under the menu.
  race_state.kinds[0] = RIDER_LOCAL;
  watched_rider_refresh();
  net_options.server_address = "host";
  loop_hooks.net_socket_open = [] { return 1; };
  loop_hooks.net_server_tick_estimate = [] { return 10; };
  four_tick_frame();
  EXPECT_GE(fake.count("race_step"), 8);
  race_state.riders[0] = nullptr;
}

TEST_F(SubstepTest, OnLineTheRaceWaitsForTheServerClock) {
  net_options.server_address = "host";
  loop_hooks.net_socket_open = [] { return 1; };
  loop_hooks.net_server_tick_estimate = [] { return 0; };
  four_tick_frame();
  EXPECT_EQ(fake.count("net_step"), 4);
  EXPECT_EQ(fake.count("race_step"), 0);
}

TEST_F(SubstepTest, EscOpensAndClosesTheMainMenu) {
  event_handle(menu_code(MENU_KEY_ESC), 1);
  EXPECT_EQ(menu_state.id, MENU_MAIN);
  EXPECT_EQ(fake.count("menu_key " + std::to_string(menu_code(MENU_KEY_ESC))), 1);
  menu_state.focus_row = 3;
  event_handle(menu_code(MENU_KEY_ESC), 1);
  EXPECT_EQ(menu_state.id, MENU_NONE);
  EXPECT_EQ(menu_state.focus_row, 0);
  EXPECT_EQ(fake.count("menu_key " + std::to_string(menu_code(MENU_KEY_ESC))), 1);
  // With a menu up a release goes nowhere, a press to the menu only.
  menu_state.id = MENU_NEW_RACE;
  event_handle(binding_code(BINDING_PAUSE), 0);
  event_handle(binding_code(BINDING_PAUSE), 1);
  EXPECT_EQ(fake.count("menu_key " + std::to_string(binding_code(BINDING_PAUSE))), 1);
  EXPECT_EQ(main_loop.paused, 0);
}

TEST_F(SubstepTest, AScreenChangeSetsTheMenuChangedFlag) {
  menu_state.id = MENU_MAIN;
  loop_hooks.menu_key = [](ZentEventCode) { menu_state.id = MENU_NEW_RACE; };
  fake.event('a', 1);
  fake.event('b', 1);
  frame(0.008);
  EXPECT_EQ(menu_state.changed, 1);
  EXPECT_EQ(main_loop.last_menu_seen, MENU_NEW_RACE);
}

TEST_F(SubstepTest, ChatOpensTheConsoleOutsideTheEditor) {
  event_handle(binding_code(BINDING_CHAT), 1);
  EXPECT_EQ(menu_state.id, MENU_CONSOLE);
  menu_state.id = MENU_NONE;
  main_loop.view = VIEW_EDITOR;
  event_handle(binding_code(BINDING_CHAT), 1);
  EXPECT_EQ(menu_state.id, MENU_NONE);
  EXPECT_EQ(fake.count("editor_key"), 1);
}

TEST_F(SubstepTest, TabFollowsItsTable) {
  struct Case {
    int from;
    int editor_enabled;
    int to;
  } cases[] = {{VIEW_BIKE, 0, VIEW_CHASE}, {VIEW_BIKE, 1, VIEW_EDITOR}, {VIEW_EDITOR, 1, VIEW_CHASE},
               {VIEW_CHASE, 0, VIEW_TRACKSIDE}, {VIEW_TRACKSIDE, 0, VIEW_BIKE}, {VIEW_TITLE, 1, VIEW_TITLE}};
  for (const Case& c : cases) {
    main_loop.view = c.from;
    app_state.editor_enabled = c.editor_enabled;
    event_handle(9, 1);
    EXPECT_EQ(main_loop.view, c.to) << c.from;
  }
}

TEST_F(SubstepTest, RewindSkipScreenshotAndDigits) {
  std::vector<double> seeks;
  static std::vector<double>* seek_log;
  seek_log = &seeks;
  loop_hooks.demo_seek = [](double s) { seek_log->push_back(s); };
  event_handle(binding_code(BINDING_REWIND), 1);
  event_handle(binding_code(BINDING_SKIP), 1);
  event_handle(binding_code(BINDING_SKIP), 0);
  EXPECT_EQ(seeks, (std::vector<double>{-1.0, 1.0}));

  event_handle(binding_code(BINDING_SCREENSHOT), 1);
  main_loop.view = VIEW_EDITOR;
  event_handle(binding_code(BINDING_SCREENSHOT), 1);
  EXPECT_EQ(fake.count("screenshot_take"), 1);
  main_loop.view = VIEW_TRACKSIDE;

  static std::vector<int> selected;
  selected.clear();
  loop_hooks.track_camera_count = [] { return 3; };
  loop_hooks.trackside_camera_select = [](int i) { selected.push_back(i); };
  for (char digit : {'0', '1', '3', '9'}) event_handle(static_cast<unsigned char>(digit), 1);
  EXPECT_EQ(selected, (std::vector<int>{-1, 0, 2, 2}));
}

TEST_F(SubstepTest, PreviousAndNextBikeFollowTheClassification) {
  race_state.class_count = 3;
  int order[3] = {7, 2, 5};
  for (int i = 0; i < 3; i++) race_state.class_table[i].slot = order[i];
  struct Case {
    int watched;
    int binding;
    int expected;
  } cases[] = {{7, BINDING_PREVIOUS, 7}, {7, BINDING_NEXT, 2},  {2, BINDING_NEXT, 5},
               {5, BINDING_NEXT, 5},     {5, BINDING_PREVIOUS, 2}, {9, BINDING_PREVIOUS, 5},
               {9, BINDING_NEXT, 5}};
  for (const Case& c : cases) {
    app_state.watched_slot = c.watched;
    watched_rider_refresh();
    event_handle(binding_code(c.binding), 1);
    EXPECT_EQ(app_state.watched_slot, c.expected) << c.watched;
  }
  // The local rider may look away only with spy on.
  race_state.kinds[2] = RIDER_LOCAL;
  app_state.watched_slot = 2;
  watched_rider_refresh();
  event_handle(binding_code(BINDING_NEXT), 1);
  EXPECT_EQ(app_state.watched_slot, 2);
  spy = 1;
  event_handle(binding_code(BINDING_NEXT), 1);
  EXPECT_EQ(app_state.watched_slot, 5);
  // An empty classification does nothing.
  race_state.class_count = 0;
  event_handle(binding_code(BINDING_PREVIOUS), 1);
  EXPECT_EQ(app_state.watched_slot, 5);
}

TEST_F(SubstepTest, TheCloseEventAsksToQuitAndGoesNoFurther) {
  menu_state.id = MENU_MAIN;
  event_handle(ZENT_EVENT_CLOSE, 1);
  EXPECT_EQ(app_state.quit_requested, 1);
  EXPECT_EQ(fake.count("menu_key " + std::to_string(ZENT_EVENT_CLOSE)), 0);
}

// However slowly race time runs (here a billion frames a second, set past
// the option's check), a frame that runs no sub-step still hears the
// close, and leaves the other events to the sub-steps.
TEST_F(SubstepTest, AFrameWithoutSubStepsStillHearsTheClose) {
  frame_timing.lock_fps = 1e9f;
  frame(0.001);  // the first sub-step, which leads the step clock by a tick
  int steps = fake.count("net_step");
  press(BINDING_THROTTLE);
  frame(0.001);
  EXPECT_EQ(app_state.quit_requested, 0);
  fake.event(ZENT_EVENT_CLOSE, 1);
  frame(0.001);
  EXPECT_EQ(fake.count("net_step"), steps) << "no sub-step ran";
  EXPECT_EQ(app_state.quit_requested, 1);
  EXPECT_EQ(fake.events.size(), 2u);
}

// Learning, as the controls menu starts it: the binding, the axis names
// and the axes watched for it.
struct LearningTest : SubstepTest {
  ZentAxis* watched[3] = {};
  const char* names[4] = {"Joystick1.axis[0]", "Joystick1.axis[1]", "Joystick1.axis[2]", nullptr};
  int axis_storage[3];

  void learn(int binding, int watch_count) {
    control_learning.binding = &key_bindings[binding];
    control_learning.axis_names = names;
    control_learning.axes = static_cast<ZentAxis**>(calloc(3, sizeof(ZentAxis*)));
    for (int i = 0; i < watch_count; i++) control_learning.axes[i] = reinterpret_cast<ZentAxis*>(&axis_storage[i]);
  }
  void TearDown() override {
    control_learning = {nullptr, nullptr, nullptr};
    SubstepTest::TearDown();
  }
};

TEST_F(LearningTest, EscCancelsAndGoesNoFurther) {
  learn(BINDING_THROTTLE, 0);
  event_handle(menu_code(MENU_KEY_ESC), 1);
  EXPECT_EQ(control_learning.binding, nullptr);
  EXPECT_EQ(control_learning.axes, nullptr);
  EXPECT_EQ(menu_state.id, MENU_NONE);  // the Esc did not open the menu
  EXPECT_EQ(key_bindings[BINDING_THROTTLE].key_code, binding_code(BINDING_THROTTLE));
}

TEST_F(LearningTest, ANamedKeyBindsAndThePressEndsThere) {
  // A key the platform names: the letter "q" by its scan code.
  ZentEventCode q = ZENT_EVENT_KEY + 0x10;
  menu_state.id = MENU_CONTROLS;
  learn(BINDING_THROTTLE, 0);
  event_handle(q, 1);
  EXPECT_EQ(control_learning.binding, nullptr);
  ASSERT_NE(zent_key_name(nullptr, q), nullptr);
  EXPECT_STREQ(key_bindings[BINDING_THROTTLE].key_name, zent_key_name(nullptr, q));
  EXPECT_EQ(key_bindings[BINDING_THROTTLE].key_code, q);
  EXPECT_EQ(fake.count("menu_key " + std::to_string(q)), 0);
  // A code without a name is ignored and learning goes on.
  learn(BINDING_CLUTCH, 0);
  event_handle(0x7FFF0001, 1);
  EXPECT_EQ(control_learning.binding, &key_bindings[BINDING_CLUTCH]);
  event_handle(menu_code(MENU_KEY_ESC), 1);
}

TEST_F(LearningTest, AnAxisPastHalfBindsWithItsDirection) {
  struct Case {
    int reading;
    float low, high;
  } cases[] = {{20000, 1.0f / 16, 15.0f / 16}, {-20000, -1.0f / 16, -15.0f / 16}};
  for (const Case& c : cases) {
    learn(BINDING_THROTTLE, 3);
    fake.axes.clear();
    fake.axes[control_learning.axes[0]] = 9000;  // below half: not bound
    fake.axes[control_learning.axes[1]] = c.reading;
    ZentAxis* moved = control_learning.axes[1];
    int closed = fake.count("zent_axis_close");
    frame(0.008);
    EXPECT_EQ(fake.count("zent_axis_close") - closed, 2);  // the other watched axes
    const KeyBinding& b = key_bindings[BINDING_THROTTLE];
    EXPECT_EQ(control_learning.binding, nullptr);
    EXPECT_EQ(b.key_name, nullptr);
    EXPECT_EQ(b.key_code, 0u);
    EXPECT_STREQ(b.axis_description, "Joystick1.axis[1]");
    EXPECT_EQ(b.axis, moved);
    EXPECT_FLOAT_EQ(b.range_min, c.low);
    EXPECT_FLOAT_EQ(b.range_max, c.high);
    key_bindings[BINDING_THROTTLE].axis = nullptr;
  }
}

// The local rider's controls on a rider of the physics harness.
struct RiderControlsTest : LoopFixture {
  PhysicsHarness harness;
  Rider* rider = nullptr;
  void SetUp() override {
    LoopFixture::SetUp();
    rider = harness.add_rider(0, "crf450(2013)", 64, 64);
    race_state.riders[0] = rider;
    race_state.kinds[0] = RIDER_LOCAL;
    app_state.watched_slot = 0;
    watched_rider_refresh();
  }
  void TearDown() override {
    race_state.riders[0] = nullptr;
    LoopFixture::TearDown();
  }
  void apply(std::initializer_list<std::pair<int, float>> values) {
    memset(control_vector, 0, sizeof control_vector);
    for (auto [slot, value] : values) control_vector[slot] = value;
    rider_controls_apply();
  }
};

TEST_F(RiderControlsTest, SteeringIsReversedByDefault) {
  apply({{CONTROL_STEER, 0.5f}, {CONTROL_THROTTLE, 0.75f}, {CONTROL_FRONT_BRAKE, 0.25f}});
  EXPECT_FLOAT_EQ(rider->steer, -0.5f);
  EXPECT_FLOAT_EQ(rider->throttle, 0.75f);
  EXPECT_FLOAT_EQ(rider->front_brake, 0.25f);
  reverse_steering_choice.selected = 0;
  apply({{CONTROL_STEER, 0.5f}});
  EXPECT_FLOAT_EQ(rider->steer, 0.5f);
}

TEST_F(RiderControlsTest, ClutchLetsGoAtOnceAndEngagesOverAQuarterSecond) {
  apply({{CONTROL_CLUTCH, 7.0f / 8}});
  EXPECT_FLOAT_EQ(rider->clutch, 0);
  apply({{CONTROL_CLUTCH, 0.5f}});
  EXPECT_NEAR(rider->clutch, 4.0f / 128, 1e-6);  // engaging from 0, not jumping to 3/7
  rider->clutch = 0;
  int steps = 0;
  while (rider->clutch < 1 && steps < 100) {
    apply({});
    steps++;
  }
  EXPECT_EQ(steps, 32);
  apply({{CONTROL_CLUTCH, 1}});
  EXPECT_FLOAT_EQ(rider->clutch, 0);
}

TEST_F(RiderControlsTest, AHeldShiftChangesOneGear) {
  int gear = rider->gear;
  for (int i = 0; i < 10; i++) apply({{CONTROL_SHIFT, 1}});
  EXPECT_EQ(rider->gear, gear + 1);
  apply({});
  apply({{CONTROL_SHIFT, 1}});
  EXPECT_EQ(rider->gear, gear + 2);
  for (int i = 0; i < 5; i++) apply({{CONTROL_SHIFT, -1}});
  EXPECT_EQ(rider->gear, gear + 1);
}

TEST_F(RiderControlsTest, StickyDabTogglesOnEachNewPress) {
  sticky_dab_choice.selected = 1;
  float presses[] = {1, 1, 0, 1, 0, 0};
  float dabs[] = {1, 1, 1, 0, 0, 0};
  for (int i = 0; i < 6; i++) {
    apply({{CONTROL_DAB, presses[i]}});
    EXPECT_FLOAT_EQ(rider->dab, dabs[i]) << i;
  }
  sticky_dab_choice.selected = 0;
  apply({{CONTROL_DAB, 0.5f}});
  EXPECT_FLOAT_EQ(rider->dab, 0.5f);
}

TEST_F(RiderControlsTest, BackingUpAbortsATimeTrialLap) {
  race_state.time_trial = 1;
  apply({{CONTROL_BACK_UP, 1}});
  EXPECT_EQ(fake.count("lap_restart"), 1);
  time_trial_abort_choice.selected = 0;
  apply({{CONTROL_BACK_UP, 1}});
  EXPECT_EQ(fake.count("lap_restart"), 1);
  race_state.time_trial = 0;
}

// Leaving the editor lifts a bike sunk into the ground until it is clear.
TEST_F(RiderControlsTest, LeavingTheEditorLiftsASunkBikeClear) {
  float y_before = static_cast<float>(dBodyGetPosition(rider_frame_body(rider))[1]);
  rider_translate(rider, 0, -1.1f, 0);
  main_loop.view = VIEW_EDITOR;
  event_handle(9, 1);
  EXPECT_EQ(main_loop.view, VIEW_CHASE);
  float y = static_cast<float>(dBodyGetPosition(rider_frame_body(rider))[1]);
  // Lifted by whole quarter feet from where it was sunk.
  float lifted = y - (y_before - 1.1f);
  EXPECT_NEAR(lifted / 0.25f, std::round(lifted / 0.25f), 1e-3);
  EXPECT_GT(lifted, 1.0f);
  // Clear 1/8 ft above, touching a quarter foot lower.
  rider_translate(rider, 0, 0.125f, 0);
  EXPECT_EQ(rider_terrain_contacts(rider), 0);
  dJointGroupEmpty(physics_world.contacts);
  rider_translate(rider, 0, -0.25f, 0);
  EXPECT_NE(rider_terrain_contacts(rider), 0);
  dJointGroupEmpty(physics_world.contacts);
}

}  // namespace
