// The editor's own random numbers: the C standard's sample generator, 15
// bits (0..32767) per draw, for the decals' "Random" and "Uphill" angles and
// the choice among a tile's alternatives. It is not the race's MT19937,
// whose sequence the race's determinism rests on; tests seed it.
#pragma once

enum { EDITOR_RANDOM_MAX = 32767 };

void editor_random_seed(unsigned seed);
// 0..EDITOR_RANDOM_MAX.
int editor_random_next();
