// The engine sounds and the capture in the frame loop's hooks.
#pragma once

struct LoopHooks;

// Fills the engine-sound and capture slots of the table.
void sound_hooks_fill(LoopHooks* hooks);
