// The 2D layer's coordinates and boxes, under the menus, the console and the
// editor's panel. A menu is laid out in a 4:3 area letterboxed into the
// window, measured in text lines: one menu unit is the area's height divided
// by the lines of the screen. The pen is the current origin in those units
// from the window's top-left corner (x right, y up, so rows below the top
// are negative); the scale turns units into window pixels (y negative, as
// pixel rows grow downwards). Drawing goes through gui_sink at depth -1 of
// the perspective projection, scaled from view_half_width and
// view_half_height; the arithmetic is in plain functions so that layouts
// are checked without GL.
#pragma once

struct RgbaColour {
  float r, g, b, a;
};

// A box colour and its text colour.
struct ColourPair {
  RgbaColour box;
  RgbaColour text;
};

inline constexpr ColourPair PAIR_NORMAL = {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
inline constexpr ColourPair PAIR_FOCUSED = {{0.9f, 0.9f, 0.9f, 0.8f}, {0, 0, 0, 1}};
inline constexpr ColourPair PAIR_LIST = {{0.3f, 0.3f, 0.3f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
inline constexpr ColourPair PAIR_LIST_CHOSEN = {{0.2f, 0.2f, 0.2f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
inline constexpr ColourPair PAIR_CAPTION = {{0, 0, 0, 0.25f}, {0.9f, 0.9f, 0.9f, 1}};
inline constexpr ColourPair PAIR_GREEN_FAINT = {{0, 1, 0, 0.3f}, {0.9f, 0.9f, 0.9f, 0.8f}};
inline constexpr ColourPair PAIR_GREEN_BRIGHT = {{0, 1, 0, 0.8f}, {0.9f, 0.9f, 0.9f, 1}};
inline constexpr ColourPair PAIR_AVAILABLE = {{0, 1, 0, 0.5f}, {0.9f, 0.9f, 0.9f, 1}};
inline constexpr ColourPair PAIR_UNAVAILABLE = {{1, 0, 0, 0.5f}, {0, 0, 0, 1}};
inline constexpr ColourPair PAIR_FRAME = {{0.2f, 0.2f, 0.2f, 0.5f}, {0, 0, 0, 0}};

// The thickness of every box frame, in menu units.
inline constexpr float BORDER = 0.125f;

struct GuiPen {
  float x, y;
};

struct GuiScale {
  float x, y;  // window pixels per menu unit; y is negative
};

// What gui_begin_menu loads: the translation and uniform scale of the menu
// area's top-left corner, and the pen and scale of the origin (x, y).
struct GuiMenuLayout {
  float translate[3];
  float scale;
  GuiPen pen;
  GuiScale pixels;
};

// The layout of a menu of `lines` lines for a view of half extents
// half_width x half_height at distance 1 and a frame of width x height
// pixels. A view wider than 4:3 keeps the full height, any other the full
// width.
GuiMenuLayout gui_menu_layout(float lines, float x, float y, float half_width, float half_height, int width,
                              int height);

// Menu coordinates for a screen of `lines` lines with the origin (x, y) menu
// units from the area's top-left corner, for the frame being drawn. Pushes
// the matrix; gui_end pops it.
void gui_begin_menu(float lines, float x, float y, GuiPen* pen, GuiScale* scale);
// Window coordinates in which the window's height holds `lines` lines, the
// origin at the left edge at the bottom of the top line (the overlays and
// the console). Pushes the matrix.
void gui_begin_lines(float lines);
// Moves the origin and the pen together.
void gui_move(GuiPen* pen, float dx, float dy);
void gui_end();

// A flat alpha-blended rectangle in the current coordinates.
void gui_fill_rect(const RgbaColour& colour, float x0, float y0, float x1, float y1);

// The five rectangles (x0, y0, x1, y1) that fill a bordered box whose inside
// is x..x + w by 0..1: the top, bottom, left and right strips of the frame,
// then the whole box with its frame (so the frame is blended twice).
void gui_box_strips(float x, float w, float out[5][4]);
// Fills those five rectangles in order, as one draw.
void gui_box_fill(const RgbaColour& colour, float x, float w);
// A bordered box one unit high at the origin, at least `width` wide and
// wider for a longer text, with the text placed by align (0 left, 0.5
// centred, 1 right).
void gui_label_box(const char* text, const RgbaColour& text_colour, const RgbaColour& box_colour, float width,
                   float align);
