// The program's one window: an SDL window titled by the caller with an
// OpenGL compatibility context, opened on the calling thread or, with the
// platform option "threaded", on a message thread of its own. Frames are
// bracketed by zent_frame_begin / zent_frame_end under the window lock, so a
// frame is never drawn while the window changes size or mode.
#pragma once

#include <pthread.h>

#include "platform/events.h"
#include "platform/mutex.h"

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;
struct ZentMutex;
struct ZentInputDevice;
struct ZentMessageThread;

// What zent_frame_begin answers: the client size of the frame being drawn,
// valid until zent_frame_end. pixels and pitch are always null and 0 for an
// OpenGL window.
struct ZentFrame {
  int width;
  int height;
  void* pixels;
  int pitch;
};

// Creation flags: the low byte is the colour bits of the pixel format.
enum { ZENT_WINDOW_COLOUR_BITS = 0xff, ZENT_WINDOW_FULLSCREEN = 0x200 };

// The layer's private window messages, carried as SDL user events.
enum {
  ZENT_MESSAGE_WINDOW_READY = 0x8000,
  ZENT_MESSAGE_CLOSE = 0x8001,
  ZENT_MESSAGE_WINDOW_GONE = 0x8002,
  ZENT_MESSAGE_FULLSCREEN = 0x8006,
  ZENT_MESSAGE_WINDOWED = 0x8007,
};

// The pixel format asked for and the context made for it.
struct ZentGlRecord {
  int colour_bits;
  int alpha_bits;
  int depth_bits;
  int stencil_bits;
  int accumulation_bits;
  int pixel_format;  // SDL's pixel format of the window
  void* context;     // SDL_GLContext
};

struct ZentWindow {
  SDL_Window* native;
  unsigned native_id;  // SDL window id, to match window events
  ZentFrame frame;
  int client_width;
  int client_height;
  int colour_bits;
  int fullscreen_width;  // the mode of the latest fullscreen switch
  int fullscreen_height;
  char* title;  // a copy, stored at the end of the record
  pthread_t creator_thread;
  pthread_t window_thread;
  ZentMutex* window_lock;  // recursive: the window thread may hold it while pumping

  // Input devices, kept by the device layer: the list (newest first) and the
  // null-terminated names of every absolute axis. device_event, when set,
  // sees every SDL event the window does not handle itself (joysticks).
  ZentInputDevice* devices;
  const char** axis_names;
  int (*device_event)(ZentWindow* window, const SDL_Event* event);

  ZentMutex* input_lock;  // guards events
  ZentEventRing events;

  volatile int close_flag;  // once set, messages get only the default handling
  volatile int busy;        // set while switching modes: no frame meanwhile
  int frame_open;           // a frame is being drawn: its thread holds the window lock
  int threaded;
  int fullscreen;
  ZentGlRecord* gl;
  const ZentGlRecord* gl_request;  // only while opening: the pixel format wanted

  // SDL stamps are converted with this offset (zent_time_ms - SDL_GetTicks).
  unsigned time_offset_ms;
  int time_offset_known;
  // A typed character takes the stamp of the key press that made it.
  unsigned key_press_ms;
  int key_press_pending;
  int key_press_system;  // the pending press was a system key (Alt held)

  ZentMessageThread* message_thread;
  SDL_Cursor* cursor;  // the crosshair over the window
  int video_started;   // this window holds a start of SDL video
};

// The window without an OpenGL context, and its close.
ZentWindow* zent_window_open(const char* title, int width, int height, int flags);
void zent_window_close(ZentWindow* window);

// A width or height of 0 gives the size of the desktop's display mode.
// Colour bits 32 are asked for as 24. Null, after logging why, on failure.
ZentWindow* zent_gl_window_open(const char* title, int width, int height, int flags, int alpha_bits,
                                int depth_bits, int stencil_bits, int accumulation_bits);
// Deletes the context, then closes the window; a null window is ignored.
// Also in the middle of a frame, as the fatal paths close it.
void zent_gl_window_close(ZentWindow* window);

// Null while the window has no GL context, is hidden or minimised, or is
// busy switching; otherwise the window lock is held until zent_frame_end.
ZentFrame* zent_frame_begin(ZentWindow* window);
// Presents the back buffer and releases the lock; 0 ends the main loop.
int zent_frame_end(ZentWindow* window);

// The SDL_Window of the window (the audio drivers ask for it).
void* zent_window_handle(ZentWindow* window);
// An OpenGL entry point by name (extensions), or null.
void* zent_gl_proc_address(const char* name);

int zent_window_foreground(ZentWindow* window);
void zent_window_set_busy(ZentWindow* window, int busy);

// Posts one of the private messages to the window thread.
void zent_window_post(ZentWindow* window, int message, long parameter);

// Handles every pending SDL event on the calling thread (the window thread).
void zent_window_pump(ZentWindow* window);
// The window procedure: handles one SDL event on the window thread.
void zent_window_handle_event(ZentWindow* window, const SDL_Event* event);

// The SDL video subsystem with the layer's hints; every start is matched by
// a stop. 0 when SDL video cannot start (no display).
int zent_video_start();
void zent_video_stop();

// For tests: read the option "threaded" afresh at the next open.
void zent_window_reset_for_test();
