#include "race/lighting.h"

const Lighting LIGHTING_DEFAULTS = {
    {1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, 0.25f, 5000.0f, 0,
};

Lighting track_lighting = LIGHTING_DEFAULTS;
