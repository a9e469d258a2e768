// The build setting derived from the built data: the RIPEMD-160 digest of
// the game data archive's first 1 MiB, written as a header for the game.
#pragma once

#include <string>

// 40 lower-case hexadecimal digits of the digest of the first 1 MiB.
std::string data_digest_hex(const std::string& bytes);

// Writes the header that defines GAME_DATA_DIGEST for the archive at
// archive_path; 1 on success.
int digest_header_write(const char* archive_path, const char* header_path);
