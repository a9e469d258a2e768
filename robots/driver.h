// The robot driver: one tick of one robot rider. The robot follows a path
// of line samples kept a few seconds ahead of the bike; when the path runs
// short it picks a recorded line for the next segment and appends it,
// blending the joint. Around the gate drop it holds the bike at the gate,
// revs and launches; after that each tick goes to the steering and throttle
// controller, or to recovery driving when the robot stops making progress.
//
// Each tick, in order: options; advance along the path; pick a line when
// fewer than 11 points remain; stop without a path; the start gate until
// the drop + 5 s; then drive or recover.
#pragma once

struct Rider;

// The whole per-tick driver; nothing for a rider whose personality is 0.
void robot_drive(Rider* rider);
// A robot that has just finished eases off along the rest of its path, to a
// quarter of the recorded speed at its end.
void robot_finish_slowdown(Rider* rider);

// Parts of the tick, for the tests.
// Advances the aimed point once the bike is near it (step 2).
void robot_path_advance(Rider* rider);
// Picks and appends a line for the next segment when the path runs short;
// 1 when a line with samples was appended (step 3).
int robot_line_pick(Rider* rider);
// The start-gate phases; 1 when they took this tick (step 5).
int robot_start_gate(Rider* rider);
// Recovery driving toward the aimed point (step 7).
void robot_recover(Rider* rider);
