#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "platform/window.h"
#include "support/testing.h"

namespace {

// Pumps until SDL reports the window where it was asked to be (the X server
// answers the move asynchronously).
bool window_moved(ZentWindow* window, int left, int top) {
  for (int i = 0; i < 200; i++) {
    zent_pump_messages(window);
    int x = -1, y = -1;
    SDL_GetWindowPosition(window->native, &x, &y);
    if (x == left && y == top) return true;
    SDL_Delay(5);
  }
  return false;
}

// SDL's virtual joystick of two axes and three buttons, read also while the
// test's window is not the focus.
struct VirtualStick {
  int index = -1;
  SDL_Joystick* joystick = nullptr;
  VirtualStick() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 3, 0);
    if (index >= 0) joystick = SDL_JoystickOpen(index);
  }
  ~VirtualStick() {
    if (joystick) SDL_JoystickClose(joystick);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
};

// The mouse device is only there with "dinputsticksonly" off.
struct WindowDevicesTest : ::testing::Test {
  TempFolder folder;
  std::string log_path = folder.file("log.txt");
  EnvGuard logfile{"ZENT_LOGFILE", log_path.c_str()};
  EnvGuard options{"ZENT_OPTIONS", "[dinputsticksonly:off]"};
  ZentWindow* window = nullptr;
  void SetUp() override {
    zent_log_reset_for_test();
    zent_options_reset_for_test();
    zent_window_reset_for_test();
  }
  void TearDown() override {
    zent_window_close(window);
    zent_log_reset_for_test();
    zent_options_reset_for_test();
    zent_window_reset_for_test();
  }
  void open() {
    window = zent_window_open("Velmora", 320, 240, 24);
    ASSERT_NE(window, nullptr) << file_read_all(log_path);
  }
};

// The pointer is shared by everything on the test display, so both pointer
// devices are tried in one test, each reading retried a few times in case
// another test's window took the pointer's motion meanwhile.
TEST_F(WindowDevicesTest, CursorAxesFollowThePointerAlsoOutsideAndMouseAxesCountMotion) {
  ASSERT_NO_FATAL_FAILURE(open());
  const int left = 660, top = 480;  // away from the top-left corner, where other windows open
  SDL_SetWindowPosition(window->native, left, top);
  ASSERT_TRUE(window_moved(window, left, top));

  ZentAxis* x = zent_axis_open(window, "cursor-x");
  ZentAxis* y = zent_axis_open(window, "cursor-y");
  ASSERT_TRUE(x && y);
  struct Case {
    int x, y;  // relative to the window
  };
  const Case cases[] = {{30, 40}, {-10, 5}, {5, -60}, {-300, 250}};
  for (const Case& c : cases) {
    int read_x = 0, read_y = 0;
    for (int attempt = 0; attempt < 5 && !(read_x == c.x && read_y == c.y); attempt++) {
      SDL_WarpMouseGlobal(left + c.x, top + c.y);
      read_x = zent_axis_read(x);
      read_y = zent_axis_read(y);
    }
    EXPECT_EQ(read_x, c.x);
    EXPECT_EQ(read_y, c.y);
  }
  zent_axis_close(x);
  zent_axis_close(y);

  ZentAxis* motion = zent_axis_open(window, "mouse-x");
  ASSERT_NE(motion, nullptr);
  int moved = 0, after = -1;
  for (int attempt = 0; attempt < 5 && !(moved == 30 && after == 0); attempt++) {
    SDL_WarpMouseGlobal(left + 50, top + 50);
    SDL_Delay(20);
    zent_pump_messages(window);
    zent_axis_read(motion);  // whatever moved before
    SDL_WarpMouseGlobal(left + 80, top + 50);
    moved = 0;
    for (int i = 0; i < 100 && moved == 0; i++) {
      SDL_Delay(5);
      zent_pump_messages(window);
      moved = zent_axis_read(motion);
    }
    zent_pump_messages(window);
    after = zent_axis_read(motion);
  }
  EXPECT_EQ(moved, 30);
  EXPECT_EQ(after, 0) << "a relative axis counts again from each read";
  zent_axis_close(motion);
}

