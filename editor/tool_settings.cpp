/*
 * Holds the live tool settings and, beside each, a constant record of its starting state. The live
 * records are plain globals that other code reads and changes directly; a reset copies the
 * constants back over them. Loading a ground narrows the tile slider to what that ground offers,
 * the one range adjusted here at run time.
 */
#include "editor/tool_settings.h"

#include "terrain/terrain.h"

namespace {

// The position of a label is the value of its choice, so this order must match the SUBMODE_
// constants, as the next array must match the SEGMENT_ ones. The lengths are passed by hand below
// and must follow any change to the arrays.
const char* const SUBMODES[] = {"Assign", "Raise Only", "Lower Only"};
const char* const SEGMENT_TYPES[] = {"Line", "Curve"};
const char* const NO_YES[] = {"No", "Yes"};
const char* const ORIENTATIONS[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
const char* const LEVELS[] = {"Top", "Under Current", "Over Current", "Bottom"};

constexpr MenuChoice EDITOR_SUBMODE_CHOICE_INITIAL = menu_choice("SubMode", SUBMODES, 3, 0);
// The numbers are the initial value, the step and the two ends of the range. The value is an
// exponent: 1 shows half the world size, -3 eight times it and 8 a 256th.
constexpr MenuSlider EDITOR_ZOOM_SLIDER_INITIAL = menu_slider("Zoom", 1, 0.125, -3, 8);
// Also an exponent: brushes start at 2^3 = 8 and range from 1/32 to 32.
constexpr MenuSlider EDITOR_STRENGTH_SLIDER_INITIAL = menu_slider("Strength", 3, 0.25, -5, 5);
constexpr MenuSlider EDITOR_FOCUS_SLIDER_INITIAL = menu_slider("Focus", 0.5, 0.03125, 0, 1);
constexpr MenuSlider EDITOR_RADIUS_SLIDER_INITIAL = menu_slider("Radius", 64, 1, 1, 128);
constexpr MenuSlider BILLBOARD_SPACING_SLIDER_INITIAL = menu_slider("Spacing", 1, 0.25, 0.25, 1000);
constexpr MenuSlider BILLBOARD_HEIGHT_SLIDER_INITIAL = menu_slider("Height", 0, 0.25, -50, 50);
constexpr MenuChoice SEGMENT_TYPE_CHOICE_INITIAL = menu_choice("Segment Type", SEGMENT_TYPES, 2, SEGMENT_LINE);
constexpr MenuSlider GRANULARITY_SLIDER_INITIAL = menu_slider("Granularity", 0, 0.0625, 0, 1);
// 255 is only a starting maximum, and the largest index a one-byte tile map entry can hold;
// tile_slider_fit lowers it to suit the ground.
constexpr MenuSlider TILE_SLIDER_INITIAL = menu_slider("Tile", 0, 1, 0, 255);
constexpr MenuChoice SHOW_COLLIDABLE_CHOICE_INITIAL = menu_choice("Show Collidable", NO_YES, 2, 0);
constexpr MenuSlider DECAL_SPACING_SLIDER_INITIAL = menu_slider("Spacing", 0.75, 0.0625, 0.25, 4);
// The last argument is an index into the labels, so 2 starts on "Flow"; likewise 2 starts the
// level below on "Over Current".
constexpr MenuChoice DECAL_ORIENTATION_CHOICE_INITIAL = menu_choice("Orientation", ORIENTATIONS, 5, 2);
constexpr MenuChoice HIDE_DIFFERENT_CHOICE_INITIAL = menu_choice("Hide different", NO_YES, 2, 0);
constexpr MenuChoice DECAL_LEVEL_CHOICE_INITIAL = menu_choice("Level", LEVELS, 4, 2);

}  // namespace

MenuChoice editor_submode_choice = EDITOR_SUBMODE_CHOICE_INITIAL;
MenuSlider editor_zoom_slider = EDITOR_ZOOM_SLIDER_INITIAL;
MenuSlider editor_strength_slider = EDITOR_STRENGTH_SLIDER_INITIAL;
MenuSlider editor_focus_slider = EDITOR_FOCUS_SLIDER_INITIAL;
MenuSlider editor_radius_slider = EDITOR_RADIUS_SLIDER_INITIAL;
MenuSlider billboard_spacing_slider = BILLBOARD_SPACING_SLIDER_INITIAL;
MenuSlider billboard_height_slider = BILLBOARD_HEIGHT_SLIDER_INITIAL;
MenuChoice segment_type_choice = SEGMENT_TYPE_CHOICE_INITIAL;
MenuSlider granularity_slider = GRANULARITY_SLIDER_INITIAL;
MenuSlider tile_slider = TILE_SLIDER_INITIAL;
MenuChoice show_collidable_choice = SHOW_COLLIDABLE_CHOICE_INITIAL;
MenuSlider decal_spacing_slider = DECAL_SPACING_SLIDER_INITIAL;
MenuChoice decal_orientation_choice = DECAL_ORIENTATION_CHOICE_INITIAL;
MenuChoice hide_different_choice = HIDE_DIFFERENT_CHOICE_INITIAL;
MenuChoice decal_level_choice = DECAL_LEVEL_CHOICE_INITIAL;

// Whole records are copied, so ranges return along with values. The tile maximum goes back to 255
// and needs tile_slider_fit again before it matches a loaded ground. A new setting needs a line
// here too.
void tool_settings_reset() {
  editor_submode_choice = EDITOR_SUBMODE_CHOICE_INITIAL;
  editor_zoom_slider = EDITOR_ZOOM_SLIDER_INITIAL;
  editor_strength_slider = EDITOR_STRENGTH_SLIDER_INITIAL;
  editor_focus_slider = EDITOR_FOCUS_SLIDER_INITIAL;
  editor_radius_slider = EDITOR_RADIUS_SLIDER_INITIAL;
  billboard_spacing_slider = BILLBOARD_SPACING_SLIDER_INITIAL;
  billboard_height_slider = BILLBOARD_HEIGHT_SLIDER_INITIAL;
  segment_type_choice = SEGMENT_TYPE_CHOICE_INITIAL;
  granularity_slider = GRANULARITY_SLIDER_INITIAL;
  tile_slider = TILE_SLIDER_INITIAL;
  show_collidable_choice = SHOW_COLLIDABLE_CHOICE_INITIAL;
  decal_spacing_slider = DECAL_SPACING_SLIDER_INITIAL;
  decal_orientation_choice = DECAL_ORIENTATION_CHOICE_INITIAL;
  hide_different_choice = HIDE_DIFFERENT_CHOICE_INITIAL;
  decal_level_choice = DECAL_LEVEL_CHOICE_INITIAL;
}

// Counts plain tiles from index 0 and stops at the first that is not plain, so a plain tile after
// a transition tile stays out of reach. The terrain must not be null.
void tile_slider_fit(const Terrain* terrain) {
  int k = 0;
  while (k < terrain->tile_count && k < TERRAIN_MAX_TILES) {
    int code = terrain->tile_transition[k];
    // The low byte, the corner mask, is ignored. Codes 0x000000, 0x010100 and 0x000103 stop the
    // scan at k = 2, since 0 is not 2; the maximum becomes 1 and a kept value of 5 drops to 1.
    if ((code >> 16) != k || ((code >> 8) & 255) != k) break;
    k++;
  }
  // With no leading plain tile the maximum is 0, not -1, so the range never turns inside out.
  tile_slider.max = k > 0 ? k - 1 : 0;
  // A value kept from a larger track would paint a tile this one lacks.
  if (tile_slider.value > tile_slider.max) tile_slider.value = tile_slider.max;
}
