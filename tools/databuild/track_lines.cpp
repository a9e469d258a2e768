#include "tools/databuild/track_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "physics/catalogue.h"
#include "physics/world.h"
#include "robots/lines.h"
#include "robots/roster.h"
#include "terrain/terrain.h"
#include "tools/databuild/build.h"
#include "ui/bike_setup.h"

namespace {

constexpr double GRAVITY = 32;
constexpr double PI = 3.14159265358979323846;
constexpr double SAMPLE_STEP = 0.25;     // seconds between samples
constexpr double DROP_SECONDS = 14;      // the gate drop the start lines count from
constexpr double CROSSING_BACK = 2.5;    // the frame is this far behind the front wheel at a gate
constexpr int VARIANTS = 3;
constexpr int LAPS = 3;  // the speed passes run over three laps; the middle one is kept

// What sets one skill apart: the share of the ground's grip it uses in
// turns, its top speed, the shares of the bikes' acceleration and braking
// it uses, and its speed through the rhythm section, the whoops and over
// the tabletops (the rollers and whoops throw a faster bike off line).
struct Skill {
  double corner;
  double top;
  double accel;
  double brake;
  double rhythm;
  double whoops;
  double table;
};

const Skill SKILLS[3] = {
    {0.42, 55, 0.55, 0.45, 16, 12, 27},
    {0.52, 66, 0.7, 0.55, 18, 13, 31},
    {0.62, 78, 0.85, 0.65, 20, 14, 35},
};

// The share of gravity a crest may take from the wheels' load before the
// bike leaves the ground on its own.
constexpr double CREST_SHARE = 0.6;
// The share of speed each start gate further across gives up in segment 0.
constexpr double START_STAGGER = 0.03;
// How long before a lip the speed stays at the take-off speed.
constexpr double APPROACH_SECONDS = 3;

// The roster bikes' own acceleration at full throttle on the dirt, ft/s^2
// at speed v, and their braking with both brakes: what they did on flat
// ground under the robot controls.
double bike_accel(double v) { return v < 55 ? 22 : std::max(6.0, 22 - (v - 55) * 0.3); }
constexpr double BIKE_BRAKE = 22;

// Lateral placement of the variants: a share of the half width toward the
// inside of the turn (the middle rides the centre line).
const double VARIANT_SHIFT[VARIANTS] = {0.0, 0.55, -0.45};

double smoothstep(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t * t * (3 - 2 * t);
}

void smooth_loop(std::vector<double>* v, int radius) {
  int n = (int)v->size();
  std::vector<double> out(n);
  for (int i = 0; i < n; i++) {
    double sum = 0;
    for (int k = -radius; k <= radius; k++) sum += (*v)[((i + k) % n + n) % n];
    out[i] = sum / (2 * radius + 1);
  }
  *v = out;
}

// One point of a ridden trajectory, a foot of course apart.
struct TrackPoint {
  double x, z, h;   // frame position over the ground (h is the ground)
  double ds;        // 3-D distance to the next point
  double dh;        // horizontal distance to the next point
  double kappa;     // signed curvature, positive turning right
  double cap;       // highest speed here
  double v;         // speed
  double t;         // time at this point
  int flight;       // 1 while in the air
  double y;         // frame height in the air (ground + frame height on the ground)
  double vy;        // vertical speed in the air
};

struct Jump {
  int kind;
  int lip;  // course index of the lip
  int end;  // course index where the feature ends
};

struct Builder {
  const Course* course;
  const Terrain* terrain;
  const Skill* skill;
  float frame;
  int n;  // course samples in a lap
  std::vector<Jump> jumps;
  std::vector<double> turn;  // turn sense -1..1 along the centre line
  std::vector<double> jump_mask;
  std::vector<double> rough;  // the speed through the rhythm section and the whoops; 0 elsewhere
  std::string error;

