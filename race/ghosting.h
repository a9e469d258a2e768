// Ghosts: riders far off the pace, riders who have finished and riders who
// have passed no gate yet must not spoil the race of the others. On-line the
// client's rider does not collide with them; they are drawn see-through and
// their engines fall silent. The pace rule holds only once the race has been
// under way for the window W and more than one rider is classified; the
// race server may change both values.
#pragma once

struct Rider;

struct GhostRules {
  float off_course_bias;   // W, seconds after the drop; also added to the allowed span
  float off_course_scale;  // F, factor on the leader's span
};

extern GhostRules ghost_rules;

// W = 10 s, F = 1.5: when a race starts from the menus or a connection is made.
void ghost_rules_reset();

// 1 when the rider needed too long for the span that ends at its gate j:
// measured from its last recorded gate up to three back (or the drop) to
// its first recorded gate from j on (or now), against the first rider of
// the classification who has both gates of the span.
int rider_slow_at_gate(const Rider* rider, int j);
// Finished, no gate passed, or slow on one of its last gate spans.
int rider_off_course(Rider* rider);
// The rule against the client's rider: 1 when the rider in the slot is a
// ghost to it (on-line; the race step leaves such riders out of contacts).
int rider_ghost_to_client(int slot);
// 1 when the slot's rider is a ghost for the local view: no rider, a
// replayed rider without fresh states, or a ghost to the client's rider.
int rider_ghosted(int slot);
