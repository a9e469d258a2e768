/*
 * Opens a game window through SDL, passes its events on to the layer's handlers and brackets
 * OpenGL frames with a lock. The window is built either on the calling thread, which then has to
 * pump events itself, or on a message thread that also polls events and destroys it. The two
 * threads meet through a guarded reply and through window_lock, held from a successful
 * zent_frame_begin to zent_frame_end. An OpenGL window gets its context on the calling thread and
 * closes through zent_gl_window_close, which deletes the context before the window goes.
 */
#include "platform/window.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/devices.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "platform/mutex.h"

// Shared by the opener and the message thread: lock guards reply, and changed announces a new
// value. It is freed after the join, or when the thread never started.
struct ZentMessageThread {
  pthread_t thread;
  pthread_mutex_t lock;
  pthread_cond_t changed;
  int reply;  // ZENT_MESSAGE_WINDOW_READY or ZENT_MESSAGE_WINDOW_GONE once sent
};

namespace {

const char WINDOW_DATA_NAME[] = "ZentWindow";

struct VideoState {
  pthread_once_t once;
  Uint32 private_event;  // SDL user event type of the private messages
};

VideoState video_state = {PTHREAD_ONCE_INIT, 0};

struct OptionState {
  bool read;
  int threaded;
};

OptionState option_state = {false, 0};

// SIGINT and SIGTERM ask the game to close, like the close button; a second
// signal takes its default action, so a hung game can still be stopped.
struct SignalState {
  volatile sig_atomic_t requested;
  // Number of open windows using the handlers. Two windows take it to 2; the first close leaves 1,
  // and the old actions come back at 0.
  int installed;
  struct sigaction old_interrupt;
  struct sigaction old_terminate;
};

SignalState signal_state;

// Runs before SDL's video starts, because SDL reads the signal hint while initialising and would
// otherwise install its own SIGINT and SIGTERM handlers.
void video_setup_once() {
  // The layer turns signals and the last window's close into the close
  // request itself; the window class is the name the desktop knows us by.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  setenv("SDL_VIDEO_X11_WMCLASS", "GameWindowClass", 0);
  video_state.private_event = SDL_RegisterEvents(1);
}

// Only sets a flag, since pushing an event is not async-signal-safe; signal_request_take does that
// later from ordinary code.
void signal_handler(int) { signal_state.requested = 1; }

void signals_install() {
  if (signal_state.installed++) return;
  signal_state.requested = 0;
  struct sigaction action = {};
  action.sa_handler = signal_handler;
  sigemptyset(&action.sa_mask);
  // The reset applies per signal: after one SIGINT another SIGINT takes the default action, while
  // a first SIGTERM still reaches the handler.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &signal_state.old_interrupt);
  sigaction(SIGTERM, &action, &signal_state.old_terminate);
}

void signals_restore() {
  if (signal_state.installed == 0 || --signal_state.installed) return;
  sigaction(SIGINT, &signal_state.old_interrupt, nullptr);
  sigaction(SIGTERM, &signal_state.old_terminate, nullptr);
}

// The flag is cleared before the push, so a signal landing during the push is kept for the next
// round. With several windows, the first to look takes the request.
void signal_request_take(ZentWindow* window) {
  if (!signal_state.requested) return;
  signal_state.requested = 0;
  zent_event_push_now(window, ZENT_EVENT_CLOSE, 1);
}

// relax sets how much is dropped: 0 asks for the whole request, 1 leaves out accumulation, 2
// leaves out alpha and stencil too. The reset keeps sizes from a stricter try from carrying over.
void gl_attributes_set(const ZentGlRecord* request, int relax) {
  SDL_GL_ResetAttributes();
  int red = 0, green = 0, blue = 0;
  switch (request->colour_bits) {
    case 24: red = green = blue = 8; break;
    case 16: red = 5, green = 6, blue = 5; break;
    case 15: red = green = blue = 5; break;
    case 8: red = 3, green = 3, blue = 2; break;
    default: red = green = blue = 1; break;
  }
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request->depth_bits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The game draws fixed-function and with the ARB shader extensions: any
  // compatibility context will do (the driver gives its newest), down to a
  // 1.x driver without the shader extensions.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  if (relax >= 2) return;
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request->alpha_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request->stencil_bits);
  if (relax >= 1) return;
  // The total is shared by four channels: 64 bits ask for 16 each, and a total under 4 asks for
  // none.
  int accumulation = request->accumulation_bits / 4;
  SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accumulation);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accumulation);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accumulation);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, accumulation);
}

