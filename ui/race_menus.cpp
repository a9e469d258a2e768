/*
 * Lets the player start a race from a chosen lineup, from a recorded demo or as a time trial. Each
 * menu has a row table, a draw method and a key method, and these must agree on row numbers
 * because the focus is kept as a row index. Whichever start is used, the menu is closed and the
 * server left before the ghost rules are reset and the restart action is called. The demo menu
 * also remembers the focused demo by file name, so that it can be found again after the list
 * changes.
 */
#include "ui/race_menus.h"

#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/run_options.h"
#include "files/util.h"
#include "race/ghosting.h"
#include "ui/bindings.h"
#include "ui/menu_actions.h"
#include "ui/menu_screens.h"
#include "ui/menu_state.h"
#include "ui/menus.h"
#include "ui/settings.h"
#include "ui/widget_draw.h"
#include "ui/widget_input.h"

PagedList playback_list;

namespace {

// The demo that recording overwrites: racing against it cannot record.
const char* const DEFAULT_DEMO = "@demos/default.vldemo";

MenuButton new_race_back = {"Back to Main Menu", RECT_NOT_DRAWN};
MenuButton new_race_go = {"Start", RECT_NOT_DRAWN};
MenuButton playback_back = {"Back to Main Menu", RECT_NOT_DRAWN};
MenuButton playback_prev = {"Prev Page", RECT_NOT_DRAWN};
MenuButton playback_next = {"Next Page", RECT_NOT_DRAWN};
MenuButton time_trial_back = {"Back to Main Menu", RECT_NOT_DRAWN};
MenuButton time_trial_go = {"Start", RECT_NOT_DRAWN};

void race_leave_server() {
  // The action is optional; where none is set, nothing is done.
  if (menu_actions.net_disconnect) menu_actions.net_disconnect();
}

// A race from the menus rides by the game's own ghost rules, whatever a
// server set before.
void race_rebuild(const int* lineup, int play_demo, int record, int duration, int laps) {
  ghost_rules_reset();
  // The skill is read here rather than passed in, so the New Race menu's choice also applies to
  // time trials and demos.
  if (menu_actions.race_restart) menu_actions.race_restart(lineup, play_demo, record, duration, laps, skill_choice.selected);
}

const MenuRow BACK_ROW = menu_link_row(&new_race_back, MENU_MAIN);

constexpr MenuRow track_row() {
  // New Race and Time Trial both point at the same choice, so a track picked in one is also the
  // track in the other.
  return {MENU_WIDGET_CHOICE, &track_choice, menu_row_chooser_key, 0, nullptr, "Choose Track", chooser_set_selection};
}
constexpr MenuRow gate_row(int i) { return menu_value_row(MENU_WIDGET_CHOICE, &gate_choices[i]); }

// new_race_draw refers to these rows by number: 2 for the track, 3 to 6 for the settings and 7
// onwards for the gates. A row added or moved here must be matched there.
const MenuRow NEW_RACE_ROW_TABLE[NEW_RACE_ROWS] = {
    BACK_ROW,
    menu_button_row(&new_race_go, new_race_start),
    track_row(),
    menu_value_row(MENU_WIDGET_CHOICE, &record_choice),
    menu_value_row(MENU_WIDGET_CHOICE, &skill_choice),
    menu_value_row(MENU_WIDGET_SLIDER, &minutes_slider),
    menu_value_row(MENU_WIDGET_SLIDER, &laps_slider),
    gate_row(0),  gate_row(1),  gate_row(2),  gate_row(3),  gate_row(4),  gate_row(5),  gate_row(6),  gate_row(7),
    gate_row(8),  gate_row(9),  gate_row(10), gate_row(11), gate_row(12), gate_row(13), gate_row(14), gate_row(15),
    gate_row(16), gate_row(17), gate_row(18), gate_row(19), gate_row(20), gate_row(21), gate_row(22), gate_row(23),
    gate_row(24), gate_row(25), gate_row(26), gate_row(27), gate_row(28), gate_row(29), gate_row(30), gate_row(31),
    gate_row(32), gate_row(33), gate_row(34), gate_row(35), gate_row(36), gate_row(37), gate_row(38), gate_row(39),
};

constexpr MenuRow playback_entry_row(int k) {
  // The row has neither a key handler nor a target menu, because playback_key works out which demo
  // an entry stands for.
  return {MENU_WIDGET_BUTTON, &playback_list.entries[k], nullptr, 0, nullptr, nullptr, nullptr};
}

// The order gives the row numbers used by the playback methods: 0 back, 1 mode, 2 previous page,
// entries from 3, and the next page last. The number of entry rows has to match PAGE_ENTRIES.
const MenuRow PLAYBACK_ROW_TABLE[PLAYBACK_ROWS] = {
    {MENU_WIDGET_BUTTON, &playback_back, nullptr, MENU_MAIN, nullptr, nullptr, nullptr},
    menu_value_row(MENU_WIDGET_CHOICE, &playback_mode_choice),
    {MENU_WIDGET_BUTTON, &playback_prev, nullptr, 0, nullptr, nullptr, nullptr},
    playback_entry_row(0),  playback_entry_row(1),  playback_entry_row(2),  playback_entry_row(3),
    playback_entry_row(4),  playback_entry_row(5),  playback_entry_row(6),  playback_entry_row(7),
    playback_entry_row(8),  playback_entry_row(9),  playback_entry_row(10), playback_entry_row(11),
    playback_entry_row(12), playback_entry_row(13), playback_entry_row(14), playback_entry_row(15),
    playback_entry_row(16), playback_entry_row(17), playback_entry_row(18), playback_entry_row(19),
    {MENU_WIDGET_BUTTON, &playback_next, nullptr, 0, nullptr, nullptr, nullptr},
};

const MenuRow TIME_TRIAL_ROW_TABLE[TIME_TRIAL_ROWS] = {
    menu_link_row(&time_trial_back, MENU_MAIN),
    menu_button_row(&time_trial_go, time_trial_start),
    track_row(),
    menu_value_row(MENU_WIDGET_SLIDER, &ghost_fade_distance_slider),
    menu_value_row(MENU_WIDGET_CHOICE, &time_trial_abort_choice),
};

// A start row: a label in green, brighter when focused.
void start_row_draw(MenuButton* start, int row, GuiPen pen, GuiScale scale) {
  const ColourPair& pair = menu_state.focus_row == row ? PAIR_GREEN_BRIGHT : PAIR_GREEN_FAINT;
  widget_label_draw(start, pen, scale, MENU_BUTTON_WIDTH, 0, pair.text, pair.box);
}

void new_race_draw() {
  GuiPen pen, back;
  GuiScale scale;
  menu_layout_begin("New Race", &new_race_back, &pen, &scale);
  back = pen;
  gui_move(&pen, 0, -MENU_ROW_PITCH);
  start_row_draw(&new_race_go, 1, pen, scale);
  // Moves to the second column and back up to the height of the first row, undoing the step down
  // to the start button.
  gui_move(&pen, 15.5f, back.y - pen.y);
  const float width = 128.0f / 3 - 15 - 4 * BORDER;
  menu_row_draw(&NEW_RACE_ROW_TABLE[2], 2, pen, scale, width, 0.375f);
  menu_rows_next(NEW_RACE_ROW_TABLE, 3, 6, &pen, scale, width, 0.375f);
  gui_end();

  gui_begin_menu(42, 4.6666665f, 20 * MENU_ROW_PITCH - 42 + 1, &pen, &scale);
  GuiPen top = pen;
  for (int i = 0; i < LINEUP_GATES; i++) {
    // Gates 0 to 19 fill one column; gate 20 begins the next, 28 to the right and level with gate
    // 0.
    if (i == 20) gui_move(&pen, 28, top.y - pen.y);
    else if (i) gui_move(&pen, 0, -MENU_ROW_PITCH);
    menu_row_draw(&NEW_RACE_ROW_TABLE[7 + i], 7 + i, pen, scale, 18.666666f, 0.33f);
  }
  gui_end();
}

void new_race_key(ZentEventCode code) { menu_rows_key(&new_race_screen, code); }

// Both drawing and key handling begin with this, so the entries follow the demo list as it stands
// and the page stays the current one.
void playback_refill() { paged_list_fill(&playback_list, demo_list.demo_titles, demo_list.count, playback_list.page); }

// The demo whose entry was focused last (its file name), kept across the
// list being found again.
char* playback_selection = nullptr;

void playback_selection_note() {
  int focus = menu_state.focus_row;
  // Focus on a button or on the mode row leaves the demo noted last unchanged.
  if (focus < 3 || focus >= 3 + PAGE_ENTRIES) return;
  // With 20 entries a page, row 5 on page 2 is demo 2 * 20 + 5 - 3 = 42.
  int index = playback_list.page * PAGE_ENTRIES + focus - 3;
  if (index >= demo_list.count) return;
  const char* file = demo_list.demo_files[index];
  // This runs at every draw, so an unchanged selection returns early instead of being allocated
  // again.
  if (playback_selection && strcmp(playback_selection, file) == 0) return;
  free(playback_selection);
  size_t n = strlen(file);
  // An owned copy, with one byte for the terminator, since the list's own strings may not outlast
  // the next search for demos.
  playback_selection = static_cast<char*>(alloc_or_die(n + 1));
  memcpy(playback_selection, file, n + 1);
}

// The demos as they are now (one recorded since start-up among them); the
// entry focused last stays focused where it is still there.
void playback_open() {
  if (menu_actions.demos_find) menu_actions.demos_find();
  int found = -1;
  // The selection is tested first in the condition, so strcmp is not reached when nothing has been
  // noted.
  for (int i = 0; playback_selection && i < demo_list.count && found < 0; i++)
    if (strcmp(demo_list.demo_files[i], playback_selection) == 0) found = i;
  // The demo is gone or none was noted: the selection is forgotten, while the page and the focused
  // row stay as they were.
  if (found < 0) {
    free(playback_selection);
    playback_selection = nullptr;
    playback_refill();
    return;
  }
  // The reverse of the index sum in playback_selection_note: demo 42 is on page 42 / 20 = 2, at
  // row 3 + 2 = 5.
  paged_list_fill(&playback_list, demo_list.demo_titles, demo_list.count, found / PAGE_ENTRIES);
  menu_state.focus_row = 3 + found % PAGE_ENTRIES;
}

void playback_draw() {
  playback_refill();
  // Must follow the refill, because the index is worked out from the list's current page.
  playback_selection_note();
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin("Playback Race", &playback_back, &pen, &scale);
  // The mode choice is placed with a copy of the pen, so the list below still starts from the
  // menu's own position.
  GuiPen mode = pen;
  gui_move(&mode, 21.993334f, 0);
  menu_row_draw(&PLAYBACK_ROW_TABLE[1], 1, mode, scale, 20.333334f, 0.5f);
  gui_move(&mode, -21.993334f, 0);
  paged_list_draw(&playback_list, 3, &playback_prev, &playback_next, &pen, scale);
  gui_end();
}

void playback_key(ZentEventCode code) {
  playback_refill();
  int& focus = menu_state.focus_row;
  // The focus is settled first, and the branches below then handle the same key for the row it
  // ends on.
  focus = paged_focus(focus, code, 3, demo_list.count, playback_list.page);
  if (focus == 0) {
    if (widget_activated(&playback_back, code)) menu_open(MENU_MAIN);
  } else if (focus == 1) {
    widget_choice_key(&playback_mode_choice, code);
  } else if (focus == 2) {
    if (widget_activated(&playback_prev, code)) paged_list_fill(&playback_list, demo_list.demo_titles, demo_list.count, playback_list.page - 1);
  } else if (focus == PLAYBACK_ROWS - 1) {
    if (widget_activated(&playback_next, code)) paged_list_fill(&playback_list, demo_list.demo_titles, demo_list.count, playback_list.page + 1);
  } else {
    MenuButton* entry = &playback_list.entries[focus - 3];
    int index = playback_list.page * PAGE_ENTRIES + focus - 3;
    // Noted before the demo starts, so the menu can return to it when opened again.
    playback_selection_note();
    // A page may have fewer demos than rows; a row without a caption, or past the end of the list,
    // ignores the key.
    if (entry->caption && index < demo_list.count && widget_activated(entry, code)) playback_demo_start(index);
  }
}

void time_trial_draw() {
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin("Time Trial", &time_trial_back, &pen, &scale);
  gui_move(&pen, 0, -MENU_ROW_PITCH);
  start_row_draw(&time_trial_go, 1, pen, scale);
  gui_move(&pen, 0.33f, 0);
  for (int row = 2; row < TIME_TRIAL_ROWS; row++)
    menu_row_next(&TIME_TRIAL_ROW_TABLE[row], row, &pen, scale, MENU_ROW_PITCH, MENU_FULL_WIDTH, 0.4f);
  gui_end();
}

void time_trial_key(ZentEventCode code) { menu_rows_key(&time_trial_screen, code); }

}  // namespace

