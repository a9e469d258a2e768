/*
 * Checks the ring of packed state frames kept for each slot and how a rider is played back from
 * it, down to the rotation arithmetic. Frames go in through add_state_to_history with their tick;
 * history_play_slot then places the slot's rider for a requested tick, on a frame, between two or
 * beyond the newest. The histories, the console ring and the demo are globals, so the store tests
 * clear the histories first and the demo test closes its stream again. Ticks run at 128 a second,
 * the factor between movement per tick and the velocities expected here.
 */
#include "race/history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "files/stream.h"
#include "files/util.h"
#include "physics/place.h"
#include "race/demo.h"
#include "race/race_fixture.h"
#include "terrain/terrain.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The ring's next index is where the coming line goes, so the last one is a step behind it; adding
// CONSOLE_LINES first keeps the index from going negative when next is 0.
const char* last_console_line() {
  return console_ring.lines[(console_ring.next + CONSOLE_LINES - 1) % CONSOLE_LINES];
}

uint8_t* frame_with_byte(uint8_t* frame, int value) {
  memset(frame, value, STATE_FRAME_SIZE);
  return frame;
}

TEST(HistoryStoreTest, TicksOnlyGrowAndTheRingKeepsTheNewest128) {
  history_clear_all();
  uint8_t f[STATE_FRAME_SIZE];
  // Only 0, 4 and 8 are kept: the later 4, 6 and 8 are not newer than the newest. Each frame is
  // filled with its tick, so its first byte tells which one was stored.
  for (int tick : {0, 4, 8, 4, 6, 8}) add_state_to_history(3, frame_with_byte(f, tick), tick);
  const StateHistory& h = state_history[3];
  EXPECT_EQ(h.unwritten, 3);
  EXPECT_EQ(h.ticks[h.newest], 8);
  EXPECT_EQ(h.frames[h.newest][0], 8);
  EXPECT_EQ(history_newest_tick(3), 8);
  int entries = 0;
  for (int t : h.ticks) entries += t >= 0;
  EXPECT_EQ(entries, 3);

  history_empty(3);
  // Ticks 10 to 138 are one more than the ring holds, so the last write replaces the oldest entry
  // and the unwritten count stops at 128.
  for (int i = 0; i < 129; i++) add_state_to_history(3, frame_with_byte(f, i & 255), 10 + i);
  EXPECT_EQ(h.unwritten, 128);
  int lowest = 1 << 30;
  for (int t : h.ticks) lowest = t < lowest ? t : lowest;
  EXPECT_EQ(lowest, 11);  // tick 10 has given way
  EXPECT_EQ(history_newest_tick(3), 138);

  history_empty(3);
  EXPECT_EQ(history_newest_tick(3), -1);
  add_state_to_history(3, f, -4);  // -1 marks an empty entry: no negative ticks
  EXPECT_EQ(history_newest_tick(3), -1);
}

TEST(HistoryStoreTest, SlotsOutsideTheTableAreReportedAndNothingIsStored) {
  history_clear_all();
  uint8_t f[STATE_FRAME_SIZE] = {};
  for (int slot : {-1, 160}) {
    // Blanks the last line, so that the message for the slot before cannot pass for this one's.
    console_ring.lines[(console_ring.next + CONSOLE_LINES - 1) % CONSOLE_LINES][0] = 0;
    add_state_to_history(slot, f, 5);
    EXPECT_STREQ(last_console_line(), "add_state_to_history: slot out of range");
  }
  for (int s = 0; s < RACE_SLOTS; s++) EXPECT_EQ(history_newest_tick(s), -1);
}

// Two frames of a rider 8 ft apart along x, 8 ticks apart, with different
// engine speeds and steering; a replayed, frozen rider in slot 1 plays them.
struct PlayTest : FlatGroundTest {
  Rider* source = nullptr;
  Rider* replayed = nullptr;
  uint8_t a[STATE_FRAME_SIZE], b[STATE_FRAME_SIZE];
  double pa[3], pb[3];
  void SetUp() override {
    FlatGroundTest::SetUp();
    source = harness->add_rider(0, "crf450(2013)", 500, 500);
    source->engine_speed = 300;
    state_frame_pack(source, a);
    rider_translate(source, 8, 0, 0);
    source->engine_speed = 700;
    state_frame_pack(source, b);
    b[FRAME_STEER] = 200;
    // The expected positions are read back from the packed frames, not from the rider, so the
    // rounding of the packing is already in them.
    state_frame_position(a, pa);
    state_frame_position(b, pb);
    replayed = harness->add_rider(1, "crf450(2013)", 200, 300, 0, RIDER_REPLAYED);
    rider_freeze(replayed);
  }
  // 8 ft in 8 ticks is 1 ft a tick, or 128 ft a second. The older frame has to go in first, since
  // a tick below the newest is dropped.
  void store() {
    add_state_to_history(1, a, 100);
    add_state_to_history(1, b, 108);
  }
  double frame_x() const { return dBodyGetPosition(replayed->body[BODY_FRAME])[0]; }
  const dReal* frame_velocity() const { return dBodyGetLinearVel(replayed->body[BODY_FRAME]); }
};