// SDL chooses the window's visual, our pixel format, when the window is
// made. A format with every bit asked for may not exist, so, like the
// closest-format choice of other systems, fewer buffers are tried next.
SDL_Window* native_window_create(ZentWindow* window, int width, int height) {
  Uint32 flags = SDL_WINDOW_HIDDEN | (window->fullscreen ? 0 : SDL_WINDOW_RESIZABLE);
  if (!window->gl_request) return SDL_CreateWindow(window->title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                                   width, height, flags);
  for (int relax = 0; relax <= 2; relax++) {
    gl_attributes_set(window->gl_request, relax);
    SDL_Window* native = SDL_CreateWindow(window->title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                          height, flags | SDL_WINDOW_OPENGL);
    if (native) return native;
    zent_log("No window for that pixel format: %s\n", SDL_GetError());
  }
  return nullptr;
}

// Makes the native window on the window thread. 0 on failure, leaving what
// was made for window_destroy.
int window_create(ZentWindow* window) {
  window->window_thread = pthread_self();
  if (!zent_video_start()) {
    zent_error("Can't register window class\n");
    zent_log("SDL: %s\n", SDL_GetError());
    return 0;
  }
  // From here window_destroy owes a zent_video_stop; after the failure above it must not make one,
  // as no reference was kept.
  window->video_started = 1;
  int width = window->client_width, height = window->client_height;
  // One zero replaces both sizes: 640x0 becomes the desktop's width and height, not a window 640
  // wide.
  if (width == 0 || height == 0) {
    zent_desktop_size(&width, &height);
    window->client_width = width;
    window->client_height = height;
  }
  zent_log("Creating window\n");
  window->native = native_window_create(window, width, height);
  if (!window->native) {
    zent_error("Can't create window!\n");
    zent_log("SDL: %s\n", SDL_GetError());
    return 0;
  }
  window->native_id = SDL_GetWindowID(window->native);
  // Recursive because a thread inside a frame already holds it and may take it again, for instance
  // when it pumps a size change in unthreaded mode.
  window->window_lock = zent_mutex_create_recursive();
  window->input_lock = zent_mutex_create();
  if (!window->window_lock || !window->input_lock) return 0;
  window->cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
  if (window->cursor) SDL_SetCursor(window->cursor);
  if (window->fullscreen) {
    // The flag is 0 while the mode is set, as the native window is not fullscreen yet, and returns
    // to 1 after the switch. window_destroy uses it to decide whether to leave fullscreen.
    window->fullscreen = 0;
    zent_fullscreen_mode_set(window, window->client_width, window->client_height);
    SDL_SetWindowFullscreen(window->native, SDL_WINDOW_FULLSCREEN);
    SDL_ShowWindow(window->native);
    window->fullscreen = 1;
  } else {
    SDL_ShowWindow(window->native);
  }
  SDL_SetWindowData(window->native, WINDOW_DATA_NAME, window);
  // SDL_SetWindowData returns the previous value, not a status, so reading the pointer back is the
  // test that it was stored.
  if (SDL_GetWindowData(window->native, WINDOW_DATA_NAME) != window) {
    zent_error("Can't set window user data\n");
    return 0;
  }
  SDL_StartTextInput();
  zent_window_foreground(window);
  return 1;
}

