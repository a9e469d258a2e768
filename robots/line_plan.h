// Which line may follow which, what a line costs a robot of each
// temperament, and the cheapest chains of lines over the segments ahead: a
// Viterbi search over the rows of the racing-line store. The driver costs
// the next 8 segments at every pick; the restart plans the best lap of each
// cost type into the LinePlan, which the driver favours from 40 s on.
#pragma once

#include "robots/lines.h"

enum {
  LINE_COST_NONE = 100000000,    // no chain exists
  LINE_COST_UNTESTED = 1000000,  // a line without enough tests
  LINE_COST_TYPES = 4,           // 0..2 rank tested lines, 3 explores
  LINE_BACK_NONE = LINE_SLOTS,
};

// The planned line id of a row for cost type 0, 1 or 2; 0 outside the plan.
int line_plan_entry(int type, int row);

// W[s][x]: the cheapest cost of a chain from line s of the first segment to
// line x of the row after the last.
typedef int LineChainCosts[LINE_SLOTS][LINE_SLOTS];

// The centre of the circle through three points in the x, z plane (out.y =
// a.y); for points in a line, a point 10^6 steps off to the side.
void circle_through_points(LineSample* out, const LineSample* a, const LineSample* b, const LineSample* c);
// 1 when line x may be ridden after line i: it starts on i's final curve,
// along it, and no slower than 15 ft/s below i's end.
int lines_connect(const LineSlot* i, const LineSlot* x);
// The cost of a line for a cost type (ticks, or a rank for type 3).
int line_cost(const LineSlot* slot, int type);

// The chain search over segments a .. a + n - 1 (counted from the race
// start). back, when not null, holds n - 1 steps of 45 x 45 bytes at
// back + t * 45 * 45 for t = 1 .. n - 1: the line taken at segment a + t on
// the cheapest chain from s to x (45 for none).
void robot_line_graph(unsigned char* back, LineChainCosts W, int a, int n, int type);
// The best lap for one cost type into plan[0 .. F + N - 1]: the cheapest
// closed loop of a normal lap and the cheapest first lap leading into it.
void robot_lines_optimise(int* plan, int type);
// The plan of cost types 0, 1 and 2 from the store as it stands.
void robot_lines_plan();
