// Lap counting through the timing gates. A rider's k-th gate is lap entry k
// for k < n, else entry n + (k - n) mod m (n first-lap gates, m normal-lap
// gates). Lap 1 ends with gate n - 1, lap j with gate n - 1 + (j - 1) m.
// Each tick rider_gate_update looks for a crossing in the window of the
// gates around the rider's count: ahead for a cut, behind for a gate it
// skipped; never past a finish line it has not crossed.
#pragma once

struct Rider;
struct TimingGate;

// The checkpoint of a rider's k-th gate (k >= 0), and whether that gate is
// a racing-line segment boundary.
const TimingGate* lap_gate(int k);
int lap_gate_is_boundary(int k);
// 1 when gate k ends a lap.
int lap_gate_ends_lap(int k);

// One tick's crossing test for one rider, with the line learning's steps.
void rider_gate_update(Rider* rider);
