// The race on the sample track, headless, with its real files and the real
// race step: the start, laps, restarts, and what the data builder promises
// of the track.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <array>
#include <map>

#include "physics/place.h"
#include "physics/rider.h"
#include "physics/rider_contact.h"
#include "physics/setters.h"
#include "physics/shape.h"
#include "physics/wheel_ground.h"
#include "race/laps.h"
#include "race/race_step.h"
#include "race/statue_grid.h"
#include "race/timing_gates.h"
#include "race/track_cameras.h"
#include "race/track_fixture.h"
#include "race/track_objects.h"
#include "support/physics_harness.h"
#include "ui/settings.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
// The sanitized build runs the same start with a smaller field.
constexpr int FIELD = 8;
#else
// Must not exceed RACE_SLOTS, because start() copies the codes into an array of that size
// unchecked. With 20 gates or more, 40 riders stand in at most two rows.
constexpr int FIELD = 40;
#endif

// The course as the data builder made it.
struct Centreline {
  // Distances along the loop, in the same feet as Sample::s.
  float start = 0, finish = 0, runup = 0;
  struct Feature {
    int kind;
    float start, length;
  };
  std::vector<Feature> features;
  // (tx, tz) points along the travel, and width is the full track width, so edge() halves it. at()
  // uses s as an index, which needs one sample per foot, in order from 0.
  struct Sample {
    float s, x, z, tx, tz, width;
    int leg;
  };
  std::vector<Sample> samples;

  // Runs the data builder and reads its text output line by line. The lines that begin with a word
  // are tried first, then the seven plain numbers of a sample; other lines are dropped. If the
  // tool can't run, samples stays empty, and SetUp catches that.
  explicit Centreline(const char* folder) {
    std::string command = std::string("'") + VELMORA_BUILD_DIR + "/tools/velmora_databuild' centreline " + folder;
    FILE* pipe = popen(command.c_str(), "r");
    char line[256];
    while (pipe && fgets(line, sizeof line, pipe)) {
      Feature f;
      Sample c;
      if (sscanf(line, "start %f", &start) == 1 || sscanf(line, "finish %f", &finish) == 1 ||
          sscanf(line, "runup %f", &runup) == 1) {
        continue;
      }
      if (sscanf(line, "feature %d %f %f", &f.kind, &f.start, &f.length) == 3) {
        features.push_back(f);
      } else if (sscanf(line, "%f %f %f %f %f %f %d", &c.s, &c.x, &c.z, &c.tx, &c.tz, &c.width, &c.leg) == 7) {
        samples.push_back(c);
      }
    }
    if (pipe) pclose(pipe);
  }
  float lap() const { return (float)samples.size(); }
  const Sample& at(float s) const {
    int n = (int)samples.size();
    // Wraps in both directions: with 1000 samples, 1002 gives 2, and -3 gives -3 + 1000 = 997. The
    // inner % alone would leave a negative index. The list must not be empty.
    int i = ((int)std::lround(s) % n + n) % n;
    return samples[i];
  }
  // Distance to the nearest track edge, negative on the track; samples
  // within skip of s_near along the loop left out.
  float edge(float x, float z, float s_near = -1, float skip = 0) const {
    float best = 1e30f;
    for (const Sample& c : samples) {
      if (s_near >= 0) {
        float d = std::fabs(c.s - s_near);
        // Takes the shorter way round the loop: on a lap of 1000, samples at 990 and 10 are 20
        // apart, not 980. With its own stretch skipped, a place can be measured against the rest
        // of the track.
        if (std::fmin(d, lap() - d) < skip) continue;
      }
      best = std::fmin(best, std::hypot(c.x - x, c.z - z) - c.width * 0.5f);
    }
    return best;
  }
  // The result lies within one lap, so a caller that walks past the end of the loop has to add
  // lap() itself. Of equally near samples the first wins.
  float nearest_s(float x, float z) const {
    float best = 1e30f, s = 0;
    for (const Sample& c : samples) {
      float d = std::hypot(c.x - x, c.z - z);
      if (d < best) {
        best = d;
        s = c.s;
      }
    }
    return s;
  }
};

