#include "net/texts.h"

#include <cstdio>
#include <cstring>

#include "files/util.h"
#include "net/client.h"
#include "net/datagram.h"
#include "net/hooks.h"

namespace {

int is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the colour escape at text, or 0 when none starts there.
size_t colour_escape_length(const unsigned char* text) {
  if (text[0] != 27 || text[1] != '[') return 0;
  size_t n = 2;
  while ((text[n] >= '0' && text[n] <= '9') || text[n] == ';') n++;
  return is_letter(text[n]) ? n + 1 : 0;
}

// The cleaned, interned copy of text[0..length), or null when it is empty.
const char* field_intern(const char* text, size_t length) {
  if (length == 0) return nullptr;
  char copy[NET_RECEIVE_SIZE + 1];
  if (length > NET_RECEIVE_SIZE) length = NET_RECEIVE_SIZE;
  memcpy(copy, text, length);
  copy[length] = '\0';
  net_text_clean(copy);
  return string_intern(copy);
}

}  // namespace

int net_text_copy(char* out, int size, const uint8_t* data, size_t length) {
  size_t n = 0;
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
  unsigned char* p = reinterpret_cast<unsigned char*>(text);
  while (*p) {
    size_t escape = colour_escape_length(p);
    if (escape) {
      p += escape;
      continue;
    }
    if (*p < 32 || *p == 127) *p = ' ';
    p++;
  }
}

int net_info_text_format(char* buffer, int size, const NetPlayerInfo* info) {
  if (size <= 0) return 0;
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
  return written < size ? written : size - 1;
}

int net_client_info_text(char* buffer, int size) {
  NetPlayerInfo info;
  net_hooks.player_info(&info);
  return net_info_text_format(buffer, size, &info);
}

void net_parse_rider_info(int slot, const char* text) {
  if (slot < 0 || slot >= NET_SLOTS) return;
  NetRiderInfo* info = &net_client.riders[slot];
  const char* looks_end = strchr(text, '\n');
  size_t looks_length = looks_end ? static_cast<size_t>(looks_end - text) : strlen(text);

  // The looks line: bike|body|bike look|wheels|head.
  const char** looks[5] = {&info->bike, &info->looks[NET_LOOK_BODY], &info->looks[NET_LOOK_BIKE],
                           &info->looks[NET_LOOK_WHEELS], &info->looks[NET_LOOK_HEAD]};
  const char* field = text;
  for (int i = 0; i < 5; i++) {
    if (!field) {
      *looks[i] = nullptr;
      continue;
    }
    size_t left = looks_length - static_cast<size_t>(field - text);
    const char* bar = static_cast<const char*>(memchr(field, '|', left));
    size_t n = bar ? static_cast<size_t>(bar - field) : left;
    *looks[i] = field_intern(field, n);
    field = bar ? bar + 1 : nullptr;
  }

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
