/*
 * Checks that a text file of spheres becomes a shape, both as the cached original and as private
 * copies. A fixture writes small files into a temporary folder and hands their paths to shape_load
 * and shape_get. The loader remembers a path once it has loaded, so reusing a file name matters: a
 * good file that is rewritten keeps its first contents, while one that failed is read again.
 */
#include "physics/shape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/testing.h"

namespace {

struct ShapeTest : ::testing::Test {
  TempFolder folder;
  std::string write(const char* name, const std::string& text) {
    std::string path = folder.file(name);
    file_write_all(path, text);
    return path;
  }
};

// The file holds a count, then seven numbers a sphere: centre, radius, friction, spring and
// damping. Line breaks and leading blanks make no difference. The bounding radius is the farthest
// reach from the origin: 5 + 1 = 6 for the first sphere against 1 + 0.25 for the second.
TEST_F(ShapeTest, LoadsSpheresAndTheirBoundingRadius) {
  std::string path = write("two.shp", "2\n 3 4 0 1 0.5 2500 250\n0 -1 0\n0.25 0.8 1000 100\n");
  const Shape* shape = shape_load(path.c_str());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->sphere_count, 2);
  EXPECT_EQ(shape->cached_shape, nullptr);
  EXPECT_STREQ(shape_name(shape), path.c_str());
  EXPECT_FLOAT_EQ(shape_radius(shape), 6);  // |(3, 4, 0)| + 1
  EXPECT_FLOAT_EQ(shape->spheres[1].friction, 0.8f);
  EXPECT_FLOAT_EQ(shape->spheres[1].damping, 100);
  float centre[3], radius;
  EXPECT_EQ(shape_sphere(shape, 1, centre, &radius), 1);
  EXPECT_FLOAT_EQ(centre[1], -1);
  EXPECT_FLOAT_EQ(radius, 0.25f);
  EXPECT_EQ(shape_sphere(shape, 2, centre, &radius), 0);
  EXPECT_EQ(shape_sphere(shape, -1, centre, &radius), 0);

  // A count of zero is a valid file and gives a shape without spheres, not a null pointer.
  std::string empty = write("empty.shp", "0");
  const Shape* none = shape_load(empty.c_str());
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->sphere_count, 0);
  EXPECT_EQ(shape_radius(none), 0);
}

TEST_F(ShapeTest, TheFileIsReadOnceAndEveryCopyIsPrivate) {
  std::string path = write("once.shp", "1 0 1 0 0.5 1 2500 250");
  const Shape* cached = shape_load(path.c_str());
  ASSERT_NE(cached, nullptr);
  write("once.shp", "1 0 9 0 0.5 1 2500 250");  // a change on disk is not seen
  EXPECT_EQ(shape_load(path.c_str()), cached);
  Shape* a = shape_get(path.c_str());
  Shape* b = shape_get(path.c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->cached_shape, cached);
  EXPECT_NE(a->spheres, cached->spheres);
  EXPECT_NE(a->name, cached->name);
  EXPECT_STREQ(a->name, path.c_str());
  EXPECT_FLOAT_EQ(a->spheres[0].centre[1], 1);
  a->spheres[0].centre[1] = 40;  // posing a copy leaves the others alone
  EXPECT_FLOAT_EQ(b->spheres[0].centre[1], 1);
  EXPECT_FLOAT_EQ(cached->spheres[0].centre[1], 1);
  // The caller owns what shape_get returns and frees it; the const shape from shape_load is shared
  // and is not freed here.
  free(a);
  free(b);
}

TEST_F(ShapeTest, BrokenFilesLoadNothingAndAreReadAgainLater) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"short.shp", "3\n0 0 0 1 1 1 1\n1 1 1 1 1 1 1\n2 2 2 1 1 1\n"},  // the third sphere lacks its damping
      {"negative_count.shp", "-1\n"},
      {"huge_count.shp", "2000000000\n0 0 0 1 1 1 1\n"},
      {"no_count.shp", "x\n"},
      {"nan_radius.shp", "1\n0 0 0 nan 1 1 1\n"},
      {"negative_radius.shp", "1\n0 0 0 -1 1 1 1\n"},
      {"inf_spring.shp", "1\n0 0 0 1 1 inf 1\n"},
      {"negative_damping.shp", "1\n0 0 0 1 1 1 -5\n"},
      {"overflowing_spring.shp", "1\n0 0 0 1 1 1e39 1\n"},
      {"nan_centre.shp", "1\n0 nan 0 1 1 1 1\n"},
  };
  // Both entry points must refuse the same file. The spring of 1e39 is beyond the largest float,
  // about 3.4e38, so it must be refused just like the infinite one.
  for (const Case& c : cases) {
    std::string path = write(c.name, c.text);
    EXPECT_EQ(shape_load(path.c_str()), nullptr) << c.name;
    EXPECT_EQ(shape_get(path.c_str()), nullptr) << c.name;
  }
  EXPECT_EQ(shape_load(folder.file("missing.shp").c_str()), nullptr);
  EXPECT_EQ(shape_load(nullptr), nullptr);
  // Mending the file mends the shape: a failure is not remembered.
  std::string path = write("short.shp", "3\n0 0 0 1 1 1 1\n1 1 1 1 1 1 1\n2 2 2 1 1 1 1\n");
  const Shape* mended = shape_load(path.c_str());
  ASSERT_NE(mended, nullptr);
  EXPECT_EQ(mended->sphere_count, 3);
}

}  // namespace
