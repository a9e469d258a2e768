// A rider the physics can no longer carry, put back on the track.
//
// Just before the world step the race looks at every rider that ODE is
// about to step (its bodies enabled). A rider whose bodies hold a
// non-finite or impossible pose, speed or force (rider_bodies_sound) would
// abort ODE or poison the whole world; it is placed again instead, at rest
// and lifted clear of the ground, on the last timing gate it passed, facing
// along it (before its first gate on the first one, on a track without
// gates in the middle of the ground). It keeps its gates and laps. Every
// joint this tick made on its bodies (contacts, tethers, motors) is let go,
// so the step sees only the rider as placed. One console line says so.
#pragma once

struct Rider;

// Puts back every rider that needs it; the number put back.
int race_riders_rescue();
// Puts one rider back as above.
void rider_rescue(Rider* rider);