MenuScreen new_race_screen = {new_race_draw, new_race_key, NEW_RACE_ROW_TABLE, NEW_RACE_ROWS, {}, 0};
// Of the three screens only this one has an opening method, because its list has to be searched
// for again.
MenuScreen playback_screen = {playback_draw, playback_key, PLAYBACK_ROW_TABLE, PLAYBACK_ROWS, {}, 0, playback_open};
MenuScreen time_trial_screen = {time_trial_draw, time_trial_key, TIME_TRIAL_ROW_TABLE, TIME_TRIAL_ROWS, {}, 0};

// One tick is 1/128 second, so 5 minutes give 300 * 128 = 38400 ticks. Fractions of a tick are
// dropped.
int race_minutes_ticks(double minutes) { return int(minutes * 60 / (1.0 / 128)); }

void lineup_rotate(int* lineup, int count, int t) {
  if (count <= 0) return;
  int copy[RACE_SLOTS];
  // Limits the count to the size of the local copy; entries beyond it stay where they are.
  if (count > RACE_SLOTS) count = RACE_SLOTS;
  // The entry at i moves to i + shift, wrapping at count. With three entries and t of -1 the
  // remainder is -1 and the shift becomes 2, so a, b, c turns into b, c, a.
  int shift = t % count;
  if (shift < 0) shift += count;  // "--rotate-lineup" may be negative
  for (int i = 0; i < count; i++) copy[(shift + i) % count] = lineup[i];
  memcpy(lineup, copy, sizeof(int) * size_t(count));
}

