#include "platform/devices.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/events.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "platform/mutex.h"
#include "platform/vector.h"
#include "platform/window.h"

namespace {

const int AXIS_LIMIT = 100;
const int BUTTON_LIMIT = 500;
// Button codes carry the index in their low 8 bits; higher buttons would
// spill into the device id and are not reported.
const int BUTTON_CODES = 256;
const int AXIS_MAX = 0x7FFF;

const char* const DEFAULT_ALIASES[][2] = {
    {"mouse-x", "Mouse.axis[0]"},         {"mouse-y", "Mouse.axis[1]"},
    {"mouse-left", "Mouse.key[0]"},       {"mouse-right", "Mouse.key[1]"},
    {"mouse-middle", "Mouse.key[2]"},     {"joystick-a-x", "Joystick1.axis[0]"},
    {"joystick-a-y", "Joystick1.axis[1]"}, {"joystick-a-1", "Joystick1.key[0]"},
    {"joystick-a-2", "Joystick1.key[1]"}, {"joystick-b-x", "Joystick2.axis[0]"},
    {"joystick-b-y", "Joystick2.axis[1]"}, {"joystick-b-1", "Joystick2.key[0]"},
    {"joystick-b-2", "Joystick2.key[1]"},
};

// A device record with room for its name behind it.
ZentInputDevice* device_alloc() {
  void* block = calloc(1, sizeof(ZentInputDevice) + ZENT_DEVICE_NAME_MAX + 1);
  if (!block) return nullptr;
  ZentInputDevice* device = static_cast<ZentInputDevice*>(block);
  device->name = reinterpret_cast<char*>(device + 1);
  return device;
}

char* device_name_storage(ZentInputDevice* device) { return reinterpret_cast<char*>(device + 1); }

// Reports a button whose state differs from the stored one, stamped now.
void buttons_report(ZentInputDevice* device, int button, bool down) {
  if (button >= BUTTON_CODES) return;
  unsigned char state = down ? 1 : 0;
  if (device->button_states[button] == state) return;
  device->button_states[button] = state;
  zent_event_push_now(device->window, static_cast<ZentEventCode>(device->id + button), state);
}

int device_watch(ZentInputDevice*) { return 1; }
int device_open(ZentInputDevice*) { return 1; }
void device_nothing(ZentInputDevice*) {}

// The mouse polls first, so that reading the axes also keeps the buttons
// current; its relative axes then start counting again.
int device_read_axis(ZentInputDevice* device, int index) {
  device->ops->poll(device);
  int value = device->axis_values[index];
  if (device->relative) device->axis_values[index] = 0;
  return value;
}

// Gives back the joystick and the memory of a game device or the mouse.
void device_release(ZentInputDevice* device) {
  if (device->joystick) {
    SDL_JoystickClose(device->joystick);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  free(device->axis_values);
  free(device->button_states);
  free(device);
}

void device_free(ZentInputDevice* device) {
  zent_log("Killing %s\n", device->name);
  device_release(device);
}

// Axis moves stamped no later than the limit (every move without one) reach
// the axis values, in the order they came; the caller holds the input lock.
void moves_apply(ZentInputDevice* device, const unsigned* limit_ms) {
  while (device->move_count > 0) {
    const ZentAxisMove& move = device->moves[device->move_start];
    if (limit_ms && static_cast<int>(move.ms - *limit_ms) > 0) return;
    device->axis_values[move.axis] = move.value;
    device->move_start = (device->move_start + 1) % ZENT_AXIS_MOVES;
    device->move_count--;
  }
}

// A full store lets its oldest move act early rather than lose the newest.
void move_add(ZentInputDevice* device, int axis, int value, unsigned ms) {
  if (device->move_count == ZENT_AXIS_MOVES) {
    const ZentAxisMove& oldest = device->moves[device->move_start];
    device->axis_values[oldest.axis] = oldest.value;
    device->move_start = (device->move_start + 1) % ZENT_AXIS_MOVES;
    device->move_count--;
  }
  device->moves[(device->move_start + device->move_count) % ZENT_AXIS_MOVES] = {axis, value, ms};
  device->move_count++;
}

// Gathers the joystick's changes, then reads the axis as it stood at the
// limit (now, with every move, without one).
int joystick_axis_at(ZentInputDevice* device, int index, const unsigned* limit_ms) {
  device->ops->poll(device);
  ZentMutex* lock = device->window->input_lock;
  zent_mutex_lock(lock);
  moves_apply(device, limit_ms);
  int value = device->axis_values[index];
  zent_mutex_unlock(lock);
  return value;
}

int joystick_read_axis(ZentInputDevice* device, int index) { return joystick_axis_at(device, index, nullptr); }

int joystick_read_axis_until(ZentInputDevice* device, int index, unsigned limit_ms) {
  return joystick_axis_at(device, index, &limit_ms);
}

const ZentDeviceOps JOYSTICK_OPS = {device_watch,        device_open,      device_nothing,
                                    joystick_read_axis,  zent_dinput_poll, device_free,
                                    joystick_read_axis_until};

// The mouse: x and y motion, and its buttons in the order left, right,
// middle, then the side buttons.
const int MOUSE_BUTTONS[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                             SDL_BUTTON_X2};

void mouse_poll(ZentInputDevice* device) {
  int dx = 0, dy = 0;
  SDL_GetRelativeMouseState(&dx, &dy);
  device->axis_values[0] += dx;
  device->axis_values[1] += dy;
  Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  for (int i = 0; i < device->button_count; i++)
    buttons_report(device, i, (buttons & SDL_BUTTON(MOUSE_BUTTONS[i])) != 0);
}

const ZentDeviceOps MOUSE_OPS = {device_watch, device_open, device_nothing, device_read_axis,
                                 mouse_poll,   device_free, nullptr};

// The pointer relative to the window's client area, also when it is outside
// (negative left of and above the window).
int cursor_read_axis(ZentInputDevice* device, int index) {
  int x = 0, y = 0, left = 0, top = 0;
  SDL_GetGlobalMouseState(&x, &y);
  if (device->window->native) SDL_GetWindowPosition(device->window->native, &left, &top);
  return index == 0 ? x - left : y - top;
}

void cursor_free(ZentInputDevice* device) { free(device); }

const ZentDeviceOps CURSOR_OPS = {device_watch,   device_open, device_nothing, cursor_read_axis,
                                  device_nothing, cursor_free, nullptr};

// The value and state arrays of a game device; false when memory runs out.
bool device_arrays_alloc(ZentInputDevice* device) {
  device->axis_values = static_cast<int*>(calloc(device->axis_count + 1, sizeof(int)));
  device->button_states = static_cast<unsigned char*>(calloc(device->button_count + 1, 1));
  return device->axis_values && device->button_states;
}

// Logs the counts, keeps them within the limits and names the axes.
void device_counts_log(ZentInputDevice* device) {
  zent_log("%d axes, %d keys\n", device->axis_count, device->button_count);
  if (device->axis_count > AXIS_LIMIT) {
    char ignored[32];
    snprintf(ignored, sizeof ignored, "Axis %d", AXIS_LIMIT);
    zent_log("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"%s\"\n", ignored);
    device->axis_count = AXIS_LIMIT;
  }
  if (device->button_count > BUTTON_LIMIT) {
    char ignored[32];
    snprintf(ignored, sizeof ignored, "Button %d", BUTTON_LIMIT);
    zent_log("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"%s\"\n", ignored);
    device->button_count = BUTTON_LIMIT;
  }
  for (int i = 0; i < device->axis_count; i++)
    zent_log("axis %d is %s\n", i, device->relative ? "relative" : "absolute");
}

// The mouse as a device of relative axes; they stay out of the axis-name
// list, which holds absolute axes only.
void mouse_add(ZentWindow* window) {
  zent_log("%s (%s)\n", "Mouse", "System mouse");
  ZentInputDevice* device = device_alloc();
  if (!device) {
    zent_log("Out of memory\n");
    return;
  }
  zent_device_name_make(window, "Mouse", device_name_storage(device));
  device->window = window;
  device->id = zent_device_id(window, device->name);
  device->ops = &MOUSE_OPS;
  device->axis_count = 2;
  device->button_count = sizeof MOUSE_BUTTONS / sizeof MOUSE_BUTTONS[0];
  device->relative = 1;
  device_counts_log(device);
  if (!device_arrays_alloc(device)) {
    zent_log("Out of memory\n");
    device_release(device);
    return;
  }
  zent_device_add(window, device);
}

// Reads "Device.axis[i]" or "Device axis i".
bool axis_name_parse(const char* name, char* device_name, int* index) {
  *index = -1;
  if (sscanf(name, "%63[^.].axis[%d]", device_name, index) != 2 &&
      sscanf(name, "%63s axis %d", device_name, index) != 2)
    return false;
  return *index >= 0;
}

const char* const NO_AXIS_NAMES[] = {nullptr};

// From now on the window hands the joysticks' SDL events over. The message
// thread may be handling events already: the device list is whole first.
void device_events_hand(ZentWindow* window) {
  int (*handler)(ZentWindow*, const SDL_Event*) = zent_device_event;
  __atomic_store_n(&window->device_event, handler, __ATOMIC_RELEASE);
}

}  // namespace

void zent_dinput_poll(ZentInputDevice* device) {
  // The message thread's event pump reads the joysticks every millisecond.
  if (device->window->threaded) return;
  SDL_JoystickUpdate();
  SDL_Event events[32];
  int count;
  while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_JOYBUTTONUP)) > 0) {
    for (int i = 0; i < count; i++) zent_device_event(device->window, &events[i]);
  }
}

