// Where the sample track's sun stands: its lighting file points the light
// there, and the game's sky and environment map paint the sun's disc in the
// same direction, so that the lens flare's colour test finds it.
#pragma once

constexpr float SAMPLE_SUN[3] = {0.62f, 0.5f, -0.6f};
