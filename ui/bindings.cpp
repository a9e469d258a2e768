/*
 * Holds the control bindings and converts them between the settings-file text and the KeyBinding
 * form. The name, caption and default tables are parallel arrays indexed by BindingId, so their
 * order must match the enum. Parsing and resetting only store names and ranges; key codes and axes
 * are left at 0 and null to be resolved afterwards. ANALOG_CONTROLS ties bindings to slots of the
 * control vector, and binding_axis_value turns a raw axis reading into the 0..1 value of a
 * control.
 */
#include "ui/bindings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/util.h"

const char* const BINDING_SETTING_KEYS[BINDING_COUNT] = {
    "throttle_key", "front_brake_key", "rear_brake_key", "left_key",       "right_key",
    "clutch_key",   "upshift_key",     "downshift_key",  "dab_key",        "back_up_key",
    "lean_forward_key", "lean_backward_key", "pause_key", "step_key",      "rewind_key",
    "skip_key",     "prev_key",        "next_key",       "console_key",    "screenshot_key"};

const char* const BINDING_DEFAULT_KEYS[BINDING_COUNT] = {
    "x", "c", "v", "left", "right", "z", "up", "down", "right ctrl", "b",
    "n", "m", "pause", ".", "\\", "/", "[", "]", "t", "s"};

namespace {

const char* const CAPTIONS[BINDING_COUNT] = {
    "Throttle", "Front Brake",  "Rear Brake",    "Left",  "Right",  "Clutch", "Upshift",
    "Downshift", "Sit/Dab",     "Back up",       "Lean Forward", "Lean Backward", "Pause",
    "Step",     "Rewind",       "Skip",          "Previous Bike", "Next Bike", "Chat", "Screenshot"};

// Must stay the same as what binding_parse leaves for a plain key: no code, no axis, range 0..1.
KeyBinding binding_default(int i) {
  return {CAPTIONS[i], BINDING_DEFAULT_KEYS[i], 0, nullptr, nullptr, 0.0f, 1.0f, {-1, -1, -1, -1}};
}

}  // namespace

// The argument of each call has to equal its position. A BindingId added without a call here would
// leave a zeroed entry with a null caption and no key.
KeyBinding key_bindings[BINDING_COUNT] = {
    binding_default(0),  binding_default(1),  binding_default(2),  binding_default(3),  binding_default(4),
    binding_default(5),  binding_default(6),  binding_default(7),  binding_default(8),  binding_default(9),
    binding_default(10), binding_default(11), binding_default(12), binding_default(13), binding_default(14),
    binding_default(15), binding_default(16), binding_default(17), binding_default(18), binding_default(19)};

// Opposite functions share a slot with opposite scales: left and right both fully held add 1 and
// -1, which gives 0 steering.
const AnalogControl ANALOG_CONTROLS[ANALOG_CONTROL_COUNT + 1] = {
    {&key_bindings[BINDING_LEFT], CONTROL_STEER, 1.0f, 0.0f},
    {&key_bindings[BINDING_RIGHT], CONTROL_STEER, -1.0f, 0.0f},
    {&key_bindings[BINDING_THROTTLE], CONTROL_THROTTLE, 1.0f, 0.0f},
    {&key_bindings[BINDING_FRONT_BRAKE], CONTROL_FRONT_BRAKE, 1.0f, 0.0f},
    {&key_bindings[BINDING_REAR_BRAKE], CONTROL_REAR_BRAKE, 1.0f, 0.0f},
    {&key_bindings[BINDING_UPSHIFT], CONTROL_SHIFT, 1.0f, 0.0f},
    {&key_bindings[BINDING_DOWNSHIFT], CONTROL_SHIFT, -1.0f, 0.0f},
    {&key_bindings[BINDING_CLUTCH], CONTROL_CLUTCH, 1.0f, 0.0f},
    {&key_bindings[BINDING_DAB], CONTROL_DAB, 1.0f, 0.0f},
    {&key_bindings[BINDING_BACK_UP], CONTROL_BACK_UP, 1.0f, 0.0f},
    {&key_bindings[BINDING_LEAN_FORWARD], CONTROL_LEAN, -1.0f, 0.0f},
    {&key_bindings[BINDING_LEAN_BACKWARD], CONTROL_LEAN, 1.0f, 0.0f},
    {nullptr, 0, 0.0f, 0.0f}};

ControlLearning control_learning = {nullptr, nullptr, nullptr};

const char* const MENU_KEY_NAMES[MENU_KEY_COUNT] = {"up",    "down",        "left",         "right",
                                                    "enter", "keypad enter", "esc",         "pause",
                                                    "cursor-left", "cursor-right", "page up", "page down"};

ZentEventCode menu_key_codes[MENU_KEY_COUNT] = {};

int binding_parse(KeyBinding* binding, const char* text) {
  while (*text && isspace(static_cast<unsigned char>(*text))) text++;
  // Both forms are cleared first, so a binding ends up with a key or an axis, not a mix of the old
  // and the new.
  binding->key_name = nullptr;
  binding->key_code = 0;
  binding->axis_description = nullptr;
  binding->axis = nullptr;
  binding->range_min = 0.0f;
  binding->range_max = 1.0f;
  const char* close = text[0] == '(' ? strchr(text, ')') : nullptr;
  float low, high;
  // A range that holds an infinity or a NaN is malformed: it would poison
  // the control vector.
  if (close && sscanf(text, "(%f,%f)", &low, &high) == 2 && std::isfinite(low) && std::isfinite(high)) {
    binding->range_min = low;
    binding->range_max = high;
    binding->axis_description = string_intern(close + 1);
    return 1;
  }
  // A malformed range arrives here with its text intact, so "(1,inf)Axis" becomes a key name,
  // parentheses included.
  if (strncmp(text, "(k)", 3) == 0) text += 3;
  binding->key_name = string_intern(text);
  return 1;
}

int binding_format(const KeyBinding* binding, const char* key, char* buffer, int size) {
  int length;
  if (binding->key_name)
    length = snprintf(buffer, size, "%s=(k)%s\n", key, binding->key_name);
  else if (binding->axis_description)
    length = snprintf(buffer, size, "%s=(%f,%f)%s\n", key, binding->range_min, binding->range_max,
                      binding->axis_description);
  else
    return 0;
  // snprintf returns the length the whole line needs without the terminator, so a length equal to
  // size already means a cut line.
  return length > 0 && length < size;
}

float binding_axis_value(const KeyBinding* binding, int reading) {
  // The reading becomes a fraction from -1 to just under 1. With the range (-1,0), a reading of
  // -16384 is -0.5 and gives (-0.5 + 1) / 1 = 0.5.
  float v = reading / 32768.0f;
  float low = binding->range_min, high = binding->range_max;
  // Equal ends would divide by zero below, so the range acts as a switch instead.
  if (low == high) return v >= low ? 1.0f : 0.0f;
  // The ends may be reversed: with the range (0,-1), a fraction of -0.25 gives -0.25 / -1 = 0.25.
  float value = (v - low) / (high - low);
  return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

void bindings_reset_defaults() {
  for (int i = 0; i < BINDING_COUNT; i++) key_bindings[i] = binding_default(i);
}
