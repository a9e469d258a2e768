/*
 * Translates between input names and event codes in both directions, over one pool of interned
 * texts. From name to code, an alias is replaced first; then the fixed names, the key table and
 * the system's key names are tried exactly and again loosely, and last come a hexadecimal scan
 * code and a device button. From code to name, the built-in names go first, and a system name is
 * used only if it reads back to the same code. Both directions build the system names on first
 * use, and those names, the aliases and the pool sit in one shared state.
 */
#include "platform/keys.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/devices.h"
#include "platform/log.h"
#include "platform/scancodes.h"
#include "platform/vector.h"

namespace {

struct KeyRow {
  int scan_code;
  const char* name;
};

// The names the game writes into its settings. Scan codes are the PC
// keyboard's set 1, plus 0x100 for keys sent with the extended prefix.
const KeyRow KEY_TABLE[] = {
    {0x01, "Esc"},
    {0x0B, "0"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"},
    {0x06, "5"}, {0x07, "6"}, {0x08, "7"}, {0x09, "8"}, {0x0A, "9"},
    {0x1E, "A"}, {0x30, "B"}, {0x2E, "C"}, {0x20, "D"}, {0x12, "E"}, {0x21, "F"},
    {0x22, "G"}, {0x23, "H"}, {0x17, "I"}, {0x24, "J"}, {0x25, "K"}, {0x26, "L"},
    {0x31, "M"}, {0x32, "N"}, {0x18, "O"}, {0x19, "P"}, {0x10, "Q"}, {0x13, "R"},
    {0x1F, "S"}, {0x14, "T"}, {0x16, "U"}, {0x2F, "V"}, {0x11, "W"}, {0x2D, "X"},
    {0x15, "Y"}, {0x2C, "Z"},
    {0x0C, "-"}, {0x0D, "="}, {0x1A, "["}, {0x1B, "]"}, {0x27, ";"}, {0x28, "'"},
    {0x29, "`"}, {0x2B, "\\"}, {0x33, ","}, {0x34, "."}, {0x35, "/"},
    {0x0E, "Backspace"}, {0x0F, "Tab"}, {0x1C, "Enter"}, {0x1D, "Left Ctrl"},
    {0x2A, "Left Shift"}, {0x36, "Right Shift"}, {0x39, "Space"}, {0x39, " "},
    {0x3A, "Caps Lock"}, {0x11D, "Right Ctrl"},
    {0x152, "Insert"}, {0x153, "Delete"}, {0x147, "Home"}, {0x14F, "End"},
    {0x149, "Page Up"}, {0x151, "Page Down"},
    {0x148, "Up"}, {0x150, "Down"}, {0x14B, "Left"}, {0x14D, "Right"},
    {0x3B, "F1"}, {0x3C, "F2"}, {0x3D, "F3"}, {0x3E, "F4"}, {0x3F, "F5"},
    {0x40, "F6"}, {0x41, "F7"}, {0x42, "F8"}, {0x43, "F9"}, {0x44, "F10"},
    {0x57, "F11"}, {0x58, "F12"},
    {0x45, "Pause"}, {0x145, "Num Lock"},
    {0x135, "Keypad /"}, {0x37, "Keypad *"}, {0x4A, "Keypad -"},
    {0x47, "Keypad 7"}, {0x48, "Keypad 8"}, {0x49, "Keypad 9"}, {0x4E, "Keypad +"},
    {0x4B, "Keypad 4"}, {0x4C, "Keypad 5"}, {0x4D, "Keypad 6"},
    {0x4F, "Keypad 1"}, {0x50, "Keypad 2"}, {0x51, "Keypad 3"}, {0x11C, "Keypad Enter"},
    {0x52, "Keypad 0"}, {0x53, "Keypad ."},
};

struct FixedName {
  ZentEventCode code;
  const char* name;
};

const FixedName FIXED_NAMES[] = {
    {0xDEAD, "Close"},
    {0x2000, "Mouse Left"},
    {0x2001, "Mouse Middle"},
    {0x2002, "Mouse Right"},
};

const ZentEventCode KEY_BASE = ZENT_EVENT_KEY;
const int SCAN_CODES = 0x200;

struct Alias {
  Alias* next;
  const char* alias;
  const char* name;
};

// Run-long name state of the layer; all of it lives on the main thread.
struct NameState {
  // Kept sorted so that zent_name_intern can search it by halves. An insertion moves only the
  // pointers, so texts already handed out stay where they are.
  ZentVector pool;  // const char*, ascending byte order
  bool pool_ready;
  Alias* aliases;   // newest first
  bool system_built;
  // Null before the build, or when not even the empty text could be pooled; key_match skips null
  // and empty alike.
  const char* system_names[SCAN_CODES];
};

NameState names;

// Folds ASCII letters only and passes bytes from 0x80 up unchanged, so the result does not depend
// on the locale.
int loose_char(unsigned char c) {
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '_') return ' ';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  return c;
}

// "0x" and hexadecimal digits only; a scan code is at most 0x1FF.
bool hex_scan_code(const char* name, int* scan_code) {
  if (name[0] != '0' || name[1] != 'x' || !name[2]) return false;
  int value = 0;
  for (const char* p = name + 2; *p; p++) {
    int digit;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    else return false;
    value = value * 16 + digit;
    // Checked after each digit, so a long run of digits cannot overflow: "0x1ff" goes 1, 31, 511
    // and passes, "0x200" reaches 512 and fails.
    if (value >= SCAN_CODES) return false;
  }
  *scan_code = value;
  return true;
}

// One pass over the fixed names, the built-in table and the system names
// with the given comparison (0 = equal). Empty system names stand for keys
// the system does not name and never match.
bool key_match(const char* name, int (*compare)(const char*, const char*), ZentEventCode* code) {
  // The first hit wins, so a fixed or built-in name takes precedence over a system name that
  // matches too.
  for (const FixedName& fixed : FIXED_NAMES) {
    if (compare(fixed.name, name) == 0) {
      *code = fixed.code;
      return true;
    }
  }
  for (const KeyRow& row : KEY_TABLE) {
    if (compare(row.name, name) == 0) {
      *code = KEY_BASE + row.scan_code;
      return true;
    }
  }
  for (int s = 0; s < SCAN_CODES; s++) {
    const char* system = names.system_names[s];
    if (system && system[0] && compare(system, name) == 0) {
      *code = KEY_BASE + s;
      return true;
    }
  }
  return false;
}

// "Device.key[3]" or "Device button 3" naming a button that the device has.
bool device_button_match(ZentWindow* window, const char* name, ZentEventCode* code) {
  if (!window) return false;
  char device_name[64];
  int index = -1;
  // The first form takes all text up to a dot as the device name. "Pad button 3" has no dot, so
  // that scan ends with one conversion and the second form starts over, giving "Pad" and 3.
  if (sscanf(name, "%63[^.].key[%d]", device_name, &index) != 2 &&
      sscanf(name, "%63s button %d", device_name, &index) != 2)
    return false;
  // zent_key_name takes the index back from the low eight bits of the code, so 255 is the highest
  // that survives the way there and back.
  if (index < 0 || index > 255) return false;
  ZentInputDevice* device = zent_device_find(window, device_name);
  if (!device || index >= device->button_count) return false;
  device->buttons_watched = device->ops->watch_buttons(device);
  *code = device->id + index;
  return true;
}

}  // namespace

