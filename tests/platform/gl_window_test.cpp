#include "platform/window.h"

#include <gtest/gtest.h>
// Xlib's macros come after GoogleTest, whose names they would clash with.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/log.h"
#include "support/testing.h"

namespace {

// Xlib, reached at run time: the game itself never links it.
struct Xlib {
  void* library = SDL_LoadObject("libX11.so.6");
  template <typename F>
  F get(const char* name) {
    return library ? reinterpret_cast<F>(SDL_LoadFunction(library, name)) : nullptr;
  }
  Display* (*open_display)(const char*) = get<Display* (*)(const char*)>("XOpenDisplay");
  int (*close_display)(Display*) = get<int (*)(Display*)>("XCloseDisplay");
  Status (*get_class)(Display*, Window, XClassHint*) = get<Status (*)(Display*, Window, XClassHint*)>("XGetClassHint");
  int (*release)(void*) = get<int (*)(void*)>("XFree");
  KeyCode (*keycode_of)(Display*, KeySym) = get<KeyCode (*)(Display*, KeySym)>("XKeysymToKeycode");
  Status (*send)(Display*, Window, Bool, long, XEvent*) =
      get<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
  int (*sync)(Display*, Bool) = get<int (*)(Display*, Bool)>("XSync");
  int (*map)(Display*, Window) = get<int (*)(Display*, Window)>("XMapWindow");
  int (*unmap)(Display*, Window) = get<int (*)(Display*, Window)>("XUnmapWindow");
  ~Xlib() {
    if (library) SDL_UnloadObject(library);
  }
  bool loaded() const {
    return open_display && close_display && get_class && release && keycode_of && send && sync && map && unmap;
  }
};

SDL_SysWMinfo window_info(ZentWindow* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  EXPECT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(zent_window_handle(window)), &info));
  EXPECT_EQ(info.subsystem, SDL_SYSWM_X11);
  return info;
}

// Every test opens the window afresh, with its own log, unthreaded or with
// the message thread.
struct WindowTest : ::testing::TestWithParam<bool> {
  TempFolder folder;
  std::string log_path = folder.file("log.txt");
  EnvGuard logfile{"ZENT_LOGFILE", log_path.c_str()};
  EnvGuard options{"ZENT_OPTIONS", GetParam() ? "[threaded:on]" : "[threaded:off]"};
  ZentWindow* window = nullptr;

  void SetUp() override {
    zent_log_reset_for_test();
    zent_options_reset_for_test();
    zent_window_reset_for_test();
  }
  void TearDown() override {
    zent_gl_window_close(window);
    zent_log_reset_for_test();
    zent_options_reset_for_test();
    zent_window_reset_for_test();
  }
  void open(int width = 320, int height = 240, int flags = 24) {
    window = zent_gl_window_open("Velmora", width, height, flags, 0, 16, 0, 0);
    ASSERT_NE(window, nullptr) << file_read_all(log_path);
  }
  std::string log_text() { return file_read_all(log_path); }

  // Waits for the next event, letting the message thread work.
  bool next_event(ZentEventCode* code, int* pressed, int wait_ms = 2000) {
    for (int waited = 0; waited < wait_ms; waited += 5) {
      if (zent_next_event(window, code, pressed)) return true;
      SDL_Delay(5);
    }
    return false;
  }
  std::vector<std::pair<ZentEventCode, int>> events_until_quiet() {
    std::vector<std::pair<ZentEventCode, int>> out;
    ZentEventCode code;
    int pressed;
    while (next_event(&code, &pressed, 300)) out.push_back({code, pressed});
    return out;
  }
  // Lets the window thread handle what was posted to it.
  void settle() {
    ZentEventCode code;
    int pressed;
    for (int i = 0; i < 40; i++) {
      zent_next_event(window, &code, &pressed);
      SDL_Delay(5);
    }
  }
  // Handles the window's messages until the condition holds, for at most
  // ten seconds. The window thread takes its time on a loaded machine, and
  // a fullscreen window gives way while another test's window on the same
  // display has the focus; both pass.
  template <typename Condition>
  bool wait_until(Condition condition) {
    ZentEventCode code;
    int pressed;
    for (int waited = 0; waited < 10000; waited += 5) {
      if (condition()) return true;
      zent_next_event(window, &code, &pressed);
      SDL_Delay(5);
    }
    return condition();
  }
  // The first frame the window draws at that size (any size for 0 x 0),
  // with the window lock held; null when none comes.
  ZentFrame* frame_wait(int width = 0, int height = 0) {
    ZentFrame* drawn = nullptr;
    wait_until([&] {
      ZentFrame* frame = zent_frame_begin(window);
      if (frame && (width == 0 || (frame->width == width && frame->height == height))) {
        drawn = frame;
        return true;
      }
      if (frame) zent_frame_end(window);
      return false;
    });
    return drawn;
  }
  bool frame_refused() {
    ZentFrame* frame = zent_frame_begin(window);
    if (frame) zent_frame_end(window);
    return frame == nullptr;
  }
};

