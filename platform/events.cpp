/*
 * Turns SDL keyboard, text and mouse button events into time-stamped entries of the window's event
 * ring and hands them to the game in time order. zent_event_translate puts SDL's time on the
 * game's clock and passes the event to a translator, whose pushes go through zent_event_push. The
 * zent_next_event calls pump messages, take from the ring, and poll the devices only if nothing
 * could be taken. The window's input lock guards its ring on both sides, while the zent_event_ring
 * functions leave locking to their caller. A key press also leaves its time and kind in the window
 * for the text that follows it.
 */
#include "platform/events.h"

#include <SDL.h>
#include <sched.h>

#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/mutex.h"
#include "platform/scancodes.h"
#include "platform/window.h"

namespace {

const unsigned RELEASE_BIT = 0x80000000u;

// One copy per thread: zent_message_time answers for the last input event translated on the
// calling thread, and 0 on a thread that has translated none.
thread_local unsigned message_time_ms;

// Compares seconds first and microseconds only on a tie, so both stamps need microseconds below
// 1000000.
bool stamp_earlier(int seconds_a, int microseconds_a, int seconds_b, int microseconds_b) {
  return seconds_a < seconds_b || (seconds_a == seconds_b && microseconds_a < microseconds_b);
}

// For example, 12345 ms becomes 12 seconds and 345000 microseconds.
void split_ms(unsigned ms, int* seconds, int* microseconds) {
  *seconds = static_cast<int>(ms / 1000);
  *microseconds = static_cast<int>(ms % 1000) * 1000;
}

void push_ms(ZentWindow* window, ZentEventCode code, int pressed, unsigned ms) {
  int seconds, microseconds;
  split_ms(ms, &seconds, &microseconds);
  zent_event_push(window, code, pressed, seconds, microseconds);
}

// Keys that Windows hands to its system-key handling give no event: Alt
// itself, F10, and any key pressed while Alt is held without Ctrl (Ctrl+Alt
// is AltGr, which types characters).
bool key_is_system(const SDL_KeyboardEvent& key) {
  SDL_Scancode scancode = key.keysym.scancode;
  if (scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT || scancode == SDL_SCANCODE_F10) return true;
  return (key.keysym.mod & KMOD_ALT) && !(key.keysym.mod & KMOD_CTRL);
}

// SDL text input never carries control characters; the menus and the console
// expect them from these keys.
int control_character(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    case SDL_SCANCODE_DELETE: return 127;
    default: return 0;
  }
}

void translate_key(ZentWindow* window, const SDL_KeyboardEvent& key, unsigned ms) {
  bool pressed = key.type == SDL_KEYDOWN;
  bool system = key_is_system(key);
  if (pressed) {
    // Recorded ahead of the early return below, so that system keys and keys without a scan code
    // also leave their mark for translate_text. The release of any key clears the mark.
    window->key_press_ms = ms;
    window->key_press_pending = 1;
    window->key_press_system = system;
  } else {
    window->key_press_pending = 0;
  }
  int scan = zent_scancode_from_sdl(key.keysym.scancode);
  if (system || scan == 0) return;
  // A held key repeats as further presses, as the menus expect.
  push_ms(window, ZENT_EVENT_KEY + scan, pressed, ms);
  // The character follows its key event with the same stamp, and the ring keeps equal stamps in
  // push order, so Return arrives as the key and then as 13. Releases give no character.
  int character = pressed ? control_character(key.keysym.scancode) : 0;
  if (character) push_ms(window, character, 1, ms);
}

// Decodes one UTF-8 sequence; answers its length (at least 1) and the code
// point, or -1 for a malformed sequence.
int utf8_next(const unsigned char* text, int* code_point) {
  unsigned char lead = text[0];
  // The lead byte's high bits tell the length. A stray continuation byte (10xxxxxx) or a lead of
  // 0xF8 and above matches nothing and is skipped as one malformed byte.
  int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0) {
    *code_point = -1;
    return 1;
  }
  // The mask strips the length bits, leaving 5, 4 or 3 payload bits for lengths 2, 3 and 4. The
  // bytes C3 A9 give 3, then (3 << 6) | 0x29 = 233.
  int value = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; i++) {
    // Answers only the bytes before the mismatch, so the offending byte is read again as a
    // possible lead. The terminating zero also fails this test, so a sequence cut short never
    // carries the reader past the end of the text.
    if ((text[i] & 0xC0) != 0x80) {
      *code_point = -1;
      return i;
    }
    value = (value << 6) | (text[i] & 0x3F);
  }
  *code_point = value;
  return length;
}

