/*
 * Forwards lap-counting questions to the installed hooks, answering 0 for null slots.
 */
#include "physics/lap_hooks.h"

LapHooks lap_hooks = {};

int lap_segments_passed(int c) { return lap_hooks.segments_passed ? lap_hooks.segments_passed(c) : 0; }

int lap_gate_boundary(int k) { return lap_hooks.gate_is_boundary ? lap_hooks.gate_is_boundary(k) : 0; }
