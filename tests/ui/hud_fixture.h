// The riding HUD and the race overlay on riders of the physics harness: a
// track of four timing gates (two in the first lap, two in every later
// lap), the HUD textures as made-up ids, the fixture font, a 4:3 view, and
// helpers that give riders their gate ticks and classify them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/app_state.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "race/race_state.h"
#include "race/track.h"
#include "render/projection.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"
#include "ui/bike_setup.h"
#include "ui/gui_recorder.h"
#include "ui/hud.h"
#include "ui/hud_recorder.h"
#include "ui/hud_textures.h"
#include "ui/settings.h"

struct HudTest : ::testing::Test {
  enum : unsigned { TACH = 11, SHIFTER = 12, PITBOARD = 13, TITLE = 14, MAP = 15 };
  FixtureFont font;
  PhysicsHarness harness{6, 2};
  float saved_w = view_half_width, saved_h = view_half_height;
  HudTextures saved_textures = hud_textures;

  void SetUp() override {
    view_half_width = 4.0f / 3, view_half_height = 1;
    app_state.view_width = 1024, app_state.view_height = 768;
    hud_textures = {TACH, SHIFTER, PITBOARD, TITLE};
    track.map_texture = MAP;
    track.timing_gate_count = 4;
    track.lap_layout.first_count = 2;
    track.lap_layout.normal_count = 2;
    track.display_name = "Quarn Ridge";
    map_scale = 1;
    lean_indicator_choice.selected = 0;
    show_telemetry = 0;
    app_state.watched_slot = 0;
    race_state.tick = 1000;
  }
  void TearDown() override {
    view_half_width = saved_w, view_half_height = saved_h;
    hud_textures = saved_textures;
    track.map_texture = 0;
    track.timing_gate_count = 0;
    track.lap_layout.first_count = track.lap_layout.normal_count = 0;
    track.display_name = nullptr;
    settings_reset_defaults();
    show_telemetry = 0;
    app_state.watched_slot = 0;
    for (int s = 0; s < RACE_SLOTS; s++) harness.remove_rider(s);
    race_state_reset();
  }

  // A rider in the slot with its plate number, standing at (x, z).
  Rider* rider(int slot, const char* number, float x = 40, float z = 40, int kind = RIDER_ROBOT) {
    Rider* r = harness.add_rider(slot, "450sxf(2013)", x, z, 0, kind);
    strncpy(r->number, number, sizeof r->number - 1);
    return r;
  }
  // The rider's gate ticks, one per gate passed.
  static void gates(Rider* r, const std::vector<int>& ticks) {
    for (size_t k = 0; k < ticks.size(); k++) rider_set_gate_time(r, int(k), ticks[k]);
    r->gates_passed = int(ticks.size());
  }
  // The running order, as the slots are given.
  static void classify(const std::vector<int>& slots) {
    race_state.class_count = int(slots.size());
    for (size_t i = 0; i < slots.size(); i++) {
      Rider* r = race_state.riders[slots[i]];
      int g = r->gates_passed;
      race_state.class_table[i] = {slots[i], g, g > 0 ? rider_gate_time(r, g - 1) : 0};
      race_state.final_table[i] = race_state.class_table[i];
    }
  }
};
