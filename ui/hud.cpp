/*
 * Draws the race overlay over the world frame: dials, pit board, telemetry, lean wedge, map and
 * opening caption. hud_race_overlay is the entry; it brackets everything in one hud_sink layer and
 * skips the rider's instruments when the slot is empty. The drawing parts load their own matrix at
 * depth -1, sized from the view's half extents, and pop it again, so they do not depend on one
 * another's position. The figures come from functions that draw nothing, such as
 * hud_panel_compute, hud_gap_ticks and the lap clocks. They read race_state and track, with time
 * counted in ticks of 1/128 second.
 */
#include "ui/hud.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "core/race_state.h"
#include "physics/engine.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "race/classify.h"
#include "race/series.h"
#include "race/track.h"
#include "render/projection.h"
#include "terrain/terrain.h"
#include "ui/bike_setup.h"
#include "ui/fonts.h"
#include "ui/gui.h"
#include "ui/gui_sink.h"
#include "ui/hud_sink.h"
#include "ui/hud_textures.h"
#include "ui/menu_actions.h"
#include "ui/settings.h"

int show_telemetry = 0;

namespace {

// The HUD's sizes as shares of the view's half height.
constexpr float DIAL_SCALE = 0.23340251273656992f;
constexpr float PITBOARD_SCALE = 0.6227179039811686f;
constexpr float LEAN_SCALE = 0.9336100509462797f;
constexpr float MAP_SCALE = 0.46680502547313985f;
constexpr float LEAN_WARNING = 0.6283185307179586f;  // 36 degrees
constexpr float PI = 3.14159265358979323846f;
// Text that came from a server is drawn as it is: its escapes do not colour it.
constexpr unsigned DATA_TEXT = TEXT_CALLER_COLOUR | TEXT_NO_ESCAPES;

const float WHITE[4] = {1, 1, 1, 1};
const float GREEN[4] = {0, 1, 0, 1};
const float RED[4] = {1, 0, 0, 1};

// Falls back to terrain_ground while the physics world has no terrain set, so callers always get a
// pointer.
Terrain* hud_terrain() { return physics_world.terrain ? physics_world.terrain : &terrain_ground; }

// Gives null both for a slot out of range and for an empty one, so callers need a single test.
Rider* slot_rider(int slot) { return slot >= 0 && slot < RACE_SLOTS ? race_state.riders[slot] : nullptr; }

// A slot missing from the table gives class_count, one past the last index. Callers test the
// result against class_count before they index the table with it.
int class_position(int slot) {
  for (int i = 0; i < race_state.class_count; i++)
    if (race_state.class_table[i].slot == slot) return i;
  return race_state.class_count;
}

// Draws text in the caller's colour, shadowed and centred, without reading
// its escapes (a server's names).
void data_text_centred_shadowed(float r, float g, float b, float a, float x0, float x1, const char* text) {
  float w = text_width(text);
  gui_sink.push();
  gui_sink.translate(x0 + (x1 - x0 - w) * 0.5f, 0, 0);
  // The inner push holds the shadow's offset of 1/16 alone, so the text itself returns to the
  // centred position and covers the shadow, which was drawn first.
  gui_sink.push();
  gui_sink.translate(1.0f / 16, -1.0f / 16, 0);
  text_draw(0, 0, 0, a * 0.5f, text, TEXT_CALLER_COLOUR | TEXT_BACKGROUND | TEXT_NO_ESCAPES);
  gui_sink.pop();
  text_draw(r, g, b, a, text, DATA_TEXT);
  gui_sink.pop();
}

void line(float x0, float y0, float x1, float y1, HudVertex* out) {
  out[0] = hud_vertex(x0, y0, 1, 1, 1, 1);
  out[1] = hud_vertex(x1, y1, 1, 1, 1, 1);
}

void graph_frame() {
  HudVertex v[10];
  line(-1, -1, 1, -1, v);
  line(1, -1, 1, 1, v + 2);
  line(1, 1, -1, 1, v + 4);
  line(-1, 1, -1, -1, v + 6);
  line(-1, 0, 1, 0, v + 8);
  hud_sink.draw(HUD_LINES, v, 10, 0, HUD_BLENDED);
}

void graph_caption(float* y, const float colour[4], const char* text) {
  *y -= 2;
  gui_sink.push();
  gui_sink.translate(0, *y, 0);
  text_draw_colour(colour[0], colour[1], colour[2], colour[3], text);
  gui_sink.pop();
}

void telemetry_draw() {
  const float W = view_half_width, H = view_half_height;
  const SuspensionTrace& t = suspension_trace;
  // The traces are rings, and this is the sample at which the curves start reading;
  // hud_graph_curve wraps round from there.
  int start = t.index % TRACE_LENGTH;
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(W, -H, -1);
  gui_sink.scale(DIAL_SCALE * H, DIAL_SCALE * H, DIAL_SCALE * H);
  gui_sink.push();
  // In units of the dial's radius from the bottom right corner, the dial covers -2 to 0. The shock
  // panel covers -5 to -3 and the fork panel -8 to -6, leaving a gap of one unit beside each for
  // its captions.
  gui_sink.translate(-4, 1, 0);
  graph_frame();
  hud_graph_curve(t.shock_position, nullptr, WHITE, WHITE, TRACE_LENGTH, start, 1);
  hud_graph_curve(t.shock_speed, t.shock_damping, GREEN, RED, TRACE_LENGTH, start, -1);
  gui_sink.pop();
  gui_sink.push();
  gui_sink.translate(-7, 1, 0);
  graph_frame();
  hud_graph_curve(t.fork_position, nullptr, WHITE, WHITE, TRACE_LENGTH, start, 1);
  // The negative factor turns the curve upside down, and 0.25 squeezes it, so a fork speed of 4
  // reaches the frame's lower edge where the shock's curve gets there at 1.
  hud_graph_curve(t.fork_speed, t.fork_damping, GREEN, RED, TRACE_LENGTH, start, -0.25f);
  gui_sink.pop();
  // The captions stand right of each panel, from its top-right corner down.
  const char* const captions[2][3] = {{" Fork Position", " Fork Speed (High)", " Fork Speed (Low)"},
                                      {" Swingarm Position", " Shock Speed (High)", " Shock Speed (Low)"}};
  const float* colours[3] = {WHITE, GREEN, RED};
  for (int panel = 0; panel < 2; panel++) {
    gui_sink.push();
    gui_sink.translate(-6 + 3.0f * panel, 2, 0);
    gui_sink.scale(1.0f / 12, 1.0f / 12, 1.0f / 12);
    float y = 0;
    for (int k = 0; k < 3; k++) graph_caption(&y, colours[k], captions[panel][k]);
    gui_sink.pop();
  }
  gui_sink.pop();
}

void tachometer_draw(const Rider* rider) {
  const float W = view_half_width, H = view_half_height, s = DIAL_SCALE * H;
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(W, -H, -1);
  gui_sink.scale(s, s, s);
  gui_sink.translate(-1, 1, 0);
  hud_textured_quad(hud_textures.tach, -1, 1, 1, -1, 0, 0, 1, 1, HUD_BLENDED);
  gui_sink.push();
  // The needle is modelled pointing straight up and turned inside its own push, so the gear image
  // drawn after the pop stays upright. The minus sign makes positive needle angles run clockwise.
  hud_sink.rotate(-hud_needle_degrees(rider_engine_rpm(rider)), 0, 0, 1);
  const HudVertex needle[3] = {hud_vertex(0, 0.75f, 0.75f, 0, 0, 1), hud_vertex(-0.1f, 0.25f, 0.75f, 0, 0, 1),
                               hud_vertex(0.1f, 0.25f, 0.75f, 0, 0, 1)};
  hud_sink.draw(HUD_TRIANGLES, needle, 3, 0, 0);
  gui_sink.pop();
  float uv[4];
  hud_gear_cell(rider_gear(rider), uv);
  const float g = 1.0f / 3;
  hud_textured_quad(hud_textures.shifter, -g, g, g, -g, uv[0], uv[1], uv[2], uv[3], HUD_BLENDED);
  gui_sink.pop();
}

void replayed_name_draw(int slot) {
  // Reads kinds[slot] without a range test; hud_race_overlay calls this only after slot_rider has
  // accepted the slot.
  if (race_state.kinds[slot] != RIDER_REPLAYED || !menu_actions.net_rider_name) return;
  const char* name = menu_actions.net_rider_name(slot);
  if (!name || !name[0]) return;
  gui_begin_lines(30);
  gui_sink.translate(0, -28, 0);
  // The window is 30 * W / H of these line units wide, 53.3 at 16:9, so the name is centred across
  // the whole window.
  data_text_centred_shadowed(1, 1, 1, 1, 0, 30 * view_half_width / view_half_height, name);
  gui_end();
}

void lean_indicator_draw(const Rider* rider) {
  dBodyID frame = rider_frame_body(rider);
  const dReal* p = dBodyGetPosition(frame);
  const dReal* R = dBodyGetRotation(frame);
  float n[3];
  terrain_normal(hud_terrain(), float(p[0]), float(p[2]), n);
  // The ground's normal in the frame's own axes (the rotation's transpose).
  float lx = float(R[0] * n[0] + R[4] * n[1] + R[8] * n[2]);
  float ly = float(R[1] * n[0] + R[5] * n[1] + R[9] * n[2]);
  float a = std::atan2(lx, ly);
  // The wedge spans exactly |a|, from the horizontal upwards, on the left for a >= 0 and on the
  // right otherwise. For a = 0.5 it runs from -1.071 to -1.571. Theta falls in both cases, so the
  // strip keeps the same winding on either side.
  float start = a >= 0 ? a - PI / 2 : PI / 2, end = a >= 0 ? -PI / 2 : a + PI / 2;
  float c = std::fabs(a) > LEAN_WARNING ? 1.0f : 0.0f;  // red past 36 degrees, else black
  // The 2 added guarantees at least two spokes, so the division by n_spokes - 1 below is never by
  // zero, even with no lean. A lean of 0.5 gives int(4.93) + 2 = 6 spokes, and a half turn gives
  // 33, within the buffer.
  int n_spokes = int(std::fabs(end - start) * 31 / PI) + 2;
  static HudVertex strip[2 * 40];
  if (n_spokes > 40) n_spokes = 40;
  for (int j = 0; j < n_spokes; j++) {
    float theta = start + (end - start) * float(j) / float(n_spokes - 1);
    float sx = std::sin(theta), sy = std::cos(theta);
    strip[2 * j] = hud_vertex(0.5f * sx, 0.5f * sy, c, 0, 0, 0);
    strip[2 * j + 1] = hud_vertex(sx, sy, c, 0, 0, 0.25f);
  }
  const float H = view_half_height;
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(0, 0, -1);
  gui_sink.scale(LEAN_SCALE * H, LEAN_SCALE * H, LEAN_SCALE * H);
  hud_sink.draw(HUD_QUAD_STRIP, strip, 2 * n_spokes, 0, HUD_BLENDED);
  gui_sink.pop();
}

// A square of half-size h at map position (x, z), as four corners.
void map_square(HudVertex* out, float x, float z, float h, const float colour[4]) {
  // With z negated below, this order runs top left, bottom left, bottom right, top right, which is
  // counter-clockwise on the screen.
  const float c[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
  for (int k = 0; k < 4; k++)
    out[k] = hud_vertex(x + c[k][0], -(z + c[k][1]), colour[0], colour[1], colour[2], colour[3]);
}

void map_draw() {
  if (!track.map_texture) return;
  const float W = view_half_width, H = view_half_height, m = map_scale * MAP_SCALE * H;
  float world = hud_terrain()->world_size;
  // Positions are divided by the world size, so a zero, negative or NaN size leaves the map out.
  if (!(world > 0)) return;
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(W, H, -1);
  gui_sink.scale(m, m, m);
  gui_sink.translate(-1, 0, 0);
  // World x runs right and world z down: (x, z) / world size is drawn at (x, -z).
  hud_textured_quad(track.map_texture, 0, 0, 1, -1, 0, 0, 1, 1, HUD_BLENDED);
  static HudVertex squares[4 * RACE_SLOTS];
  const float black[4] = {0, 0, 0, 1};
  int n = 0;
  for (int slot = 0; slot < RACE_SLOTS; slot++) {
    const Rider* r = race_state.riders[slot];
    if (!r) continue;  // only slots that hold a rider
    const dReal* p = dBodyGetPosition(rider_frame_body(r));
    // Dividing by map_scale cancels the map's own scaling, so markers keep their size on the
    // screen while the map grows. These black squares are twice as wide as the coloured ones drawn
    // over them and remain visible as a rim.
    map_square(squares + 4 * n++, float(p[0]) / world, float(p[2]) / world, 1.0f / 64 / map_scale, black);
  }
  hud_sink.draw(HUD_QUADS, squares, 4 * n, 0, 0);
  n = 0;
  const float grey[4] = {0.25f, 0.25f, 0.25f, 1};
  // Runs from last place to first, so the leader's square ends up on top where riders overlap.
  // Riders outside the classification keep just the black square.
  for (int i = race_state.class_count - 1; i >= 0; i--) {
    Rider* r = slot_rider(race_state.class_table[i].slot);
    if (!r) continue;
    const float* colour = rider_finished(r) ? grey : i == 0 ? GREEN : WHITE;
    const dReal* p = dBodyGetPosition(rider_frame_body(r));
    map_square(squares + 4 * n++, float(p[0]) / world, float(p[2]) / world, 1.0f / 128 / map_scale, colour);
  }
  hud_sink.draw(HUD_QUADS, squares, 4 * n, 0, 0);
  Rider* watched = slot_rider(app_state.watched_slot);
  if (watched) {
    dBodyID frame = rider_frame_body(watched);
    const dReal* p = dBodyGetPosition(frame);
    const dReal* R = dBodyGetRotation(frame);
    // The frame's z axis flattened onto the ground, and x across it.
    float zx = float(R[2]), zz = float(R[10]);
    float len = std::sqrt(zx * zx + zz * zz);
    if (len > 0) {
      zx /= len, zz /= len;
    } else {
      // A frame whose z axis points straight up or down has no direction on the ground, so the
      // arrow takes the world's z axis instead of dividing by zero.
      zx = 0, zz = 1;
    }
    float xx = zz, xz = -zx;
    // A rider off the ground's edge keeps his arrow on the map's edge.
    float cx = std::clamp(float(p[0]) / world, 0.0f, 1.0f), cz = std::clamp(float(p[2]) / world, 0.0f, 1.0f);
    float J = 0.0234375f / map_scale, N = 0.01171875f / map_scale, K = J + N;
    // The first shape is the arrow enlarged by N for a black outline, the second the red arrow
    // drawn over it. The tip lies at negative z, so the arrow points along the frame's minus z
    // axis.
    const float shape[2][6][2] = {
        {{0, -K}, {-K, K}, {K, K}, {0, -K}, {-J / 2 - N, 2 * J + N}, {J / 2 + N, 2 * J + N}},
        {{0, -J}, {-J, J}, {J, J}, {0, -J}, {-J / 2, 2 * J}, {J / 2, 2 * J}}};
    HudVertex arrow[12];
    for (int a = 0; a < 2; a++) {
      for (int k = 0; k < 6; k++) {
        float px = shape[a][k][0], pz = shape[a][k][1];
        float wx = cx + px * xx + pz * zx, wz = cz + px * xz + pz * zz;
        arrow[6 * a + k] = hud_vertex(wx, -wz, a ? 1.0f : 0.0f, 0, 0, 1);
      }
    }
    hud_sink.draw(HUD_TRIANGLES, arrow, 12, 0, 0);
  }
  gui_sink.pop();
}

void caption_draw() {
  float alpha = hud_caption_alpha(race_state.tick);
  // A negative alpha means the opening three seconds are over. An alpha of 0 or more still draws.
  if (alpha < 0) return;
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(0, 0, -1);
  gui_sink.scale(0.1f, 0.1f, 0.1f);
  // During a series event its name stands alone in place of the track name and race length. This
  // path has its own pop because it returns early.
  if (const SeriesEvent* event = hud_series_event()) {
    text_draw_centred_shadowed(1, 1, 1, alpha, -10, 10, event->name ? event->name : "");
    gui_sink.pop();
    return;
  }
  const char* name = track.display_name ? track.display_name : track.folder_name;
  if (name) text_draw_centred_shadowed(1, 1, 1, alpha, -10, 10, name);
  char text[64];
  hud_race_caption(race_state.duration_ticks, race_state.laps, text, sizeof text);
  gui_sink.translate(0, -1, 0);
  text_draw_centred_shadowed(1, 1, 1, alpha, -10, 10, text);
  gui_sink.pop();
}

void lap_line_draw(const char* label, float seconds) {
  // A time of zero or less means there is no lap to show, and the line is left blank. 83.5 seconds
  // with the label "Last" reads "Last - 1:23.5 ".
  if (!(seconds > 0)) return;
  LapClock c = lap_clock_tenths(seconds);
  char text[64];
  snprintf(text, sizeof text, "%s - %d:%02d.%d ", label, c.minutes, c.seconds, c.fraction);
  text_draw_colour(0, 0, 0, 1, text);
}

}  // namespace

// Zero degrees is straight up and falls at 8000 rpm, since 8000 * 0.000046875 = 0.375. At 0 rpm
// the needle stands at -135 degrees and at 16000 rpm at +135.
float hud_needle_degrees(float rpm) { return (rpm * 0.000046875f - 0.375f) * 360; }

// The image is a 3 x 3 grid read row by row. Gear 4 is column 1, row 1, giving (1/3, 1/3, 2/3,
// 2/3). Negative gears use cell 0, and gears from 9 on wrap round to the first cell.
void hud_gear_cell(int gear, float uv[4]) {
  int g = gear < 0 ? 0 : gear;
  int column = g % 3, row = (g / 3) % 3;
  uv[0] = float(column) / 3;
  uv[1] = float(row) / 3;
  uv[2] = float(column + 1) / 3;
  uv[3] = float(row + 1) / 3;
}

void hud_race_caption(int duration_ticks, int laps, char* out, int size) {
  // Converts ticks to minutes, rounded to the nearest: 76800 ticks / 128 / 60 gives 10, and 11520
  // ticks, a minute and a half, give 2.
  int minutes = int(duration_ticks / 128.0 / 60 + 0.5);
  if (duration_ticks == 0)
    snprintf(out, size_t(size), "%d laps", laps);
  else if (laps == 0)
    snprintf(out, size_t(size), "%d minutes", minutes);
  else
    snprintf(out, size_t(size), "%d minutes + %d laps", minutes, laps);
}

const SeriesEvent* hud_series_event() {
  const SeriesState& s = series_state;
  if (s.current_series < 0 || s.current_series >= series_count()) return nullptr;
  const Series* series = series_at(s.current_series);
  if (s.current_event < 0 || s.current_event >= series->event_count) return nullptr;
  return &series->events[s.current_event];
}

float hud_caption_alpha(int tick) {
  float t = float(tick) * (1.0f / 128);
  // Full strength lasts up to tick 256, then the caption fades through the third second: tick 320
  // is 2.5 s and gives 0.5. From tick 384 on the result is -1.
  if (!(t < 3)) return -1;
  float a = 3 - t;
  return a > 1 ? 1 : a < 0 ? 0 : a;
}

LapClock lap_clock_tenths(float seconds) {
  LapClock c = lap_clock_millis(seconds);
  c.fraction /= 100;
  return c;
}

LapClock lap_clock_millis(float seconds) {
  // Cuts to whole milliseconds and does not round, so a time is not shown longer than it was.
  int ms = int(seconds * 1000);
  int minutes = ms / 60000;
  return {minutes, ms / 1000 - minutes * 60, ms % 1000};
}

int hud_gap_ticks(int own_slot, int own_gates, int own_last, int other_slot, int other_gates, int other_last) {
  int own = own_last, other = other_last;
  if (own_gates != other_gates) {
    // Riders at different points are compared at the last gate both have passed. With 10 gates
    // against 12 that is index 9; if this rider got there at tick 5000 and the other at 4744, the
    // gap is -256 ticks, or -2 seconds. A positive result means the other came later.
    int gate = (own_gates < other_gates ? own_gates : other_gates) - 1;
    const Rider* a = slot_rider(own_slot);
    const Rider* b = slot_rider(other_slot);
    own = a ? rider_gate_time(a, gate) : -1;
    other = b ? rider_gate_time(b, gate) : -1;
  }
  // A missing time on either side gives a gap of 0 instead of a meaningless difference.
  if (own < 1 || other < 1) return 0;
  return other - own;
}

// Returns 0 and leaves the panel untouched when the slot has no rider; any other outcome is 1,
// even when the strip stays empty.
int hud_panel_compute(int slot, HudPanel* panel) {
  Rider* rider = slot_rider(slot);
  if (!rider) return 0;
  const RaceState& race = race_state;
  const LapLayout& layout = track.lap_layout;
  int count = race.class_count;
  int p = class_position(slot);
  panel->position = p;
  panel->lap = rider_lap_and_gate(rider);
  panel->best_lap = rider_best_lap(rider, panel->lap);
  // The rider's own gates and last-gate tick: its entry, or its own record
  // when it is not classified.
  int own_gates = p < count ? race.class_table[p].gates_passed : rider_gates_passed(rider);
  int own_last = p < count ? race.class_table[p].last_gate_tick : rider_gate_time(rider, own_gates - 1);
  panel->gap = 0;
  if (count >= 2) {
    // The leader is measured against second place and everyone else against the entry just ahead.
    // An unclassified rider has p equal to count, so p - 1 is the last entry.
    const ClassEntry& other = race.class_table[p == 0 ? 1 : p - 1];
    panel->gap = float(hud_gap_ticks(slot, own_gates, own_last, other.slot, other.gates_passed, other.last_gate_tick)) / 128;
  }
  if (race.time_trial) {
    panel->last = float(race.last_lap_ticks) / 128;
    panel->best = float(race.best_lap_ticks) / 128;
  } else {
    panel->last = panel->lap >= 2 ? rider_lap_time(rider, panel->lap) : 0;
    panel->best = panel->best_lap ? rider_lap_time(rider, panel->best_lap) : 0;
  }
  panel->strip[0] = 0;
  int used = 0;
  int n = layout.normal_count;
  if (count < 2 || n <= 0 || own_gates < layout.first_count) return 1;  // no strip without laps
  for (int i = 0; i < p && i < count; i++) {
    const ClassEntry& e = race.class_table[i];
    const Rider* ahead = slot_rider(e.slot);
    if (!ahead || e.gates_passed <= own_gates) continue;
    int d = e.gates_passed - own_gates;
    // Steps back whole laps from the other rider's last gate to the latest one this rider has
    // already passed. With n = 10, 25 gates against 15 gives index 14, one lap back; 25 against 12
    // needs two laps and gives index 4.
    int g = e.gates_passed - n * ((d - 1) / n + 1) - 1;
    if (g < 0) continue;
    int t = rider_gate_time(rider, g);
    // Skips a gate without a recorded time, one the other rider reached first, and one this rider
    // passed more than 15 seconds before his own last gate.
    if (t < 0 || e.last_gate_tick < t || float(own_last - t) / 128 > 15) continue;
    float v = float(e.last_gate_tick - t) / 128;
    // The value is how long after this rider the other came through the same place, so only riders
    // about to lap him, at most three seconds behind on the track, are listed.
    if (!(v > 0 && v <= 3)) continue;
    char part[64];
    int len = snprintf(part, sizeof part, " %.5s (%.1f) ", rider_number(ahead), v);
    // Stops before an entry that would not fit whole, keeping room for the terminator that the
    // copy below brings along.
    if (len <= 0 || used + len > int(sizeof panel->strip) - 1) break;
    memcpy(panel->strip + used, part, size_t(len) + 1);
    used += len;
  }
  return 1;
}

void hud_graph_curve(const float* values, const float* weights, const float colour0[4], const float colour1[4],
                     int count, int start, float scale) {
  static HudVertex strip[TRACE_LENGTH];
  if (count <= 0) return;
  if (count > TRACE_LENGTH) count = TRACE_LENGTH;
  // A start outside the ring falls back to sample 0, and the loop wraps k at count, so each of the
  // count samples is read once.
  int k = start >= 0 && start < count ? start : 0;
  for (int i = 0; i < count; i++, k = k + 1 >= count ? 0 : k + 1) {
    float y = values[k] * scale;
    y = y < -1 ? -1 : y > 1 ? 1 : y;
    float w = weights ? weights[k] : 0;
    float c[4];
    // Weight 0 gives colour0 and weight 1 colour1, with a mix in between; without weights the
    // whole curve has colour0.
    for (int j = 0; j < 4; j++) c[j] = colour0[j] + w * (colour1[j] - colour0[j]);
    // Samples are spaced 2 / count apart from the left edge, so four samples stand at -1, -0.5, 0
    // and 0.5.
    strip[i] = hud_vertex(2.0f * float(i) / float(count) - 1, y, c[0], c[1], c[2], c[3]);
  }
  hud_sink.draw(HUD_LINE_STRIP, strip, count, 0, HUD_BLENDED);
}

void hud_rider_panel(int slot) {
  HudPanel panel;
  if (!hud_panel_compute(slot, &panel)) return;
  // Indexing directly is allowed here because hud_panel_compute has already refused slots without
  // a rider.
  const Rider* rider = race_state.riders[slot];
  const float W = view_half_width, H = view_half_height, s = PITBOARD_SCALE * H;
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(-W, -H, -1);
  gui_sink.scale(s, s, s);
  // Only the board's rows 0.1875..0.875 of the image are shown.
  hud_textured_quad(hud_textures.pitboard, 0, 0.8125f, 1, 0.125f, 0, 0.1875f, 1, 0.875f, HUD_BLENDED);
  gui_sink.translate(0.37109375f, 0.6796875f, 0);
  // From here one unit is a line of text on the board. The moves and the 1.25 scale that follow
  // add up until the pop, so changing one shifts every line below it.
  gui_sink.scale(0.0703125f, 0.0703125f, 0.0703125f);
  text_draw(0, 0, 0, 1, rider_number(rider), DATA_TEXT);
  gui_sink.translate(0, -2, 0);
  gui_sink.scale(1.25f, 1.25f, 1.25f);
  char text[64];
  if (race_state.time_trial)
    snprintf(text, sizeof text, "P%d", panel.position + 1);
  else
    snprintf(text, sizeof text, "L%d P%d", panel.lap + 1, panel.position + 1);
  text_draw_colour(0, 0, 0, 1, text);
  gui_sink.translate(0, -1, 0);
  snprintf(text, sizeof text, "%+.1f ", panel.gap);
  text_draw_colour(0, 0, 0, 1, text);
  gui_sink.translate(-2, -1, 0);
  lap_line_draw("Last", panel.last);
  gui_sink.translate(0, -1, 0);
  lap_line_draw("Best", panel.best);
  gui_sink.pop();

  if (!panel.strip[0]) return;
  const float lines = 15;
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(-W, -H, -1);
  gui_sink.scale(H / lines, H / lines, H / lines);
  // The window's width in units of H / 15, the strip's height: 30 * W / H, or 53.3 at 16:9.
  float across = 2 * W * lines / H;
  gui_fill_rect({0, 0.5f, 1, 0.5f}, 0, 0, across, 1);
  gui_sink.push();
  gui_sink.translate((across - text_width(panel.strip)) * 0.5f, 0, 0);
  text_draw(1, 1, 1, 1, panel.strip, DATA_TEXT);
  gui_sink.pop();
  gui_sink.pop();
}

void hud_race_overlay(int slot) {
  hud_sink.layer_begin();
  Rider* rider = slot_rider(slot);
  if (rider) {
    if (show_telemetry) telemetry_draw();
    tachometer_draw(rider);
    hud_rider_panel(slot);
    replayed_name_draw(slot);
    if (lean_indicator_choice.selected == 1) lean_indicator_draw(rider);
  }
  // The map and caption need no rider, so they are drawn even while the slot is empty.
  map_draw();
  caption_draw();
  hud_sink.layer_end();
}
