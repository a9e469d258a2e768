// The settings and the 2D toolkit in the frame loop's hooks.
#pragma once

struct LoopHooks;

// Fills the start-up's settings slots (the stability preset, the look
// choices) and the toolkit slots the loop draws its lines with.
void ui_hooks_fill(LoopHooks* hooks);
