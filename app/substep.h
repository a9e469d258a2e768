// The physics sub-steps of a frame: each advances the step clock by one
// tick of 1/128 s and is the unit in which the game takes input. In order:
//   1. the step clock advances; the sub-step's instant t lies as far before
//      the frame's "now" as the step clock still is below its target;
//   2. the ControlVector is zeroed;
//   3. the input events stamped up to t are handled (the last sub-step of
//      the frame takes every pending event): the close request, the
//      controls' keys, the binding being learned, Esc and the menus, then
//      the fixed keys;
//   4. the axes watched while learning, 5. the controls bound to axes, as
//      each axis stood at t (the last sub-step reads it as it is now),
//   6. every control adds value x scale into its ControlVector slot;
//   7. off-line, a menu over the local rider holds everything from here;
//   8. the editor's step (off-line the race then waits);
//   9-10. with no menu: the local rider's controls, or the spectator cameras;
//   11. net_step; 12. the watched rider looked up again;
//   13. paused, the title screen, or on-line before the server's clock: no race;
//   14. race_step; 15. the audio recording of the tick.
#pragma once

#include "platform/events.h"
#include "ui/bindings.h"

// The loop's working copy of the analog controls (values 0..1), made at
// start-up from ANALOG_CONTROLS, and the ControlVector of the current
// sub-step.
extern AnalogControl loop_controls[ANALOG_CONTROL_COUNT + 1];
extern float control_vector[CONTROL_VECTOR_SIZE];

// Start-up: the working copy, every value 0.
void loop_controls_reset();

// No binding learned any more: the axes watched for it closed and freed.
void learning_release();

// Runs the sub-steps until the step clock reaches its target.
void substeps_run();

// One input event through the event rules (exposed for tests).
void event_handle(ZentEventCode code, int pressed);

// The local rider's controls from the ControlVector (time-trial abort,
// steer, brakes, throttle, sit/dab, back up, lean, clutch, shift).
void rider_controls_apply();

// Tab: the next view. Leaving the editor lifts every bike clear of the
// edited ground first.
void view_change();
// Every rider lifted in 1/4 ft steps until, 1/8 ft above its final height,
// none of its wheels and body shapes touches the ground.
void riders_lift_clear();

// Previous Bike (-1) or Next Bike (+1) along the classification.
void watched_rider_change(int direction);
