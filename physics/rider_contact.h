// A rider against the track's statues and against other riders: which parts
// of a rider a posed shape touched, throw-offs by statues, and the
// collision timers of hits at speed.
#pragma once

#include <ode/ode.h>

struct Rider;
struct Shape;

// Bits of the parts of a rider.
enum {
  PART_FRAME = 0x01,
  PART_FRONT_WHEEL = 0x02,
  PART_REAR_WHEEL = 0x04,
  PART_FORK_UPPER = 0x08,
  PART_FORK_LOWER = 0x10,
  PART_SWINGARM = 0x20,
  PART_RIDER = 0x40,
};

// Contacts between every part of the rider and one shape posed at position
// and rotation (3 x 3 by rows), carried by body (or none), in a contact
// mode; with front_detect_only the rider's front wheel and fork only detect.
// Returns the bits of the parts touched.
int rider_shape_parts_contacts(Rider* rider, Shape* shape, dBodyID body, const float position[3],
                               const float rotation[9], int mode, int front_detect_only);
// A statue's shape against the rider; a hard hit on the rider throws him off.
int rider_statue_collide(Rider* rider, Shape* shape, dBodyID body, const float position[3], const float rotation[9]);
// A's parts against B. The first touch of a tick makes joints, later ones
// forces. Nonzero when they touched.
int riders_collide(Rider* a, Rider* b, int front_detect_only);
// For replayed riders, in place of the terrain and statue passes.
int rider_contacts_none(Rider* rider);
