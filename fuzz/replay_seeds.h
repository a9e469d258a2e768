// Seeds of the replay fuzz targets: demo files of each format on the fuzz
// track, and sets of state frames.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> demo_seeds();
std::vector<std::string> state_frame_seeds();
