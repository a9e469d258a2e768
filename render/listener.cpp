/*
 * Holds the shared listener position, zero until something writes it.
 */
#include "render/listener.h"

SoundListener sound_listener = {};