TEST_P(WindowTest, OpensWithACompatibilityContextAndDrawsAFrame) {
  open();
  EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(zent_window_handle(window))), "Velmora");
  ZentFrame* frame = zent_frame_begin(window);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 320);
  EXPECT_EQ(frame->height, 240);
  EXPECT_EQ(frame->pixels, nullptr);

  int major = 0;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  major = version[0] - '0';
  if (major >= 3) {
    GLint mask = 0;
    glGetIntegerv(0x9126 /* GL_CONTEXT_PROFILE_MASK */, &mask);
    EXPECT_EQ(mask & 1 /* core profile bit */, 0) << version;
  }
  // Fixed-function drawing, as the game does it: left half green on red.
  glViewport(0, 0, frame->width, frame->height);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, frame->width, 0, frame->height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(0, 1, 0);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(160, 0);
  glVertex2f(160, 240);
  glVertex2f(0, 240);
  glEnd();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  unsigned char left[4] = {}, right[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(40, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
  glReadPixels(280, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(left[1], 255);
  EXPECT_EQ(right[0], 255);
  EXPECT_EQ(right[1], 0);
  EXPECT_NE(zent_gl_proc_address("glActiveTextureARB"), nullptr);
  EXPECT_EQ(zent_frame_end(window), 1);

  zent_gl_window_close(window);
  window = nullptr;
  std::string log = log_text();
  const char* lines[] = {"threaded: [", "Creating window\n", "Choosing pixel format\n", "Setting pixel format ",
                         "Creating OpenGL context\n", "Deleting OpenGL context\n", "Destroying window\n",
                         "Window shutdown complete\n"};
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << log;
    if (found != std::string::npos) at = found;
  }
  if (GetParam()) {
    EXPECT_NE(log.find("Starting message processing thread\n"), std::string::npos);
    EXPECT_NE(log.find("Message processing thread done\n"), std::string::npos);
  }
}

TEST_P(WindowTest, CarriesTheWindowClassTheDesktopKnows) {
  Xlib x;
  ASSERT_TRUE(x.loaded());
  open();
  SDL_SysWMinfo info = window_info(window);
  XClassHint hint = {};
  ASSERT_TRUE(x.get_class(info.info.x11.display, info.info.x11.window, &hint));
  EXPECT_STREQ(hint.res_class, "GameWindowClass");
  x.release(hint.res_name);
  x.release(hint.res_class);
}

TEST_P(WindowTest, ZeroSizeTakesTheDesktopSize) {
  int width, height;
  ASSERT_TRUE(zent_desktop_size(&width, &height));
  open(0, 0);
  EXPECT_EQ(window->client_width, width);
  EXPECT_EQ(window->client_height, height);
  ZentFrame* frame = zent_frame_begin(window);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, width);
  EXPECT_EQ(frame->height, height);
  zent_frame_end(window);
}