// Tears down on the window thread what window_create made.
void window_destroy(ZentWindow* window) {
  zent_mutex_close(window->window_lock);
  window->window_lock = nullptr;
  zent_mutex_close(window->input_lock);
  window->input_lock = nullptr;
  if (window->devices) zent_log("Closing input devices\n");
  zent_devices_close(window);
  // Each resource is tested because window_create may have stopped before making it. The video
  // reference goes last, since the window and cursor depend on it.
  if (window->native) {
    zent_log("Destroying window\n");
    if (window->fullscreen) SDL_SetWindowFullscreen(window->native, 0);
    SDL_DestroyWindow(window->native);
    window->native = nullptr;
  }
  if (window->cursor) SDL_FreeCursor(window->cursor);
  window->cursor = nullptr;
  if (window->video_started) zent_video_stop();
  window->video_started = 0;
  zent_log("Window shutdown complete\n");
}

// The reply changes under the lock so a waiter cannot test the old value and then miss the
// broadcast.
void thread_reply(ZentMessageThread* thread, int reply) {
  pthread_mutex_lock(&thread->lock);
  thread->reply = reply;
  pthread_cond_broadcast(&thread->changed);
  pthread_mutex_unlock(&thread->lock);
}

// Returns at once if the reply is already there. GONE also ends the wait, whatever was wanted,
// because a thread whose window_create failed never sends READY; the caller compares the result to
// tell them apart.
int thread_reply_wait(ZentMessageThread* thread, int wanted) {
  pthread_mutex_lock(&thread->lock);
  while (thread->reply != wanted && thread->reply != ZENT_MESSAGE_WINDOW_GONE)
    pthread_cond_wait(&thread->changed, &thread->lock);
  int reply = thread->reply;
  pthread_mutex_unlock(&thread->lock);
  return reply;
}

// The message thread owns the window: it makes it, handles its messages
// while the main thread draws, and destroys it.
void* message_thread_main(void* argument) {
  ZentWindow* window = static_cast<ZentWindow*>(argument);
  // A failed build skips the loop but still reaches window_destroy, so the thread cleans up its
  // own partial window.
  if (window_create(window)) {
    thread_reply(window->message_thread, ZENT_MESSAGE_WINDOW_READY);
    // The thread polls instead of blocking in SDL's event wait: while a
    // thread waits there, every event pushed by another thread (a private
    // message, the close) makes SDL send an X wake-up to the window over a
    // second connection, which can reach the server after the window is
    // destroyed and end the program with an X error.
    while (!window->close_flag) {
      SDL_Event event;
      while (!window->close_flag && SDL_PollEvent(&event)) zent_window_handle_event(window, &event);
      signal_request_take(window);
      if (!window->close_flag) SDL_Delay(1);
    }
  }
  window_destroy(window);
  // Sent after the teardown, so the waiter knows the native window is gone. The window record must
  // outlive this call; zent_window_close frees it after the join.
  thread_reply(window->message_thread, ZENT_MESSAGE_WINDOW_GONE);
  return nullptr;
}

void message_thread_free(ZentMessageThread* thread) {
  pthread_mutex_destroy(&thread->lock);
  pthread_cond_destroy(&thread->changed);
  free(thread);
}

// Starts the message thread and waits until the window exists or is gone.
int window_open_threaded(ZentWindow* window) {
  zent_log("Starting message processing thread\n");
  ZentMessageThread* thread = static_cast<ZentMessageThread*>(calloc(1, sizeof(ZentMessageThread)));
  if (!thread) {
    zent_error("Can't create thread!\n");
    return 0;
  }
  pthread_mutex_init(&thread->lock, nullptr);
  pthread_cond_init(&thread->changed, nullptr);
  // Stored before the thread starts, because message_thread_main reads it to send its reply.
  window->message_thread = thread;
  // The default stack: formatted logging does not fit in a small one.
  if (pthread_create(&thread->thread, nullptr, message_thread_main, window) != 0) {
    zent_error("Can't create thread!\n");
    message_thread_free(thread);
    window->message_thread = nullptr;
    return 0;
  }
  if (thread_reply_wait(thread, ZENT_MESSAGE_WINDOW_READY) == ZENT_MESSAGE_WINDOW_READY) return 1;
  pthread_join(thread->thread, nullptr);
  message_thread_free(thread);
  window->message_thread = nullptr;
  return 0;
}

