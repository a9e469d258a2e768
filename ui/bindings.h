// The control bindings: every input function of the game is a KeyBinding, a
// setting that holds a key name or an axis description with a value range.
// Twelve feed the riding controls through the AnalogControl table; eight are
// command keys the frame loop tests itself. The names resolve to codes and
// axes once the window exists; the text form is what the settings file
// keeps ("(k)x", "(-1.000000,0.000000)Mouse.axis[1]").
#pragma once

#include "platform/events.h"
#include "ui/widgets.h"

struct ZentAxis;

struct KeyBinding {
  const char* caption;
  const char* key_name;          // interned, or null
  ZentEventCode key_code;        // resolved from key_name; 0 until then or without a key
  const char* axis_description;  // interned axis name, or null
  ZentAxis* axis;                // opened from axis_description, or null
  float range_min;               // the raw axis fractions that give 0 and 1
  float range_max;
  ScreenRect rect;  // the row as last drawn by the controls menu
};

// The twenty bindings, in the order the settings file writes them.
enum BindingId {
  BINDING_THROTTLE,
  BINDING_FRONT_BRAKE,
  BINDING_REAR_BRAKE,
  BINDING_LEFT,
  BINDING_RIGHT,
  BINDING_CLUTCH,
  BINDING_UPSHIFT,
  BINDING_DOWNSHIFT,
  BINDING_DAB,
  BINDING_BACK_UP,
  BINDING_LEAN_FORWARD,
  BINDING_LEAN_BACKWARD,
  BINDING_PAUSE,
  BINDING_STEP,
  BINDING_REWIND,
  BINDING_SKIP,
  BINDING_PREVIOUS,
  BINDING_NEXT,
  BINDING_CHAT,
  BINDING_SCREENSHOT,
  BINDING_COUNT
};

extern KeyBinding key_bindings[BINDING_COUNT];
// "throttle_key" ... "screenshot_key"
extern const char* const BINDING_SETTING_KEYS[BINDING_COUNT];
// "x" ... "s"; no default has an axis.
extern const char* const BINDING_DEFAULT_KEYS[BINDING_COUNT];

// The slots of the ControlVector that the analog controls add into.
enum ControlSlot {
  CONTROL_STEER = 0,  // positive to the left
  CONTROL_THROTTLE = 1,
  CONTROL_FRONT_BRAKE = 2,
  CONTROL_REAR_BRAKE = 3,
  CONTROL_SHIFT = 4,  // positive up
  CONTROL_CLUTCH = 5,
  CONTROL_DAB = 6,
  CONTROL_BACK_UP = 7,
  CONTROL_LEAN = 8,  // positive backward
  CONTROL_VECTOR_SIZE = 9
};

struct AnalogControl {
  KeyBinding* binding;  // null ends the table
  int slot;             // ControlSlot
  float scale;          // +1 or -1
  float value;          // 0..1
};

enum { ANALOG_CONTROL_COUNT = 12 };

// The twelve controls and the ending entry; the frame loop works on a copy.
extern const AnalogControl ANALOG_CONTROLS[ANALOG_CONTROL_COUNT + 1];

// Sets a binding from its settings-file text; always 1. A range in
// parentheses followed by an axis name makes an axis binding; anything else
// (after an optional "(k)") is a key name, a malformed range included.
int binding_parse(KeyBinding* binding, const char* text);
// The settings-file line "<key>=<text>\n" of a binding into buffer; 0 when
// the binding is unbound and has no line (or the line does not fit).
int binding_format(const KeyBinding* binding, const char* key, char* buffer, int size);
// The control value of an axis reading (-32768..32767) through the binding's
// range, clamped to 0..1. A range with equal ends gives 1 from its minimum up.
float binding_axis_value(const KeyBinding* binding, int reading);
// Every binding back at its built-in default, unresolved (tests).
void bindings_reset_defaults();

// The binding being learned by the controls menu, and the axes watched for
// it: a null-terminated list of every axis name and a parallel array of the
// axes opened for watching (null for one that is not watched). The physics
// sub-steps finish the learning.
struct ControlLearning {
  KeyBinding* binding;  // null when nothing is being learned
  const char** axis_names;
  ZentAxis** axes;
};

extern ControlLearning control_learning;

// The fixed keys of the menus and the editor, resolved by name at start-up.
enum MenuKeyId {
  MENU_KEY_UP,
  MENU_KEY_DOWN,
  MENU_KEY_LEFT,
  MENU_KEY_RIGHT,
  MENU_KEY_ENTER,
  MENU_KEY_KEYPAD_ENTER,
  MENU_KEY_ESC,
  MENU_KEY_PAUSE,
  MENU_KEY_CURSOR_LEFT,  // the left mouse button
  MENU_KEY_CURSOR_RIGHT,
  MENU_KEY_PAGE_UP,
  MENU_KEY_PAGE_DOWN,
  MENU_KEY_COUNT
};

extern const char* const MENU_KEY_NAMES[MENU_KEY_COUNT];
// 0 until resolved, or when the platform does not know the name.
extern ZentEventCode menu_key_codes[MENU_KEY_COUNT];
