/*
 * Tests the input device layer twice over: first with hand-built device records whose operations
 * only count calls, then with the SDL devices driven through a virtual joystick. Devices hang on
 * the list of a bare window record, are found there by name, and are read through axis handles or,
 * for buttons, through the window's event ring. A device must be on the list before a name can
 * reach it, and its buttons must be watched before a poll turns their changes into events. Log and
 * options are process-wide state, so the SDL fixture resets them around each test.
 */
#include "platform/devices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "platform/mutex.h"
#include "platform/window.h"
#include "support/testing.h"

namespace {

// A window record that was never opened: enough for the device list and the
// event ring.
struct BareWindow {
  // Zeroed, so each test starts with an empty device list.
  ZentWindow window{};
  BareWindow() { window.input_lock = zent_mutex_create(); }
  // Closes whatever is still listed, so a test whose records die before the window must empty the
  // list itself.
  ~BareWindow() {
    zent_devices_close(&window);
    zent_mutex_close(window.input_lock);
  }
};

// The expected ids follow from summing the name's signed bytes with weights 1 and 256 in turn,
// modulo 0x8000, and placing the result in the upper half. Three bytes of 0x80 give -128 - 32768 -
// 128 = -33024, which is 0x7F00 modulo 0x8000, hence 0x7F000000.
TEST(DeviceId, StaysInBits16To30AndSkipsZeroAndTakenIds) {
  BareWindow bare;
  ZentWindow* window = &bare.window;
  struct Case {
    const char* name;
    int id;
  };
  const Case cases[] = {
      {"A", 0x410000},
      {"AB", (0x41 + 256 * 0x42) % 0x8000 * 0x10000},
      {"\xff", 0x7FFF0000},  // a negative sum wraps to the top id, not into bit 31
      {"\x80\x80\x80", 0x7F000000},
      {"", 0x10000},         // id 0 is never given
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zent_device_id(window, c.name), c.id) << std::hex << c.id;
  }

  // Names with the same sums take the next free ids, wrapping past 0.
  ZentInputDevice taken[3]{};
  const char* names[] = {"abcd", "cbad", "\xff"};
  // No device is listed yet, so "abcd" and "cbad" get the same id: swapping the first and third
  // letters leaves both weighted sums alone.
  for (int i = 0; i < 3; i++) {
    taken[i].name = names[i];
    taken[i].id = zent_device_id(window, names[i]);
  }
  ASSERT_EQ(taken[0].id, taken[1].id);
  window->devices = &taken[0];
  EXPECT_EQ(zent_device_id(window, "cbad"), taken[0].id + 0x10000);
  // Links the holder of 0x7FFF0000 into the list. The next id up would be 0, which is skipped, so
  // the search ends at 0x10000.
  taken[0].next = &taken[2];
  EXPECT_EQ(zent_device_id(window, "\xff"), 0x10000);
  // The records are locals that die before the window, whose destructor would otherwise walk them.
  window->devices = nullptr;
}

// The full length is 63 characters here. A suffix takes its room from the end of the name: 40 + 23
// characters become 40 + 21 plus "#2". Duplicates are judged after blanks and stops are gone, so
// "GamePad1" collides with "Game Pad 1." and becomes the third.
TEST(DeviceName, BlanksAndStopsGoDuplicatesGetSuffixesLongNamesAreCut) {
  BareWindow bare;
  ZentWindow* window = &bare.window;
  std::vector<ZentInputDevice> devices(8);
  std::vector<std::string> kept;
  // The devices keep pointers into these strings. Growing the vector would move short strings
  // along with their characters, so the room for all of them is taken beforehand.
  kept.reserve(8);
  struct Case {
    std::string reported;
    std::string name;
  };
  const Case cases[] = {
      {"Game Pad 1.", "GamePad1"},
      {"Game Pad 1.", "GamePad1#2"},
      {"GamePad1", "GamePad1#3"},
      {"Joystick 1", "Joystick1"},
      {std::string(40, 'x') + " . " + std::string(40, 'y'), std::string(40, 'x') + std::string(23, 'y')},
      {std::string(40, 'x') + std::string(40, 'y'), std::string(40, 'x') + std::string(21, 'y') + "#2"},
  };
  int i = 0;
  for (const Case& c : cases) {
    char name[ZENT_DEVICE_NAME_MAX + 1];
    zent_device_name_make(window, c.reported.c_str(), name);
    EXPECT_EQ(std::string(name), c.name);
    kept.push_back(name);
    devices[i].name = kept.back().c_str();
    // Ids are set by hand, distinct and not zero, since only names matter here.
    devices[i].id = 0x10000 * (i + 1);
    // Each named device joins the list before the next case, which is how later cases meet a
    // duplicate.
    zent_device_add(window, &devices[i]);
    i++;
  }
  window->devices = nullptr;
}