// Built on first use and then shared, so the tool runs once per process however many tests ask.
const Centreline& quarnridge_line() {
  static Centreline line("quarnridge");
  return line;
}

struct Acceptance : TrackFixture {
  void SetUp() override {
    TrackFixture::SetUp();
    track_choice.selected = 1;  // quarnridge
    // A failure here keeps the test body from running, where at() would divide by zero on an empty
    // line.
    ASSERT_GT(quarnridge_line().samples.size(), 1000u);
  }
  // Slots beyond the given codes stay zero. Returns what race_restart returns, which the tests
  // expect to be 1.
  int start(std::vector<int> codes, int laps = 3) {
    int lineup[RACE_SLOTS] = {};
    for (size_t i = 0; i < codes.size(); i++) lineup[i] = codes[i];
    return race_restart(lineup, 0, 0, 0, laps, 0);
  }
  static std::vector<int> field() {
    std::vector<int> codes(FIELD, LINEUP_ROBOT);
    codes[0] = LINEUP_HUMAN;
    return codes;
  }
  // Turns the frame's offset from the gate into the gate's own axes. At angle 0 the riders face
  // -z, so back is simply dz and across is dx.
  static void frame_place(Rider* r, const StartGate& g, float* back, float* across) {
    const dReal* p = dBodyGetPosition(rider_frame_body(r));
    float dx = (float)p[0] - g.x, dz = (float)p[2] - g.z;
    *back = dx * std::sin(g.angle) + dz * std::cos(g.angle);
    *across = dx * std::cos(g.angle) - dz * std::sin(g.angle);
  }
  // Moves a frozen rider so that its front wheel stands over (x, z).
  static void wheel_to(Rider* r, float x, float z) {
    const dReal* w = dBodyGetPosition(r->body[BODY_FRONT_WHEEL]);
    // Only the change in ground height is added, so the wheel keeps its height above the terrain:
    // from ground at 2 to ground at 5 the rider rises by 3.
    float dy = terrain_height(track_terrain(), x, z) - terrain_height(track_terrain(), (float)w[0], (float)w[2]);
    rider_translate(r, x - (float)w[0], dy, z - (float)w[2]);
  }
};

