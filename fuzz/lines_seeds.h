// Seeds of the lines file fuzz target: a small store's file as the game
// writes it, and damaged ones.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> lines_seeds();
