// Input devices and their axes: the "cursor" device (the pointer position
// relative to the window), the mouse as a device of relative axes, and the
// game devices (SDL joysticks, named "Joystick1", "Joystick2" ... in the
// order found). The game opens an axis by name ("Joystick1.axis[0]",
// "cursor-x"), reads it once per physics step and closes it; device buttons
// are resolved by name (platform/keys.h) and then arrive as events with the
// code device id + button index.
#pragma once

#include <SDL_joystick.h>

#include "platform/vector.h"

union SDL_Event;
struct ZentWindow;
struct ZentInputDevice;

// What a kind of device does; every device of a kind shares one table.
struct ZentDeviceOps {
  int (*watch_buttons)(ZentInputDevice* device);  // answers the new flag
  int (*open)(ZentInputDevice* device);           // nonzero on success
  void (*close)(ZentInputDevice* device);
  int (*read_axis)(ZentInputDevice* device, int index);
  void (*poll)(ZentInputDevice* device);  // pushes button changes as events
  void (*free)(ZentInputDevice* device);
  // The axis as it stood at limit_ms on the zent_time_ms clock; null for a
  // device whose moves carry no time (read_axis then answers).
  int (*read_axis_until)(ZentInputDevice* device, int index, unsigned limit_ms);
};

// A joystick axis move as SDL reported it, stamped on the zent_time_ms
// clock, waiting for a read whose instant has passed it.
struct ZentAxisMove {
  int axis;
  int value;
  unsigned ms;
};

enum { ZENT_AXIS_MOVES = 256 };

struct ZentInputDevice {
  ZentInputDevice* next;
  ZentWindow* window;
  const char* name;  // at most 63 characters, so that names read back match
  int id;            // the event-code base: bits 16..30 only
  int reference_count;  // open axes
  int buttons_watched;  // set once a button was resolved by name
  int button_count;
  int axis_count;
  const ZentDeviceOps* ops;
  // Game devices and the mouse: the joystick (null for the mouse), one value
  // per axis (motion counts for relative axes) and one state byte per button.
  SDL_Joystick* joystick;
  SDL_JoystickID instance;  // what the joystick's SDL events name it by
  int* axis_values;
  unsigned char* button_states;
  int relative;
  // Game devices: the axis moves not yet read, oldest first, under the
  // window's input lock (the message thread adds them).
  ZentAxisMove moves[ZENT_AXIS_MOVES];
  int move_start;
  int move_count;
};

// The handle of an open axis.
struct ZentAxis {
  ZentInputDevice* device;
  int index;
};

// The longest device name that the axis and button names read back.
const int ZENT_DEVICE_NAME_MAX = 63;

// Opens "Device.axis[i]" or "Device axis i" (or an alias of one); null when
// no device of the window bears the name or has that axis.
ZentAxis* zent_axis_open(ZentWindow* window, const char* name);
void zent_axis_close(ZentAxis* axis);
// Absolute axes read -0x7FFF..0x7FFF, relative axes the motion since the
// previous read, the cursor axes pixels.
int zent_axis_read(ZentAxis* axis);
// The axis as it stood at an instant of the zent_time_now clock: a joystick
// move stamped later waits for a later read, as events wait for a later
// sub-step. The instants of successive reads must not go back. Axes
// without stamped moves (the cursor, the mouse) read as zent_axis_read.
int zent_axis_read_until(ZentAxis* axis, int seconds, int microseconds);
// Every absolute axis name of the window's game devices, null-terminated.
const char** zent_axis_names(ZentWindow* window);

// The event-code base for a device name: bits 16..30, unused by the other
// devices of the window, or 0 when none is free.
int zent_device_id(ZentWindow* window, const char* name);
// Puts the device at the head of the window's list. Returns 1.
int zent_device_add(ZentWindow* window, ZentInputDevice* device);
ZentInputDevice* zent_device_find(ZentWindow* window, const char* name);
ZentInputDevice* zent_device_with_id(ZentWindow* window, int id);

// Finds the devices of a window being opened and builds its axis-name list:
// the game devices, then the cursor device, which thus heads the list.
// Defines the default aliases of the devices found.
void zent_devices_open(ZentWindow* window);
// Closes and frees every device and the axis-name list of the window.
void zent_devices_close(ZentWindow* window);
// Lets every device whose buttons are watched report its button changes.
void zent_poll_devices(ZentInputDevice* first);

void zent_cursor_device_add(ZentWindow* window);
// Adds the game devices (and with the option "dinputsticksonly" off the
// mouse), appending their absolute axis names to the list.
void zent_dinput_roll_call(ZentWindow* window, ZentVector* axis_names);
// Adds SDL joystick number index as the game device "Joystick<index + 1>";
// 0 only when memory runs out, which ends the roll call.
int zent_dinput_device_add(ZentWindow* window, ZentVector* axis_names, int index);
// Gathers the joystick's changes: without the message thread it asks SDL
// for them and takes their events here (zent_device_event); with it, the
// message thread takes them as they come.
void zent_dinput_poll(ZentInputDevice* device);
// A joystick's SDL event (axis move, button change) for the game device it
// names, stamped with SDL's time on the zent_time_ms clock: an axis move
// waits for the reads, a change of a watched button is pushed as an event.
// 1 when the event was a joystick's. The window's message handling calls it
// for the events it does not handle itself.
int zent_device_event(ZentWindow* window, const SDL_Event* event);
// Adds a name to an axis-name list unless it is there already.
int zent_axis_name_add(ZentVector* axis_names, const char* name);

// The name a game device gets from the name it reports: blanks and full
// stops removed, cut to fit, "#2", "#3" ... appended while a device of the
// window already bears it. Writes at most ZENT_DEVICE_NAME_MAX characters.
void zent_device_name_make(ZentWindow* window, const char* reported, char* name);
