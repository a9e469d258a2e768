/*
 * Holds the values behind the bike setup screens, derives the advanced stability values from a
 * single level, and loads and saves the whole block. One table pairs each settings key with its
 * widget; reading searches it for a key and writing walks it from top to bottom. Some entries
 * reset others when read, so the order of the saved lines matters: the bike comes before its
 * graphics and the stability level before the advanced sliders. The selected bike also decides
 * which graphics are on offer, so a change of bike has to be followed by bike_graphics_rebuild.
 */
#include "ui/bike_setup.h"

#include <cmath>
#include <cstring>

#include "files/stream.h"
#include "physics/catalogue.h"
#include "ui/settings.h"
#include "ui/variants.h"

namespace {

const char* const NO_YES[] = {"No", "Yes"};
const char* const BRAKES[] = {"Normal", "Antilock"};
// The order is part of the meaning, because the selected index is what stop_wheelies_value
// translates for the rider.
const char* const WHEELIE_STOPS[] = {"No", "Yes", "Front Only"};
const char* const DEFAULT_LOOK[] = {"default"};

// Selected by its text, so it has to be spelled exactly as in the catalogue.
const char* const DEFAULT_BIKE = "450sxf(2013)";

// The catalogue's model names, in its order, as the "Bike" choice's options.
struct BikeNames {
  // Slots after an early end of the catalogue stay null, which is why code that looks up the
  // selected name has to allow for null.
  const char* names[BIKE_MODEL_COUNT] = {};
  BikeNames() {
    // This runs before main, when the order of initialisation between source files is not fixed,
    // so BIKE_MODELS has to be constant data.
    for (int i = 0; i < BIKE_MODEL_COUNT && BIKE_MODELS[i]; i++) names[i] = BIKE_MODELS[i]->name;
  }
};

// Objects in one source file are initialised from top to bottom. Standing above bike_default, this
// one has its names filled before the default bike is searched for among them.
const BikeNames bike_names;

// The default bike is chosen by name once the names are there.
struct BikeDefault {
  BikeDefault() { bike_setup_default_bike(); }
};

// The editable buffers of the two text fields. Each is one byte larger than its field's limit, 63
// and 3 characters, to leave room for the terminating zero; change the two sizes together.
char rider_name_text[64] = "Kip Sarno";
char rider_number_text[4] = "999";

}  // namespace

// Starts at the first model; bike_default moves it to the default bike later in start-up.
MenuChoice bike_choice = menu_choice("Bike", bike_names.names, BIKE_MODEL_COUNT, 0);
MenuTextField rider_name_field = {"Name", 63, rider_name_text, 0, 1, RECT_NOT_DRAWN};
MenuTextField rider_number_field = {"Number", 3, rider_number_text, 0, 0, RECT_NOT_DRAWN};
// The four looks offer just "default" until look_choices_fill has gathered the texture variants.
MenuChoice rider_texture_choice = menu_choice("Riding Gear", DEFAULT_LOOK, 1, 0);
MenuChoice head_texture_choice = menu_choice("Helmet", DEFAULT_LOOK, 1, 0);
MenuChoice bike_texture_choice = menu_choice("Bike Graphics", DEFAULT_LOOK, 1, 0);
MenuChoice wheel_texture_choice = menu_choice("Wheel Graphics", DEFAULT_LOOK, 1, 0);

// The static values of the advanced sliders are those of Stability 100, the
// preset start-up applies before the settings file.
MenuSlider stability_slider = menu_slider("Stability", 100, 1, 0, 100);
// The numbers are the starting value, the step, and the lowest and highest value: here 20, moving
// by 1 between 0 and 100.
MenuSlider leveling_slider = menu_slider("Leveling", 20, 1, 0, 100);
MenuSlider roll_damping_slider = menu_slider("Roll Damping", 80, 1, 0, 100);
MenuSlider roll_limit_angle_slider = menu_slider("Roll Limit Angle", 35, 1, 0, 180);
MenuSlider roll_limit_factor_slider = menu_slider("Roll Limit Factor", 32, 1, 0, 64);
MenuSlider steering_damping_slider = menu_slider("Steering Damping", 45, 1, 0, 100);
MenuSlider steering_strength_slider = menu_slider("Steering Strength", 75, 1, 0, 100);
MenuSlider max_steering_force_slider = menu_slider("Max Steering Force", 400, 5, 0, 1000);
// Steps such as 0.125 and 0.0625 are exact in binary, so repeated stepping gathers no rounding
// error.
MenuSlider direct_steering_slider = menu_slider("Direct Steering", 0, 0.125, 0, 1);
MenuSlider slow_damping_speed_slider = menu_slider("Slow Damping Speed", 40, 1, 0, 100);
MenuSlider slow_damping_factor_slider = menu_slider("Slow Damping Factor", 2, 0.25, 1, 10);
MenuSlider land_damping_falloff_slider = menu_slider("Landing Damping Falloff", 0.25, 0.0625, 0, 0.5);
MenuSlider land_damping_factor_slider = menu_slider("Landing Damping Factor", 2, 0.25, 1, 3);
MenuSlider full_lock_speed_slider = menu_slider("Full Lock Speed", 10, 1, 1, 100);
MenuSlider restricted_lock_speed_slider = menu_slider("Restricted Lock Speed", 50, 1, 1, 100);
MenuSlider restricted_lock_slider = menu_slider("Restricted Lock Angle", 5, 0.125, 0, 45);

