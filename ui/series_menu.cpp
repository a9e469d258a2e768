/*
 * Shows the loaded points series page by page, works out the standings of the chosen one and
 * starts its next event. A key in the list sets series_state.selected, and the standings screen,
 * its buttons and series_event_start read that index afresh. The series' completed count decides
 * which results enter the table, which event comes next and whether the grid follows the previous
 * moto. The screen records at the end list the button rects in focus order, so drawing, key
 * handling and rect lists must be changed together.
 */
#include "ui/series_menu.h"

#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "core/race_state.h"
#include "files/util.h"
#include "race/ghosting.h"
#include "race/series.h"
#include "ui/bike_setup.h"
#include "ui/bindings.h"
#include "ui/fonts.h"
#include "ui/gui.h"
#include "ui/gui_sink.h"
#include "ui/menu_actions.h"
#include "ui/menu_screens.h"
#include "ui/menu_state.h"
#include "ui/settings.h"
#include "ui/widget_draw.h"
#include "ui/widget_input.h"

// Fifteen picks for at most 14 robots and the player, so a small field cannot run past the table.
// The slots go from 6 to 34 in steps of two, which leaves a free slot between neighbours.
const int SERIES_SMALL_PICK_TABLE[SERIES_SMALL_PICKS] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34};
// The centre gate first, then alternating outwards, then the far side.
const int SERIES_LARGE_PICK_TABLE[SERIES_LARGE_PICKS] = {10, 9,  11, 8,  12, 7,  13, 6,  14, 5,  15, 4,  16, 3,
                                                         17, 2,  18, 1,  19, 0,  20, 21, 22, 23, 24, 25, 26, 27,
                                                         28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

SeriesMenu series_menu;

void series_menu_page_set(int page) {
  // Rounds up, so 45 series make 3 pages and last is 2. With no series pages is 0 and last stays
  // 0, which keeps page a valid number.
  int pages = (series_count() + SERIES_PAGE_ENTRIES - 1) / SERIES_PAGE_ENTRIES;
  int last = pages > 1 ? pages - 1 : 0;
  series_menu.page = page < 0 ? 0 : page > last ? last : page;
  for (int k = 0; k < SERIES_PAGE_ENTRIES; k++) {
    int i = series_menu.page * SERIES_PAGE_ENTRIES + k;
    series_menu.entries[k].caption = i < series_count() ? series_at(i)->title : nullptr;
    series_menu.entries[k].rect = RECT_NOT_DRAWN;
  }
}

void series_menu_load() {
  series_load_all();
  series_menu_page_set(0);
}

int series_pick_slot(int robots, int j) {
  // Both tables hold each slot once, and a pick past the large one, such as 40, gives slot 40,
  // which that table does not use. Two riders therefore never share a slot.
  if (robots > SERIES_SMALL_FIELD) return j < SERIES_LARGE_PICKS ? SERIES_LARGE_PICK_TABLE[j] : j;
  return j < SERIES_SMALL_PICKS ? SERIES_SMALL_PICK_TABLE[j] : j;
}

int series_lineup_build(const Series* series, int* lineup) {
  if (series->completed >= series->event_count) return 0;
  const int n = series->robot_count;
  for (int s = 0; s < RACE_SLOTS; s++) lineup[s] = LINEUP_EMPTY;
  if (series->completed == 0) {
    for (int k = 0; k < n; k++) lineup[k] = LINEUP_ROSTER + series->robot_numbers[k];
    lineup[n] = LINEUP_HUMAN;
    return 1;
  }
  const SeriesEvent& previous = series->events[series->completed - 1];
  // A result beyond the last place counts as n. Without this such a rider would match no turn of
  // the loop below and drop out of the lineup.
  auto capped = [&](int rider) { return previous.results[rider] < n ? previous.results[rider] : n; };
  int j = 0;
  // From the last place to the winner, with j handing out the picks. With two robots and results
  // {1, 0, 2} the player gets slot 6, robot 0 slot 8 and robot 1 slot 10. Riders with equal
  // results go robots first, in series order.
  for (int i = n; i >= 0; i--) {
    for (int k = 0; k < n; k++)
      if (capped(k) == i) lineup[series_pick_slot(n, j++)] = LINEUP_ROSTER + series->robot_numbers[k];
    if (capped(n) == i) lineup[series_pick_slot(n, j++)] = LINEUP_HUMAN;
  }
  return 1;
}

int series_event_start() {
  if (series_state.selected < 0 || series_state.selected >= series_count()) return 0;
  const Series* series = series_at(series_state.selected);
  // Comes before any other change, so a series with no event left returns 0 with the track choice,
  // the network and the running race untouched.
  if (!series_lineup_build(series, app_state.lineup)) return 0;
  const SeriesEvent& event = series->events[series->completed];
  track_choice.selected = event.track;
  if (menu_actions.net_disconnect) menu_actions.net_disconnect();
  // The product is taken in 64 bits before it is narrowed. At 128 ticks a second a 10 minute event
  // gives 76800.
  int duration = int((long long)event.race_minutes * 60 * TICKS_PER_SECOND);
  ghost_rules_reset();
  if (menu_actions.race_restart)
    menu_actions.race_restart(app_state.lineup, 0, record_choice.selected, duration, event.extra_laps,
                              series->robot_skill);
  return 1;
}

int compare_series_standing(const void* a, const void* b) {
  const SeriesStanding& x = *static_cast<const SeriesStanding*>(a);
  const SeriesStanding& y = *static_cast<const SeriesStanding*>(b);
  if (x.total != y.total) return x.total < y.total ? 1 : -1;
  if (x.ranking != y.ranking) return x.ranking > y.ranking ? 1 : -1;
  // Full ties (every entry before the first round ends) keep the series
  // order, so that the rows do not change places with the sort.
  return x.rider > y.rider ? 1 : x.rider < y.rider ? -1 : 0;
}

// Each call walks the events from the start, so the totals of a later block include the rounds of
// the earlier ones. For block 1 first is 8: rounds 0 to 7 only add points, rounds 8 to 15 also
// fill round_start and round_end. The participants, robot_count + 1, must fit the 160 entries.
void series_block_compute(const Series* series, int block, SeriesBlock* out) {
  const int participants = series->robot_count + 1;
  const int first = SERIES_BLOCK_ROUNDS * block;
  out->first_round = first;
  out->round_count = 0;
  out->count = participants;
  // Stands when the events run out before the block is full; only the break below can clear it.
  out->last = 1;
  for (int p = 0; p < participants; p++) out->entries[p] = {p, 0, 0};
  int round = 0, start = 0;
  for (int e = 0; e < series->event_count; e++) {
    const SeriesEvent& event = series->events[e];
    if (!series_event_ends_round(&event)) continue;
    if (round >= first) {
      out->round_end[out->round_count] = e;
      out->round_start[out->round_count] = start;
      out->round_count++;
    }
    // Points come from the event that ends a round, so a round still under way adds nothing.
    // ranking is overwritten each time and ends up as that of the last completed round walked.
    if (e < series->completed)
      for (int p = 0; p < participants; p++) {
        int ranking = event.round_ranking[p];
        out->entries[p].total += event.round_points[ranking];
        out->entries[p].ranking = ranking;
      }
    start = e + 1;
    // The block is full after its eighth round. If more events follow, last becomes 0 and the
    // caller asks for another block, which may turn out to have no rounds.
    if (round++ == first + SERIES_BLOCK_ROUNDS - 1) {
      out->last = e == series->event_count - 1;
      break;
    }
  }
  heap_sort(out->entries, participants, sizeof(SeriesStanding), compare_series_standing);
}

void series_round_cell(const Series* series, int start, int end, int x, char* out, int size) {
  // The number of motos less one: 0 for a single event, 1 for two, 2 for three.
  const int m = end - start;
  const SeriesEvent& last = series->events[end];
  const bool done = end < series->completed;
  int points = last.round_points[last.round_ranking[x]];
  const int* motos[3] = {series->events[start].results, m >= 1 ? series->events[start + 1].results : nullptr,
                         m >= 2 ? series->events[start + 2].results : nullptr};
  // Places are stored from 0 and shown from 1: results 0 and 2 worth 47 points print as "47
  // (1-3)". A two-moto round with only its first moto run shows "- (1-)", while a three-moto round
  // shows "-" until all three are done.
  if (m == 1 && done)
    snprintf(out, size, "%d (%d-%d)", points, motos[0][x] + 1, motos[1][x] + 1);
  else if (m == 1 && start < series->completed)
    snprintf(out, size, "- (%d-)", motos[0][x] + 1);
  else if (m == 2 && done)
    snprintf(out, size, "%d (%d-%d-%d)", points, motos[0][x] + 1, motos[1][x] + 1, motos[2][x] + 1);
  else if (m != 1 && m != 2 && done)
    snprintf(out, size, "%d (%d)", points, last.round_ranking[x] + 1);
  else
    snprintf(out, size, "-");
}

namespace {

constexpr float TABLE_WIDTH = 57;
const RgbaColour BAND = {0, 0, 0, 0.5f};
const RgbaColour STRIPE = {1, 1, 1, 0.25f};
const RgbaColour PLAYER_NUMBER = {0.75f, 0.75f, 1, 1};

MenuButton list_back = {"Back to Main Menu", RECT_NOT_DRAWN};
MenuButton list_previous = {"Prev Page", RECT_NOT_DRAWN};
MenuButton list_next = {"Next Page", RECT_NOT_DRAWN};
MenuButton standings_back = {"Back to Points Series List", RECT_NOT_DRAWN};
MenuButton standings_enter = {"Enter Next Event", RECT_NOT_DRAWN};
MenuButton standings_practice = {"Practice Next Event", RECT_NOT_DRAWN};
MenuButton standings_reset = {"Reset Points", RECT_NOT_DRAWN};

// With no series -1 / 20 truncates to 0, so page 0 is the last page, in agreement with
// series_menu_page_set.
int last_page() { return (series_count() - 1) / SERIES_PAGE_ENTRIES; }

void button_or_hidden(MenuButton* button, bool shown, int row, GuiPen pen, GuiScale scale, float width) {
  if (shown) widget_button_draw(button, menu_state.focus_row == row, pen, scale, width, 0);
  else widget_rect_reset(&button->rect);
}

// The rows the list's focus passes over: "Prev Page" on the first page,
// the empty entries and "Next Page" on the last page.
void list_focus_move(int step) {
  int& focus = menu_state.focus_row;
  const int page = series_menu.page;
  // The series from this page's first one on; above 20 there is a further page and each entry here
  // is filled.
  const int n = series_count() - page * SERIES_PAGE_ENTRIES;
  focus += step;
  if (n > SERIES_PAGE_ENTRIES) {
    while (focus == 1 && page == 0) focus += step;
  } else {
    // With three series on the only page the entries are rows 2 to 4. Down from 4 passes the empty
    // rows to 22, where the hidden "Next Page" turns the walk round, and it comes back up to 4.
    // Row 0 is never skipped, so the walk ends even with an empty list.
    while ((focus == 1 && page == 0) || (focus >= n + 2 && focus <= SERIES_PAGE_ENTRIES + 1) ||
           (focus == SERIES_LIST_LAST_ROW && page == last_page())) {
      if (focus == SERIES_LIST_LAST_ROW) {
        focus = SERIES_LIST_LAST_ROW - 1;
        step = -1;
      } else {
        focus += step;
      }
    }
  }
  if (focus < 0) focus = 0;
  if (focus > SERIES_LIST_LAST_ROW) focus = SERIES_LIST_LAST_ROW;
}

}  // namespace

void series_list_draw() {
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin("Points Series", &list_back, &pen, &scale);
  gui_move(&pen, 0.33f, -2);
  button_or_hidden(&list_previous, series_menu.page > 0, 1, pen, scale, MENU_FULL_WIDTH);
  for (int k = 0; k < SERIES_PAGE_ENTRIES; k++) {
    gui_move(&pen, 0, -MENU_LIST_PITCH);
    MenuButton* entry = &series_menu.entries[k];
    button_or_hidden(entry, entry->caption != nullptr, k + 2, pen, scale, MENU_FULL_WIDTH);
  }
  gui_move(&pen, 0, -MENU_LIST_PITCH);
  button_or_hidden(&list_next, series_menu.page != last_page(), SERIES_LIST_LAST_ROW, pen, scale, MENU_FULL_WIDTH);
  gui_end();
}

void series_list_key(ZentEventCode code) {
  if (menu_is_key(code, MENU_KEY_DOWN)) list_focus_move(1);
  else if (menu_is_key(code, MENU_KEY_UP)) list_focus_move(-1);
  const int row = menu_state.focus_row;
  if (row == 0) {
    if (widget_activated(&list_back, code)) menu_open(MENU_MAIN);
  } else if (row == 1) {
    if (widget_activated(&list_previous, code)) series_menu_page_set(series_menu.page - 1);
  } else if (row == SERIES_LIST_LAST_ROW) {
    if (widget_activated(&list_next, code)) series_menu_page_set(series_menu.page + 1);
  } else {
    MenuButton* entry = &series_menu.entries[row - 2];
    if (entry->caption && widget_activated(entry, code)) {
      // Rows 0 and 1 are buttons, so entry 0 is row 2: row 5 on page 1 selects series 23.
      series_state.selected = series_menu.page * SERIES_PAGE_ENTRIES + row - 2;
      menu_open(MENU_STANDINGS);
    }
  }
}

namespace {

void block_draw(const Series* series, const SeriesBlock& block) {
  const RgbaColour white = {1, 1, 1, 1};
  gui_fill_rect(BAND, 0, 0, TABLE_WIDTH, 1);
  text_draw_centred_shadowed(1, 1, 1, 1, 0, 3, "No.");
  text_draw_centred_shadowed(1, 1, 1, 1, 3, 6, "Total");
  char text[64];
  for (int k = 0; k < block.round_count; k++) {
    snprintf(text, sizeof text, "Rd %d", block.first_round + k + 1);
    text_draw_centred_shadowed(1, 1, 1, 1, 6 + 6.0f * k, 12 + 6.0f * k, text);
  }
  for (int i = 0; i < block.count; i++) {
    // Moves the origin down a row for good; the caller goes on from where the last row leaves it.
    gui_sink.translate(0, -1, 0);
    const SeriesStanding& entry = block.entries[i];
    if (i % 2 == 1) gui_fill_rect(STRIPE, 0, 0, TABLE_WIDTH, 1);
    if (entry.rider == series->robot_count) {
      const RgbaColour& c = PLAYER_NUMBER;
      text_draw_centred_shadowed(c.r, c.g, c.b, c.a, 0, 3, rider_number_field.text);
    } else {
      snprintf(text, sizeof text, "%d", series->robot_numbers[entry.rider]);
      text_draw_centred_shadowed(white.r, white.g, white.b, white.a, 0, 3, text);
    }
    for (int k = 0; k < block.round_count; k++) {
      series_round_cell(series, block.round_start[k], block.round_end[k], entry.rider, text, sizeof text);
      text_draw_centred_shadowed(1, 1, 1, 1, 6 + 6.0f * k, 12 + 6.0f * k, text);
    }
    snprintf(text, sizeof text, "%lld", entry.total);
    text_draw_centred_shadowed(1, 1, 1, 1, 3, 6, text);
  }
}

}  // namespace

void series_standings_draw() {
  if (series_state.selected < 0 || series_state.selected >= series_count()) return;
  const Series* series = series_at(series_state.selected);
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin(series->title, &standings_back, &pen, &scale);
  const int focus = menu_state.focus_row;
  gui_move(&pen, 0, -MENU_ROW_PITCH);
  const ColourPair& green = focus == 1 ? PAIR_GREEN_BRIGHT : PAIR_GREEN_FAINT;
  widget_label_draw(&standings_enter, pen, scale, MENU_BUTTON_WIDTH, 0, green.text, green.box);
  gui_move(&pen, 0, -MENU_ROW_PITCH);
  widget_button_draw(&standings_practice, focus == 2, pen, scale, MENU_BUTTON_WIDTH, 0);
  gui_move(&pen, 0, -MENU_ROW_PITCH);
  widget_button_draw(&standings_reset, focus == 3, pen, scale, MENU_BUTTON_WIDTH, 0);

  gui_move(&pen, 2.333334f, -2);
  gui_fill_rect(BAND, 0, 0, 38, 1);
  char text[1024];
  if (series->completed < series->event_count)
    snprintf(text, sizeof text, "Next Event: %.900s", series->events[series->completed].name);
  else
    snprintf(text, sizeof text, "%.900s Final Standings", series->title);
  text_draw_centred_shadowed(1, 1, 1, 1, 0, 38, text);

  // At two thirds the table's 57 units come to the 38 of the title band above.
  gui_sink.scale(2.0f / 3, 2.0f / 3, 2.0f / 3);
  gui_sink.translate(0, -1, 0);
  static SeriesBlock block;
  for (int b = 0;; b++) {
    series_block_compute(series, b, &block);
    block_draw(series, block);
    if (block.last) break;
    gui_sink.translate(0, -1.5f, 0);
  }
  gui_sink.scale(1.5f, 1.5f, 1.5f);
  gui_end();
}

void series_standings_key(ZentEventCode code) {
  int& focus = menu_state.focus_row;
  if (menu_is_key(code, MENU_KEY_DOWN)) focus++;
  if (menu_is_key(code, MENU_KEY_UP)) focus--;
  focus = focus < 0 ? 0 : focus > 3 ? 3 : focus;
  SeriesState& s = series_state;
  switch (focus) {
    case 0:
      if (widget_activated(&standings_back, code)) menu_open(MENU_SERIES);
      break;
    case 1:
      // The series already entered cannot be entered again from here; practice has no such test.
      if (widget_activated(&standings_enter, code) && s.selected != s.current_series) {
        menu_open(MENU_NONE);
        if (series_event_start()) {
          s.current_series = s.selected;
          s.current_event = series_at(s.selected)->completed;
        }
      }
      break;
    case 2:
      if (widget_activated(&standings_practice, code)) {
        // Starts the same race as "Enter Next Event" but leaves current_series and current_event
        // alone.
        menu_open(MENU_NONE);
        series_event_start();
      }
      break;
    default:
      // The stored results stay, but with completed at 0 the code here counts none of them, and
      // the next event is the first one with its starting grid.
      if (widget_activated(&standings_reset, code) && s.selected >= 0 && s.selected < series_count())
        series_at(s.selected)->completed = 0;
  }
}

// The rects stand in the order of the focus rows: 0 back, 1 previous, 2 to 21 the entries, 22
// next. A null ends them.
MenuScreen series_list_screen = {
    series_list_draw, series_list_key, nullptr, 0,
    {&list_back.rect,
     &list_previous.rect,
     &series_menu.entries[0].rect,  &series_menu.entries[1].rect,  &series_menu.entries[2].rect,
     &series_menu.entries[3].rect,  &series_menu.entries[4].rect,  &series_menu.entries[5].rect,
     &series_menu.entries[6].rect,  &series_menu.entries[7].rect,  &series_menu.entries[8].rect,
     &series_menu.entries[9].rect,  &series_menu.entries[10].rect, &series_menu.entries[11].rect,
     &series_menu.entries[12].rect, &series_menu.entries[13].rect, &series_menu.entries[14].rect,
     &series_menu.entries[15].rect, &series_menu.entries[16].rect, &series_menu.entries[17].rect,
     &series_menu.entries[18].rect, &series_menu.entries[19].rect,
     &list_next.rect,
     nullptr},
    1};

MenuScreen series_standings_screen = {
    series_standings_draw, series_standings_key, nullptr, 0,
    {&standings_back.rect, &standings_enter.rect, &standings_practice.rect, &standings_reset.rect, nullptr}, 1};
