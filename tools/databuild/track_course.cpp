#include "tools/databuild/track_course.h"

#include <algorithm>
#include <cmath>

namespace {

const double PI = 3.14159265358979323846;

struct Point {
  double x, z;
};

double smoothstep(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t * t * (3 - 2 * t);
}

// Centripetal Catmull-Rom between p1 and p2 (no cusps or loops where the
// points are unevenly spaced).
Point catmull_rom(Point p0, Point p1, Point p2, Point p3, double f) {
  auto knot = [](Point a, Point b, double t) { return t + std::pow(std::hypot(b.x - a.x, b.z - a.z), 0.5); };
  double t0 = 0, t1 = knot(p0, p1, t0), t2 = knot(p1, p2, t1), t3 = knot(p2, p3, t2);
  double t = t1 + (t2 - t1) * f;
  auto mix = [](Point a, Point b, double ta, double tb, double tt) {
    double wa = (tb - tt) / (tb - ta), wb = (tt - ta) / (tb - ta);
    return Point{a.x * wa + b.x * wb, a.z * wa + b.z * wb};
  };
  Point a1 = mix(p0, p1, t0, t1, t), a2 = mix(p1, p2, t1, t2, t), a3 = mix(p2, p3, t2, t3, t);
  Point b1 = mix(a1, a2, t0, t2, t), b2 = mix(a2, a3, t1, t3, t);
  return mix(b1, b2, t1, t2, t);
}

// Length of each feature in feet.
float feature_length(int kind) {
  switch (kind) {
    case COURSE_TABLETOP: return 72;
    case COURSE_DOUBLE: return 78;
    case COURSE_RHYTHM: return 144;
    case COURSE_WHOOPS: return 154;
    default: return 0;
  }
}

// A take-off face of height h over length l: it curves up from the ground
// and runs straight for its last 6 ft, so a bike leaves it at one angle
// instead of being kicked by a face that steepens under its rear wheel.
float ramp(float h, float l, float u) {
  const float straight = 6;
  float curve = l - straight;
  float k = h / (curve / 2 + straight);  // the slope of the straight part
  if (u < curve) return k * u * u / (2 * curve);
  return k * curve / 2 + k * (u - curve);
}

// Height of a feature u feet after its start. Take-off faces are concave
// and end at a lip; landings are steepest at the top and run out flat.
float feature_height(int kind, float u) {
  switch (kind) {
    case COURSE_TABLETOP: {
      const float h = 5, takeoff = 16, top = 30, landing = 26;
      if (u < 0) return 0;
      if (u < takeoff) return ramp(h, takeoff, u);
      if (u < takeoff + top) return h;
      float v = u - takeoff - top;
      if (v < landing) return h * (1 - v / landing) * (1 - v / landing);
      return 0;
    }
    case COURSE_DOUBLE: {
      const float h = 5.5f, takeoff = 16, gap = 28, back = 8, landing = 26;
      if (u < 0) return 0;
      if (u < takeoff) return ramp(h, takeoff, u);
      float v = u - takeoff - gap;
      if (v < 0) return 0;
      if (v < back) return h * (float)smoothstep(v / back);
      v -= back;
      if (v < landing) return h * (1 - v / landing) * (1 - v / landing);
      return 0;
    }
    case COURSE_RHYTHM: {
      const float h = 3, period = 24;
      if (u < 0 || u >= 6 * period) return 0;
      float w = std::sin((float)PI * u / period);
      return h * w * w;
    }
    case COURSE_WHOOPS: {
      const float h = 1.4f, period = 11;
      if (u < 0 || u >= 14 * period) return 0;
      float w = std::sin((float)PI * u / period);
      return h * w * w;
    }
    default: return 0;
  }
}

// A moving average over +-radius samples of a closed loop.
void smooth_loop(std::vector<float>* values, int radius) {
  int n = (int)values->size();
  if (n == 0 || radius <= 0) return;
  std::vector<float> out(n);
  double sum = 0;
  for (int k = -radius; k <= radius; k++) sum += (*values)[((k % n) + n) % n];
  for (int i = 0; i < n; i++) {
    out[i] = (float)(sum / (2 * radius + 1));
    sum += (*values)[(i + radius + 1) % n];
    sum -= (*values)[((i - radius) % n + n) % n];
  }
  *values = out;
}

}  // namespace

