// The small text members of the game data archive: what the data set is and
// which version of it this is.
#pragma once

#include "tools/databuild/build.h"

// The version line of the data set, also the member "version.txt".
extern const char DATA_VERSION[];

int texts_step(DataBuild* build);
