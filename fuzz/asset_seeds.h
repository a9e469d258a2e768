// Seeds of the image, PNG, ANIM1 and ".qm" fuzz targets.
#pragma once

#include <string>
#include <vector>

// The seeds of one of those targets; false when the name is none of them.
bool asset_seeds(const char* target, std::vector<std::string>* seeds);