void course_quarnridge(Course* course, float world_size) {
  course->folder = "quarnridge";
  course->long_name = "Quarn Ridge";
  course->shoulder = 24;
  // Travel runs east along the start straight, round the hairpin of turn 1,
  // back west over the tabletop, north-west round two berms, east through
  // the rhythm section, off-camber down to the double and the whoops, west
  // again over the second tabletop and the back double, and round to the gate.
  course->legs = {
      {440, 642, 70, 0, COURSE_PLAIN},    {560, 640, 90, 0, COURSE_PLAIN},     {720, 640, 90, 0, COURSE_START},
      {880, 655, 60, 0, COURSE_START},    {1010, 730, 34, 22, COURSE_PLAIN},   {1005, 870, 32, 25, COURSE_PLAIN},
      {880, 910, 30, 0, COURSE_PLAIN},    {640, 905, 30, 0, COURSE_TABLETOP},  {480, 960, 30, 20, COURSE_PLAIN},
      {470, 1100, 30, 22, COURSE_PLAIN},  {620, 1155, 30, 0, COURSE_PLAIN},    {900, 1150, 30, 0, COURSE_RHYTHM},
      {1080, 1115, 30, -8, COURSE_PLAIN}, {1195, 1000, 30, -6, COURSE_PLAIN},  {1255, 815, 30, 0, COURSE_DOUBLE},
      {1240, 620, 32, 0, COURSE_WHOOPS},  {1140, 500, 30, 24, COURSE_PLAIN},   {980, 465, 30, -7, COURSE_PLAIN},
      {720, 455, 30, 0, COURSE_TABLETOP}, {520, 465, 30, 18, COURSE_DOUBLE},   {390, 515, 32, 22, COURSE_PLAIN},
      {365, 600, 32, 24, COURSE_PLAIN},
  };
  // Centre the layout in the world.
  float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
  for (const CourseLeg& leg : course->legs) {
    x0 = std::fmin(x0, leg.x);
    x1 = std::fmax(x1, leg.x);
    z0 = std::fmin(z0, leg.z);
    z1 = std::fmax(z1, leg.z);
  }
  float dx = world_size * 0.5f - (x0 + x1) * 0.5f, dz = world_size * 0.5f - (z0 + z1) * 0.5f;
  for (CourseLeg& leg : course->legs) {
    leg.x = std::round(leg.x + dx);
    leg.z = std::round(leg.z + dz);
  }
  course_build(course);
  course->flat = 0;
  course->start_gates = 22;
  // The finish line near the end of the start straight, 150 ft of it
  // before as the run-up.
  course->finish_s = 365;
  course->runup_s = course->finish_s - 150;
  course->holeshot_s = -1;
  course->checkpoint_s.clear();
}

void course_flatloop(Course* course, float world_size) {
  course->folder = "flatloop";
  course->long_name = "Flat Loop";
  course->shoulder = 8;
  // An oval: east along the wide start straight, round to the west along
  // the back straight and round again.
  course->legs = {
      {60, 80, 24, 0, COURSE_PLAIN},   {100, 80, 36, 0, COURSE_PLAIN},   {160, 80, 36, 0, COURSE_START},
      {196, 80, 30, 0, COURSE_PLAIN},  {228, 120, 24, 0, COURSE_PLAIN},  {196, 160, 24, 0, COURSE_PLAIN},
      {128, 160, 24, 0, COURSE_PLAIN}, {60, 160, 24, 0, COURSE_PLAIN},   {28, 120, 24, 0, COURSE_PLAIN},
  };
  float shift = world_size * 0.5f - 128;
  for (CourseLeg& leg : course->legs) {
    leg.x += shift;
    leg.z += shift;
  }
  course_build(course);
  course->flat = 1;
  course->start_gates = 8;
  // The holeshot after the start, one gate on the back straight, the
  // run-up before the last turn and the finish line behind the start.
  course->holeshot_s = course->start_s + 45;
  course->checkpoint_s = {course->start_s + 180};
  course->runup_s = course->start_s + 290;
  course->finish_s = 10;
}