// Binary search that ends at the place where a missing text belongs. With "A" and "C" pooled, "B"
// ends at low = 1; the pool grows to three, one pointer moves up and "B" takes slot 1. Null is
// returned when memory runs out, with the pooled texts untouched.
const char* zent_name_intern(const char* text) {
  if (!names.pool_ready) {
    if (!zent_vector_init(&names.pool, sizeof(const char*))) return nullptr;
    names.pool_ready = true;
  }
  const char** items = static_cast<const char**>(names.pool.items);
  int low = 0, high = names.pool.count;
  while (low < high) {
    int middle = (low + high) / 2;
    int order = strcmp(items[middle], text);
    if (order == 0) return items[middle];
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  char* copy = strdup(text);
  if (!copy) return nullptr;
  // Only makes room for one more pointer; the new slot is filled by the move and the store below.
  if (!zent_vector_append(&names.pool, nullptr)) {
    free(copy);
    return nullptr;
  }
  // Growing may have moved the array, so the pointer taken before the search can no longer be
  // used.
  items = static_cast<const char**>(names.pool.items);
  memmove(items + low + 1, items + low, (names.pool.count - 1 - low) * sizeof(const char*));
  items[low] = copy;
  return copy;
}

int zent_name_equal_loose(const char* a, const char* b) {
  for (;; a++, b++) {
    int ca = loose_char(static_cast<unsigned char>(*a));
    int cb = loose_char(static_cast<unsigned char>(*b));
    // Blanks are compared one to one, so two blanks do not equal one.
    if (ca != cb) return ca - cb;
    if (!ca) return 0;
  }
}

// Compares exactly, letter case included. Without a match the caller's own pointer comes back,
// which zent_alias relies on to tell "not found" from "found".
const char* zent_alias_find(const char* name) {
  for (Alias* alias = names.aliases; alias; alias = alias->next) {
    if (strcmp(alias->alias, name) == 0) return alias->name;
  }
  return name;
}

int zent_alias(const char* alias, const char* name) {
  // Compares pointers, not texts: anything but the caller's own pointer means that the alias is
  // already defined.
  if (zent_alias_find(alias) != alias) {
    zent_log("Second alias for '%s' ('%s') ignored\n", alias, name);
    return 0;
  }
  size_t alias_size = strlen(alias) + 1, name_size = strlen(name) + 1;
  // One block holds the entry and both texts behind it, so the caller's strings need not outlive
  // the call.
  Alias* entry = static_cast<Alias*>(malloc(sizeof(Alias) + alias_size + name_size));
  if (!entry) {
    zent_log("Can't alias %s to %s -- out of memory\n", alias, name);
    return 0;
  }
  char* texts = reinterpret_cast<char*>(entry + 1);
  memcpy(texts, alias, alias_size);
  memcpy(texts + alias_size, name, name_size);
  entry->alias = texts;
  entry->name = texts + alias_size;
  entry->next = names.aliases;
  names.aliases = entry;
  return 1;
}

void zent_key_names_build() {
  if (names.system_built) return;
  names.system_built = true;
  const char* empty = zent_name_intern("");
  for (int s = 0; s < SCAN_CODES; s++) names.system_names[s] = empty;
  // The layout's name of each key when SDL knows the layout (its video part
  // is up), else SDL's fixed name of the key position.
  for (int s = 1; s < SCAN_CODES; s++) {
    SDL_Scancode scancode = static_cast<SDL_Scancode>(zent_scancode_to_sdl(s));
    if (scancode == SDL_SCANCODE_UNKNOWN) continue;
    // SDL may overwrite the returned text on its next call, which is why the name is interned
    // before it is stored.
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(scancode));
    if (!name || !name[0]) name = SDL_GetScancodeName(scancode);
    if (name && name[0]) {
      const char* pooled = zent_name_intern(name);
      if (pooled) names.system_names[s] = pooled;
    }
  }
}