int zent_device_event(ZentWindow* window, const SDL_Event* event) {
  SDL_JoystickID which;
  if (event->type == SDL_JOYAXISMOTION)
    which = event->jaxis.which;
  else if (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP)
    which = event->jbutton.which;
  else
    return 0;
  ZentInputDevice* device = window->devices;
  while (device && !(device->joystick && device->instance == which)) device = device->next;
  if (!device) return 1;
  // SDL's time of the change, as keys are stamped: it acts on the physics
  // sub-step during which it happened, not on the one that gathered it.
  unsigned ms = zent_event_time_ms(window, event->common.timestamp);
  zent_mutex_lock(window->input_lock);
  if (event->type == SDL_JOYAXISMOTION) {
    int value = event->jaxis.value < -AXIS_MAX ? -AXIS_MAX : event->jaxis.value;
    if (event->jaxis.axis < device->axis_count) move_add(device, event->jaxis.axis, value, ms);
  } else {
    int button = event->jbutton.button;
    unsigned char state = event->jbutton.state == SDL_PRESSED ? 1 : 0;
    if (device->buttons_watched && button < device->button_count && button < BUTTON_CODES &&
        device->button_states[button] != state) {
      device->button_states[button] = state;
      zent_event_ring_push(&window->events, static_cast<ZentEventCode>(device->id + button), state,
                           static_cast<int>(ms / 1000), static_cast<int>(ms % 1000) * 1000);
    }
  }
  zent_mutex_unlock(window->input_lock);
  return 1;
}

