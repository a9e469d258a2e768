/*
 * Checks how a rider is packed into the bytes of a state frame and rebuilt from them. The
 * quantiser is tested alone first; the other tests ride a bike for 96 ticks, pack it, and unpack
 * the frame into a second rider or read single fields back. That second rider starts elsewhere, so
 * a match in pose has to come from the frame. The last argument of unpacking selects the layout: 6
 * for the full frame, 4 for the short one.
 */
#include "race/state_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "physics/place.h"
#include "physics/setters.h"
#include "race/race_fixture.h"
#include "terrain/terrain.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Values outside the range go to the nearer end, and NaN goes to the low end. Quantising rounds
// down: 1024 in 0..2048 is half of 16777215, 8388607.5, and is stored as 8388607. A range of no
// width gives 0 instead of dividing by zero.
TEST(FrameQuantiseTest, FieldsOfEachWidthClampAndReadBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value, lo, hi;
    int bits;
    uint32_t q;
  } cases[] = {
      {0, 0, 2048, 24, 0},          {2048, 0, 2048, 24, 16777215}, {4000, 0, 2048, 24, 16777215},
      {-3, 0, 2048, 24, 0},         {nan, 0, 2048, 24, 0},         {1024, 0, 2048, 24, 8388607},
      {-1, -1, 1, 16, 0},           {1, -1, 1, 16, 65535},         {2, -1, 1, 16, 65535},
      {-7, -1, 1, 16, 0},           {nan, -1, 1, 16, 0},           {0, -1, 1, 16, 32767},
      {-0.5f, -0.5f, 0, 8, 0},      {0, -0.5f, 0, 8, 255},         {1, -0.5f, 0, 8, 255},
      {-9, -0.5f, 0, 8, 0},         {nan, -0.5f, 0, 8, 0},         {-0.25f, -0.5f, 0, 8, 127},
      {5, 3, 3, 8, 0},  // a range of no width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " over " << c.lo << ".." << c.hi << " in " << c.bits);
    uint32_t q = frame_quantise(c.value, c.lo, c.hi, c.bits);
    EXPECT_EQ(q, c.q);
    // The highest code stands for hi itself, so there are 2^bits - 1 steps: 255 for eight bits.
    double scale = (double)((1u << c.bits) - 1);
    EXPECT_DOUBLE_EQ(frame_dequantise(q, c.lo, c.hi, c.bits), c.lo + q / scale * ((double)c.hi - c.lo));
  }
}

// A rider on the sample track in a pose that moves every joint: ridden a
// little with the throttle open and the bars turned, then lifted, tipped
// and turned so that every angle is far from zero.
struct PosedFrameTest : TrackGroundTest {
  Rider* rider = nullptr;
  void SetUp() override {
    TrackGroundTest::SetUp();
    rider = harness->add_rider(0, "crf450(2013)", 1000, 1000, 0.7f);
    rider_set_clutch(rider, 1);
    rider_set_throttle(rider, 0.8f);
    rider_set_steer(rider, 0.6f);
    harness->run(96);
  }
};