// Typed text becomes one event per character in Latin-1, the byte the game's
// fonts and text fields hold; characters beyond it are not typed.
void translate_text(ZentWindow* window, const char* text, unsigned ms) {
  // While a key press is pending, the text is taken as its result: it gets the stamp of the press,
  // or is dropped for a system key, so Alt with a letter types nothing. Other text keeps its own
  // stamp.
  if (window->key_press_pending) {
    if (window->key_press_system) return;
    ms = window->key_press_ms;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + SDL_strlen(text);
  while (p < end) {
    int code_point;
    p += utf8_next(p, &code_point);
    // Control characters are left out because translate_key sends those the game expects. The -1
    // of a malformed sequence fails the same test.
    if (code_point >= 32 && code_point < 256 && code_point != 127) push_ms(window, code_point, 1, ms);
  }
}

}  // namespace

void zent_event_ring_push(ZentEventRing* ring, ZentEventCode code, int pressed, int seconds, int microseconds) {
  if (ring->count >= ZENT_EVENT_RING_SIZE) return;
  // The first free slot after the newest entry, wrapped: start 250 with 10 entries gives 260 % 256
  // = 4.
  int index = (ring->start + ring->count) % ZENT_EVENT_RING_SIZE;
  ring->code_words[index] = (code & ~RELEASE_BIT) | (pressed ? 0 : RELEASE_BIT);
  ring->seconds[index] = seconds;
  ring->microseconds[index] = microseconds;
  ring->count++;
  // Keep the ring in stamp order; an equal stamp stays behind.
  while (index != ring->start) {
    // Adding the size before subtracting 1 keeps the value from going negative: the slot before 0
    // is 255. The new entry moves back one slot at a time past later stamps, so a push of 5.1 s
    // behind 5.0 and 5.2 swaps once.
    int before = (index + ZENT_EVENT_RING_SIZE - 1) % ZENT_EVENT_RING_SIZE;
    if (!stamp_earlier(ring->seconds[index], ring->microseconds[index], ring->seconds[before],
                       ring->microseconds[before]))
      break;
    unsigned word = ring->code_words[index];
    int s = ring->seconds[index], us = ring->microseconds[index];
    ring->code_words[index] = ring->code_words[before];
    ring->seconds[index] = ring->seconds[before];
    ring->microseconds[index] = ring->microseconds[before];
    ring->code_words[before] = word;
    ring->seconds[before] = s;
    ring->microseconds[before] = us;
    index = before;
  }
}

void zent_event_ring_push_now(ZentEventRing* ring, ZentEventCode code, int pressed) {
  int seconds, microseconds;
  zent_time_now(&seconds, &microseconds);
  zent_event_ring_push(ring, code, pressed, seconds, microseconds);
}

// On an empty ring no output is written. The two stamp pointers may be null, but code and pressed
// may not.
int zent_event_ring_pop(ZentEventRing* ring, ZentEventCode* code, int* pressed, int* seconds, int* microseconds) {
  if (ring->count == 0) return 0;
  unsigned word = ring->code_words[ring->start];
  *code = word & ~RELEASE_BIT;
  *pressed = (word & RELEASE_BIT) ? 0 : 1;
  if (seconds) *seconds = ring->seconds[ring->start];
  if (microseconds) *microseconds = ring->microseconds[ring->start];
  ring->start = (ring->start + 1) % ZENT_EVENT_RING_SIZE;
  ring->count--;
  return 1;
}

int zent_event_ring_pop_until(ZentEventRing* ring, ZentEventCode* code, int* pressed, int* seconds,
                              int* microseconds, int limit_seconds, int limit_microseconds) {
  if (ring->count == 0) return 0;
  // Checking the oldest entry is enough because the ring is sorted. A stamp equal to the limit is
  // still taken.
  if (stamp_earlier(limit_seconds, limit_microseconds, ring->seconds[ring->start], ring->microseconds[ring->start]))
    return 0;
  return zent_event_ring_pop(ring, code, pressed, seconds, microseconds);
}

int zent_event_ring_holds(const ZentEventRing* ring, ZentEventCode code) {
  for (int i = 0; i < ring->count; i++) {
    // The release bit is masked off, so a queued press and a queued release both count as a match.
    if ((ring->code_words[(ring->start + i) % ZENT_EVENT_RING_SIZE] & ~RELEASE_BIT) == code) return 1;
  }
  return 0;
}

void zent_event_push(ZentWindow* window, ZentEventCode code, int pressed, int seconds, int microseconds) {
  zent_mutex_lock(window->input_lock);
  zent_event_ring_push(&window->events, code, pressed, seconds, microseconds);
  zent_mutex_unlock(window->input_lock);
}

void zent_event_push_now(ZentWindow* window, ZentEventCode code, int pressed) {
  int seconds, microseconds;
  // The clock is read before the lock is taken, so another thread may push a later stamp first;
  // the ring then sorts this event in ahead of it.
  zent_time_now(&seconds, &microseconds);
  zent_event_push(window, code, pressed, seconds, microseconds);
}

