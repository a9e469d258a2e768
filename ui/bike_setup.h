// The bike setup: the part of the settings that describes the player's bike
// and riding aids: the bike model and its looks, the rider's name and
// number, the Stability slider with the fifteen advanced stability sliders
// it drives through six preset rows, ten assist choices and twenty-four
// chassis and rider sliders. They are widget records like every setting;
// the settings file holds them as one block of key=value lines, and setup
// files ("@setups/<name>") hold exactly that block. The sliders keep the
// values the menus show (degrees, miles per hour, revolutions per minute,
// teeth, positions 0..100); bike_setup_apply converts them for the rider.
#pragma once

#include "physics/catalogue.h"
#include "race/race_hooks.h"
#include "ui/settings.h"
#include "ui/widgets.h"

struct Rider;
struct Stream;

// Bike and looks. The "Bike" choice offers the catalogue's 45 models in
// catalogue order; the four look choices offer their texture variants.
extern MenuChoice bike_choice;
extern MenuTextField rider_name_field;    // capacity 63, insert mode
extern MenuTextField rider_number_field;  // capacity 3, overwrite mode
extern MenuChoice rider_texture_choice;   // "Riding Gear"
extern MenuChoice head_texture_choice;    // "Helmet"
extern MenuChoice bike_texture_choice;    // "Bike Graphics"
extern MenuChoice wheel_texture_choice;   // "Wheel Graphics"

// Stability and the Advanced Stability Setup, in the order of the file and
// of STABILITY_PRESETS.
enum { STABILITY_ADVANCED_COUNT = 15, STABILITY_LEVELS = 6 };
extern MenuSlider stability_slider;
extern MenuSlider* const STABILITY_ADVANCED[STABILITY_ADVANCED_COUNT];
extern MenuSlider leveling_slider, roll_damping_slider, roll_limit_angle_slider, roll_limit_factor_slider,
    steering_damping_slider, steering_strength_slider, max_steering_force_slider, direct_steering_slider,
    slow_damping_speed_slider, slow_damping_factor_slider, land_damping_falloff_slider, land_damping_factor_slider,
    full_lock_speed_slider, restricted_lock_speed_slider, restricted_lock_slider;

// The advanced values at Stability 0, 20, 40, 60, 80 and 100.
extern const double STABILITY_PRESETS[STABILITY_ADVANCED_COUNT][STABILITY_LEVELS];

// Assists.
extern MenuChoice arcade_choice, front_brake_choice, rear_brake_choice, stop_wheelies_choice, auto_shift_choice,
    auto_dab_choice, auto_align_choice, sticky_dab_choice, reverse_steering_choice, lean_indicator_choice;

// Chassis and rider.
extern MenuSlider auto_clutch_rpms_slider, brake_torque_slider, rear_brake_torque_slider, max_dab_speed_slider,
    front_sprocket_slider, rear_sprocket_slider, fork_compression_slider, fork_slow_compression_slider,
    fork_rebound_slider, fork_slow_rebound_slider, fork_spring_rate_slider, fork_preload_slider,
    fork_oil_level_slider, shock_compression_slider, shock_slow_compression_slider, shock_rebound_slider,
    shock_slow_rebound_slider, shock_spring_rate_slider, shock_preload_slider, rider_yspring_slider,
    rider_ydamping_slider, rider_zspring_slider, rider_zdamping_slider, rider_mass_distribution_slider;

// Selects the default bike, "450sxf(2013)" (start of the run, and tests
// resetting every setting).
void bike_setup_default_bike();

// Sets the fifteen advanced sliders for a Stability value: between the two
// preset rows around it, linearly; below 0 the first row, above 100 the
// last. The values are stored as they come, without the sliders' clamps.
void stability_preset_apply(int stability);

// One key=value line of a setup block: 1 when the key is a bike-setup key
// (its value applied when it is valid), 0 for any other key. A "bike" line
// takes old names through BIKE_NAME_ALIASES and always rebuilds the "Bike
// Graphics" list back to "default"; a "stability" line applies the preset
// of its (truncated) value, so it must come before the advanced keys.
int bike_setup_read_key(const char* key, const char* value);
// The block's keys in the order it is written and must be read.
extern const SettingEntry BIKE_SETUP_ENTRIES[];
// Writes the whole block in its order; 1 when every line was written.
int bike_setup_write(Stream* stream);

// The four look choices filled from the game data (start-up, before the
// settings file), and the graphics list rebuilt for the selected bike with
// its selection back at "default".
void look_choices_fill();
void bike_graphics_rebuild();

// What the race builds the local rider from (race/race_hooks.h).
RiderChoice rider_choice_current();

// Copies the bike setup settings into the local rider.
void bike_setup_apply(Rider* rider);
// Copies one setting into a rider as bike_setup_apply does, whatever the
// bike's speed: the Advanced Stability slider STABILITY_ADVANCED[k], or one
// of the assist choices that have their own setter (arcade physics, the two
// brakes, stop wheelies, automatic shifting, dab, realign; any other choice
// changes nothing).
void stability_setting_apply(Rider* rider, int k);
void assist_setting_apply(Rider* rider, const MenuChoice* choice);
