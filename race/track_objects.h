// The trackside objects of a track and their files. Billboards are sprites,
// statues placed models with a collision shape, flaggers billboards whose
// texture changes with the race. The readers run inside track_load; the
// writers save the objects of their own file for the editor.
//
//   "billboards"  [ x y z ] width_factor height texture      one per record;
//                 y is the height above the ground; a texture name may
//                 begin with a tint "#rrggbb#"
//   "statues"     [ x y z ] angle model texture shape        "null": none
//   "flaggers"    the start flagger [ A ] [ B ] width_factor height
//                 walk_seconds and five textures; the finish flagger [ x y z ]
//                 width_factor height and four textures; then corner
//                 flaggers [ x y z ] width_factor height g0 g1 g2 g3 resting
//                 waving
//
// Reading stops at the first record that does not match. Every number that
// places an object must be finite: a record with another is dropped.
#pragma once

struct Stream;

// Appends a billboard standing on the ground at (x, z); a tint at the front
// of the name is cut off and kept. Returns its index (the last index when
// the list cannot grow). Two entries join the sort buffer.
int billboard_add(float x, float y_offset, float z, float width_factor, float height, const char* texture);
// Appends a statue; any name may be null. Returns its index (the last index
// when the list cannot grow).
int statue_add(float x, float y_offset, float z, float angle, const char* model, const char* texture,
               const char* shape);
// Puts a statue back on the ground after it or the ground moved.
void statue_reseat(int statue);
// texture_load of the name with its tail replaced, when the name ends with
// the tail; else 0.
unsigned texture_load_with_suffix(const char* name, const char* tail, const char* replacement);

// 1 when the tint "#rrggbb#" begins the name (a longer name, six hex
// digits); then rgb holds it and *rest the name after it.
int billboard_tint_parse(const char* name, unsigned char rgb[3], const char** rest);

void billboards_read(Stream* stream);
void statues_read(Stream* stream);
void flaggers_read(Stream* stream);

// Write the objects of their file back into the track folder in the home
// folder, through "<file>.tmp" and a rename. 1 on success; 0 with "Can't
// open '<file>'" when it cannot be created, or "Error writing '<file>'"
// when the writing fails.
int billboards_write();
int statues_write();
