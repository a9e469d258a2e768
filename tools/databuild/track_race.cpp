#include "tools/databuild/track_race.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/databuild/build.h"
#include "tools/databuild/track_lines.h"

namespace {

const float GATE_SPACING = 3.75f;  // the gate statue is 3.7 ft wide
const float GATE_EDGE_ROOM = 3;
const float CHECKPOINT_MARGIN = 6;  // beyond the track edge on each side
const int FIELD = 40;                // the largest field the start zone holds

// A number as the game writes it back: the float it reads, with "%f".
std::string f6(float v) { return text_printf("%f", (double)v); }

float loop_gap(const Course* course, float a, float b) {
  float n = (float)course->samples.size();
  float d = std::fmod(std::fabs(a - b), n);
  return std::fmin(d, n - d);
}

// Along the loop from `from` to s, 0..lap.
float loop_ahead(const Course* course, float from, float s) {
  float n = (float)course->samples.size();
  return std::fmod(std::fmod(s - from, n) + n, n);
}

PlannedCheckpoint checkpoint_at(const Course* course, float s, int boundary) {
  const CourseSample* c = course_at(course, s);
  return {c->s, c->x, c->bed + c->profile, c->z, c->tx, c->tz, c->width * 0.5f + CHECKPOINT_MARGIN, boundary};
}

// The checkpoint's disc meets no other stretch of the course and no rider
// of the start.
bool disc_clear(const Course* course, const PlannedCheckpoint& p, const std::vector<PlannedGate>& rows) {
  for (const CourseSample& c : course->samples) {
    // The disc's own stretch runs on both sides of it.
    if (loop_gap(course, c.s, p.s) <= std::fmax(150.0f, 3 * p.radius)) continue;
    if (std::hypot(c.x - p.x, c.z - p.z) - c.width * 0.5f <= p.radius + 1) return false;
  }
  for (const PlannedGate& r : rows) {
    if (std::hypot(r.x - p.x, r.z - p.z) <= p.radius + 1) return false;
  }
  return true;
}

bool discs_apart(const PlannedCheckpoint& a, const PlannedCheckpoint& b) {
  return std::hypot(a.x - b.x, a.z - b.z) > a.radius + b.radius + 1;
}

struct Candidate {
  float s;
  int boundary;
  float from, to;  // the leg it must stay on
};

// One checkpoint on every leg outside the start and finish stretch: just
// before its feature, else in its middle; a segment begins before every
// feature and every turn. A rhythm section or a row of whoops also gets a
// checkpoint where it ends, timed but beginning no segment: riders held up
// behind one who went down in the rough still cross a gate every few
// hundred feet, and the time through the rough is a split of its own.
std::vector<Candidate> leg_candidates(const Course* course, const RacePlan& plan) {
  std::vector<Candidate> out;
  int count = (int)course->legs.size();
  std::vector<float> leg_start(count + 1, -1);
  for (const CourseSample& c : course->samples) {
    int seg = (c.leg - 1 + count) % count;
    if (leg_start[seg] < 0) leg_start[seg] = c.s;
  }
  leg_start[count] = course->lap_length;
  for (int seg = 0; seg < count; seg++) {
    float b = leg_start[seg], e = leg_start[seg + 1];
    const CourseLeg& to = course->legs[(seg + 1) % count];
    Candidate c = {(b + e) * 0.5f, to.bank != 0, b, e};
    Candidate rough_end = {-1, 0, b, e};
    for (const CourseFeature& f : course->features) {
      if (f.kind == COURSE_START || f.start < b || f.start >= e) continue;
      c = {std::fmax(b + 4, f.start - 25), 1, b, e};
      if (f.kind == COURSE_RHYTHM || f.kind == COURSE_WHOOPS) rough_end.s = std::fmin(e - 4, f.start + f.length + 5);
    }
    // The start straight carries the run-up and the finish line.
    if (loop_ahead(course, course->start_s - 60, c.s) <= plan.finish_s - course->start_s + 100) continue;
    out.push_back(c);
    if (rough_end.s >= 0) out.push_back(rough_end);
  }
  return out;
}

}  // namespace

std::vector<PlannedGate> race_plan_rows(const RacePlan& plan, int riders) {
  std::vector<PlannedGate> rows;
  int g = (int)plan.start_gates.size();
  for (int p = 0; p < riders && g > 0; p++) {
    const PlannedGate& gate = plan.start_gates[p % g];
    float back = 10 * ((float)(p / g) + 1.0f / 16);
    rows.push_back({gate.x + back * std::sin(gate.angle), gate.z + back * std::cos(gate.angle), gate.angle});
  }
  return rows;
}

float course_edge_distance(const Course* course, float x, float z, float s_near, float skip_s) {
  float best = 1e30f;
  for (const CourseSample& c : course->samples) {
    if (s_near >= 0 && loop_gap(course, c.s, s_near) < skip_s) continue;
    best = std::fmin(best, std::hypot(c.x - x, c.z - z) - c.width * 0.5f);
  }
  return best;
}