int zent_dinput_device_add(ZentWindow* window, ZentVector* axis_names, int index) {
  char instance[32];
  snprintf(instance, sizeof instance, "Joystick %d", index + 1);
  const char* product = SDL_JoystickNameForIndex(index);
  zent_log("%s (%s)\n", instance, product ? product : "");
  ZentInputDevice* device = device_alloc();
  if (!device) {
    zent_log("Out of memory\n");
    return 0;
  }
  zent_device_name_make(window, instance, device_name_storage(device));
  device->window = window;
  device->id = zent_device_id(window, device->name);
  device->ops = &JOYSTICK_OPS;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    zent_log("Can't create \"%s\"\n", device->name);
    free(device);
    return 1;
  }
  device->joystick = SDL_JoystickOpen(index);
  if (!device->joystick) {
    zent_log("Can't create \"%s\"\n", device->name);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    free(device);
    return 1;
  }
  device->axis_count = SDL_JoystickNumAxes(device->joystick);
  device->button_count = SDL_JoystickNumButtons(device->joystick);
  if (device->axis_count < 0 || device->button_count < 0) {
    zent_log("Can't get device caps\n");
    device_release(device);
    return 1;
  }
  if (device->axis_count == 0 && device->button_count == 0) {
    zent_log("Ignoring Dunsel device\n");
    device_release(device);
    return 1;
  }
  device_counts_log(device);
  if (!device_arrays_alloc(device)) {
    zent_log("Out of memory\n");
    device_release(device);
    return 1;
  }
  // SDL reports moves only: the axes start where the stick rests.
  device->instance = SDL_JoystickInstanceID(device->joystick);
  for (int i = 0; i < device->axis_count; i++) {
    int value = SDL_JoystickGetAxis(device->joystick, i);
    device->axis_values[i] = value < -AXIS_MAX ? -AXIS_MAX : value;
  }
  for (int i = 0; i < device->axis_count; i++) {
    char axis_name[256];
    snprintf(axis_name, sizeof axis_name, "%.200s axis %d", device->name, i);
    zent_log("Adding axis \"%s\"\n", axis_name);
    zent_axis_name_add(axis_names, axis_name);
  }
  zent_device_add(window, device);
  return 1;
}

