/*
 * Draws the text and images laid over the whole window: race results with status lines beside
 * them, or the title picture with an optional message. The GUI transform works as a pen that moves
 * down after each line, so the order of calls decides where everything lands. Race times are held
 * in ticks of 1/128 second and turned into minutes and seconds only for output. Drawing also
 * changes shared state, since it restarts the frame timing period and raises the render maxima.
 */
#include "ui/overlay.h"

#include <cstdio>
#include <cstring>

#include "core/main_loop.h"
#include "core/race_state.h"
#include "core/run_options.h"
#include "files/util.h"
#include "gfx/stats.h"
#include "net/client.h"
#include "physics/rider.h"
#include "platform/log.h"
#include "race/classify.h"
#include "race/track.h"
#include "render/projection.h"
#include "ui/bike_setup.h"
#include "ui/fonts.h"
#include "ui/gui.h"
#include "ui/gui_sink.h"
#include "ui/hud.h"
#include "ui/hud_sink.h"
#include "ui/hud_textures.h"
#include "ui/settings.h"

RenderMaxima render_maxima = {};
const char* const BUILD_STAMP = "2016-01-17-1289 snapshot";

namespace {

// Frames per second past this are shown as this.
constexpr double FPS_CAP = 1000000;

// Gives null for a slot number outside 0 to RACE_SLOTS - 1; each caller tests the result before
// using it.
Rider* entry_rider(const ClassEntry& e) { return e.slot >= 0 && e.slot < RACE_SLOTS ? race_state.riders[e.slot] : nullptr; }

void right_text(float x, const float colour[4], const char* text) {
  text_draw_right_shadowed(colour[0], colour[1], colour[2], colour[3], x, text);
}

// Up is positive, hence the minus sign. The move is measured in the current scale, so at half
// scale a line is half as high.
void down(float lines) { gui_sink.translate(0, -lines, 0); }

// The gap column of the results table: the seconds behind the rider ahead
// (0.000 for the leader).
double table_gap(const ClassEntry* table, int count, int i) {
  // The comparison below needs a second entry, for the leader as well.
  if (count < 2) return 0;
  const ClassEntry& own = table[i];
  // The leader has nobody ahead and is measured against the second entry instead.
  const ClassEntry& other = table[i == 0 ? 1 : i - 1];
  int s = hud_gap_ticks(own.slot, own.gates_passed, own.last_gate_tick, other.slot, other.gates_passed,
                        other.last_gate_tick);
  // A negative count means behind: -64 ticks give 0.5 seconds. A positive count is shown as 0.
  return s < 1 ? double(-s) / 128 : 0;
}

void results_table_draw(int watched) {
  const RaceState& race = race_state;
  int final = race.results_final;
  const ClassEntry* table = final ? race.final_table : race.class_table;
  int count = race.class_count;
  gui_sink.push();
  gui_sink.translate(0.25f, -0.25f, 0);
  gui_fill_rect({0, 0, 0, 0.25f}, 0, -0.5f, 19, 1);
  text_draw_centred_shadowed(1, 1, 1, 1, 0, 19, final ? "Final Results" : "Unofficial Results");
  // The headings are drawn at half size, so their columns are given in doubled units: "Gap" at
  // 12.5 to 23 covers 6.25 to 11.5 of the rows below.
  gui_sink.scale(0.5f, 0.5f, 0.5f);
  down(1);
  const struct {
    const char* text;
    float x0, x1;
  } headings[] = {{"Pos.", 0, 4},      {"No.", 4, 8},          {"Lap", 8, 12.5f},
                  {"Gap", 12.5f, 23}, {"Best Time", 23, 33}, {"BLap", 33, 38}};
  for (const auto& h : headings) text_draw_centred_shadowed(1, 1, 1, 1, h.x0, h.x1, h.text);
  gui_sink.scale(2, 2, 2);
  down(1);
  int drawn = 0;
  for (int i = 0; i < count; i++) {
    Rider* rider = entry_rider(table[i]);
    // Until the results are final, only riders who have finished are listed. A skipped entry takes
    // no line, but the position printed is still its table index plus one.
    if (!rider || (!final && !rider_finished(rider))) continue;
    const float white[4] = {1, 1, 1, 1}, grey[4] = {0.75f, 0.75f, 0.75f, 1};
    const float* colour = table[i].slot == watched ? white : grey;
    if (++drawn % 2 == 0) gui_fill_rect({1, 1, 1, 0.25f}, 0, 0, 19, 1);
    int best_lap = rider_best_lap(rider, rider_lap_and_gate(rider));
    // Lap 0 stands for no best lap, and its time is then taken as 0 without asking for a lap time.
    LapClock best = lap_clock_millis(best_lap ? rider_lap_time(rider, best_lap) : 0);
    char text[64];
    snprintf(text, sizeof text, "%d", i + 1);
    right_text(1.5f, colour, text);
    snprintf(text, sizeof text, "%3s", rider_number(rider));
    right_text(4, colour, text);
    snprintf(text, sizeof text, "L%d", laps_of_gates(table[i].gates_passed));
    right_text(6.25f, colour, text);
    snprintf(text, sizeof text, "%7.3f", table_gap(table, count, i));
    right_text(11, colour, text);
    snprintf(text, sizeof text, "%d:%02d.%03d", best.minutes, best.seconds, best.fraction);
    right_text(16.5f, colour, text);
    snprintf(text, sizeof text, "(%d)", best_lap);
    right_text(19, colour, text);
    down(1);
  }
  if (final && count > 0) {
    // The winner's last gate measured from the start of the race: 15360 ticks after drop_tick are
    // 120 seconds, or 2:00.000.
    LapClock total = lap_clock_millis(float(table[0].last_gate_tick - race.drop_tick) / 128);
    char text[64];
    snprintf(text, sizeof text, "Total Race Time: %d:%02d.%03d", total.minutes, total.seconds, total.fraction);
    text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, text);
    down(2);
    gui_sink.scale(0.5f, 0.5f, 0.5f);
    for (int i = 0; i < count; i++) {
      char line[256];
      // Entries without a penalty leave no blank line, because the pen moves only after text is
      // drawn.
      if (!overlay_penalty_line(i, line, sizeof line)) continue;
      text_draw_shadowed(1, 0, 0, 1, line);
      down(1);
    }
    gui_sink.scale(2, 2, 2);
    down(0.5f);
  }
  gui_sink.pop();
  // Made after the pop so that it outlasts this method: the status lines then start to the right
  // of the table, which is 19 wide.
  gui_sink.translate(19.5f, 0, 0);
}