void course_build(Course* course) {
  const std::vector<CourseLeg>& legs = course->legs;
  int count = (int)legs.size();
  const int dense = 512;
  // A dense polyline with its arc length, leg and place within the leg.
  struct DensePoint {
    Point p;
    double s;
    int segment;
    double f;
  };
  std::vector<DensePoint> line;
  std::vector<double> segment_start(count + 1);
  double s = 0;
  Point last = {legs[0].x, legs[0].z};
  for (int i = 0; i < count; i++) {
    auto at = [&](int k) { const CourseLeg& l = legs[((k % count) + count) % count]; return Point{l.x, l.z}; };
    segment_start[i] = s;
    for (int k = 0; k < dense; k++) {
      double f = (double)k / dense;
      Point p = catmull_rom(at(i - 1), at(i), at(i + 1), at(i + 2), f);
      s += std::hypot(p.x - last.x, p.z - last.z);
      line.push_back({p, s, i, f});
      last = p;
    }
  }
  Point first = {legs[0].x, legs[0].z};
  s += std::hypot(first.x - last.x, first.z - last.z);
  segment_start[count] = s;
  course->lap_length = (float)s;

  // Resample every foot.
  int n = (int)std::floor(s);
  course->samples.assign(n, CourseSample{});
  size_t j = 0;
  for (int i = 0; i < n; i++) {
    while (j + 1 < line.size() && line[j + 1].s < i) j++;
    const DensePoint& a = line[j];
    const DensePoint& b = j + 1 < line.size() ? line[j + 1] : DensePoint{first, s, count - 1, 1.0};
    double t = b.s > a.s ? (i - a.s) / (b.s - a.s) : 0;
    if (t < 0) t = 0;
    CourseSample& c = course->samples[i];
    c.s = (float)i;
    c.x = (float)(a.p.x + (b.p.x - a.p.x) * t);
    c.z = (float)(a.p.z + (b.p.z - a.p.z) * t);
    int seg = a.segment;
    double f = a.f + ((b.segment == seg ? b.f : 1.0) - a.f) * t;
    const CourseLeg& from = legs[seg];
    const CourseLeg& to = legs[(seg + 1) % count];
    double w = smoothstep(f);
    c.width = (float)(from.width + (to.width - from.width) * w);
    c.cross_slope = (float)(from.bank + (to.bank - from.bank) * w);  // degrees for now
    c.leg = (seg + 1) % count;
    c.feature = to.feature;
  }
  // Directions and the turn's sense from the smoothed curvature.
  std::vector<float> curvature(n);
  for (int i = 0; i < n; i++) {
    const CourseSample& a = course->samples[(i + n - 1) % n];
    const CourseSample& b = course->samples[(i + 1) % n];
    double tx = b.x - a.x, tz = b.z - a.z, len = std::hypot(tx, tz);
    course->samples[i].tx = (float)(tx / len);
    course->samples[i].tz = (float)(tz / len);
  }
  for (int i = 0; i < n; i++) {
    const CourseSample& a = course->samples[i];
    const CourseSample& b = course->samples[(i + 1) % n];
    // Positive when the direction turns toward +normal (-tz, tx).
    curvature[i] = (float)std::atan2(a.tx * b.tz - a.tz * b.tx, a.tx * b.tx + a.tz * b.tz);
  }
  smooth_loop(&curvature, 25);
  std::vector<float> cross(n), berm(n);
  for (int i = 0; i < n; i++) {
    CourseSample& c = course->samples[i];
    double bank = c.cross_slope * PI / 180;
    // A radius of 400 ft or less counts as a full turn; straighter fades the bank.
    double sense = curvature[i] * 400.0;
    if (sense > 1) sense = 1;
    if (sense < -1) sense = -1;
    cross[i] = bank < 0 ? (float)(sense * std::tan(-bank)) : 0.0f;
    berm[i] = bank > 0 ? (float)(-sense * std::tan(bank)) : 0.0f;
  }
  smooth_loop(&cross, 12);
  smooth_loop(&berm, 12);
  for (int i = 0; i < n; i++) {
    course->samples[i].cross_slope = cross[i];
    course->samples[i].berm = berm[i];
  }
  // Features in the middle of their legs; the start straight has no bank.
  course->features.clear();
  course->start_s = -1;
  for (int seg = 0; seg < count; seg++) {
    const CourseLeg& to = legs[(seg + 1) % count];
    double begin = segment_start[seg], length = segment_start[seg + 1] - begin;
    if (to.feature == COURSE_START) {
      if (course->start_s < 0) course->start_s = (float)begin + 40;
      course->features.push_back({COURSE_START, (float)begin, (float)length});
      continue;
    }
    float flen = feature_length(to.feature);
    if (flen <= 0) continue;
    float start = (float)(begin + (length - flen) * 0.5);
    course->features.push_back({to.feature, start, flen});
  }
  for (CourseSample& c : course->samples) {
    c.profile = 0;
    for (const CourseFeature& f : course->features) {
      if (f.kind == COURSE_START) {
        if (c.s >= f.start - 30 && c.s <= f.start + f.length) {
          c.cross_slope = 0;
          c.berm = 0;
        }
        continue;
      }
      c.profile += feature_height(f.kind, c.s - f.start);
    }
  }
  if (course->start_s < 0) course->start_s = 0;
  course->start_width = course_at(course, course->start_s)->width;
}