// Position k here belongs to row k of STABILITY_PRESETS and to row k + 1 of the advanced screen,
// whose key handler passes k on to the rider's setting. The three orders must change together.
MenuSlider* const STABILITY_ADVANCED[STABILITY_ADVANCED_COUNT] = {
    &leveling_slider,           &roll_damping_slider,          &roll_limit_angle_slider,
    &roll_limit_factor_slider,  &steering_damping_slider,      &steering_strength_slider,
    &max_steering_force_slider, &direct_steering_slider,       &slow_damping_speed_slider,
    &slow_damping_factor_slider, &land_damping_falloff_slider, &land_damping_factor_slider,
    &full_lock_speed_slider,    &restricted_lock_speed_slider, &restricted_lock_slider};

// One row per advanced slider, one column per 20 points of stability: 0, 20, 40, 60, 80 and 100.
// Values between two columns are interpolated. The last column must stay equal to the sliders'
// starting values above.
const double STABILITY_PRESETS[STABILITY_ADVANCED_COUNT][STABILITY_LEVELS] = {
    {20, 20, 20, 20, 20, 20},          // leveling
    {40, 50, 60, 70, 75, 80},          // roll_damping
    {90, 45, 45, 40, 35, 35},          // roll_limit_angle
    {0, 5, 10, 32, 32, 32},            // roll_limit_factor
    {45, 45, 45, 45, 45, 45},          // steering_damping
    {75, 75, 75, 75, 75, 75},          // steering_strength
    {400, 400, 400, 400, 400, 400},    // max_steering_force
    {1, 1, 1, 1, 1, 0},                // direct_steering
    {40, 40, 40, 40, 40, 40},          // slow_damping_speed
    {1, 1, 1.5, 2, 2, 2},              // slow_damping_factor
    {0, 0.125, 0.25, 0.25, 0.25, 0.25},  // land_damping_falloff
    {1, 1.5, 2, 2, 2, 2},              // land_damping_factor
    {10, 10, 10, 10, 10, 10},          // full_lock_speed
    {50, 50, 50, 50, 50, 50},          // restricted_lock_speed
    {45, 15, 10, 5, 5, 5},             // restricted_lock
};

// The last number is the option selected at start: 1 stands for "Yes" or "Antilock", 0 for "No" or
// "Normal".
MenuChoice arcade_choice = menu_choice("Arcade Physics", NO_YES, 2, 1);
MenuChoice front_brake_choice = menu_choice("Front Brake", BRAKES, 2, 1);
MenuChoice rear_brake_choice = menu_choice("Rear Brake", BRAKES, 2, 0);
MenuChoice stop_wheelies_choice = menu_choice("Stop Wheelies", WHEELIE_STOPS, 3, 0);
MenuChoice auto_shift_choice = menu_choice("Automatic Shifting", NO_YES, 2, 1);
MenuChoice auto_dab_choice = menu_choice("Dab When Stopped", NO_YES, 2, 1);
MenuChoice auto_align_choice = menu_choice("Realign After Fall", NO_YES, 2, 1);
MenuChoice sticky_dab_choice = menu_choice("Sticky Sit/Dab", NO_YES, 2, 0);
MenuChoice reverse_steering_choice = menu_choice("Reversed Steering", NO_YES, 2, 1);
MenuChoice lean_indicator_choice = menu_choice("Lean Indicator", NO_YES, 2, 1);

