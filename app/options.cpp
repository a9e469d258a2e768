/*
 * Reads the command line word by word and carries out each option as soon as it is matched.
 * command_line_read tries the rows of OPTIONS through option_match, which moves the shared cursor
 * past what it consumed, and the row's act function writes the setting into the global records.
 * Options thus take effect from left to right, and a later one overrides an earlier one. A word
 * that matches no option is the demo to play, of which there can be one. Settings made before a
 * bad word stay made.
 */
#include "app/options.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/frame_timing.h"
#include "assets/model_draw.h"
#include "assets/textures.h"
#include "core/app_state.h"
#include "core/detail.h"
#include "core/main_loop.h"
#include "files/paths.h"
#include "files/util.h"
#include "physics/world.h"
#include "terrain/pixel_spans.h"
#include "terrain/terrain.h"
#include "ui/settings.h"

// Tests the cursor's first word against one option and consumes it only on a match, except for
// "--", which is consumed with the answer 0. A null value pointer marks an option without a value.
// Once "--" has been seen, nothing matches any more.
int option_match(OptionCursor* cursor, const char* name, const char** value) {
  if (cursor->left <= 0 || cursor->ended) return 0;
  const char* word = cursor->words[0];
  // A flag must match exactly: "--warp=1" is not "--warp" and ends up as a bad option.
  if (!value) {
    if (strcmp(word, name) != 0) return 0;
    cursor->words++;
    cursor->left--;
    return 1;
  }
  if (strcmp(word, "--") == 0) {
    cursor->ended = 1;
    cursor->words++;
    cursor->left--;
    return 0;
  }
  size_t length = strlen(name);
  if (strcmp(word, name) == 0) {
    *value = cursor->left > 1 ? cursor->words[1] : nullptr;
    // The next word is taken whatever it looks like, so that "--lod-bias -1" works. As the last
    // word the option still matches, with a null value.
    int taken = cursor->left > 1 ? 2 : 1;
    cursor->words += taken;
    cursor->left -= taken;
    return 1;
  }
  // The "=" check keeps a longer word with the same beginning from matching. "--width=800" gives
  // "800", and "--width=" gives an empty text, not null.
  if (strncmp(word, name, length) == 0 && word[length] == '=') {
    *value = word + length + 1;
    cursor->words++;
    cursor->left--;
    return 1;
  }
  return 0;
}

