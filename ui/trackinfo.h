// The track info file: "@<folder>.trackinfo" in the home folder, six
// key=value lines describing the loaded track for tools outside the game
// (the race server's track check among them). The game never reads it.
//
//   dir=<folder>
//   longname=<the long name of the track list, else the folder>
//   firstlap=<gate references of the first lap>
//   normallap=<gate references of a later lap>
//   gatecount=<start gates>
//   hash=<the track digest: 40 lower-case hexadecimal digits>
#pragma once

#include <cstdint>

// The six lines for a track into out; the length they need (as snprintf
// counts it).
int trackinfo_text(char* out, int size, const char* folder, const char* long_name, int first_count,
                   int normal_count, int gate_count, const uint8_t digest[20]);

// The console's "savetrackinfo": writes the file of the loaded track
// through a temporary file that replaces it whole, and says
// "Track info saved to <folder>.trackinfo", or "Error writing track info"
// with no track or when the file cannot be written.
void trackinfo_write();