MenuSlider auto_clutch_rpms_slider = menu_slider("Auto Clutch RPMs", 5000, 100, 0, 5000);
MenuSlider brake_torque_slider = menu_slider("Braking Torque (Front)", 250, 10, 0, 500);
MenuSlider rear_brake_torque_slider = menu_slider("Braking Torque (Rear)", 250, 10, 0, 500);
MenuSlider max_dab_speed_slider = menu_slider("Max Dab Speed (MPH)", 20, 1, 5, 60);
// The sprocket sliders count teeth added to or taken from the model's own sprocket, so 0 keeps its
// standard gearing.
MenuSlider front_sprocket_slider = menu_slider("Countershaft Sprocket", 0, 1, -2, 2);
MenuSlider rear_sprocket_slider = menu_slider("Rear Sprocket", 0, 1, -2, 2);
// Suspension sliders run from 0 to 100 and start in the middle. Where the menu shows a physical
// value, the model's function receives the slider as a fraction from 0 to 1.
MenuSlider fork_compression_slider = menu_slider("Fork High Speed Compression Damping", 50, 1, 0, 100);
MenuSlider fork_slow_compression_slider = menu_slider("Fork Low Speed Compression Damping", 50, 1, 0, 100);
MenuSlider fork_rebound_slider = menu_slider("Fork High Speed Rebound Damping", 50, 1, 0, 100);
MenuSlider fork_slow_rebound_slider = menu_slider("Fork Low Speed Rebound Damping", 50, 1, 0, 100);
MenuSlider fork_spring_rate_slider = menu_slider("Fork Spring Rate", 50, 1, 0, 100);
MenuSlider fork_preload_slider = menu_slider("Fork Preload", 50, 1, 0, 100);
MenuSlider fork_oil_level_slider = menu_slider("Fork Oil Level", 50, 1, 0, 100);
MenuSlider shock_compression_slider = menu_slider("Shock High Speed Compression Damping", 50, 1, 0, 100);
MenuSlider shock_slow_compression_slider = menu_slider("Shock Low Speed Compression Damping", 50, 1, 0, 100);
MenuSlider shock_rebound_slider = menu_slider("Shock High Speed Rebound Damping", 50, 1, 0, 100);
MenuSlider shock_slow_rebound_slider = menu_slider("Shock Low Speed Rebound Damping", 50, 1, 0, 100);
MenuSlider shock_spring_rate_slider = menu_slider("Shock Spring Rate", 50, 1, 0, 100);
MenuSlider shock_preload_slider = menu_slider("Shock Preload", 50, 1, 0, 100);
MenuSlider rider_yspring_slider = menu_slider("Rider Vertical Spring", 50, 1, 0, 100);
MenuSlider rider_ydamping_slider = menu_slider("Rider Vertical Damping", 50, 1, 0, 100);
MenuSlider rider_zspring_slider = menu_slider("Rider Forward Spring", 50, 1, 0, 100);
MenuSlider rider_zdamping_slider = menu_slider("Rider Forward Damping", 50, 1, 0, 100);
MenuSlider rider_mass_distribution_slider = menu_slider("Rider Mass Distribution", 0.33, 0.01, 0.33, 0.5);

