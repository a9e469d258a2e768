// Members stored packed: a gzip member and a scrambled gzip member in the
// game data archive, read back by the game under their plain names.
#pragma once

#include "tools/databuild/build.h"

int packed_step(DataBuild* build);
