// What the replay fuzz targets share: the physics world over a small flat
// ground, opened once for the whole run, and the check that a rider's
// bodies hold only finite numbers.
#pragma once

struct Rider;

// Opens the world and the ground on the first call.
void replay_ground_open();
// Aborts (a finding) when a body's pose or velocity is not finite or its
// quaternion not of unit length.
void rider_check_finite(const Rider* rider);