TEST_F(Acceptance, TheStart) {
  // The restart takes the roster and the drop from the clock it finds, so a fixed clock makes this
  // start repeatable.
  race_state.tick = 0;
  ASSERT_EQ(start(field()), 1);
  int g = track.start_gate_count;
  ASSERT_GE(g, 20);
  Rider* human = race_state.riders[0];
  std::vector<std::array<double, 3>> placed;
  for (int p = 0; p < FIELD; p++) {
    Rider* r = race_state.riders[p];
    ASSERT_NE(r, nullptr) << p;
    float back, across;
    frame_place(r, track.start_gates[p % g], &back, &across);
    // Riders fill the gates from first to last, then start another row 10 ft behind. With 20
    // gates, rider 25 stands at gate 5 in the second row, 10 + 0.625 + 3.6 = 14.225 ft back.
    EXPECT_NEAR(back, 10.0f * (p / g) + 0.625f + 3.6f, 0.01) << p;
    EXPECT_NEAR(across, 0, 0.01) << p;
    EXPECT_EQ(rider_terrain_contacts(r), 0) << p;
    const dReal* q = dBodyGetPosition(rider_frame_body(r));
    placed.push_back({q[0], q[1], q[2]});
  }
  for (int a = 0; a < FIELD; a++)
    for (int b = a + 1; b < FIELD; b++) EXPECT_EQ(riders_collide(race_state.riders[a], race_state.riders[b], 0), 0) << a << " " << b;
  // Nothing the pair checks put into the contact group may reach the first race step.
  dJointGroupEmpty(physics_world.contacts);

  int d = race_state.drop_tick;
  // The last pass steps from the drop tick itself, so the gates are still fully up after it and
  // the fall is counted from the next step.
  while (race_state.tick <= d) {
    rider_set_dab(human, 1);
    race_step();
    for (int i = 0; i < g; i++) ASSERT_EQ(track.start_gates[i].swing, 1) << race_state.tick;
    // Every two seconds of race time, at 128 ticks a second.
    if (race_state.tick % 256 == 0) {
      for (int p = 0; p < FIELD; p++) ASSERT_TRUE(rider_state_finite(race_state.riders[p])) << p;
    }
  }
  // Up and tilted by 33.75 degrees through the drop.
  const Statue& gate = item<Statue>(track.statues, track.start_gates[3].statue);
  float flat[3][3];
  ground_orientation(flat, gate.x, gate.z, gate.angle);
  // The second column of each matrix is its up axis, so the dot product is the cosine of the tilt
  // between the ground's up and the gate's.
  float dot = flat[0][1] * gate.orientation[0][1] + flat[1][1] * gate.orientation[1][1] + flat[2][1] * gate.orientation[2][1];
  EXPECT_NEAR(std::acos(dot), 33.75 * M_PI / 180, 1e-4);
  // The riders stood still.
  for (int p = 0; p < FIELD; p++) {
    const dReal* q = dBodyGetPosition(rider_frame_body(race_state.riders[p]));
    EXPECT_LT(std::hypot(q[0] - placed[p][0], q[2] - placed[p][2]), 1.0) << p;
  }
  // From the drop on, an untouched gate falls a sixteenth a tick.
  for (int t = 1; t <= 3; t++) {
    race_step();
    for (int i = 0; i < g; i++) {
      const Statue& s = item<Statue>(track.statues, track.start_gates[i].statue);
      // A gate touched since the drop may swing differently, so only the others must follow 15/16,
      // 14/16, 13/16.
      if (s.last_contact_tick >= d) continue;
      EXPECT_FLOAT_EQ(track.start_gates[i].swing, 1 - t / 16.0f) << i;
    }
  }
}

TEST_F(Acceptance, LapsAlongTheCentreLine) {
  const Centreline& line = quarnridge_line();
  // A remote rider is replayed rather than simulated, so it stays where wheel_to puts it and the
  // test alone decides its path.
  ASSERT_EQ(start({LINEUP_REMOTE}, 3), 1);
  Rider* r = race_state.riders[0];
  ASSERT_EQ(race_state.kinds[0], RIDER_REPLAYED);
  int n = track.lap_layout.first_count, m = track.lap_layout.normal_count;
  // The start to the finish line, then two more laps.
  float distance = line.finish - line.start + 3 * line.lap();
  std::vector<int> order;
  // Runs 30 ft past the line so that the last gate is surely crossed; s grows beyond one lap and
  // at() wraps it.
  for (float s = line.start; s <= line.start + distance + 30; s += 1) {
    const Centreline::Sample& c = line.at(s);
    wheel_to(r, c.x, c.z);
    int before = rider_gates_passed(r);
    race_step();
    // The count after a pass is one more than the gate's index. Two gates taken in one step would
    // add just one entry and fail the size check below.
    if (rider_gates_passed(r) != before) order.push_back(rider_gates_passed(r) - 1);
  }
  // Every gate in order, none skipped.
  ASSERT_EQ((int)order.size(), n + 2 * m);
  for (int k = 0; k < n + 2 * m; k++) {
    EXPECT_EQ(order[k], k);
    // A time of -1 marks a gate that was never passed, as the cut in the next test shows.
    EXPECT_NE(rider_gate_time(r, k), -1) << k;
  }
  EXPECT_EQ(rider_lap_and_gate(r), 3);
  // The first lap runs from the drop, not from a gate, to the last gate of the first list. A gate
  // time of 5120 after a drop at 1280 gives 3840 / 128 = 30 seconds.
  EXPECT_FLOAT_EQ(rider_lap_time(r, 1), (rider_gate_time(r, n - 1) - race_state.drop_tick) / 128.0f);
  EXPECT_EQ(rider_finished(r), 1);
}

