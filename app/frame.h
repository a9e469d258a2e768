// One pass of the frame loop, repeated while quit_requested is 0:
//   1. the view fixed up to the race (title screen without a track, the
//      on-bike or chase view for the local rider, the trackside cameras
//      for an empty slot);
//   2. the frame begun (when it cannot be, only the drawing is skipped);
//   3-5. the frame's size, the projection, the view's drawing, the HUD;
//   6. the video-stream frame; 7. the fixed lines ("Paused", the warm-up
//      line); 8. the menus; 9-10. the frame presented (a failed end ends
//      the loop);
//   11. the engine sounds at the volumes of the view and the menus;
//   12. the frame timing; 13. the pointer (drags and the hover rule);
//   14. the physics sub-steps; 15. "--warp" restarts a finished race;
//   16-17. with a track: the ground's idle work and the HUD lines' expiry.
#pragma once

// One pass; 0 when the frame could not be presented and the loop ends.
int frame_pass();

// Passes until quit_requested is set or a frame cannot be presented.
void frame_loop_run();

// Step 1 alone (tests).
void view_fix_up();

// A fixed line: white text centred across the window on one of 30 lines
// (line 1 "Paused", line 28 the warm-up line and the trackside name tag).
void fixed_line_draw(const char* text, int line);
