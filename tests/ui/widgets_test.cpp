// Setting a widget's value from a text.
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A refused text returns 0 and leaves the selection alone; a difference in case or a trailing
// space is enough to refuse it.
TEST(WidgetValueTest, ChoicesMatchAnOptionExactly) {
  const char* no_yes[] = {"No", "Yes", "Yes"};
  MenuChoice c = menu_choice("Arcade Physics", no_yes, 3, 0);
  EXPECT_EQ(widget_choice_select(&c, "yes"), 0);
  EXPECT_EQ(widget_choice_select(&c, "Yes "), 0);
  EXPECT_EQ(c.selected, 0);
  EXPECT_EQ(widget_choice_select(&c, "Yes"), 1);
  EXPECT_EQ(c.selected, 1);  // the first of equal options
  EXPECT_EQ(widget_choice_select(&c, ""), 0);
  EXPECT_EQ(c.selected, 1);
}

// Text without a usable number, nan included, returns 0 and keeps 40, while infinities and
// out-of-range numbers succeed and clamp to 0 or 100. The 0.1 row expects the float-rounded value,
// because the comparison is exact.
TEST(WidgetValueTest, SlidersParseAndClamp) {
  const struct {
    const char* text;
    int ok;
    double value;  // after, from 40
  } cases[] = {
      {"50", 1, 50},       {"1e9", 1, 100},      {"-3", 1, 0},        {" 42.5abc", 1, 42.5},
      {"0.1", 1, double(0.1f)}, {"inf", 1, 100}, {"-inf", 1, 0},      {"x", 0, 40},
      {"", 0, 40},         {"nan", 0, 40},       {"-nan", 0, 40},     {"1e99", 1, 100},
  };
  for (const auto& c : cases) {
    MenuSlider s = menu_slider("Roll Damping", 40, 1, 0, 100);
    EXPECT_EQ(widget_slider_set_text(&s, c.text), c.ok) << c.text;
    EXPECT_EQ(s.value, c.value) << c.text;
  }
}

TEST(WidgetValueTest, TextIsCutPaddedAndTheCursorKeptInside) {
  char buffer[4];
  // The z filler exposes any byte after the text that the setter leaves unzeroed.
  memset(buffer, 'z', sizeof buffer);
  MenuTextField f = {"Number", 3, buffer, 0, 0, RECT_NOT_DRAWN};
  EXPECT_EQ(widget_text_set(&f, "12345"), 1);
  EXPECT_STREQ(buffer, "123");
  // The cursor starts at the old text's end, so the shorter text must pull it back to 1.
  f.cursor = 3;
  widget_text_set(&f, "7");
  EXPECT_EQ(std::string(buffer, 4), std::string("7\0\0\0", 4));
  EXPECT_EQ(f.cursor, 1);
  widget_text_set(&f, "");
  EXPECT_EQ(f.cursor, 0);
  EXPECT_EQ(buffer[0], 0);
}

TEST(WidgetValueTest, RectResetAndChooserSelection) {
  ScreenRect r = {1, 2, 3, 4};
  EXPECT_EQ(widget_rect_reset(&r), &r);
  EXPECT_EQ(r.x0, -1);
  EXPECT_EQ(r.y1, -1);
  const char* opts[] = {"a", "b", "c"};
  MenuChoice c = menu_choice("C", opts, 3, 0);
  chooser_choice = &c;
  chooser_set_selection(2);
  EXPECT_EQ(c.selected, 2);
  // With no chooser set the call must change nothing; clearing also stops the global pointing at a
  // local that is about to end.
  chooser_choice = nullptr;
  chooser_set_selection(1);
  EXPECT_EQ(c.selected, 2);
}

}  // namespace
