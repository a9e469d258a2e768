// The player's settings. There is no separate store: every setting is a
// widget record of the menus (a MenuChoice, a MenuSlider), a KeyBinding or a
// plain integer, whose static value is its default, and the menus, the
// settings file and every consumer read those same records. The file is
// "@config" in the home folder: key=value lines, read once at start-up after
// the presets and written whole at shut-down.
#pragma once

#include "ui/widgets.h"

struct Stream;

// Plain integers ("%d" in the file).
extern int message_lines;  // console lines the HUD shows at once
extern int xres;           // window size for "Windowed" ("--width", "--height")
extern int yres;
extern int draw_fps;   // race overlay status lines, 0 off
extern int draw_time;
extern int draw_ping;
extern int spy;  // the watched rider may change where it otherwise may not
extern int demo_backups;  // older recordings kept beside "default.vldemo"

// Race settings.
extern MenuChoice track_choice;  // options: the long names of the discovered tracks
extern MenuChoice record_choice;
extern MenuChoice skill_choice;  // "Novice", "Amateur", "Expert": the RobotSkill index
extern MenuSlider minutes_slider;
extern MenuSlider laps_slider;
extern MenuChoice time_trial_abort_choice;
// The track folder the file remembers ("track="), "quarnridge" by default;
// start-up selects the track with that folder.
extern const char* track_folder_setting;

// Bike-setup settings read by the riding controls.
extern MenuChoice sticky_dab_choice;
extern MenuChoice reverse_steering_choice;

// Graphics settings.
extern MenuChoice video_mode_choice;  // "Default Fullscreen", "Windowed", then the display modes
extern MenuSlider ground_detail_slider;
extern MenuSlider ground_texture_detail_slider;
extern MenuChoice ground_texture_dim_choice;
extern MenuChoice ground_mipmaps_choice;
extern MenuChoice texture_compress_choice;
extern MenuChoice render_texture_choice;
extern MenuChoice use_shader_choice;
extern MenuSlider model_detail_slider;
extern MenuSlider model_texture_detail_slider;
extern MenuSlider roost_density_slider;
extern MenuChoice lens_flare_choice;
extern MenuChoice reflections_choice;

// Camera and sound settings.
extern MenuSlider fov_slider;  // degrees
extern MenuSlider volume_slider;       // 0..10
extern MenuSlider comp_volume_slider;  // 0..10, the other riders

// The kinds of setting and how the file holds each.
enum SettingKind {
  SETTING_INTEGER,  // int, "%d"
  SETTING_CHOICE,   // MenuChoice, the selected option's text
  SETTING_SLIDER,   // MenuSlider, "%f"
  SETTING_TRACK,    // the track choice: the folder is stored
};

struct SettingEntry {
  const char* key;
  int kind;  // SettingKind
  void* record;
};

// Every setting of the file in the order it is written; the bindings follow
// them. Ended by an entry with a null key.
extern const SettingEntry SETTINGS_CATALOGUE[];

// Start-up: the "Compatibility" graphics preset on its twelve settings.
void graphics_preset_compatibility();

// Applies one key=value pair; unknown keys are ignored.
void config_line_apply(const char* key, const char* value);
// Reads settings lines from a stream: at most 1023 bytes at a time, each
// piece handled as a line.
void config_read_stream(Stream* stream);
// Writes every setting, then the bindings; 1 when every write succeeded.
int config_write_stream(Stream* stream);

// "@config": read at start-up (a missing file keeps every default); written
// at shut-down into "@config.tmp", which replaces "@config" only once all of
// it was written and flushed. Failures are not reported.
void config_read();
void config_write();

// Every setting back at its static default (tests).
void settings_reset_defaults();

// Stand-in until the settings catalogue lands: the local rider's choices
// with their built-in defaults (a null look is the bike's own).
struct RiderChoice {
  const char* number;
  const char* name;
  const char* bike;
  const char* body_texture;
  const char* head_texture;
  const char* bike_texture;
  const char* wheels_texture;
};

extern RiderChoice rider_choice;

// Settings of the drawing and the cameras not yet in the catalogue: plain
// values with their catalogue defaults until the settings catalogue makes
// them widgets. Choices hold the option's index.
extern int hide_rider;                    // "Hide Rider": "No" (0), "Yes"
extern float ghost_fade_distance;         // "Ghost Fade Distance", 0..40 ft (10)
extern int billboard_optimize_lookahead;  // 8
extern float first_person_height;         // "1st Person Height", 0..1 (0)
extern float first_person_angle;          // "1st Person Angle", 0..40 degrees (0)
extern float third_person_distance;       // (10 ft)
extern float third_person_height;         // (5 ft)
extern int rigid_camera;                  // "Rigid 3rd person camera": "No" (0), "Yes"
