// The menu coordinates, label boxes and widget layouts, through the
// recorded drawing.
#include "ui/gui.h"

#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"
#include "gui_recorder.h"
#include "ui/widget_draw.h"

extern float view_half_width;
extern float view_half_height;

namespace {

void expect_same(const GuiMenuLayout& a, const GuiMenuLayout& b, float tolerance) {
  for (int i = 0; i < 3; i++) EXPECT_NEAR(a.translate[i], b.translate[i], tolerance) << i;
  EXPECT_NEAR(a.scale, b.scale, tolerance);
  EXPECT_NEAR(a.pen.x, b.pen.x, tolerance);
  EXPECT_NEAR(a.pen.y, b.pen.y, tolerance);
  // The pixel scale is around 25 where the other values are around 1, so its tolerance is a
  // hundred times wider: 1e-4 allows 0.01 pixel a line.
  EXPECT_NEAR(a.pixels.x, b.pixels.x, tolerance * 100);
  EXPECT_NEAR(a.pixels.y, b.pixels.y, tolerance * 100);
}

TEST(GuiLayoutTest, AnExactlyFourByThreeWindowGivesTheSameLayoutFromBothBranches) {
  GuiMenuLayout narrow = gui_menu_layout(24, 2, -3, 1, 0.75f, 800, 600);
  EXPECT_FLOAT_EQ(narrow.translate[0], -1);
  EXPECT_FLOAT_EQ(narrow.translate[1], 0.75f);
  EXPECT_FLOAT_EQ(narrow.translate[2], -1);
  EXPECT_FLOAT_EQ(narrow.scale, 1.5f / 24);
  EXPECT_FLOAT_EQ(narrow.pen.x, 2);
  EXPECT_FLOAT_EQ(narrow.pen.y, -3);
  // 600 pixels over 24 lines make 25; y is negative because window rows count down while the pen
  // counts up.
  EXPECT_FLOAT_EQ(narrow.pixels.x, 25);
  EXPECT_FLOAT_EQ(narrow.pixels.y, -25);
  // A hair wider takes the wide branch and lands in the same place.
  GuiMenuLayout wide = gui_menu_layout(24, 2, -3, 1, 0.7499999f, 800, 600);
  EXPECT_LT(wide.translate[0], -0.99f);
  expect_same(narrow, wide, 1e-4f);
}

TEST(GuiLayoutTest, WideWindowsCentreTheAreaAndNarrowOnesLowerIt) {
  // Twice as wide as high: the 32-line-wide area leaves 8 lines either side.
  GuiMenuLayout m = gui_menu_layout(24, 0, 0, 2, 1, 1600, 800);
  // A line is 2/24 of the view, so the window is 48 lines wide and the margin is (48 - 32) / 2 =
  // 8. It shows up twice: in the pen, which counts from the window's corner for the pixel
  // rectangles, and in the translation, -2 + 8/12 = -4/3, which places the drawing.
  EXPECT_FLOAT_EQ(m.pen.x, 8);
  EXPECT_FLOAT_EQ(m.pen.y, 0);
  EXPECT_FLOAT_EQ(m.translate[0], -4.0f / 3);
  EXPECT_FLOAT_EQ(m.translate[1], 1);
  EXPECT_FLOAT_EQ(m.pixels.x, 800.0f / 24);
  EXPECT_FLOAT_EQ(m.pixels.y, -800.0f / 24);
  // A square window: the area is 18 of its 24 lines high, 3 below the top.
  m = gui_menu_layout(24, 1, 0, 1, 1, 800, 800);
  EXPECT_FLOAT_EQ(m.pen.x, 1);
  // In lines of this layout, 1.5/24 of the view each, the 0.25 above the area is 4 lines; at 25
  // pixels a line that is 100 of the window's 800 rows, and the 1 line asked for moves only x.
  EXPECT_FLOAT_EQ(m.pen.y, -4);
  EXPECT_FLOAT_EQ(m.translate[1], 0.75f);
  EXPECT_FLOAT_EQ(m.pixels.x, 25);
}

TEST(GuiLayoutTest, MenuAndLineCoordinatesThroughTheSink) {
  float w = view_half_width, h = view_half_height;
  AppState saved = app_state;
  view_half_width = 2, view_half_height = 1;
  app_state.view_width = 1600, app_state.view_height = 800;
  {
    GuiRecording rec;
    GuiPen pen;
    GuiScale scale;
    gui_begin_menu(24, 1, -2, &pen, &scale);
    // The pen holds the margin of 8 plus the 1 asked for, but the drawing moves just 1 line past
    // the area's corner, as the margin is already in the translation.
    EXPECT_FLOAT_EQ(pen.x, 9);
    EXPECT_FLOAT_EQ(pen.y, -2);
    // gui_move changes the pen and the matrix together, so that the pixel rectangles and the
    // drawing stay in step: the filled rectangle's bottom lies 3 lines below the top.
    gui_move(&pen, 0, -1);
    EXPECT_FLOAT_EQ(pen.y, -3);
    gui_fill_rect({1, 0, 0, 1}, 0, 0, 1, 1);
    gui_end();
    // One unit is 2/24 of the view; the area's corner is at (-4/3, 1).
    ASSERT_EQ(rec.rects.size(), 1u);
    EXPECT_FLOAT_EQ(rec.rects[0].x0, -4.0f / 3 + 1.0f / 12);
    EXPECT_FLOAT_EQ(rec.rects[0].y0, 1 - 3.0f / 12);
    EXPECT_FLOAT_EQ(rec.rects[0].x1, -4.0f / 3 + 2.0f / 12);
    EXPECT_EQ(rec.rects[0].blended, 1);
    EXPECT_FLOAT_EQ(rec.m.tz, 0);

    gui_begin_lines(40);
    gui_fill_rect({1, 0, 0, 1}, 0, 0, 1, 1);
    // The drawing lies at distance 1, where the view's half sizes apply. gui_end brings the old
    // matrix back, as the tz of 0 above shows.
    EXPECT_FLOAT_EQ(rec.m.tz, -1);
    gui_end();
    EXPECT_FLOAT_EQ(rec.rects[1].x0, -2);
    EXPECT_FLOAT_EQ(rec.rects[1].y0, 1 - 0.05f);
    EXPECT_FLOAT_EQ(rec.rects[1].y1, 1);
    EXPECT_TRUE(rec.balanced());
  }
  view_half_width = w, view_half_height = h;
  app_state = saved;
}

TEST(GuiLayoutTest, ScreenRectsTruncateTowardsZero) {
  const struct {
    GuiPen pen;
    float width;
    ScreenRect want;
  } cases[] = {
      {{1.5f, -2.3f}, 10, {49, 43, 382, 76}},
      {{-0.5f, 0.2f}, 1, {-16, -39, 16, -6}},
  };
  for (const auto& c : cases) {
    // In the first case x runs from 1.5 x 33.3 = 49.95 to 11.5 x 33.3 = 382.95, and y from -1.3 x
    // -33.3 = 43.29 at the top to 76.59 at the bottom. The second case tells truncation from
    // rounding down: -0.5 x 33.3 = -16.65 gives -16, not -17.
    ScreenRect r = widget_screen_rect(c.pen, {33.3f, -33.3f}, c.width);
    EXPECT_EQ(r.x0, c.want.x0);
    EXPECT_EQ(r.y0, c.want.y0);
    EXPECT_EQ(r.x1, c.want.x1);
    EXPECT_EQ(r.y1, c.want.y1);
  }
}

struct WidgetDrawTest : ::testing::Test {
  FixtureFont font;
  GuiRecording rec;
  // Tests point typeahead_choice at their own locals, which are gone by now.
  void TearDown() override { typeahead_choice = nullptr, typeahead_text[0] = 0; }
};

TEST_F(WidgetDrawTest, LabelBoxesFillTheirStripsInOrderAndWidenToTheText) {
  float s[5][4];
  gui_box_strips(0, 3, s);
  const float b = BORDER;
  // The first four are the top, bottom, left and right border strips; they meet without
  // overlapping, as the sides span just 0 to 1. The fifth is the whole box with its border, hence
  // rects[4] for a box's outer edges below.
  const float want[5][4] = {{-b, 1, 3 + b, 1 + b}, {-b, -b, 3 + b, 0}, {-b, 0, 0, 1}, {3, 0, 3 + b, 1},
                            {-b, -b, 3 + b, 1 + b}};
  for (int i = 0; i < 5; i++)
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(s[i][k], want[i][k]) << i << "," << k;

  // "ABCDEFGH" is 4 wide: a box of 2 widens to it, the text then starts at 0
  // whatever the alignment; in a box of 6, centred text starts at 1.
  gui_label_box("ABCDEFGH", {1, 1, 1, 1}, {0, 0, 0, 0.5f}, 2, 0.5f);
  ASSERT_EQ(rec.rects.size(), 5u);
  EXPECT_FLOAT_EQ(rec.rects[4].x1, 4 + b);
  EXPECT_FLOAT_EQ(rec.glyphs[0].x0, 0);
  rec.clear();
  gui_label_box("ABCDEFGH", {1, 1, 1, 1}, {0, 0, 0, 0.5f}, 6, 0.5f);
  EXPECT_FLOAT_EQ(rec.rects[4].x1, 6 + b);
  EXPECT_FLOAT_EQ(rec.glyphs[0].x0, 1);
  rec.clear();
  gui_label_box("AB", {1, 1, 1, 1}, {0, 0, 0, 0.5f}, 6, 1);
  EXPECT_FLOAT_EQ(rec.glyphs[1].x1, 6);
  EXPECT_TRUE(rec.balanced());
}

TEST_F(WidgetDrawTest, SliderFieldWidthBarRangeAndLevel) {
  MenuSlider s = menu_slider("Volume", 30, 1, 0, 60);
  // A max below 1000 reserves the width of "1000.00", a larger one its own.
  EXPECT_FLOAT_EQ(widget_slider_layout(&s, {0, 0}, {25, -25}, 40, 0.5f).field_width, 3.5f);
  s.max = 20000;
  EXPECT_FLOAT_EQ(widget_slider_layout(&s, {0, 0}, {25, -25}, 40, 0.5f).field_width, 4);
  s.max = 60;
  SliderLayout l = widget_slider_layout(&s, {2, -3}, {25, -25}, 40, 0.5f);
  EXPECT_EQ(l.bar_x0, 553);  // (2 + 20 + 1/8) x 25
  EXPECT_EQ(l.bar_x1, 1050);
  EXPECT_FLOAT_EQ(l.a, 20);
  // The value field lies left of the split at 40 x 0.5 = 20, so it starts at 20 - 3.5 = 16.5.
  EXPECT_FLOAT_EQ(l.d, 16.5f);
  // Values outside the range are clamped to 0 or 1. An empty or reversed range gives 0, so that
  // max - min = 0 is not divided by.
  const struct {
    double value, min, max;
    float fraction;
  } levels[] = {{-5, 0, 60, 0}, {15, 0, 60, 0.25f}, {90, 0, 60, 1}, {3, 3, 3, 0}, {1, 5, 2, 0}};
  for (const auto& c : levels) {
    s.value = c.value, s.min = c.min, s.max = c.max;
    EXPECT_FLOAT_EQ(widget_slider_layout(&s, {0, 0}, {25, -25}, 40, 0.5f).fraction, c.fraction) << c.value;
  }
}

TEST_F(WidgetDrawTest, SliderBoxesMeetAndTheLevelFillsItsShare) {
  MenuSlider s = menu_slider("Laps", 15, 1, 0, 60);
  widget_slider_draw(&s, 0, {2, -3}, {25, -25}, 40, 0, 0.5f);
  const float b = BORDER, a = 20, d = 16.5f;
  // Caption box (5), value field (5), bar frame (5), level.
  ASSERT_EQ(rec.rects.size(), 16u);
  // Neighbours share their outer edges: the caption box ends where the value box starts, and that
  // one ends at a, where the bar frame starts.
  EXPECT_FLOAT_EQ(rec.rects[4].x1, d - 2 * b);
  EXPECT_FLOAT_EQ(rec.rects[9].x0, d - 2 * b);
  EXPECT_FLOAT_EQ(rec.rects[9].x1, a);
  EXPECT_FLOAT_EQ(rec.rects[14].x0, a);
  EXPECT_FLOAT_EQ(rec.rects[14].x1, 40 + b);
  EXPECT_FLOAT_EQ(rec.rects[15].x0, a + b);
  // The level starts at 20.125 and takes a quarter of the 19.875 left up to 40, so it ends at
  // 25.09375.
  EXPECT_FLOAT_EQ(rec.rects[15].x1, a + b + (40 - a - b) * 0.25f);
  EXPECT_FLOAT_EQ(rec.rects[15].colour[0], PAIR_NORMAL.text.r);
  EXPECT_FLOAT_EQ(rec.rects[14].colour[3], PAIR_NORMAL.box.a);
  EXPECT_EQ(rec.text(), "Laps15.00");
  // The value is right-aligned in its field, which ends at a - b.
  EXPECT_FLOAT_EQ(rec.glyphs.back().x1, a - b);
  // Drawing also stores the pixel extents in the slider: the row runs from 2 x 25 = 50 to 42 x 25
  // = 1050.
  EXPECT_EQ(s.bar_x0, 553);
  EXPECT_EQ(s.rect.x0, 50);
  EXPECT_EQ(s.rect.x1, 1050);
  EXPECT_TRUE(rec.balanced());
}

TEST_F(WidgetDrawTest, ChoicesShowTheTypedLettersInRed) {
  const char* gates[] = {"Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
  MenuChoice c = menu_choice("Gate 1", gates, 5, 3);
  char text[CHOICE_VALUE_TEXT_SIZE];
  ASSERT_EQ(widget_choice_value_text(&c, text), 1);
  EXPECT_STREQ(text, "Robot (2 stroke)");
  typeahead_choice = &c;
  // The match ignores case and takes the last occurrence, in "stroke" and not in "Robot"; the
  // typed letters stand in for the option's own.
  strcpy(typeahead_text, "RO");
  widget_choice_value_text(&c, text);
  EXPECT_STREQ(text, "Robot (2 st\033[31mRO\033[0mke)");
  strcpy(typeahead_text, "xyz");
  widget_choice_value_text(&c, text);
  EXPECT_STREQ(text, "Robot (2 stroke)");
  // The copy has equal contents but another address, and the address decides.
  MenuChoice other = c;
  strcpy(typeahead_text, "RO");
  widget_choice_value_text(&other, text);  // not the type-ahead choice
  EXPECT_STREQ(text, "Robot (2 stroke)");

  // The longest option and the longest typed text still fit.
  std::string longest(1500, 'a');
  const char* one[] = {longest.c_str()};
  MenuChoice big = menu_choice("Big", one, 1, 0);
  typeahead_choice = &big;
  memset(typeahead_text, 'A', TYPEAHEAD_MAX);
  typeahead_text[TYPEAHEAD_MAX] = 0;
  widget_choice_value_text(&big, text);
  // The option is cut to 1023 characters, and the escapes around the match add 5 and 4. The last
  // match of 255 letters starts at 1023 - 255 = 768.
  EXPECT_EQ(strlen(text), 1023u + 9);
  EXPECT_EQ(std::string(text + 1023 - 255, 5), "\033[31m");

  // Drawn: caption box, then the value box right of the split.
  typeahead_choice = nullptr, typeahead_text[0] = 0;
  c.selected = 1;
  widget_choice_draw(&c, 1, {0, 0}, {25, -25}, 20, 0, 0.5f);
  EXPECT_EQ(rec.text(), "Gate1Human");  // spaces draw no glyph
  EXPECT_FLOAT_EQ(rec.glyphs[5].x0, 10 + BORDER);
  EXPECT_FLOAT_EQ(rec.rects[9].colour[0], PAIR_FOCUSED.box.r);
  EXPECT_EQ(c.rect.x1, 500);
}

TEST_F(WidgetDrawTest, AChoiceWithoutOptionsDrawsNothingAndCannotBeHit) {
  MenuChoice empty = menu_choice("Track", nullptr, 0, 0);
  // A rectangle with plausible values comes first, so that the reset to -1 shows.
  empty.rect = {1, 2, 3, 4};
  widget_choice_draw(&empty, 1, {0, 0}, {25, -25}, 20, 0, 0.5f);
  EXPECT_TRUE(rec.rects.empty());
  EXPECT_TRUE(rec.glyphs.empty());
  EXPECT_EQ(empty.rect.x0, -1);
  const char* one[] = {"A"};
  // Selection 3 is past the single option, which draws nothing either.
  MenuChoice stale = menu_choice("Stale", one, 1, 3);
  widget_choice_draw(&stale, 1, {0, 0}, {25, -25}, 20, 0, 0.5f);
  EXPECT_TRUE(rec.rects.empty());
}

TEST_F(WidgetDrawTest, TextFieldsAndTheirCursorBlock) {
  char buffer[8] = "AWB";
  MenuTextField f = {"Name", 7, buffer, 3, 1, RECT_NOT_DRAWN};
  float x0, x1;
  ASSERT_EQ(widget_text_cursor_block(&f, 3, &x0, &x1), 1);  // at the end: one space wide
  EXPECT_FLOAT_EQ(x0, 2);
  EXPECT_FLOAT_EQ(x1, 2.5f);
  ASSERT_EQ(widget_text_cursor_block(&f, 1, &x0, &x1), 1);  // on the W
  EXPECT_FLOAT_EQ(x0, 0.5f);
  EXPECT_FLOAT_EQ(x1, 1.5f);
  EXPECT_EQ(widget_text_cursor_block(&f, 4, &x0, &x1), 0);

  widget_text_draw(&f, 1, {0, 0}, {25, -25}, 20, 0, 0.5f);
  // Caption box (5), field box (5), the opaque cursor block, then the text.
  ASSERT_EQ(rec.rects.size(), 11u);
  EXPECT_EQ(rec.rects[10].blended, 0);
  EXPECT_FLOAT_EQ(rec.rects[10].x0, 10 + BORDER + 2);
  EXPECT_FLOAT_EQ(rec.rects[10].colour[0], 0.5f);
  EXPECT_FLOAT_EQ(rec.rects[9].x1, 20 + BORDER);
  EXPECT_EQ(rec.text(), "NameAWB");
  rec.clear();
  widget_text_draw(&f, 0, {0, 0}, {25, -25}, 20, 0, 0.5f);
  EXPECT_EQ(rec.rects.size(), 10u);  // no cursor without focus
  EXPECT_TRUE(rec.balanced());
}

TEST_F(WidgetDrawTest, ButtonsAndListItemsTakeTheirPairs) {
  MenuButton b = {"Go", RECT_NOT_DRAWN};
  // Focus wins over the chosen flag: the last case has both and takes the focused pair.
  const struct {
    int focused, flags, list;
    const ColourPair* pair;
  } cases[] = {{0, 0, 0, &PAIR_NORMAL}, {1, 0, 0, &PAIR_FOCUSED}, {0, 0, 1, &PAIR_LIST},
               {0, 1, 1, &PAIR_LIST_CHOSEN}, {1, 1, 1, &PAIR_FOCUSED}};
  for (const auto& c : cases) {
    rec.clear();
    if (c.list)
      widget_list_item_draw(&b, c.focused, {0, 0}, {25, -25}, 8, 0, c.flags);
    else
      widget_button_draw(&b, c.focused, {0, 0}, {25, -25}, 8, 0);
    ASSERT_EQ(rec.rects.size(), 5u);
    EXPECT_FLOAT_EQ(rec.rects[0].colour[0], c.pair->box.r);
    EXPECT_FLOAT_EQ(rec.rects[0].colour[3], c.pair->box.a);
    EXPECT_FLOAT_EQ(rec.glyphs[0].colour[0], c.pair->text.r);
  }
  EXPECT_EQ(b.rect.x1, 200);
  EXPECT_EQ(b.rect.y1, 0);
  // The pen at y 0 is the bottom of the line, so the row lies above the window's top edge.
  EXPECT_EQ(b.rect.y0, -25);
}

}  // namespace
