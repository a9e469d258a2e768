// Console tests: a home folder of the test's own, every switch and setting
// at its default, no race, no connection, the frame clock well past the
// chat limit, and the menu keys resolved to codes of the test's own. The
// answers of a command are read back from the console ring.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/main_loop.h"
#include "core/run_options.h"
#include "files/util.h"
#include "net/client.h"
#include "net/reliable.h"
#include "net/upload.h"
#include "physics/rider.h"
#include "race/demo.h"
#include "race/race_restart.h"
#include "race/race_state.h"
#include "race/track_cameras.h"
#include "render/cameras.h"
#include "support/temp_home.h"
#include "ui/bindings.h"
#include "ui/console.h"
#include "ui/hud.h"
#include "ui/overlay.h"
#include "ui/settings.h"

enum : ZentEventCode {
  KEY_UP = 0x1201,
  KEY_DOWN = 0x1202,
  KEY_ENTER = 0x1203,
  KEY_KEYPAD_ENTER = 0x1204,
  KEY_PAGE_UP = 0x1205,
  KEY_PAGE_DOWN = 0x1206,
};

struct ConsoleTest : ::testing::Test {
  TempHome home{false};
  ZentEventCode saved_keys[MENU_KEY_COUNT];
  std::vector<std::unique_ptr<Rider>> riders;

  void SetUp() override {
    memcpy(saved_keys, menu_key_codes, sizeof saved_keys);
    menu_key_codes[MENU_KEY_UP] = KEY_UP;
    menu_key_codes[MENU_KEY_DOWN] = KEY_DOWN;
    menu_key_codes[MENU_KEY_ENTER] = KEY_ENTER;
    menu_key_codes[MENU_KEY_KEYPAD_ENTER] = KEY_KEYPAD_ENTER;
    menu_key_codes[MENU_KEY_PAGE_UP] = KEY_PAGE_UP;
    menu_key_codes[MENU_KEY_PAGE_DOWN] = KEY_PAGE_DOWN;
    everything_reset();
  }
  void TearDown() override {
    net_upload_stop();
    net_reliable_free();
    net_client.socket = -1;
    net_client.online = 0;
    if (demo.write) demo_write_close();
    everything_reset();
    memcpy(menu_key_codes, saved_keys, sizeof saved_keys);
  }
  void everything_reset() {
    console_clear();
    console_reset();
    settings_reset_defaults();
    race_state_reset();
    for (Rider*& r : race_state.riders) r = nullptr;
    app_state.watched_slot = 0;
    main_loop.app_time = 100;
    camera_keys_create();
    camera_keys_clear();
    free_camera = {};
    keycam_mode = 0;
    suspension_trace.on = 0;
    show_telemetry = 0;
    render_maxima_reset();
    track_reload_requested = 0;
    run_options.show_render_stats = 0;
    for (int& h : frame_timing.histogram) h = 0;
    demo_set_save_name("");
  }

  // A zeroed rider record of the bike class in the slot.
  Rider* place_rider(int slot, int kind, const char* engine_class = "125") {
    riders.push_back(std::make_unique<Rider>());
    Rider* r = riders.back().get();
    r->model.engine_class = engine_class;
    race_state.riders[slot] = r;
    race_state.kinds[slot] = kind;
    return r;
  }

  // The ring lines printed since the mark.
  static std::vector<std::string> since(int mark) {
    std::vector<std::string> out;
    for (int i = mark; i != console_ring.next; i = (i + 1) % CONSOLE_LINES) out.push_back(console_ring.lines[i]);
    return out;
  }
  // Runs the line; the messages it printed.
  static std::vector<std::string> run(const char* line, int* answer = nullptr) {
    int mark = console_ring.next;
    int a = console_execute(line);
    if (answer) *answer = a;
    return since(mark);
  }
  static void type(const char* text) {
    for (const char* p = text; *p; p++) console_input(ZentEventCode(uint8_t(*p)));
  }
  static std::string field() { return console_state.field.text; }
};
