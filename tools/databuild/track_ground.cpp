/*
 * Shapes the ground around a course and works out which parts of it the sun reaches. Rolling hills
 * give the base height at any point; the track's bed is a smoothed copy of them along the centre
 * line, and each grid point is then pulled from the hills toward the nearest one or two stretches
 * of track. The beds are written into the course's samples before the grid is filled, because the
 * pull reads them there. The shadows are a separate pass over a finished Terrain, marching a ray
 * from each sample toward the sun.
 */
#include "tools/databuild/track_ground.h"

#include <algorithm>
#include <cmath>

#include "terrain/terrain.h"

namespace {

// Clamped outside 0 to 1 and level at both ends, so blended slopes meet without a crease.
double smoothstep(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t * t * (3 - 2 * t);
}

// A centre-line point between samples, with the fields interpolated.
CourseSample sample_between(const Course* course, double index) {
  // The index may be negative or past the end. C++ remainders keep their sign, hence the added n:
  // -0.4 on a lap of 3000 mixes samples 2999 and 0 with t = 0.6.
  int n = (int)course->samples.size();
  double fl = std::floor(index);
  double t = index - fl;
  const CourseSample& a = course->samples[(((int)fl % n) + n) % n];
  const CourseSample& b = course->samples[(((int)fl + 1) % n + n) % n];
  CourseSample c = a;
  auto mix = [t](float u, float v) { return (float)(u + (v - u) * t); };
  c.x = mix(a.x, b.x);
  c.z = mix(a.z, b.z);
  c.tx = mix(a.tx, b.tx);
  c.tz = mix(a.tz, b.tz);
  // A mix of two unit vectors is shorter than 1, and lateral distances measured with it would
  // shrink.
  double len = std::hypot(c.tx, c.tz);
  c.tx = (float)(c.tx / len);
  c.tz = (float)(c.tz / len);
  c.width = mix(a.width, b.width);
  c.cross_slope = mix(a.cross_slope, b.cross_slope);
  c.berm = mix(a.berm, b.berm);
  c.profile = mix(a.profile, b.profile);
  c.bed = mix(a.bed, b.bed);
  return c;
}

// The shorter way round the lap: on 1000 samples, 10 and 990 are 20 apart, not 980.
int loop_distance(int a, int b, int n) {
  int d = std::abs(a - b) % n;
  return d < n - d ? d : n - d;
}

// How strongly the track near sample i holds the ground at (x, z), and the
// height it asks for there.
double track_pull(const Course* course, int i, double x, double z, double* target) {
  const CourseSample& near = course->samples[i];
  // Slides from the sample to the foot of the point on the centre line, one sample at most, so
  // heights change smoothly rather than in steps.
  double along = (x - near.x) * near.tx + (z - near.z) * near.tz;
  if (along > 1) along = 1;
  if (along < -1) along = -1;
  CourseSample c = sample_between(course, i + along);
  double lateral = (x - c.x) * -c.tz + (z - c.z) * c.tx;
  double half = c.width * 0.5;
  // Past the edge the track's edge height is held, so the bank doesn't keep climbing across the
  // shoulder.
  double edge = lateral > half ? half : lateral < -half ? -half : lateral;
  *target = c.bed + c.profile + course_cross_height(&c, (float)edge);
  double outside = std::fabs(lateral) - half;
  if (outside <= 0) return 1;
  return 1 - smoothstep(outside / course->shoulder);
}

}  // namespace

// Depends only on the position and the world's size, so bed and open ground agree. The waves alone
// stay within 29 ft of 0.
float track_ground_hills(float x, float z, float world_size) {
  double h = 14 * std::sin(x / 170.0 + 0.7) * std::sin(z / 230.0 + 1.9) + 9 * std::sin((x + z) / 310.0 + 2.3) +
             4 * std::sin((x - 0.6 * z) / 120.0) + 2 * std::sin(x / 47.0 + 0.3 * std::sin(z / 61.0));
  // The ridge along the north side and the banks rising all round.
  double c = world_size * 0.5;
  // In a 2048 ft world the ridge climbs between z of about 1556 and 1905, and the banks between
  // 799 and 1045 ft from the centre.
  double r = std::hypot(x - c, z - c);
  h += 60 * smoothstep((z - world_size * 0.76) / (world_size * 0.17));
  h += 35 * smoothstep((r - world_size * 0.39) / (world_size * 0.12));
  return (float)h;
}