  double ground(double x, double z) const { return terrain_height(terrain, (float)x, (float)z); }
  double grip(double x, double z) const { return ground_tile_at(terrain, (float)x, (float)z)->friction[0]; }
  const CourseSample& at(int i) const { return course->samples[((i % n) + n) % n]; }
};

void builder_prepare(Builder* b) {
  const Course* c = b->course;
  int n = b->n = (int)c->samples.size();
  std::vector<double> curvature(n);
  for (int i = 0; i < n; i++) {
    const CourseSample& a = b->at(i);
    const CourseSample& s = b->at(i + 1);
    curvature[i] = std::atan2(a.tx * s.tz - a.tz * s.tx, a.tx * s.tx + a.tz * s.tz);
  }
  smooth_loop(&curvature, 30);
  b->turn.resize(n);
  for (int i = 0; i < n; i++) b->turn[i] = std::clamp(curvature[i] * 80, -1.0, 1.0);
  b->jump_mask.assign(n, 0);
  b->rough.assign(n, 0);
  for (const CourseFeature& f : c->features) {
    int first = (int)std::lround(f.start), last = (int)std::lround(f.start + f.length);
    if (f.kind == COURSE_TABLETOP || f.kind == COURSE_DOUBLE) {
      b->jumps.push_back({f.kind, ((first + 16) % n + n) % n, ((last % n) + n) % n});
      for (int i = first - 60; i <= last + 20; i++) {
        double m = i < first - 30 ? smoothstep((i - (first - 60)) / 30.0) : i > last ? 1 - (i - last) / 20.0 : 1;
        double& v = b->jump_mask[((i % n) + n) % n];
        v = std::max(v, m);
      }
    }
    if (f.kind == COURSE_RHYTHM || f.kind == COURSE_WHOOPS)
      for (int i = first - 10; i <= last + 5; i++)
        b->rough[((i % n) + n) % n] = f.kind == COURSE_RHYTHM ? b->skill->rhythm : b->skill->whoops;
  }
}

// The lateral offset of a variant along the lap, toward the rider's right.
std::vector<double> variant_offsets(const Builder* b, int variant) {
  std::vector<double> o(b->n);
  for (int i = 0; i < b->n; i++) {
    double half = b->at(i).width * 0.5 - 4;
    o[i] = VARIANT_SHIFT[variant] * b->turn[i] * (half > 0 ? half : 0) * (1 - b->jump_mask[i]);
  }
  smooth_loop(&o, 15);
  return o;
}

// The radius of the circle through three points, signed: positive when the
// path turns right (toward (-tz, tx) of its direction).
double curvature_of(double ax, double az, double bx, double bz, double cx, double cz) {
  double ux = bx - ax, uz = bz - az, wx = cx - bx, wz = cz - bz;
  double cross = ux * wz - uz * wx;
  double la = std::hypot(ux, uz), lb = std::hypot(wx, wz), lc = std::hypot(cx - ax, cz - az);
  if (la * lb * lc <= 0) return 0;
  // Turning right from +x toward +z is positive here: the rider's right is
  // (-tz, tx), so a right turn has a positive cross product of x, z.
  return 2 * cross / (la * lb * lc);
}

// The points of a trajectory over LAPS laps from lateral offsets (given
// for one lap; start index first), with their curvature and speed caps.
void trajectory_points(const Builder* b, const std::vector<double>& offset, std::vector<TrackPoint>* out) {
  int n = b->n, count = LAPS * n;
  out->assign(count + 1, TrackPoint{});
  for (int k = 0; k <= count; k++) {
    const CourseSample& c = b->at(k);
    double o = offset[k % n];
    TrackPoint& p = (*out)[k];
    p.x = c.x - c.tz * o;
    p.z = c.z + c.tx * o;
    p.h = b->ground(p.x, p.z);
  }
  for (int k = 0; k < count; k++) {
    TrackPoint& p = (*out)[k];
    const TrackPoint& q = (*out)[k + 1];
    p.dh = std::hypot(q.x - p.x, q.z - p.z);
    p.ds = std::sqrt(p.dh * p.dh + (q.h - p.h) * (q.h - p.h));
  }
  (*out)[count].dh = (*out)[count].ds = (*out)[count - 1].ds;
  const int reach = 5;
  for (int k = 0; k <= count; k++) {
    const TrackPoint& a = (*out)[std::max(0, k - reach)];
    const TrackPoint& c = (*out)[std::min(count, k + reach)];
    TrackPoint& p = (*out)[k];
    p.kappa = curvature_of(a.x, a.z, p.x, p.z, c.x, c.z);
  }
  for (int k = 0; k <= count; k++) {
    TrackPoint& p = (*out)[k];
    const CourseSample& c = b->at(k);
    double r = std::fabs(p.kappa) > 1e-6 ? 1 / std::fabs(p.kappa) : 1e6;
    // The slope across the path on the side that holds the bike in the turn.
    double nx = -c.tz, nz = c.tx;
    double across = (b->ground(p.x + nx, p.z + nz) - b->ground(p.x - nx, p.z - nz)) * 0.5;
    double bank = p.kappa > 0 ? -across : across;
    double mu = b->skill->corner * b->grip(p.x, p.z);
    double den = 1 - mu * bank;
    double a = den > 0.2 ? (mu + bank) / den : (mu + bank) / 0.2;
    double cap = a > 0.05 ? std::sqrt(GRAVITY * r * a) : 10;
    cap = std::min(cap, b->skill->top);
    if (b->rough[k % n] > 0) cap = std::min(cap, b->rough[k % n]);
    // Over a crest the ground falls away: no faster than keeps the wheels on it.
    const TrackPoint& before = (*out)[std::max(0, k - 4)];
    const TrackPoint& after = (*out)[std::min(count, k + 4)];
    double run = 0;
    for (int j = std::max(0, k - 4); j < std::min(count, k + 4); j++) run += (*out)[j].dh;
    double bend = run > 0 ? -(before.h - 2 * p.h + after.h) / (run * run / 4) : 0;
    if (bend > 1e-4 && b->jump_mask[k % n] < 0.5) cap = std::min(cap, std::sqrt(CREST_SHARE * GRAVITY / bend));
    p.cap = std::max(cap, 10.0);
  }
}

// The slope a bike leaves a lip with: the steepest 2 ft of the last 8 ft of
// the face, as its wheels and suspension meet it.
double takeoff_slope(const std::vector<TrackPoint>& p, int lip) {
  double slope = 0;
  for (int k = std::max(2, lip - 8); k <= lip; k++) {
    double run = p[k - 2].dh + p[k - 1].dh;
    if (run > 0) slope = std::max(slope, (p[k].h - p[k - 2].h) / run);
  }
  return slope;
}

// Where a flight from the lip at speed v lands: the first point past the
// lip where the arc meets the ground, with the arc written into the points
// on the way when write is set. -1 when it leaves the points.
int flight_landing(std::vector<TrackPoint>* points, int lip, double v, bool write, double* land_speed) {
  std::vector<TrackPoint>& p = *points;
  double slope = takeoff_slope(p, lip);
  double c = 1 / std::sqrt(1 + slope * slope);
  double vx = v * c, vy = v * slope * c;
  double x = 0;
  for (int k = lip + 1; k < (int)p.size(); k++) {
    x += p[k - 1].dh;
    double t = x / vx;
    double y = p[lip].h + vy * t - 0.5 * GRAVITY * t * t;
    if (y <= p[k].h && k > lip + 2) {
      if (land_speed) {
        double vyl = vy - GRAVITY * t;
        double s = k + 1 < (int)p.size() && p[k].dh > 0 ? (p[k + 1].h - p[k].h) / p[k].dh : 0;
        *land_speed = std::max(5.0, (vx + vyl * s) / std::sqrt(1 + s * s));
      }
      return k;
    }
    if (write) {
      p[k].flight = 1;
      p[k].y = y;
      p[k].vy = vy - GRAVITY * t;
      p[k].v = vx;
    }
  }
  return -1;
}

// The take-off speed that lands a double well down its landing: the course
// index the landing aims at, from the feature's shape.
double double_takeoff(std::vector<TrackPoint>* points, int lip, int target) {
  double lo = 15, hi = 90;
  for (int i = 0; i < 40; i++) {
    double mid = 0.5 * (lo + hi);
    int land = flight_landing(points, lip, mid, false, nullptr);
    if (land < 0 || land > target)
      hi = mid;
    else
      lo = mid;
  }
  return 0.5 * (lo + hi);
}

// The lips of the jumps in points [0, count), with the take-off speed each
// double needs (tabletops at the skill's speed).
struct Lip {
  int index;
  double speed;  // the take-off speed, or the highest for a tabletop
  int needed;    // a double: lower speeds land short
};

std::vector<Lip> jump_lips(Builder* b, std::vector<TrackPoint>* points) {
  std::vector<Lip> lips;
  int count = (int)points->size();
  for (int lap = 0; lap < LAPS; lap++)
    for (const Jump& j : b->jumps) {
      int lip = j.lip + lap * b->n;
      if (lip < 8 || lip >= count - 100) continue;
      // The lip is the top of the take-off face as the ground has it.
      for (int k = j.lip + lap * b->n - 6; k <= j.lip + lap * b->n + 3; k++)
        if ((*points)[k].h > (*points)[lip].h) lip = k;
      if (j.kind == COURSE_DOUBLE) {
        // Land 10 ft past the top of the back face: clear of it, short of the flat.
        int top = lip + 20;
        for (int k = lip + 20; k <= lip + 45; k++)
          if ((*points)[k].h > (*points)[top].h) top = k;
        int target = top + 10;
        lips.push_back({lip, double_takeoff(points, lip, target), 1});
      } else {
        // Fast enough to be in the air for two samples, so the robots see a jump.
        double sine = takeoff_slope(*points, lip) / std::sqrt(1 + std::pow(takeoff_slope(*points, lip), 2));
        double least = sine > 0.05 ? 0.55 * GRAVITY / (2 * sine) : 0;
        lips.push_back({lip, std::max(b->skill->table, least), 0});
      }
    }
  return lips;
}

// The speeds along the points: braking before every cap, then the bikes'
// acceleration from v0 at index first, flying over the jumps. Takes each
// jump lip in the points, with the double's take-off speed as its cap.
void speed_passes(const Builder* b, std::vector<TrackPoint>* points, int first, double v0, const std::vector<Lip>& lips) {
  std::vector<TrackPoint>& p = *points;
  int count = (int)p.size();
  std::vector<double> limit(count);
  for (int k = 0; k < count; k++) limit[k] = p[k].cap;
  // The robots hold their speed for the last 3 s before a jump: the line
  // comes up to the lip at its take-off speed.
  for (const Lip& lip : lips) {
    double run = 0;
    for (int k = lip.index; k >= 0 && run < APPROACH_SECONDS * lip.speed; k--) {
      limit[k] = std::min(limit[k], lip.speed);
      run += p[k].ds;
    }
  }
  double brake = b->skill->brake * BIKE_BRAKE;
  for (int k = count - 2; k >= 0; k--)
    limit[k] = std::min(limit[k], std::sqrt(limit[k + 1] * limit[k + 1] + 2 * brake * p[k].ds));
  for (int k = 0; k < count; k++) {
    p[k].flight = 0;
    p[k].vy = 0;
  }
  p[first].v = std::min(v0, limit[first]);
  for (int k = first; k + 1 < count;) {
    bool is_lip = false;
    for (const Lip& lip : lips) is_lip = is_lip || lip.index == k;
    if (is_lip) {
      double land_speed = 0;
      int land = flight_landing(points, k, p[k].v, true, &land_speed);
      if (land > k) {
        p[land].v = std::min(limit[land], land_speed);
        k = land;
        continue;
      }
    }
    double v = p[k].v;
    double a = b->skill->accel * bike_accel(v);
    p[k + 1].v = std::min(limit[k + 1], std::sqrt(v * v + 2 * a * p[k].ds));
    k++;
  }
  for (int k = 0; k < first; k++) p[k].v = p[first].v;
  // Times: in the air at the horizontal speed, on the ground at the mean.
  p[0].t = 0;
  for (int k = 0; k + 1 < count; k++) {
    double dt;
    if (p[k + 1].flight || p[k].flight)
      dt = p[k].dh / std::max(1.0, p[k + 1].flight ? p[k + 1].v : p[k].v);
    else
      dt = p[k].ds / std::max(0.5, 0.5 * (p[k].v + p[k + 1].v));
    if (k < first) dt = 0;
    p[k + 1].t = p[k].t + dt;
  }
  for (int k = 0; k < count; k++)
    if (!p[k].flight) p[k].y = p[k].h;
}

struct Sample {
  float x, y, z, speed, lean;
};

// The samples of points between times ta and tb, every 0.25 s from ta + the
// offset.
std::vector<Sample> samples_between(const std::vector<TrackPoint>& p, double ta, double tb, double offset,
                                    float frame) {
  std::vector<Sample> out;
  size_t k = 0;
  for (double t = ta + offset; t < tb; t += SAMPLE_STEP) {
    while (k + 1 < p.size() && p[k + 1].t <= t) k++;
    if (k + 1 >= p.size()) break;
    const TrackPoint& a = p[k];
    const TrackPoint& c = p[k + 1];
    double span = c.t - a.t;
    double f = span > 0 ? (t - a.t) / span : 0;
    auto mix = [f](double u, double w) { return u + (w - u) * f; };
    double v = mix(a.v, c.v);
    bool air = a.flight && c.flight;
    double speed = air ? std::sqrt(v * v + mix(a.vy, c.vy) * mix(a.vy, c.vy)) : v;
    double kappa = mix(a.kappa, c.kappa);
    double lean = air ? 0 : -std::atan(v * v * kappa / GRAVITY);
    out.push_back({(float)mix(a.x, c.x), (float)(mix(a.y, c.y) + frame), (float)mix(a.z, c.z),
                   (float)(air ? -speed : speed), (float)lean});
  }
  return out;
}

double time_at(const std::vector<TrackPoint>& p, int k) { return p[std::clamp(k, 0, (int)p.size() - 1)].t; }

struct Line {
  std::vector<Sample> samples;
  int mid, end;
};

void line_text(std::string* text, const Line& line) {
  *text += text_printf(LINES_STATS_FORMAT, (int)line.samples.size(), line.mid, line.end, 0, (int)LINE_NO_TIME,
                       (int)LINE_NO_TIME, 0, 0, 0);
  for (const Sample& s : line.samples)
    *text += text_printf(LINES_SAMPLE_FORMAT, (double)s.x, (double)s.y, (double)s.z, (double)s.speed, (double)s.lean);
}

int ticks(double seconds) { return (int)std::lround(seconds * 128); }

// The course index nearest to a point.
int course_index_near(const Builder* b, double x, double z) {
  int best = 0;
  double bd = 1e30;
  for (int i = 0; i < b->n; i++) {
    const CourseSample& c = b->at(i);
    double d = (c.x - x) * (c.x - x) + (c.z - z) * (c.z - z);
    if (d < bd) {
      bd = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

float track_lines_frame_height() {
  double sum = 0;
  int count = 0;
  for (int i = 0; i < ROBOT_ROSTER_SIZE; i++) {
    const BikeModel* m = bike_model_resolve(bike_name_current(ROBOT_ROSTER[i].bike));
    double front = m->front_axle[1] - m->front_tire_radius - m->front_tire_section;
    double rear = m->rear_axle[1] - m->rear_tire_radius - m->rear_tire_section;
    sum += m->frame_origin[1] - std::min(front, rear);
    count++;
  }
  return (float)(sum / count);
}

std::string track_lines_text(const Course* course, const Terrain* terrain, const LineTiming& timing, int skill,
                             float* lap_seconds) {
  Builder b;
  b.course = course;
  b.terrain = terrain;
  b.skill = &SKILLS[std::clamp(skill, 0, 2)];
  b.frame = track_lines_frame_height();
  builder_prepare(&b);
  int n = b.n;
  int F = (int)timing.first_ends.size(), N = (int)timing.normal_ends.size();
  if (F == 0 || N == 0) return "";

  // The flying laps of every variant.
  std::vector<std::vector<TrackPoint>> laps(VARIANTS);
  std::vector<std::vector<double>> offsets(VARIANTS);
  for (int v = 0; v < VARIANTS; v++) {
    offsets[v] = variant_offsets(&b, v);
    trajectory_points(&b, offsets[v], &laps[v]);
    std::vector<Lip> lips = jump_lips(&b, &laps[v]);
    speed_passes(&b, &laps[v], 0, 0, lips);
    for (const Lip& lip : lips)
      if (lip.needed && lip.index >= n && lip.index < 2 * n && laps[v][lip.index].v < lip.speed - 1) {
        fprintf(stderr, "databuild: a double at %d needs %.1f ft/s, the lines reach %.1f\n", lip.index - n,
                lip.speed, laps[v][lip.index].v);
        return "";
      }
  }
  if (lap_seconds) *lap_seconds = (float)(time_at(laps[0], 2 * n) - time_at(laps[0], n));

  // Course indices of the boundaries: the frame a little behind each gate.
  auto course_index = [&](double s) { return (((int)std::lround(s - CROSSING_BACK)) % n + n) % n; };
  // The first index from `from` on (in the three laps) at course index c,
  // a whole lap on when it is `from` itself.
  auto forward = [&](int from, int c) {
    int d = ((c - from % n) % n + n) % n;
    return from + (d == 0 ? n : d);
  };
  std::vector<int> ends(F + N);
  for (int r = 0; r < F; r++) ends[r] = course_index(timing.first_ends[r]);
  for (int k = 0; k < N; k++) ends[F + k] = course_index(timing.normal_ends[k]);
  auto next_row = [&](int r) { return r + 1 < F ? r + 1 : F + (r + 1 - F) % N; };
  auto in_air = [&](const Line& line) {
    return line.samples.empty() || line.samples.front().speed < 0 || line.samples.back().speed < 0;
  };

  std::vector<std::vector<Line>> rows(F + N);
  for (int row = 1; row < F + N; row++) {
    int a = n + (row == F ? ends[F + N - 1] : ends[row - 1]);
    int e = forward(a, ends[row]);
    int f = forward(e, ends[next_row(row)]);
    for (int v = 0; v < VARIANTS; v++) {
      const std::vector<TrackPoint>& p = laps[v];
      double ta = time_at(p, a), tb = time_at(p, e);
      Line line;
      line.samples = samples_between(p, ta, tb, SAMPLE_STEP / 2, b.frame);
      line.mid = ticks(tb - ta);
      line.end = ticks(time_at(p, f) - ta);
      if (in_air(line)) {
        fprintf(stderr, "databuild: racing-line segment %d begins or ends in the air\n", row);
        return "";
      }
      rows[row].push_back(line);
    }
  }

  // Segment 0: from every first-row start position into the variants, in
  // turn across the gates from one side, so that neighbours part; each gate
  // further across a little slower, so that riders heading for the same
  // variant arrive one behind the other.
  std::vector<int> order(VARIANTS);
  for (int v = 0; v < VARIANTS; v++) order[v] = v;
  std::sort(order.begin(), order.end(), [&](int x, int y) { return offsets[x][ends[0]] < offsets[y][ends[0]]; });
  std::vector<std::pair<double, int>> starts;
  for (int i = 0; i < (int)timing.starts.size(); i++) {
    const LineTiming::Start& s = timing.starts[i];
    const CourseSample& c = b.at(course_index_near(&b, s.x, s.z));
    starts.push_back({(s.x - c.x) * -c.tz + (s.z - c.z) * c.tx, i});
  }
  std::sort(starts.begin(), starts.end());
  rows[0].resize(timing.starts.size());
  for (int q = 0; q < (int)starts.size(); q++) {
    const LineTiming::Start& s = timing.starts[starts[q].second];
    int v = order[q % VARIANTS];
    double hold = std::max(0.4, 1 - START_STAGGER * q);
    int i0 = n + course_index_near(&b, s.x, s.z);
    int i1 = forward(i0, ends[0]);
    int i2 = forward(i1, ends[next_row(0)]);
    double l0 = starts[q].first;
    int merge = std::max(i0 + 1, std::min(i1 - 20, i0 + 250));
    std::vector<double> offset(offsets[v]);
    for (int i = i0; i <= merge; i++) offset[i % n] = l0 + (offsets[v][i % n] - l0) * smoothstep((double)(i - i0) / (merge - i0));
    std::vector<TrackPoint> p;
    trajectory_points(&b, offset, &p);
    p[i0].x = s.x;
    p[i0].z = s.z;
    p[i0].h = b.ground(s.x, s.z);
    p[i0].dh = std::hypot(p[i0 + 1].x - s.x, p[i0 + 1].z - s.z);
    p[i0].ds = std::sqrt(p[i0].dh * p[i0].dh + (p[i0 + 1].h - p[i0].h) * (p[i0 + 1].h - p[i0].h));
    for (int k = i0; k < (int)p.size(); k++) p[k].cap = std::min(p[k].cap * (k < i1 ? hold : 1), laps[v][k].v);
    speed_passes(&b, &p, i0, 0, jump_lips(&b, &p));
    Line line;
    double tb = time_at(p, i1);
    line.samples = samples_between(p, 0, tb, 0, b.frame);
    line.mid = ticks(DROP_SECONDS + tb);
    line.end = line.mid + ticks(time_at(laps[v], i2) - time_at(laps[v], i1));
    if (line.samples.size() < 3 || line.samples.back().speed < 0) {
      fprintf(stderr, "databuild: a start line ends in the air\n");
      return "";
    }
    rows[0][starts[q].second] = line;
  }

  std::string text = text_printf(LINES_HEADER_FORMAT, F + N);
  for (const std::vector<Line>& row : rows) {
    text += text_printf(LINES_ROW_FORMAT, (int)row.size());
    for (const Line& line : row) line_text(&text, line);
  }
  return text;
}
