#include "ui/settings.h"

#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"
#include "ui/bindings.h"

int message_lines = 5;
int xres = 640;
int yres = 480;
int draw_fps = 0;
int draw_time = 0;
int draw_ping = 1;
int spy = 0;
int demo_backups = 0;

namespace {

const char* const NO_YES[] = {"No", "Yes"};
const char* const SKILLS[] = {"Novice", "Amateur", "Expert"};
const char* const VIDEO_MODES_FIXED[] = {"Default Fullscreen", "Windowed"};
const char* const TEXTURE_DIMS[] = {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"};
const char* const COMPRESSIONS[] = {"No", "Yes", "Always"};
const char* const RENDER_METHODS[] = {"Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy",
                                      "Shaders/Direct"};

constexpr auto choice = menu_choice;
constexpr auto slider = menu_slider;

}  // namespace

MenuChoice track_choice = choice("Track", nullptr, 0, 0);
MenuChoice record_choice = choice("Record Demo", NO_YES, 2, 0);
MenuChoice skill_choice = choice("Robot Skill", SKILLS, 3, 0);
MenuSlider minutes_slider = slider("Minutes", 0, 1, 0, 60);
MenuSlider laps_slider = slider("Laps", 5, 1, 0, 50);
MenuChoice time_trial_abort_choice = choice("Backing Up Aborts Attempt", NO_YES, 2, 1);
const char* track_folder_setting = "quarnridge";

MenuChoice sticky_dab_choice = choice("Sticky Sit/Dab", NO_YES, 2, 0);
MenuChoice reverse_steering_choice = choice("Reversed Steering", NO_YES, 2, 1);

MenuChoice video_mode_choice = choice("Video Mode", VIDEO_MODES_FIXED, 2, 0);
MenuSlider ground_detail_slider = slider("Ground Geometric Detail", 50, 1, 0, 100);
MenuSlider ground_texture_detail_slider = slider("Ground Texture Levels", 9, 1, 0, 10);
MenuChoice ground_texture_dim_choice = choice("Ground Texture Resolution", TEXTURE_DIMS, 6, 2);
MenuChoice ground_mipmaps_choice = choice("Enable Ground Mipmaps", NO_YES, 2, 1);
MenuChoice texture_compress_choice = choice("Compress Textures", COMPRESSIONS, 3, 1);
MenuChoice render_texture_choice = choice("Terrain Rendering Method", RENDER_METHODS, 5, 2);
MenuChoice use_shader_choice = choice("Use Shader Programs", NO_YES, 2, 1);
MenuSlider model_detail_slider = slider("Model Geometric Detail", 50, 1, 0, 100);
MenuSlider model_texture_detail_slider = slider("Model Texture Detail", 9, 1, 0, 10);
MenuSlider roost_density_slider = slider("Roost Density", 250, 10, 0, 1000);
MenuChoice lens_flare_choice = choice("Enable Lens Flares", NO_YES, 2, 1);
MenuChoice reflections_choice = choice("Enable Reflections", NO_YES, 2, 1);

MenuSlider fov_slider = slider("Field Of View", 110, 1, 10, 170);
MenuSlider volume_slider = slider("Volume", 10, 1, 0, 10);
MenuSlider comp_volume_slider = slider("Competitor Volume", 8, 1, 0, 10);

// The order of the file. The bike-setup block stands where sticky_dab and
// reverse_steering are.
const SettingEntry SETTINGS_CATALOGUE[] = {
    {"xres", SETTING_INTEGER, &xres},
    {"yres", SETTING_INTEGER, &yres},
    {"draw_fps", SETTING_INTEGER, &draw_fps},
    {"draw_time", SETTING_INTEGER, &draw_time},
    {"draw_ping", SETTING_INTEGER, &draw_ping},
    {"spy", SETTING_INTEGER, &spy},
    {"track", SETTING_TRACK, &track_choice},
    {"record", SETTING_CHOICE, &record_choice},
    {"skill", SETTING_CHOICE, &skill_choice},
    {"minutes", SETTING_SLIDER, &minutes_slider},
    {"laps", SETTING_SLIDER, &laps_slider},
    {"time_trial_abort", SETTING_CHOICE, &time_trial_abort_choice},
    {"sticky_dab", SETTING_CHOICE, &sticky_dab_choice},
    {"reverse_steering", SETTING_CHOICE, &reverse_steering_choice},
    {"video_mode", SETTING_CHOICE, &video_mode_choice},
    {"ground_detail", SETTING_SLIDER, &ground_detail_slider},
    {"ground_texture_detail", SETTING_SLIDER, &ground_texture_detail_slider},
    {"ground_texture_dim", SETTING_CHOICE, &ground_texture_dim_choice},
    {"ground_mipmaps", SETTING_CHOICE, &ground_mipmaps_choice},
    {"texture_compress", SETTING_CHOICE, &texture_compress_choice},
    {"render_texture", SETTING_CHOICE, &render_texture_choice},
    {"use_shader", SETTING_CHOICE, &use_shader_choice},
    {"roost_density", SETTING_SLIDER, &roost_density_slider},
    {"lens_flare", SETTING_CHOICE, &lens_flare_choice},
    {"reflections", SETTING_CHOICE, &reflections_choice},
    {"model_detail", SETTING_SLIDER, &model_detail_slider},
    {"model_texture_detail", SETTING_SLIDER, &model_texture_detail_slider},
    {"fov", SETTING_SLIDER, &fov_slider},
    {"volume", SETTING_SLIDER, &volume_slider},
    {"comp_volume", SETTING_SLIDER, &comp_volume_slider},
    {"message_lines", SETTING_INTEGER, &message_lines},
    {"demo_backups", SETTING_INTEGER, &demo_backups},
    {nullptr, 0, nullptr}};

namespace {

enum { CATALOGUE_MAX = 128 };

// The static defaults, taken before anything runs, for settings_reset_defaults.
struct DefaultValues {
  double values[CATALOGUE_MAX];
  DefaultValues() {
    for (int i = 0; SETTINGS_CATALOGUE[i].key && i < CATALOGUE_MAX; i++) values[i] = value_of(SETTINGS_CATALOGUE[i]);
  }
  static double value_of(const SettingEntry& entry) {
    switch (entry.kind) {
      case SETTING_INTEGER: return *static_cast<int*>(entry.record);
      case SETTING_SLIDER: return static_cast<MenuSlider*>(entry.record)->value;
      default: return static_cast<MenuChoice*>(entry.record)->selected;
    }
  }
};

const DefaultValues default_values;

void entry_apply(const SettingEntry& entry, const char* value) {
  switch (entry.kind) {
    case SETTING_INTEGER:
      text_int_read(value, static_cast<int*>(entry.record));
      break;
    case SETTING_CHOICE:
      widget_choice_select(static_cast<MenuChoice*>(entry.record), value);
      break;
    case SETTING_SLIDER:
      widget_slider_set_text(static_cast<MenuSlider*>(entry.record), value);
      break;
    case SETTING_TRACK:
      track_folder_setting = string_intern(value);
      break;
  }
}

// The folder stored for the track choice: the selected track's, or the
// remembered one while no track list exists.
const char* track_folder_selected() {
  int i = track_choice.selected;
  if (track_list.count > 0 && i >= 0 && i < track_list.count) return track_list.track_folders[i];
  return track_folder_setting;
}

int entry_write(Stream* stream, const SettingEntry& entry) {
  switch (entry.kind) {
    case SETTING_INTEGER:
      return stream_printf(stream, "%s=%d\n", entry.key, *static_cast<int*>(entry.record)) > 0;
    case SETTING_SLIDER:
      return stream_printf(stream, "%s=%f\n", entry.key, static_cast<MenuSlider*>(entry.record)->value) > 0;
    case SETTING_TRACK:
      return stream_printf(stream, "%s=%s\n", entry.key, track_folder_selected()) > 0;
    default: {
      const MenuChoice* c = static_cast<MenuChoice*>(entry.record);
      if (c->selected < 0 || c->selected >= c->option_count) return 1;  // nothing to write
      return stream_printf(stream, "%s=%s\n", entry.key, c->options[c->selected]) > 0;
    }
  }
}

}  // namespace

void graphics_preset_compatibility() {
  ground_detail_slider.value = 70;
  ground_texture_detail_slider.value = 9;
  widget_choice_select(&ground_texture_dim_choice, "64x64");
  widget_choice_select(&ground_mipmaps_choice, "Yes");
  widget_choice_select(&texture_compress_choice, "No");
  widget_choice_select(&render_texture_choice, "Software");
  widget_choice_select(&use_shader_choice, "Yes");
  model_detail_slider.value = 50;
  model_texture_detail_slider.value = 9;
  widget_choice_select(&lens_flare_choice, "Yes");
  widget_choice_select(&reflections_choice, "Yes");
  roost_density_slider.value = 1000;
}

void config_line_apply(const char* key, const char* value) {
  for (int i = 0; i < BINDING_COUNT; i++) {
    if (strcmp(key, BINDING_SETTING_KEYS[i]) == 0) {
      binding_parse(&key_bindings[i], value);
      return;
    }
  }
  for (int i = 0; SETTINGS_CATALOGUE[i].key; i++) {
    if (strcmp(key, SETTINGS_CATALOGUE[i].key) == 0) {
      entry_apply(SETTINGS_CATALOGUE[i], value);
      return;
    }
  }
}

void config_read_stream(Stream* stream) {
  char line[1024];
  while (stream_gets(stream, line, sizeof line)) {
    char* equals = strchr(line, '=');
    if (!equals) continue;
    *equals = '\0';
    char* value = equals + 1;
    size_t length = strlen(value);
    while (length > 0 && (value[length - 1] == '\r' || value[length - 1] == '\n')) value[--length] = '\0';
    config_line_apply(line, value);
  }
}

int config_write_stream(Stream* stream) {
  int ok = 1;
  for (int i = 0; SETTINGS_CATALOGUE[i].key; i++) ok &= entry_write(stream, SETTINGS_CATALOGUE[i]);
  char line[1200];
  for (int i = 0; i < BINDING_COUNT; i++) {
    if (binding_format(&key_bindings[i], BINDING_SETTING_KEYS[i], line, sizeof line))
      ok &= stream_puts(stream, line) >= 0;
  }
  return ok;
}

void config_read() {
  Stream* stream = stream_open("@config", "rb");
  if (!stream) return;
  config_read_stream(stream);
  stream_close(stream);
}

void config_write() {
  Stream* stream = stream_open("@config.tmp", "wb");
  if (!stream) return;
  int ok = config_write_stream(stream);
  ok &= stream_flush(stream) == 0;
  stream_close(stream);
  // Only a whole file replaces the old one; otherwise the old one stays.
  if (ok) file_replace("@config.tmp", "@config");
}

void settings_reset_defaults() {
  for (int i = 0; SETTINGS_CATALOGUE[i].key && i < CATALOGUE_MAX; i++) {
    const SettingEntry& entry = SETTINGS_CATALOGUE[i];
    double value = default_values.values[i];
    switch (entry.kind) {
      case SETTING_INTEGER: *static_cast<int*>(entry.record) = static_cast<int>(value); break;
      case SETTING_SLIDER: static_cast<MenuSlider*>(entry.record)->value = value; break;
      default: static_cast<MenuChoice*>(entry.record)->selected = static_cast<int>(value); break;
    }
  }
  track_folder_setting = "quarnridge";
  bindings_reset_defaults();
}

RiderChoice rider_choice = {"999", "Kip Sarno", "450sxf(2013)", nullptr, nullptr, nullptr, nullptr};

int hide_rider = 0;
float ghost_fade_distance = 10;
int billboard_optimize_lookahead = 8;
float first_person_height = 0;
float first_person_angle = 0;
float third_person_distance = 10;
float third_person_height = 5;
int rigid_camera = 0;