const char* zent_system_key_name(int scan_code) {
  zent_key_names_build();
  if (scan_code < 0 || scan_code >= SCAN_CODES) return nullptr;
  return names.system_names[scan_code];
}

void zent_key_names_reset_for_test() {
  names.system_built = false;
  for (const char*& name : names.system_names) name = nullptr;
}

int zent_key_code(ZentWindow* window, ZentEventCode* code, const char* name) {
  zent_key_names_build();
  name = zent_alias_find(name);
  // The exact pass goes through all the lists before the loose one starts, so an exact system name
  // beats a built-in name that is merely similar. "left_ctrl" fails here and is found as "Left
  // Ctrl" by the loose pass.
  if (key_match(name, strcmp, code)) return 1;
  if (key_match(name, zent_name_equal_loose, code)) return 1;
  int scan_code;
  if (hex_scan_code(name, &scan_code)) {
    *code = KEY_BASE + scan_code;
    return 1;
  }
  if (device_button_match(window, name, code)) return 1;
  return 0;
}

const char* zent_key_name(ZentWindow* window, ZentEventCode code) {
  zent_key_names_build();
  for (const FixedName& fixed : FIXED_NAMES) {
    if (fixed.code == code) return zent_name_intern(fixed.name);
  }
  if (code >= KEY_BASE && code < KEY_BASE + SCAN_CODES) {
    int scan_code = static_cast<int>(code - KEY_BASE);
    // The first row of a scan code gives its name: 0x39 is written as "Space", while " " is still
    // understood when read.
    for (const KeyRow& row : KEY_TABLE) {
      if (row.scan_code == scan_code) return zent_name_intern(row.name);
    }
    // A layout may give a key the name of another one; such a name would
    // resolve to the other key when read back, so the key goes by its code.
    const char* system = names.system_names[scan_code];
    ZentEventCode named;
    if (system && system[0] && key_match(system, strcmp, &named) && named == code) return system;
    char hex[16];
    // The form that hex_scan_code reads back, so a key without a usable name still survives being
    // stored: 0x56 becomes "0x56".
    snprintf(hex, sizeof hex, "0x%x", scan_code);
    return zent_name_intern(hex);
  }
  if (!window) return nullptr;
  ZentInputDevice* device = zent_device_with_id(window, static_cast<int>(code & 0x7FFF0000u));
  if (!device) return nullptr;
  return zent_device_button_name(device, static_cast<int>(code & 0xFF));
}

const char* zent_device_button_name(ZentInputDevice* device, int index) {
  char text[1100];
  // The name is cut at 1000 bytes, which leaves room in the buffer for " button " and the longest
  // int.
  snprintf(text, sizeof text, "%.1000s button %d", device->name, index);
  return zent_name_intern(text);
}