TEST_F(PlayTest, EmptyHistoryLeavesTheRiderAlone) {
  double x = frame_x();
  history_play_slot(1, 100);
  EXPECT_EQ(frame_x(), x);
  history_play_slot(7, 100);  // no rider there
  history_play_slot(-3, 100);
}

TEST_F(PlayTest, PlacesTheRiderByTheTickAgainstItsFrames) {
  store();
  struct Case {
    const char* what;
    int tick;
    double x;   // expected frame body x
    double vx;  // and its velocity along x
    // A negative value leaves the engine speed unchecked.
    int engine_of;  // 0: a's engine speed, 1: b's
  } cases[] = {
      {"before the oldest", 50, pa[0], 0, 0},
      {"a negative tick counts as 0", -40, pa[0], 0, 0},
      {"on the oldest", 100, pa[0], 0, 0},
      {"on the newest", 108, pb[0], 128, 1},
      {"between", 104, (pa[0] + pb[0]) / 2, 128, -1},
      {"100 past the newest: 64 ticks and no further", 208, pb[0] + 64, 128, 1},
      {"just past the newest", 110, pb[0] + 2, 128, 1},
  };
  // One rider goes through all the cases in turn, so a position or velocity left over from the
  // case before would show.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    history_play_slot(1, c.tick);
    EXPECT_NEAR(frame_x(), c.x, 2e-3);
    EXPECT_NEAR(frame_velocity()[0], c.vx, 0.02);
    EXPECT_NEAR(frame_velocity()[2], 0, 0.02);
    if (c.engine_of >= 0) {
      EXPECT_NEAR(replayed->engine_speed, c.engine_of ? 700 : 300, 0.2);
    }
  }
  // The steering beyond the newest frame is the newest's.
  history_play_slot(1, 208);
  // The steering byte spans 90 degrees centred on straight ahead: 200 / 255 * 90 - 45 is about
  // 25.6 degrees.
  EXPECT_NEAR(dJointGetHingeAngle(replayed->joint[JOINT_STEERING]), 200 / 255.0 * PI / 2 - PI / 4, 1e-3);
}

TEST_F(PlayTest, ABikeBelowTheGroundIsLiftedOntoIt) {
  rider_translate(source, 0, -3, 0);
  // SetUp packed this frame before the rider was lowered, so it has to be packed again.
  state_frame_pack(source, a);
  add_state_to_history(1, a, 10);
  history_play_slot(1, 10);
  dVector3 down;
  dBodyVectorToWorld(replayed->body[BODY_FRAME], 0, -1, 0, down);
  const dReal* c = dBodyGetPosition(replayed->body[BODY_REAR_WHEEL]);
  float r = replayed->model.rear_tire_radius;
  // The tyre's lowest point lies one radius from the wheel's centre along the bike's own down
  // axis, which need not be the world's.
  double low[3] = {c[0] + down[0] * r, c[1] + down[1] * r, c[2] + down[2] * r};
  EXPECT_NEAR(low[1], terrain_height(harness->terrain, (float)low[0], (float)low[2]), 1e-4);
}

TEST_F(PlayTest, ACrashedFrameThrowsTheFeetOffAndPutsThemDown) {
  source->crash_timer = 40;
  state_frame_pack(source, b);
  store();
  // Cleared first, so that the value checked below can only come from the playing: 8 / 128 is
  // 0.0625.
  replayed->dab_timer = 0;
  history_play_slot(1, 108);
  EXPECT_GT(replayed->crash_timer, 0);
  EXPECT_FLOAT_EQ(replayed->dab_timer, 8.0f / 128);
  EXPECT_NE(replayed->foot_position[0][0], 0);
}

TEST_F(PlayTest, LiveRidersAreSteeredWithCappedForces) {
  rider_enable(replayed);
  // Low enough for the steering to pull: from 0.75 upward the gains are zero.
  replayed->activity = 0.3f;
  // ODE adds up the forces on a body until the world steps, so earlier ones would spoil the
  // measurement.
  dBodySetForce(replayed->body[BODY_FRAME], 0, 0, 0);
  dBodySetTorque(replayed->body[BODY_FRAME], 0, 0, 0);
  state_frame_steer(replayed, b, a, b, 8, 5);
  const dReal* f = dBodyGetForce(replayed->body[BODY_FRAME]);
  // The rider was set down at x 200 and the target is near 508, so the pull runs into the cap. The
  // cap holds for the length of the whole force, not for each axis.
  EXPECT_NEAR(std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]), 2500, 1e-3);
  EXPECT_GT(f[0], 0);  // toward the target
  rider_freeze(replayed);
}