TEST_F(Acceptance, ACutAndTheWayBack) {
  const Centreline& line = quarnridge_line();
  ASSERT_EQ(start({LINEUP_REMOTE}, 3), 1);
  Rider* r = race_state.riders[0];
  const int cut = 6;  // a checkpoint of the first lap
  const TimingGate* skipped = lap_gate(cut);
  float s = line.start;
  // Moves along the centre line until s reaches the target, backwards if step is negative. s lives
  // outside the lambda, so each walk goes on where the last one ended.
  auto walk = [&](float to, float step, float aside) {
    for (; step > 0 ? s < to : s > to; s += step) {
      const Centreline::Sample& c = line.at(s);
      float off = 0;
      // Round the checkpoint's disc, outside it.
      if (aside != 0 && std::hypot(c.x - skipped->x, c.z - skipped->z) < skipped->radius + 15) off = aside;
      // (-tz, tx) is square to the travel. With a radius of 30, the path leaves the centre line
      // within 45 ft of the checkpoint and runs 70 ft to its side, clear of the disc.
      wheel_to(r, c.x - c.tz * off, c.z + c.tx * off);
      race_step();
    }
  };
  float s_cut = line.nearest_s(skipped->x, skipped->z);
  // nearest_s stays within one lap, so a gate that seems to lie before the start is moved on by a
  // lap; otherwise the walk would end at once. s_next is treated the same way.
  if (s_cut < line.start) s_cut += line.lap();
  float s_next = line.nearest_s(lap_gate(cut + 1)->x, lap_gate(cut + 1)->z);
  if (s_next < s_cut) s_next += line.lap();
  walk(s_cut - 40, 1, 0);
  ASSERT_EQ(rider_gates_passed(r), cut);
  walk(s_next + 20, 1, skipped->radius + 40);
  // Taking gate 7 without gate 6 moves the count from 6 to 8; the skipped gate counts as passed
  // but gets no time.
  EXPECT_EQ(rider_gates_passed(r), cut + 2);
  EXPECT_EQ(rider_gate_time(r, cut), -1);
  // Back through the gate just passed: nothing.
  walk(s_next - 20, -1, skipped->radius + 40);
  EXPECT_EQ(rider_gates_passed(r), cut + 2);
  // Back through the skipped one: accepted.
  walk(s_cut - 20, -1, 0);
  // The count drops from 8 to 7, so gate 7 is due again even though it was passed before, and the
  // walk below has to take it once more.
  EXPECT_EQ(rider_gates_passed(r), cut + 1);
  EXPECT_NE(rider_gate_time(r, cut), -1);
  // And on again: the next gates count.
  walk(s_next + 60, 1, 0);
  EXPECT_EQ(rider_gates_passed(r), cut + 2);
}

