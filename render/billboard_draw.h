// The camera-facing sprites of the track and the 2000 roost particles,
// drawn blended and so back to front: the ones in front of the camera are
// keyed by depth, radix-sorted, reordered locally so that sprites of one
// texture follow each other where that cannot change what is seen, and
// drawn as vertical quads turned toward the camera.
//
// The sort buffer holds two indices per billboard: the first half receives
// the kept list, the second is the other side of each radix pass; the
// sorted list ends in the first half with the terminator -1.
#pragma once

#include <cstdint>

#include "gfx/vec3.h"

struct Billboard;

// The depth key of a point along the camera's backward axis: 1024 steps a
// foot from 2^24, held within 0..2^31 - 1.
int32_t billboard_depth_key(Vec3 axis, Vec3 point, float extra);
// Writes the key of every billboard with a texture and some alpha and
// lists those in front of the camera (key below the camera's) in the
// buffer; non-finite ones are left out. The count listed.
int billboards_key(Billboard* list, int count, const float camera_position[3], const float camera_rotation[9],
                   int32_t* buffer);
// Ascending by key, stable: four counting passes over the key's bytes
// between the two halves of the buffer; the terminator follows.
void billboards_radix_sort(int32_t* buffer, int kept, const Billboard* list);
// The camera's horizontal right direction, unit length; 0 when the camera
// looks straight up or down (no billboard is drawn then).
int billboard_side(const float camera_rotation[9], Vec3* side);
// 1 when H and I overlap as seen from the camera across the ground plane.
int billboards_overlap(const Billboard* h, const Billboard* i, Vec3 camera, Vec3 side);
// Moves billboards of the texture just drawn forward within the lookahead
// where no billboard between would be drawn over them wrongly; 1 or less
// keeps the depth order.
void billboards_batch(int32_t* order, const Billboard* list, Vec3 camera, Vec3 side, int lookahead);

// The whole step of the world frame: keys, sort, batching and the quads,
// one batch per run of a texture. Counts the binds in texture_changes and
// the sprites in billboards. A buffer with room for fewer than two indices
// per billboard draws none.
void billboards_draw(Billboard* list, int count, int32_t* buffer, int buffer_capacity, const float camera_position[3],
                     const float camera_rotation[9], int lookahead);
