// Writing gzip members the same way every time: no file name, modification
// time 0, deflate at level 9, so equal input gives equal bytes.
#pragma once

#include <string>

std::string gzip_bytes(const std::string& data);
