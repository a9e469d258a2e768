// The riding HUD, drawn over the on-bike and chase views for the watched
// rider: the suspension graphs when switched on, the tachometer with its
// needle and the gear, the pitboard (number, lap and position, the gap,
// the last and best laps) with the strip naming riders about to lap this
// one, a replayed rider's name, the lean indicator, the track map with
// every rider on it, and for the first three seconds the race's caption.
// Everything is sized from the view's half height H at depth -1, so the
// layout keeps its size whatever the window's width.
#pragma once

struct Rider;
struct SeriesEvent;

// The suspension graphs, switched by the console ("togglegraph"); off at start.
extern int show_telemetry;

// The whole HUD for the watched slot; without a rider there only the map
// and the race caption.
void hud_race_overlay(int slot);
// The pitboard and the lapping strip of a slot's rider.
void hud_rider_panel(int slot);
// One telemetry curve of count samples from the ring, starting at start and
// wrapping, y = value * scale clamped to -1..1 across x -1..1; with weights,
// each vertex coloured between colour0 and colour1 by its weight.
void hud_graph_curve(const float* values, const float* weights, const float colour0[4], const float colour1[4],
                     int count, int start, float scale);

// The needle's clockwise turn from straight up, in degrees: 0 rpm points
// down-left (-135), 8000 straight up, 16000 down-right (135).
float hud_needle_degrees(float rpm);
// The shifter atlas cell of a gear index (0 = first gear): texture
// coordinates u0, v0 (top) and u1, v1 (bottom), column g mod 3, row g div 3.
void hud_gear_cell(int gear, float uv[4]);
// The race length: "%d laps", "%d minutes" or "%d minutes + %d laps".
void hud_race_caption(int duration_ticks, int laps, char* out, int size);
// The points-series event being raced, whose name the caption shows
// instead of the track's and the length; null outside a series event.
const SeriesEvent* hud_series_event();
// The caption's alpha at a race tick: full until 2 s, nothing from 3 s; -1
// once it is no longer drawn.
float hud_caption_alpha(int tick);

// A lap time as the pitboard writes it: minutes, seconds and tenths of
// trunc(seconds * 1000) ms.
struct LapClock {
  int minutes, seconds, fraction;
};
LapClock lap_clock_tenths(float seconds);
// The same with milliseconds (the results table).
LapClock lap_clock_millis(float seconds);


// What the pitboard of a slot shows, worked out from the race.
struct HudPanel {
  int position;  // index in the running order, the count when unclassified
  int lap;       // completed laps
  int best_lap;  // 0 for none
  float gap;     // seconds to the rider ahead (to the second for the leader)
  float last, best;  // seconds; 0 hides the line
  char strip[1024];  // the riders a lap or more ahead and close behind
};
// 0 when the slot holds no rider.
int hud_panel_compute(int slot, HudPanel* panel);
// The gap between two riders of the running order, in ticks of the other
// minus the own: their last-gate ticks when they passed as many gates, else
// both riders' ticks at the last gate both passed; 0 when either is below 1.
int hud_gap_ticks(int own_slot, int own_gates, int own_last, int other_slot, int other_gates, int other_last);
