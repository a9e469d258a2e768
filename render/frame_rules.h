// The rules of the world frame that need no context: what the flaggers
// show and where the start flagger walks, which gates have an incident for
// the waving flaggers, how a time-trial ghost fades and how each rider is
// drawn.
#pragma once

struct Terrain;

// The start flagger's walk (0 at A, 1 at B) and texture (0..4) at race time
// t seconds: its sequence counts whole seconds from the starter tick, not
// from the gate drop. A walk of no duration jumps to B a second after.
void start_flagger_frame(float t, float walk_seconds, float* walk_share, int* texture);
// The completed laps for a count of gates passed: 0 in the first lap, and
// 0 without a normal lap.
int lap_of(int gates_passed, int first_count, int normal_count);
// The timing gate a rider with that count of gates passed heads for, as
// its lap entry names it (without the no-segment mark); -1 for a negative
// count, a track without normal laps past its first, or an entry beyond
// the layout. The gate itself is not checked against the track.
int lap_gate_headed_for(int gates_passed);
// The finish flagger's texture for the leader's lap: 0 normal, 1 the
// halfway lap, 2 the last lap, 3 once the race is done.
int finish_flagger_texture(int lap, int laps_to_complete, int halfway_lap);
// The opacity of the off-line time-trial ghost at a distance from the
// local rider: none within half the fade distance, full from it on; a fade
// distance of 0 never fades.
float ghost_opacity(float distance, float fade_distance);
// The draw mode of the rider in a slot: the camera's own rider drawn
// hidden or first-person by "Hide Rider".
int rider_draw_mode(int slot, int camera_slot, int hide_rider);
// The first slot holding a local rider, or -1.
int race_local_slot();

// Clears every gate's incident flag and sets it on the gate each rider
// with an incident is heading for (a stale on-line rider counts for
// nothing).
void incident_flags_update();
// The flaggers of a track with timing gates: the start flagger's walk and
// textures, the finish flagger's for the leader's lap (their animations
// restarted on a change), and every flagger waving at an incident at one
// of its gates.
void flaggers_animate(const Terrain* terrain);
