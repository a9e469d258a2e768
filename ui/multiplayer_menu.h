// Multiplayer (MenuId 13): connects to a race server or leaves it, asks it
// to restart the race, keeps the last sixteen server names (Page Up and
// Page Down walk them in the "Server" field) and lists the riders on the
// server while racing.
#pragma once

#include "platform/events.h"

enum { MULTIPLAYER_ROW_COUNT = 4 };

// Where Page Up and Page Down stand in the server history: -1 while the
// field shows its own text.
extern int server_history_cursor;

// Connect or Disconnect, by the socket and the connection state.
void multiplayer_connect_toggle();
// Request Restart: the restart request while racing; the menu closes.
void multiplayer_restart_request();
// Page Up, Page Down or any other key on the "Server" field.
void server_field_key(ZentEventCode code);
// Puts the field's text at the head of the history (unless it is empty or
// already there) and resets the history cursor.
void server_history_push(const char* text);
