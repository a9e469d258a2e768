/*
 * Reads sphere sets from text and hands out copies of them. shape_load looks a name up in the
 * cache and on a miss opens the stream, lets shape_read build the shape and appends it; shape_get
 * then duplicates the cached one for a caller who will change it. Each shape is a single
 * allocation of header, spheres and name, whose inner pointers shape_block_link sets.
 */
#include "physics/shape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "files/scanf.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/vector.h"

namespace {

// More spheres than any body or object needs; a count beyond it is a broken
// file, not a shape.
constexpr int SHAPE_SPHERES_MAX = 4096;

// Holds Shape pointers, and is initialised by the first successful load.
ZentVector shape_cache;

size_t shape_block_size(int count, size_t name_length) {
  // The extra byte is for the name's terminator.
  return sizeof(Shape) + (size_t)count * sizeof(ShapeSphere) + name_length + 1;
}

// The parts of a block laid out as header, spheres, name.
void shape_block_link(Shape* shape) {
  // Both pointers lead into the block itself, so they must be set again after a copy. sphere_count
  // has to be valid first, as the name starts behind the last sphere.
  shape->spheres = (ShapeSphere*)(shape + 1);
  shape->name = (const char*)(shape->spheres + shape->sphere_count);
}

int sphere_read(Stream* stream, ShapeSphere* sphere) {
  if (stream_scanf(stream, "%f", &sphere->centre[0]) != 1) return 0;
  if (stream_scanf(stream, "%f", &sphere->centre[1]) != 1) return 0;
  if (stream_scanf(stream, "%f", &sphere->centre[2]) != 1) return 0;
  if (stream_scanf(stream, "%f %f %f %f", &sphere->radius, &sphere->friction, &sphere->spring, &sphere->damping) !=
      4)
    return 0;
  for (int k = 0; k < 3; k++)
    if (!std::isfinite(sphere->centre[k])) return 0;
  // A NaN or negative surface value would reach the contact joints.
  if (!std::isfinite(sphere->radius) || sphere->radius < 0) return 0;
  if (!std::isfinite(sphere->friction) || sphere->friction < 0) return 0;
  if (!std::isfinite(sphere->spring) || sphere->spring < 0) return 0;
  if (!std::isfinite(sphere->damping) || sphere->damping < 0) return 0;
  return 1;
}

}  // namespace

Shape* shape_read(Stream* stream, const char* name) {
  int count = 0;
  // A count of 0 is accepted and gives a shape with bounding radius 0.
  if (stream_scanf(stream, "%d", &count) != 1 || count < 0 || count > SHAPE_SPHERES_MAX) return nullptr;
  size_t name_length = strlen(name);
  Shape* shape = (Shape*)alloc_or_die(shape_block_size(count, name_length));
  shape->sphere_count = count;
  shape->cached_shape = nullptr;
  shape_block_link(shape);
  memcpy((char*)shape->name, name, name_length + 1);
  float radius = 0;
  for (int i = 0; i < count; i++) {
    ShapeSphere* s = &shape->spheres[i];
    if (!sphere_read(stream, s)) {
      free(shape);
      return nullptr;
    }
    // Farthest point of the sphere from the shape's origin: centre (3, 4, 0) with radius 1 reaches
    // 6.
    float reach = std::sqrt(s->centre[0] * s->centre[0] + s->centre[1] * s->centre[1] + s->centre[2] * s->centre[2]) +
                  s->radius;
    if (reach > radius) radius = reach;
  }
  shape->bounding_radius = radius;
  return shape;
}

// The result belongs to the cache and is shared, so callers must neither free nor pose it.
const Shape* shape_load(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < shape_cache.count; i++) {
    const Shape* cached = ((const Shape**)shape_cache.items)[i];
    if (strcmp(cached->name, name) == 0) return cached;
  }
  Stream* stream = stream_open(name, "rb");
  if (!stream) return nullptr;
  Shape* shape = shape_read(stream, name);
  stream_close(stream);
  if (!shape) return nullptr;
  if (!shape_cache.items) zent_vector_init(&shape_cache, sizeof(Shape*));
  zent_vector_append(&shape_cache, &shape);
  return shape;
}

Shape* shape_get(const char* name) {
  const Shape* cached = shape_load(name);
  if (!cached) return nullptr;
  size_t name_length = strlen(cached->name);
  size_t size = shape_block_size(cached->sphere_count, name_length);
  Shape* copy = (Shape*)alloc_or_die(size);
  // The copied pointers still lead into the cached block until they are relinked; without that,
  // posing the copy would move the cached spheres.
  memcpy(copy, cached, size);
  shape_block_link(copy);
  copy->cached_shape = cached;
  return copy;
}

const char* shape_name(const Shape* shape) { return shape->name; }

float shape_radius(const Shape* shape) { return shape->bounding_radius; }

// centre and radius are left untouched when the result is 0.
int shape_sphere(const Shape* shape, int i, float* centre, float* radius) {
  if (!shape || i < 0 || i >= shape->sphere_count) return 0;
  for (int k = 0; k < 3; k++) centre[k] = shape->spheres[i].centre[k];
  *radius = shape->spheres[i].radius;
  return 1;
}
