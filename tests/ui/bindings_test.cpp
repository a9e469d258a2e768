/*
 * Checks how a control binding is read from settings text, written back as a settings line and
 * turned into a value from 0 to 1 for a raw axis reading. The first three tests run tables of
 * cases, each on a KeyBinding of its own, so no case depends on another. The last one resets the
 * shared key_bindings table and checks it with the control table that points into it.
 */
#include "ui/bindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Gives a null name a visible form, so that an unbound key and an empty name compare as different.
std::string text(const char* s) { return s ? s : "(none)"; }

TEST(BindingTest, ParsesKeysAxesAndMalformedRanges) {
  struct Case {
    const char* text;
    const char* key;   // null: none
    const char* axis;  // null: none
    float low, high;
  } cases[] = {
      {"(k)x", "x", nullptr, 0, 1},
      {"x", "x", nullptr, 0, 1},
      {"  \t(k)right ctrl", "right ctrl", nullptr, 0, 1},
      {"(-1,0)Mouse.axis[1]", nullptr, "Mouse.axis[1]", -1, 0},
      {"(0.0625,0.9375)Joystick1.axis[2]", nullptr, "Joystick1.axis[2]", 0.0625f, 0.9375f},
      {"(abc)x", "(abc)x", nullptr, 0, 1},
      {"(1)x", "(1)x", nullptr, 0, 1},
      {"(1,2", "(1,2", nullptr, 0, 1},
      {"(nan,1)Mouse.axis[0]", "(nan,1)Mouse.axis[0]", nullptr, 0, 1},
      {"(0,inf)Mouse.axis[0]", "(0,inf)Mouse.axis[0]", nullptr, 0, 1},
      {"", "", nullptr, 0, 1},
      {"(k)", "", nullptr, 0, 1},
  };
  for (const Case& c : cases) {
    // Every field starts with a stale value, so the checks show that parsing replaces the key,
    // axis, code and range together. A malformed range is no error: the whole text becomes the key
    // name and the range goes back to 0..1.
    KeyBinding b = {"Test", "old", 77, "old axis", nullptr, 5, 6, {-1, -1, -1, -1}};
    EXPECT_EQ(binding_parse(&b, c.text), 1);
    EXPECT_EQ(text(b.key_name), text(c.key)) << c.text;
    EXPECT_EQ(text(b.axis_description), text(c.axis)) << c.text;
    EXPECT_EQ(b.key_code, 0u) << c.text;
    EXPECT_FLOAT_EQ(b.range_min, c.low) << c.text;
    EXPECT_FLOAT_EQ(b.range_max, c.high) << c.text;
  }
}

TEST(BindingTest, WritesTheSettingsLine) {
  struct Case {
    const char* parsed;  // null: unbound
    const char* line;    // "": no line
  } cases[] = {
      {"(k)x", "throttle_key=(k)x\n"},
      {"x", "throttle_key=(k)x\n"},
      {"(-1,0)Mouse.axis[1]", "throttle_key=(-1.000000,0.000000)Mouse.axis[1]\n"},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    KeyBinding b = {"Throttle", nullptr, 0, nullptr, nullptr, 0, 1, {-1, -1, -1, -1}};
    if (c.parsed) binding_parse(&b, c.parsed);
    char line[256] = "";
    int written = binding_format(&b, "throttle_key", line, sizeof line);
    EXPECT_EQ(written, c.line[0] != 0) << c.line;
    // The buffer counts only when the answer says that a line was written; an unbound control
    // writes none.
    EXPECT_EQ(std::string(written ? line : ""), c.line);
  }
}

TEST(BindingTest, AxisReadingsThroughTheRange) {
  struct Case {
    float low, high;
    int reading;
    float value;
  } cases[] = {
      {0, 1, 0, 0},           {0, 1, 32767, 32767.0f / 32768}, {0, 1, -20000, 0},
      {1, 0, 0, 1},           {1, 0, 32767, 1.0f / 32768},     {-1, 0, -32768, 0},
      {-1, 0, -16384, 0.5f},  {-1, 0, 16384, 1},               {0.5f, 0.5f, 16384, 1},
      {0.5f, 0.5f, 16383, 0}, {1.0f / 16, 15.0f / 16, 2048, 0},
  };
  for (const Case& c : cases) {
    KeyBinding b = {"Axis", nullptr, 0, "a", nullptr, c.low, c.high, {-1, -1, -1, -1}};
    // The reading is divided by 32768, then placed between low and high and clamped. For the range
    // -1..0, -16384 is -0.5 and gives 0.5; a range of 1..0 runs backwards. A range of no width
    // acts as a switch: 16384 is exactly 0.5 and gives 1, 16383 gives 0.
    float v = binding_axis_value(&b, c.reading);
    EXPECT_FALSE(std::isnan(v));
    EXPECT_FLOAT_EQ(v, c.value) << c.low << ".." << c.high << " at " << c.reading;
  }
}

TEST(BindingTest, TheDefaultsAndTheControlTable) {
  bindings_reset_defaults();
  EXPECT_STREQ(key_bindings[BINDING_THROTTLE].key_name, "x");
  EXPECT_STREQ(key_bindings[BINDING_DAB].caption, "Sit/Dab");
  EXPECT_STREQ(key_bindings[BINDING_DAB].key_name, "right ctrl");
  EXPECT_STREQ(key_bindings[BINDING_SCREENSHOT].key_name, "s");
  EXPECT_STREQ(BINDING_SETTING_KEYS[BINDING_PREVIOUS], "prev_key");
  int count = 0;
  // The table ends at an entry with a null binding, which ANALOG_CONTROL_COUNT leaves out.
  for (const AnalogControl* c = ANALOG_CONTROLS; c->binding; c++) count++;
  EXPECT_EQ(count, ANALOG_CONTROL_COUNT);
  EXPECT_EQ(ANALOG_CONTROLS[1].binding, &key_bindings[BINDING_RIGHT]);
  EXPECT_FLOAT_EQ(ANALOG_CONTROLS[1].scale, -1);
  EXPECT_EQ(ANALOG_CONTROLS[10].slot, CONTROL_LEAN);
  EXPECT_FLOAT_EQ(ANALOG_CONTROLS[10].scale, -1);
}

}  // namespace
