#include "ui/bike_setup.h"

#include <cstring>

const BikeNameAlias BIKE_NAME_ALIASES[BIKE_NAME_ALIAS_COUNT] = {
    {"crf250", "crf250(2008)"},
    {"kx250f", "kx250f(2008)"},
    {"rmz250", "rmz250(2008)"},
    {"yz250f", "yz250f(2008)"},
};

const char* bike_name_current(const char* name) {
  if (!name) return name;
  for (const BikeNameAlias& a : BIKE_NAME_ALIASES) {
    if (strcmp(name, a.old_name) == 0) return a.name;
  }
  return name;
}

// Stand-in: the rider keeps the defaults it was made with.
void bike_setup_apply(Rider*) {}
