// Seeds of the engine-sound fuzz target: ".braap" texts followed, after NUL
// bytes, by tables and sample files.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> sound_seeds();
