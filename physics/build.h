// Building a bike with its rider as seven ODE bodies and six joints, and
// tearing it down again.
#pragma once

#include <ode/ode.h>

struct Rider;

// A new rider on the named bike (a name not in the catalogue falls back),
// for a race slot, with its number-plate text and its four skins (each may
// be null for the bike's own). Never fails: missing files leave null
// handles, and running out of memory ends the program.
Rider* rider_create(const char* bike_name, int slot, const char* number, const char* body_texture,
                    const char* head_texture, const char* bike_texture, const char* wheels_texture);
void rider_destroy(Rider* rider);

// The default inputs, setup and options of a new rider.
void rider_controls_defaults(Rider* rider);

// A wheel's mass: a hub sphere at the centre and a rim of 16 spheres on the
// tyre's centre circle.
void wheel_mass_set(dBodyID body, float tire_radius, float tire_section, float rim_mass, float hub_radius,
                    float hub_mass);

// Splits the rider's mass between torso (share d) and frame.
void rider_masses_set(Rider* rider, float d);