void track_ground_heights(Course* course, int n, float spacing, std::vector<float>* heights) {
  int size = (1 << (n + 1)) + 1;
  float world = (float)(1 << (n + 1)) * spacing;
  int count = (int)course->samples.size();
  // The bed follows the hills, averaged along the track so that it rolls
  // gently; the start straight is level.
  std::vector<float> bed(count);
  for (int i = 0; i < count; i++) bed[i] = track_ground_hills(course->samples[i].x, course->samples[i].z, world);
  for (int pass = 0; pass < 2; pass++) {
    // A separate output, so each average reads only values of the previous pass.
    std::vector<float> out(count);
    for (int i = 0; i < count; i++) {
      double sum = 0;
      for (int k = -100; k <= 100; k++) sum += bed[((i + k) % count + count) % count];
      out[i] = (float)(sum / 201);
    }
    bed = out;
  }
  for (const CourseFeature& f : course->features) {
    if (f.kind != COURSE_START) continue;
    // Levelling begins 30 ft before the feature, with a 60 ft ramp at either end. A start at 100
    // of length 200 is level from 70 to 300 and blended from 10 to 360; indices wrap around the
    // lap.
    int first = (int)f.start - 30, last = (int)(f.start + f.length);
    double mean = 0;
    for (int i = first; i <= last; i++) mean += bed[((i % count) + count) % count];
    mean /= (last - first + 1);
    for (int i = first - 60; i <= last + 60; i++) {
      double w = i < first ? smoothstep((i - (first - 60)) / 60.0) : i > last ? smoothstep((last + 60 - i) / 60.0) : 1;
      float& b = bed[((i % count) + count) % count];
      b = (float)(b + (mean - b) * w);
    }
  }
  for (int i = 0; i < count; i++) course->samples[i].bed = bed[i];

  float reach = 0;
  // The widest half track plus shoulder, with 2 ft to spare, so the grid offers each sample that
  // could still pull on a point.
  for (const CourseSample& c : course->samples) reach = std::fmax(reach, c.width * 0.5f + course->shoulder + 2);
  CourseGrid grid;
  course_grid_build(course, world, 16, reach, &grid);
  heights->assign((size_t)size * size, 0);
  for (int row = 0; row < size; row++) {
    double z = row * (double)spacing;
    for (int column = 0; column < size; column++) {
      double x = column * (double)spacing;
      double base = track_ground_hills((float)x, (float)z, world);
      // The nearest sample, and the nearest of a different stretch of track.
      int best = -1, second = -1;
      double best_d = (double)reach * reach, second_d = best_d;
      for (int i : course_grid_near(&grid, x, z)) {
        const CourseSample& c = course->samples[i];
        double d = (c.x - x) * (c.x - x) + (c.z - z) * (c.z - z);
        if (d < best_d) {
          // The old nearest sample becomes the second only if it lies on another stretch, more
          // than 150 samples away along the lap.
          if (best >= 0 && loop_distance(best, i, count) > 150) {
            second = best;
            second_d = best_d;
          }
          best = i;
          best_d = d;
        } else if (d < second_d && loop_distance(best, i, count) > 150) {
          second = i;
          second_d = d;
        }
      }
      double h = base;
      if (best >= 0) {
        double t1 = 0, t2 = 0;
        double w1 = track_pull(course, best, x, z, &t1);
        // Checked again because best may have moved close to second after second was chosen; the
        // same stretch would then count twice.
        double w2 = second >= 0 && loop_distance(best, second, count) > 150 ? track_pull(course, second, x, z, &t2) : 0;
        double total = w1 + w2;
        // Pulls adding up to less than 1 leave the rest to the hills: base 10, target 20 and pull
        // 0.5 give 15. Two full pulls toward 20 and 30 are averaged to 25.
        if (total > 0) h = base + (w1 * (t1 - base) + w2 * (t2 - base)) / (total > 1 ? total : 1);
      }
      (*heights)[(size_t)row * size + column] = (float)h;
    }
  }
}

