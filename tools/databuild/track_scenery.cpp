// The trackside objects, cameras and map of a sample track.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "terrain/terrain.h"
#include "tools/databuild/build.h"
#include "tools/databuild/track_race.h"

namespace {

const float PI = 3.14159265358979f;

// The same numbers on every machine.
struct Random {
  // Equal seeds replay the same sequence, so one extra or missing draw shifts everything placed
  // after it.
  uint32_t state;
  // A linear congruential step that wraps at 32 bits. The low 8 bits, which repeat soonest in such
  // a generator, are dropped. The 24 bits above them fit a float exactly, so the result lies in
  // 0..1 and stays below 1.
  float next() {
    state = state * 1664525u + 1013904223u;
    return (float)((state >> 8) & 0xffffff) / 16777216.0f;
  }
  float between(float a, float b) { return a + (b - a) * next(); }
};

// The shape is tested as a row of discs of `radius` along the x axis, so half_length must be at
// least radius. With both equal, as for TREE, one disc at the centre remains.
struct Footprint {
  const char* name;  // model, texture and shape base name
  float half_length;  // along the statue's x axis
  float radius;       // across it
};

// The collision shapes' reach on the ground, as the art step makes them.
const Footprint HAYBALE = {"haybale", 2.2f, 1.2f};
const Footprint TUFFBLOCK = {"tuffblock", 2.4f, 0.9f};
const Footprint BANNER = {"banner", 4.1f, 0.3f};
const Footprint TREE = {"tree", 0.8f, 0.8f};

// What the passes share during one race_scenery_make call. The pointers are borrowed, the two
// strings grow by a line for each object accepted, and the counts tell at the end whether anything
// found room.
struct Scenery {
  const Course* course;
  const RacePlan* plan;
  const Terrain* ground;
  std::string folder;  // "@quarnridge/"
  std::vector<PlannedGate> rows;
  std::string statues, billboards;
  int statue_count = 0, billboard_count = 0;
};

// Signed curvature in radians per foot: the angle between the tangents 10 ft before and after s,
// from their cross and dot products, over the 20 ft between. It is positive when the course bends
// toward +normal. On a turn of 50 ft radius the tangent swings 0.4, which gives 0.02, or 1/50.
float turn_rate(const Course* course, float s) {
  const CourseSample* a = course_at(course, s - 10);
  const CourseSample* b = course_at(course, s + 10);
  return std::atan2(a->tx * b->tz - a->tz * b->tx, a->tx * b->tx + a->tz * b->tz) / 20;
}

// The 8 ft added at both ends keep bales and blocks off the take-off and landing as well.
bool on_jump(const Course* course, float s) {
  for (const CourseFeature& f : course->features) {
    if (f.kind == COURSE_TABLETOP || f.kind == COURSE_DOUBLE || f.kind == COURSE_RHYTHM || f.kind == COURSE_WHOOPS) {
      if (s >= f.start - 8 && s <= f.start + f.length + 8) return true;
    }
  }
  return false;
}

// A point beside the centre line at s: lateral feet toward +normal.
void beside(const Course* course, float s, float lateral, float* x, float* z) {
  // The normal is (-tz, tx), so on a stretch heading along +x a positive lateral moves toward +z.
  // Lateral is in feet only while the tangent has unit length.
  const CourseSample* c = course_at(course, s);
  *x = c->x - c->tz * lateral;
  *z = c->z + c->tx * lateral;
}

bool in_world(const Scenery& w, float x, float z, float margin) {
  float size = w.ground->world_size;
  return x >= margin && z >= margin && x <= size - margin && z <= size - margin;
}

// Guards the places of the starting field, which the distance to the track edge alone would not
// keep free.
bool near_rows(const Scenery& w, float x, float z, float room) {
  for (const PlannedGate& r : w.rows) {
    if (std::hypot(r.x - x, r.z - z) < room) return true;
  }
  return false;
}

// A statue whose shape stays outside the track edge, off the start rows.
bool statue_add(Scenery* w, const Footprint& f, float x, float z, float angle) {
  // The cheap tests come first, since the edge test below walks the whole course for each disc.
  // Adding half_length to the room keeps the rows clear whichever way the statue is turned.
  if (!in_world(*w, x, z, 4) || near_rows(*w, x, z, f.half_length + 4)) return false;
  // Direction of the statue's x axis on the ground. Callers pass atan2(-tz, tx), which makes this
  // (tx, tz), so bales, blocks and banners lie along the track.
  float ax = std::cos(angle), az = -std::sin(angle);
  // A hay bale is tested at -1, -0.5, 0, 0.5 and 1 ft from its centre. The 0.01 lets the last disc
  // through despite rounding.
  for (float u = -f.half_length + f.radius; u <= f.half_length - f.radius + 0.01f; u += 0.5f) {
    // The distance is to the nearest stretch anywhere on the course, so a statue set beside one
    // stretch is still refused when it would stand on another.
    if (course_edge_distance(w->course, x + ax * u, z + az * u) - f.radius < 0.25f) return false;
  }
  std::string n = std::string("@") + f.name;
  w->statues += text_printf("[%f %f %f] %f %s.qm %s.png %s.shp\n", (double)x, 0.0, (double)z, (double)angle, n.c_str(),
                            n.c_str(), n.c_str());
  w->statue_count++;
  return true;
}

// Proposes places in a fixed order and lets statue_add decide. A refused place is skipped, not
// moved.
void statues_make(Scenery* w) {
  const Course* course = w->course;
  float lap = course->lap_length;
  // Hay bales on the outside of every berm, tuff blocks on the inside of
  // every turn.
  for (float s = 0; s < lap; s += 5.5f) {
    const CourseSample* c = course_at(course, s);
    if (on_jump(course, s)) continue;
    float along = std::atan2(-c->tz, c->tx);
    // The sign of berm names the side it rises on, positive being +normal. On a 30 ft track a
    // bale's centre lands 15 + 1.2 + 0.6 = 16.8 ft from the centre line.
    if (std::fabs(c->berm) > 0.08f) {
      float x, z;
      beside(course, s, (c->berm > 0 ? 1 : -1) * (c->width * 0.5f + HAYBALE.radius + 0.6f), &x, &z);
      statue_add(w, HAYBALE, x, z, along);
    }
  }
  for (float s = 0; s < lap; s += 9) {
    float k = turn_rate(course, s);
    // Only turns of 110 ft radius or tighter get blocks. Positive k bends toward +normal, so that
    // side is the inside.
    if (std::fabs(k) < 1.0f / 110 || on_jump(course, s)) continue;
    const CourseSample* c = course_at(course, s);
    float x, z;
    // On the inside of a bend the ends of a straight block come closer to the edge than its
    // middle. The 0.6 ft gap leaves slack for that above the 0.25 ft statue_add demands.
    beside(course, s, (k > 0 ? 1 : -1) * (c->width * 0.5f + TUFFBLOCK.radius + 0.6f), &x, &z);
    statue_add(w, TUFFBLOCK, x, z, std::atan2(-c->tz, c->tx));
  }
  // The start zone's sides.
  for (float s = course->start_s - 30; s <= course->start_s + 50; s += 5.5f) {
    const CourseSample* c = course_at(course, s);
    for (int side : {-1, 1}) {
      float x, z;
      beside(course, s, side * (c->width * 0.5f + TUFFBLOCK.radius + 0.8f), &x, &z);
      statue_add(w, TUFFBLOCK, x, z, std::atan2(-c->tz, c->tx));
    }
  }
  // Banners over the start and the finish.
  for (float s : {course->start_s + 8, w->plan->finish_s + 6}) {
    const CourseSample* c = course_at(course, s);
    for (int side : {-1, 1}) {
      float x, z;
      beside(course, s, side * (c->width * 0.5f + 3), &x, &z);
      statue_add(w, BANNER, x, z, std::atan2(-c->tz, c->tx));
    }
  }
  // Trees well away from the course.
  Random r = {0x7ee5u + (uint32_t)course->samples.size()};
  int trees = 0, wanted = course->flat ? 6 : 70;
  // The limit on tries ends the loop on a course that leaves too little free ground; fewer trees
  // than wanted is accepted.
  for (int tries = 0; tries < 6000 && trees < wanted; tries++) {
    float x = r.between(0, w->ground->world_size), z = r.between(0, w->ground->world_size);
    float angle = r.between(-PI, PI);
    if (course_edge_distance(course, x, z) < (course->flat ? 18 : 35)) continue;
    // Adds 1 only when the statue was accepted, so refused spots do not use up the quota.
    trees += statue_add(w, TREE, x, z, angle);
  }
}

bool billboard_add(Scenery* w, float x, float z, float width_factor, float height, const std::string& texture) {
  if (!in_world(*w, x, z, 2)) return false;
  // Half the width is taken off as if it were a disc, so the 5 ft hold whichever way the billboard
  // faces. A tree sprite 30 ft high with factor 0.6 is 18 ft wide and needs 5 + 9 = 14 ft to the
  // edge.
  if (course_edge_distance(w->course, x, z) - width_factor * height * 0.5f < 5) return false;
  w->billboards += text_printf("[%f %f %f] %f %f %s\n", (double)x, 0.0, (double)z, (double)width_factor,
                               (double)height, texture.c_str());
  w->billboard_count++;
  return true;
}

void billboards_make(Scenery* w) {
  const Course* course = w->course;
  Random r = {0xb111u + (uint32_t)course->samples.size()};
  // Spectators along the jumps and the start straight.
  std::vector<std::pair<float, float>> stretches;
  // Every feature counts here, the start included, each widened by 20 ft at both ends.
  for (const CourseFeature& f : course->features) stretches.push_back({f.start - 20, f.start + f.length + 20});
  int side = 1;
  for (const auto& [from, to] : stretches) {
    // Flipped before use, so the crowds alternate sides from one feature to the next, beginning on
    // the -normal side.
    side = -side;
    for (float s = from; s <= to; s += 2.6f) {
      const CourseSample* c = course_at(course, s);
      float x, z;
      beside(course, s, side * (c->width * 0.5f + r.between(7, 13)), &x, &z);
      // The draw is below 1, so this gives 1, 2 or 3, matching the spectator images that
      // race_scenery_make writes.
      int variant = 1 + (int)(r.next() * 3) % 3;
      std::string name = w->folder + text_printf("spectator-%d.png", variant);
      // About a third of the spectators get a "#rrggbb#" prefix on the texture name, which tints
      // the light shirts. A tinted one uses three more draws, so changing the share moves all that
      // follows.
      if (r.next() < 0.35f) {
        name = text_printf("#%02x%02x%02x#", (int)(r.next() * 255), (int)(r.next() * 255), (int)(r.next() * 255)) + name;
      }
      billboard_add(w, x, z, 0.45f, r.between(5.4f, 6.1f), name);
    }
  }
  // Bushes near the course, tree sprites further out.
  int bushes = 0, trees = 0;
  int want_bushes = course->flat ? 8 : 140, want_trees = course->flat ? 6 : 160;
  for (int tries = 0; tries < 20000 && (bushes < want_bushes || trees < want_trees); tries++) {
    float x = r.between(0, w->ground->world_size), z = r.between(0, w->ground->world_size);
    float edge = course_edge_distance(course, x, z);
    // Bushes have first claim on the ground from 7 to 45 ft. Once their quota is full, spots there
    // that are far enough out can go to trees.
    if (bushes < want_bushes && edge >= 7 && edge < 45) {
      bushes += billboard_add(w, x, z, 1.5f, r.between(2.2f, 3.6f), w->folder + "bush.png");
    } else if (trees < want_trees && edge >= (course->flat ? 16 : 40)) {
      trees += billboard_add(w, x, z, 0.6f, r.between(18, 30), w->folder + "tree-sprite.png");
    }
  }
}

// The checkpoints that follow s along the loop, nearest first.
std::vector<int> gates_ahead(const Scenery& w, float s, int count) {
  // Pairs of distance ahead and checkpoint index, so sorting orders by distance and then by index.
  std::vector<std::pair<float, int>> ahead;
  const std::vector<PlannedCheckpoint>& cps = w.plan->checkpoints;
  float lap = w.course->lap_length;
  // Adding two laps keeps the value positive before fmod. With a lap of 1000, s at 900 and a
  // checkpoint at 100, it is 1200, which wraps to 200 ft ahead.
  for (int i = 0; i < (int)cps.size(); i++) ahead.push_back({std::fmod(cps[i].s - s + 2 * lap, lap), i});
  std::sort(ahead.begin(), ahead.end());
  std::vector<int> out;
  // The list is then filled up with -1 to four entries, because the flagger line prints g[0] to
  // g[3] whatever the count.
  for (int i = 0; i < count && i < (int)ahead.size(); i++) out.push_back(ahead[i].second);
  while ((int)out.size() < 4) out.push_back(-1);
  return out;
}

// Line order matters: the start flagger first, the finish flagger second, then one line per corner
// post. The image names must match the files race_scenery_make adds.
std::string flaggers_text(const Scenery& w) {
  const Course* course = w.course;
  const std::string& f = w.folder;
  const CourseSample* c = course_at(course, course->start_s + 12);
  float ax, az, bx, bz;
  beside(course, c->s, 0, &ax, &az);
  // The start line carries two places: the centre of the track and a point 6 ft beyond its edge.
  beside(course, c->s, c->width * 0.5f + 6, &bx, &bz);
  std::string text = text_printf("[%f %f %f] [%f %f %f] %f %f %f", (double)ax, 0.0, (double)az, (double)bx, 0.0,
                                 (double)bz, 0.45, 5.8, 3.0);
  for (int i = 1; i <= 5; i++) text += " " + f + text_printf("flagger-start-%d.png", i);
  text += "\n";
  const CourseSample* fin = course_at(course, w.plan->finish_s);
  float fx, fz;
  beside(course, fin->s, -(fin->width * 0.5f + 4), &fx, &fz);
  text += text_printf("[%f %f %f] %f %f", (double)fx, 0.0, (double)fz, 0.45, 5.8);
  for (const char* n : {"normal", "halfway", "lastlap", "chequered"}) text += " " + f + "flagger-finish-" + n + ".png";
  text += "\n";
  // Corner flaggers by the blind jumps and the tightest turns.
  std::vector<float> posts;
  for (const CourseFeature& feature : course->features) {
    if (feature.kind == COURSE_TABLETOP || feature.kind == COURSE_DOUBLE) posts.push_back(feature.start + feature.length * 0.5f);
  }
  float lap = course->lap_length;
  for (float s = 0; s < lap; s += 4) {
    float k = std::fabs(turn_rate(course, s));
    // Keeps a local peak of curvature tighter than 50 ft radius. On a steady arc many neighbours
    // tie and all pass, so the 120 ft spacing below thins them. Jump posts were added first and
    // take precedence.
    if (k > 1.0f / 50 && k >= std::fabs(turn_rate(course, s - 4)) && k >= std::fabs(turn_rate(course, s + 4))) {
      bool far = true;
      for (float p : posts) far = far && std::fabs(p - s) > 120;
      if (far) posts.push_back(s);
    }
  }
  // A course with neither jumps nor tight turns still gets one post, half way round.
  if (posts.empty()) posts.push_back(lap * 0.5f);
  for (float s : posts) {
    const CourseSample* p = course_at(course, s);
    // Read again with its sign, since only the size was used to choose posts. On a straight, where
    // k is 0, the post goes to the +normal side.
    float k = turn_rate(course, s);
    float x, z;
    // Outside the turn, where a rider does not go.
    beside(course, s, (k > 0 ? -1 : 1) * (p->width * 0.5f + 5), &x, &z);
    std::vector<int> g = gates_ahead(w, s, 2);
    text += text_printf("[%f %f %f] %f %f %d %d %d %d %sflagger-rest.png %sflagger-wave.png\n", (double)x, 0.0,
                        (double)z, 0.45, 5.8, g[0], g[1], g[2], g[3], f.c_str(), f.c_str());
  }
  return text;
}

std::string cameras_text(const Scenery& w) {
  const Course* course = w.course;
  float lap = course->lap_length;
  // One camera for each full 480 ft, but at least 6: a lap of 2400 ft gives 5 and is raised to 6,
  // one of 4800 ft gives 10.
  int count = std::max(6, (int)(lap / 480));
  struct Camera {
    float x, y, z;
  };
  std::vector<Camera> cameras;
  for (int k = 0; k < count; k++) {
    float s0 = (k + 0.5f) * lap / count;
    // The height doubles as a marker: if no candidate passes, it stays at -1e30 and the stretch
    // gets no camera.
    Camera best = {0, -1e30f, 0};
    // Tries 9 offsets along the track, 2 sides and 8 distances out, 144 spots in all, and keeps
    // the one on the highest ground. A tie keeps the earlier spot.
    for (float ds = -40; ds <= 40; ds += 10) {
      const CourseSample* c = course_at(course, s0 + ds);
      for (int side : {-1, 1}) {
        for (float out = 18; out <= 60; out += 6) {
          float x, z;
          beside(course, c->s, side * (c->width * 0.5f + out), &x, &z);
          // At least 18 ft from its own stretch, a spot may still be close to another one, hence
          // the test against the whole course.
          if (!in_world(w, x, z, 4) || course_edge_distance(course, x, z) < 15) continue;
          float h = terrain_height(w.ground, x, z);
          if (h > best.y) best = {x, h, z};
        }
      }
    }
    if (best.y > -1e29f) cameras.push_back(best);
  }
  // Every checkpoint to the camera nearest to it.
  const std::vector<PlannedCheckpoint>& cps = w.plan->checkpoints;
  // Collected before any text is written, because a camera's "gate" line has to come ahead of its
  // "addcamera" line.
  std::vector<std::vector<int>> seen(cameras.size());
  for (int i = 0; i < (int)cps.size() && !cameras.empty(); i++) {
    int best = 0;
    for (int k = 1; k < (int)cameras.size(); k++) {
      if (std::hypot(cameras[k].x - cps[i].x, cameras[k].z - cps[i].z) <
          std::hypot(cameras[best].x - cps[i].x, cameras[best].z - cps[i].z)) {
        best = k;
      }
    }
    seen[best].push_back(i);
  }
  std::string text;
  for (int k = 0; k < (int)cameras.size(); k++) {
    if (!seen[k].empty()) {
      text += "gate";
      for (int g : seen[k]) text += text_printf(" %d", g);
      text += "\n";
    }
    // Cameras cycle through three forms: no lens line, a fixed field of view, then an automatic
    // one.
    if (k % 3 == 1) text += "fov 55\n";
    if (k % 3 == 2) text += "autofovsize 24\n";
    // The ground height in y served only to rank the spots; every camera is written with 7.0.
    text += text_printf("addcamera %f %f %f\n", (double)cameras[k].x, 7.0, (double)cameras[k].z);
  }
  return text;
}

// Sprites ---------------------------------------------------------------

void person(ArtImage* im, Rgba shirt, Rgba trousers, Rgba skin, bool cap) {
  int w = im->width, h = im->height;
  float cx = w * 0.5f;
  // Sizes are fractions of the image. At 32 x 64 the left leg covers columns 10 to 15 from row 39
  // down. The shirt is painted later and reaches to 0.64 of the height, over the top of the legs,
  // so no gap shows at the waist.
  image_rect(im, (int)(cx - w * 0.16f), (int)(h * 0.62f), (int)(cx - w * 0.02f), h, trousers);
  image_rect(im, (int)(cx + w * 0.02f), (int)(h * 0.62f), (int)(cx + w * 0.16f), h, trousers);
  image_polygon(im, {cx - w * 0.22f, h * 0.24f, cx + w * 0.22f, h * 0.24f, cx + w * 0.19f, h * 0.64f, cx - w * 0.19f, h * 0.64f}, shirt);
  image_disc(im, cx, h * 0.14f, w * 0.13f, skin);
  if (cap) image_rect(im, (int)(cx - w * 0.15f), (int)(h * 0.04f), (int)(cx + w * 0.15f), (int)(h * 0.09f), rgba(30, 30, 40));
}

// Variants count from 0 here but from 1 in the file names; only the last of the three wears a cap.
ArtImage spectator_image(int variant) {
  ArtImage im = image_make(32, 64, 4, rgba(0, 0, 0, 0));
  // Light shirts take a tint from the billboard name.
  static const Rgba SHIRTS[] = {rgba(235, 235, 235), rgba(200, 205, 215), rgba(225, 215, 190)};
  static const Rgba TROUSERS[] = {rgba(40, 50, 90), rgba(60, 55, 50), rgba(30, 30, 35)};
  person(&im, SHIRTS[variant % 3], TROUSERS[variant % 3], rgba(214, 170, 140), variant == 2);
  return im;
}

ArtImage bush_image() {
  ArtImage im = image_make(64, 32, 4, rgba(0, 0, 0, 0));
  for (int y = 0; y < 32; y++) {
    for (int x = 0; x < 64; x++) {
      float dx = (x - 31.5f) / 31, dy = (y - 31.0f) / 28;
      // A squared distance from the middle of the bottom row, so the bush is the upper half of an
      // ellipse. The noise term frays its outline.
      float shape = dx * dx + dy * dy + (fractal2(x / 6.0f, y / 6.0f, 3, 5) - 0.5f) * 0.6f;
      if (shape < 1) {
        float n = fractal2(x / 3.0f, y / 3.0f, 2, 9);
        image_set(&im, x, y, rgba((int)(40 + 40 * n), (int)(80 + 60 * n), (int)(30 + 20 * n), 255));
      }
    }
  }
  return im;
}

ArtImage tree_sprite_image() {
  ArtImage im = image_make(64, 128, 4, rgba(0, 0, 0, 0));
  // Painted first, so the crown covers its upper part and the trunk shows mainly below row 100.
  image_rect(&im, 29, 84, 35, 128, rgba(90, 64, 40));
  for (int y = 0; y < 100; y++) {
    for (int x = 0; x < 64; x++) {
      // The crown is a cone: nothing at the top, 15 texels to each side at row 50, nearly 30 at
      // row 99.
      float half = 30.0f * y / 100;
      float edge = (fractal2(x / 5.0f, y / 5.0f, 3, 17) - 0.5f) * 8;
      if (std::fabs(x - 31.5f) < half + edge) {
        float n = fractal2(x / 4.0f, y / 4.0f, 2, 21);
        image_set(&im, x, y, rgba((int)(30 + 30 * n), (int)(70 + 50 * n), (int)(35 + 25 * n), 255));
      }
    }
  }
  return im;
}

// A flagger holding a flag or board of the colour, up (raised) or down.
ArtImage flagger_image(Rgba flag, bool raised, bool board, bool chequered) {
  ArtImage im = image_make(32, 64, 4, rgba(0, 0, 0, 0));
  person(&im, rgba(230, 120, 20), rgba(40, 40, 45), rgba(214, 170, 140), true);
  // Raised, the pole spans rows 0 to 26, beside the head; lowered, rows 26 to 52.
  int x0 = raised ? 18 : 20, y0 = raised ? 0 : 26;
  image_rect(&im, x0 + (board ? 4 : 0), y0, x0 + (board ? 5 : 1), y0 + 26, rgba(70, 50, 30));
  // Lowered, the cloth would run from column 21 to 33, so it is cut at the image's right edge. A
  // board is painted over its pole, which then shows only beneath it.
  int fx0 = x0 + 1, fy0 = y0, fx1 = std::min(32, fx0 + 12), fy1 = y0 + (board ? 12 : 9);
  for (int y = fy0; y < fy1; y++) {
    for (int x = fx0; x < fx1; x++) {
      bool dark = chequered && (((x - fx0) / 3 + (y - fy0) / 3) % 2);
      image_set(&im, x, y, dark ? rgba(15, 15, 15) : flag);
    }
  }
  return im;
}

}  // namespace

