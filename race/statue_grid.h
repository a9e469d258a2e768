// The statue grid: the ground in 8 x 8 cells, each listing the statues whose
// shape can reach into it, so a rider is tested only against the statues
// near it. The cells cover the central three quarters of the ground; what
// lies outside falls into the border cells. Also the orientation of every
// placed object from its yaw and the slope under it.
#pragma once

#include "platform/vector.h"

struct Rider;
struct ZentVector;

// The cell column (or row) of a coordinate: 0..7.
int statue_grid_cell(float v);
// Enters statue i into every cell its shape's bounding circle reaches; a
// statue without a shape is entered nowhere.
void statue_grid_add(int i);
// Every cell emptied, then every statue entered in index order.
void statue_grid_rebuild();
// Frees the cells and the scratch lists.
void statue_grid_free();

// The statues whose shapes may reach within 6 ft of (x, z): increasing
// indices, each once. The list is the grid's own until the next call.
const ZentVector* statue_grid_near(float x, float z);
// The ground and statue contacts of one rider for this tick; a statue that
// was touched remembers the tick, and the push tick when the rider was
// driving (throttle open, clutch engaged).
void rider_statue_contacts(Rider* rider);
// For sorting riders (Rider* elements) fastest first.
int compare_rider_speed(const void* a, const void* b);

// A row-major 3 x 3 rotation: yaw about the up axis of the ground under
// (x, z); identity for an angle of 3.25 or more; upright regardless of the
// slope for an angle of -2 pi or less.
void ground_orientation(float out[3][3], float x, float z, float angle);
