// The editor's keys and mouse: the key table, the view keys, panning, and
// the Timing Gate and Billboards tools.
#include <functional>

#include "editor/editor_fixture.h"
#include "editor/editor_input.h"

namespace {

using Input = EditorFixture;

struct KeyCase {
  int mode;
  ZentEventCode code;
  int pressed;
  int result;
  const char* status;
  std::function<bool()> effect;
};

TEST_F(Input, KeyTable) {
  auto mode_is = [](int m) { return [m] { return editor_state.mode == m; }; };
  auto levels_are = [](int n) { return [n] { return editor_state.undo_ring.levels == n; }; };
  auto nothing = [] { return true; };
  const KeyCase cases[] = {
      {MODE_RAISE, 9, 1, 0, "OK", nothing},  // Tab goes back to the main loop
      {MODE_RAISE, 'a', 1, 0, "Pressed 0x61 ('a')", nothing},
      {MODE_RAISE, ' ', 1, 0, "Pressed 0x20 (' ')", nothing},
      {MODE_RAISE, 0x01, 1, 0, "Pressed 0x01", nothing},
      {MODE_RAISE, 0xe9, 1, 0, "Pressed 0xe9", nothing},
      {MODE_RAISE, 0x1234, 1, 0, "OK", nothing},  // no character: no status
      {MODE_RAISE, '1', 1, 1, "OK", mode_is(MODE_SMOOTH)},
      {MODE_SMOOTH, '1', 1, 1, "Pressed 0x31 ('1')", mode_is(MODE_SMOOTH)},  // unchanged: no push
      {MODE_RAISE, '2', 1, 1, "OK", mode_is(MODE_SNAP)},
      {MODE_RAISE, '3', 0, 1, "OK", mode_is(MODE_GRADIENT_LINEAR_PAINT)},  // characters act released too
      {MODE_RAISE, '4', 1, 1, "OK", mode_is(MODE_GRADIENT_LINEAR_ADD)},
      {MODE_RAISE, '5', 1, 1, "OK", mode_is(MODE_GRADIENT_RADIAL_PAINT)},
      {MODE_RAISE, '6', 1, 1, "OK", mode_is(MODE_GRADIENT_RADIAL_ADD)},
      {MODE_RAISE, '7', 1, 1, "OK", mode_is(MODE_GRADIENT_PLACEMENT)},
      {MODE_RAISE, '8', 1, 1, "OK", mode_is(MODE_GRADIENT_EDIT)},
      {MODE_RAISE, '9', 1, 1, "OK", mode_is(MODE_TIMING_GATE)},
      {MODE_DECALS, '0', 1, 0, "Pressed 0x30 ('0')", mode_is(MODE_DECALS)},
      {MODE_RAISE, 'l', 1, 1, "Pressed 0x6c ('l')", [] { return editor_state.stroke_x == 100; }},
      {MODE_GRADIENT_EDIT, 'l', 1, 1, "Pressed 0x6c ('l')", [] { return editor_state.stroke_z == 90; }},
      {MODE_TILEMAP_EDIT, 'l', 1, 1, "Pressed 0x6c ('l')", [] { return editor_state.stroke_x == 100; }},
      {MODE_SNAP, 'l', 1, 1, "Pressed 0x6c ('l')", [] { return editor_state.stroke_x == -1; }},
      {MODE_TIMING_GATE, 'l', 1, 1, "Pressed 0x6c ('l')", [] { return editor_state.stroke_x == -1; }},
      {MODE_RAISE, 'u', 1, 1, "OK", levels_are(1)},
      {MODE_RAISE, 'f', 1, 1, "Pressed 0x66 ('f')", nothing},
      {MODE_RAISE, 8, 1, 1, "No more undo levels!", nothing},
      {MODE_STATUES, 'i', 1, 1, "Pressed 0x69 ('i')", nothing},
      {MODE_RAISE, 'i', 1, 1, "Pressed 0x69 ('i')", nothing},
      {MODE_BILLBOARDS, 'x', 1, 1, "Pressed 0x78 ('x')", nothing},
      {MODE_BILLBOARDS, 127, 1, 1, "Pressed 0x7f", nothing},
      // The rows of one mode answer 0 in the others.
      {MODE_RAISE, 'x', 1, 0, "Pressed 0x78 ('x')", nothing},
      {MODE_TIMING_GATE, 127, 1, 0, "Pressed 0x7f", nothing},
      {MODE_RAISE, 'X', 1, 0, "Pressed 0x58 ('X')", nothing},
      {MODE_BILLBOARDS, 'm', 1, 0, "Pressed 0x6d ('m')", nothing},
      {MODE_STATUES, 'M', 1, 0, "Pressed 0x4d ('M')", nothing},
      {MODE_RAISE, 'd', 1, 0, "Pressed 0x64 ('d')", nothing},
      {MODE_BILLBOARDS, 'd', 1, 0, "Pressed 0x64 ('d')", nothing},
      {MODE_SMOOTH, '{', 1, 0, "Pressed 0x7b ('{')", nothing},
      {MODE_SMOOTH, '}', 1, 0, "Pressed 0x7d ('}')", nothing},
  };
  for (const KeyCase& c : cases) {
    load_flat();
    editor_state.mode = c.mode;
    aim(100, 90);
    EXPECT_EQ(key(c.code, c.pressed), c.result) << c.mode << " " << c.code;
    EXPECT_EQ(status(), c.status) << c.mode << " " << c.code;
    EXPECT_TRUE(c.effect()) << c.mode << " " << c.code;
  }
  // 'l' again clears the fixed point.
  load_flat();
  aim(100, 90);
  key('l');
  key('l');
  EXPECT_EQ(editor_state.stroke_x, -1);
  EXPECT_EQ(editor_state.stroke_z, -1);
}

TEST_F(Input, ZoomAndStrengthStepWithinTheirBounds) {
  load_flat();
  for (int k = 0; k < 20; k++) key('=');
  EXPECT_EQ(editor_zoom_slider.value, 11);
  editor_zoom_slider.value = -2.75;
  key('-');
  EXPECT_EQ(editor_zoom_slider.value, -3);
  key('-');
  EXPECT_EQ(editor_zoom_slider.value, -3);
  editor_strength_slider.value = 4.9;
  key(']');
  EXPECT_EQ(editor_strength_slider.value, 5);
  key(']');
  EXPECT_EQ(editor_strength_slider.value, 5);
  editor_strength_slider.value = -4.9;
  key('[');
  EXPECT_EQ(editor_strength_slider.value, -5);
  editor_strength_slider.value = 3;
  key('[');
  EXPECT_EQ(editor_strength_slider.value, 2.75);
}

TEST_F(Input, ArrowsAndTheRightButtonMoveTheView) {
  load_flat();
  struct {
    ZentEventCode code;
    float dx, dz;
  } arrows[] = {{KEY_LEFT, -32, 0}, {KEY_RIGHT, 32, 0}, {KEY_UP, 0, -32}, {KEY_DOWN, 0, 32}};
  for (auto& a : arrows) {
    float x = editor_state.centre_x, z = editor_state.centre_z;
    EXPECT_EQ(key(a.code, 1), 1);
    EXPECT_EQ(editor_state.centre_x, x + a.dx);
    EXPECT_EQ(editor_state.centre_z, z + a.dz);
    EXPECT_EQ(key(a.code, 0), 0);  // a release is no key of the table
    EXPECT_EQ(editor_state.centre_x, x + a.dx);
  }
  // A right-button drag keeps the ground under the cursor.
  for (double zoom : {1.0, -2.5, 4.0}) {
    editor_zoom_slider.value = zoom;
    pointer_x = 600;
    pointer_y = 300;
    float grabbed[2];
    editor_cursor_world(grabbed);
    EXPECT_EQ(key(KEY_PAN, 1), 1);
    for (auto [x, y] : {std::pair{650, 280}, std::pair{700, 200}, std::pair{20, 500}}) {
      pointer_x = x;
      pointer_y = y;
      editor_step();
      float under[2];
      editor_cursor_world(under);
      EXPECT_NEAR(under[0], grabbed[0], 1e-3) << zoom;
      EXPECT_NEAR(under[1], grabbed[1], 1e-3) << zoom;
    }
    EXPECT_EQ(key(KEY_PAN, 0), 1);
    pointer_x = 100;
    editor_step();
    float after[2];
    editor_cursor_world(after);
    EXPECT_NE(after[0], grabbed[0]);
  }
}

TEST_F(Input, AClickInTheViewIsTakenAndItsReleaseEndsThePress) {
  load_flat();
  editor_state.mode = MODE_TIMING_GATE;
  aim(30, 30);
  EXPECT_EQ(key(KEY_CLICK, 1), 1);
  EXPECT_EQ(editor_state.press, PRESS_IN_VIEW);
  steps(5);
  EXPECT_EQ(editor_state.step_count, 5);
  EXPECT_EQ(key(KEY_CLICK, 0), 1);
  EXPECT_EQ(editor_state.press, PRESS_NONE);
}

struct Gates : EditorFixture {
  void SetUp() override {
    EditorFixture::SetUp();
    load_flat();
    editor_state.mode = MODE_TIMING_GATE;
    track.timing_gate_count = 4;
    track.timing_gates[0] = {100, 3, 100, 1, 0, 0, 20, 0};
    track.timing_gates[1] = {140, 3, 100, 0, 0, 5, 10, 0};
    track.timing_gates[2] = {100.3f, 3, 100, 1, 0, 0, 20, 0};
    track.timing_gates[3] = {60, 3, 60, 0, 1, 0, 8, 0};  // no horizontal direction
  }
  TimingGate& gate(int i) { return track.timing_gates[i]; }
};

TEST_F(Gates, PickTriesPositionsThenTipsThenTheHalfDiscs) {
  struct {
    float x, z;
    int gate, drag;
  } cases[] = {
      {100, 100, 0, DRAG_OBJECT},   // gates 0 and 2 both: the first in the list
      {100.5f, 100, 0, DRAG_OBJECT},
      {120, 100, 0, DRAG_HANDLE},   // gate 0's tip, 20 ft along its direction
      {140, 110, 1, DRAG_HANDLE},
      {60, 60, 3, DRAG_OBJECT},     // its tip is its position: the position wins
      {110, 105, 0, DRAG_NONE},     // inside gate 0 on its positive side
      {141, 105, 1, DRAG_NONE},
      {90, 100, -1, DRAG_NONE},     // behind gates 0 and 2
      {141, 95, -1, DRAG_NONE},     // inside gate 1, on its negative side
      {200, 200, -1, DRAG_NONE},
  };
  for (auto& c : cases) {
    editor_state.drag_kind = 7;
    click(c.x, c.z);
    EXPECT_EQ(editor_state.selected_gate, c.gate) << c.x << " " << c.z;
    EXPECT_EQ(editor_state.drag_kind, c.drag) << c.x << " " << c.z;
  }
}

TEST_F(Gates, DragsMoveThePositionOrSetTheDirectionAndRadius) {
  aim(100, 100);
  key(KEY_CLICK);
  aim(90, 80);
  steps(2);
  key(KEY_CLICK, 0);
  EXPECT_EQ(gate(0).x, 90);
  EXPECT_EQ(gate(0).y, 0);
  EXPECT_EQ(gate(0).z, 80);
  EXPECT_EQ(gate(0).radius, 20);
  EXPECT_EQ(t()->modified, 3u);

  aim(140, 110);
  key(KEY_CLICK);
  aim(150, 110);
  steps(1);
  EXPECT_EQ(gate(1).dx, 10);
  EXPECT_EQ(gate(1).dz, 10);
  EXPECT_FLOAT_EQ(gate(1).radius, std::sqrt(200.0f));
  aim(140, 100);  // on the gate's position: no direction, both stay
  steps(1);
  key(KEY_CLICK, 0);
  EXPECT_EQ(gate(1).dx, 10);
  EXPECT_FLOAT_EQ(gate(1).radius, std::sqrt(200.0f));
  float tip[2];
  gate_tip(1, tip);
  EXPECT_FLOAT_EQ(tip[0], 150);
  EXPECT_FLOAT_EQ(tip[1], 110);

  // Nothing moves while the ground is locked; clicking still selects.
  t()->deform_locked = 1;
  t()->modified = 0;
  aim(60, 60);
  key(KEY_CLICK);
  aim(70, 70);
  steps(3);
  key(KEY_CLICK, 0);
  EXPECT_EQ(editor_state.selected_gate, 3);
  EXPECT_EQ(gate(3).x, 60);
  EXPECT_EQ(t()->modified, 0u);
}

struct Billboards : EditorFixture {
  void SetUp() override {
    EditorFixture::SetUp();
    load_flat(10);
    editor_state.mode = MODE_BILLBOARDS;
  }
  int count() { return track.billboards.count; }
};

TEST_F(Billboards, TemplatesAreTrackBillboardsAndClicksElsewhereCopyThem) {
  bb(5).x = 120;  // a roost particle lying on the ground there
  bb(5).z = 100;
  int n = count();
  click(120, 100);  // set-up: no template, and the particle is none
  EXPECT_EQ(count(), n);
  EXPECT_EQ(editor_state.template_billboard, 0);

  int a = billboard(120, 100, 0.5f, 4, "#0a141e#bush.png");
  bb(a).y_offset = 2;
  click(120.25f, 100);
  EXPECT_EQ(editor_state.template_billboard, a);
  EXPECT_EQ(editor_state.last_billboard, -1);
  EXPECT_EQ(billboard_height_slider.value, 2);
  EXPECT_EQ(count(), n + 1);

  t()->modified = 0;
  click(140, 100);
  ASSERT_EQ(count(), n + 2);
  const Billboard& c = bb(n + 1);
  EXPECT_EQ(c.x, 140);
  EXPECT_EQ(c.z, 100);
  EXPECT_EQ(c.y_offset, 2);
  EXPECT_EQ(c.y, 12);
  EXPECT_EQ(c.width_factor, 0.5f);
  EXPECT_EQ(c.height, 4);
  EXPECT_STREQ(c.texture_name, "bush.png");
  EXPECT_EQ(c.tint[0], 0x0a);
  EXPECT_EQ(c.tint[1], 0x14);
  EXPECT_EQ(c.tint[2], 0x1e);
  EXPECT_EQ(editor_state.last_billboard, n + 1);
  EXPECT_EQ(t()->modified, 3u);
  EXPECT_EQ(track.sort_buffer.count, 2 * count());

  // Two billboards under the cursor (the copy and b): each click takes the
  // next one after the template, wrapping at the end of the list.
  int b = billboard(140, 100.25f);
  click(140, 100);
  EXPECT_EQ(editor_state.template_billboard, n + 1);
  click(140, 100);
  EXPECT_EQ(editor_state.template_billboard, b);
  click(140, 100);
  EXPECT_EQ(editor_state.template_billboard, n + 1);
}

// A flagger's billboard lies between the particles' and the track file's:
// it is never drawn as a symbol nor saved, so a click on it neither takes it
// as the template nor paints from it.
TEST_F(Billboards, AFlaggersBillboardIsNeitherPickedNorCopied) {
  int flagger = billboard(120, 100, 1, 6, "flagger.png");
  track.first_file_billboard = count();
  int n = count();
  click(120, 100);  // no template yet: nothing
  EXPECT_EQ(editor_state.template_billboard, 0);
  EXPECT_EQ(count(), n);
  EXPECT_EQ(t()->modified, 0u);

  int a = billboard(60, 60, 0.5f, 4);
  click(60, 60);
  ASSERT_EQ(editor_state.template_billboard, a);
  click(120, 100);  // the flagger is passed over: a copy of the template stands there
  EXPECT_EQ(editor_state.template_billboard, a);
  ASSERT_EQ(count(), n + 2);
  EXPECT_EQ(bb(n + 1).x, 120);
  EXPECT_EQ(bb(n + 1).height, 4);

  // A template or last-placed index naming the flagger is no template.
  editor_state.template_billboard = flagger;
  editor_state.last_billboard = -1;
  click(30, 30);
  editor_state.last_billboard = flagger;
  aim(40, 30);
  key(KEY_CLICK);
  aim(50, 30);
  steps(3);
  key(KEY_CLICK, 0);
  EXPECT_EQ(count(), n + 2);
  EXPECT_EQ(bb(flagger).height, 6);
}

TEST_F(Billboards, PaintingLaysARowAtTheSpacing) {
  int a = billboard(200, 200, 0.5f, 4);  // spacing distance 0.5 x 4 x 1 = 2 ft
  click(200, 200);
  ASSERT_EQ(editor_state.template_billboard, a);
  int n = count();
  aim(60, 60);
  key(KEY_CLICK);
  ASSERT_EQ(count(), n + 1);  // the press places the first copy
  for (float x = 60; x <= 70; x += 0.25f) {
    aim(x, 60);
    steps(1);
  }
  key(KEY_CLICK, 0);
  std::vector<float> row;
  for (int i = n; i < count(); i++) row.push_back(bb(i).x);
  EXPECT_EQ(row, (std::vector<float>{60, 62, 64, 66, 68, 70}));

  // Another billboard within the spacing distance of the cursor blocks a copy.
  billboard(80, 61);
  n = count();
  aim(76, 60);
  key(KEY_CLICK);
  aim(78, 60);
  steps(1);
  EXPECT_EQ(count(), n + 2);
  aim(80, 60);
  steps(1);
  aim(80.5f, 60);
  steps(1);
  EXPECT_EQ(count(), n + 2);
  key(KEY_CLICK, 0);
}

TEST_F(Billboards, DeletionTakesOnlyTheTrackFilesBillboards) {
  int flagger = billboard(50, 50);  // belongs to the flaggers: below the first file billboard
  track.first_file_billboard = count();
  bb(7).x = 60;
  bb(7).z = 60;
  int a = billboard(60, 60);
  int b = billboard(90, 90);
  int n = count();
  aim(50, 50);
  EXPECT_EQ(key('x'), 1);
  EXPECT_EQ(count(), n);
  EXPECT_EQ(t()->modified, 0u);
  aim(60, 60);
  EXPECT_EQ(key(127), 1);  // the particle there stays, the track billboard goes
  EXPECT_EQ(count(), n - 1);
  EXPECT_EQ(bb(7).x, 60);
  EXPECT_EQ(bb(a).x, 90);  // the later ones moved down in order
  EXPECT_EQ(bb(flagger).x, 50);
  EXPECT_EQ(track.sort_buffer.count, 2 * count());
  EXPECT_EQ(t()->modified, 3u);
  (void)b;
  aim(60, 60);
  key('x');
  EXPECT_EQ(count(), n - 1);
  // A stale template and last-placed index are checked before use.
  editor_state.template_billboard = count() + 5;
  editor_state.last_billboard = count() + 9;
  aim(30, 30);
  key(KEY_CLICK);
  steps(3);
  key(KEY_CLICK, 0);
  EXPECT_EQ(count(), n - 1);
}

}  // namespace