ZentWindow* window_open(const char* title, int width, int height, int flags, const ZentGlRecord* gl_request) {
  size_t title_size = strlen(title) + 1;
  // One zeroed block holds the struct and, right after it, the title with its terminator: a title
  // of 4 characters adds 5 bytes. A single free releases both, and the zeroes let window_destroy
  // tell what was made.
  ZentWindow* window = static_cast<ZentWindow*>(calloc(1, sizeof(ZentWindow) + title_size));
  zent_display_modes();
  if (!option_state.read) {
    option_state.read = true;
    option_state.threaded = zent_option_bool("threaded", 0);
    zent_log("Options:\n");
    zent_log("%10s [%s]\n", "threaded:", option_state.threaded ? "on" : "off");
  }
  if (!window) return nullptr;
  window->client_width = width;
  window->client_height = height;
  window->colour_bits = flags & ZENT_WINDOW_COLOUR_BITS;
  window->title = reinterpret_cast<char*>(window + 1);
  memcpy(window->title, title, title_size);
  window->threaded = option_state.threaded;
  window->fullscreen = (flags & ZENT_WINDOW_FULLSCREEN) ? 1 : 0;
  window->creator_thread = pthread_self();
  // Borrowed from the caller. It stays valid in threaded mode because the opener waits while the
  // message thread reads it, and it is cleared once the window exists.
  window->gl_request = gl_request;
  if (window->threaded) {
    // On failure the message thread has already run window_destroy, or never started, so freeing
    // the record is enough; the unthreaded branch must call it itself.
    if (!window_open_threaded(window)) {
      free(window);
      return nullptr;
    }
  } else if (!window_create(window)) {
    window_destroy(window);
    free(window);
    return nullptr;
  }
  window->gl_request = nullptr;
  // Counted just for windows that opened: the failure returns above skip it, and zent_window_close
  // gives it back.
  signals_install();
  zent_devices_open(window);
  zent_alias("cursor-left", "Mouse Left");
  zent_alias("cursor-middle", "Mouse Middle");
  zent_alias("cursor-right", "Mouse Right");
  memset(&window->frame, 0, sizeof window->frame);
  return window;
}

}  // namespace

// Each success holds one reference on SDL's video subsystem and needs one zent_video_stop; a
// failure holds none.
int zent_video_start() {
  pthread_once(&video_state.once, video_setup_once);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  // Without a display SDL falls back to drawing off screen; the game has no
  // use for an invisible window unless someone asked for that driver.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!getenv("SDL_VIDEODRIVER") && driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("No display");
    return 0;
  }
  return 1;
}

void zent_video_stop() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

ZentWindow* zent_window_open(const char* title, int width, int height, int flags) {
  return window_open(title, width, height, flags, nullptr);
}

// Accepts null. In threaded mode it waits until the window is gone, so the message thread itself
// must not call it.
void zent_window_close(ZentWindow* window) {
  if (!window) return;
  if (window->threaded) zent_log("Setting close flag\n");
  // Set before the post, so private messages queued ahead of ZENT_MESSAGE_CLOSE are discarded
  // instead of handled.
  window->close_flag = 1;
  if (window->threaded) {
    zent_window_post(window, ZENT_MESSAGE_CLOSE, 0);
    thread_reply_wait(window->message_thread, ZENT_MESSAGE_WINDOW_GONE);
    // GONE arrives while the thread is still running; the join makes sure it has left thread_reply
    // before the lock is destroyed.
    pthread_join(window->message_thread->thread, nullptr);
    message_thread_free(window->message_thread);
    zent_log("Message processing thread done\n");
  } else {
    window_destroy(window);
  }
  signals_restore();
  free(window);
}