TEST(SteerGainsTest, GainsFadeInAsTheActivityDecays) {
  struct Case {
    // The expected values lie on straight pieces. From 0.75 down to 0.5 kp is 20000 * (0.75 -
    // activity), so 0.6 gives 3000; below that it is 5000 + 90000 * (0.5 - activity), so 0.3 gives
    // 23000. kd falls to -500 at 0.5 and stays there.
    float activity, kp, kd;
  } cases[] = {{0.8f, 0, 0}, {0.75f, 0, 0}, {0.6f, 3000, -300}, {0.5f, 5000, -500}, {0.3f, 23000, -500}, {0, 50000, -500}};
  for (const Case& c : cases) {
    float kp, kd;
    steer_gains(c.activity, &kp, &kd);
    EXPECT_NEAR(kp, c.kp, 0.5) << c.activity;
    EXPECT_NEAR(kd, c.kd, 0.05) << c.activity;
  }
}

TEST(InterpolateTest, FieldsBlendAsFractionsOfTheirRanges) {
  uint8_t a[STATE_FRAME_SIZE] = {}, b[STATE_FRAME_SIZE] = {}, out[STATE_FRAME_SIZE];
  frame_put24(a, 1000);
  frame_put24(b, 3000);
  a[FRAME_STEER] = 100;
  b[FRAME_STEER] = 200;
  a[FRAME_SWINGARM] = 11;
  b[FRAME_SWINGARM] = 31;
  a[FRAME_FRONT_AXLE] = 250;
  b[FRAME_FRONT_AXLE] = 5;
  a[FRAME_REAR_AXLE] = 20;
  b[FRAME_REAR_AXLE] = 10;  // backward by less than an eighth of a turn
  a[FRAME_FLAGS] = 0x31;
  b[FRAME_FLAGS] = 0x52;
  frame_put16(a + FRAME_ENGINE, 100);
  frame_put16(b + FRAME_ENGINE, 300);
  double qa[4] = {1, 0, 0, 0};
  double qb[4] = {-std::cos(0.1), -std::sin(0.1), 0, 0};  // the same turn from the other hemisphere
  state_frame_put_quaternion(a, FRAME_QUATERNION, qa);
  state_frame_put_quaternion(b, FRAME_QUATERNION, qb);

  state_frame_interpolate(out, a, b, 0.5f);
  EXPECT_NEAR((double)frame_get24(out), 2000, 1);
  EXPECT_EQ(out[FRAME_STEER], 150);
  EXPECT_EQ(out[FRAME_SWINGARM], 20);  // 21, with the packed flag cleared
  int wheel = out[FRAME_FRONT_AXLE];
  // From 250 to 5 is 11 steps forward through the wrap at 256, so halfway is 255.5, give or take
  // the rounding. A plain blend would give about 127.
  EXPECT_TRUE(wheel == 0 || wheel >= 254) << wheel;
  EXPECT_EQ(out[FRAME_REAR_AXLE], 15);
  // Flags are bits, not amounts, so a's are taken whole.
  EXPECT_EQ(out[FRAME_FLAGS], 0x31);
  EXPECT_NEAR((double)frame_get16(out + FRAME_ENGINE), 200, 1);
  double q[4];
  state_frame_quaternion(out, FRAME_QUATERNION, q);
  // Halfway through the turn of 0.2 about x is 0.1, whose quaternion holds the half angle 0.05. A
  // dot product of 1 or -1 means the same rotation. Blending without first flipping qb's sign
  // would come out near a half turn.
  EXPECT_NEAR(std::fabs(q[0] * std::cos(0.05) + q[1] * std::sin(0.05)), 1, 1e-4);

  // Past the newest frame positions run on; everything else stops at b.
  state_frame_interpolate(out, a, b, 3);
  // 1000 + 3 * 2000.
  EXPECT_NEAR((double)frame_get24(out), 7000, 1);
  EXPECT_EQ(out[FRAME_STEER], 200);
  EXPECT_NEAR((double)frame_get16(out + FRAME_ENGINE), 300, 1);
  // ... within the terrain.
  state_frame_interpolate(out, b, a, 5);
  // 3000 - 5 * 2000 is -7000, which is held at 0 because the packed field has no sign.
  EXPECT_EQ(frame_get24(out), 0u);

  state_frame_interpolate(out, a, b, 0);
  // At fraction 0 the frame is a's byte for byte, even the swingarm's flag that the blend above
  // clears.
  EXPECT_EQ(memcmp(out, a, STATE_FRAME_SIZE), 0);
}

