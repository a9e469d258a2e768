// Collision shapes: sets of spheres loaded once from ".shp" files and kept
// for the life of the program. Each user takes a private copy, whose sphere
// centres the contact passes overwrite with the centres posed in the world,
// while the cached shape keeps them in the body's own frame.
#pragma once

struct ShapeSphere {
  float centre[3];
  float radius;
  float friction;
  float spring;   // lbf/ft
  float damping;  // lbf·s/ft
};

struct Shape {
  const char* name;  // the data name it was loaded under
  int sphere_count;
  ShapeSphere* spheres;
  const Shape* cached_shape;  // for a copy, the cached shape; null in the cache
  float bounding_radius;      // largest |centre| + radius; 0 without spheres
};

struct Stream;

// A shape read from a ".shp" stream and named, not cached: null when the text
// is not a shape (a count beyond the limit, a missing number, a number that
// is not finite, a negative radius, spring or damping).
Shape* shape_read(Stream* stream, const char* name);
// The cached shape, read on first use; null when the file cannot be opened
// or read. A shape that fails is not remembered.
const Shape* shape_load(const char* name);
// A private copy (one block, freed with free()), or null.
Shape* shape_get(const char* name);
const char* shape_name(const Shape* shape);
float shape_radius(const Shape* shape);
// 1 and the centre and radius of sphere i when it exists, else 0.
int shape_sphere(const Shape* shape, int i, float* centre, float* radius);