const CourseSample* course_at(const Course* course, float s) {
  int n = (int)course->samples.size();
  int i = (int)std::lround(std::fmod(std::fmod((double)s, n) + n, n)) % n;
  return &course->samples[i];
}

float course_cross_height(const CourseSample* sample, float lateral) {
  float h = sample->cross_slope * lateral;
  if (sample->berm != 0) {
    float out = sample->berm > 0 ? lateral : -lateral;
    if (out > 0) h += std::fabs(sample->berm) * out * out / (0.5f * sample->width);
  }
  return h;
}

void course_grid_build(const Course* course, float world_size, float cell, float reach, CourseGrid* grid) {
  grid->cell = cell;
  grid->side = (int)std::ceil(world_size / cell) + 1;
  grid->near.assign((size_t)grid->side * grid->side, {});
  for (int i = 0; i < (int)course->samples.size(); i++) {
    const CourseSample& c = course->samples[i];
    int x0 = (int)std::floor((c.x - reach) / cell), x1 = (int)std::floor((c.x + reach) / cell);
    int z0 = (int)std::floor((c.z - reach) / cell), z1 = (int)std::floor((c.z + reach) / cell);
    for (int cz = std::max(z0, 0); cz <= std::min(z1, grid->side - 1); cz++) {
      for (int cx = std::max(x0, 0); cx <= std::min(x1, grid->side - 1); cx++) {
        // The nearest point of the cell to the sample.
        double nx = std::clamp((double)c.x, (double)cx * cell, (double)(cx + 1) * cell);
        double nz = std::clamp((double)c.z, (double)cz * cell, (double)(cz + 1) * cell);
        if (std::hypot(nx - c.x, nz - c.z) <= reach) grid->near[(size_t)cz * grid->side + cx].push_back(i);
      }
    }
  }
}

const std::vector<int>& course_grid_near(const CourseGrid* grid, double x, double z) {
  static const std::vector<int> none;
  int cx = (int)std::floor(x / grid->cell), cz = (int)std::floor(z / grid->cell);
  if (cx < 0 || cz < 0 || cx >= grid->side || cz >= grid->side) return none;
  return grid->near[(size_t)cz * grid->side + cx];
}