namespace {

// What an option answers when carried out.
enum { OPTION_DONE = 0, OPTION_BAD_ARG = 1, OPTION_END = 2 };

int clamp_int(int v, int low, int high) { return v < low ? low : v > high ? high : v; }
float clamp_float(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

// "%d" and "%f" values: a leading number converts, the rest is ignored.
// Integers saturate to the int range; a non-finite number is a bad argument.
int int_arg(const char* value, int* number) { return text_int_read(value, number); }
int float_arg(const char* value, float* number) { return text_float_read(value, number); }

// atoi: any text, 0 when it is no number.
int atoi_arg(const char* value) {
  int number = 0;
  text_int_read(value, &number);
  return number;
}

int texture_detail(const char* value) {
  int v;
  if (!int_arg(value, &v)) return OPTION_BAD_ARG;
  // Sets the ground's level too, so order matters: "--texture-detail 3 --ground-texture-detail 1"
  // leaves 3 and 1, the other way round leaves 3 for both.
  texture_settings.detail = ground_detail.first_window_level = clamp_int(v, 0, 4);
  return OPTION_DONE;
}

int ground_texture_detail(const char* value) {
  int v;
  if (!int_arg(value, &v)) return OPTION_BAD_ARG;
  ground_detail.first_window_level = clamp_int(v, 0, 4);
  return OPTION_DONE;
}

int roost_frequency(const char* value) {
  int v;
  if (!int_arg(value, &v)) return OPTION_BAD_ARG;
  physics_world.roost_frequency = clamp_int(v, 0, 1000);
  return OPTION_DONE;
}

int erode(const char* value) {
  float v;
  if (!float_arg(value, &v)) return OPTION_BAD_ARG;
  physics_world.erosion = clamp_float(v, 0, 100);
  return OPTION_DONE;
}

// The ground's error budget is divided by it: only a positive number will do.
int detail(const char* value) {
  float v;
  // Written as !(v > 0) rather than v <= 0 so that a NaN would be refused as well.
  if (!float_arg(value, &v) || !(v > 0)) return OPTION_BAD_ARG;
  ground_detail.detail = v;
  return OPTION_DONE;
}

int max_detail_distance(const char* value) {
  float v;
  if (!float_arg(value, &v)) return OPTION_BAD_ARG;
  detail_params.max_detail_distance = v;
  return OPTION_DONE;
}

int lod_scale(const char* value) {
  float v;
  if (!float_arg(value, &v)) return OPTION_BAD_ARG;
  // The lower limit keeps the scale above zero; 0 or a negative number becomes 0.000001.
  model_draw_settings.lod_scale = clamp_float(v, 0.000001f, 1000000.0f);
  return OPTION_DONE;
}

int lod_bias(const char* value) {
  float v;
  if (!float_arg(value, &v)) return OPTION_BAD_ARG;
  model_draw_settings.lod_bias = v;
  return OPTION_DONE;
}

// 0 or less turns the lock off; otherwise a rate a display could show.
int lock_fps(const char* value) {
  float v;
  if (!float_arg(value, &v)) return OPTION_BAD_ARG;
  // 0.5 and 2000 are refused and 30 is stored. A negative number is stored as it is, since the
  // frame timing tests for lock_fps > 0.
  if (v > 0 && !(v >= LOCK_FPS_MIN && v <= LOCK_FPS_MAX)) return OPTION_BAD_ARG;
  frame_timing.lock_fps = v;
  return OPTION_DONE;
}

int fake_lag(const char* value) {
  float v;
  if (!float_arg(value, &v)) return OPTION_BAD_ARG;
  // Given in thousandths: 250 is stored as 0.25, and everything above 1000 as 1.
  net_options.fake_lag = clamp_float(v * 0.001f, 0, 1);
  return OPTION_DONE;
}

int fake_loss(const char* value) {
  int v;
  if (!int_arg(value, &v)) return OPTION_BAD_ARG;
  net_options.fake_loss = clamp_int(v, 0, 100);
  return OPTION_DONE;
}

int chase_center(const char* value) {
  float c[3];
  // All three numbers are needed: "1,2" converts only two and is a bad argument. They are read
  // into a local array so that a refused value leaves the old centre whole.
  if (!value || sscanf(value, "%f,%f,%f", &c[0], &c[1], &c[2]) != 3) return OPTION_BAD_ARG;
  for (float v : c)
    if (!std::isfinite(v)) return OPTION_BAD_ARG;
  memcpy(run_options.chase_center, c, sizeof c);
  return OPTION_DONE;
}

int record_audio(const char* value) {
  if (value) run_options.record_audio_path = value;
  return OPTION_DONE;
}

int rotate_lineup(const char* value) {
  // The result of the reading is ignored, here and for the width and height, so a value that is no
  // number does not stop the start-up.
  int_arg(value, &run_options.lineup_rotation);
  return OPTION_DONE;
}

int width(const char* value) {
  int_arg(value, &xres);
  return OPTION_DONE;
}

int height(const char* value) {
  int_arg(value, &yres);
  return OPTION_DONE;
}

// The atoi options leave their target alone when they come last.
int depth(const char* value) {
  if (value) run_options.colour_depth = atoi_arg(value);
  return OPTION_DONE;
}

int zdepth(const char* value) {
  if (value) run_options.depth_bits = atoi_arg(value);
  return OPTION_DONE;
}

int draw_fps_option(const char* value) {
  if (value) draw_fps = atoi_arg(value);
  return OPTION_DONE;
}

int draw_time_option(const char* value) {
  if (value) draw_time = atoi_arg(value);
  return OPTION_DONE;
}

int draw_ping_option(const char* value) {
  if (value) draw_ping = atoi_arg(value);
  return OPTION_DONE;
}

int draw_render_stats(const char* value) {
  if (value) run_options.show_render_stats = atoi_arg(value);
  return OPTION_DONE;
}

int track(const char* value) {
  app_state.requested_track = value;
  return OPTION_DONE;
}

int connect(const char* value) {
  if (!value) return OPTION_DONE;
  // Skips the eight characters of the prefix, so the address may be given with or without it. The
  // stored pointer leads into the argument's own text, which lives as long as the program.
  if (strncmp(value, "velmora:", 8) == 0) value += 8;
  net_options.server_address = value;
  return OPTION_DONE;
}

int password(const char* value) {
  if (value) net_options.password = value;
  return OPTION_DONE;
}

// Still listed as taking a value, so that the word after it is swallowed and not taken for the
// demo.
int bikes(const char*) {
  fprintf(stderr, "--bikes doesn't do anything anymore\n");
  return OPTION_DONE;
}

int open_home(const char*) {
  home_folder_open();
  // Ends the reading at once with the answer 0; words after it are not looked at.
  return OPTION_END;
}

// In these one-line options the comma operator makes the setting first and then yields OPTION_DONE
// as the result.
int fugly(const char*) { return detail_params.flat_shading = 1, OPTION_DONE; }
int no_sound(const char*) { return run_options.no_sound = 1, OPTION_DONE; }
int no_vertex_arrays(const char*) {
  ground_detail.no_vertex_arrays = 1;
  model_draw_settings.vertex_arrays_off = 1;
  return OPTION_DONE;
}
int learn(const char*) { return app_state.line_learning = 1, OPTION_DONE; }
int no_learn(const char*) { return app_state.line_learning = 0, OPTION_DONE; }
int no_mmx(const char*) { return mmx_disable(), OPTION_DONE; }
int debug(const char*) { return detail_params.debug_level = 1, OPTION_DONE; }
// Shares its field with "--debug", so the last of the two on the line decides.
int super_debug(const char*) { return detail_params.debug_level = 2, OPTION_DONE; }
int practice(const char*) { return detail_params.robot_practice = 1, OPTION_DONE; }
int warp(const char*) { return frame_timing.warp = 1, OPTION_DONE; }
int record_video(const char*) { return run_options.record_video = 1, OPTION_DONE; }
int editor(const char*) { return app_state.editor_enabled = 1, OPTION_DONE; }
int hidden_pause(const char*) { return main_loop.show_pause_line = 0, OPTION_DONE; }
int hidden_hud(const char*) { return main_loop.show_hud = 0, OPTION_DONE; }
int accurate_skip(const char*) { return run_options.accurate_skip = 1, OPTION_DONE; }
int gl_finish(const char*) { return main_loop.gl_finish = 1, OPTION_DONE; }
int print_orientation(const char*) { return run_options.print_orientation = 1, OPTION_DONE; }

// One row of the option table. act does the work and answers with an OPTION_ code; it is called
// with null for an option that takes no value too.
struct Option {
  const char* name;
  int takes_value;
  int (*act)(const char* value);  // the value is null for an option given last
};

// Tried in this order: the first option with a value also consumes a lone
// "--".
const Option OPTIONS[] = {
    {"--fugly", 0, fugly},
    {"--nosound", 0, no_sound},
    {"--novertexarrays", 0, no_vertex_arrays},
    {"--learn", 0, learn},
    {"--nolearn", 0, no_learn},
    {"--nommx", 0, no_mmx},
    {"--debug", 0, debug},
    {"--super-debug", 0, super_debug},
    {"--practice", 0, practice},
    {"--warp", 0, warp},
    {"--texture-detail", 1, texture_detail},
    {"--ground-texture-detail", 1, ground_texture_detail},
    {"--roostfrequency", 1, roost_frequency},
    {"--erode", 1, erode},
    {"--detail", 1, detail},
    {"--max-detail-distance", 1, max_detail_distance},
    {"--lod-scale", 1, lod_scale},
    {"--lod-bias", 1, lod_bias},
    {"--lock-fps", 1, lock_fps},
    {"--fake-lag", 1, fake_lag},
    {"--fake-loss", 1, fake_loss},
    {"--record-audio", 1, record_audio},
    {"--record-video", 0, record_video},
    {"--rotate-lineup", 1, rotate_lineup},
    {"--editor", 0, editor},
    {"--hidden-pause", 0, hidden_pause},
    {"--hidden-hud", 0, hidden_hud},
    {"--bikes", 1, bikes},
    {"--width", 1, width},
    {"--height", 1, height},
    {"--depth", 1, depth},
    {"--zdepth", 1, zdepth},
    {"--draw-fps", 1, draw_fps_option},
    {"--draw-time", 1, draw_time_option},
    {"--draw-ping", 1, draw_ping_option},
    {"--draw-render-stats", 1, draw_render_stats},
    {"--accurate-skip", 0, accurate_skip},
    {"--track", 1, track},
    {"--connect", 1, connect},
    {"--password", 1, password},
    {"--chase-center", 1, chase_center},
    {"--open-home", 0, open_home},
    {"--glfinish", 0, gl_finish},
    {"--print-orientation", 0, print_orientation},
};

}  // namespace

// Answers -1 when the whole line was read, 0 when an option ended the reading, and 1 after a
// complaint on stderr.
int command_line_read(int argc, char** argv) {
  OptionCursor cursor = {argv + 1, argc - 1, 0};
  int demos = 0;
  while (cursor.left > 0) {
    // Both start afresh for every word, so a flag never sees the value of the option before it.
    const Option* matched = nullptr;
    const char* value = nullptr;
    for (const Option& option : OPTIONS) {
      if (option_match(&cursor, option.name, option.takes_value ? &value : nullptr)) {
        matched = &option;
        break;
      }
    }
    if (matched) {
      int outcome = matched->act(value);
      if (outcome == OPTION_END) return 0;
      if (outcome == OPTION_BAD_ARG) {
        fprintf(stderr, "Bad arg for %s\n", matched->name);
        return 1;
      }
      continue;
    }
    // The pass over the table can consume "--" without a match, so the count is checked again
    // before words[0] is read.
    if (cursor.left <= 0) break;  // a lone "--" was the last word
    const char* word = cursor.words[0];
    cursor.words++;
    cursor.left--;
    // After "--" a leading dash is allowed: "-- -lap.dem" plays the demo "-lap.dem".
    if (word[0] == '-' && !cursor.ended) {
      fprintf(stderr, "bad option '%s'\n", word);
      return 1;
    }
    // The counter is 0 for the first file and lets it through; a second one is refused.
    if (demos++) {
      fprintf(stderr, "Too many files!\n");
      return 1;
    }
    app_state.demo_path = word;
  }
  return -1;
}
