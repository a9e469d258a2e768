// Seeds of the network client's fuzz target: one valid server datagram of
// each type behind a header that puts the client in the state that takes
// it, built with the loopback race server's builders.
#pragma once

#include <string>
#include <vector>

// The seeds of the "net_dispatch" target; false for any other name.
bool net_seeds(const char* target, std::vector<std::string>* seeds);