// The block in the order it is written and must be read.
const SettingEntry BIKE_SETUP_ENTRIES[] = {
    {"bike", SETTING_BIKE, &bike_choice},
    {"name", SETTING_TEXT, &rider_name_field},
    {"number", SETTING_TEXT, &rider_number_field},
    {"rider_texture", SETTING_CHOICE, &rider_texture_choice},
    {"head_texture", SETTING_CHOICE, &head_texture_choice},
    {"bike_texture", SETTING_CHOICE, &bike_texture_choice},
    {"wheel_texture", SETTING_CHOICE, &wheel_texture_choice},
    {"stability", SETTING_STABILITY, &stability_slider},
    {"leveling", SETTING_SLIDER, &leveling_slider},
    {"roll_damping", SETTING_SLIDER, &roll_damping_slider},
    {"roll_limit_angle", SETTING_SLIDER, &roll_limit_angle_slider},
    {"roll_limit_factor", SETTING_SLIDER, &roll_limit_factor_slider},
    {"steering_damping", SETTING_SLIDER, &steering_damping_slider},
    {"steering_strength", SETTING_SLIDER, &steering_strength_slider},
    {"max_steering_force", SETTING_SLIDER, &max_steering_force_slider},
    {"direct_steering", SETTING_SLIDER, &direct_steering_slider},
    {"slow_damping_speed", SETTING_SLIDER, &slow_damping_speed_slider},
    {"slow_damping_factor", SETTING_SLIDER, &slow_damping_factor_slider},
    {"land_damping_falloff", SETTING_SLIDER, &land_damping_falloff_slider},
    {"land_damping_factor", SETTING_SLIDER, &land_damping_factor_slider},
    {"full_lock_speed", SETTING_SLIDER, &full_lock_speed_slider},
    {"restricted_lock_speed", SETTING_SLIDER, &restricted_lock_speed_slider},
    {"restricted_lock", SETTING_SLIDER, &restricted_lock_slider},
    {"arcade", SETTING_CHOICE, &arcade_choice},
    {"front_brake", SETTING_CHOICE, &front_brake_choice},
    {"rear_brake", SETTING_CHOICE, &rear_brake_choice},
    {"stop_wheelies", SETTING_CHOICE, &stop_wheelies_choice},
    {"auto_shift", SETTING_CHOICE, &auto_shift_choice},
    {"auto_dab", SETTING_CHOICE, &auto_dab_choice},
    {"auto_align", SETTING_CHOICE, &auto_align_choice},
    {"sticky_dab", SETTING_CHOICE, &sticky_dab_choice},
    {"reverse_steering", SETTING_CHOICE, &reverse_steering_choice},
    {"lean_indicator", SETTING_CHOICE, &lean_indicator_choice},
    {"auto_clutch_rpms", SETTING_SLIDER, &auto_clutch_rpms_slider},
    {"brake_torque", SETTING_SLIDER, &brake_torque_slider},
    {"rear_brake_torque", SETTING_SLIDER, &rear_brake_torque_slider},
    {"max_dab_speed", SETTING_SLIDER, &max_dab_speed_slider},
    {"front_sprocket_adjustment", SETTING_SLIDER, &front_sprocket_slider},
    {"rear_sprocket_adjustment", SETTING_SLIDER, &rear_sprocket_slider},
    {"fork_compression_adjustment", SETTING_SLIDER, &fork_compression_slider},
    {"fork_slow_compression_adjustment", SETTING_SLIDER, &fork_slow_compression_slider},
    {"fork_rebound_adjustment", SETTING_SLIDER, &fork_rebound_slider},
    {"fork_slow_rebound_adjustment", SETTING_SLIDER, &fork_slow_rebound_slider},
    {"fork_spring_rate_adjustment", SETTING_SLIDER, &fork_spring_rate_slider},
    {"fork_preload_adjustment", SETTING_SLIDER, &fork_preload_slider},
    {"fork_oil_level_adjustment", SETTING_SLIDER, &fork_oil_level_slider},
    {"shock_compression_adjustment", SETTING_SLIDER, &shock_compression_slider},
    {"shock_slow_compression_adjustment", SETTING_SLIDER, &shock_slow_compression_slider},
    {"shock_rebound_adjustment", SETTING_SLIDER, &shock_rebound_slider},
    {"shock_slow_rebound_adjustment", SETTING_SLIDER, &shock_slow_rebound_slider},
    {"shock_spring_rate_adjustment", SETTING_SLIDER, &shock_spring_rate_slider},
    {"shock_preload_adjustment", SETTING_SLIDER, &shock_preload_slider},
    {"rider_yspring", SETTING_SLIDER, &rider_yspring_slider},
    {"rider_ydamping", SETTING_SLIDER, &rider_ydamping_slider},
    {"rider_zspring", SETTING_SLIDER, &rider_zspring_slider},
    {"rider_zdamping", SETTING_SLIDER, &rider_zdamping_slider},
    {"rider_mass_distribution", SETTING_SLIDER, &rider_mass_distribution_slider},
    {nullptr, 0, nullptr}};

namespace {

// Has to stand below bike_choice as well as bike_names: its constructor changes the selection,
// which must already have been set up by then.
const BikeDefault bike_default;

}  // namespace

// Moves the selection and nothing else; the graphics list still belongs to the earlier bike until
// bike_graphics_rebuild or look_choices_fill runs.
void bike_setup_default_bike() { widget_choice_select(&bike_choice, DEFAULT_BIKE); }

