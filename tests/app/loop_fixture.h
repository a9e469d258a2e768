// A frame loop on the fake platform: every record fresh, every hook a
// recorder, the twenty bindings and the fixed menu keys on made-up codes, a
// track "loaded" (its folder name set) and nobody in the slots.
#pragma once

#include <gtest/gtest.h>

#include "app/frame_timing.h"
#include "app/loop_hooks.h"
#include "app/substep.h"
#include "core/main_loop.h"
#include "race/track.h"
#include "support/app_fixture.h"
#include "support/fake_loop.h"
#include "ui/bindings.h"

// The made-up code of a binding and of a fixed menu key.
inline ZentEventCode binding_code(int binding) { return 0x1000 + 1 + binding; }
inline ZentEventCode menu_code(int key) { return 0x1100 + key; }

struct LoopFixture : testing::Test {
  FakeLoop fake;
  const char* saved_track = nullptr;

  void SetUp() override {
    app_records_reset();
    fake.install();
    fake.record_all_hooks();
    loop_controls_reset();
    for (int i = 0; i < BINDING_COUNT; i++) key_bindings[i].key_code = binding_code(i);
    for (int i = 0; i < MENU_KEY_COUNT; i++) menu_key_codes[i] = menu_code(i);
    saved_track = track.folder_name;
    track.folder_name = "testtrack";
    frame_timing_start();
  }
  void TearDown() override {
    track.folder_name = saved_track;
    for (ZentEventCode& code : menu_key_codes) code = 0;
    app_records_reset();
  }
  // One frame of that length: the timing, then the sub-steps.
  void frame(double seconds) {
    fake.advance(seconds);
    frame_timing_advance();
    substeps_run();
  }
  void press(int binding, double at = 0) { fake.event(binding_code(binding), 1, at); }
  void release(int binding, double at = 0) { fake.event(binding_code(binding), 0, at); }
};
