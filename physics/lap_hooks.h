// What the riders' physics and the robots ask of the race's lap counting,
// which sits above them: how far along the racing-line segments a rider's
// gate count has come. The game fills the slots with the race's own
// functions at start-up; tests fill them the same way or with their own.
// An empty slot answers 0.
#pragma once

struct LapHooks {
  // Racing-line segment boundaries among the first c gates passed;
  // periodic after the first lap.
  int (*segments_passed)(int c);
  // 1 when a rider's k-th gate is a racing-line segment boundary.
  int (*gate_is_boundary)(int k);
};

extern LapHooks lap_hooks;

// The slots through their empty answer.
int lap_segments_passed(int c);
int lap_gate_boundary(int k);