TEST_F(PosedFrameTest, PackedFrameRebuildsTheRiderWithinOneStep) {
  uint8_t frame[STATE_FRAME_SIZE];
  state_frame_pack(rider, frame);
  EXPECT_EQ(frame[FRAME_SWINGARM] & 1, 1);
  EXPECT_EQ(frame[FRAME_FORK] & 1, 0);

  dVector3 position;
  dQuaternion quaternion, torso_q;
  memcpy(position, dBodyGetPosition(rider->body[BODY_FRAME]), sizeof position);
  memcpy(quaternion, dBodyGetQuaternion(rider->body[BODY_FRAME]), sizeof quaternion);
  memcpy(torso_q, dBodyGetQuaternion(rider->body[BODY_TORSO]), sizeof torso_q);
  const dReal* torso = dBodyGetPosition(rider->body[BODY_TORSO]);
  double offset[3] = {torso[0] - position[0], torso[1] - position[1], torso[2] - position[2]};

  // Placed far from the live rider, so that a body left unmoved by the unpacking shows up at once.
  Rider* copy = harness->add_rider(1, "crf450(2013)", 200, 200);
  state_frame_unpack(copy, frame, 6);
  const Terrain* t = harness->terrain;
  double step = t->world_size / 16777215.0;
  const dReal* p = dBodyGetPosition(copy->body[BODY_FRAME]);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], (float)position[k], step * 1.0001) << k;
  const dReal* q = dBodyGetQuaternion(copy->body[BODY_FRAME]);
  // A component covers -1 to 1 in 65535 steps, which makes one step 2 / 65535.
  for (int k = 0; k < 4; k++) EXPECT_NEAR(q[k], quaternion[k], 2.0 / 65535) << k;
  const dReal* tq = dBodyGetQuaternion(copy->body[BODY_TORSO]);
  for (int k = 0; k < 4; k++) EXPECT_NEAR(tq[k], torso_q[k], 2.0 / 65535) << k;
  const dReal* tp = dBodyGetPosition(copy->body[BODY_TORSO]);
  // The offset covers -16 to 16 ft, so a step is about 0.0005 ft.
  for (int k = 0; k < 3; k++) EXPECT_NEAR(tp[k] - p[k], offset[k], 32.0 / 65535) << k;

  // The joints of the rebuilt rider read back what the frame holds: the
  // bodies were put where the hinges and the slider say.
  uint8_t again[STATE_FRAME_SIZE];
  // Packing the copy measures its joints from the rebuilt bodies, which would show a wheel or fork
  // put at the wrong angle or distance.
  state_frame_pack(copy, again);
  for (int k = FRAME_STEER; k <= FRAME_FORK; k++) EXPECT_NEAR(again[k], frame[k], 2) << k;
  EXPECT_NEAR(again[FRAME_FRONT_AXLE], frame[FRAME_FRONT_AXLE], 1);
  EXPECT_NEAR(again[FRAME_REAR_AXLE], frame[FRAME_REAR_AXLE], 1);
  EXPECT_EQ(again[FRAME_FLAGS], frame[FRAME_FLAGS]);
  EXPECT_NEAR((double)frame_get16(again + FRAME_ENGINE), frame_get16(frame + FRAME_ENGINE), 1);
  EXPECT_NEAR(copy->engine_speed, rider->engine_speed, 32768 * 2 * PI / 60 / 65535 * 1.01);

  // And every other body stands where the live rider's does.
  for (int i = 0; i < RIDER_BODIES; i++) {
    const dReal* a = dBodyGetPosition(rider->body[i]);
    const dReal* b = dBodyGetPosition(copy->body[i]);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(a[k], b[k], 0.05) << "body " << i << " axis " << k;
  }
}

TEST_F(PosedFrameTest, TorsoFarFromTheFrameIsStoredAtSixteenFeet) {
  const dReal* p = dBodyGetPosition(rider->body[BODY_FRAME]);
  // The torso is taken off its joint first, so that it can be placed far away without being tied
  // to the bike.
  dJointAttach(rider->joint[JOINT_RIDER], nullptr, nullptr);
  dBodySetPosition(rider->body[BODY_TORSO], p[0] + 40, p[1] - 20, p[2] + 3);
  uint8_t frame[STATE_FRAME_SIZE];
  state_frame_pack(rider, frame);
  // The offset 40 is held at 16 and stored as the highest code, -20 is held at -16 and stored as
  // 0, and 3 lies inside the range and survives.
  EXPECT_EQ(frame_get16(frame + FRAME_TORSO_OFFSET), 65535u);
  EXPECT_EQ(frame_get16(frame + FRAME_TORSO_OFFSET + 2), 0u);
  double offset[3];
  state_frame_torso_offset(rider, frame, 6, offset);
  EXPECT_DOUBLE_EQ(offset[0], 16);
  EXPECT_DOUBLE_EQ(offset[1], -16);
  EXPECT_NEAR(offset[2], 3, 32.0 / 65535);
}

// The high four bits hold the throttle in fifteenths or, in a crash, the crash timer. The low
// three bits hold the gear, with 7 meaning crashed. A gear_back of -1 means that the gear is not
// checked.
struct FlagsCase {
  const char* what;
  float throttle;
  int gear;
  int crash_timer;
  int packed;           // byte 36
  float throttle_back;  // after unpacking
  int gear_back;
  int crash_back;
};