// The first gate set to the human player, or gate 0 when there is none, so the result can be used
// as an index without a test.
int lineup_human_slot() {
  for (int i = 0; i < LINEUP_GATES; i++)
    if (gate_choices[i].selected == LINEUP_HUMAN) return i;
  return 0;
}

void new_race_start() {
  menu_state.id = MENU_NONE;
  int* lineup = app_state.lineup;
  // The menu covers only the first LINEUP_GATES slots; the rest start empty.
  for (int i = 0; i < RACE_SLOTS; i++) lineup[i] = i < LINEUP_GATES ? gate_choices[i].selected : LINEUP_EMPTY;
  race_leave_server();
  race_rebuild(lineup, 0, record_choice.selected, race_minutes_ticks(minutes_slider.value), int(laps_slider.value));
  // The race just started keeps its lineup; the next start uses the rotated one.
  lineup_rotate(lineup, RACE_SLOTS, run_options.lineup_rotation);
  // The next start reads the gate choices, not the lineup, so the rotated order has to be written
  // back to them. A code that a gate does not offer becomes empty.
  for (int i = 0; i < LINEUP_GATES; i++) {
    int code = lineup[i];
    gate_choices[i].selected = code >= 0 && code < gate_choices[i].option_count ? code : LINEUP_EMPTY;
  }
}

