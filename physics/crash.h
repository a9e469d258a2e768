// Throw-off, tethers and remount. A rider hit too hard leaves the bike: the
// rider joint is detached and the rider tumbles, held to the bike by soft
// tethers, until the crash time is over and he is pulled back onto the seat.
#pragma once

#include <ode/ode.h>

struct Rider;

// Extra ticks before the remount, by throw-off number (0..15). All 0 off-line;
// the race server's "knockout" command fills it.
extern int CRASH_DELAY[16];
// The knockout delays from a server, limited to a sane range.
void crash_delays_set(const int* delays, int count);

// Stage 5 of the step: throws the rider off after a hard hit or landing.
void rider_crash_check(Rider* rider);
// Callers make sure the rider is riding (crash_timer <= 0) and the collision
// timer is not negative.
void rider_throw_off(Rider* rider);
// Stage 6: tethers, the loose rider against his own bike, the count-down,
// the pull back onto the seat and the remount.
void rider_crash_stage(Rider* rider);
// A one-step tether between two body points, slack up to max_distance.
void rider_soft_link(dBodyID a, const float point_a[3], dBodyID b, const float point_b[3], float max_distance);
void rider_remount_pull(Rider* rider);