static int ring_take(ZentWindow* window, ZentEventCode* code, int* pressed, int* seconds, int* microseconds,
                     bool limited, int limit_seconds, int limit_microseconds) {
  // One lock spans the look at the oldest event and its removal, so no other push can change the
  // front in between.
  zent_mutex_lock(window->input_lock);
  int taken = limited ? zent_event_ring_pop_until(&window->events, code, pressed, seconds, microseconds,
                                                  limit_seconds, limit_microseconds)
                      : zent_event_ring_pop(&window->events, code, pressed, seconds, microseconds);
  zent_mutex_unlock(window->input_lock);
  return taken;
}

// Takes one event; with a limit only one stamped no later than it.
static int next_event(ZentWindow* window, ZentEventCode* code, int* pressed, int* seconds, int* microseconds,
                      bool limited, int limit_seconds, int limit_microseconds) {
  zent_pump_messages(window);
  if (ring_take(window, code, pressed, seconds, microseconds, limited, limit_seconds, limit_microseconds)) return 1;
  // Nothing queued: poll the game devices, which pushes their button changes.
  zent_poll_devices(window->devices);
  return ring_take(window, code, pressed, seconds, microseconds, limited, limit_seconds, limit_microseconds);
}

int zent_next_event(ZentWindow* window, ZentEventCode* code, int* pressed) {
  return next_event(window, code, pressed, nullptr, nullptr, false, 0, 0);
}

int zent_next_event_until(ZentWindow* window, ZentEventCode* code, int* pressed, int seconds, int microseconds) {
  return next_event(window, code, pressed, nullptr, nullptr, true, seconds, microseconds);
}

int zent_next_event_timed(ZentWindow* window, ZentEventCode* code, int* pressed, int* seconds, int* microseconds) {
  return next_event(window, code, pressed, seconds, microseconds, false, 0, 0);
}

int zent_close_pending(ZentWindow* window) {
  zent_pump_messages(window);
  zent_mutex_lock(window->input_lock);
  int pending = zent_event_ring_holds(&window->events, ZENT_EVENT_CLOSE);
  zent_mutex_unlock(window->input_lock);
  return pending;
}

void zent_message_time(int* seconds, int* microseconds) { split_ms(message_time_ms, seconds, microseconds); }

unsigned zent_event_time_ms(ZentWindow* window, unsigned sdl_ticks) {
  unsigned now = zent_time_ms();
  // Both clocks are monotonic but may be slewed apart over a long run; follow
  // the offset, ignoring the one-millisecond jitter of reading them apart,
  // which would otherwise reorder events.
  unsigned offset = now - SDL_GetTicks();
  // The signed difference stays right when the unsigned offsets wrap. With 5000 stored, an offset
  // of 5001 is kept as jitter, while 5002 replaces it.
  int drift = static_cast<int>(offset - window->time_offset_ms);
  if (!window->time_offset_known || drift > 1 || drift < -1) {
    window->time_offset_ms = offset;
    window->time_offset_known = 1;
  }
  unsigned ms = sdl_ticks + window->time_offset_ms;
  // A stamp ahead of the clock is pulled back to now, so that a take limited to the present does
  // not leave the event waiting. The signed comparison also holds across a wrap of the millisecond
  // counter.
  if (static_cast<int>(ms - now) > 0) ms = now;
  return ms;
}

int zent_event_translate(ZentWindow* window, const SDL_Event* event) {
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      unsigned ms = zent_event_time_ms(window, event->key.timestamp);
      // Set before the translation so that zent_message_time already answers for this event; event
      // types not handled here leave the previous value.
      message_time_ms = ms;
      translate_key(window, event->key, ms);
      return 1;
    }
    case SDL_TEXTINPUT: {
      unsigned ms = zent_event_time_ms(window, event->text.timestamp);
      message_time_ms = ms;
      translate_text(window, event->text.text, ms);
      return 1;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      unsigned ms = zent_event_time_ms(window, event->button.timestamp);
      message_time_ms = ms;
      // Mouse events that SDL makes out of touches count as handled but push nothing.
      if (event->button.which == SDL_TOUCH_MOUSEID) return 1;
      int pressed = event->type == SDL_MOUSEBUTTONDOWN;
      if (event->button.button == SDL_BUTTON_LEFT) push_ms(window, ZENT_EVENT_MOUSE_LEFT, pressed, ms);
      else if (event->button.button == SDL_BUTTON_MIDDLE) push_ms(window, ZENT_EVENT_MOUSE_MIDDLE, pressed, ms);
      else if (event->button.button == SDL_BUTTON_RIGHT) push_ms(window, ZENT_EVENT_MOUSE_RIGHT, pressed, ms);
      // Other buttons, such as the side buttons, also answer 1 without an event.
      return 1;
    }
    default:
      return 0;
  }
}

void zent_pump_messages(ZentWindow* window) {
  if (window->threaded) {
    // With a message thread the translation happens there, so the caller only gives up its turn to
    // let that thread run.
    sched_yield();
    return;
  }
  zent_window_pump(window);
}
