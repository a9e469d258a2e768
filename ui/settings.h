// The player's settings. There is no separate store: every setting is a
// widget record of the menus (a MenuChoice, a MenuSlider, a MenuTextField),
// a KeyBinding or a plain integer or float, whose static value is its
// default, and the menus, the settings file and every consumer read those
// same records. A plain value that a module below the menus reads is
// declared by that module (message_lines in files/util.h, demo_backups in
// race/demo.h) and the catalogue points at it there. The file is "@config"
// in the home folder: key=value lines, read once at start-up after the
// presets and written whole at shut-down. The bike setup (ui/bike_setup.h)
// is a block in its middle; the control bindings (ui/bindings.h) close it.
#pragma once

#include "ui/widgets.h"

struct Stream;
struct ViewSettings;

// Plain integers ("%d" in the file).
extern int xres;           // window size for "Windowed" ("--width", "--height")
extern int yres;
constexpr int XRES_DEFAULT = 640, YRES_DEFAULT = 480;
extern int draw_fps;   // race overlay status lines, 0 off
extern int draw_time;
extern int draw_ping;
extern int spy;  // the watched rider may change where it otherwise may not
extern int billboard_optimize_lookahead;  // billboard batching
// The riding HUD's track map size, 0.125..8.
extern float map_scale;

// Race settings.
enum { GATE_COUNT = 40 };
extern MenuChoice track_choice;  // options: the long names of the discovered tracks
extern MenuChoice record_choice;
extern MenuChoice skill_choice;  // "Novice", "Amateur", "Expert": the RobotSkill index
extern MenuSlider minutes_slider;
extern MenuSlider laps_slider;
// "Gate 1" ... "Gate 40": "Empty", "Human", "Robot", "Robot (2 stroke)",
// "Robot (4 stroke)".
extern MenuChoice gate_choices[GATE_COUNT];
extern MenuSlider ghost_fade_distance_slider;
extern MenuChoice time_trial_abort_choice;
extern MenuChoice playback_mode_choice;  // "Playback Only", "Race Against"
// The track folder the file remembers ("track="), "quarnridge" by default;
// start-up selects the track with that folder.
extern const char* track_folder_setting;
// The folder of the track choice: the selected track's, or the remembered
// one while no track list exists.
const char* track_folder_selected();

// Graphics settings.
extern MenuChoice video_mode_choice;  // "Default Fullscreen", "Windowed", then the display modes
extern MenuSlider ground_detail_slider;
extern MenuSlider ground_texture_detail_slider;
extern MenuChoice ground_texture_dim_choice;
extern MenuChoice ground_mipmaps_choice;
extern MenuChoice texture_compress_choice;
extern MenuChoice render_texture_choice;
// The "Terrain Rendering Method" choice as the ground's method
// (GROUND_TEXTURE_*).
int ground_method();
extern MenuChoice use_shader_choice;
extern MenuSlider model_detail_slider;
extern MenuSlider model_texture_detail_slider;
extern MenuSlider roost_density_slider;
extern MenuChoice lens_flare_choice;
extern MenuChoice reflections_choice;
// Hidden: read from older files ("use_fbo") only to set render_texture.
extern MenuChoice use_fbo_choice;

// Camera and sound settings.
extern MenuSlider fov_slider;                    // degrees
extern MenuSlider first_person_height_slider;    // 0..1
extern MenuSlider first_person_angle_slider;     // degrees
extern MenuSlider third_person_height_slider;    // feet
extern MenuSlider third_person_distance_slider;  // feet
extern MenuChoice hide_rider_choice;
extern MenuChoice rigid_camera_choice;
extern MenuSlider volume_slider;       // 0..10
extern MenuSlider comp_volume_slider;  // 0..10, the other riders

// What the drawing reads of these settings, taken afresh for each view.
ViewSettings view_settings_current();

// Network: the server to connect to and the last sixteen used (entry 0 the
// most recent), each at most 126 characters in 128 bytes.
enum { SERVER_HISTORY_COUNT = 16, SERVER_HISTORY_SIZE = 128 };
extern MenuTextField server_name_field;  // capacity 127, "localhost"
extern char server_name_history[SERVER_HISTORY_COUNT][SERVER_HISTORY_SIZE];

// The kinds of setting and how the file holds each.
enum SettingKind {
  SETTING_INTEGER,     // int, "%d"; a value beyond 32 bits leaves it unchanged
  SETTING_CHOICE,      // MenuChoice, the selected option's text
  SETTING_SLIDER,      // MenuSlider, "%f"
  SETTING_TRACK,       // the track choice: the folder is stored
  SETTING_TEXT,        // MenuTextField, the text
  SETTING_MAP_SCALE,   // a float, "%f", clamped to 0.125..8 when read
  SETTING_HISTORY,     // 128 bytes, read only when at most 126 characters long
  SETTING_BIKE_SETUP,  // where the bike-setup block stands
  SETTING_BIKE,        // the bike choice: old names taken, the graphics list rebuilt
  SETTING_STABILITY,   // the Stability slider, then its preset
  SETTING_IGNORED,     // an older key, read and ignored
  SETTING_USE_FBO,     // an older key: use_fbo_choice, then render_texture from it
};

// One setting of the file. An entry with a count stands for that many
// records side by side, keyed "<key>%02d" from 00.
struct SettingEntry {
  const char* key;
  int kind;  // SettingKind
  void* record;
  int count = 0;
};

// Every setting of the file in the order it is written; the bindings follow
// them. Ended by an entry with a null key. Older keys that are only read
// stand at its end.
extern const SettingEntry SETTINGS_CATALOGUE[];

// Applies a value to record i of an entry by its kind.
void setting_entry_apply(const SettingEntry* entry, int i, const char* value);
// Writes the entry's lines; 1 when every write succeeded.
int setting_entry_write(Stream* stream, const SettingEntry* entry);

// Start-up: the "Compatibility" graphics preset on its twelve settings.
void graphics_preset_compatibility();

// Applies one key=value pair: a bike-setup key, a binding, a catalogue key;
// any other key is ignored.
void config_line_apply(const char* key, const char* value);
// Splits a settings line at its first '=': line keeps the key, *value gets
// the text after it with its trailing CR and LF cut. 0 for a line without
// '=' (nothing changed).
int setting_line_split(char* line, char** value);
// Reads settings lines from a stream: at most 1023 bytes at a time, each
// piece handled as a line.
void config_read_stream(Stream* stream);
// Writes every setting, then the bindings; 1 when every write succeeded.
int config_write_stream(Stream* stream);

// "@config": read at start-up (a missing file keeps every default); written
// at shut-down into "@config.tmp", which replaces "@config" only once all of
// it was written and flushed. On any failure the old file stays and the
// temporary one is removed, and "Settings not saved" goes to the console
// and the log.
void config_read();
void config_write();

// Every setting back at its static default, the bindings too (tests).
void settings_reset_defaults();
