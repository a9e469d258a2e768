// The two full-window 2D layers that do not depend on the view: the race
// overlay over every view (the results table once the leader has finished,
// the status lines the settings switch on, the sticky-dab notice and the
// newest console messages), and the title screen, drawn when no track is
// loaded and, with a message, while a track loads.
#pragma once

#include <cstdint>

// The overlay in window lines of 50, top line first; the watched slot's row
// of the results table is white.
void hud_overlay(int slot);
// The title image over a black window, the message (logged too) on the top
// line, and the build stamp.
void splash_draw(const char* message);
// An opaque textured rectangle, (0, 0) of the texture at (x0, y0) and (1, 1)
// at (x1, y1), in decal mode.
void textured_quad(unsigned texture, float x0, float y0, float x1, float y1);
// The build stamp in the bottom-right corner of the window, 1/32 of its height.
extern const char* const BUILD_STAMP;
void build_stamp_draw();

// The running maxima of the render statistics the overlay shows; only the
// console's "renderstats" sets them back to 0.
struct RenderMaxima {
  int32_t ground_polygons, model_polygons, billboards, decals, texture_changes, shader_changes;
};
extern RenderMaxima render_maxima;
void render_maxima_reset();

// The line "FPS - %d" for the longest frame time of the period (0 for 0);
// the rate is capped so that it always fits an int.
int overlay_fps(double longest_frame);
// The ring index of the i-th of n lines shown on the HUD (oldest first)
// when the next line to be written is next; n is taken within 0..1000.
int overlay_console_index(int next, int n, int i);
int overlay_console_count(int shown);
// The penalty line of an entry of the final table, written into out; 0 when
// the rider was not penalised.
int overlay_penalty_line(int entry, char* out, int size);
