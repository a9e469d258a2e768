// The paged chooser (MenuId 2): picks one option of a long choice twenty at
// a time, then goes back to the screen that opened it and hands the picked
// index to a callback. The Playback Race screen pages its demo list by the
// same rules (PagedList).
#pragma once

#include "platform/events.h"
#include "ui/gui.h"
#include "ui/widgets.h"

enum { PAGE_ENTRIES = 20 };

// A page of list entries: entry k holds item page * 20 + k, or no caption
// past the last item.
struct PagedList {
  int page;
  MenuButton entries[PAGE_ENTRIES];
};

// The page clamped to 0..max(0, ceil(count / 20) - 1), and its entries
// filled from texts (count of them).
void paged_list_fill(PagedList* list, const char* const* texts, int count, int page);
// The focus after a key on a paged screen whose entries are the rows
// first..first + 19, between the Prev Page row (first - 1) and the Next
// Page row (first + 20, the last row): Down +1, Up -1, then rows of empty
// entries skipped in the direction of the move (downwards when the key
// moved nothing), then clamped.
int paged_focus(int focus, ZentEventCode code, int first, int count, int page);
// From the pen on the back button's line: Prev Page two lines lower and a
// little right, the page's entries (empty ones not drawn, their rectangles
// reset, so that they cannot be hovered) and Next Page below them; first_row
// is the focus row of the first entry.
void paged_list_draw(PagedList* list, int first_row, MenuButton* prev, MenuButton* next, GuiPen* pen,
                     GuiScale scale);

struct PagedChooser {
  MenuChoice* choice;
  const char* title;
  void (*pick)(int index);
  int return_id = -1;  // the MenuId that opened it
  PagedList list;
};

extern PagedChooser paged_chooser;

// Opens the chooser on the choice from the current screen, on page 0.
void chooser_open(MenuChoice* choice, const char* title, void (*callback)(int index));
void chooser_draw();
void chooser_key(ZentEventCode code);
