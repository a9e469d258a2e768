// Stand-ins until the track's lighting and cameras readers define their
// records: weak definitions with the records' starting values, which the
// readers' own definitions replace at link time.
#include "race/cameras.h"
#include "race/lighting.h"

__attribute__((weak)) TrackSky track_sky = {{0, 0, 0, 0, 0}, 0, {1, 1, 1, 1}, 0, {nullptr, 0, 0, int(sizeof(Flare))}};
__attribute__((weak)) TrackCamera free_camera = {0, 0, 0, 0, 0, 0, 0, 90, 0};
