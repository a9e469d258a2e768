// Customize Controls: the binding rows and the start of learning, with a
// virtual joystick standing in for a device.
#include "ui/controls_menu.h"

#include <SDL.h>

#include "platform/devices.h"
#include "platform/mutex.h"
#include "platform/window.h"
#include "ui/menu_fixture.h"

namespace {

struct ControlsMenuTest : MenuTest {
  void TearDown() override {
    // Learning is stopped while main_loop.window is still set, and before a derived fixture closes
    // its devices.
    controls_learn_stop();
    bindings_reset_defaults();
    main_loop.window = nullptr;
    MenuTest::TearDown();
  }
  static std::string value(const KeyBinding& b) {
    // Larger than 1023, so the cut checked below is binding_value_text's own bound and not the
    // size of this buffer.
    char text[1100];
    binding_value_text(&b, text, sizeof text);
    return text;
  }
};

TEST_F(ControlsMenuTest, BindingRowsShowTheKeyTheAxisWithItsDirectionOrNone) {
  // A copy, so the changes below leave the real binding table alone.
  KeyBinding b = key_bindings[BINDING_THROTTLE];
  EXPECT_EQ(value(b), "x");
  b.key_name = nullptr;
  b.axis_description = "Joystick1.axis[1]";
  // The sign of range_max picks the word: 15/16 and 0 read as positive, -15/16 as negative. A
  // range_min of -1 does not make it negative.
  b.range_min = 1.0f / 16, b.range_max = 15.0f / 16;
  EXPECT_EQ(value(b), "Joystick1.axis[1] (Positive)");
  b.range_min = -1, b.range_max = 0;
  EXPECT_EQ(value(b), "Joystick1.axis[1] (Positive)") << "a maximum of 0 is positive";
  b.range_min = -1.0f / 16, b.range_max = -15.0f / 16;
  EXPECT_EQ(value(b), "Joystick1.axis[1] (Negative)");
  b.axis_description = nullptr;
  EXPECT_EQ(value(b), "None");
  std::string long_name(2000, 'k');
  b.key_name = long_name.c_str();
  EXPECT_EQ(value(b).size(), 1023u) << "written with a bound";
  // The row being learned is known by the binding's address, so it must point at b itself. The
  // prompt then comes before the key name.
  control_learning.binding = &b;
  EXPECT_EQ(value(b), "<<PRESS A KEY>>");
  // b is local, so the shared state must not keep pointing at it.
  control_learning.binding = nullptr;

  // Drawn: the caption box, the value box beside it, the row's rectangle kept.
  at(MENU_CONTROLS, 4);
  GuiRecording rec;
  menu_draw();
  // The recorded text has no blanks between its pieces: the caption "Left" is followed directly by
  // its key, "left".
  EXPECT_NE(rec.text().find("Leftleft"), std::string::npos);
  EXPECT_NE(rec.text().find("Screenshots"), std::string::npos) << rec.text();
  EXPECT_GT(key_bindings[BINDING_LEFT].rect.x1, key_bindings[BINDING_LEFT].rect.x0);
  EXPECT_LT(key_bindings[BINDING_FRONT_BRAKE].rect.y1, key_bindings[BINDING_REAR_BRAKE].rect.y1);
}

TEST_F(ControlsMenuTest, EnterOrAClickInsideTheRowStartsLearningItsBinding) {
  at(MENU_CONTROLS, 2);
  press(KEY_RIGHT);
  EXPECT_EQ(control_learning.binding, nullptr) << "other keys do nothing";
  press(KEY_ENTER);
  EXPECT_EQ(control_learning.binding, &key_bindings[BINDING_FRONT_BRAKE]);
  EXPECT_EQ(control_learning.axes, nullptr) << "no window, no axes";
  controls_learn_stop();
  // Drawing stores each row's rectangle, which the clicks below are tested against.
  draw();
  const ScreenRect& r = key_bindings[BINDING_REAR_BRAKE].rect;
  at(MENU_CONTROLS, 3);
  // The right edge x1 lies outside the row, and x1 - 1 is the last position that counts as inside.
  pointer_x = r.x1, pointer_y = (r.y0 + r.y1) / 2;
  press(KEY_CLICK);
  EXPECT_EQ(control_learning.binding, nullptr) << "on the edge";
  pointer_x = r.x1 - 1;
  press(KEY_CLICK);
  EXPECT_EQ(control_learning.binding, &key_bindings[BINDING_REAR_BRAKE]);
  GuiRecording rec;
  menu_draw();
  EXPECT_NE(rec.text().find("RearBrake<<PRESSAKEY>>"), std::string::npos);
}

// The game devices over SDL: no display needed.
struct LearningTest : ControlsMenuTest {
  ZentWindow window{};
  int index = -1;
  SDL_Joystick* stick = nullptr;
  void SetUp() override {
    ControlsMenuTest::SetUp();
    window.input_lock = zent_mutex_create();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // A virtual controller with two axes, two buttons and no hats.
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    zent_devices_open(&window);
    main_loop.window = &window;
  }
  void TearDown() override {
    // The base class goes first: it stops learning, which closes the axes, before the devices, the
    // lock and the joystick under them go away.
    ControlsMenuTest::TearDown();
    zent_devices_close(&window);
    zent_mutex_close(window.input_lock);
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  // Device names count from 1 and SDL's indices from 0, so index 0 is "Joystick1".
  ZentInputDevice* device() { return zent_device_find(&window, ("Joystick" + std::to_string(index + 1)).c_str()); }
};

TEST_F(LearningTest, AnAxisHeldOffCentreIsNotWatchedAndARestartClosesTheFirstLearning) {
  SDL_JoystickSetVirtualAxis(stick, 0, 0);
  SDL_JoystickSetVirtualAxis(stick, 1, 30000);  // held over
  // Values set on a virtual joystick take effect at the next update, so this must come before
  // learning starts.
  SDL_JoystickUpdate();
  controls_learn_start(&key_bindings[BINDING_LEFT]);
  const char** names = control_learning.axis_names;
  ASSERT_NE(names, nullptr);
  ASSERT_NE(control_learning.axes, nullptr);
  int watched = 0, ignored = 0;
  // The names end with a null pointer, and axes runs parallel to them: a null entry there is an
  // axis not being watched.
  for (int i = 0; names[i]; i++) {
    std::string n = names[i];
    if (n.find(" axis 0") != std::string::npos) watched += control_learning.axes[i] != nullptr;
    if (n.find(" axis 1") != std::string::npos) ignored += control_learning.axes[i] == nullptr;
  }
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(ignored, 1);
  ASSERT_NE(device(), nullptr);
  EXPECT_EQ(device()->reference_count, 1) << "only the centred axis stays open";
  // Learning another binding first stops this one: its axes closed, nothing leaked.
  SDL_JoystickSetVirtualAxis(stick, 1, 0);
  SDL_JoystickUpdate();
  controls_learn_start(&key_bindings[BINDING_RIGHT]);
  EXPECT_EQ(control_learning.binding, &key_bindings[BINDING_RIGHT]);
  // Each open axis holds one reference. Had the first learning's axis stayed open, the count would
  // be 3.
  EXPECT_EQ(device()->reference_count, 2) << "both axes centred now, the first learning's one closed";
  controls_learn_stop();
  EXPECT_EQ(device()->reference_count, 0);
  EXPECT_EQ(control_learning.axes, nullptr);
  EXPECT_EQ(control_learning.binding, nullptr);
}

}  // namespace
