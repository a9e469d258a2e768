/*
 * Shows a long list of options one page at a time and reports the picked index. chooser_open
 * records the choice, the callback and the screen to return to, then fills page 0; chooser_key
 * moves the focus and acts on the focused row, refilling the page or leaving the screen. The
 * paged_ functions hold the paging rules and work on a caller's PagedList, so another screen can
 * use them. A null caption marks an empty entry, which drawing, focus and picking all pass over.
 */
#include "ui/chooser.h"

#include "ui/bindings.h"
#include "ui/gui.h"
#include "ui/menu_screens.h"
#include "ui/menu_state.h"
#include "ui/menus.h"
#include "ui/widget_draw.h"
#include "ui/widget_input.h"

PagedChooser paged_chooser;

namespace {

MenuButton cancel_button = {"Cancel", RECT_NOT_DRAWN};
MenuButton prev_button = {"Prev Page", RECT_NOT_DRAWN};
MenuButton next_button = {"Next Page", RECT_NOT_DRAWN};

// With 20 entries the rows are Cancel 0, Prev Page 1, entries 2 to 21 and Next Page 22. ROWS must
// list them in this order and number.
enum { ROW_CANCEL = 0, ROW_PREV = 1, ROW_FIRST_ENTRY = 2, ROW_NEXT = ROW_FIRST_ENTRY + PAGE_ENTRIES };

int option_count() {
  const MenuChoice* c = paged_chooser.choice;
  return c && c->options ? c->option_count : 0;
}

// The page may be out of range, since paged_list_fill clamps it: Prev Page on page 0 just fills
// page 0 again.
void page_set(int page) {
  MenuChoice* c = paged_chooser.choice;
  paged_list_fill(&paged_chooser.list, c ? c->options : nullptr, option_count(), page);
}

// The rows point into paged_chooser.list, so a page change alters the captions in place and ROWS
// can stay constant.
constexpr MenuRow entry_row(int k) { return {MENU_WIDGET_BUTTON, &paged_chooser.list.entries[k], nullptr, 0, nullptr, nullptr, nullptr}; }

const MenuRow ROWS[] = {
    {MENU_WIDGET_BUTTON, &cancel_button, nullptr, 0, nullptr, nullptr, nullptr},
    {MENU_WIDGET_BUTTON, &prev_button, nullptr, 0, nullptr, nullptr, nullptr},
    entry_row(0), entry_row(1), entry_row(2), entry_row(3), entry_row(4), entry_row(5), entry_row(6),
    entry_row(7), entry_row(8), entry_row(9), entry_row(10), entry_row(11), entry_row(12), entry_row(13),
    entry_row(14), entry_row(15), entry_row(16), entry_row(17), entry_row(18), entry_row(19),
    {MENU_WIDGET_BUTTON, &next_button, nullptr, 0, nullptr, nullptr, nullptr},
};

}  // namespace

MenuScreen chooser_screen = {chooser_draw, chooser_key, ROWS, ROW_NEXT + 1, {}, 0};

void paged_list_fill(PagedList* list, const char* const* texts, int count, int page) {
  if (count < 0) count = 0;
  // Rounds up to whole pages: 45 items give 64 / 20 - 1 = 2, so pages 0 to 2, and 40 items give 59
  // / 20 - 1 = 1. No items gives -1, raised to 0 for one empty page.
  int last = (count + PAGE_ENTRIES - 1) / PAGE_ENTRIES - 1;
  if (last < 0) last = 0;
  if (page > last) page = last;
  if (page < 0) page = 0;
  list->page = page;
  for (int k = 0; k < PAGE_ENTRIES; k++) {
    int i = page * PAGE_ENTRIES + k;
    list->entries[k].caption = texts && i < count ? texts[i] : nullptr;
  }
}

