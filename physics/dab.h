// A foot down to hold a slow bike up, and the turn of a fallen, nearly
// stopped bike back toward the racing line ahead.
#pragma once

struct Rider;

// Stage 19 of the step.
void rider_dab_realign(Rider* rider);
// Where the rider should head: the robot's own path, the best recorded line
// of the segment ahead, or the next timing gate. depth counts the segments
// looked ahead (0 from outside).
void rider_nearest_line_point(const Rider* rider, float out[3], int depth);