// Fills the texts first and adds files only once both statues and billboards exist, so on failure
// `files` is left as it was.
int race_scenery_make(const Course* course, const RacePlan& plan, const Terrain* ground, std::vector<TrackFile>* files,
                      std::string* error) {
  Scenery w;
  w.course = course;
  w.plan = &plan;
  w.ground = ground;
  w.folder = "@" + course->folder + "/";
  // Must be set before statues_make, which keeps statues off these places. The 40 matches the
  // field race_plan_make plans for.
  w.rows = race_plan_rows(plan, 40);
  statues_make(&w);
  billboards_make(&w);
  if (w.statue_count == 0 || w.billboard_count == 0) {
    *error = "no room for the trackside objects";
    return 0;
  }
  files->push_back({"statues", w.statues});
  files->push_back({"billboards", w.billboards});
  files->push_back({"flaggers", flaggers_text(w)});
  files->push_back({"cameras", cameras_text(w)});
  for (int v = 1; v <= 3; v++) files->push_back({text_printf("spectator-%d.png", v), png_bytes(spectator_image(v - 1), nullptr)});
  files->push_back({"bush.png", png_bytes(bush_image(), nullptr)});
  files->push_back({"tree-sprite.png", png_bytes(tree_sprite_image(), nullptr)});
  // The start: board held up, turned, flag up, walking off, standing aside.
  const ArtImage start[5] = {flagger_image(rgba(240, 240, 240), true, true, false),
                             flagger_image(rgba(200, 200, 200), true, true, false),
                             flagger_image(rgba(40, 160, 60), true, false, false),
                             flagger_image(rgba(40, 160, 60), false, false, false),
                             flagger_image(rgba(40, 160, 60), false, false, false)};
  for (int i = 0; i < 5; i++) files->push_back({text_printf("flagger-start-%d.png", i + 1), png_bytes(start[i], nullptr)});
  files->push_back({"flagger-finish-normal.png", png_bytes(flagger_image(rgba(40, 160, 60), false, false, false), nullptr)});
  files->push_back({"flagger-finish-halfway.png", png_bytes(flagger_image(rgba(240, 240, 240), true, true, false), nullptr)});
  files->push_back({"flagger-finish-lastlap.png", png_bytes(flagger_image(rgba(250, 250, 250), true, false, false), nullptr)});
  files->push_back({"flagger-finish-chequered.png", png_bytes(flagger_image(rgba(250, 250, 250), true, false, true), nullptr)});
  files->push_back({"flagger-rest.png", png_bytes(flagger_image(rgba(240, 210, 30), false, false, false), nullptr)});
  files->push_back({"flagger-wave.png", png_bytes(flagger_image(rgba(240, 210, 30), true, false, false), nullptr)});
  return 1;
}

