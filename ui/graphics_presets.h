// The four graphics presets: one column of values for each of twelve
// graphics settings, in the order Compatibility, High FPS, Normal, High
// Detail. Start-up applies Compatibility before the settings file is read,
// so its column stands in for those settings' defaults; the Graphics screen
// applies any of them.
#pragma once

#include "ui/widgets.h"

enum GraphicsPreset {
  GRAPHICS_COMPATIBILITY,
  GRAPHICS_HIGH_FPS,
  GRAPHICS_NORMAL,
  GRAPHICS_HIGH_DETAIL,
  GRAPHICS_PRESET_COUNT
};

// One setting's row: a slider's values, or a choice's option indices.
struct GraphicsPresetRow {
  MenuSlider* slider;  // or null
  MenuChoice* choice;  // or null
  double values[GRAPHICS_PRESET_COUNT];
};

enum { GRAPHICS_PRESET_ROWS = 12 };
extern const GraphicsPresetRow GRAPHICS_PRESETS[GRAPHICS_PRESET_ROWS];

// Sets the twelve settings to a preset's column; slider values are stored
// as single-precision numbers, as the settings file stores them.
void graphics_preset_apply(int preset);