TEST_P(WindowTest, NoFrameWhileHiddenOrBusy) {
  Xlib x;
  ASSERT_TRUE(x.loaded());
  open();
  zent_window_set_busy(window, 1);
  EXPECT_EQ(zent_frame_begin(window), nullptr);
  zent_window_set_busy(window, 0);
  // Another program hides the window and shows it again, over a connection
  // of its own, as a window manager would; the window's own thread (the
  // message thread, or this one while it handles messages) sees it.
  SDL_SysWMinfo info = window_info(window);
  Display* other = x.open_display(nullptr);
  ASSERT_NE(other, nullptr);
  x.unmap(other, info.info.x11.window);
  x.sync(other, False);
  EXPECT_TRUE(wait_until([&] { return frame_refused(); }));
  x.map(other, info.info.x11.window);
  x.sync(other, False);
  ZentFrame* frame = frame_wait();
  x.close_display(other);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(zent_frame_end(window), 1);
}

// The fatal paths close the window from inside a frame. The window thread
// may be waiting for the window lock then (here for a mode switch); the
// close must come back all the same.
TEST_P(WindowTest, ClosesInTheMiddleOfAFrame) {
  open();
  ASSERT_NE(zent_frame_begin(window), nullptr);
  zent_set_video_mode(window, 400, 300, 0);
  SDL_Delay(100);
  alarm(60);  // a hang ends this program rather than the whole test run
  zent_gl_window_close(window);
  alarm(0);
  window = nullptr;
  EXPECT_NE(log_text().find("Window shutdown complete\n"), std::string::npos) << log_text();
}

TEST_P(WindowTest, CloseButtonAndSignalsAskToClose) {
  open();
  SDL_Event close = {};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(zent_window_handle(window)));
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  ZentEventCode code = 0;
  int pressed = 0;
  ASSERT_TRUE(next_event(&code, &pressed));
  EXPECT_EQ(code, 0xDEADu);
  EXPECT_EQ(pressed, 1);
  // A frame that runs no physics sub-step takes no events, yet asks whether
  // a close is queued: a signal reaches that question too, behind a key,
  // and every event stays queued for the sub-steps.
  for (int sig : {SIGINT, SIGTERM}) {
    zent_event_push_now(window, 0x101E, 1);
    EXPECT_FALSE(zent_close_pending(window));
    raise(sig);
    bool heard = false;
    for (int waited = 0; waited < 2000 && !heard; waited += 5, SDL_Delay(5)) heard = zent_close_pending(window);
    EXPECT_TRUE(heard) << sig;
    EXPECT_EQ(events_until_quiet(), (std::vector<std::pair<ZentEventCode, int>>{{0x101E, 1}, {0xDEAD, 1}})) << sig;
  }
  // The window stays until the game closes it.
  ZentFrame* frame = zent_frame_begin(window);
  ASSERT_NE(frame, nullptr);
  zent_frame_end(window);
}

TEST_P(WindowTest, InjectedKeysArriveAsEvents) {
  open();
  SDL_Event events[3] = {};
  events[0].type = SDL_KEYDOWN;
  events[0].key.keysym.scancode = SDL_SCANCODE_A;
  events[1].type = SDL_TEXTINPUT;
  strcpy(events[1].text.text, "a");
  events[2].type = SDL_KEYUP;
  events[2].key.keysym.scancode = SDL_SCANCODE_A;
  for (SDL_Event& event : events) {
    event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(zent_window_handle(window)));
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  std::vector<std::pair<ZentEventCode, int>> expected = {{0x101E, 1}, {97, 1}, {0x101E, 0}};
  EXPECT_EQ(events_until_quiet(), expected);
}

// Real key presses through the X server, sent to this window itself so
// that tests running side by side on one server cannot take them.
TEST_P(WindowTest, TypedKeysArriveAsEvents) {
  Xlib x;
  ASSERT_TRUE(x.loaded());
  open();
  SDL_SysWMinfo info = window_info(window);
  Display* display = info.info.x11.display;
  settle();
  events_until_quiet();
  struct Key {
    KeySym symbol;
    bool down;
  };
  const Key keys[] = {{XK_a, true}, {XK_a, false}, {XK_Return, true}, {XK_Return, false}};
  for (const Key& key : keys) {
    XEvent event = {};
    event.xkey.type = key.down ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = info.info.x11.window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = x.keycode_of(display, key.symbol);
    x.send(display, info.info.x11.window, True, key.down ? KeyPressMask : KeyReleaseMask, &event);
  }
  x.sync(display, False);
  std::vector<std::pair<ZentEventCode, int>> expected = {{0x101E, 1}, {97, 1}, {0x101E, 0},
                                                         {0x101C, 1}, {13, 1}, {0x101C, 0}};
  EXPECT_EQ(events_until_quiet(), expected);
}

