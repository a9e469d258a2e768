// The riding HUD drawn headless over riders of the physics harness.
#include "ui/hud.h"

#include <cmath>
#include <string>

#include "race/series.h"
#include "ui/hud_fixture.h"

namespace {

constexpr float DIAL = 0.23340251273656992f;

// The dial's centre in view coordinates: one dial radius in from the
// bottom-right corner.
void dial_centre(float* x, float* y) {
  float s = DIAL * view_half_height;
  *x = view_half_width - s;
  *y = -view_half_height + s;
}

const HudRecording::Shape* needle(const HudRecording& rec) {
  for (const auto& s : rec.shapes)
    if (s.primitive == HUD_TRIANGLES && s.points.size() == 3 && s.vertices[0].r == 0.75f) return &s;
  return nullptr;
}

TEST_F(HudTest, TheNeedleSweepsTwoHundredSeventyDegreesAndTheGearTakesItsAtlasCell) {
  Rider* r = rider(0, "7");
  const struct {
    float rpm;
    float dx, dy;  // where the tip points from the dial's centre
  } cases[] = {{8000, 0, 1}, {0, -0.70710678f, -0.70710678f}, {16000, 0.70710678f, -0.70710678f}, {4000, -0.92387953f, 0.38268343f}};
  for (const auto& c : cases) {
    r->engine_speed = c.rpm * 2 * 3.14159265f / 60;
    HudRecording rec;
    hud_race_overlay(0);
    ASSERT_TRUE(rec.balanced());
    const HudRecording::Shape* n = needle(rec);
    ASSERT_NE(n, nullptr) << c.rpm;
    float cx, cy;
    dial_centre(&cx, &cy);
    float s = DIAL * view_half_height;
    EXPECT_NEAR(n->points[0].x, cx + c.dx * 0.75f * s, 1e-4) << c.rpm;
    EXPECT_NEAR(n->points[0].y, cy + c.dy * 0.75f * s, 1e-4) << c.rpm;
    EXPECT_EQ(n->flags & HUD_BLENDED, 0) << "the needle is opaque";
  }
  EXPECT_FLOAT_EQ(hud_needle_degrees(0), -135);
  EXPECT_FLOAT_EQ(hud_needle_degrees(16000), 135);

  r->gear = 4;  // fifth gear: column 1, row 1
  HudRecording rec;
  hud_race_overlay(0);
  auto gear = rec.textured(SHIFTER);
  ASSERT_EQ(gear.size(), 1u);
  const HudVertex* v = gear[0]->vertices.data();
  EXPECT_FLOAT_EQ(v[0].u, 1.0f / 3);
  EXPECT_FLOAT_EQ(v[0].v, 1.0f / 3);  // the cell's top at the quad's top
  EXPECT_FLOAT_EQ(v[2].u, 2.0f / 3);
  EXPECT_FLOAT_EQ(v[2].v, 2.0f / 3);
  EXPECT_GT(gear[0]->points[0].y, gear[0]->points[2].y);
  float cell[4];
  hud_gear_cell(8, cell);
  EXPECT_FLOAT_EQ(cell[0], 2.0f / 3);
  EXPECT_FLOAT_EQ(cell[1], 2.0f / 3);
  // The dial: the whole texture, its top row at the top, a square of two radii.
  auto dial = rec.textured(TACH);
  ASSERT_EQ(dial.size(), 1u);
  EXPECT_FLOAT_EQ(dial[0]->vertices[0].v, 0);
  EXPECT_NEAR(dial[0]->points[0].y - dial[0]->points[1].y, 2 * DIAL * view_half_height, 1e-5);
}

TEST_F(HudTest, AWindowTwiceAsWideKeepsEverySize) {
  rider(0, "7");
  HudRecording narrow;
  hud_race_overlay(0);
  view_half_width = 2;  // twice as wide as high
  HudRecording wide;
  hud_race_overlay(0);
  for (unsigned texture : {unsigned(TACH), unsigned(PITBOARD), unsigned(MAP)}) {
    auto a = narrow.textured(texture), b = wide.textured(texture);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NEAR(a[0]->points[2].x - a[0]->points[0].x, b[0]->points[2].x - b[0]->points[0].x, 1e-5) << texture;
    EXPECT_NEAR(a[0]->points[2].y - a[0]->points[0].y, b[0]->points[2].y - b[0]->points[0].y, 1e-5) << texture;
  }
  // The pitboard sits at the bottom-left corner and shows only its middle rows.
  const auto* board = wide.textured(PITBOARD)[0];
  float s = 0.6227179039811686f;
  EXPECT_NEAR(board->points[0].x, -2, 1e-5);
  EXPECT_NEAR(board->points[0].y, -1 + 0.8125f * s, 1e-5);
  EXPECT_FLOAT_EQ(board->vertices[0].v, 0.1875f);
  EXPECT_FLOAT_EQ(board->vertices[1].v, 0.875f);
}

TEST_F(HudTest, TheRaceCaptionNamesTheTrackAndTheLengthAndFadesInTheThirdSecond) {
  char text[64];
  const struct {
    int duration, laps;
    const char* caption;
  } captions[] = {{0, 5, "5 laps"}, {10 * 60 * 128, 2, "10 minutes + 2 laps"}, {10 * 60 * 128, 0, "10 minutes"},
                  {90 * 128, 0, "2 minutes"}};
  for (const auto& c : captions) {
    hud_race_caption(c.duration, c.laps, text, sizeof text);
    EXPECT_STREQ(text, c.caption);
  }
  race_state.duration_ticks = 0, race_state.laps = 5;
  const struct {
    int tick;
    float alpha;  // -1: no caption
  } fades[] = {{0, 1}, {2 * 128, 1}, {int(2.5 * 128), 0.5f}, {3 * 128, -1}, {1000, -1}};
  for (const auto& f : fades) {
    race_state.tick = f.tick;
    HudRecording rec;
    hud_race_overlay(5);  // no rider there: only the map and the caption
    const HudRecording::Text* name = rec.text_starting("QuarnRidge");
    if (f.alpha < 0) {
      EXPECT_EQ(name, nullptr) << f.tick;
      continue;
    }
    ASSERT_NE(name, nullptr) << f.tick;
    // Drawn after its shadow, in white at the caption's alpha.
    std::vector<std::string> seen = rec.visible_texts();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "5laps");
    EXPECT_FLOAT_EQ(rec.texts[1].colour[3], f.alpha);
    EXPECT_NEAR(rec.texts[1].height, 0.1f, 1e-6);
    EXPECT_TRUE(rec.textured(TACH).empty()) << "no rider, no dial";
  }
}

