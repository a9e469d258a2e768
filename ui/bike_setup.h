// The bike setup: the old bike names and the setup applied to the local
// rider. Stand-in for the application until the bike-setup screens land.
#pragma once

struct Rider;

struct BikeNameAlias {
  const char* old_name;
  const char* name;
};

enum { BIKE_NAME_ALIAS_COUNT = 4 };

extern const BikeNameAlias BIKE_NAME_ALIASES[BIKE_NAME_ALIAS_COUNT];

// The catalogue name of an old bike name; any other name as it is.
const char* bike_name_current(const char* name);

// Copies the bike setup settings into the local rider.
void bike_setup_apply(Rider* rider);
