// The editor's tool settings: the side panel's sliders and choices, kept as
// static widget records (as the player's settings are) so that the brushes,
// the keys and the tools read their values directly. They are not written to
// the settings file; their values carry over from track to track. The panel
// draws them and hands them their keys and clicks.
#pragma once

#include "ui/widgets.h"

struct Terrain;

// What a brush may do to a sample: any change, only up, only down.
enum { SUBMODE_ASSIGN = 0, SUBMODE_RAISE_ONLY = 1, SUBMODE_LOWER_ONLY = 2 };
// The segment that begins at a gradient's profile point.
enum { SEGMENT_LINE = 0, SEGMENT_CURVE = 1 };

extern MenuChoice editor_submode_choice;      // "SubMode"
extern MenuSlider editor_zoom_slider;         // "Zoom": the view shows world size / 2^Zoom
extern MenuSlider editor_strength_slider;     // "Strength": brushes use 2^Strength
extern MenuSlider editor_focus_slider;        // "Focus": the inner, full-strength part of the radius
extern MenuSlider editor_radius_slider;       // "Radius", in window pixels
extern MenuSlider billboard_spacing_slider;   // "Spacing" of Billboards mode
extern MenuSlider billboard_height_slider;    // "Height" of Billboards mode
extern MenuChoice segment_type_choice;        // "Segment Type"
extern MenuSlider granularity_slider;         // "Granularity" of Gradient Edit drags, 0 = free
extern MenuSlider tile_slider;                // "Tile" that Tilemap Edit paints
extern MenuChoice show_collidable_choice;     // "Show Collidable"
extern MenuSlider decal_spacing_slider;       // "Spacing" of Decals mode
extern MenuChoice decal_orientation_choice;   // "Orientation"
extern MenuChoice hide_different_choice;      // "Hide different"
extern MenuChoice decal_level_choice;         // "Level"

// Every record back at its initial value and range (tests).
void tool_settings_reset();
// The "Tile" maximum for a newly loaded ground: the last of the leading plain
// tiles (each its own transition's both parts), at least 0; the value is
// kept within it.
void tile_slider_fit(const Terrain* terrain);
