/*
 * Holds the values behind the settings widgets and carries them to and from the text file
 * "@config". A catalogue of keys, kinds and records drives three jobs: reading, where each line is
 * split and applied to the first record whose key matches; writing, in catalogue order with the
 * key bindings after it; and restoring the defaults. The defaults are a byte copy of the values
 * made during static initialisation, so it has to be taken before the settings file or a preset
 * changes them, and after the gate choices are filled.
 */
#include "ui/settings.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/app_state.h"
#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"
#include "race/demo.h"
#include "render/view_settings.h"
#include "terrain/terrain.h"
#include "ui/bike_setup.h"
#include "ui/bindings.h"
#include "ui/graphics_presets.h"

// The initial values here are also the defaults, since the snapshot below copies them before the
// settings file is read.
int xres = XRES_DEFAULT;
int yres = YRES_DEFAULT;
int draw_fps = 0;
int draw_time = 0;
int draw_ping = 1;
int spy = 0;
int billboard_optimize_lookahead = 8;
float map_scale = 1.0f;

namespace {

// The settings file stores a choice by its option text, so rewording an option changes what is
// written and what is looked for on reading.
const char* const NO_YES[] = {"No", "Yes"};
const char* const SKILLS[] = {"Novice", "Amateur", "Expert"};
const char* const GATE_OPTIONS[] = {"Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
const char* const PLAYBACK_MODES[] = {"Playback Only", "Race Against"};
const char* const VIDEO_MODES_FIXED[] = {"Default Fullscreen", "Windowed"};
const char* const TEXTURE_DIMS[] = {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"};
const char* const COMPRESSIONS[] = {"No", "Yes", "Always"};
const char* const RENDER_METHODS[] = {"Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy",
                                      "Shaders/Direct"};

constexpr auto choice = menu_choice;
constexpr auto slider = menu_slider;

// "Gate 1" ... "Gate 40".
struct GateCaptions {
  // Eight bytes just hold "Gate 40" and its terminator, which comes from the zero fill, as the
  // constructor writes none.
  char text[GATE_COUNT][8] = {};
  constexpr GateCaptions() {
    for (int i = 0; i < GATE_COUNT; i++) {
      const char stem[] = "Gate ";
      int k = 0;
      for (; stem[k]; k++) text[i][k] = stem[k];
      int n = i + 1;
      if (n >= 10) text[i][k++] = char('0' + n / 10);
      text[i][k] = char('0' + n % 10);
    }
  }
};

constexpr GateCaptions GATE_CAPTIONS;

// Gates 18, 19, 21, 22 and 23 hold robots and gate 20 the player.
constexpr int gate_default(int i) { return i == 19 ? 1 : (i >= 17 && i <= 22) ? 2 : 0; }

struct GateChoices {
  MenuChoice choices[GATE_COUNT];
  constexpr GateChoices() : choices() {
    for (int i = 0; i < GATE_COUNT; i++) choices[i] = choice(GATE_CAPTIONS.text[i], GATE_OPTIONS, 5, gate_default(i));
  }
};

char server_name_text[128] = "localhost";

}  // namespace

MenuChoice track_choice = choice("Track", nullptr, 0, 0);
MenuChoice record_choice = choice("Record Demo", NO_YES, 2, 0);
MenuChoice skill_choice = choice("Robot Skill", SKILLS, 3, 0);
MenuSlider minutes_slider = slider("Minutes", 0, 1, 0, 60);
MenuSlider laps_slider = slider("Laps", 5, 1, 0, 50);
// Empty until gate_choices_init copies the compile-time table in during static initialisation.
MenuChoice gate_choices[GATE_COUNT] = {};
MenuSlider ghost_fade_distance_slider = slider("Ghost Fade Distance", 10, 1, 0, 40);
MenuChoice time_trial_abort_choice = choice("Backing Up Aborts Attempt", NO_YES, 2, 1);
MenuChoice playback_mode_choice = choice("Playback Mode", PLAYBACK_MODES, 2, 0);
// Used while the track list is empty or the selection lies outside it. settings_reset_defaults
// repeats the same name, so change both.
const char* track_folder_setting = "quarnridge";

// The static values of the twelve preset settings; start-up replaces them
// with the "Compatibility" preset before the settings file is read.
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
MenuChoice use_fbo_choice = choice("Use Framebuffer Objects", NO_YES, 2, 1);

MenuSlider fov_slider = slider("Field Of View", 110, 1, 10, 170);
MenuSlider first_person_height_slider = slider("1st Person Height", 0, 0.03125, 0, 1);
MenuSlider first_person_angle_slider = slider("1st Person Angle", 0, 1, 0, 40);
MenuSlider third_person_height_slider = slider("3rd Person Height", 5, 1, 0, 20);
MenuSlider third_person_distance_slider = slider("3rd Person Distance", 10, 1, 5, 40);
MenuChoice hide_rider_choice = choice("Hide 1st Person Rider", NO_YES, 2, 0);
MenuChoice rigid_camera_choice = choice("Rigid 3rd person camera", NO_YES, 2, 0);
MenuSlider volume_slider = slider("Volume", 10, 1, 0, 10);
MenuSlider comp_volume_slider = slider("Competitor Volume", 8, 1, 0, 10);

MenuTextField server_name_field = {"Server", 127, server_name_text, 0, 1, RECT_NOT_DRAWN};
char server_name_history[SERVER_HISTORY_COUNT][SERVER_HISTORY_SIZE] = {};

namespace {

// Constant-initialised before anything runs, as the other records are.
struct GateChoicesInit {
  GateChoicesInit() {
    static constexpr GateChoices gates;
    for (int i = 0; i < GATE_COUNT; i++) gate_choices[i] = gates.choices[i];
  }
};

}  // namespace

// The order of the file.
const SettingEntry SETTINGS_CATALOGUE[] = {
    {"xres", SETTING_INTEGER, &xres, 0},
    {"yres", SETTING_INTEGER, &yres, 0},
    {"draw_fps", SETTING_INTEGER, &draw_fps, 0},
    {"draw_time", SETTING_INTEGER, &draw_time, 0},
    {"draw_ping", SETTING_INTEGER, &draw_ping, 0},
    {"spy", SETTING_INTEGER, &spy, 0},
    {"track", SETTING_TRACK, &track_choice, 0},
    {"record", SETTING_CHOICE, &record_choice, 0},
    {"skill", SETTING_CHOICE, &skill_choice, 0},
    {"minutes", SETTING_SLIDER, &minutes_slider, 0},
    {"laps", SETTING_SLIDER, &laps_slider, 0},
    {"slot", SETTING_CHOICE, gate_choices, GATE_COUNT},
    {"ghost_fade_distance", SETTING_SLIDER, &ghost_fade_distance_slider, 0},
    {"time_trial_abort", SETTING_CHOICE, &time_trial_abort_choice, 0},
    {"bike setup", SETTING_BIKE_SETUP, nullptr, 0},
    {"video_mode", SETTING_CHOICE, &video_mode_choice, 0},
    {"server_name", SETTING_TEXT, &server_name_field, 0},
    {"server_name_hist", SETTING_HISTORY, server_name_history, SERVER_HISTORY_COUNT},
    {"ground_detail", SETTING_SLIDER, &ground_detail_slider, 0},
    {"ground_texture_detail", SETTING_SLIDER, &ground_texture_detail_slider, 0},
    {"ground_texture_dim", SETTING_CHOICE, &ground_texture_dim_choice, 0},
    {"ground_mipmaps", SETTING_CHOICE, &ground_mipmaps_choice, 0},
    {"texture_compress", SETTING_CHOICE, &texture_compress_choice, 0},
    {"render_texture", SETTING_CHOICE, &render_texture_choice, 0},
    {"use_shader", SETTING_CHOICE, &use_shader_choice, 0},
    {"roost_density", SETTING_SLIDER, &roost_density_slider, 0},
    {"lens_flare", SETTING_CHOICE, &lens_flare_choice, 0},
    {"reflections", SETTING_CHOICE, &reflections_choice, 0},
    {"hide_rider", SETTING_CHOICE, &hide_rider_choice, 0},
    {"rigid_camera", SETTING_CHOICE, &rigid_camera_choice, 0},
    {"model_detail", SETTING_SLIDER, &model_detail_slider, 0},
    {"model_texture_detail", SETTING_SLIDER, &model_texture_detail_slider, 0},
    {"fov", SETTING_SLIDER, &fov_slider, 0},
    {"first_person_height", SETTING_SLIDER, &first_person_height_slider, 0},
    {"first_person_angle", SETTING_SLIDER, &first_person_angle_slider, 0},
    {"third_person_height", SETTING_SLIDER, &third_person_height_slider, 0},
    {"third_person_distance", SETTING_SLIDER, &third_person_distance_slider, 0},
    {"volume", SETTING_SLIDER, &volume_slider, 0},
    {"comp_volume", SETTING_SLIDER, &comp_volume_slider, 0},
    {"playback_mode", SETTING_CHOICE, &playback_mode_choice, 0},
    {"billboard_optimize_lookahead", SETTING_INTEGER, &billboard_optimize_lookahead, 0},
    {"message_lines", SETTING_INTEGER, &message_lines, 0},
    {"demo_backups", SETTING_INTEGER, &demo_backups, 0},
    {"map_scale", SETTING_MAP_SCALE, &map_scale, 0},
    {"ground_texture_distance", SETTING_IGNORED, nullptr, 0},
    {"use_fbo", SETTING_USE_FBO, &use_fbo_choice, 0},
    {nullptr, 0, nullptr, 0}};

// Returns a copy of the present values, so a later change of a slider shows only after another
// call. The choices pass their index straight on, 0 for "No" and 1 for "Yes".
ViewSettings view_settings_current() {
  ViewSettings view;
  view.fov = float(fov_slider.value);
  view.first_person_height = float(first_person_height_slider.value);
  view.first_person_angle = float(first_person_angle_slider.value);
  view.hide_rider = hide_rider_choice.selected;
  view.ghost_fade_distance = float(ghost_fade_distance_slider.value);
  view.lens_flares = lens_flare_choice.selected;
  view.model_detail = float(model_detail_slider.value);
  view.billboard_lookahead = billboard_optimize_lookahead;
  return view;
}

int ground_method() {
  // Indexed by the selection in RENDER_METHODS and kept in its order. The two shader options share
  // the methods of their hardware counterparts: 3 gives the same as 1, and 4 the same as 2. An
  // index outside the list falls back to software.
  static const int METHODS[] = {GROUND_TEXTURE_SOFTWARE, GROUND_TEXTURE_COPY, GROUND_TEXTURE_DIRECT,
                                GROUND_TEXTURE_COPY, GROUND_TEXTURE_DIRECT};
  int i = render_texture_choice.selected;
  return i >= 0 && i < 5 ? METHODS[i] : GROUND_TEXTURE_SOFTWARE;
}

const char* track_folder_selected() {
  int i = track_choice.selected;
  if (track_list.count > 0 && i >= 0 && i < track_list.count) return track_list.track_folders[i];
  return track_folder_setting;
}

namespace {

// Must stay ahead of defaults in this file: objects are initialised in the order of their
// definitions, and the snapshot would otherwise take each gate as 0, "Empty", even gate 20, whose
// default is "Human".
const GateChoicesInit gate_choices_init;

// Where record i of an entry lies.
void* entry_record(const SettingEntry* e, int i) {
  // The kind alone tells what the untyped pointer points to, and the cast makes + i step by whole
  // records. An entry whose kind does not match its record would reach the wrong memory.
  switch (e->kind) {
    case SETTING_INTEGER: return static_cast<int*>(e->record) + i;
    case SETTING_SLIDER:
    case SETTING_STABILITY: return static_cast<MenuSlider*>(e->record) + i;
    case SETTING_TEXT: return static_cast<MenuTextField*>(e->record) + i;
    case SETTING_MAP_SCALE: return static_cast<float*>(e->record) + i;
    case SETTING_HISTORY: return static_cast<char(*)[SERVER_HISTORY_SIZE]>(e->record) + i;
    default: return static_cast<MenuChoice*>(e->record) + i;
  }
}

// "%d" with a range check: a number beyond 32 bits is no value.
int integer_read(const char* text, int* value) {
  char* end;
  // strtoll reports overflow through errno, which it does not clear itself. On failure *value
  // keeps its old number; text after the digits is ignored, so "12abc" reads as 12.
  errno = 0;
  long long n = strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || n < INT_MIN || n > INT_MAX) return 0;
  *value = int(n);
  return 1;
}

// The key of record i: the entry's key, or "<key>%02d" for a row of records.
void entry_key(const SettingEntry* e, int i, char* out, int size) {
  // Records count from 0 while the gate captions count from 1: "slot07" is "Gate 8". A count of 0
  // marks a single record with the bare key.
  if (e->count)
    snprintf(out, size_t(size), "%s%02d", e->key, i);
  else
    snprintf(out, size_t(size), "%s", e->key);
}

}  // namespace

void setting_entry_apply(const SettingEntry* e, int i, const char* value) {
  void* record = entry_record(e, i);
  switch (e->kind) {
    case SETTING_INTEGER: integer_read(value, static_cast<int*>(record)); break;
    case SETTING_CHOICE:
    case SETTING_BIKE: widget_choice_select(static_cast<MenuChoice*>(record), value); break;
    case SETTING_SLIDER:
    case SETTING_STABILITY: widget_slider_set_text(static_cast<MenuSlider*>(record), value); break;
    // value lies in the reader's line buffer, which the next line overwrites, so the pointer kept
    // here is the one from string_intern and not value itself.
    case SETTING_TRACK: track_folder_setting = string_intern(value); break;
    case SETTING_TEXT: widget_text_set(static_cast<MenuTextField*>(record), value); break;
    case SETTING_MAP_SCALE: {
      float scale;
      // NaN needs its own test, as both comparisons of the clamp are false for it and it would be
      // stored. Numbers out of range are pulled in: 0.05 becomes 0.125 and 20 becomes 8.
      if (sscanf(value, "%f", &scale) != 1 || std::isnan(scale)) break;
      *static_cast<float*>(record) = scale < 0.125f ? 0.125f : scale > 8 ? 8 : scale;
      break;
    }
    case SETTING_HISTORY:
      // A name too long for the row is dropped whole, not cut; the row keeps its old text.
      if (strlen(value) <= SERVER_HISTORY_SIZE - 2) strcpy(static_cast<char*>(record), value);
      break;
    case SETTING_USE_FBO:
      // This key sets the rendering method as well, so in a file that also holds "render_texture"
      // the later of the two lines decides.
      widget_choice_select(&use_fbo_choice, value);
      render_texture_choice.selected = use_fbo_choice.selected == 0 ? 1 : 2;  // "Hardware/Copy", "Hardware/Direct"
      break;
    default: break;
  }
}

int setting_entry_write(Stream* stream, const SettingEntry* e) {
  if (e->kind == SETTING_BIKE_SETUP) return bike_setup_write(stream);
  // Success without a line: these keys are still accepted on reading but are gone from the file
  // after the next save.
  if (e->kind == SETTING_IGNORED || e->kind == SETTING_USE_FBO) return 1;
  int ok = 1;
  char key[64];
  for (int i = 0; i < (e->count ? e->count : 1); i++) {
    entry_key(e, i, key, sizeof key);
    const void* record = entry_record(e, i);
    switch (e->kind) {
      case SETTING_INTEGER: ok &= stream_printf(stream, "%s=%d\n", key, *static_cast<const int*>(record)) > 0; break;
      case SETTING_SLIDER:
      case SETTING_STABILITY:
        // Six decimals hold each multiple of the height slider's 0.03125 exactly, so saving and
        // reading do not shift it.
        ok &= stream_printf(stream, "%s=%f\n", key, static_cast<const MenuSlider*>(record)->value) > 0;
        break;
      // Saved as a folder name, not an index. With no track list loaded this writes back the name
      // read earlier.
      case SETTING_TRACK: ok &= stream_printf(stream, "%s=%s\n", key, track_folder_selected()) > 0; break;
      case SETTING_TEXT:
        ok &= stream_printf(stream, "%s=%s\n", key, static_cast<const MenuTextField*>(record)->text) > 0;
        break;
      case SETTING_MAP_SCALE:
        ok &= stream_printf(stream, "%s=%f\n", key, double(*static_cast<const float*>(record))) > 0;
        break;
      case SETTING_HISTORY: ok &= stream_printf(stream, "%s=%s\n", key, static_cast<const char*>(record)) > 0; break;
      default: {
        const MenuChoice* c = static_cast<const MenuChoice*>(record);
        if (c->selected < 0 || c->selected >= c->option_count) break;  // nothing to write
        ok &= stream_printf(stream, "%s=%s\n", key, c->options[c->selected]) > 0;
      }
    }
  }
  return ok;
}

void graphics_preset_compatibility() { graphics_preset_apply(GRAPHICS_COMPATIBILITY); }

void config_line_apply(const char* key, const char* value) {
  // The first taker ends the search: the bike setup, then the bindings, then the catalogue. A key
  // that none of them knows is passed over without a message.
  if (bike_setup_read_key(key, value)) return;
  for (int i = 0; i < BINDING_COUNT; i++) {
    if (strcmp(key, BINDING_SETTING_KEYS[i]) == 0) {
      binding_parse(&key_bindings[i], value);
      return;
    }
  }
  char name[64];
  for (const SettingEntry* e = SETTINGS_CATALOGUE; e->key; e++) {
    // Its keys were already offered to bike_setup_read_key above, and its record is null.
    if (e->kind == SETTING_BIKE_SETUP) continue;
    for (int i = 0; i < (e->count ? e->count : 1); i++) {
      entry_key(e, i, name, sizeof name);
      if (strcmp(key, name) == 0) {
        setting_entry_apply(e, i, value);
        return;
      }
    }
  }
}

int setting_line_split(char* line, char** value) {
  // Cuts the line in place at the first '=', so a value may itself contain one: "a=b=c" gives "a"
  // and "b=c". An empty value still counts as a setting; a line without '=' does not and stays
  // unchanged.
  char* equals = strchr(line, '=');
  if (!equals) return 0;
  *equals = '\0';
  char* v = equals + 1;
  size_t length = strlen(v);
  while (length > 0 && (v[length - 1] == '\r' || v[length - 1] == '\n')) v[--length] = '\0';
  *value = v;
  return 1;
}

void config_read_stream(Stream* stream) {
  char line[1024];
  char* value;
  while (stream_gets(stream, line, sizeof line))
    if (setting_line_split(line, &value)) config_line_apply(line, value);
}

int config_write_stream(Stream* stream) {
  int ok = 1;
  for (const SettingEntry* e = SETTINGS_CATALOGUE; e->key; e++) ok &= setting_entry_write(stream, e);
  char line[1200];
  for (int i = 0; i < BINDING_COUNT; i++) {
    // A binding that formats to nothing is left out of the file and does not count as a failure.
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
  if (!stream) {
    console_print("Settings not saved");
    return;
  }
  int ok = config_write_stream(stream);
  // Buffered output can fail as late as the flush or the close, so both count. The close runs
  // whatever ok is, since the file must be closed before it is replaced or removed.
  ok &= stream_flush(stream) == 0;
  ok &= stream_close(stream) == 0;
  // Only a whole file replaces the old one; otherwise the old one stays.
  if (!ok || !file_replace("@config.tmp", "@config")) {
    file_remove("@config.tmp");
    console_print("Settings not saved");
  }
}

namespace {

// The value bytes of record i of an entry, for the snapshot of the defaults.
char* value_bytes(const SettingEntry* e, int i, size_t* size) {
  void* record = entry_record(e, i);
  // Only the value is given, not the caption, range or options around it. The size must come out
  // the same at each call, because save and restore find a value by adding up the sizes before it;
  // a text field's capacity may therefore not change during the run.
  switch (e->kind) {
    case SETTING_INTEGER: *size = sizeof(int); return static_cast<char*>(record);
    case SETTING_SLIDER:
    case SETTING_STABILITY:
      *size = sizeof(double);
      return reinterpret_cast<char*>(&static_cast<MenuSlider*>(record)->value);
    case SETTING_TEXT: {
      MenuTextField* f = static_cast<MenuTextField*>(record);
      *size = size_t(f->capacity) + 1;
      return f->text;
    }
    case SETTING_MAP_SCALE: *size = sizeof(float); return static_cast<char*>(record);
    case SETTING_HISTORY: *size = SERVER_HISTORY_SIZE; return static_cast<char*>(record);
    case SETTING_CHOICE:
    case SETTING_BIKE:
    case SETTING_USE_FBO:
      *size = sizeof(int);
      return reinterpret_cast<char*>(&static_cast<MenuChoice*>(record)->selected);
    // The track, the ignored keys and the bike setup entry have no bytes here. The setup's own
    // table is walked separately, and the track folder is reset by hand.
    default: *size = 0; return nullptr;
  }
}

// Calls visit(bytes, size) for every value of the catalogue and the setup
// block, in order.
template <typename Visit>
void each_value(Visit visit) {
  for (const SettingEntry* table : {SETTINGS_CATALOGUE, BIKE_SETUP_ENTRIES})
    for (const SettingEntry* e = table; e->key; e++)
      for (int i = 0; i < (e->count ? e->count : 1); i++) {
        size_t size;
        char* bytes = value_bytes(e, i, &size);
        if (bytes) visit(bytes, size);
      }
}

}  // namespace

namespace {

// The static values, taken before anything runs.
struct Defaults {
  char* bytes = nullptr;
  // Two walks: the first adds up the sizes, the second packs the values end to end. A double can
  // lie unaligned in the block, so its bytes are moved by memcpy and not read in place.
  Defaults() {
    size_t total = 0;
    each_value([&](char*, size_t n) { total += n; });
    bytes = static_cast<char*>(alloc_or_die(total));
    size_t at = 0;
    each_value([&](char* b, size_t n) {
      memcpy(bytes + at, b, n);
      at += n;
    });
  }
};

// Runs during static initialisation, when objects of other files may not have been constructed
// yet. The records and tables it reaches there, such as BIKE_SETUP_ENTRIES, therefore need
// constant initialisers.
const Defaults defaults;

}  // namespace

void settings_reset_defaults() {
  size_t at = 0;
  // Repeats the walk of the snapshot, so at meets the same offsets. The graphics settings go back
  // to their static values here, not to the "Compatibility" preset.
  each_value([&](char* b, size_t n) {
    memcpy(b, defaults.bytes + at, n);
    at += n;
  });
  // The cursor is not in the snapshot, and its old position could lie beyond the end of a shorter
  // restored text.
  for (MenuTextField* f : {&server_name_field, &rider_name_field, &rider_number_field}) f->cursor = 0;
  // Taken by name, which the snapshot may have seen before it was chosen.
  bike_setup_default_bike();
  track_folder_setting = "quarnridge";
  // The key bindings are in neither table, so the walk above did not touch them.
  bindings_reset_defaults();
}