TEST_F(Acceptance, Restarts) {
  ASSERT_EQ(start(field()), 1);
  for (int i = 0; i < 200; i++) race_step();
  // Emptied so that anything found after the restart was asked for by it: a restart on the same
  // track must reuse the loaded textures.
  textures_asked.clear();
  int old_tick = race_state.tick;
  ASSERT_EQ(start(field()), 1);
  EXPECT_TRUE(textures_asked.empty());
  EXPECT_EQ(race_state.tick, 0);
  EXPECT_EQ(race_state.results_final, 0);
  // A copy, since the next restart writes roster_order again.
  RosterOrder roster = roster_order;
  int drop = race_state.drop_tick;
  for (int i = 0; i < track.start_gate_count; i++) EXPECT_EQ(track.start_gates[i].swing, 1);
  for (int p = 0; p < FIELD; p++) {
    float back, across;
    frame_place(race_state.riders[p], track.start_gates[p % track.start_gate_count], &back, &across);
    EXPECT_NEAR(across, 0, 0.01) << p;
  }
  // The roster and the drop come from the clock the restart found.
  race_state.tick = old_tick;
  ASSERT_EQ(start(field()), 1);
  EXPECT_EQ(memcmp(roster.order, roster_order.order, sizeof roster.order), 0);
  EXPECT_EQ(race_state.drop_tick, drop);
  // Another track: quarnridge goes, flatloop comes.
  track_choice.selected = 0;
  ASSERT_EQ(start({LINEUP_ROBOT}), 1);
  EXPECT_STREQ(track.folder_name, "flatloop");
  EXPECT_NE(log_text().find("Deallocating track\n"), std::string::npos);
  // The time trial on quarnridge: the player on the run-up, facing along it.
  track_choice.selected = 1;
  // Without a lineup the race is a time trial with the player in slot 0.
  ASSERT_EQ(race_restart(nullptr, 0, 0, 0, 1000, 0), 1);
  // 300 seconds at 128 ticks a second.
  EXPECT_EQ(race_state.tick, 38400);
  // The lap lists end with the run-up and then the finish line, so the run-up is the last entry
  // but one.
  int k = track.lap_layout.first_count - 2;
  const TimingGate* runup = lap_gate(k);
  Rider* player = race_state.riders[0];
  const dReal* w = dBodyGetPosition(player->body[BODY_FRONT_WHEEL]);
  EXPECT_LT(std::hypot(w[0] - runup->x, w[2] - runup->z), 2.0);
  const dReal* R = dBodyGetRotation(rider_frame_body(player));
  // The frame's forward axis is its -z.
  EXPECT_GT(-R[2] * runup->dx - R[10] * runup->dz, 0.99);
  // The run-up gate is the next one due, not yet passed. lap_restart has to bring the player back
  // to this same count after riding on.
  EXPECT_EQ(rider_gates_passed(player), k);
  for (int i = 0; i < 50; i++) race_step();
  lap_restart();
  EXPECT_EQ(rider_gates_passed(player), k);
}

