// The settings and the 2D toolkit in the frame loop's hooks.
#pragma once

struct LoopHooks;

// Fills the start-up's settings slots (the stability preset, the look
// choices), the toolkit slots the loop draws its lines with, and the
// menus, the HUD, the race overlay and the title screen.
void ui_hooks_fill(LoopHooks* hooks);
