/*
 * Draws the menu for joining and leaving a race server and turns its key presses into actions. One
 * row table serves both drawing and key handling, and the text row's keys pass through the history
 * code before ordinary editing. Connecting stores the typed name in the network client and closes
 * the menu. The text field, the history and the history cursor are shared state that the methods
 * here change together.
 */
#include "ui/multiplayer_menu.h"

#include <cstdio>
#include <cstring>

#include "files/util.h"
#include "net/client.h"
#include "ui/bindings.h"
#include "ui/fonts.h"
#include "ui/gui_sink.h"
#include "ui/menu_screens.h"
#include "ui/menu_state.h"
#include "ui/settings.h"
#include "ui/widget_input.h"

int server_history_cursor = -1;

namespace {

MenuButton multiplayer_back = {"Back to Main Menu", RECT_NOT_DRAWN};
MenuButton connect_button = {"Connect", RECT_NOT_DRAWN};
MenuButton restart_button = {"Request Restart", RECT_NOT_DRAWN};

void server_row_key(const MenuRow*, ZentEventCode code) { server_field_key(code); }

const MenuRow ROWS[MULTIPLAYER_ROW_COUNT] = {
    menu_link_row(&multiplayer_back, MENU_MAIN),
    menu_button_row(&connect_button, multiplayer_connect_toggle),
    menu_button_row(&restart_button, multiplayer_restart_request),
    {MENU_WIDGET_TEXT, &server_name_field, server_row_key, 0, nullptr, nullptr, nullptr},
};

// A copy of at most the smaller of the two sizes less one, terminated.
void copy_bounded(char* to, int to_size, const char* from) {
  // The bound applies to the read as well, so a source without a terminator in that range is still
  // handled. to_size must be at least 1. With a size of 4, "abcdef" becomes "abc".
  int n = int(strnlen(from, size_t(to_size - 1)));
  memcpy(to, from, size_t(n));
  to[n] = 0;
}

// Texts the server sent are drawn as they are.
void data_text(float x, const char* text) {
  gui_sink.push();
  gui_sink.translate(x, 0, 0);
  text_draw(0.9f, 0.9f, 0.9f, 1, text ? text : "", TEXT_CALLER_COLOUR | TEXT_NO_ESCAPES);
  gui_sink.pop();
}

void centred(float x0, float x1, const char* text) {
  gui_sink.push();
  // Half the leftover width goes on each side: text 2 wide in the column 4 to 8 starts at 5. Text
  // wider than its column spills out equally at both ends.
  gui_sink.translate(x0 + (x1 - x0 - text_width(text)) * 0.5f, 0, 0);
  text_draw(0.9f, 0.9f, 0.9f, 1, text, TEXT_CALLER_COLOUR | TEXT_NO_ESCAPES);
  gui_sink.pop();
}

void riders_table_draw(GuiPen* pen) {
  gui_move(pen, 0, -2);
  gui_fill_rect({0, 0, 0, 0.25f}, 0, 0, 39.5f, 1);
  centred(0.5f, 4, "Slot");
  centred(4, 8, "Ping");
  centred(8, 12, "No.");
  centred(12, 20, "Bike");
  centred(20, 39.5f, "Name");
  int listed = 0;
  for (int slot = 0; slot < NET_SLOTS; slot++) {
    int code = net_client.lineup[slot];
    if (code != 5 && code != 1) continue;  // a remote rider or the player
    const NetRiderInfo& info = net_client.riders[slot];
    gui_move(pen, 0, -1);
    // Counts the riders listed, not the slots, so the shading alternates evenly even where slots
    // are skipped.
    if (++listed % 2 == 0) gui_fill_rect({1, 1, 1, 0.25f}, 0, 0, 39.5f, 1);
    char text[32];
    snprintf(text, sizeof text, "%d", slot);
    centred(0.5f, 4, text);
    // Ticks are 1/128 second, so 16 ticks show as 125 milliseconds.
    snprintf(text, sizeof text, "%d", int(float(info.ping_ticks) * (1.0f / 128) * 1000));
    centred(4, 8, text);
    centred(8, 12, info.number);
    centred(12, 20, info.bike ? info.bike : "");
    data_text(20, info.name);
  }
}

void multiplayer_draw() {
  // Set at each draw because the connection can change while the menu is open.
  connect_button.caption = net_online() ? "Disconnect" : "Connect";
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin("Multiplayer", &multiplayer_back, &pen, &scale);
  menu_rows_next(ROWS, 1, 2, &pen, scale, MENU_BUTTON_WIDTH, 0);
  gui_move(&pen, 5.3333335f, -MENU_ROW_PITCH - 1.5f);
  menu_row_draw(&ROWS[3], 3, pen, scale, 32, 0.1875f);
  if (net_online() && net_client.state == NET_RACING) {
    // Takes back the indent given to the text field.
    gui_move(&pen, -5.3333335f, 0);
    riders_table_draw(&pen);
  }
  gui_end();
}

void multiplayer_key(ZentEventCode code) { menu_rows_key(&multiplayer_screen, code); }

}  // namespace