TEST_F(WindowDevicesTest, JoystickButtonsArriveAsEventsAndWindowAliasesResolve) {
  VirtualStick virtual_stick;
  ASSERT_NE(virtual_stick.joystick, nullptr) << SDL_GetError();
  int index = virtual_stick.index;
  SDL_Joystick* joystick = virtual_stick.joystick;
  ASSERT_NO_FATAL_FAILURE(open());
  std::string stick = "Joystick" + std::to_string(index + 1);
  ZentEventCode code = 0;
  ASSERT_TRUE(zent_key_code(window, &code, (stick + ".key[1]").c_str()));
  ZentInputDevice* device = zent_device_find(window, stick.c_str());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(code, device->id + 1u);
  EXPECT_STREQ(zent_key_name(window, code), (stick + " button 1").c_str());

  ZentEventCode got = 0;
  int pressed = -1;
  while (zent_next_event(window, &got, &pressed)) {
  }
  SDL_JoystickSetVirtualButton(joystick, 1, 1);
  ASSERT_TRUE(zent_next_event(window, &got, &pressed));
  EXPECT_EQ(got, code);
  EXPECT_EQ(pressed, 1);
  SDL_JoystickSetVirtualButton(joystick, 1, 0);
  ASSERT_TRUE(zent_next_event(window, &got, &pressed));
  EXPECT_EQ(got, code);
  EXPECT_EQ(pressed, 0);

  const struct {
    const char* name;
    ZentEventCode code;
  } aliases[] = {{"cursor-left", 0x2000}, {"cursor-middle", 0x2001}, {"cursor-right", 0x2002}};
  for (const auto& alias : aliases) {
    EXPECT_TRUE(zent_key_code(window, &code, alias.name)) << alias.name;
    EXPECT_EQ(code, alias.code) << alias.name;
  }

  zent_window_close(window);  // before the stick goes
  window = nullptr;
}

// With the message thread SDL reads the joystick every millisecond there:
// a change keeps the time it happened, however late the game looks.
TEST_F(WindowDevicesTest, WithTheMessageThreadAChangeKeepsTheTimeItHappened) {
  EnvGuard threaded{"ZENT_OPTIONS", "[threaded:on]"};
  VirtualStick virtual_stick;
  ASSERT_NE(virtual_stick.joystick, nullptr) << SDL_GetError();
  int index = virtual_stick.index;
  SDL_Joystick* joystick = virtual_stick.joystick;
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(window->threaded);
  std::string stick = "Joystick" + std::to_string(index + 1);
  ZentEventCode code = 0;
  ASSERT_TRUE(zent_key_code(window, &code, (stick + ".key[2]").c_str()));
  ZentAxis* x = zent_axis_open(window, (stick + ".axis[1]").c_str());
  ASSERT_NE(x, nullptr);
  ZentEventCode got = 0;
  int pressed = -1, seconds = 0, microseconds = 0;
  while (zent_next_event(window, &got, &pressed)) {
  }

  unsigned before = zent_time_ms();
  SDL_JoystickSetVirtualButton(joystick, 2, 1);
  SDL_JoystickSetVirtualAxis(joystick, 1, -20000);
  // SDL's joystick state changes under its lock together with the events
  // of the change: once the state shows, they are stamped.
  for (int waited = 0; waited < 5000 && !SDL_JoystickGetButton(joystick, 2); waited++) SDL_Delay(1);
  unsigned seen = zent_time_ms() + 1;  // SDL's clock joins ours to within a millisecond
  SDL_Delay(50);                       // the game looks later
  bool taken = false;
  for (int waited = 0; waited < 5000 && !taken; waited += 5) {
    taken = zent_next_event_timed(window, &got, &pressed, &seconds, &microseconds);
    if (!taken) SDL_Delay(5);
  }
  ASSERT_TRUE(taken);
  EXPECT_EQ(got, code);
  EXPECT_EQ(pressed, 1);
  unsigned stamp = static_cast<unsigned>(seconds) * 1000 + static_cast<unsigned>(microseconds) / 1000;
  EXPECT_GE(static_cast<int>(stamp - before), 0);
  EXPECT_LE(static_cast<int>(stamp - seen), 0) << "stamped when it happened, not when the game looked";
  unsigned just_before = before - 1;
  EXPECT_EQ(zent_axis_read_until(x, just_before / 1000, just_before % 1000 * 1000), 0);
  int moved = 0;
  for (int waited = 0; waited < 5000 && moved != -20000; waited += 5) {
    moved = zent_axis_read_until(x, seen / 1000, seen % 1000 * 1000);
    if (moved != -20000) SDL_Delay(5);
  }
  EXPECT_EQ(moved, -20000);

  zent_axis_close(x);
  zent_window_close(window);  // before the stick goes
  window = nullptr;
}

}  // namespace
