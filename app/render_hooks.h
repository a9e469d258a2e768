// The drawing and the cameras in the frame loop's hooks.
#pragma once

struct LoopHooks;

// Fills the rendering slots of the table: the projection, the on-bike,
// chase and trackside views, the chase and trackside controls of the
// sub-steps, the camera selection, the program build and the key list.
void render_hooks_fill(LoopHooks* hooks);
