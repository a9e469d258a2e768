/*
 * Defines the shared listener, which starts unrotated and still at the origin.
 */
#include "gfx/listener.h"

SoundListener sound_listener = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