void status_line(const char* text) {
  text_draw_shadowed_grey(text);
  down(1);
}

void render_stats_lines() {
  RenderMaxima& m = render_maxima;
  const RenderStats& s = render_stats;
  const struct {
    const char* format;
    int value;
    int32_t* max;
  } lines[] = {{"Ground polygons - %d max=%d", s.ground_polygons, &m.ground_polygons},
               {"Model polygons - %d max=%d", s.model_polygons, &m.model_polygons},
               {"Billboards - %d max=%d", s.billboards, &m.billboards},
               {"Decals - %d max=%d", s.decals, &m.decals},
               {"Texture Changes - %d max=%d", s.texture_changes, &m.texture_changes},
               {"Shader Changes - %d max=%d", s.shader_changes, &m.shader_changes}};
  // All maxima are raised before printing, so a new peak appears at once: a value of 500 over an
  // old maximum of 400 reads "500 max=500". This happens only while the statistics are being
  // shown.
  for (const auto& l : lines)
    if (l.value > *l.max) *l.max = l.value;
  for (const auto& l : lines) {
    char text[96];
    snprintf(text, sizeof text, l.format, l.value, *l.max);
    status_line(text);
  }
}

void status_lines_draw() {
  char text[96];
  FrameTiming& timing = frame_timing;
  if (draw_fps) {
    snprintf(text, sizeof text, "FPS - %d", overlay_fps(timing.frame_time_max));
    status_line(text);
  }
  // The period restarts at each overlay draw, whether or not the rate was shown, so the next
  // figure covers only the frames since this one. The maximum starts low and the minimum high so
  // that new frames can replace them.
  timing.frame_time_max = 0;
  timing.frame_time_min = 1;
  if (draw_time) {
    int ticks = race_state.tick - race_state.drop_tick;
    // Before drop_tick is reached the difference is negative, and the clock is held at zero.
    LapClock c = lap_clock_tenths(float(ticks > 0 ? ticks : 0) / 128);
    snprintf(text, sizeof text, "Time - %d:%02d.%d ", c.minutes, c.seconds, c.fraction);
    status_line(text);
  }
  const NetClient& net = net_client;
  // The slot is used as an index below, so it must be checked first; NET_NO_SLOT itself is
  // excluded.
  if (draw_ping && net_online() && net.slot >= 0 && net.slot < NET_NO_SLOT) {
    int ping = int(float(net.riders[net.slot].ping_ticks) * 1000 / 128);
    // Positive when the server's tick is ahead of the local race: 32 ticks ahead show as 250ms.
    int offset = int(float(net.server_tick - race_state.tick) * 1000 / 128);
    snprintf(text, sizeof text, "Ping - %dms (%dms offset)", ping, offset);
    status_line(text);
  }
  if (run_options.show_render_stats) render_stats_lines();
  if (sticky_dab_choice.selected == 1 && main_loop.dab_latch) status_line("Dabbing!");
  int n = overlay_console_count(console_ring.shown);
  for (int i = 0; i < n; i++) status_line(console_ring.lines[overlay_console_index(console_ring.next, n, i)]);
}

}  // namespace