void time_trial_start() {
  menu_state.id = MENU_NONE;
  race_leave_server();
  // No lineup, demo or recording is passed, and the duration is 0 with 1000 laps, so the minutes,
  // laps and recording set under New Race have no effect here.
  race_rebuild(nullptr, 0, 0, 0, 1000);
}

void playback_demo_start(int index) {
  if (index < 0 || index >= demo_list.count) return;
  int* lineup = app_state.lineup;
  for (int i = 0; i < RACE_SLOTS; i++) lineup[i] = LINEUP_EMPTY;
  int record = 0;
  const char* file = demo_list.demo_files[index];
  size_t n = strlen(file);
  // Two extra bytes hold the leading "@" and the terminator: a name of 3 characters needs 5.
  char* path = static_cast<char*>(alloc_or_die(n + 2));
  path[0] = '@';
  memcpy(path + 1, file, n + 1);
  // In the other mode the lineup stays empty and nothing is recorded. Racing against the demo puts
  // the player at the gate chosen under New Race and follows its recording choice.
  if (playback_mode_choice.selected == 1) {  // "Race Against"
    lineup[lineup_human_slot()] = LINEUP_HUMAN;
    record = record_choice.selected;
    // The path already has its "@" here, as the default name does, so the two compare directly.
    if (strcmp(path, DEFAULT_DEMO) == 0) {
      console_print("Can't record and play from same file - recording disabled");
      record = 0;
    }
  }
  // The path is only lent for the restart call. It is cleared before being freed, so app_state
  // keeps no pointer to released memory, and the restart must not hold on to it.
  app_state.demo_path = path;
  menu_state.id = MENU_NONE;
  race_leave_server();
  race_rebuild(lineup, 1, record, 0, 10);
  app_state.demo_path = nullptr;
  free(path);
}