// A device of the test that counts what the layer asks of it.
struct FakeAxes {
  // Must stay the first member: the operations receive a pointer to it and cast that back to the
  // whole record.
  ZentInputDevice device;
  // The counters start at zero in the fixture; open_result is what the fake open returns, 0
  // meaning failure.
  int opens, closes, polls, open_result;
};

FakeAxes* fake(ZentInputDevice* device) { return reinterpret_cast<FakeAxes*>(device); }
int fake_watch(ZentInputDevice*) { return 1; }
int fake_open(ZentInputDevice* device) {
  fake(device)->opens++;
  return fake(device)->open_result;
}
void fake_close(ZentInputDevice* device) { fake(device)->closes++; }
// The offset of 100 makes a reading name its axis: 101 can only come from index 1, and no reading
// looks like a resting 0.
int fake_read(ZentInputDevice*, int index) { return 100 + index; }
void fake_poll(ZentInputDevice* device) { fake(device)->polls++; }
// Frees nothing because the records are members of the fixture, not heap blocks.
void fake_free(ZentInputDevice*) {}

const ZentDeviceOps FAKE_AXIS_OPS = {fake_watch, fake_open, fake_close, fake_read, fake_poll, fake_free, nullptr};

// Puts two fake devices with different axis counts on one window. They share the operations but
// count separately, so a call that reaches the wrong device shows up.
struct AxisTest : ::testing::Test {
  BareWindow bare;
  ZentWindow* window = &bare.window;
  FakeAxes stick{};
  FakeAxes pad{};
  void SetUp() override {
    add(&stick, "Stick", 2);
    add(&pad, "Pad", 1);
  }
  // Asks for the id before listing the device, so the search sees only the devices added earlier.
  // Opening succeeds unless a test sets open_result to 0.
  void add(FakeAxes* device, const char* name, int axes) {
    device->device.name = name;
    device->device.id = zent_device_id(window, name);
    device->device.axis_count = axes;
    device->device.ops = &FAKE_AXIS_OPS;
    device->open_result = 1;
    zent_device_add(window, &device->device);
  }
};