TEST_P(WindowTest, VideoModeSwitchToAWindowOfTheGivenSize) {
  open();
  EXPECT_EQ(zent_set_video_mode(window, 640, 480, 0), 1);
  ZentFrame* frame = frame_wait(640, 480);
  ASSERT_NE(frame, nullptr) << log_text();
  zent_frame_end(window);
  SDL_Window* native = static_cast<SDL_Window*>(zent_window_handle(window));
  int width = 0, height = 0, x = -1, y = -1;
  EXPECT_TRUE(wait_until([&] {
    SDL_GetWindowPosition(native, &x, &y);
    return x == 0 && y == 0;
  })) << x << "," << y;
  SDL_GetWindowSize(native, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(window->fullscreen, 0);
}

TEST_P(WindowTest, FullscreenAtTheDesktopSizeAndBack) {
  int width, height;
  ASSERT_TRUE(zent_desktop_size(&width, &height));
  open(320, 240);
  zent_set_video_mode(window, 0, 0, 0x200);
  ZentFrame* frame = frame_wait(width, height);
  ASSERT_NE(frame, nullptr) << log_text();
  zent_frame_end(window);
  EXPECT_EQ(window->fullscreen, 1);
  EXPECT_EQ(window->fullscreen_width, width);
  EXPECT_EQ(window->fullscreen_height, height);
  zent_set_video_mode(window, 400, 300, 0);
  frame = frame_wait(400, 300);
  ASSERT_NE(frame, nullptr) << log_text();
  zent_frame_end(window);
  EXPECT_EQ(window->fullscreen, 0);
}

TEST_P(WindowTest, OpenedFullscreenTakesTheDesktopSize) {
  int width, height;
  ASSERT_TRUE(zent_desktop_size(&width, &height));
  open(0, 0, 32 | 0x200);
  EXPECT_EQ(window->gl->colour_bits, 24);  // 32 bits are asked for as 24
  EXPECT_EQ(window->fullscreen, 1);
  EXPECT_EQ(window->fullscreen_width, width);
  EXPECT_EQ(window->fullscreen_height, height);
  SDL_Window* native = static_cast<SDL_Window*>(zent_window_handle(window));
  EXPECT_TRUE(wait_until([&] { return (SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN) != 0; }));
  ZentFrame* frame = frame_wait(width, height);
  ASSERT_NE(frame, nullptr) << log_text();
  zent_frame_end(window);
}

// Another program taking the focus gets the desktop back; the game's
// fullscreen mode returns with the focus. The test plays the window thread,
// so only without the message thread; the focus itself stays real.
TEST_P(WindowTest, FullscreenGivesWayWhileAnotherProgramIsActive) {
  if (GetParam()) GTEST_SKIP() << "needs the window thread";
  open(0, 0, 24 | 0x200);
  SDL_Window* native = static_cast<SDL_Window*>(zent_window_handle(window));
  settle();
  zent_display_activation(window, 0);
  EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(window->fullscreen, 1);
  EXPECT_EQ(window->busy, 0);
  zent_display_activation(window, 1);
  EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(window->busy, 0);
}

TEST_P(WindowTest, NoDisplayGivesNullWithoutAHang) {
  EnvGuard display("DISPLAY", ":987");
  EXPECT_EQ(zent_gl_window_open("Velmora", 320, 240, 24, 0, 16, 0, 0), nullptr);
  EXPECT_NE(log_text().find("Can't register window class\n"), std::string::npos) << log_text();
}

INSTANTIATE_TEST_SUITE_P(Platform, WindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "Threaded" : "Unthreaded");
                         });

}  // namespace