ArtImage track_map_image(const Course* course, const Terrain* ground) {
  const int side = 512;
  ArtImage im = image_make(side, side, 4, rgba(0, 0, 0, 0));
  float world = ground->world_size;
  float reach = 0;
  // Covers the widest half width and 4 ft more, beyond the 1.5 ft where the outline ends. A pixel
  // with no sample near can therefore keep the huge edge value and be painted as plain ground.
  for (const CourseSample& c : course->samples) reach = std::fmax(reach, c.width * 0.5f + 4);
  CourseGrid grid;
  course_grid_build(course, world, 16, reach, &grid);
  for (int py = 0; py < side; py++) {
    for (int px = 0; px < side; px++) {
      // Samples at pixel centres: in a world of 2048 ft a pixel is 4 ft wide and the first lies at
      // 2 ft.
      float x = (px + 0.5f) * world / side, z = (py + 0.5f) * world / side;
      float edge = 1e9f;
      for (int i : course_grid_near(&grid, x, z)) {
        const CourseSample& c = course->samples[i];
        edge = std::fmin(edge, std::hypot(c.x - x, c.z - z) - c.width * 0.5f);
      }
      Rgba out;
      // A dark outline 2.5 ft wide straddles the track edge; the ground beyond is mostly
      // transparent.
      if (edge < -1) out = rgba(214, 186, 140, 235);
      else if (edge < 1.5f) out = rgba(40, 32, 24, 255);
      else out = rgba(60, 90, 50, 70);
      image_set(&im, px, py, out);
    }
  }
  return im;
}
