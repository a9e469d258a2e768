// Widgets answering keys, typing and the mouse.
#include "ui/widget_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ui/bindings.h"

namespace {

// Feeds key codes and pointer positions to buttons, choices, sliders and text fields, and checks
// the value, selection or text that results. The codes for special keys are made up here and lie
// above 255, so they cannot be mistaken for typed characters. Widgets recognise them through a
// global key table, which the fixture fills before each test and restores afterwards. The pointer
// and the type-ahead text are global too: tests set the pointer before each click, and typing at
// one choice leaves text behind that the next one has to discard.
enum : ZentEventCode {
  LEFT = 0x1101,
  RIGHT = 0x1102,
  ENTER = 0x1103,
  KP_ENTER = 0x1104,
  CLICK = 0x2000,
  OTHER = 0x1105,
};

struct WidgetInputTest : ::testing::Test {
  ZentEventCode saved[MENU_KEY_COUNT];
  void SetUp() override {
    memcpy(saved, menu_key_codes, sizeof saved);
    menu_key_codes[MENU_KEY_LEFT] = LEFT;
    menu_key_codes[MENU_KEY_RIGHT] = RIGHT;
    menu_key_codes[MENU_KEY_ENTER] = ENTER;
    menu_key_codes[MENU_KEY_KEYPAD_ENTER] = KP_ENTER;
    menu_key_codes[MENU_KEY_CURSOR_LEFT] = CLICK;
    menu_key_codes[MENU_KEY_UP] = 0;  // unresolved: never matches
    // Text left over from an earlier test would otherwise be continued by the first letter typed.
    typeahead_choice = nullptr, typeahead_text[0] = 0;
    pointer_x = pointer_y = 0;
  }
  void TearDown() override {
    memcpy(menu_key_codes, saved, sizeof saved);
    typeahead_choice = nullptr, typeahead_text[0] = 0;
    pointer_x = pointer_y = 0;
  }
  static void type(MenuChoice* c, const char* text) {
    // Goes through uint8_t so that a character above 127 does not turn into a negative or huge
    // code where char is signed.
    for (const char* p = text; *p; p++) widget_choice_key(c, ZentEventCode(uint8_t(*p)));
  }
};

const char* NO_YES[] = {"No", "Yes"};
const char* SKILLS[] = {"Novice", "Amateur", "Expert"};
const char* GATES[] = {"Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};

TEST_F(WidgetInputTest, HoverAndActivation) {
  // Rectangles are given by two corners, and the edges do not count as inside: x 10 and x 20 both
  // miss a. The list ends at the null pointer, and the result is the index of the hovered entry or
  // -1.
  ScreenRect a = {10, 10, 20, 20}, b = {15, 15, 40, 40};
  const ScreenRect* list[] = {&a, &b, nullptr};
  const struct {
    int x, y, hovered_a, index;
  } cases[] = {{15, 15, 1, 0}, {10, 15, 0, -1}, {20, 12, 0, -1}, {25, 25, 0, 1}, {0, 0, 0, -1}};
  for (const auto& c : cases) {
    pointer_x = c.x, pointer_y = c.y;
    EXPECT_EQ(widget_rect_hovered(&a), c.hovered_a) << c.x << "," << c.y;
    EXPECT_EQ(widget_list_hovered(list), c.index) << c.x << "," << c.y;
  }
  const ScreenRect* none[] = {nullptr};
  EXPECT_EQ(widget_list_hovered(none), -1);

  MenuButton button = {"Go", a};
  pointer_x = pointer_y = 15;
  // Enter, keypad Enter, space (32) and a click all activate while the pointer is on the button.
  for (ZentEventCode code : std::vector<ZentEventCode>{ENTER, KP_ENTER, 32, CLICK}) EXPECT_EQ(widget_activated(&button, code), 1);
  EXPECT_EQ(widget_activated(&button, RIGHT), 0);
  EXPECT_EQ(widget_activated(&button, 0), 0);  // the unresolved "up"
  // Off the button only the click is lost; Enter works wherever the pointer is.
  pointer_x = 5;
  EXPECT_EQ(widget_activated(&button, CLICK), 0);
  EXPECT_EQ(widget_activated(&button, ENTER), 1);
}

TEST_F(WidgetInputTest, ChoicesStepAndWrap) {
  MenuChoice c = menu_choice("Backing Up Aborts Attempt", NO_YES, 2, 0);
  c.rect = {0, 0, 100, 20};
  // The steps build on each other, as the selection is not reset between them. With two options
  // each step flips it, in either direction. The click at 50 lies in the rectangle and steps on,
  // while the one at 150 misses, and Enter does not need the pointer at all.
  const struct {
    ZentEventCode code;
    int px;
    int selected;
  } steps[] = {{RIGHT, 0, 1}, {RIGHT, 0, 0}, {LEFT, 0, 1}, {LEFT, 0, 0}, {LEFT, 0, 1}, {ENTER, 0, 0},
               {KP_ENTER, 0, 1}, {CLICK, 50, 0}, {CLICK, 150, 0}, {OTHER, 0, 0}, {127, 0, 0}, {0, 0, 0}};
  for (const auto& s : steps) {
    pointer_x = s.px, pointer_y = 10;
    widget_choice_key(&c, s.code);
    EXPECT_EQ(c.selected, s.selected) << std::hex << s.code << " at " << s.px;
  }
  // A choice without options takes nothing.
  MenuChoice empty = menu_choice("Track", nullptr, 0, 0);
  widget_choice_key(&empty, RIGHT);
  widget_choice_key(&empty, 'a');
  EXPECT_EQ(empty.selected, 0);
}

TEST_F(WidgetInputTest, ChoicesSearchWhatIsTyped) {
  MenuChoice skill = menu_choice("Robot Skill", SKILLS, 3, 0);
  // The search ignores case and looks anywhere in an option. The "e" stays on "Novice", which
  // holds one, and "ex" moves on to "Expert".
  type(&skill, "ex");
  EXPECT_EQ(skill.selected, 2);
  type(&skill, "q");  // matches nothing: dropped
  EXPECT_EQ(skill.selected, 2);
  EXPECT_STREQ(typeahead_text, "ex");
  widget_choice_key(&skill, 8);  // backspace clears it all
  EXPECT_STREQ(typeahead_text, "");
  EXPECT_EQ(skill.selected, 2);

  skill.selected = 1;
  type(&skill, "a");  // "Amateur" holds it already
  EXPECT_EQ(skill.selected, 1);
  // Code 9 is tab, which looks for the next match after the current option and keeps the text.
  widget_choice_key(&skill, 9);  // from "Expert" on, back round to "Amateur"
  EXPECT_EQ(skill.selected, 1);
  EXPECT_STREQ(typeahead_text, "a");
  widget_choice_key(&skill, RIGHT);  // stepping clears the text
  EXPECT_EQ(skill.selected, 2);
  EXPECT_STREQ(typeahead_text, "");

  MenuChoice gate = menu_choice("Gate 1", GATES, 5, 0);
  // Each letter searches from the current option on: "robot" stops at 2, the space moves to 3, the
  // first with one after "Robot", and the 4 moves to 4.
  type(&gate, "robot (4");  // the space searches too
  EXPECT_EQ(gate.selected, 4);
  EXPECT_EQ(typeahead_choice, &gate);
  widget_choice_key(&gate, 9);  // tab: the next match, wrapping
  EXPECT_EQ(gate.selected, 4);
  // Typing at another choice starts afresh.
  type(&skill, "n");
  // Had the text gone on from the other choice, it would be "robot (4n", which matches nothing,
  // and the selection would have stayed on "Expert".
  EXPECT_STREQ(typeahead_text, "n");
  EXPECT_EQ(skill.selected, 0);

  // The type-ahead text holds at most 255 characters.
  const char* long_option[] = {"x"};
  // A letter that matches nothing is dropped, so the option must be as long as the typing for the
  // limit alone to stop it.
  std::string many(300, 'x');
  std::string repeated(300, 'x');
  long_option[0] = repeated.c_str();
  MenuChoice big = menu_choice("Big", long_option, 1, 0);
  type(&big, many.c_str());
  EXPECT_EQ(strlen(typeahead_text), size_t(TYPEAHEAD_MAX));
}

TEST_F(WidgetInputTest, SlidersStepAndSnapToClicks) {
  MenuSlider s = menu_slider("Volume", 40, 1, 0, 100);
  s.rect = {100, 0, 400, 20};
  // The bar's 200 pixels stand for 0 to 100, so a pixel is half a unit: x 300 gives 50, and x 251
  // gives 25.5, rounded to 26. Clicks a little left of the bar count as the minimum, as at 190 and
  // 185, but 180 is too far. Code 16 sets the value as a click does.
  s.bar_x0 = 200, s.bar_x1 = 400;
  const struct {
    ZentEventCode code;
    int px, py;
    double before, after;
  } cases[] = {
      {LEFT, 0, 0, 40, 39},       {RIGHT, 0, 0, 40, 41},     {RIGHT, 0, 0, 100, 100},   {LEFT, 0, 0, 0, 0},
      {CLICK, 300, 10, 40, 50},   {CLICK, 190, 10, 40, 0},   {CLICK, 180, 10, 40, 40},  {CLICK, 399, 10, 40, 100},
      {CLICK, 251, 10, 40, 26},   {16, 250, 10, 40, 25},     {CLICK, 300, 30, 40, 40},  {OTHER, 300, 10, 40, 40},
      {CLICK, 185, 10, 40, 0},
  };
  for (const auto& c : cases) {
    // Each row starts from its own value, so the rows do not depend on their order.
    s.value = c.before;
    pointer_x = c.px, pointer_y = c.py;
    widget_slider_key(&s, c.code);
    EXPECT_EQ(s.value, c.after) << std::hex << c.code << std::dec << " at " << c.px << "," << c.py;
  }
  // Nothing to snap to: a bar of no width, a step of 0.
  pointer_x = 300, pointer_y = 10;
  s.value = 40;
  s.bar_x0 = s.bar_x1 = 300;
  widget_slider_key(&s, CLICK);
  EXPECT_EQ(s.value, 40);
  s.bar_x0 = 200, s.bar_x1 = 400, s.step = 0;
  widget_slider_key(&s, CLICK);
  EXPECT_EQ(s.value, 40);
}

// The minimum 0.33 is no round start, so steps have to be counted from it. At x 297 the bar gives
// 97/200 of 0.17, about 8.2 steps, which snaps to 8 and so to 0.41.
TEST_F(WidgetInputTest, ClicksSnapFromTheMinimum) {
  MenuSlider s = menu_slider("Rider Mass Distribution", 0.33, 0.01, 0.33, 0.5);
  s.rect = {100, 0, 400, 20};
  s.bar_x0 = 200, s.bar_x1 = 400;
  pointer_y = 10;
  for (int x = 185; x < 400; x += 7) {
    pointer_x = x;
    widget_slider_key(&s, CLICK);
    double k = (s.value - 0.33) / 0.01;
    EXPECT_NEAR(k, std::round(k), 1e-4) << x;
    // The limits are rounded to float as well, because the slider's value has float precision and
    // may differ slightly from the double.
    EXPECT_GE(s.value, float(0.33));
    EXPECT_LE(s.value, float(0.5));
    EXPECT_EQ(s.value, double(float(s.value)));
  }
}

struct TextCase {
  const char* start;
  // With insert 0 a typed character replaces the one at the cursor; with 1 it pushes the rest
  // along.
  int cursor, insert;
  std::vector<ZentEventCode> keys;
  const char* text;
  int cursor_after;
};

TEST_F(WidgetInputTest, TextFieldsEdit) {
  // The field holds three characters. Typing at the end of a full field is dropped, but inserting
  // inside one pushes the last character out: x at 1 in "abc" gives "axb". Code 8 deletes before
  // the cursor and 127 at it, and neither does anything where there is no such character.
  const TextCase cases[] = {
      {"999", 0, 0, {'1', '2', '3'}, "123", 3},
      {"999", 0, 0, {'1', '2', '3', '4'}, "123", 3},
      {"12", 2, 0, {'3'}, "123", 3},
      {"abc", 1, 1, {'x'}, "axb", 2},
      {"ab", 0, 1, {'x'}, "xab", 1},
      {"abc", 0, 0, {8}, "abc", 0},
      {"abc", 3, 0, {127}, "abc", 3},
      {"abc", 2, 0, {8}, "ac", 1},
      {"abc", 1, 0, {127}, "ac", 1},
      {"abc", 1, 0, {LEFT, LEFT, LEFT}, "abc", 0},
      {"abc", 1, 0, {RIGHT, RIGHT, RIGHT}, "abc", 3},
      {"abc", 1, 0, {OTHER, 200, 27, 0}, "abc", 1},
      {"ab", 5, 0, {'c'}, "abc", 3},  // a cursor past the end is taken as the end
      {"", 0, 1, {' ', 'a'}, " a", 2},
  };
  for (const TextCase& c : cases) {
    // Three characters and the terminator, made anew for each row because the keys edit it in
    // place.
    char buffer[4] = {};
    strcpy(buffer, c.start);
    MenuTextField f = {"Number", 3, buffer, c.cursor, c.insert, RECT_NOT_DRAWN};
    for (ZentEventCode k : c.keys) widget_text_key(&f, k);
    EXPECT_STREQ(buffer, c.text) << c.start << " at " << c.cursor;
    EXPECT_EQ(f.cursor, c.cursor_after) << c.start << " at " << c.cursor;
  }
}

TEST_F(WidgetInputTest, RandomKeysKeepTextsTerminatedAndCursorsInside) {
  // The fixed seed gives the same keys on every run, so a failure can be repeated.
  std::mt19937 rng(16);
  const ZentEventCode pool[] = {LEFT, RIGHT, ENTER, CLICK, OTHER, 8, 9, 127, ' ', 'a', 'B', '7', '~', 0, 200, 27};
  for (int round = 0; round < 200; round++) {
    int capacity = 1 + int(rng() % 6);
    // Room for the text and its terminator, then eight bytes that must stay untouched. No key in
    // the pool types a '#', so a stray write would show.
    std::vector<char> buffer(size_t(capacity) + 1 + 8, '#');  // guard bytes behind
    MenuTextField f = {"F", capacity, buffer.data(), 0, int(rng() % 2), RECT_NOT_DRAWN};
    // The buffer is all '#' and has no terminator yet, so the field must be emptied before the
    // first key.
    widget_text_set(&f, "");
    MenuChoice c = menu_choice("Gate", GATES, 5, int(rng() % 5));
    c.rect = {0, 0, 50, 50};
    for (int i = 0; i < 60; i++) {
      ZentEventCode k = pool[rng() % (sizeof pool / sizeof pool[0])];
      // The choice ends at x 50 and the pointer goes up to 59, so some clicks miss it.
      pointer_x = int(rng() % 60), pointer_y = 25;
      widget_text_key(&f, k);
      widget_choice_key(&c, k);
      // The bound keeps the count inside the text's own bytes. Without a terminator it gives
      // capacity + 1, which fails the next check.
      int length = int(strnlen(buffer.data(), size_t(capacity) + 1));
      ASSERT_LE(length, capacity);
      ASSERT_GE(f.cursor, 0);
      ASSERT_LE(f.cursor, length);
      ASSERT_GE(c.selected, 0);
      ASSERT_LT(c.selected, 5);
      ASSERT_LE(strnlen(typeahead_text, sizeof typeahead_text), size_t(TYPEAHEAD_MAX));
    }
    for (size_t g = size_t(capacity) + 1; g < buffer.size(); g++) ASSERT_EQ(buffer[g], '#');
  }
}

}  // namespace