MenuScreen multiplayer_screen = {multiplayer_draw, multiplayer_key, ROWS, MULTIPLAYER_ROW_COUNT, {}, 0};

void server_history_push(const char* text) {
  // Only the newest entry is compared, so a name used before that one is stored again.
  if (text[0] && strcmp(text, server_name_history[0]) != 0) {
    // The ranges overlap, hence memmove. The shift must come before the copy into entry 0, and it
    // drops the oldest entry.
    memmove(server_name_history[1], server_name_history[0], sizeof server_name_history[0] * (SERVER_HISTORY_COUNT - 1));
    copy_bounded(server_name_history[0], SERVER_HISTORY_SIZE, text);
  }
  server_history_cursor = -1;
}

void multiplayer_connect_toggle() {
  NetClient& c = net_client;
  if (net_online()) {
    if (c.state != NET_CONTACTING) {
      c.state = NET_DISCONNECTING;  // the network step says goodbye
    } else {
      console_print("Disconnected\n");
      net_reset();
    }
    return;
  }
  const char* text = server_name_field.text;
  server_history_push(text);
  copy_bounded(c.connect_address, NET_ADDRESS_SIZE, text);
  // Taken from the client's own copy, so later typing in the field cannot alter it.
  c.server_name = c.connect_address;
  menu_open(MENU_NONE);
}

void multiplayer_restart_request() {
  net_restart_request();
  menu_open(MENU_NONE);
}

void server_field_key(ZentEventCode code) {
  MenuTextField* field = &server_name_field;
  int& h = server_history_cursor;
  if (menu_is_key(code, MENU_KEY_PAGE_UP)) {
    h = h + 1 < SERVER_HISTORY_COUNT - 1 ? h + 1 : SERVER_HISTORY_COUNT - 1;
    // When the field already shows the newest name, stepping onto it would change nothing, so the
    // key goes straight to the one before.
    if (h == 0 && strcmp(server_name_history[0], field->text) == 0) h = 1;
    // An empty entry marks the end of the names: the cursor steps back and the field keeps its
    // text.
    if (!server_name_history[h][0])
      h--;
    else
      widget_text_set(field, server_name_history[h]);
  } else if (menu_is_key(code, MENU_KEY_PAGE_DOWN)) {
    // Leaving the history does not bring back what was typed earlier; the field keeps the newest
    // name.
    if (h == 0) {
      h = -1;
    } else if (h > 0) {
      h--;
      widget_text_set(field, server_name_history[h]);
    }
  }
  // A name from the history may be shorter than the text it replaced, so the cursor is pulled back
  // to the end before the key is handled.
  int length = int(strlen(field->text));
  if (field->cursor > length) field->cursor = length;
  widget_text_key(field, code);
}