int paged_focus(int focus, ZentEventCode code, int first, int count, int page) {
  int step = menu_is_key(code, MENU_KEY_DOWN) ? 1 : menu_is_key(code, MENU_KEY_UP) ? -1 : 0;
  focus += step;
  // The items from this page onwards, so more than 20 when later pages follow. For 45 items on
  // page 2 it is 5.
  int n = count - page * PAGE_ENTRIES;
  if (n < 0) n = 0;
  // With those 5 items and first 2, rows 7 to 21 are empty: Down from row 6 lands on 7 and jumps
  // to 22, and Up from 22 lands on 21 and jumps to 6. With no items, Up goes on to the Prev Page
  // row.
  if (n <= PAGE_ENTRIES && focus >= first + n && focus < first + PAGE_ENTRIES)
    focus = step < 0 ? first + n - 1 : first + PAGE_ENTRIES;
  if (focus > first + PAGE_ENTRIES) focus = first + PAGE_ENTRIES;
  if (focus < 0) focus = 0;
  return focus;
}

void paged_list_draw(PagedList* list, int first_row, MenuButton* prev, MenuButton* next, GuiPen* pen,
                     GuiScale scale) {
  gui_move(pen, 0.33f, -2);
  widget_button_draw(prev, menu_state.focus_row == first_row - 1, *pen, scale, MENU_FULL_WIDTH, 0);
  for (int k = 0; k < PAGE_ENTRIES; k++) {
    // The pen moves for empty entries too, which keeps Next Page at the same height on a short
    // page.
    gui_move(pen, 0, -MENU_LIST_PITCH);
    MenuButton* entry = &list->entries[k];
    if (entry->caption)
      widget_list_item_draw(entry, menu_state.focus_row == first_row + k, *pen, scale, MENU_FULL_WIDTH, 0, k);
    else
      widget_rect_reset(&entry->rect);
  }
  gui_move(pen, 0, -MENU_ROW_PITCH);
  widget_button_draw(next, menu_state.focus_row == first_row + PAGE_ENTRIES, *pen, scale, MENU_FULL_WIDTH, 0);
}

void chooser_open(MenuChoice* choice, const char* title, void (*callback)(int index)) {
  PagedChooser& c = paged_chooser;
  // Read before menu_open below makes the chooser the current screen.
  c.return_id = menu_state.id;
  c.choice = choice;
  c.title = title;
  c.pick = callback;
  chooser_choice = choice;
  menu_open(MENU_CHOOSER);
  // Needs c.choice already set; it also replaces the captions left by the previous choice.
  page_set(0);
}

void chooser_draw() {
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin(paged_chooser.title ? paged_chooser.title : "", &cancel_button, &pen, &scale);
  paged_list_draw(&paged_chooser.list, ROW_FIRST_ENTRY, &prev_button, &next_button, &pen, scale);
  gui_end();
}

void chooser_key(ZentEventCode code) {
  PagedChooser& c = paged_chooser;
  int& focus = menu_state.focus_row;
  // The focus moves first, so the tests below act on the row the key led to.
  focus = paged_focus(focus, code, ROW_FIRST_ENTRY, option_count(), c.list.page);
  if (focus == ROW_CANCEL) {
    if (widget_activated(&cancel_button, code)) menu_open(c.return_id);
  } else if (focus == ROW_PREV) {
    if (widget_activated(&prev_button, code)) page_set(c.list.page - 1);
  } else if (focus == ROW_NEXT) {
    if (widget_activated(&next_button, code)) page_set(c.list.page + 1);
  } else {
    int k = focus - ROW_FIRST_ENTRY;
    int index = c.list.page * PAGE_ENTRIES + k;
    // Only an entry that holds an option picks: the index is always one of the choice's.
    if (!c.list.entries[k].caption || index >= option_count() || !widget_activated(&c.list.entries[k], code)) return;
    // The return comes before the callback, so a screen that the callback opens is not replaced by
    // it.
    menu_open(c.return_id);
    if (c.pick) c.pick(index);
  }
}