ZentWindow* zent_gl_window_open(const char* title, int width, int height, int flags, int alpha_bits,
                                int depth_bits, int stencil_bits, int accumulation_bits) {
  ZentGlRecord request = {};
  request.colour_bits = flags & ZENT_WINDOW_COLOUR_BITS;
  // gl_attributes_set has no case for 32, which would fall to one bit per channel; as 24 it asks
  // for 8, 8 and 8, with alpha requested apart.
  if (request.colour_bits == 32) request.colour_bits = 24;
  request.alpha_bits = alpha_bits;
  request.depth_bits = depth_bits;
  request.stencil_bits = stencil_bits;
  request.accumulation_bits = accumulation_bits;
  ZentWindow* window = window_open(title, width, height, flags, &request);
  if (!window) return nullptr;
  ZentGlRecord* gl = static_cast<ZentGlRecord*>(calloc(1, sizeof(ZentGlRecord)));
  // Until the end window->gl stays null, so the failure paths free gl themselves and the plain
  // zent_window_close is enough.
  if (!gl) {
    zent_window_close(window);
    return nullptr;
  }
  *gl = request;
  zent_log("Choosing pixel format\n");
  if (!(SDL_GetWindowFlags(window->native) & SDL_WINDOW_OPENGL)) {
    zent_log("No suitable pixel formats found\n");
    free(gl);
    zent_window_close(window);
    return nullptr;
  }
  gl->pixel_format = static_cast<int>(SDL_GetWindowPixelFormat(window->native));
  zent_log("Setting pixel format %d\n", gl->pixel_format);
  if (gl->pixel_format == static_cast<int>(SDL_PIXELFORMAT_UNKNOWN)) {
    zent_log("Can't set pixel format\n");
    free(gl);
    zent_window_close(window);
    return nullptr;
  }
  zent_log("Creating OpenGL context\n");
  gl->context = SDL_GL_CreateContext(window->native);
  if (!gl->context) {
    zent_log("Couldn't create OpenGL context\n");
    zent_log("SDL: %s\n", SDL_GetError());
    free(gl);
    zent_window_close(window);
    return nullptr;
  }
  SDL_GL_MakeCurrent(window->native, gl->context);
  zent_mutex_lock(window->window_lock);
  // This turns frames on: while it is null, zent_frame_begin gives no frame and size events leave
  // the client size alone.
  window->gl = gl;
  zent_mutex_unlock(window->window_lock);
  return window;
}

void zent_gl_window_close(ZentWindow* window) {
  if (!window) return;
  // A fatal error in the middle of a frame closes the window from inside it.
  // The lock goes first: the window thread may be waiting for it, and would
  // then never see the close.
  if (window->frame_open) {
    window->frame_open = 0;
    zent_mutex_unlock(window->window_lock);
  }
  if (window->gl) {
    if (window->gl->context) {
      zent_log("Deleting OpenGL context\n");
      SDL_GL_MakeCurrent(window->native, nullptr);
      SDL_GL_DeleteContext(window->gl->context);
    }
    free(window->gl);
    window->gl = nullptr;
  }
  zent_window_close(window);
}

