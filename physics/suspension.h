// The fork, the shock and the rider's seat. ODE holds the geometry (a slider,
// a hinge, a hinge-2); every step the springs and dampers are computed here
// and handed over as joint motors and soft contacts.
#pragma once

struct BikeModel;
struct Rider;

// Stage 10 of the step: the two seat contacts and the rider joint's damping.
void rider_springs(Rider* rider);
// Stage 11: air spring, coil spring and damping as the fork slider's motor.
void rider_fork(Rider* rider);
// Stage 12: linkage, spring and damping as the swingarm pivot's motor.
void rider_shock(Rider* rider);

// Position (share of the travel), speed and damping factor, for the
// suspension graphs.
void rider_fork_telemetry(const Rider* rider, float* position, float* speed, float* factor);
void rider_shock_telemetry(const Rider* rider, float* position, float* speed, float* factor);

// The damping force at a speed (positive extending): a linear force shifted
// by the low-speed value, kept within 1/8 to 8 times the linear force.
float suspension_damping(float speed, float hs_compression, float ls_compression, float hs_rebound,
                         float ls_rebound);
// The shock stroke at swingarm travel u (0..1) and its slope.
void linkage_stroke(const BikeModel* model, float u, float* stroke, float* slope);
