/*
 * Routes in-order server messages by their kind byte to chat, gate-time or command handling, and
 * queues the own rider's gate progress for the way back. Texts are copied into terminated local
 * buffers before they are read, because a payload need not end in a zero byte. Most effects on the
 * race go through net_hooks; the arcade and knockout settings call the physics setters directly.
 */
#include "net/messages.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/race_state.h"
#include "files/util.h"
#include "net/client.h"
#include "net/hooks.h"
#include "net/reliable.h"
#include "net/texts.h"
#include "net/upload.h"
#include "physics/crash.h"
#include "physics/setters.h"

namespace {

// An entry is slot, gate and tick, the header race id and count, four bytes each.
enum { GATE_ENTRY_SIZE = 12, GATE_HEADER = 8 };

// When text begins with the word (after white space) followed by white
// space or the end, the text after the word; else null.
const char* word_after(const char* text, const char* word) {
  while (isspace(static_cast<unsigned char>(*text))) text++;
  size_t n = strlen(word);
  if (strncmp(text, word, n) != 0) return nullptr;
  // The word must end here: "knockout 30" gives " 30", while "knockouts" gives null.
  char next = text[n];
  if (next && !isspace(static_cast<unsigned char>(next))) return nullptr;
  return text + n;
}

void chat_handle(const uint8_t* payload, size_t length) {
  char text[NET_RECEIVE_SIZE + 1];
  int n = net_text_copy(text, sizeof text, payload, length);
  // Cleaning replaces bytes in place and keeps the length, so n still fits the text handed to the
  // demo.
  net_text_clean(text);
  // The demo keeps the chat the player saw.
  if (net_text_print(text) && net_hooks.demo_recording()) net_hooks.demo_text(text, n, race_state.tick);
}

void gate_times_handle(const uint8_t* payload, size_t length) {
  if (length < GATE_HEADER) return;
  NetReader reader = net_reader(payload, length);
  uint32_t race_id = net_read_u32(&reader);
  uint32_t count = net_read_u32(&reader);
  if (race_id != net_client.race_id) return;
  // Ends when either the announced count or the payload runs out: a count of 5 with 30 bytes left
  // reads two entries and ignores the last 6 bytes.
  for (uint32_t i = 0; i < count && net_reader_left(&reader) >= GATE_ENTRY_SIZE; i++) {
    uint32_t slot = net_read_u32(&reader);
    uint32_t gate = net_read_u32(&reader);
    uint32_t tick = net_read_u32(&reader);
    // The range test runs on the unsigned value, so the later index and casts stay in bounds. The
    // own slot is skipped, so the server's list does not overwrite the own rider's times.
    if (slot >= NET_SLOTS || static_cast<int>(slot) == net_client.slot) continue;
    if (gate >= NET_GATE_LIMIT || tick > NET_TICK_LIMIT) continue;
    Rider* rider = race_state.riders[slot];
    if (!rider) continue;
    net_hooks.gate_time_set(rider, static_cast<int>(gate), static_cast<int>(tick));
    // Takes a count where gate_time_set takes an index: for gate 4 the argument is 5.
    net_hooks.gates_truncate(rider, static_cast<int>(gate) + 1);
  }
  // Runs once after the whole batch, even when each entry in it was skipped.
  net_hooks.race_classify();
}

void no_arcade_handle() {
  // Kept even when the setting is off; only the notice depends on the setting.
  net_client.no_arcade = 1;
  if (net_hooks.arcade_setting()) net_text_print("Arcade physics disabled");
  for (int slot = 0; slot < RACE_SLOTS; slot++) {
    if (race_state.riders[slot] && race_state.kinds[slot] == RIDER_LOCAL)
      rider_set_arcade_physics(race_state.riders[slot], 0);
  }
}

}  // namespace

int net_knockout_parse(const char* text, int delays[16]) {
  int count = 0;
  const char* p = text;
  while (count < 16) {
    char* end;
    errno = 0;
    long value = strtol(p, &end, 10);
    // strtol leaves end at p when it finds no number, so "10 -5 x 7" yields 10 and -5 and a count
    // of 2.
    if (end == p) break;
    // Matters where long is wider than int; elsewhere strtol has already held the value at the
    // limit.
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    delays[count++] = static_cast<int>(value);
    p = end;
  }
  return count;
}

void net_command(const char* text) {
  float value;
  const char* rest;
  if (strcmp(text, "no_arcade") == 0) {
    no_arcade_handle();
  } else if (sscanf(text, "off_course_bias %f", &value) == 1) {
    // The hook sets window and factor together, so the one not named is read back and passed on.
    // %f also accepts "nan" and "inf", which are ignored here.
    if (std::isfinite(value)) net_hooks.ghost_rules_set(value, net_hooks.ghost_factor());
  } else if (sscanf(text, "off_course_scale %f", &value) == 1) {
    if (std::isfinite(value)) net_hooks.ghost_rules_set(net_hooks.ghost_window(), value);
  } else if ((rest = word_after(text, "knockout"))) {
    int delays[16];
    int count = net_knockout_parse(rest, delays);
    // A bare "knockout" arrives here with a count of 0.
    crash_delays_set(delays, count);
  } else if (strcmp(text, "sendready") == 0) {
    net_client.send_ready = 1;
  } else if (word_after(text, "senddenied")) {
    net_text_print("Send file denied");
    // Cleared here because net_upload_stop leaves send_ready as it is.
    net_client.send_ready = 0;
    net_upload_stop();
  }
}

void net_handle_message(const uint8_t* datagram, int length) {
  // Keeps the subtraction below from going negative before it becomes a size_t.
  if (length < NET_SERVER_RELIABLE_HEADER) return;
  const uint8_t* payload = datagram + NET_SERVER_RELIABLE_HEADER;
  size_t payload_length = static_cast<size_t>(length - NET_SERVER_RELIABLE_HEADER);
  switch (datagram[5]) {
    case RELIABLE_CHAT: chat_handle(payload, payload_length); break;
    case RELIABLE_GATE_TIMES: gate_times_handle(payload, payload_length); break;
    case RELIABLE_COMMAND: {
      char text[NET_RECEIVE_SIZE + 1];
      net_text_copy(text, sizeof text, payload, payload_length);
      net_command(text);
      break;
    }
    default: break;
  }
}

void net_gate_report() {
  NetClient& c = net_client;
  if (c.slot >= NET_SLOTS || c.start_position == NET_NO_START_POSITION) return;
  Rider* rider = race_state.riders[c.slot];
  if (!rider) return;
  int gates = net_hooks.gates_passed(rider);
  if (gates == c.last_gate_count) return;
  // Stored before sending, so an unchanged count is not queued again on the next call; repeating a
  // lost datagram is left to the reliable queue.
  c.last_gate_count = gates;
  uint8_t payload[12];
  net_put_u32(payload, c.race_id);
  // The index is one below the count: after 3 gates, index 2 and its tick go out.
  net_put_u32(payload + 4, static_cast<uint32_t>(gates - 1));
  net_put_u32(payload + 8, static_cast<uint32_t>(net_hooks.gate_time(rider, gates - 1)));
  net_send_reliable(RELIABLE_GATE_TIMES, payload, sizeof payload);
}
