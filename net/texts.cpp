/*
 * Copies, cleans, prints and splits the texts a server sends, and builds the player's own info
 * text. Printing passes through repeated_texts, a small table kept between calls: net_text_print
 * counts repeats in it, and net_text_repeats_flush has to be called from time to time, or the
 * count of a flood that has stopped stays unprinted. Info texts are split at bars and line feeds
 * first and cleaned field by field afterwards, since cleaning turns line feeds into blanks.
 */
#include "net/texts.h"

#include <cstdio>
#include <cstring>

#include "files/util.h"
#include "net/client.h"
#include "net/datagram.h"
#include "net/hooks.h"
#include "platform/log.h"

namespace {

// The texts printed lately, so a server that repeats one (a flood of short
// datagrams, the same chat line) fills neither the console nor the log.
enum { REPEAT_TEXTS = 8 };
const double REPEAT_SECONDS = 1.0;

// One remembered text. An entry with left_out above 0 owes the console a count line, which has to
// be printed before the entry is reused.
struct RepeatedText {
  bool used;
  char text[NET_RECEIVE_SIZE + 1];
  double printed;                   // when it was last printed
  int left_out;                     // repeats since then, not printed
};

RepeatedText repeated_texts[REPEAT_TEXTS];

// A second has passed since the text was printed (or the clock went back).
bool repeat_second_over(const RepeatedText& r, double now) {
  return now - r.printed >= REPEAT_SECONDS || now < r.printed;
}

void repeat_count_print(RepeatedText* r, double now) {
  if (r->left_out == 0) return;
  char shown[101];
  // Shows at most 100 bytes of the text; trailing line feeds are then cut so the closing quote
  // stays on the same line.
  snprintf(shown, sizeof shown, "%.100s", r->text);
  size_t n = strlen(shown);
  while (n > 0 && shown[n - 1] == '\n') shown[--n] = '\0';
  console_printf("Left out %d repeats of \"%s\"\n", r->left_out, shown);
  r->left_out = 0;
  // Starts a new second, so a lasting flood gives about one count line per second.
  r->printed = now;
}

// The cleaned, interned copy of text[0..length), or null when it is empty.
const char* field_intern(const char* text, size_t length) {
  if (length == 0) return nullptr;
  char copy[NET_RECEIVE_SIZE + 1];
  // Longer fields are cut to what the local buffer holds beside its terminator.
  if (length > NET_RECEIVE_SIZE) length = NET_RECEIVE_SIZE;
  memcpy(copy, text, length);
  copy[length] = '\0';
  net_text_clean(copy);
  return string_intern(copy);
}

}  // namespace

int net_text_copy(char* out, int size, const uint8_t* data, size_t length) {
  size_t n = 0;
  // One byte is kept for the terminator; with a size of 0 or less nothing is written.
  size_t room = size > 0 ? static_cast<size_t>(size) - 1 : 0;
  while (n < length && n < room && data[n] != 0) {
    out[n] = static_cast<char>(data[n]);
    n++;
  }
  if (size > 0) out[n] = '\0';
  return static_cast<int>(n);
}

int net_read_text(NetReader* reader, char* out, int size) {
  size_t left = net_reader_left(reader);
  return net_text_copy(out, size, net_read_bytes(reader, left), left);
}

void net_text_clean(char* text) {
  // Unsigned, so bytes from 128 up, as in UTF-8 text, do not compare as below 32.
  unsigned char* p = reinterpret_cast<unsigned char*>(text);
  while (*p) {
    // A whole colour escape is stepped over; an ESC that starts anything else falls through and
    // becomes a blank.
    size_t escape = zent_colour_escape_length(reinterpret_cast<const char*>(p));
    if (escape) {
      p += escape;
      continue;
    }
    if (*p < 32 || *p == 127) *p = ' ';
    p++;
  }
}

