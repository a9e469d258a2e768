// The points-series screens: Points Series (MENU_SERIES), a paged list of
// the loaded series, 20 a page; and the standings (MENU_STANDINGS) of the
// selected series: the points table in blocks of eight rounds, with the
// buttons that enter or practise the next event and reset the points.
//
// The next event lines up the riders in reverse order of the previous moto:
// the last finisher takes the first gate of the pick table, the winner the
// last. The first event puts the robots in series order in slots 0..N-1
// and the player in slot N.
#pragma once

#include "platform/events.h"
#include "ui/widgets.h"

struct Series;

enum {
  SERIES_PAGE_ENTRIES = 20,
  SERIES_LIST_LAST_ROW = 22,  // "Next Page"
  SERIES_BLOCK_ROUNDS = 8,
  SERIES_SMALL_PICKS = 15,  // the table of fields of up to 14 robots
  SERIES_LARGE_PICKS = 40,
  SERIES_SMALL_FIELD = 14,
};

extern const int SERIES_SMALL_PICK_TABLE[SERIES_SMALL_PICKS];
extern const int SERIES_LARGE_PICK_TABLE[SERIES_LARGE_PICKS];

struct SeriesMenu {
  int page;
  MenuButton entries[SERIES_PAGE_ENTRIES];  // caption null: no series there
};

extern SeriesMenu series_menu;

// The list shows page (clamped to the pages there are) from its first
// series on.
void series_menu_page_set(int page);
// Start-up: every series loaded, the list on its first page.
void series_menu_load();

// The slot of gate pick j for a field of robots: the pick table's entry,
// or slot j itself beyond the table's end (the table uses slots 0..39
// only, so those riders still get a slot of their own).
int series_pick_slot(int robots, int j);
// The line-up codes of the series' next event into lineup (RACE_SLOTS
// entries); 0 when every event is completed.
int series_lineup_build(const Series* series, int* lineup);
// Starts the selected series' next event: the line-up, the event's track
// in the "Track" choice, off-line, and the race restarted with the event's
// rules and the series' robot skill. 0 when every event is completed.
int series_event_start();

// One row of the standings: a participant (0..N-1 the robots, N the
// player), its points so far and its ranking in the last round counted.
struct SeriesStanding {
  int rider;
  long long total;
  int ranking;
};
// heap_sort order: more points first, then the better last-round ranking,
// then the lower participant index.
int compare_series_standing(const void* a, const void* b);

// One block of up to eight rounds of the standings table: which events end
// its rounds and where each round begins, and the participants sorted by
// their points up to the block's last round.
struct SeriesBlock {
  int first_round;  // 8 x block
  int round_count;  // rounds of this block, 0..8
  int round_end[SERIES_BLOCK_ROUNDS];    // the event ending each round
  int round_start[SERIES_BLOCK_ROUNDS];  // the round's first event
  int last;  // the walk reached the series' last event: no block follows
  int count;  // participants, N + 1
  SeriesStanding entries[160];
};
void series_block_compute(const Series* series, int block, SeriesBlock* out);
// The cell of participant x for the round from event start to event end:
// "-", "- (a-)", "p (a-b)", "p (a-b-c)" or "p (r)" by the motos of the round
// and what of it is completed.
void series_round_cell(const Series* series, int start, int end, int x, char* out, int size);

// The screens and their keys.
void series_list_draw();
void series_list_key(ZentEventCode code);
void series_standings_draw();
void series_standings_key(ZentEventCode code);
