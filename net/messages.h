// What travels in reliable messages: the server's chat, gate times and
// commands, and the own rider's gate report.
#pragma once

#include <cstdint>

// Acts on one in-order server message (the whole datagram: type, sequence
// number, kind, payload) by its kind: 19 chat, 21 gate times, 24 command.
void net_handle_message(const uint8_t* datagram, int length);
// A server command text: "no_arcade", "off_course_bias %f",
// "off_course_scale %f", "knockout" and up to 16 integers, "sendready",
// "senddenied"; anything else is ignored.
void net_command(const char* text);
// Reads the integers after "knockout" into delays: their count (0..16).
// Reading stops at the first text that is not an integer; a value outside
// the int range is held at its end.
int net_knockout_parse(const char* text, int delays[16]);
// Racing: when the own rider's count of passed gates changed, sends kind 21
// with the race id, the newest gate's index and its tick.
void net_gate_report();
