// Input events: every key press and release, typed character, mouse button
// change, close request and game-device button change reaches the game as one
// time-stamped event in a ring of 256 inside the window. The ring stays in
// time order, so a physics sub-step can take only the events stamped no later
// than its own instant (zent_next_event_until).
#pragma once

union SDL_Event;
struct ZentWindow;

// A 32-bit input event code (bit 31 is never part of a code).
typedef unsigned ZentEventCode;

enum {
  ZENT_EVENT_KEY = 0x1000,        // + set-1 scan code (0x100 added for extended keys)
  ZENT_EVENT_MOUSE_LEFT = 0x2000,
  ZENT_EVENT_MOUSE_MIDDLE = 0x2001,
  ZENT_EVENT_MOUSE_RIGHT = 0x2002,
  ZENT_EVENT_CLOSE = 0xDEAD,      // the close button, or SIGINT/SIGTERM
};
// Codes 0..255 are typed characters (Latin-1); they are always pressed.
// Device buttons are the device id (bits 16..30) + the button index.

enum { ZENT_EVENT_RING_SIZE = 256 };

// Entries run from start onward, modulo 256. The code word has bit 31 set
// for a release.
struct ZentEventRing {
  int start;
  int count;
  unsigned code_words[ZENT_EVENT_RING_SIZE];
  int seconds[ZENT_EVENT_RING_SIZE];
  int microseconds[ZENT_EVENT_RING_SIZE];
};

// Ring operations without locking of their own. A push into a full ring is
// dropped; a push keeps the ring in stamp order, an equal stamp staying
// behind the events already queued.
void zent_event_ring_push(ZentEventRing* ring, ZentEventCode code, int pressed, int seconds, int microseconds);
void zent_event_ring_push_now(ZentEventRing* ring, ZentEventCode code, int pressed);
int zent_event_ring_pop(ZentEventRing* ring, ZentEventCode* code, int* pressed, int* seconds, int* microseconds);
// Pops only when the oldest event is stamped no later than the limit.
int zent_event_ring_pop_until(ZentEventRing* ring, ZentEventCode* code, int* pressed, int* seconds,
                              int* microseconds, int limit_seconds, int limit_microseconds);

// 1 when an event with that code is queued; the ring is left as it is.
int zent_event_ring_holds(const ZentEventRing* ring, ZentEventCode code);

// Appends an event under the window's input lock.
void zent_event_push(ZentWindow* window, ZentEventCode code, int pressed, int seconds, int microseconds);
void zent_event_push_now(ZentWindow* window, ZentEventCode code, int pressed);

// Each of these pumps the window's messages first and polls the input
// devices when nothing is queued. They answer 1 when an event was taken.
int zent_next_event(ZentWindow* window, ZentEventCode* code, int* pressed);
int zent_next_event_until(ZentWindow* window, ZentEventCode* code, int* pressed, int seconds, int microseconds);
int zent_next_event_timed(ZentWindow* window, ZentEventCode* code, int* pressed, int* seconds, int* microseconds);

// 1 when a close request (the close button, SIGINT or SIGTERM) is queued,
// after the pending window messages were handled. Every event stays queued:
// a frame that runs no physics sub-step takes no events, and still has to
// hear the close.
int zent_close_pending(ZentWindow* window);

// Handles the pending window messages on the calling thread; with the
// message thread ("threaded") it only yields the rest of the time slice.
void zent_pump_messages(ZentWindow* window);

// The stamp of the window message being handled, on the zent_time_now clock.
void zent_message_time(int* seconds, int* microseconds);

// Turns one SDL input event into ring events: keys, typed text, mouse
// buttons. Answers 1 when the event was an input event. The window's
// message handling calls it; tests feed it made-up events.
int zent_event_translate(ZentWindow* window, const SDL_Event* event);

// SDL event times (SDL_GetTicks milliseconds) on the zent_time_ms clock.
unsigned zent_event_time_ms(ZentWindow* window, unsigned sdl_ticks);
