// The engine is one state variable, the crankshaft speed with its own
// inertia, driving the rear wheel through an elastic, slipping driveline
// and the gearbox. Also the automatic shifting and the brakes.
#pragma once

struct Rider;

float rider_engine_rpm(const Rider* rider);
// Engine torque (lbf·ft) at the current speed and throttle, after the Stop
// Wheelies cut.
float rider_engine_torque(const Rider* rider);
// Crankshaft turns per rear-wheel turn in the current gear; 0 when the gear
// has no ratio.
float rider_overall_ratio(const Rider* rider);

// Stage 14 of the step: at most one shift every 32 ticks.
void rider_auto_shift(Rider* rider);
// Stage 15: engine torque, driveline coupling, engine speed.
void rider_drivetrain(Rider* rider);
// Stage 16: the axle brake motors with antilock and the wheelie limiter.
void rider_brakes(Rider* rider);