// Overwrites the fifteen advanced sliders with values interpolated between two preset columns. It
// changes the sliders alone; a caller that wants the rider to feel the change must apply the setup
// afterwards, as the menu's stability row does.
void stability_preset_apply(int stability) {
  // Maps 0 to 100 onto columns 0 to 5. Stability 50 gives level 2.5, so column 2 and a fraction of
  // 0.5: roll damping lies halfway between 60 and 70, at 65, and the roll limit factor halfway
  // between 10 and 32, at 21.
  double level = double(stability) * 5 * 0.01;
  if (level < 0) level = 0;
  if (level > 5) level = 5;
  int i = int(std::floor(level));
  // Keeps column i + 1 inside the table. At stability 100 the level is 5, but i becomes 4 and the
  // fraction 1, which yields exactly the last column.
  if (i > STABILITY_LEVELS - 2) i = STABILITY_LEVELS - 2;
  double f = level - i;
  for (int k = 0; k < STABILITY_ADVANCED_COUNT; k++) {
    const double* row = STABILITY_PRESETS[k];
    // The result is not rounded to the slider's step: stability 51 puts roll damping near 65.5
    // although that slider moves by 1.
    STABILITY_ADVANCED[k]->value = row[i] + (row[i + 1] - row[i]) * f;
  }
}

void look_choices_fill() {
  texture_variants_fill(&rider_body_variants, &rider_texture_choice, "rider_body-");
  texture_variants_fill(&rider_head_variants, &head_texture_choice, "rider_head-");
  // Unlike the other three lists, this one depends on the selected bike. The rebuild also puts the
  // graphics back to the first entry, so a saved choice of graphics has to be read after this
  // call.
  bike_graphics_rebuild();
  texture_variants_fill(&wheel_variants, &wheel_texture_choice, "wheels-");
}

namespace {

// Null when the index is out of range or the catalogue has no model in that slot; both callers
// pass the null on.
const char* bike_selected_name() {
  int i = bike_choice.selected;
  return i >= 0 && i < bike_choice.option_count ? bike_choice.options[i] : nullptr;
}

}  // namespace

void bike_graphics_rebuild() {
  texture_variants_fill(&bike_graphics_variants, &bike_texture_choice, bike_graphics_prefix(bike_selected_name()));
  // An index into the former bike's list means nothing in the new one, so the choice falls back to
  // the first entry. Code that wants to keep or restore a look must set it after this.
  bike_texture_choice.selected = 0;
}

// Returns 1 when the key belongs to this block and 0 when it does not, which lets the caller offer
// it elsewhere. The 1 says nothing about whether the value could be used.
int bike_setup_read_key(const char* key, const char* value) {
  for (const SettingEntry* e = BIKE_SETUP_ENTRIES; e->key; e++) {
    if (strcmp(key, e->key) != 0) continue;
    if (e->kind == SETTING_BIKE) {
      widget_choice_select(&bike_choice, bike_name_current(value));
      // Resets the graphics choice, so the "bike_texture" line must come after the "bike" line; in
      // the opposite order the saved graphics would be lost.
      bike_graphics_rebuild();
    } else if (e->kind == SETTING_STABILITY) {
      widget_slider_set_text(&stability_slider, value);
      // Fills the advanced sliders first. Their own lines follow in the saved order and replace
      // the preset values, while a slider without a line keeps the value that belongs to this
      // level.
      stability_preset_apply(int(stability_slider.value));
    } else {
      setting_entry_apply(e, 0, value);
    }
    return 1;
  }
  return 0;
}

// Writes and flushes the block but leaves the stream open for the caller.
int bike_setup_write(Stream* stream) {
  int ok = 1;
  // A failed entry does not stop the loop; the remaining ones are still tried and the failure
  // stays in ok. The bitwise and needs exactly 1 for success, as a return value of 2 would clear
  // it.
  for (const SettingEntry* e = BIKE_SETUP_ENTRIES; e->key; e++) ok &= setting_entry_write(stream, e);
  // Buffered lines fail only once they reach the file.
  ok &= stream_flush(stream) == 0;
  return ok;
}

// Collects the current selections for a rider. The values are matched to the members of
// RiderChoice by position, with the number before the name, the reverse of the settings block. The
// bike's name can be null.
RiderChoice rider_choice_current() {
  return {rider_number_field.text,
          rider_name_field.text,
          bike_selected_name(),
          texture_variant_name(&rider_body_variants, &rider_texture_choice),
          texture_variant_name(&rider_head_variants, &head_texture_choice),
          texture_variant_name(&bike_graphics_variants, &bike_texture_choice),
          texture_variant_name(&wheel_variants, &wheel_texture_choice)};
}