TEST_F(HudTest, DuringASeriesEventTheCaptionIsTheEventsNameAlone) {
  SeriesEvent events[2] = {};
  events[0].name = "Opening Moto";
  events[1].name = "Moto 2";
  Series series = {};
  series.events = events;
  series.event_count = 2;
  const SeriesState saved = series_state;
  series_state.list.items = &series;
  series_state.list.count = 1;
  race_state.tick = 0;
  const struct {
    int series, event;
    std::vector<std::string> seen;
  } cases[] = {
      {0, 1, {"Moto2"}},
      {-1, -1, {"QuarnRidge", "5laps"}},  // no series event: the track and the length
      {0, 2, {"QuarnRidge", "5laps"}},    // past the series' events
      {1, 0, {"QuarnRidge", "5laps"}},    // no such series
  };
  race_state.laps = 5;
  for (const auto& c : cases) {
    series_state.current_series = c.series, series_state.current_event = c.event;
    HudRecording rec;
    hud_race_overlay(5);
    EXPECT_EQ(rec.visible_texts(), c.seen) << c.series << " " << c.event;
  }
  series_state = saved;
}

TEST_F(HudTest, ThePitboardShowsLapPositionGapAndLapTimes) {
  Rider* a = rider(0, "7");
  Rider* b = rider(1, "23");
  Rider* c = rider(2, "5");
  gates(a, {2000, 4000, 6000, 8000, 10000, 11600});  // three laps: 4000, 4000 and 3600 ticks
  gates(b, {2200, 4200, 6200, 8200, 10200});         // two laps
  gates(c, {2400});                                  // within the first lap
  classify({0, 1, 2});
  HudPanel p;
  ASSERT_EQ(hud_panel_compute(0, &p), 1);
  EXPECT_EQ(p.position, 0);
  EXPECT_EQ(p.lap, 3);
  EXPECT_EQ(p.best_lap, 3);
  EXPECT_NEAR(p.gap, 200.0f / 128, 1e-6) << "the leader: to the second, at the last gate both passed";
  EXPECT_NEAR(p.last, 3600.0f / 128, 1e-4);
  EXPECT_NEAR(p.best, 3600.0f / 128, 1e-4);
  ASSERT_EQ(hud_panel_compute(2, &p), 1);
  EXPECT_LT(p.gap, 0) << "the last rider trails the one ahead";
  EXPECT_EQ(p.last, 0);
  EXPECT_EQ(p.best, 0);
  EXPECT_EQ(hud_panel_compute(9, &p), 0) << "an empty slot";

  app_state.watched_slot = 1;
  HudRecording rec;
  hud_rider_panel(1);
  std::vector<std::string> texts = rec.visible_texts();
  // Number, lap and position, gap, last and best (lap 2 alone: no best over lap 2's own).
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "23");
  EXPECT_EQ(texts[1], "L3P2");
  EXPECT_EQ(texts[2], "-1.6");
  EXPECT_EQ(texts[3], "Last-0:31.2");
  EXPECT_EQ(texts[4], "Best-0:31.2");
  for (const auto& t : rec.texts) EXPECT_EQ(t.colour[0] + t.colour[1] + t.colour[2], 0) << t.text << ": black";

  HudRecording third;
  hud_rider_panel(2);
  texts = third.visible_texts();
  ASSERT_EQ(texts.size(), 3u) << "no Last and no Best before two laps";
  EXPECT_EQ(texts[1], "L1P3");

  race_state.time_trial = 1;
  race_state.last_lap_ticks = 64 * 128 + 64, race_state.best_lap_ticks = 0;
  HudRecording trial;
  hud_rider_panel(0);
  texts = trial.visible_texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1], "P1");
  EXPECT_EQ(texts[3], "Last-1:04.5");
}