TEST(InterpolateTest, OldDemosStepFromFrameToFrame) {
  uint8_t a[STATE_FRAME_SIZE], b[STATE_FRAME_SIZE], out[STATE_FRAME_SIZE];
  memset(a, 10, sizeof a);
  memset(b, 90, sizeof b);
  const char bytes[] = "x";
  demo.read = stream_open_memory(bytes, 1);
  // An open demo of this version turns the blending off, so halfway still gives a. Closing it is
  // enough to bring the blending back for the same frames.
  demo.version = 4;
  state_frame_interpolate(out, a, b, 0.5f);
  EXPECT_EQ(memcmp(out, a, STATE_FRAME_SIZE), 0);
  demo_read_close();
  state_frame_interpolate(out, a, b, 0.5f);
  EXPECT_NE(memcmp(out, a, STATE_FRAME_SIZE), 0);
}

TEST(AngularVelocityTest, SmallTurnsGiveAxisTimesAngleTimesRate) {
  // Stored as w, x, y, z: 45 degrees about (1, 1, 1). With no component zero, a mix-up of factors
  // or of their order shows in the result.
  const float base[4] = {0.9238795f, 0.2209424f, 0.2209424f, 0.2209424f};  // some orientation, unit length
  for (int axis = 0; axis < 3; axis++) {
    for (double angle : {0.01, -0.03, 0.2}) {
      float turn[4] = {(float)std::cos(angle / 2), 0, 0, 0};
      turn[1 + axis] = (float)std::sin(angle / 2);
      // A world-axis turn applied to the base orientation: q1 = turn * base.
      float q1[4] = {
          turn[0] * base[0] - turn[1] * base[1] - turn[2] * base[2] - turn[3] * base[3],
          turn[0] * base[1] + turn[1] * base[0] + turn[2] * base[3] - turn[3] * base[2],
          turn[0] * base[2] - turn[1] * base[3] + turn[2] * base[0] + turn[3] * base[1],
          turn[0] * base[3] + turn[1] * base[2] - turn[2] * base[1] + turn[3] * base[0],
      };
      float w[3];
      rotation_to_angular_velocity(w, base, q1);
      for (int k = 0; k < 3; k++) {
        // The angle is what is turned in one tick: 0.01 gives 1.28 radians a second.
        double want = k == axis ? angle * 128 : 0;
        EXPECT_NEAR(w[k], want, std::fabs(angle) * 128 * 1e-3) << "axis " << axis << " angle " << angle;
      }
    }
  }
  float w[3];
  rotation_to_angular_velocity(w, base, base);
  // Exact comparison also rules out a NaN from dividing by the length of a zero axis.
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(w[2], 0);
}

TEST(AngularVelocityTest, DegenerateAxesGiveNoTurn) {
  const float zero[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, minus_x[3] = {-1, 0, 0};
  float out[3];
  // After out come the axis, v and its change dv. Each of these three cases leaves no angle to
  // measure, and the answer must be exactly zero.
  state_vector_angle(out, zero, y, x);  // no axis
  EXPECT_TRUE(out[0] == 0 && out[1] == 0 && out[2] == 0);
  state_vector_angle(out, x, x, y);  // v along the axis
  EXPECT_TRUE(out[0] == 0 && out[1] == 0 && out[2] == 0);
  state_vector_angle(out, y, x, minus_x);  // v + dv of no length
  EXPECT_TRUE(out[0] == 0 && out[1] == 0 && out[2] == 0);
  const float z[3] = {0, 0, 1};
  const float dv[3] = {-1, 0, 1};  // x turned a quarter toward z about -y
  state_vector_angle(out, y, x, dv);
  // The result is the axis times the signed angle, so a quarter turn about -y is negative along y.
  EXPECT_NEAR(out[1], -PI / 2, 1e-6);
  (void)z;
}

TEST(QuatMatrixTest, RowMajorRotationOfAUnitQuaternion) {
  float m[9];
  double a = 0.7;
  state_quat_to_matrix(m, (float)std::cos(a / 2), 0, 0, (float)std::sin(a / 2));  // about z
  EXPECT_NEAR(m[0], std::cos(a), 1e-6);
  // The signs of m[1] and m[3] tell the layout: a column-major matrix would have them swapped.
  EXPECT_NEAR(m[1], -std::sin(a), 1e-6);
  EXPECT_NEAR(m[3], std::sin(a), 1e-6);
  EXPECT_NEAR(m[8], 1, 1e-6);
}

}  // namespace