// An axis can be named as "Stick.axis[1]", as "Stick axis 1" or through an alias. The device name
// must match in case, and the index must be from 0 to axis_count - 1, so index 2 is refused on a
// stick with two axes.
TEST_F(AxisTest, NamesAreReadInBothFormsAndChecked) {
  zent_alias("test-stick-y", "Stick.axis[1]");
  struct Case {
    const char* name;
    FakeAxes* device;  // null: refused
    int index;
  };
  const Case cases[] = {
      {"Stick.axis[0]", &stick, 0}, {"Stick.axis[1]", &stick, 1}, {"Stick axis 1", &stick, 1},
      {"Pad.axis[0]", &pad, 0},     {"test-stick-y", &stick, 1},  {"Stick.axis[2]", nullptr, 0},
      {"Stick.axis[-1]", nullptr, 0}, {"Stick axis -1", nullptr, 0}, {"Stick.axis[]", nullptr, 0},
      {"stick.axis[0]", nullptr, 0}, {"Wheel.axis[0]", nullptr, 0}, {"Stick", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const Case& c : cases) {
    ZentAxis* axis = zent_axis_open(window, c.name);
    EXPECT_EQ(axis != nullptr, c.device != nullptr) << c.name;
    if (!axis) continue;
    EXPECT_EQ(axis->device, &c.device->device) << c.name;
    EXPECT_EQ(zent_axis_read(axis), 100 + c.index) << c.name;
    zent_axis_close(axis);
  }
  // Each handle was closed before the next name was tried, so opens and closes pair up, and the
  // refused names left no reference behind.
  EXPECT_EQ(stick.opens, stick.closes);
  EXPECT_EQ(stick.device.reference_count, 0);
}

// References count handles, not distinct axes: two handles on axis 0 make a count of 2 but open
// the device once. The first close brings it to 1 and leaves the device open; the second brings it
// to 0 and closes it.
TEST_F(AxisTest, DeviceOpensOnFirstAxisAndClosesWithLast) {
  ZentAxis* first = zent_axis_open(window, "Stick.axis[0]");
  ZentAxis* second = zent_axis_open(window, "Stick.axis[0]");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(stick.opens, 1);
  EXPECT_EQ(stick.device.reference_count, 2);
  zent_axis_close(first);
  EXPECT_EQ(stick.closes, 0);
  zent_axis_close(second);
  EXPECT_EQ(stick.closes, 1);
  EXPECT_EQ(stick.device.reference_count, 0);

  // A failed open must give its reference back, or a later handle would find the count above 0 and
  // take the device for open.
  pad.open_result = 0;
  EXPECT_EQ(zent_axis_open(window, "Pad.axis[0]"), nullptr);
  EXPECT_EQ(pad.device.reference_count, 0);
  zent_axis_close(nullptr);
}

TEST_F(AxisTest, OnlyWatchedDevicesArePolledAndClosingAllClosesOpenOnes) {
  pad.device.buttons_watched = 1;
  zent_poll_devices(window->devices);
  EXPECT_EQ(pad.polls, 1);
  EXPECT_EQ(stick.polls, 0);

  // Only the stick has been opened, so only its close may be counted when the whole list goes.
  ZentAxis* axis = zent_axis_open(window, "Stick.axis[1]");
  ASSERT_NE(axis, nullptr);
  zent_devices_close(window);
  EXPECT_EQ(stick.closes, 1);
  EXPECT_EQ(pad.closes, 0);
  EXPECT_EQ(window->devices, nullptr);
  // Closing the devices leaves the handle allocated. It is freed directly because its device has
  // already been closed and taken off the list.
  free(axis);
}

// The game devices over SDL, with a virtual joystick standing in for a real
// one; no display is needed.
struct SdlDevicesTest : ::testing::Test {
  TempFolder folder;
  // The order of these members matters: the path needs the folder, and the guard needs the path.
  std::string log_path = folder.file("log.txt");
  EnvGuard logfile{"ZENT_LOGFILE", log_path.c_str()};
  EnvGuard options{"ZENT_OPTIONS", nullptr};
  BareWindow bare;
  ZentWindow* window = &bare.window;
  int joystick_index = -1;
  SDL_Joystick* joystick = nullptr;

  // The resets come after the guards have set the environment, so that log and options start from
  // the test's values.
  void SetUp() override {
    zent_log_reset_for_test();
    zent_options_reset_for_test();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // Two axes, four buttons and no hats; the result is a device index, negative on failure.
    joystick_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(joystick_index, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(joystick_index);
    ASSERT_NE(joystick, nullptr);
  }
  // The layer lets go of its devices before the joystick is closed and detached and SDL's
  // subsystem ends. The window's destructor closes the devices once more, by then on an empty
  // list.
  void TearDown() override {
    zent_devices_close(window);
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(joystick_index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    zent_log_reset_for_test();
    zent_options_reset_for_test();
  }
  // Names count from 1 while SDL's indices count from 0: index 0 is "Joystick1".
  std::string stick_name() const { return "Joystick" + std::to_string(joystick_index + 1); }
  // Closes the log before reading the file, so call it once the test has logged all it wants to
  // check.
  std::string log_text() {
    zent_log_close();
    return file_read_all(log_path);
  }
};

TEST_F(SdlDevicesTest, JoysticksAreNamedInOrderWithTheirAbsoluteAxesListed) {
  zent_devices_open(window);
  ASSERT_NE(window->devices, nullptr);
  EXPECT_STREQ(window->devices->name, "cursor") << "the cursor device heads the list";
  ZentInputDevice* stick = zent_device_find(window, stick_name().c_str());
  ASSERT_NE(stick, nullptr);
  EXPECT_EQ(stick->axis_count, 2);
  EXPECT_EQ(stick->button_count, 4);

  std::vector<std::string> names;
  // The list of names ends with a null pointer.
  for (const char** name = zent_axis_names(window); *name; name++) names.push_back(*name);
  std::string axis0 = stick_name() + " axis 0", axis1 = stick_name() + " axis 1";
  EXPECT_NE(std::find(names.begin(), names.end(), axis0), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), axis1), names.end());
  EXPECT_EQ(zent_device_find(window, "Mouse"), nullptr) << "sticks only by default";

  std::string log = log_text();
  EXPECT_NE(log.find("DirectInput roll call...\n"), std::string::npos);
  EXPECT_NE(log.find("2 axes, 4 keys\n"), std::string::npos);
  EXPECT_NE(log.find("Adding axis \"" + axis1 + "\"\n"), std::string::npos);
  EXPECT_NE(log.find("End of DirectInput roll call\n"), std::string::npos);
}

TEST_F(SdlDevicesTest, AxesReadTheStickAndWatchedButtonsArriveAsEvents) {
  zent_devices_open(window);
  ZentInputDevice* stick = zent_device_find(window, stick_name().c_str());
  ASSERT_NE(stick, nullptr);
  ZentAxis* x = zent_axis_open(window, (stick_name() + ".axis[0]").c_str());
  ZentAxis* y = zent_axis_open(window, (stick_name() + " axis 1").c_str());
  ASSERT_TRUE(x && y);
  SDL_JoystickSetVirtualAxis(joystick, 0, -32768);
  SDL_JoystickSetVirtualAxis(joystick, 1, 1234);
  // SDL's range has one more step below zero than above. The lowest value reads as -0x7FFF so both
  // ends are equally far from 0; other values, such as 1234, pass unscaled.
  EXPECT_EQ(zent_axis_read(x), -0x7FFF);
  EXPECT_EQ(zent_axis_read(y), 1234);
  SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
  EXPECT_EQ(zent_axis_read(x), 0x7FFF);
  zent_axis_close(x);
  zent_axis_close(y);

  ZentEventCode code = 0;
  // Looking up a key's code also starts watching the device's buttons. The code is the device id
  // plus the button number, which fits below the id's lowest bit.
  ASSERT_TRUE(zent_key_code(window, &code, (stick_name() + ".key[2]").c_str()));
  EXPECT_EQ(code, stick->id + 2u);
  EXPECT_EQ(stick->buttons_watched, 1);

  struct Step {
    int button;
    int down;
    int events;  // 0 or 1 expected from the poll
  };
  // Only a change makes an event, so repeating button 2 down gives none. Button 3 was never looked
  // up by name, yet it reports too, because watching covers the whole device.
  const Step steps[] = {{2, 1, 1}, {2, 1, 0}, {2, 0, 1}, {3, 1, 1}};
  for (const Step& step : steps) {
    SDL_JoystickSetVirtualButton(joystick, step.button, step.down);
    zent_poll_devices(window->devices);
    ZentEventCode got = 0;
    int pressed = -1, seconds, microseconds;
    int taken = zent_event_ring_pop(&window->events, &got, &pressed, &seconds, &microseconds);
    EXPECT_EQ(taken, step.events) << step.button << " " << step.down;
    if (taken) {
      EXPECT_EQ(got, stick->id + step.button);
      EXPECT_EQ(pressed, step.down);
      EXPECT_EQ(got & 0x80000000u, 0u);
    }
  }
}

// What SDL saw at one time reaches the game later: a button change keeps
// SDL's time on the zent_time_ms clock, and an axis read for an instant
// before a move still gives the value from before it.
TEST_F(SdlDevicesTest, ChangesKeepTheTimeSdlSawThem) {
  zent_devices_open(window);
  ZentInputDevice* stick = zent_device_find(window, stick_name().c_str());
  ASSERT_NE(stick, nullptr);
  ZentEventCode code = 0;
  // Looked up before the press, since the buttons must be watched for it to become an event.
  ASSERT_TRUE(zent_key_code(window, &code, (stick_name() + ".key[1]").c_str()));
  ZentAxis* x = zent_axis_open(window, (stick_name() + ".axis[0]").c_str());
  ASSERT_NE(x, nullptr);
  // Splits milliseconds into seconds and microseconds: 12345 becomes 12 and 345000.
  auto read_at = [&](unsigned ms) { return zent_axis_read_until(x, ms / 1000, ms % 1000 * 1000); };

  unsigned before = zent_time_ms();
  // Keeps the change clearly later than the first instant, beyond the rounding between the two
  // clocks.
  SDL_Delay(5);
  SDL_JoystickSetVirtualButton(joystick, 1, 1);
  SDL_JoystickSetVirtualAxis(joystick, 0, 20000);
  SDL_JoystickUpdate();  // SDL sees the changes now
  // SDL's clock joins ours to within a millisecond.
  unsigned seen = zent_time_ms() + 1;
  SDL_Delay(60);  // and the game looks later

  EXPECT_EQ(read_at(before), 0) << "the instant before the move";
  EXPECT_EQ(read_at(seen), 20000);
  ZentEventCode got = 0;
  int pressed = -1, seconds = 0, microseconds = 0;
  // No poll comes before this: the button event is already in the ring by the time the axis has
  // been read.
  ASSERT_TRUE(zent_event_ring_pop(&window->events, &got, &pressed, &seconds, &microseconds));
  EXPECT_EQ(got, code);
  EXPECT_EQ(pressed, 1);
  unsigned stamp = static_cast<unsigned>(seconds) * 1000 + static_cast<unsigned>(microseconds) / 1000;
  // The difference is taken unsigned and then viewed as signed, so the order holds even if the
  // millisecond clock wraps between the two times.
  EXPECT_GE(static_cast<int>(stamp - before), 0);
  EXPECT_LE(static_cast<int>(stamp - seen), 0) << "stamped when SDL saw it, not when the game looked";

  // A later move waits for a read whose instant has passed it; a read of
  // now takes it at once.
  SDL_JoystickSetVirtualAxis(joystick, 0, -32768);
  SDL_Delay(5);
  SDL_JoystickUpdate();
  EXPECT_EQ(read_at(seen), 20000);
  EXPECT_EQ(zent_axis_read(x), -0x7FFF);
  EXPECT_EQ(read_at(seen), -0x7FFF) << "what was read stays read";
  // Axis moves make no events, and the one button event was taken above.
  EXPECT_FALSE(zent_event_ring_pop(&window->events, &got, &pressed, &seconds, &microseconds));
  zent_axis_close(x);
}

// Joysticks that move faster than the game reads keep their newest moves;
// the oldest act early instead.
TEST_F(SdlDevicesTest, AFullStoreOfMovesLetsTheOldestActEarly) {
  zent_devices_open(window);
  ZentAxis* x = zent_axis_open(window, (stick_name() + ".axis[0]").c_str());
  ZentAxis* y = zent_axis_open(window, (stick_name() + ".axis[1]").c_str());
  ASSERT_TRUE(x && y);
  unsigned before = zent_time_ms();
  SDL_Delay(5);  // every move stamped after that instant
  // Each move carries its own number as its value, so a reading tells how far the moves were
  // folded in. With the move of axis 1 below, 11 more are made than the store holds; without
  // repeats, the early reading is 11.
  for (int i = 1; i <= ZENT_AXIS_MOVES + 10; i++) {
    SDL_JoystickSetVirtualAxis(joystick, 0, i);
    SDL_JoystickUpdate();
  }
  SDL_JoystickSetVirtualAxis(joystick, 1, 500);
  SDL_JoystickUpdate();
  // SDL may report a stick's first value twice: the count of moves folded
  // in early is not exact, only that the oldest went.
  int early = zent_axis_read_until(x, before / 1000, before % 1000 * 1000);
  EXPECT_GT(early, 0);
  EXPECT_LE(early, 20);
  // Checked before the reads of the present, which take waiting moves out of the store.
  EXPECT_EQ(x->device->move_count, ZENT_AXIS_MOVES);
  EXPECT_EQ(zent_axis_read(y), 500) << "the newest move was kept";
  EXPECT_EQ(zent_axis_read(x), ZENT_AXIS_MOVES + 10);
  zent_axis_close(x);
  zent_axis_close(y);
}

TEST_F(SdlDevicesTest, OptionsTurnDevicesOffOrAddTheMouse) {
  {
    EnvGuard set("ZENT_OPTIONS", "[dinput:off]");
    // Options are reset after the variable changes, so the devices opened next follow the new
    // setting.
    zent_options_reset_for_test();
    zent_devices_open(window);
    ASSERT_NE(window->devices, nullptr);
    EXPECT_STREQ(window->devices->name, "cursor");
    EXPECT_EQ(window->devices->next, nullptr);
    EXPECT_EQ(zent_axis_names(window)[0], nullptr);
    // The list must be emptied before devices are opened again under other options.
    zent_devices_close(window);
  }
  {
    EnvGuard set("ZENT_OPTIONS", "[dinputsticksonly:off]");
    zent_options_reset_for_test();
    zent_devices_open(window);
    ZentInputDevice* mouse = zent_device_find(window, "Mouse");
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->relative, 1);
    EXPECT_EQ(mouse->axis_count, 2);
    for (const char** name = zent_axis_names(window); *name; name++)
      EXPECT_NE(strncmp(*name, "Mouse", 5), 0) << "relative axes are not listed: " << *name;
    // A relative axis is left out of the names but can still be opened by name.
    ZentAxis* axis = zent_axis_open(window, "Mouse.axis[0]");
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(zent_axis_read(axis), 0);
    zent_axis_close(axis);
  }
  // Read last because log_text closes the log; the line it seeks comes from the first block.
  EXPECT_NE(log_text().find("DirectInput disabled\n"), std::string::npos);
}

}  // namespace
