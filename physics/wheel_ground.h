// A rider against the ground: both wheels as tori on the ground triangles,
// then the five body shapes, then the head-first throw-off. Every contact
// is a joint in the contact group for the next world step only.
#pragma once

struct Rider;
struct Terrain;
struct WheelContact;

// This step's ground contacts of one rider; nonzero when a wheel or a body
// shape touches. Also the clearance test of a freshly placed bike.
int rider_terrain_contacts(Rider* rider);

// The wheel's contact joint, with the tile's friction at the sliding speed
// and its rolling resistance; 0 (and depth 0) when the wheel is clear.
int wheel_terrain_contact(const Terrain* terrain, WheelContact* wheel, float friction_factor);

// The deepest penetration of the wheel into the ground under it.
int wheel_terrain_depth(const Terrain* terrain, const WheelContact* wheel, float point[3], float normal[3],
                        float* depth);
// The first penetrating triangle, searching outward from the middle of the
// wheel's cells, without the costly edge tests (for the roost).
int wheel_terrain_depth_roost(const Terrain* terrain, const WheelContact* wheel, float point[3], float normal[3],
                              float* depth);