int race_plan_make(const Course* course, RacePlan* plan, std::string* error) {
  *plan = RacePlan{};
  const CourseSample* c = course_at(course, course->start_s);
  float angle = std::atan2(-c->tx, -c->tz);
  float nx = -c->tz, nz = c->tx;
  int g = course->start_gates;
  for (int k = 0; k < g; k++) {
    float off = ((float)k - (float)(g - 1) * 0.5f) * GATE_SPACING;
    if (std::fabs(off) > c->width * 0.5f - GATE_EDGE_ROOM) {
      *error = "the start straight is too narrow for the start gates";
      return 0;
    }
    plan->start_gates.push_back({(float)(c->x + nx * off), (float)(c->z + nz * off), angle});
  }
  std::vector<PlannedGate> rows = race_plan_rows(*plan, FIELD);
  plan->finish_s = course->finish_s;
  plan->runup_s = course->runup_s;

  std::vector<Candidate> wanted;
  if (course->checkpoint_s.empty()) {
    wanted = leg_candidates(course, *plan);
  } else {
    for (float s : course->checkpoint_s) wanted.push_back({s, 1, s - 1e6f, s + 1e6f});
  }
  // In loop order from the finish line.
  std::sort(wanted.begin(), wanted.end(), [&](const Candidate& a, const Candidate& b) {
    return loop_ahead(course, plan->finish_s, a.s) < loop_ahead(course, plan->finish_s, b.s);
  });
  PlannedCheckpoint finish = checkpoint_at(course, plan->finish_s, 1);
  PlannedCheckpoint runup = checkpoint_at(course, plan->runup_s, 0);
  if (!disc_clear(course, finish, rows) || !disc_clear(course, runup, rows) || !discs_apart(finish, runup)) {
    *error = "the finish line or its run-up checkpoint meets the course or the start";
    return 0;
  }
  PlannedCheckpoint holeshot = {};
  int has_holeshot = course->holeshot_s >= 0;
  if (has_holeshot) {
    holeshot = checkpoint_at(course, course->holeshot_s, 1);
    if (!disc_clear(course, holeshot, rows)) {
      *error = "the holeshot checkpoint meets the course or the start";
      return 0;
    }
  }
  PlannedCheckpoint previous = finish;
  for (const Candidate& want : wanted) {
    bool placed = false;
    for (int step = 0; step <= 24 && !placed; step++) {
      float shift = (float)((step + 1) / 2 * 5 * (step % 2 ? 1 : -1));
      if (want.s + shift < want.from || want.s + shift > want.to) continue;
      PlannedCheckpoint p = checkpoint_at(course, want.s + shift, want.boundary);
      if (!disc_clear(course, p, rows) || !discs_apart(p, previous) || !discs_apart(p, runup)) continue;
      if (has_holeshot && !discs_apart(p, holeshot)) continue;
      plan->checkpoints.push_back(p);
      previous = p;
      placed = true;
    }
    if (!placed) {
      *error = text_printf("no room for a checkpoint near %.0f ft", want.s);
      return 0;
    }
  }
  int loop_count = (int)plan->checkpoints.size();
  plan->checkpoints.push_back(runup);
  plan->checkpoints.push_back(finish);
  if (has_holeshot) plan->checkpoints.push_back(holeshot);
  if (has_holeshot) plan->first_lap.push_back(loop_count + 2);
  for (int i = 0; i < loop_count + 2; i++) {
    plan->first_lap.push_back(i);
    plan->normal_lap.push_back(i);
  }
  return 1;
}

std::string timing_gates_text(const RacePlan& plan) {
  std::string text = "startinggate:\n";
  for (const PlannedGate& g : plan.start_gates) text += "[" + f6(g.x) + " " + f6(0) + " " + f6(g.z) + "] " + f6(g.angle) + "\n";
  text += "checkpoints:\n";
  for (const PlannedCheckpoint& p : plan.checkpoints) {
    text += f6(p.radius) + " [" + f6(p.x) + " " + f6(p.y) + " " + f6(p.z) + "] [" + f6(p.dx) + " " + f6(0) + " " + f6(p.dz) +
            "]\n";
  }
  auto list = [&](const char* word, const std::vector<int>& lap) {
    text += word;
    text += "\n";
    for (int i : lap) text += text_printf("%d ", plan.checkpoints[i].boundary ? i : i + 100000);
    text += "\n";
  };
  list("firstlap:", plan.first_lap);
  list("normallap:", plan.normal_lap);
  return text;
}

LineTiming race_plan_line_timing(const Course* course, const RacePlan& plan) {
  LineTiming timing;
  for (const PlannedGate& g : race_plan_rows(plan, (int)plan.start_gates.size())) timing.starts.push_back({g.x, g.z, g.angle});
  float lap = course->lap_length;
  auto ends = [&](const std::vector<int>& list, std::vector<float>* out) {
    float at = course->start_s;
    for (int i : list) {
      const PlannedCheckpoint& p = plan.checkpoints[i];
      float s = p.s;
      while (s < at) s += lap;
      at = s;
      if (p.boundary) out->push_back(s);
    }
  };
  ends(plan.first_lap, &timing.first_ends);
  ends(plan.normal_lap, &timing.normal_ends);
  return timing;
}