TEST_F(HudTest, TheLappingStripNamesRidersALapAheadCloseBehind) {
  Rider* leader = rider(0, "7");
  Rider* close = rider(1, "88");
  Rider* watched = rider(2, "5");
  gates(watched, {100, 300, 500, 800});                     // last gate at 800
  gates(leader, {50, 150, 250, 400, 600, 1000});            // passed gate 5 (like 3) 1.56 s after the watched
  gates(close, {60, 160, 260, 420, 620, 800 + 5 * 128});    // 5 s behind: not named
  classify({0, 1, 2});
  HudPanel p;
  ASSERT_EQ(hud_panel_compute(2, &p), 1);
  EXPECT_STREQ(p.strip, " 7 (1.6) ");

  HudRecording rec;
  hud_rider_panel(2);
  const HudRecording::Text* strip = rec.text_starting("7(1.6)");
  ASSERT_NE(strip, nullptr);
  ASSERT_FALSE(rec.rects.empty());
  const auto& band = rec.rects.back();
  EXPECT_FLOAT_EQ(band.colour[2], 1);
  EXPECT_NEAR(band.a.x, -view_half_width, 1e-5);
  EXPECT_NEAR(band.b.x, view_half_width, 1e-5) << "across the window";
  EXPECT_NEAR(band.b.y - band.a.y, view_half_height / 15, 1e-6);

  // Without laps (no normal-lap gates) there is no strip, and nothing divides by 0.
  track.lap_layout.normal_count = 0;
  ASSERT_EQ(hud_panel_compute(2, &p), 1);
  EXPECT_STREQ(p.strip, "");
  track.lap_layout.normal_count = 2;
  // The watched rider still in the first lap: nobody laps it.
  gates(watched, {100});
  classify({0, 1, 2});
  ASSERT_EQ(hud_panel_compute(2, &p), 1);
  EXPECT_STREQ(p.strip, "");
}

