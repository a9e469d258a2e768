// The sample points series: "quarnridge_cup.series", a member of the
// sample track's archive. Ten robots of the roster at Amateur skill race
// four motos on quarnridge in two rounds of two.
#pragma once

#include <string>

#include "tools/databuild/build.h"

// The series file as the game reads it.
std::string sample_series_text();

int series_step(DataBuild* build);