void track_ground_shadows(const Terrain* terrain, const float sun[3], std::vector<uint8_t>* values) {
  int size = terrain->size;
  double spacing = terrain->spacing;
  values->assign((size_t)size * size, 255);
  double horizontal = std::hypot(sun[0], sun[2]);
  // With the sun straight overhead or not above the horizon, the map stays fully lit.
  if (horizontal < 1e-6 || sun[1] <= 0) return;
  double dx = sun[0] / horizontal, dz = sun[2] / horizontal;
  double rise = sun[1] / horizontal;  // feet up per foot toward the sun
  double top = terrain->max_height;
  // The highest sample of each block of 16 x 16 cells (and its edges), so a
  // ray well above a block can cross it without looking at the ground.
  const int block = 16;
  int blocks = (size - 2) / block + 1;
  std::vector<float> highest((size_t)blocks * blocks, -1e30f);
  for (int row = 0; row < size; row++) {
    for (int column = 0; column < size; column++) {
      float h = terrain->heights[(size_t)row * size + column];
      // A sample on a shared border counts for both blocks: row 16 belongs to blocks 0 and 1.
      for (int br = std::max(0, (row - 1) / block); br <= std::min(blocks - 1, row / block); br++) {
        for (int bc = std::max(0, (column - 1) / block); bc <= std::min(blocks - 1, column / block); bc++) {
          float& m = highest[(size_t)br * blocks + bc];
          if (h > m) m = h;
        }
      }
    }
  }
  double block_feet = block * spacing;
  for (int row = 0; row < size; row++) {
    for (int column = 0; column < size; column++) {
      double x = column * spacing, z = row * spacing;
      // Lifted slightly so that a sample doesn't shade itself.
      double y = terrain->heights[(size_t)row * size + column] + 0.05;
      // The smallest clearance of the ray over the ground, per foot travelled:
      // below 0 the sample is in shadow, a little above it in penumbra.
      double clearance = 1e9;
      for (double travelled = spacing; y + rise * travelled <= top + 0.1;) {
        double px = x + dx * travelled, pz = z + dz * travelled;
        if (px < 0 || pz < 0 || px > terrain->world_size || pz > terrain->world_size) break;
        int bc = std::min(blocks - 1, (int)(px / block_feet)), br = std::min(blocks - 1, (int)(pz / block_feet));
        double over = y + rise * travelled - highest[(size_t)br * blocks + bc];
        // Light is already full at a clearance of 0.06 per foot, so 0.1 needs no closer look.
        if (over > 0.1 * travelled) {
          // Clear of everything in this block by more than the penumbra: on
          // to the block's edge, a quarter block at most.
          double exit_x = dx > 0 ? ((bc + 1) * block_feet - px) / dx : dx < 0 ? (bc * block_feet - px) / dx : 1e9;
          double exit_z = dz > 0 ? ((br + 1) * block_feet - pz) / dz : dz < 0 ? (br * block_feet - pz) / dz : 1e9;
          // The least step of 0.01 carries the ray over a block edge, where it could otherwise
          // stand still.
          travelled += std::fmax(0.01, std::fmin(block_feet * 0.25, std::fmin(exit_x, exit_z) + 0.01));
          continue;
        }
        double ground = terrain_height(terrain, (float)px, (float)pz);
        double c = (y + rise * travelled - ground) / travelled;
        if (c < clearance) clearance = c;
        // Light is already 0 at -0.02, so going on can't change the result.
        if (clearance < -0.05) break;
        travelled += spacing;
      }
      // Dark up to -0.02, full from 0.06; a clearance of 0.02 gives about half light.
      double lit = smoothstep((clearance + 0.02) / 0.08);
      (*values)[(size_t)row * size + column] = (uint8_t)std::lround(255 * lit);
    }
  }
}