int zent_device_id(ZentWindow* window, const char* name) {
  long long even = 0, odd = 0;
  for (size_t i = 0; name[i]; i++) {
    int c = static_cast<signed char>(name[i]);
    if (i % 2 == 0) even += c;
    else odd += c;
  }
  // Names of bytes above 0x7F give negative sums; the modulo must stay
  // non-negative or the id would reach the release bit of the event ring.
  int slot = static_cast<int>((even + 256 * odd) % 0x8000);
  if (slot < 0) slot += 0x8000;
  unsigned candidate = static_cast<unsigned>(slot) << 16;
  for (int tries = 0; tries < 65535; tries++) {
    if (candidate != 0 && !zent_device_with_id(window, static_cast<int>(candidate)))
      return static_cast<int>(candidate);
    candidate = (candidate + 0x10000u) & 0x7FFFFFFFu;
  }
  return 0;
}

int zent_device_add(ZentWindow* window, ZentInputDevice* device) {
  device->window = window;
  device->next = window->devices;
  window->devices = device;
  return 1;
}

ZentInputDevice* zent_device_find(ZentWindow* window, const char* name) {
  for (ZentInputDevice* device = window->devices; device; device = device->next) {
    if (strcmp(device->name, name) == 0) return device;
  }
  return nullptr;
}

ZentInputDevice* zent_device_with_id(ZentWindow* window, int id) {
  for (ZentInputDevice* device = window->devices; device; device = device->next) {
    if (device->id == id) return device;
  }
  return nullptr;
}

void zent_device_name_make(ZentWindow* window, const char* reported, char* name) {
  char base[ZENT_DEVICE_NAME_MAX + 1];
  int length = 0;
  for (const char* p = reported; *p && length < ZENT_DEVICE_NAME_MAX; p++) {
    if (*p != ' ' && *p != '.') base[length++] = *p;
  }
  base[length] = 0;
  snprintf(name, ZENT_DEVICE_NAME_MAX + 1, "%s", base);
  // The suffix replaces the end of a long name, so that the whole still
  // reads back through the name parser.
  for (int n = 2; zent_device_find(window, name); n++) {
    char suffix[16];
    int suffix_length = snprintf(suffix, sizeof suffix, "#%d", n);
    int keep = length < ZENT_DEVICE_NAME_MAX - suffix_length ? length : ZENT_DEVICE_NAME_MAX - suffix_length;
    snprintf(name, ZENT_DEVICE_NAME_MAX + 1, "%.*s%s", keep, base, suffix);
  }
}

int zent_axis_name_add(ZentVector* axis_names, const char* name) {
  if (!axis_names) return 0;
  const char* pooled = zent_name_intern(name);
  if (!pooled) return 0;
  const char** items = static_cast<const char**>(axis_names->items);
  for (int i = 0; i < axis_names->count; i++) {
    if (items[i] == pooled) return 1;
  }
  return zent_vector_append(axis_names, &pooled);
}

void zent_cursor_device_add(ZentWindow* window) {
  ZentInputDevice* device = device_alloc();
  if (!device) return;
  snprintf(device_name_storage(device), ZENT_DEVICE_NAME_MAX + 1, "%s", "cursor");
  device->window = window;
  device->id = zent_device_id(window, device->name);
  device->axis_count = 2;
  device->ops = &CURSOR_OPS;
  zent_device_add(window, device);
  zent_alias("cursor-x", "cursor.axis[0]");
  zent_alias("cursor-y", "cursor.axis[1]");
}