// A non-null result leaves window_lock held until zent_frame_end; after a null one the lock is not
// held and zent_frame_end must not be called. A resize handled on another thread waits for the
// frame to end.
ZentFrame* zent_frame_begin(ZentWindow* window) {
  if (!window || !window->gl) return nullptr;
  if (SDL_GetWindowFlags(window->native) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return nullptr;
  zent_mutex_lock(window->window_lock);
  if (window->busy) {
    zent_mutex_unlock(window->window_lock);
    return nullptr;
  }
  window->frame.width = window->client_width;
  window->frame.height = window->client_height;
  window->frame.pixels = nullptr;
  window->frame.pitch = 0;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window->native, &width, &height);
  // The drawable size in pixels wins over the client size, which remains the fallback when SDL
  // reports zero.
  if (width > 0 && height > 0) {
    window->frame.width = width;
    window->frame.height = height;
  }
  window->frame_open = 1;
  return &window->frame;
}

int zent_frame_end(ZentWindow* window) {
  if (!window || !window->gl) return 0;
  SDL_GL_SwapWindow(window->native);
  window->frame_open = 0;
  zent_mutex_unlock(window->window_lock);
  return 1;
}

void* zent_window_handle(ZentWindow* window) { return window ? window->native : nullptr; }

void* zent_gl_proc_address(const char* name) { return SDL_GL_GetProcAddress(name); }

int zent_window_foreground(ZentWindow* window) {
  SDL_RaiseWindow(window->native);
  zent_log("Foregrounded and locked\n");
  return 1;
}

// From another thread this waits for an open frame to end; once set to 1, zent_frame_begin refuses
// new frames until it is cleared.
void zent_window_set_busy(ZentWindow* window, int busy) {
  zent_mutex_lock(window->window_lock);
  window->busy = busy;
  zent_mutex_unlock(window->window_lock);
}

void zent_window_post(ZentWindow* window, int message, long parameter) {
  SDL_Event event = {};
  event.type = video_state.private_event;
  event.user.windowID = window->native_id;
  event.user.code = message;
  // The number travels inside the pointer field and is cast back by zent_window_handle_event,
  // never dereferenced.
  event.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(parameter));
  SDL_PushEvent(&event);
}

void zent_window_pump(ZentWindow* window) {
  signal_request_take(window);
  SDL_Event event;
  while (SDL_PollEvent(&event)) zent_window_handle_event(window, &event);
}

void zent_window_handle_event(ZentWindow* window, const SDL_Event* event) {
  // private_event is 0 until video has been set up, so the second test keeps an event of type 0
  // from passing as private.
  if (event->type == video_state.private_event && event->type != 0) {
    if (event->user.windowID != window->native_id) return;
    long parameter = static_cast<long>(reinterpret_cast<intptr_t>(event->user.data1));
    if (event->user.code == ZENT_MESSAGE_CLOSE) window->close_flag = 1;
    else if (!window->close_flag) zent_display_message(window, event->user.code, parameter);
    return;
  }
  if (window->close_flag) return;
  switch (event->type) {
    case SDL_WINDOWEVENT:
      if (event->window.windowID != window->native_id) return;
      switch (event->window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (window->gl) {
            zent_mutex_lock(window->window_lock);
            window->client_width = event->window.data1;
            window->client_height = event->window.data2;
            zent_mutex_unlock(window->window_lock);
          }
          zent_log("WM_SIZE message %dx%d\n", window->client_width, window->client_height);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          zent_event_push_now(window, ZENT_EVENT_CLOSE, 1);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          zent_display_activation(window, 1);
          zent_window_foreground(window);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          zent_display_activation(window, 0);
          break;
        default:
          break;
      }
      return;
    case SDL_QUIT:
      zent_event_push_now(window, ZENT_EVENT_CLOSE, 1);
      return;
    default:
      break;
  }
  if (zent_event_translate(window, event)) return;
  // Loaded once, so the test and the call use the same pointer even if another thread changes it.
  // Acquire order also makes visible what was written before a matching release store.
  auto device_event = __atomic_load_n(&window->device_event, __ATOMIC_ACQUIRE);
  if (device_event) device_event(window, event);
}

// Makes the next window_open read the threaded option again, so one process can try both modes.
void zent_window_reset_for_test() { option_state.read = false; }
