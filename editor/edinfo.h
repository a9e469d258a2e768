// The editor's own file of a track, "edinfo": the height gradients, which
// are no part of the race data. One record a line:
//
//   add_gradient x0 z0 x1 z1     a new gradient, its line in world feet
//   add_point type d h           a profile point of the gradient begun by
//                                the last add_gradient: type 1 Curve, any
//                                other Line; distance and height in feet
//
// Numbers are written with six decimals. Any other line, a record with
// fewer numbers or a number that is not finite, is ignored; so are the
// points of a gradient that could not be added. A missing file means no
// gradients, without a message.
#pragma once

struct Stream;

// Reads the current track's "edinfo" into the editor's gradients; the last
// gradient read is selected, with no selected point.
void edinfo_read();
void edinfo_read_stream(Stream* stream);
// Writes every gradient into the track folder in the home folder, through a
// temporary file; 1 on success, 0 with "Can't open 'edinfo'" or "Error
// writing 'edinfo'", and then the previous file stays whole.
int edinfo_write();
