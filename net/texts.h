// The texts of the race protocol: cleaning what a server sends before it is
// printed, logged, shown or kept, the player's info text, and splitting a
// rider's info text into its NetRiderInfo.
#pragma once

#include <cstddef>
#include <cstdint>

struct NetPlayerInfo;

// Copies a text that runs to the end of a datagram (an embedded zero byte
// ends it) into out, at most size - 1 bytes, terminated; returns its length.
int net_text_copy(char* out, int size, const uint8_t* data, size_t length);
struct NetReader;
// The rest of a datagram as a text, copied as net_text_copy does.
int net_read_text(NetReader* reader, char* out, int size);
// Turns every byte below 32 and byte 127 into a blank, except the colour
// escapes ESC "[" digits and ";" and "m", so a server can neither forge
// console or log lines nor send a terminal showing the log anything but
// colours.
void net_text_clean(char* text);

// Prints a text that the server caused (its error text, chat, a fault in
// its datagrams) through console_print, unless the same text was printed
// less than a second ago: then it is left out and counted. Returns 1 when
// printed.
int net_text_print(const char* text);
// Prints "Left out <n> repeats of "<text>"" for each text whose second has
// passed since it was printed, or for every text when all is set (leaving
// the server, which also forgets them).
void net_text_repeats_flush(int all);

// "%s|%s|%s|%s|%s\n%s\n%s" of bike, body, bike look, wheels, head, number
// and name when its length is below size, else "%s\n%s\n%s" of bike,
// number and name (cut to fit). Returns the length written.
int net_info_text_format(char* buffer, int size, const NetPlayerInfo* info);
// The same for the player, from the settings.
int net_client_info_text(char* buffer, int size);

// Splits an info text "bike|body|bike look|wheels|head\nnumber\nname"
// into the slot's NetRiderInfo: looks missing from the end stay unset (as
// do empty ones), the number keeps at most its first 3 characters, the name
// ends at a further line feed. Every text is cleaned and interned. A slot
// outside 0..159 changes nothing.
void net_parse_rider_info(int slot, const char* text);