TEST_F(Acceptance, TheDataKeepsItsPromises) {
  const Centreline& line = quarnridge_line();
  ASSERT_EQ(start(field()), 1);
  // Start gates: a line across the start straight, the short form.
  int g = track.start_gate_count;
  ASSERT_GE(g, 20);
  const Centreline::Sample& at_start = line.at(line.start);
  // At angle 0 a rider faces -z, hence the negated direction: travel along (0, -1) gives atan2(0,
  // 1) = 0.
  float heading = std::atan2(-at_start.tx, -at_start.tz);
  for (int i = 0; i < g; i++) {
    const StartGate& s = track.start_gates[i];
    EXPECT_NEAR(s.angle, heading, 1e-4);
    EXPECT_EQ(s.y, 0);
    // edge() is negative on the track, so each gate stands more than 3 ft inside it.
    EXPECT_LT(line.edge(s.x, s.z), -3) << i;
    if (i) {
      EXPECT_GE(std::hypot(s.x - track.start_gates[i - 1].x, s.z - track.start_gates[i - 1].z), 3.5f);
    }
    EXPECT_STREQ(item<Statue>(track.statues, s.statue).model_name, "@startgate.qm");
  }
  std::string gates_file = read("timing_gates");
  // The file leaves the model out, yet the loaded statues carry "@startgate.qm", so the loader
  // supplies it.
  EXPECT_EQ(gates_file.find(".qm"), std::string::npos);
  // The rows of 40 on the level start zone.
  std::vector<std::pair<float, float>> rows;
  for (int p = 0; p < 40; p++) {
    const StartGate& s = track.start_gates[p % g];
    // The row spacing of TheStart without the 3.6 ft to the frame: 0.625 ft for the first row,
    // 10.625 for the second.
    float back = 10 * ((float)(p / g) + 1.0f / 16);
    rows.push_back({s.x + back * std::sin(s.angle), s.z + back * std::cos(s.angle)});
  }
  // The start zone has to be the first feature the data builder lists.
  const Centreline::Feature& zone = line.features[0];
  for (auto [x, z] : rows) {
    float s = line.nearest_s(x, z);
    EXPECT_GE(s, zone.start - 30);
  }

  // Checkpoints: on the centre line, along the travel, wide enough, apart,
  // alone on their stretch and off the rows.
  int count = track.timing_gate_count;
  ASSERT_GE(count, 10);
  std::vector<int> legs_seen(64, 0);
  for (int i = 0; i < count; i++) {
    const TimingGate& t = track.timing_gates[i];
    float s = line.nearest_s(t.x, t.z);
    const Centreline::Sample& c = line.at(s);
    // With a sample every foot, a point on the line is at most about half a foot from the nearest
    // one; the rest is slack.
    EXPECT_LT(std::hypot(c.x - t.x, c.z - t.z), 0.75f) << i;
    EXPECT_GT(c.tx * t.dx + c.tz * t.dz, 0.99f) << i;
    EXPECT_GE(t.radius, c.width * 0.5f + 5) << i;
    // The 150 ft of track on either side of the checkpoint are left out, so this proves that its
    // disc reaches no other stretch, where a passing rider would trigger it.
    EXPECT_GT(line.edge(t.x, t.z, s, 150), t.radius) << i;
    for (auto [x, z] : rows) EXPECT_GT(std::hypot(x - t.x, z - t.z), t.radius) << i;
    legs_seen[c.leg % 64]++;
  }
  int legs = 0;
  for (const Centreline::Sample& c : line.samples) legs = std::max(legs, c.leg + 1);
  for (int leg = 0; leg < legs; leg++) EXPECT_GT(legs_seen[leg], 0) << "leg " << leg;
  const LapLayout& lap = track.lap_layout;
  int n = lap.first_count, m = lap.normal_count;
  // An entry is a checkpoint number, with LAP_ENTRY_NO_SEGMENT added when no racing-line segment
  // begins there; the remainder gives the number back.
  auto checkpoint = [&](int entry) { return entry % LAP_ENTRY_NO_SEGMENT; };
  for (int list = 0; list < 2; list++) {
    int from = list ? n : 0, size = list ? m : n;
    for (int k = 0; k < size; k++) {
      const TimingGate& a = track.timing_gates[checkpoint(lap.entries[from + k])];
      // The last entry is paired with the first of the same list. Discs of neighbours must not
      // overlap, or one spot would lie in both.
      const TimingGate& b = track.timing_gates[checkpoint(lap.entries[from + (k + 1) % size])];
      EXPECT_GT(std::hypot(a.x - b.x, a.z - b.z), a.radius + b.radius) << list << " " << k;
    }
    // Each list ends with the run-up and the finish line.
    EXPECT_EQ(checkpoint(lap.entries[from + size - 1]), checkpoint(lap.entries[n + m - 1]));
    EXPECT_EQ(checkpoint(lap.entries[from + size - 2]), checkpoint(lap.entries[n + m - 2]));
  }
  EXPECT_GE(lap.first_segments, 5);
  EXPECT_GE(lap.normal_segments, 5);
  // The rollers and the whoops end at a gate of their own, timed but
  // beginning no racing-line segment.
  int rough = 0;
  for (const Centreline::Feature& f : line.features) {
    if (f.kind != 4 && f.kind != 5) continue;
    rough++;
    int entry = -1;
    for (int k = 0; k < m; k++) {
      const TimingGate& t = track.timing_gates[checkpoint(lap.entries[n + k])];
      // For a stretch from 400 with a length of 60, a gate at 465 is 5 ft past its end and counts.
      // If none is within 10 ft, entry stays -1 and the check below fails.
      float past = line.nearest_s(t.x, t.z) - (f.start + f.length);
      if (past >= 0 && past <= 10) entry = lap.entries[n + k];
    }
    EXPECT_GE(entry, LAP_ENTRY_NO_SEGMENT) << "the rough stretch from " << f.start << " ft";
  }
  EXPECT_GE(rough, 2) << "the rollers and the whoops";
  // The finish line on a straight with 150 ft of run-up.
  const TimingGate& finish = track.timing_gates[checkpoint(lap.entries[n - 1])];
  const TimingGate& runup = track.timing_gates[checkpoint(lap.entries[n - 2])];
  float s_finish = line.nearest_s(finish.x, finish.z);
  // The difference isn't wrapped, so the run-up and the finish line must not have the loop's zero
  // point between them.
  EXPECT_NEAR(s_finish - line.nearest_s(runup.x, runup.z), 150, 1);
  for (float s = s_finish - 150; s < s_finish; s += 5) {
    const Centreline::Sample& c = line.at(s);
    EXPECT_GT(c.tx * finish.dx + c.tz * finish.dz, std::cos(6 * M_PI / 180)) << s;
  }

  // Statues: hay bales, tuff blocks, banners and trees, off the track.
  int statues = track.statues.count - track.first_file_statue;
  EXPECT_GE(statues, 150);
  std::map<std::string, int> kinds;
  for (int i = track.first_file_statue; i < track.statues.count; i++) {
    const Statue& s = item<Statue>(track.statues, i);
    ASSERT_NE(s.shape, nullptr) << i;
    kinds[s.model_name]++;
    float nearest = line.nearest_s(s.x, s.z);
    for (int k = 0; k < s.shape->sphere_count; k++) {
      const ShapeSphere& sp = s.shape->spheres[k];
      // Turns the sphere's centre with the statue and moves it into the world. The height term is
      // left out, which is exact for a statue turned only about the vertical.
      float x = s.x + s.orientation[0][0] * sp.centre[0] + s.orientation[0][2] * sp.centre[2];
      float z = s.z + s.orientation[2][0] * sp.centre[0] + s.orientation[2][2] * sp.centre[2];
      // A sphere may reach up to 1 ft over the track edge.
      EXPECT_GT(line.edge(x, z) - sp.radius, -1) << i << " " << s.model_name;
      for (auto [rx, rz] : rows) EXPECT_GT(std::hypot(rx - x, rz - z), sp.radius) << i;
    }
    for (const Centreline::Feature& f : line.features) {
      bool jump = f.kind == 2 || f.kind == 3;
      if (jump && line.edge(s.x, s.z) < 3) {
        // Beside a jump, statues have to keep 3 ft or more from the edge.
        EXPECT_FALSE(nearest >= f.start && nearest <= f.start + f.length) << i;
      }
    }
  }
  for (const char* kind : {"@haybale.qm", "@tuffblock.qm", "@banner.qm", "@tree.qm"}) EXPECT_GT(kinds[kind], 0) << kind;

  // Billboards: spectators (some tinted), bushes and trees, 5 ft outside.
  std::map<std::string, int> sprites;
  int tinted = 0;
  for (int i = track.first_file_billboard; i < track.billboards.count; i++) {
    const Billboard& b = item<Billboard>(track.billboards, i);
    ASSERT_NE(b.texture_name, nullptr);
    sprites[b.texture_name]++;
    // White leaves a sprite untinted, so one channel below 255 is enough to count.
    tinted += b.tint[0] != 255 || b.tint[1] != 255 || b.tint[2] != 255;
    // Half the sprite's width is taken off: at height 6 and factor 0.5 that is 1.5 ft, so the
    // centre must be at least 6.5 ft outside the edge.
    EXPECT_GE(line.edge(b.x, b.z) - b.width_factor * b.height * 0.5f, 5) << i;
    EXPECT_NE(b.texture, 0u) << b.texture_name;
  }
  EXPECT_GE(sprites.size(), 5u);
  EXPECT_GT(tinted, 10);

  // Flaggers: the start flagger walks off the straight ahead of the gates
  // in about 3 s; the finish flagger by the line; corner flaggers watch
  // checkpoints.
  const StartFlagger& sf = track.start_flagger;
  ASSERT_GE(sf.billboard, 0);
  EXPECT_LT(line.edge(sf.a[0], sf.a[2]), 0);
  EXPECT_GT(line.edge(sf.b[0], sf.b[2]), 0);
  // Plain comparison without wrapping, so the flagger's place must not lie beyond the loop's zero
  // point.
  EXPECT_GT(line.nearest_s(sf.a[0], sf.a[2]), line.start);
  EXPECT_NEAR(sf.walk_seconds, 3, 0.5);
  for (unsigned t : sf.textures) EXPECT_NE(t, 0u);
  ASSERT_GE(track.finish_flagger.billboard, 0);
  const Billboard& fb = item<Billboard>(track.billboards, track.finish_flagger.billboard);
  EXPECT_LT(std::hypot(fb.x - finish.x, fb.z - finish.z), finish.radius + 5);
  for (unsigned t : track.finish_flagger.textures) EXPECT_NE(t, 0u);
  ASSERT_GT(track.flaggers.count, 0);
  for (int i = 0; i < track.flaggers.count; i++) {
    const Flagger& f = item<Flagger>(track.flaggers, i);
    EXPECT_GE(f.gates[0], 0);
    EXPECT_NE(f.resting, 0u);
    EXPECT_NE(f.waving, 0u);
  }

  // Cameras: six or more, every checkpoint seen, some with their own view.
  EXPECT_GE(track.cameras.count, 6);
  for (int i = 0; i < count; i++) EXPECT_GE(camera_for_gate(i), 0) << i;
  std::string cameras = read("cameras");
  // The newline ties the word to the start of a line, so it can't match inside a longer word.
  EXPECT_NE(cameras.find("\nfov "), std::string::npos);
  EXPECT_NE(cameras.find("\nautofovsize "), std::string::npos);
  for (int i = 0; i < track.cameras.count; i++) {
    const TrackCamera& c = item<TrackCamera>(track.cameras, i);
    EXPECT_GT(c.y, terrain_height(track_terrain(), c.x, c.z));
  }

  // The sun's flare and the map.
  ASSERT_EQ(track_sky.flares.count, 1);
  EXPECT_EQ(item<Flare>(track_sky.flares, 0).kind, 1);
  std::string map = read("map.png");
  ASSERT_GT(map.size(), 24u);
  auto be32 = [&](size_t at) {
    // char may be signed, so each byte goes through uint8_t first; otherwise a byte of 0x80 or
    // more would fill the upper bits with ones.
    return (uint32_t)(uint8_t)map[at] << 24 | (uint32_t)(uint8_t)map[at + 1] << 16 | (uint32_t)(uint8_t)map[at + 2] << 8 |
           (uint8_t)map[at + 3];
  };
  // A PNG has 8 bytes of signature, then the length and type of its first chunk, 4 bytes each.
  // Width follows at 16, height at 20, bit depth at 24 and colour type at 25.
  EXPECT_EQ(be32(16), 512u);
  EXPECT_EQ(be32(20), 512u);
  EXPECT_EQ((uint8_t)map[25], 6);  // RGBA
}

