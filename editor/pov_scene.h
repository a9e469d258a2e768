// The track as a POV-Ray scene: "track.pov" in the track folder declares a
// mesh per distinct statue model, the union "statues" of the placed statues,
// the union "billboards" (each billboard the call of a macro named after its
// texture, which the user's own scene supplies) and the height field
// "ground" over the track's "terrain.png". A scene of the user's includes
// it and adds camera, lights and the billboard macros.
//
// Names come from the track's files, which modders write: identifiers are
// reduced to letters, digits and "_", and names inside quoted strings are
// escaped, so that no name can end a string and be read as a directive.
#pragma once

struct Stream;

// The identifier of a name: one leading "@" skipped, the part from its last
// "/" on (the slash written as "_"), cut before its last "."; a "_" in front
// when it starts with a digit; every byte but an ASCII letter or digit
// written as "_". "@objects/rock-2.obj" gives "_rock_2".
void pov_identifier(Stream* stream, const char* name);
// Writes text for the inside of a quoted string: '"' and '\' with a
// backslash before them, a control byte (below 0x20, or 0x7F) as "_".
void pov_string(Stream* stream, const char* text);
// The image kind POV-Ray reads a texture as: "ppm" for a name longer than
// four characters ending in ".ppm", else "png".
const char* pov_image_kind(const char* name);

// Writes the scene of the loaded track (statues, billboards, ground).
void pov_scene_write(Stream* stream);
// Writes "track.pov" through a temporary file and a rename; 1 when the whole
// file was written, else 0 with the console line naming the file, and the
// previous "track.pov" stays as it was.
int pov_export();