// Prints the text as given, so callers clean it first, as chat_handle does.
int net_text_print(const char* text) {
  double now = net_now();
  RepeatedText* entry = nullptr;
  RepeatedText* oldest = &repeated_texts[0];
  for (RepeatedText& r : repeated_texts) {
    if (r.used && strncmp(r.text, text, NET_RECEIVE_SIZE) == 0) entry = &r;
    // Picks the entry to reuse: a free one if there is any, else the one printed longest ago. Once
    // a free one is chosen, no used entry replaces it.
    if (!r.used || (oldest->used && r.printed < oldest->printed)) oldest = &r;
  }
  // A text with repeats still owed is counted even after its second is over. Printed at 0.0 and
  // repeated at 0.3, 0.6 and 1.2, it shows once, and the call at 1.2 prints "Left out 3 repeats".
  if (entry && (!repeat_second_over(*entry, now) || entry->left_out)) {
    // Once a second a flood shows as one count, never as its text again.
    entry->left_out++;
    if (repeat_second_over(*entry, now)) repeat_count_print(entry, now);
    return 0;
  }
  if (!entry) {
    entry = oldest;
    // The entry's old text may still owe a count, which would be lost once it is overwritten.
    repeat_count_print(entry, now);
    snprintf(entry->text, sizeof entry->text, "%s", text);
    entry->used = true;
  }
  entry->printed = now;
  console_print(text);
  return 1;
}

void net_text_repeats_flush(int all) {
  double now = net_now();
  for (RepeatedText& r : repeated_texts) {
    if (r.left_out && (all || repeat_second_over(r, now))) repeat_count_print(&r, now);
    // Forgetting the texts lets the next server's first message show even if it is the same.
    if (all) r.used = false;
  }
}

int net_info_text_format(char* buffer, int size, const NetPlayerInfo* info) {
  if (size <= 0) return 0;
  // The 6 counts the separators, four bars and two line feeds; the terminator is covered by the
  // strict comparison below.
  size_t full = strlen(info->bike) + strlen(info->body) + strlen(info->bike_look) + strlen(info->wheels) +
                strlen(info->head) + strlen(info->number) + strlen(info->name) + 6;
  int written;
  if (full < static_cast<size_t>(size)) {
    written = snprintf(buffer, static_cast<size_t>(size), "%s|%s|%s|%s|%s\n%s\n%s", info->bike, info->body,
                       info->bike_look, info->wheels, info->head, info->number, info->name);
  } else {
    written = snprintf(buffer, static_cast<size_t>(size), "%s\n%s\n%s", info->bike, info->number, info->name);
  }
  if (written < 0) written = 0;
  // snprintf returns the length the full text would have had, so a cut text reports size - 1.
  return written < size ? written : size - 1;
}

int net_client_info_text(char* buffer, int size) {
  NetPlayerInfo info;
  net_hooks.player_info(&info);
  return net_info_text_format(buffer, size, &info);
}

// Replaces all the slot's info fields, so nothing of an earlier rider remains. "a|b\n7\nBo" gives
// bike a, body b, three null looks, number 7 and name Bo.
void net_parse_rider_info(int slot, const char* text) {
  if (slot < 0 || slot >= NET_SLOTS) return;
  NetRiderInfo* info = &net_client.riders[slot];
  const char* looks_end = strchr(text, '\n');
  size_t looks_length = looks_end ? static_cast<size_t>(looks_end - text) : strlen(text);

  // The looks line: bike|body|bike look|wheels|head.
  const char** looks[5] = {&info->bike, &info->looks[NET_LOOK_BODY], &info->looks[NET_LOOK_BIKE],
                           &info->looks[NET_LOOK_WHEELS], &info->looks[NET_LOOK_HEAD]};
  // Becomes null after the last bar, which sets the remaining looks to null.
  const char* field = text;
  for (int i = 0; i < 5; i++) {
    if (!field) {
      *looks[i] = nullptr;
      continue;
    }
    // Measured to the end of the looks line, so a bar in the number or name is not taken for a
    // separator.
    size_t left = looks_length - static_cast<size_t>(field - text);
    const char* bar = static_cast<const char*>(memchr(field, '|', left));
    size_t n = bar ? static_cast<size_t>(bar - field) : left;
    *looks[i] = field_intern(field, n);
    field = bar ? bar + 1 : nullptr;
  }

  // Cleared before the early returns, since a text without these lines would otherwise keep the
  // old values.
  info->number[0] = '\0';
  info->name = nullptr;
  if (!looks_end) return;
  const char* number = looks_end + 1;
  const char* number_end = strchr(number, '\n');
  size_t number_length = number_end ? static_cast<size_t>(number_end - number) : strlen(number);
  if (number_length > 3) number_length = 3;
  memcpy(info->number, number, number_length);
  info->number[number_length] = '\0';
  net_text_clean(info->number);
  if (!number_end) return;
  const char* name = number_end + 1;
  const char* name_end = strchr(name, '\n');
  info->name = field_intern(name, name_end ? static_cast<size_t>(name_end - name) : strlen(name));
}