TEST_F(Acceptance, WrittenBackTheFilesLoadTheSame) {
  ASSERT_TRUE(load("quarnridge"));
  // The digest is raw bytes and may hold zeros, so its length is given explicitly.
  std::string digest((const char*)track.digest, 20);
  // Read before the writers replace the files, as these copies are all that is left to compare
  // with.
  struct Files {
    std::string statues, billboards, gates;
  } before = {read("statues"), read("billboards"), read("timing_gates")};
  int statues = track.statues.count, billboards = track.billboards.count, checkpoints = track.timing_gate_count;
  ASSERT_EQ(statues_write(), 1);
  ASSERT_EQ(billboards_write(), 1);
  ASSERT_EQ(timing_gates_write(), 1);
  EXPECT_EQ(read("statues"), before.statues);
  EXPECT_EQ(read("billboards"), before.billboards);
  EXPECT_EQ(read("timing_gates"), before.gates);
  // Loading again shows that the written files also give the same digest and counts, not just the
  // same text.
  ASSERT_TRUE(load("quarnridge"));
  EXPECT_EQ(std::string((const char*)track.digest, 20), digest);
  EXPECT_EQ(track.statues.count, statues);
  EXPECT_EQ(track.billboards.count, billboards);
  EXPECT_EQ(track.timing_gate_count, checkpoints);
}

}  // namespace