// Timers above 128 come back as 128. The timer 60 is stored as 6 and returns as 6 * 127 / 15 + 1 =
// 51, so a crash time is only kept roughly.
TEST_F(PosedFrameTest, FlagsBytePacksAndUnpacksGearThrottleAndCrash) {
  const FlagsCase cases[] = {
      {"throttle 0.99", 0.99f, 2, 0, 14 << 4 | 2, 14 / 15.0f, 2, 0},
      {"full throttle", 1, 0, 0, 15 << 4, 1, 0, 0},
      {"gear above 6", 0, 9, 0, 6, 0, 5, 0},
      {"crash timer 1", 0.5f, 3, 1, 7, 0, -1, 1},
      {"crash timer 128", 0.5f, 3, 128, 15 << 4 | 7, 0, -1, 128},
      {"crash timer 200", 0.5f, 3, 200, 15 << 4 | 7, 0, -1, 128},
      {"crash timer 60", 0.5f, 3, 60, 6 << 4 | 7, 0, -1, 6 * 127 / 15 + 1},
  };
  for (const FlagsCase& c : cases) {
    SCOPED_TRACE(c.what);
    rider->throttle = c.throttle;
    rider->gear = c.gear;
    rider->crash_timer = c.crash_timer;
    // The foot-down flag shares this byte, and a running dab timer would change the packed value.
    rider->dab_timer = 0;
    uint8_t frame[STATE_FRAME_SIZE];
    state_frame_pack(rider, frame);
    EXPECT_EQ(frame[FRAME_FLAGS], c.packed);
    Rider* copy = harness->add_rider(1, "crf450(2013)", 200, 200);
    copy->gear = 4;
    // A ratio of zero or less marks a missing gear, so all are set to 1 to keep the unpacked gear
    // from being lowered.
    for (float& r : copy->model.gear_ratio) r = 1;
    state_frame_unpack(copy, frame, 6);
    EXPECT_FLOAT_EQ(copy->throttle, c.throttle_back);
    if (c.gear_back >= 0) {
      EXPECT_EQ(copy->gear, c.gear_back);
    }
    EXPECT_EQ(copy->crash_timer, c.crash_back);
    // A crashed rider is off the bike, which shows as a rider joint with no first body.
    EXPECT_EQ(dJointGetBody(copy->joint[JOINT_RIDER], 0) != nullptr, c.crash_back == 0);
  }
  rider->crash_timer = 0;
  rider->dab_timer = 0.5f;
  uint8_t frame[STATE_FRAME_SIZE];
  state_frame_pack(rider, frame);
  EXPECT_EQ(frame[FRAME_FLAGS] & FRAME_FOOT_DOWN, FRAME_FOOT_DOWN);
}

// Gears 4 and 3 have no positive ratio, so the search goes down to 2. With no usable gear at all
// it ends at 0.
TEST_F(PosedFrameTest, AMissingGearUnpacksAsTheNextLowerOne) {
  uint8_t frame[STATE_FRAME_SIZE];
  rider->gear = 4;
  state_frame_pack(rider, frame);
  Rider* copy = harness->add_rider(1, "crf450(2013)", 200, 200);
  copy->model.gear_ratio[4] = 0;
  copy->model.gear_ratio[3] = -1;
  state_frame_unpack(copy, frame, 6);
  EXPECT_EQ(copy->gear, 2);
  for (float& r : copy->model.gear_ratio) r = 0;
  state_frame_unpack(copy, frame, 6);
  EXPECT_EQ(copy->gear, 0);
}

TEST_F(PosedFrameTest, EngineSpeedAboveTheRangeIsStoredAtItsTop) {
  // The divisor turns rpm into radians per second; 40000 rpm lies above the 32768 that the field
  // can hold.
  rider->engine_speed = 40000 / 9.549296585513721f;
  uint8_t frame[STATE_FRAME_SIZE];
  state_frame_pack(rider, frame);
  EXPECT_EQ(frame_get16(frame + FRAME_ENGINE), 65535u);
}

TEST_F(PosedFrameTest, CrashAndRemountFollowTheFrames) {
  uint8_t riding[STATE_FRAME_SIZE], crashed[STATE_FRAME_SIZE];
  state_frame_pack(rider, riding);
  rider->crash_timer = 300;
  state_frame_pack(rider, crashed);
  rider->crash_timer = 0;

  Rider* copy = harness->add_rider(1, "crf450(2013)", 200, 200);
  // Opened so that the zero throttle checked below can only come from the crashed frame.
  rider_set_throttle(copy, 1);
  state_frame_unpack(copy, crashed, 6);
  EXPECT_EQ(dJointGetBody(copy->joint[JOINT_RIDER], 0), nullptr);
  EXPECT_EQ(copy->throttle, 0);
  EXPECT_EQ(copy->crash_timer, 128);

  // A riding frame seats the rider again, with the torso where the frame
  // puts it, not on the seat.
  dJointAttach(copy->joint[JOINT_RIDER], nullptr, nullptr);
  uint8_t moved[STATE_FRAME_SIZE];
  memcpy(moved, riding, sizeof moved);
  // Raises the stored torso by 3000 steps of 32 / 65535 ft, about 1.46 ft, so that a rider simply
  // put back on the seat would fail the check.
  frame_put16(moved + FRAME_TORSO_OFFSET + 2, frame_get16(moved + FRAME_TORSO_OFFSET + 2) + 3000);
  state_frame_unpack(copy, moved, 6);
  EXPECT_EQ(copy->crash_timer, 0);
  EXPECT_EQ(dJointGetBody(copy->joint[JOINT_RIDER], 0), copy->body[BODY_TORSO]);
  double p[3], offset[3];
  state_frame_position(moved, p);
  state_frame_torso_offset(copy, moved, 6, offset);
  const dReal* torso = dBodyGetPosition(copy->body[BODY_TORSO]);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(torso[k], p[k] + offset[k], 1e-6) << k;
}

