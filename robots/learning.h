// Line recording and learning. While a human rides, the bike is sampled
// every 0.25 s into a buffer per segment; when a segment boundary is
// crossed cleanly, the samples of the segment before the last become a
// candidate line, stored when it is new and fast enough. When a robot
// crosses a boundary, the line it rode in the segment before the last is
// credited with its times, or the line just ridden fails; crashes fail lines
// too. The timing-gate update calls these steps; recording always runs,
// saving depends on learning being on.
#pragma once

struct Rider;

// Every tick of the gate update: a human's sample every 32 ticks, and an
// incident not yet handled fails the robot's lines of this segment (and of
// the last one, within 1 s of its gate).
void line_learning_tick(Rider* rider);
// At an accepted gate crossing with an incident, before the gate count
// moves: the segment being ridden is not recorded.
void line_learning_cancel(Rider* rider);
// At an accepted crossing of a segment-boundary gate, its tick just stored:
// a human's clean segment before the last is learnt, a robot's is credited
// or the line just ridden fails. expected is 1 when the gate was the next
// one in order.
void line_learning_segment(Rider* rider, int gate, int expected);

// Fails the first slot of the row with that id (an id of 0 matches an empty
// slot); nothing when no slot has it or there is no such row.
void line_fail(int row, int id);
