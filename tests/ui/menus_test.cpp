// The menu machine: screens, focus, keys, hover, and the main menu and exit
// screen.
#include "ui/menus.h"

#include "app/substep.h"
#include "terrain/terrain.h"
#include "ui/main_menu.h"
#include "ui/menu_fixture.h"

namespace {

// Drives the menu machine and judges it by the state, rectangles and glyphs it leaves. The
// fixture's at() sets a screen and focus row, press() sends one key as a new frame, and draw()
// fills the rectangles that hover() then aims at, so drawing has to come before hovering. Tables
// of cases cover the keys and the row limits; other tests send keys through the frame loop or read
// back what a screen drew.
const ZentEventCode STAR = '*';

// Focus stops at the first and last row instead of wrapping: Up on main-menu row 0 stays at 0, and
// Down on row 8 stays at 8. A change of screen puts the focus on row 0.
TEST_F(MenuTest, KeysMoveTheFocusWithinEachScreenAndActivateTheFocusedRow) {
  const struct {
    int id, row;
    ZentEventCode key;
    int want_id, want_row;
  } cases[] = {
      // The main menu's nine rows.
      {MENU_MAIN, 0, KEY_ENTER, MENU_NEW_RACE, 0},
      {MENU_MAIN, 0, KEY_DOWN, MENU_MAIN, 1},
      {MENU_MAIN, 0, KEY_UP, MENU_MAIN, 0},
      {MENU_MAIN, 8, KEY_DOWN, MENU_MAIN, 8},
      {MENU_MAIN, 1, KEY_KP_ENTER, MENU_PLAYBACK, 0},
      {MENU_MAIN, 2, ' ', MENU_SERIES, 0},
      {MENU_MAIN, 3, KEY_ENTER, MENU_TIME_TRIAL, 0},
      {MENU_MAIN, 4, KEY_ENTER, MENU_MULTIPLAYER, 0},
      {MENU_MAIN, 5, KEY_ENTER, MENU_BIKE_SETUP, 0},
      {MENU_MAIN, 6, KEY_ENTER, MENU_GRAPHICS, 0},
      {MENU_MAIN, 7, KEY_ENTER, MENU_CONTROLS, 0},
      {MENU_MAIN, 8, KEY_ENTER, MENU_EXIT, 0},
      {MENU_MAIN, 3, KEY_OTHER, MENU_MAIN, 3},
      // Back buttons and each screen's last row.
      {MENU_NEW_RACE, 0, KEY_ENTER, MENU_MAIN, 0},
      {MENU_NEW_RACE, 46, KEY_DOWN, MENU_NEW_RACE, 46},
      {MENU_NEW_RACE, 1, KEY_UP, MENU_NEW_RACE, 0},
      {MENU_PLAYBACK, 0, KEY_ENTER, MENU_MAIN, 0},
      {MENU_PLAYBACK, 0, KEY_UP, MENU_PLAYBACK, 0},
      {MENU_TIME_TRIAL, 0, KEY_ENTER, MENU_MAIN, 0},
      {MENU_TIME_TRIAL, 4, KEY_DOWN, MENU_TIME_TRIAL, 4},
      {MENU_BIKE_SETUP, 0, KEY_ENTER, MENU_MAIN, 0},
      {MENU_BIKE_SETUP, 1, KEY_ENTER, MENU_SUSPENSION, 0},
      {MENU_BIKE_SETUP, 2, KEY_ENTER, MENU_STABILITY, 0},
      {MENU_BIKE_SETUP, 24, KEY_DOWN, MENU_BIKE_SETUP, 24},
      {MENU_BIKE_SETUP, 10, STAR, MENU_STABILITY, 0},
      {MENU_BIKE_SETUP, 11, STAR, MENU_BIKE_SETUP, 11},
      {MENU_BIKE_SETUP, 9, STAR, MENU_BIKE_SETUP, 9},
      {MENU_SUSPENSION, 0, KEY_ENTER, MENU_BIKE_SETUP, 0},
      {MENU_SUSPENSION, 20, KEY_DOWN, MENU_SUSPENSION, 20},
      {MENU_STABILITY, 0, KEY_ENTER, MENU_BIKE_SETUP, 0},
      {MENU_STABILITY, 15, KEY_DOWN, MENU_STABILITY, 15},
      {MENU_CONTROLS, 0, KEY_ENTER, MENU_MAIN, 0},
      {MENU_CONTROLS, 20, KEY_DOWN, MENU_CONTROLS, 20},
      {MENU_GRAPHICS, 0, KEY_ENTER, MENU_MAIN, 0},
      {MENU_GRAPHICS, 1, KEY_ENTER, MENU_ADVANCED_GRAPHICS, 0},
      {MENU_GRAPHICS, 16, KEY_DOWN, MENU_GRAPHICS, 16},
      {MENU_ADVANCED_GRAPHICS, 0, KEY_ENTER, MENU_GRAPHICS, 0},
      {MENU_ADVANCED_GRAPHICS, 12, KEY_DOWN, MENU_ADVANCED_GRAPHICS, 12},
      {MENU_MULTIPLAYER, 0, KEY_ENTER, MENU_MAIN, 0},
      {MENU_MULTIPLAYER, 3, KEY_DOWN, MENU_MULTIPLAYER, 3},
      // Screens without a drawing of their own here take no keys.
      {MENU_SERIES, 0, KEY_DOWN, MENU_SERIES, 0},
      {MENU_CONSOLE, 0, KEY_ENTER, MENU_CONSOLE, 0},
      {14, 0, KEY_ENTER, 14, 0},
  };
  for (const auto& c : cases) {
    at(c.id, c.row);
    press(c.key);
    EXPECT_EQ(menu_state.id, c.want_id) << "screen " << c.id << " row " << c.row << " key " << c.key;
    EXPECT_EQ(menu_state.focus_row, c.want_row) << "screen " << c.id << " row " << c.row << " key " << c.key;
    EXPECT_EQ(app_state.quit_requested, 0);
  }
  EXPECT_TRUE(restarts().empty());
}

// While menu_state.changed is 1, the frame's later keys are dropped, so a burst of keys cannot act
// on a screen the player has not seen yet.
TEST_F(MenuTest, AKeyInTheFrameOfQuitLeavesTheExitScreenUpAndTheNextFrameQuits) {
  at(MENU_MAIN, 8);
  // Calls menu_key directly, because press() would clear the flag this frame has to keep.
  menu_key(KEY_ENTER);
  EXPECT_EQ(menu_state.id, MENU_EXIT);
  EXPECT_EQ(menu_state.changed, 1);
  menu_key('x');  // same frame
  EXPECT_EQ(app_state.quit_requested, 0);
  press('x');  // the next frame
  EXPECT_EQ(app_state.quit_requested, 1);
  // Escape on the exit screen goes to the frame loop, which closes the menu.
  app_state.quit_requested = 0;
  at(MENU_EXIT, 0);
  loop_controls_reset();
  event_handle(KEY_ESC, 1);
  EXPECT_EQ(menu_state.id, MENU_NONE);
  EXPECT_EQ(app_state.quit_requested, 0);
  // A change of screen by any key handler also holds the frame's later keys.
  at(MENU_MAIN, 0);
  main_loop.last_menu_seen = MENU_MAIN;
  event_handle(KEY_ENTER, 1);
  EXPECT_EQ(menu_state.id, MENU_NEW_RACE);
  event_handle(KEY_ENTER, 1);  // would go back to the main menu
  EXPECT_EQ(menu_state.id, MENU_NEW_RACE);
  EXPECT_EQ(menu_state.changed, 1);
}

// Walks each screen's null-terminated list of rectangles, whose index is the focus row.
TEST_F(MenuTest, EveryRowOfEveryScreenIsHoveredOverWhereItIsDrawn) {
  const struct {
    int id, rows;
  } screens[] = {{MENU_MAIN, 9},           {MENU_NEW_RACE, 47},      {MENU_CHOOSER, 23},    {MENU_PLAYBACK, 24},
                 {MENU_TIME_TRIAL, 5},     {MENU_BIKE_SETUP, 25},    {MENU_SUSPENSION, 21}, {MENU_STABILITY, 16},
                 {MENU_CONTROLS, 21},      {MENU_GRAPHICS, 17},      {MENU_ADVANCED_GRAPHICS, 13},
                 {MENU_MULTIPLAYER, 4},    {MENU_EXIT, 0}};
  for (const auto& s : screens) {
    menu_state.id = s.id;
    const ScreenRect* const* rects = menu_screen_rects(menu_screen_current());
    int n = 0;
    while (rects && rects[n]) n++;
    EXPECT_EQ(n, s.rows) << "screen " << s.id;
    // The chooser shows the options of the choice that opened it, so it is opened through the
    // Track row rather than by its id alone.
    if (s.id == MENU_CHOOSER) {
      at(MENU_NEW_RACE, 2);
      press(KEY_ENTER);  // a chooser on the track choice: 3 entries
    }
    at(s.id, 0);
    draw();
    int drawn = 0;
    for (int row = 0; row < n; row++) {
      const ScreenRect& r = *rects[row];
      // An x0 of -1 marks a row that was not drawn and so cannot be hovered over.
      if (r.x0 == -1) continue;
      drawn++;
      // No row has this number, so a focus left from the row before cannot pass the check.
      menu_state.focus_row = -5;
      hover(r);
      EXPECT_EQ(menu_state.focus_row, row) << "screen " << s.id;
      EXPECT_GE(r.x0, 0);
      EXPECT_LE(r.x1, 1024);
      EXPECT_GE(r.y0, 0);
      EXPECT_LE(r.y1, 768) << "screen " << s.id << " row " << row;
    }
    // The empty entries of the chooser (3 options) and of Playback Race (no demos) are not drawn.
    int want = s.id == MENU_CHOOSER ? 6 : s.id == MENU_PLAYBACK ? 4 : s.rows;
    // The chooser has 23 rows, 20 of them entries: 3 fixed buttons and 3 tracks make 6. Playback
    // Race has 24, also with 20 entries: 4 fixed rows and no demos make 4.
    EXPECT_EQ(drawn, want) << "screen " << s.id;
  }
}

// A resting pointer must not undo what the keys did, so menu_hover acts only when the position
// differs from the last one.
TEST_F(MenuTest, ThePointerFocusesOnlyWhenItMovesAndNeverWhileABindingIsLearnt) {
  at(MENU_MAIN, 0);
  draw();
  const ScreenRect* const* rects = menu_screen_rects(menu_screen_current());
  hover(*rects[4]);
  EXPECT_EQ(menu_state.focus_row, 4);
  press(KEY_DOWN);
  press(KEY_DOWN);
  menu_hover();  // the pointer stands still over row 4
  EXPECT_EQ(menu_state.focus_row, 6);
  pointer_x = 1020, pointer_y = 760;  // over no row
  menu_hover();
  EXPECT_EQ(menu_state.focus_row, 6);
  // The pointer does move here, onto row 2, yet the focus has to stay while a binding is being
  // learnt.
  control_learning.binding = &key_bindings[0];
  hover(*rects[2]);
  EXPECT_EQ(menu_state.focus_row, 6);
  control_learning.binding = nullptr;
  menu_state.id = MENU_NONE;
  menu_state.focus_row = 0;
  pointer_x = 0;
  hover(*rects[3]);
  EXPECT_EQ(menu_state.focus_row, 0) << "no menu up";
  // An empty entry of a paged list was reset, so the pointer over it focuses nothing.
  at(MENU_NEW_RACE, 2);
  press(KEY_ENTER);
  draw();
  ScreenRect where = *menu_screen_rects(menu_screen_current())[4];  // the third entry
  // Takes the step between rows as the height plus a quarter: a height of 16 gives 20. Two steps
  // below the third entry is the fifth, which three tracks leave empty.
  int pitch = (where.y1 - where.y0) * 5 / 4;
  where.y0 += 2 * pitch, where.y1 += 2 * pitch;
  menu_state.focus_row = 1;
  hover(where);  // where the fifth entry would be
  EXPECT_EQ(menu_state.focus_row, 1);
}

TEST_F(MenuTest, TheBackdropAndTheBuildStampOfEveryScreen) {
  for (float w : {4.0f / 3, 2.0f, 1.0f}) {
    view_half_width = w;
    at(MENU_GRAPHICS, 0);
    GuiRecording rec;
    menu_draw();
    ASSERT_TRUE(rec.balanced());
    ASSERT_FALSE(rec.rects.empty());
    const auto& backdrop = rec.rects[0];
    EXPECT_FLOAT_EQ(backdrop.x0, -w);
    EXPECT_FLOAT_EQ(backdrop.y1, 1);
    EXPECT_FLOAT_EQ(backdrop.colour[0], 0.2f);
    EXPECT_FLOAT_EQ(backdrop.colour[3], 0.5f);
    // The stamp, shadow and text, ends at the right edge on the bottom line, 1/32 of the height.
    std::string text = rec.text();
    size_t at_stamp = text.find("2016-01-17-1289snapshot");
    ASSERT_NE(at_stamp, std::string::npos);
    // The recorded text has one character for each glyph and no spaces, so a text offset is also a
    // glyph index. The stamp has 23 characters and its shadow comes first: 23 skips the shadow and
    // 22 reaches the last letter.
    const auto& g = rec.glyphs[at_stamp + 23 + 22];  // the last letter of the text over its shadow
    EXPECT_NEAR(g.x1, w, 1e-5);
    EXPECT_NEAR(g.y0, -1, 1e-5);
    EXPECT_NEAR(g.y1 - g.y0, 2.0f / 32, 1e-5);
  }
  menu_state.id = MENU_NONE;
  GuiRecording none;
  menu_draw();
  EXPECT_TRUE(none.rects.empty());
  EXPECT_TRUE(none.glyphs.empty());
}

TEST_F(MenuTest, TheMainMenuNoticeFadesInTheTenthSecondAndTheExitWarningBlinks) {
  const struct {
    double t;
    float alpha;
  } fades[] = {{0, 1}, {9, 1}, {9.5, 0.5f}, {10, 0}, {600, 0}};
  // The alpha is 1 up to 9 s, then falls as 10 - t, so 9.5 gives 0.5. From 10 s on it is 0, and
  // the menu leaves the notice out.
  for (const auto& f : fades) {
    EXPECT_FLOAT_EQ(main_menu_notice_alpha(f.t), f.alpha) << f.t;
    main_loop.app_time = f.t;
    at(MENU_MAIN, 0);
    GuiRecording rec;
    menu_draw();
    bool shown = rec.text().find("endorsed") != std::string::npos;
    EXPECT_EQ(shown, f.alpha > 0) << f.t;
  }
  const struct {
    int editor;
    unsigned modified;
    double t;
    int shown;
  } blinks[] = {{1, 3, 0.3, 1}, {1, 3, 0.2, 0}, {1, 3, 0.8, 1}, {1, 3, 0.6, 0}, {1, 1, 0.3, 0},
                {0, 3, 0.3, 0}, {1, 2, 10.4, 1}};
  // The warning needs the editor and the bit of value 2 in modified: 2 and 3 show it, 1 does not.
  // The times fit a half-second cycle shown in its second half: 0.8 is 0.3 into a cycle and shows,
  // 0.6 is 0.1 in and does not.
  for (const auto& b : blinks) EXPECT_EQ(exit_warning_shown(b.editor, b.modified, b.t), b.shown) << b.t;

  app_state.editor_enabled = 1;
  terrain_ground.modified = 3;
  main_loop.app_time = 0.3;
  at(MENU_EXIT, 0);
  GuiRecording rec;
  menu_draw();
  std::string text = rec.text();
  EXPECT_NE(text.find("Velmora"), std::string::npos);
  EXPECT_NE(text.find("PressanykeytoexitorESCtokeepplaying"), std::string::npos);
  EXPECT_NE(text.find("Trackhasbeenmodified"), std::string::npos);
  app_state.editor_enabled = 0;
  GuiRecording plain;
  menu_draw();
  EXPECT_EQ(plain.text().find("Trackhasbeenmodified"), std::string::npos) << "only with --editor";
  // TearDown restores neither this nor the time, so both are put back here.
  terrain_ground.modified = 0;
  main_loop.app_time = 0;
}

}  // namespace
