// The track's "timing_gates" file: the start gates, the checkpoints and the
// lap lists.
//
//   startinggate:            optional; then at most 160 lines
//   [ x y z ] angle [model [texture [shape]]]
//                            missing names are "@startgate.qm",
//                            "@startgate.ppm", "@startgate.shp"
//   checkpoints:             then at most 256 records
//   radius [ x y z ] [ dx dy dz ]
//   firstlap:  e0 e1 ...     at most 256 entries each: a checkpoint index,
//   normallap: e0 e1 ...     plus 100000 when it is no segment boundary
//
// The track has timing when it has checkpoints and both lists hold a segment
// boundary; the racing-line store and plan are sized from the segments.
#pragma once

struct Stream;

// Reads the file (a data name) into the track and adds the gate statues.
void timing_gates_read(const char* name);
void timing_gates_read_stream(Stream* stream);
// Writes the track's "timing_gates" into the home folder through a
// temporary file. 1 on success; 0 with "Can't open 'timing_gates'" or
// "Error writing 'timing_gates'".
int timing_gates_write();
// Frees the racing-line store and plan and clears the timing and the start gates.
void timing_gates_free();
