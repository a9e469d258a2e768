// Names of input codes: keys, mouse buttons, the close request and the
// buttons of game devices. Bindings are stored by name in the settings, so
// the layer turns names into event codes and back. Short aliases such as
// "mouse-x" or "joystick-a-1" stand for full names. Every name handed out is
// interned: one pooled copy per distinct text, kept for the whole run, so
// callers may keep the pointers.
#pragma once

#include "platform/events.h"

struct ZentWindow;
struct ZentInputDevice;

// Resolves a name (or an alias of one) to its event code: the fixed names,
// the built-in key table, the system's key names, then the same again
// compared loosely, then "0x<scan code>", then device buttons written
// "Device.key[3]" or "Device button 3". Resolving a device button makes the
// device report its buttons from then on. 1 with the code, or 0.
int zent_key_code(ZentWindow* window, ZentEventCode* code, const char* name);

// The interned name of a code, or null (typed characters, codes of no
// device of the window). Key names come from the built-in table first, so
// that names written to the settings are the same on every machine.
const char* zent_key_name(ZentWindow* window, ZentEventCode code);

// Defines an alias; the first definition of an alias stands. 1 when defined.
int zent_alias(const char* alias, const char* name);
// The name an alias stands for (one level), or the name itself.
const char* zent_alias_find(const char* name);

// The pooled copy of a text, or null when memory runs out.
const char* zent_name_intern(const char* text);

// 0 when the names are equal ignoring letter case, with blanks, tabs, line
// ends and underscores all counting as one blank each ("left_ctrl" equals
// "LEFT CTRL"; "LeftCtrl" does not).
int zent_name_equal_loose(const char* a, const char* b);

// The system's key names, one per scan code 0..0x1FF (bit 8: extended key);
// built by the first lookup and kept for the run.
void zent_key_names_build();
// The system's name of scan code s (0..0x1FF), the empty text when it has
// none.
const char* zent_system_key_name(int scan_code);

// Interned "<device name> button <index>".
const char* zent_device_button_name(ZentInputDevice* device, int index);

// For tests: forget the system key names so that the next lookup builds them
// again, from whatever SDL knows at that time.
void zent_key_names_reset_for_test();