TEST_F(HudTest, TheMapMarksEveryRiderThatExistsWithTheLeaderGreenAndTheWatchedArrow) {
  Rider* a = rider(0, "7", 64, 32);
  rider(3, "8", 128, 200);  // slots 1 and 2 stay empty
  gates(a, {100});
  race_state.riders[3]->gates_passed = 0;
  classify({0, 3});
  app_state.watched_slot = 3;
  float world = harness.terrain->world_size;
  for (float scale : {1.0f, 2.0f}) {
    map_scale = scale;
    HudRecording rec;
    hud_race_overlay(3);
    ASSERT_TRUE(rec.balanced());
    auto map = rec.textured(MAP);
    ASSERT_EQ(map.size(), 1u);
    float m = scale * 0.46680502547313985f;
    EXPECT_NEAR(map[0]->points[0].x, view_half_width - m, 1e-5) << "its left edge one map width in";
    EXPECT_NEAR(map[0]->points[2].x, view_half_width, 1e-5);
    EXPECT_NEAR(map[0]->points[0].y, view_half_height, 1e-5);
    std::vector<const HudRecording::Shape*> quads;
    for (const auto& s : rec.shapes)
      if (s.primitive == HUD_QUADS && s.texture == 0) quads.push_back(&s);
    ASSERT_EQ(quads.size(), 2u);
    ASSERT_EQ(quads[0]->points.size(), 8u) << "black squares for the two riders only";
    ASSERT_EQ(quads[1]->points.size(), 8u);
    // The same size on screen at every map scale.
    EXPECT_NEAR(quads[0]->points[2].x - quads[0]->points[0].x, 2 * 0.46680502547313985f / 64, 1e-5);
    // Last classified first: the other rider white, then the leader green.
    EXPECT_EQ(quads[1]->vertices[0].g, 1);
    EXPECT_EQ(quads[1]->vertices[0].r, 1);
    EXPECT_EQ(quads[1]->vertices[4].r, 0);
    EXPECT_EQ(quads[1]->vertices[4].g, 1);
    // The leader's square stands where it rides: x to the right, z down.
    const dReal* p = dBodyGetPosition(rider_frame_body(a));
    float cx = (quads[1]->points[4].x + quads[1]->points[6].x) / 2, cy = (quads[1]->points[4].y + quads[1]->points[6].y) / 2;
    EXPECT_NEAR(cx, view_half_width - m + m * float(p[0]) / world, 1e-4);
    EXPECT_NEAR(cy, view_half_height - m * float(p[2]) / world, 1e-4);
    const HudRecording::Shape& arrow = rec.shapes.back();
    ASSERT_EQ(arrow.points.size(), 12u);
    EXPECT_EQ(arrow.vertices[6].r, 1) << "red over black";
    // The arrow's tip points the way the bike faces (-z: up the map).
    float tip_y = arrow.points[6].y, base_y = arrow.points[7].y;
    EXPECT_GT(tip_y, base_y);
    EXPECT_NEAR(tip_y - base_y, 2 * 0.0234375f * 0.46680502547313985f, 1e-4);
  }
  track.map_texture = 0;
  HudRecording none;
  hud_race_overlay(3);
  EXPECT_TRUE(none.textured(MAP).empty());
  for (const auto& s : none.shapes) EXPECT_FALSE(s.primitive == HUD_QUADS && s.texture == 0) << "no map, no squares";
}

