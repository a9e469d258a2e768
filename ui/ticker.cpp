/*
 * Builds and draws a scrolling row of riders in running order, with a lap box at its right end.
 * ticker_draw picks the final or the live class table, ticker_entries filters it into a list of
 * shown riders, and ticker_layout turns that list and the clock into positioned cells, which are
 * then drawn. The same filtered list feeds ticker_lap, so its first entry counts as the leader for
 * the gaps and for the lap. No scroll position is stored: each frame derives it from the
 * application time.
 */
#include "ui/ticker.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/main_loop.h"
#include "core/track.h"
#include "net/client.h"
#include "physics/rider.h"
#include "render/frame_rules.h"
#include "render/projection.h"
#include "ui/fonts.h"
#include "ui/gui.h"

namespace {

const float CELL = 21.5f;

// The gap is taken at the last gate both riders have passed, the smaller of the two counts, so
// riders on different gates still compare. A missing rider, no common gate or a time below 1
// leaves the text empty.
void gap_text(const ClassEntry& leader, const ClassEntry& e, char* out, size_t size) {
  out[0] = 0;
  const Rider* a = race_state.riders[leader.slot];
  const Rider* b = race_state.riders[e.slot];
  if (!a || !b) return;
  int gates = e.gates_passed < leader.gates_passed ? e.gates_passed : leader.gates_passed;
  if (gates < 1) return;
  int ta = rider_gate_time(a, gates - 1), tb = rider_gate_time(b, gates - 1);
  if (ta < 1 || tb < 1) return;
  float gap = float(tb - ta) / 128;
  // A difference of 192 gives 1.500; a zero or negative gap stays blank.
  if (gap > 0) snprintf(out, size, "%7.3f", double(gap));
}

}  // namespace

int ticker_entries(const ClassEntry* table, int count, int online_spectator, ClassEntry* shown) {
  int n = 0;
  for (int i = 0; i < count; i++) {
    int slot = table[i].slot;
    // ticker_layout indexes the rider arrays by slot without checking again, so slots out of range
    // must be dropped here.
    if (slot < 0 || slot >= RACE_SLOTS) continue;
    if (online_spectator && race_state.kinds[slot] == RIDER_LOCAL) continue;
    shown[n++] = table[i];
  }
  return n;
}

// At 5 seconds s is 2.5 and whole is 2, so with three riders the row starts at entry 2, the third
// rider, with x = -10.75, half a cell off the left edge.
int ticker_layout(double seconds, float width, const ClassEntry* shown, int count, TickerCell* cells) {
  double s = seconds * 0.5;
  double whole = std::floor(s);
  // The extra position is the blank cell; it also keeps the divisor at 1 or more when the list is
  // empty.
  int positions = count + 1;
  int entry = int(std::fmod(whole, double(positions)));
  float x = float((whole - s) * CELL);
  int n = 0;
  while (x <= width && n < TICKER_CELLS_MAX) {
    TickerCell& c = cells[n++];
    memset(&c, 0, sizeof c);
    c.x = x;
    c.entry = entry < count ? entry : -1;
    if (c.entry >= 0) {
      const ClassEntry& e = shown[entry];
      // The place is the position in the filtered list, so leaving riders out renumbers those
      // behind them.
      snprintf(c.place, sizeof c.place, "%d", entry + 1);
      const Rider* rider = race_state.riders[e.slot];
      snprintf(c.plate, sizeof c.plate, "%3s", rider ? rider_number(rider) : "");
      c.name = net_client.riders[e.slot].name;
      if (entry > 0) gap_text(shown[0], e, c.gap, sizeof c.gap);
    }
    entry = (entry + 1) % positions;
    x += CELL;
  }
  return n;
}

int ticker_lap(const ClassEntry* shown, int count, int* lap) {
  const LapLayout& l = track.lap_layout;
  *lap = count > 0 ? lap_of(shown[0].gates_passed, l.first_count, l.normal_count) : 0;
  int laps = race_state.laps_to_complete;
  // The lap counts from 0: in a five-lap race 3 gives 0, 4 gives 1 and 5 gives 2.
  if (*lap >= laps) return 2;
  return *lap == laps - 1 ? 1 : 0;
}

void ticker_draw() {
  static ClassEntry shown[RACE_SLOTS];
  bool final = race_state.results_final;
  const ClassEntry* table = final ? race_state.final_table : race_state.class_table;
  int count_all = race_state.class_count;
  int count = ticker_entries(table, count_all, net_client.online && net_client.start_position == NET_NO_START_POSITION, shown);
  // The row is 40 lines high, so its width in lines follows from the view's aspect ratio.
  float width = 40 * view_half_width / view_half_height;
  TickerCell cells[TICKER_CELLS_MAX];
  int n = ticker_layout(main_loop.app_time, width, shown, count, cells);
  const RgbaColour black = {0, 0, 0, 1}, white = {1, 1, 1, 1};
  gui_begin_lines(40);
  for (int i = 0; i < n; i++) {
    const TickerCell& c = cells[i];
    glPushMatrix();
    glTranslatef(c.x, -0.25f, 0);
    gui_fill_rect(black, 0, 2, CELL, -1);
    if (c.entry >= 0) {
      text_draw_centred(1, 1, 1, 1, 0, 3, c.place);
      gui_fill_rect(white, 3, 0, 6, 1);
      glPushMatrix();
      glTranslatef(3, 0, 0);
      text_draw_colour(0, 0, 0, 1, c.plate);
      glPopMatrix();
      gui_fill_rect(white, 6.5f, 0, 6.5f + 15, 1);
      if (c.name) {
        glPushMatrix();
        glTranslatef(6.5f, 0, 0);
        text_draw_colour(0, 0, 0, 1, c.name);
        glPopMatrix();
      }
      if (c.gap[0]) {
        glPushMatrix();
        glTranslatef(0, -1, 0);
        text_draw_colour(1, 1, 1, 1, c.gap);
        glPopMatrix();
      }
    }
    glPopMatrix();
  }
  gui_end();

  int lap;
  int kind = ticker_lap(shown, count, &lap);
  gui_begin_lines(40);
  glTranslatef(width - 5, -1.25f, 0);
  if (kind < 2) {
    const RgbaColour green = {0, 1, 0, 1};
    gui_fill_rect(kind == 1 ? white : green, 0, 0, 5, 1);
    char text[32];
    snprintf(text, sizeof text, "Lap %d", lap + 1);
    text_draw_centred(0, 0, 0, 1, 0, 5, text);
  } else {
    gui_fill_rect(white, 0, 0, 5, 1);
    // Four black squares over the white box, each half its height and in alternating halves, make
    // the chequers.
    for (int k = 0; k < 4; k++) {
      float y0 = k % 2 == 0 ? 0.5f : 0;
      gui_fill_rect(black, 1.25f * float(k), y0, 1.25f * float(k + 1), y0 + 0.5f);
    }
  }
  gui_end();
}