int overlay_fps(double longest_frame) {
  // Written as a negation so that a NaN is turned away together with zero and negative times.
  if (!(longest_frame > 0)) return 0;
  double fps = 1 / longest_frame;
  return int(fps < FPS_CAP ? fps : FPS_CAP);
}

int overlay_console_count(int shown) { return shown < 0 ? 0 : shown > CONSOLE_LINES ? CONSOLE_LINES : shown; }

int overlay_console_index(int next, int n, int i) {
  // The remainder keeps the sign of the dividend, so a range reaching back past the start needs
  // the correction. With 1000 lines, next 2 and n 5, the first line gives -3 and becomes 997, and
  // the last gives 1.
  int k = (next - n + i) % CONSOLE_LINES;
  return k < 0 ? k + CONSOLE_LINES : k;
}

int overlay_penalty_line(int entry, char* out, int size) {
  const ClassEntry& e = race_state.final_table[entry];
  Rider* rider = entry_rider(e);
  if (!rider) return 0;
  int gates = rider_gates_passed(rider);
  if (gates < 1) return 0;
  int t = rider_gate_time(rider, gates - 1);
  // The penalty is the amount by which the table's tick exceeds the time at which the rider really
  // passed the last gate. A difference of 320 ticks prints as 2.50 seconds.
  if (!(t < e.last_gate_tick)) return 0;
  int used = snprintf(out, size_t(size), "%3s penalized ", rider_number(rider));
  int k = rider_lap_and_gate(rider) - laps_of_gates(e.gates_passed);
  // snprintf returns the length it wanted, which can exceed the buffer. The test keeps the next
  // write inside out; a line cut short still counts as a penalty and returns 1.
  if (k > 0 && used >= 0 && used < size)
    used += snprintf(out + used, size_t(size - used), "%d %s ", k, k == 1 ? "lap" : "laps");
  if (used >= 0 && used < size)
    snprintf(out + used, size_t(size - used), "%.2f seconds for cutting track", double(e.last_gate_tick - t) / 128);
  return 1;
}

void render_maxima_reset() { render_maxima = {}; }

void hud_overlay(int slot) {
  hud_sink.layer_begin();
  gui_begin_lines(50);
  const RaceState& race = race_state;
  const ClassEntry* table = race.results_final ? race.final_table : race.class_table;
  // An empty table has no leader to look at. The results go before the status lines because
  // drawing them moves the pen aside.
  if (race.class_count >= 1) {
    Rider* leader = entry_rider(table[0]);
    if (leader && rider_finished(leader)) results_table_draw(slot);
  }
  status_lines_draw();
  gui_end();
  hud_sink.layer_end();
}

void textured_quad(unsigned texture, float x0, float y0, float x1, float y1) {
  hud_textured_quad(texture, x0, y0, x1, y1, 0, 0, 1, 1, HUD_DECAL);
}

void build_stamp_draw() {
  const float W = view_half_width, H = view_half_height;
  gui_sink.push();
  // Starting from the identity puts the stamp in the corner whatever transform the caller had, and
  // the pop gives that transform back.
  gui_sink.identity();
  gui_sink.translate(W, -H, -1);
  gui_sink.scale(H / 16, H / 16, H / 16);
  text_draw_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, BUILD_STAMP);
  gui_sink.pop();
}

void splash_draw(const char* message) {
  // These are half sizes. With W 3 and H 1 the title reaches from -1.5 to 1.5 in height and loses
  // half a unit at top and bottom; with W 1.5 and H 1 it is 4 wide and loses half a unit at each
  // side.
  const float W = view_half_width, H = view_half_height;
  hud_sink.layer_begin();
  gui_sink.identity();
  hud_sink.flat_state();
  gui_sink.push();
  gui_sink.translate(0, 0, -1);
  const float black[4] = {0, 0, 0, 1};
  const float window[1][4] = {{-W, -H, W, H}};
  gui_sink.rects(black, window, 1, 0);
  // The 2:1 title covers the window, cropped at the sides or at top and bottom.
  if (W > 2 * H)
    textured_quad(hud_textures.title, -W, W / 2, W, -W / 2);
  else
    textured_quad(hud_textures.title, -2 * H, H, 2 * H, -H);
  gui_sink.pop();
  if (message && message[0]) {
    zent_log("%s\n", message);
    gui_begin_lines(25);
    text_draw_white(message);
    gui_end();
  }
  build_stamp_draw();
  hud_sink.layer_end();
}