// Past the ground's edge the watched rider's arrow stays on the map's edge
// (its centre on the border nearest to him), never out over the view.
TEST_F(HudTest, TheArrowOfARiderOffTheGroundStaysOnTheMapsEdge) {
  Rider* r = rider(0, "7");
  classify({0});
  app_state.watched_slot = 0;
  float world = harness.terrain->world_size;
  const float m = 0.46680502547313985f;
  struct Case {
    float x, z;    // where the rider stands
    float mx, mz;  // where his arrow's centre belongs on the map (0..1)
  } cases[] = {
      {-300, 40, 0, 40 / world},
      {world + 300, 40, 1, 40 / world},
      {40, -300, 40 / world, 0},
      {40, world + 5000, 40 / world, 1},
      {-1e6f, world + 1e6f, 0, 1},
      {40, 60, 40 / world, 60 / world},
  };
  for (const Case& c : cases) {
    dBodySetPosition(rider_frame_body(r), c.x, 2, c.z);
    HudRecording rec;
    hud_race_overlay(0);
    const HudRecording::Shape& arrow = rec.shapes.back();
    ASSERT_EQ(arrow.points.size(), 12u);
    // The red arrow: its tip (0, -J) and its wings (-J, J), (J, J) about the centre.
    float x = (arrow.points[6].x + (arrow.points[7].x + arrow.points[8].x) / 2) / 2;
    float y = (arrow.points[6].y + (arrow.points[7].y + arrow.points[8].y) / 2) / 2;
    EXPECT_NEAR(x, view_half_width - m + m * c.mx, 1e-4) << c.x << ", " << c.z;
    EXPECT_NEAR(y, view_half_height - m * c.mz, 1e-4) << c.x << ", " << c.z;
  }
}

TEST_F(HudTest, TheLeanIndicatorAndTheTelemetryGraphs) {
  Rider* r = rider(0, "7");
  lean_indicator_choice.selected = 1;
  HudRecording upright;
  hud_race_overlay(0);
  const HudRecording::Shape* ring = nullptr;
  for (const auto& s : upright.shapes)
    if (s.primitive == HUD_QUAD_STRIP) ring = &s;
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->vertices[1].r, 0) << "upright: the black pair";
  EXPECT_FLOAT_EQ(ring->vertices[1].a, 0.25f);
  EXPECT_FLOAT_EQ(ring->vertices[0].a, 0);
  // Tilted 45 degrees: the red pair.
  rider_rotate(r, 0, 0, 1, 0.785398f);
  HudRecording tilted;
  hud_race_overlay(0);
  for (const auto& s : tilted.shapes)
    if (s.primitive == HUD_QUAD_STRIP) ring = &s;
  EXPECT_EQ(ring->vertices[1].r, 1);
  EXPECT_EQ(ring->points.size() % 2, 0u);

  show_telemetry = 1;
  suspension_trace.index = 5;
  for (int i = 0; i < TRACE_LENGTH; i++) {
    suspension_trace.shock_speed[i] = 2;  // clamped to the panel
    suspension_trace.shock_damping[i] = 1;
  }
  HudRecording graphs;
  hud_race_overlay(0);
  int curves = 0;
  for (const auto& s : graphs.shapes) {
    if (s.primitive != HUD_LINE_STRIP) continue;
    curves++;
    EXPECT_EQ(s.points.size(), size_t(TRACE_LENGTH));
  }
  EXPECT_EQ(curves, 4);
  EXPECT_NE(graphs.text_starting("ForkPosition"), nullptr);
  EXPECT_NE(graphs.text_starting("ShockSpeed(Low)"), nullptr);
  memset(&suspension_trace, 0, sizeof suspension_trace);

  // One curve: the sample at start first, wrapping, scaled and clamped.
  float values[4] = {0.1f, 0.2f, 0.3f, 0.9f}, weights[4] = {0, 0.5f, 1, 0};
  const float c0[4] = {0, 1, 0, 1}, c1[4] = {1, 0, 0, 1};
  HudRecording curve;
  hud_graph_curve(values, weights, c0, c1, 4, 2, 2);
  ASSERT_EQ(curve.shapes.size(), 1u);
  const auto& v = curve.shapes[0].vertices;
  EXPECT_FLOAT_EQ(v[0].y, 0.6f);
  EXPECT_FLOAT_EQ(v[1].y, 1) << "0.9 x 2 clamped";
  EXPECT_FLOAT_EQ(v[2].y, 0.2f);
  EXPECT_FLOAT_EQ(v[0].x, -1);
  EXPECT_FLOAT_EQ(v[3].x, 0.5f);
  EXPECT_FLOAT_EQ(v[0].r, 1);
  EXPECT_FLOAT_EQ(v[3].r, 0.5f);
}

}  // namespace