TEST_F(PosedFrameTest, ShortFormOfOldDemosSeatsTheRiderAlongTheLeanAxis) {
  uint8_t full[STATE_FRAME_SIZE];
  state_frame_pack(rider, full);
  uint8_t frame[STATE_FRAME_SIZE] = {};
  // The first 20 bytes are the same in both layouts, so they can be taken from a full frame.
  memcpy(frame, full, 20);
  // The highest lean code puts the torso at the full rider_offset_max along the axis.
  frame[SHORT_FRAME_LEAN] = 255;
  frame[SHORT_FRAME_FRONT_AXLE] = 64;
  frame[SHORT_FRAME_REAR_AXLE] = 191;
  frame[SHORT_FRAME_FLAGS] = 10 << 4 | 3;
  frame_put16(frame + SHORT_FRAME_ENGINE, 32768);

  Rider* copy = harness->add_rider(1, "crf450(2013)", 200, 200);
  state_frame_unpack(copy, frame, 4);
  const BikeModel& m = copy->model;
  double axis[3] = {m.rider_offset_axis[0], m.rider_offset_axis[1], m.rider_offset_axis[2]};
  // The model's axis need not have unit length, so it is divided by its length before the offset
  // is applied.
  double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  dVector3 seat;
  // The seat point is given in the model's coordinates; subtracting frame_origin makes it relative
  // to the frame body, as ODE expects.
  dBodyGetRelPointPos(copy->body[BODY_FRAME], m.seat_point[0] + axis[0] / len * m.rider_offset_max - m.frame_origin[0],
                      m.seat_point[1] + axis[1] / len * m.rider_offset_max - m.frame_origin[1],
                      m.seat_point[2] + axis[2] / len * m.rider_offset_max - m.frame_origin[2], seat);
  const dReal* torso = dBodyGetPosition(copy->body[BODY_TORSO]);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(torso[k], seat[k], 1e-6) << k;
  const dReal* tq = dBodyGetQuaternion(copy->body[BODY_TORSO]);
  const dReal* fq = dBodyGetQuaternion(copy->body[BODY_FRAME]);
  // The short form has no rotation for the torso, which takes over that of the frame body.
  for (int k = 0; k < 4; k++) EXPECT_DOUBLE_EQ(tq[k], fq[k]);
  EXPECT_EQ(copy->gear, 3);
  EXPECT_FLOAT_EQ(copy->throttle, 10 / 15.0f);
  EXPECT_NEAR(copy->engine_speed, 32768 / 65535.0 * 32768 * 2 * PI / 60, 1e-2);
  // The byte covers a full turn from -PI to PI, so 64 is about -1.565 radians and 191 about 1.565.
  EXPECT_NEAR(dJointGetHingeAngle(copy->joint[JOINT_FRONT_AXLE]), 64 / 255.0 * 2 * PI - PI, 1e-4);
  EXPECT_NEAR(dJointGetHingeAngle(copy->joint[JOINT_REAR_AXLE]), 191 / 255.0 * 2 * PI - PI, 1e-4);
}

TEST_F(PosedFrameTest, QuaternionsOfAnyBytesAreMadeUnit) {
  uint8_t frame[STATE_FRAME_SIZE] = {};
  double q[4];
  state_frame_quaternion(frame, FRAME_QUATERNION, q);
  // Zero bytes read as -1 in all four components, a length of 2, and dividing by it leaves -0.5.
  for (double c : q) EXPECT_DOUBLE_EQ(c, -0.5);
  Rider* copy = harness->add_rider(1, "crf450(2013)", 200, 200);
  state_frame_unpack(copy, frame, 6);
  for (int i = 0; i < RIDER_BODIES; i++) {
    const dReal* bq = dBodyGetQuaternion(copy->body[i]);
    // Both stored rotations are zero bytes here, and still no body may end up with a quaternion
    // that is not of unit length.
    EXPECT_NEAR(bq[0] * bq[0] + bq[1] * bq[1] + bq[2] * bq[2] + bq[3] * bq[3], 1, 1e-9) << i;
  }
}

}  // namespace
