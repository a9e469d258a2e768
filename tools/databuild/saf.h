// ".saf" archives: a text header of "<size> <name>" lines, each ended by a
// line feed, closed by the line "-", then the members back to back in header
// order.
#pragma once

#include "tools/databuild/build.h"

// The archive's bytes from its members' staged files; 0 when a member cannot
// be read or its name cannot stand in a header line.
int saf_pack(const DataBuild* build, const Archive& archive, std::string* bytes);

// The packing step: writes every archive named by the earlier steps into
// the output folder.
int saf_step(DataBuild* build);