void zent_dinput_roll_call(ZentWindow* window, ZentVector* axis_names) {
  if (!zent_option_bool("dinput", 1)) {
    zent_log("DirectInput disabled\n");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    zent_log("Can't open direct input library\n");
    return;
  }
  // SDL's event pump reads the joysticks while their events are wanted: not
  // while the roll call starts and stops SDL's joysticks here, which the
  // message thread's pump must not meet.
  SDL_JoystickEventState(SDL_IGNORE);
  zent_log("DirectInput roll call...\n");
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; i++) {
    if (!zent_dinput_device_add(window, axis_names, i)) break;
  }
  if (!zent_option_bool("dinputsticksonly", 1)) mouse_add(window);
  zent_log("End of DirectInput roll call\n");
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  // Joystick changes come as SDL events, which carry the time of the
  // change; the game devices keep SDL's joysticks up until the window goes.
  for (ZentInputDevice* device = window->devices; device; device = device->next) {
    if (device->joystick) {
      SDL_JoystickEventState(SDL_ENABLE);
      break;
    }
  }
  for (const auto& alias : DEFAULT_ALIASES) zent_alias(alias[0], alias[1]);
}

void zent_devices_open(ZentWindow* window) {
  ZentVector axis_names;
  if (!zent_vector_init(&axis_names, sizeof(const char*))) {
    zent_dinput_roll_call(window, nullptr);
    zent_cursor_device_add(window);
    device_events_hand(window);
    return;
  }
  zent_dinput_roll_call(window, &axis_names);
  zent_cursor_device_add(window);
  if (!zent_vector_append(&axis_names, nullptr)) {
    zent_vector_free(&axis_names);
    return;
  }
  void* fitted = realloc(axis_names.items, axis_names.count * sizeof(const char*));
  window->axis_names = static_cast<const char**>(fitted ? fitted : axis_names.items);
  device_events_hand(window);
}

void zent_devices_close(ZentWindow* window) {
  for (ZentInputDevice* device = window->devices; device; device = device->next) {
    if (device->reference_count > 0) {
      device->reference_count = 0;
      device->ops->close(device);
    }
  }
  while (ZentInputDevice* device = window->devices) {
    window->devices = device->next;
    device->ops->free(device);
  }
  free(window->axis_names);
  window->axis_names = nullptr;
}

void zent_poll_devices(ZentInputDevice* first) {
  for (ZentInputDevice* device = first; device; device = device->next) {
    if (device->buttons_watched) device->ops->poll(device);
  }
}

const char** zent_axis_names(ZentWindow* window) {
  return window->axis_names ? window->axis_names : const_cast<const char**>(NO_AXIS_NAMES);
}

ZentAxis* zent_axis_open(ZentWindow* window, const char* name) {
  name = zent_alias_find(name);
  char device_name[ZENT_DEVICE_NAME_MAX + 1];
  int index;
  if (!axis_name_parse(name, device_name, &index)) return nullptr;
  ZentInputDevice* device = zent_device_find(window, device_name);
  if (!device || index >= device->axis_count) return nullptr;
  ZentAxis* axis = static_cast<ZentAxis*>(malloc(sizeof(ZentAxis)));
  if (!axis) return nullptr;
  axis->device = device;
  axis->index = index;
  if (device->reference_count == 0) {
    if (!device->ops->open(device)) {
      free(axis);
      return nullptr;
    }
    device->reference_count = 1;
  } else {
    device->reference_count++;
  }
  return axis;
}

void zent_axis_close(ZentAxis* axis) {
  if (!axis) return;
  ZentInputDevice* device = axis->device;
  if (--device->reference_count <= 0) {
    device->ops->close(device);
    device->reference_count = 0;
  }
  free(axis);
}

int zent_axis_read(ZentAxis* axis) { return axis->device->ops->read_axis(axis->device, axis->index); }

int zent_axis_read_until(ZentAxis* axis, int seconds, int microseconds) {
  ZentInputDevice* device = axis->device;
  if (!device->ops->read_axis_until) return device->ops->read_axis(device, axis->index);
  // The stamps' own split: whole milliseconds of the same clock.
  unsigned limit_ms = static_cast<unsigned>(seconds) * 1000u + static_cast<unsigned>(microseconds) / 1000u;
  return device->ops->read_axis_until(device, axis->index, limit_ms);
}
