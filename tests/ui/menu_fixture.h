// The menu screens headless: the fixed menu keys as made-up codes, the
// fixture font, a 1024 x 768 view, every setting at its default, a track
// list, video modes and a demo list of the test's own, and recorders in the
// loop's race_restart and net_disconnect slots.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/loop_hooks.h"
#include "core/app_state.h"
#include "core/main_loop.h"
#include "render/projection.h"
#include "ui/bike_setup.h"
#include "ui/bindings.h"
#include "ui/gui_recorder.h"
#include "ui/menu_screens.h"
#include "ui/menu_state.h"
#include "ui/menus.h"
#include "ui/settings.h"
#include "ui/widget_input.h"

enum : ZentEventCode {
  KEY_UP = 0x1201,
  KEY_DOWN,
  KEY_LEFT,
  KEY_RIGHT,
  KEY_ENTER,
  KEY_KP_ENTER,
  KEY_ESC,
  KEY_PAUSE,
  KEY_CLICK,
  KEY_RIGHT_CLICK,
  KEY_PAGE_UP,
  KEY_PAGE_DOWN,
  KEY_OTHER = 0x1280,
};

struct RestartCall {
  std::vector<int> lineup;  // empty for none
  int play_demo, record_demo, duration, laps, skill;
  std::string demo_path;  // what app_state.demo_path held during the call
};

struct MenuTest : ::testing::Test {
  FixtureFont font;
  ZentEventCode saved_keys[MENU_KEY_COUNT];
  LoopHooks saved_hooks = loop_hooks;
  float saved_w = view_half_width, saved_h = view_half_height;
  std::vector<std::string> track_names;
  std::vector<const char*> track_pointers;
  static std::vector<RestartCall>& restarts() {
    static std::vector<RestartCall> calls;
    return calls;
  }
  static int& disconnects() {
    static int n = 0;
    return n;
  }

  void SetUp() override {
    memcpy(saved_keys, menu_key_codes, sizeof saved_keys);
    for (int i = 0; i < MENU_KEY_COUNT; i++) menu_key_codes[i] = KEY_UP + ZentEventCode(i);
    settings_reset_defaults();
    look_choices_fill();
    view_half_width = 4.0f / 3, view_half_height = 1;
    app_state.view_width = 1024, app_state.view_height = 768;
    menu_state = MenuState();
    menu_hover_reset();
    pointer_x = pointer_y = 0;
    typeahead_choice = nullptr, typeahead_text[0] = 0;
    app_state.quit_requested = 0;
    tracks(3);
    restarts().clear();
    disconnects() = 0;
    loop_hooks.race_restart = [](const int* lineup, int play, int record, int duration, int laps, int skill) {
      RestartCall c{{}, play, record, duration, laps, skill, app_state.demo_path ? app_state.demo_path : ""};
      if (lineup) c.lineup.assign(lineup, lineup + RACE_SLOTS);
      restarts().push_back(c);
      return 1;
    };
    loop_hooks.net_disconnect = [] { disconnects()++; };
    loop_hooks.demos_find = nullptr;  // the test's own demo list stays
  }
  void TearDown() override {
    memcpy(menu_key_codes, saved_keys, sizeof saved_keys);
    loop_hooks = saved_hooks;
    view_half_width = saved_w, view_half_height = saved_h;
    menu_state = MenuState();
    settings_reset_defaults();
    track_choice.options = nullptr;
    track_choice.option_count = 0;
    track_choice.selected = 0;
    app_state.quit_requested = 0;
    app_state.watched_slot = 0;
    typeahead_choice = nullptr, typeahead_text[0] = 0;
    pointer_x = pointer_y = 0;
  }

  // n tracks "Track 1" ... as the track choice's options.
  void tracks(int n) {
    track_names.clear();
    track_pointers.clear();
    for (int i = 0; i < n; i++) track_names.push_back("Track " + std::to_string(i + 1));
    for (const std::string& s : track_names) track_pointers.push_back(s.c_str());
    track_choice.options = track_pointers.data();
    track_choice.option_count = n;
    track_choice.selected = 0;
  }
  // Opens a screen with the focus on a row.
  static void at(int id, int row) {
    menu_state.id = id;
    menu_state.focus_row = row;
    menu_state.changed = 0;
  }
  // One key press in a frame of its own.
  static void press(ZentEventCode code) {
    menu_state.changed = 0;
    menu_key(code);
  }
  // Draws the current screen into a recording (its rectangles are then set).
  static void draw() {
    GuiRecording rec;
    menu_draw();
  }
  // The pointer on the middle of a rectangle, then the hover rule.
  static void hover(const ScreenRect& r) {
    pointer_x = (r.x0 + r.x1) / 2;
    pointer_y = (r.y0 + r.y1) / 2;
    menu_hover();
  }
};
