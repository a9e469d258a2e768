/*
 * Puts a robot rider into set states, calls one control or path function at a time and checks the
 * controls or numbers that come out. The rows of a case table share one rider, so state can carry
 * over from row to row unless the loop sets it again. The single functions come first, then
 * robot_steer_throttle, which carries its throttle memory from tick to tick, and last robot_drive
 * on random states. Ahead is toward -z and right toward +x throughout.
 */
#include "robots/control.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/race_state.h"
#include "files/util.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "platform/vector.h"
#include "robots/driver.h"
#include "robots/robots_fixture.h"
#include "support/physics_harness.h"

namespace {

constexpr float PI = 3.14159265358979f;

// Throttle is the missing speed and the brakes the excess, each held to 0..1: at 29.5 for a target
// of 30 the throttle is 0.5, at 30.5 both brakes are 0.5, and from 1 ft/s off they are full.
TEST_F(RobotRiderTest, OnTheGroundThrottleAndBrakesMeetTheTargetSpeed) {
  ASSERT_GT(rider->wheel[1].depth, 0);
  // Any gear but the first, index 0, where the clutch would slip at low engine speed; here it has
  // to stay at 1.
  rider->gear = 2;
  const struct {
    float v, V, throttle, brakes;
  } cases[] = {
      {10, 30, 1, 0}, {29, 30, 1, 0}, {29.5f, 30, 0.5f, 0}, {30, 30, 0, 0},
      {30.5f, 30, 0, 0.5f}, {31, 30, 0, 1}, {45, 30, 0, 1}, {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    robot_speed_control(rider, c.v, c.V);
    EXPECT_FLOAT_EQ(rider->throttle, c.throttle) << c.v << " to " << c.V;
    EXPECT_FLOAT_EQ(rider->front_brake, c.brakes) << c.v << " to " << c.V;
    EXPECT_FLOAT_EQ(rider->rear_brake, c.brakes) << c.v << " to " << c.V;
    EXPECT_EQ(rider->clutch, 1);
  }
  // The same 10 to 30 gave full throttle above, so only the crash timer can make it 0.
  rider->crash_timer = 100;
  robot_speed_control(rider, 10, 30);
  EXPECT_EQ(rider->throttle, 0) << "no throttle while off the bike";
}

// The clutch falls in a line from 1 at the down-shift speed to 0 at 1000 rpm below it: 500 below
// gives 1 - 500/1000 = 0.5. Both ends are clamped.
TEST_F(RobotRiderTest, InFirstGearTheClutchSlipsBelowTheDownShiftSpeed) {
  rider->gear = 0;
  const float R = rider->model.downshift_rpm;
  const struct {
    float rpm, clutch;
  } cases[] = {{R - 500, 0.5f}, {R - 1000, 0}, {R - 3000, 0}, {R, 1}, {R + 2000, 1}};
  for (const auto& c : cases) {
    // The engine speed is held in radians per second; the divisor is 60 / (2 pi).
    rider->engine_speed = c.rpm / 9.549296585513721f;
    robot_speed_control(rider, 10, 30);
    EXPECT_NEAR(rider->clutch, c.clutch, 1e-3) << c.rpm;
  }
}

// With the nose up, the rear brake with the clutch out holds until the bike pitches down fast
// enough: -0.3 still brakes, -0.5 lets go and -1 calls for throttle. With the nose down, throttle
// comes only while it is still pitching down.
TEST_F(RobotRiderTest, InTheAirThrottleAndRearBrakeLevelTheBike) {
  const struct {
    const char* what;
    float pitch, rate;
    float throttle, clutch, rear_brake;
  } cases[] = {
      {"nose 1.5 ft up, not pitching down", 0.31f, 0, 0, 0, 1},
      {"nose up, pitching down a little", 0.31f, -0.3f, 0, 0, 1},
      {"nose up, pitching down steadily", 0.31f, -0.5f, 0, 0.125f, 0},
      {"nose up, pitching down fast", 0.31f, -1, 1, 0.125f, 0},
      {"nose down and still pitching down", -0.2f, -0.1f, 1, 0.125f, 0},
      {"nose down and coming up", -0.2f, 0.3f, 0, 0.125f, 0},
      {"level", 0, 0, 0, 0.125f, 0},
  };
  for (const auto& c : cases) {
    in_the_air(c.pitch, c.rate);
    // Both brakes start at a value no row expects, so a brake the call failed to write would show.
    rider->front_brake = rider->rear_brake = 0.7f;
    robot_speed_control(rider, 30, 40);
    EXPECT_EQ(rider->throttle, c.throttle) << c.what;
    EXPECT_EQ(rider->clutch, c.clutch) << c.what;
    EXPECT_EQ(rider->rear_brake, c.rear_brake) << c.what;
    EXPECT_EQ(rider->front_brake, 0) << c.what;
  }
}

TEST_F(RobotRiderTest, TheLaunchLetsTheClutchInAsTheFootLifts) {
  const struct {
    float s, clutch, dab;
    bool auto_shift;
  } cases[] = {{-0.1f, 0, 1, false}, {0.1f, 0.4f, 0.6f, false}, {0.2f, 0.8f, 0.2f, true},
               {0.25f, 1, 0, true},   {1.5f, 1, 0, true}};
  for (const auto& c : cases) {
    // Fourth gear going in tells the two outcomes apart: the early rows must force index 0, the
    // automatic rows must leave 3 alone.
    rider->gear = 3;
    rider->front_brake = rider->rear_brake = rider->steer = 0.5f;
    robot_launch(rider, c.s);
    EXPECT_NEAR(rider->clutch, c.clutch, 1e-6) << c.s;
    EXPECT_NEAR(rider->dab, c.dab, 1e-6) << c.s;
    EXPECT_EQ(rider->throttle, 1) << c.s;
    EXPECT_EQ(rider->front_brake + rider->rear_brake + rider->steer, 0) << c.s;
    EXPECT_EQ((rider->options & OPTION_AUTO_SHIFT) != 0, c.auto_shift) << c.s;
    // First gear is gear index 0 while the automatic shifting is off.
    EXPECT_EQ(rider->gear, c.auto_shift ? 3 : 0) << c.s;
  }
  // At 0.1 s an upright rider would have full throttle and the foot at 0.6; a crashed one gets
  // neither.
  rider->crash_timer = 10;
  robot_launch(rider, 0.1f);
  EXPECT_EQ(rider->throttle, 0);
  EXPECT_EQ(rider->dab, 0);
}

// The bike is halfway between the points at -1 (index 4) and 1 (index 5), so the index is 4 + 1 +
// 0.5 = 5.5. It never passes robot.point, which is why point 5 gives 5, and a point beyond the
// path's end, such as 20, does no harm.
TEST_F(RobotRiderTest, ThePathIndexCountsOnePastThePointBehindTheBike) {
  path_ahead({-5, -4, -3, -2, -1, 1, 2, 3});
  const struct {
    int point;
    float index;
  } cases[] = {{6, 5.5f}, {8, 5.5f}, {5, 5}, {0, 0}, {20, 5.5f}};
  for (const auto& c : cases) {
    rider->robot.point = c.point;
    EXPECT_NEAR(robot_path_index(rider), c.index, 1e-4) << c.point;
  }
  path_ahead({-5, -4, -3, -1, 3, 5});
  rider->robot.point = 5;
  EXPECT_NEAR(robot_path_index(rider), 4.25f, 1e-4) << "a quarter of the way from -1 to 3";
  // Every point ahead: the bike has not reached the path.
  path_ahead({1, 2, 3});
  rider->robot.point = 2;
  EXPECT_EQ(robot_path_index(rider), 0);
  rider->robot.path.count = 0;
  EXPECT_EQ(robot_path_index(rider), 0);
}

// Positive radii turn right, negative left. A target dead ahead gives a radius so large that it is
// a straight line; one level with the bike or behind it gives 10 ft toward its side, or to the
// right when it has no side.
TEST_F(RobotRiderTest, TheTurnRadiusReachesTheTarget) {
  AxisFrame frame;
  // A velocity of zero has no direction, so the frame falls back to the world axes: A along +x and
  // B along +z, that is, backward.
  float still[3] = {0, 0, 0};
  axis_frame_from(&frame, still);
  EXPECT_EQ(frame.A[0], 1);
  EXPECT_EQ(frame.B[2], 1);
  auto target = [&](float lateral, float ahead) { return std::vector<float>{P(0) + lateral, P(1), P(2) - ahead}; };
  const struct {
    float lateral, ahead, a, radius;
  } cases[] = {
      {0, 10, 0, 4.5e8f}, {10, 10, 0, 30}, {-10, 10, 0, -30}, {5, -3, 0, 10}, {-5, 0, 0, -10}, {0, -10, 50, 10},
  };
  for (const auto& c : cases) {
    std::vector<float> T = target(c.lateral, c.ahead);
    float r = robot_turn_radius(rider, T.data(), c.a, &frame);
    // The tolerance scales with the radius, since one fixed amount could not suit both 10 and
    // 4.5e8.
    EXPECT_NEAR(r, c.radius, std::fabs(c.radius) * 1e-4) << c.lateral << " " << c.ahead;
  }
  // Already turning on a circle that passes the target: the same circle.
  std::vector<float> T = target(20 - 20 * std::cos(0.5f), 20 * std::sin(0.5f));
  // The target lies 0.5 rad round a 20 ft circle that starts at the bike: about 2.45 ft to the
  // right and 9.59 ft ahead.
  EXPECT_NEAR(robot_turn_radius(rider, T.data(), 20, &frame), 20, 0.01f);
  // A target at the centre of the current turn, or a turn of no size.
  T = target(20, 0.001f);
  EXPECT_TRUE(std::isfinite(robot_turn_radius(rider, T.data(), 20, &frame)));
  T = target(0, 0.001f);
  EXPECT_TRUE(std::isfinite(robot_turn_radius(rider, T.data(), 0, &frame)));
}

// The frame's B axis points against the travel, so -14 reaches 14 ft ahead, to z = 186, and 4
// reaches behind, to z = 204. The corners go round the box in order, not in rows.
TEST_F(RobotRiderTest, TheBoxRunsAroundItsFourCorners) {
  AxisFrame frame;
  float north[3] = {0, 0, -10};
  axis_frame_from(&frame, north);
  float origin[3] = {100, 0, 200}, out[4][3];
  robot_box_corners(out, origin, &frame, -2, -14, 2, 4);
  const float expect[4][2] = {{98, 186}, {98, 204}, {102, 204}, {102, 186}};
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(out[i][0], expect[i][0]) << i;
    EXPECT_FLOAT_EQ(out[i][2], expect[i][1]) << i;
  }
}

// Close behind a slower rider the robot aims for a share of that rider's speed, which depends on
// the time since the start: 20 at the drop, 20 * 0.75 = 15 after 10 s and 20 * 0.85 = 17 after 60
// s. With room to brake, or behind a faster rider, the given 30 stands. An oncoming rider gives 0,
// not a negative speed.
TEST_F(RobotRiderTest, ARiderAheadLowersTheTargetSpeed) {
  Rider* other = harness.add_rider(1, "crf250(2008)", 512, 502, 0, RIDER_ROBOT);
  AxisFrame frame;
  float still[3] = {0, 0, 0};
  axis_frame_from(&frame, still);
  auto moving = [&](float along_minus_z) { rider_set_velocity(other, 0, 0, -along_minus_z); };
  const struct {
    const char* what;
    float gap_ahead, other_speed, own_speed, a, tick_seconds;
    float speed;
    bool forgets;
  } cases[] = {
      {"close behind, 10 s after the drop", 10, 20, 30, 1e6f, 10, 15, false},
      {"close behind, at the drop", 10, 20, 30, 1e6f, 0, 20, false},
      {"close behind, 60 s after", 10, 20, 30, 1e6f, 60, 20 * (1 - 0.6f / 4), false},
      {"it is faster", 30, 40, 30, 1e6f, 10, 30, false},
      {"room to brake", 32, 20, 30, 1e6f, 10, 30, false},
      {"too close to brake", 25, 20, 30, 1e6f, 10, 20, true},
      {"it comes back", 10, -20, 30, 1e6f, 10, 0, false},
      {"it stands at the turning centre", 10, 20, 30, 0, 10, 15, false},
  };
  for (const auto& c : cases) {
    harness.place(other, 512, 512 - c.gap_ahead, 0);
    moving(c.other_speed);
    // 128 ticks make a second, so 10 s is tick 1280.
    race_state.tick = (int)(c.tick_seconds * 128);
    // A nonzero id in every slot, put back for each row, lets the check below see whether this
    // call cleared it.
    for (int& id : rider->robot.line_ids) id = 7;
    float a = c.a;
    if (a == 0) {
      // The other's frame exactly at the robot's turning centre.
      harness.place(other, P(0), P(2), 0);
      dBodySetPosition(other->body[BODY_FRAME], P(0), P(1), P(2));
      moving(c.other_speed);
    }
    float s = robot_follow_speed(rider, a, &frame, c.own_speed, 30, other);
    EXPECT_NEAR(s, c.speed, 0.05f) << c.what;
    EXPECT_EQ(rider->robot.line_ids[2] == 0, c.forgets) << c.what;
  }
}

// A straight path ahead at a high speed; the robot steers and rides on it.
struct SteerThrottleTest : RobotRiderTest {
  // Twelve points 8 ft apart, the first two behind the bike. The path index is then 2.25, so point
  // 3, 14 ft ahead, does not cut it short. The fresh point_tick keeps the three-second limit from
  // ending the call early.
  void SetUp() override {
    RobotRiderTest::SetUp();
    std::initializer_list<float> ahead = {-10, -2, 6, 14, 22, 30, 38, 46, 54, 62, 70, 78};
    path_ahead(ahead, 90);
    rider->robot.point = 3;
    rider->robot.point_tick = race_state.tick;
    rider->gates_passed = 1;
    rider->gear = 1;
  }
};

// The throttle may rise by 1/32 a tick from its remembered value, so the 16 ticks end at 0.5. The
// next call comes 16 ticks, 0.125 s, after the slowdown and jumps straight to 1.
TEST_F(SteerThrottleTest, AfterALeanLimitedSlowdownTheThrottleClimbsSlowly) {
  rider->robot.slowdown_tick = race_state.tick;
  rider->robot.throttle_memory = 0;
  for (int k = 1; k <= 16; k++) {
    robot_steer_throttle(rider);
    EXPECT_NEAR(rider->throttle, k / 32.0f, 1e-5) << k;
    race_state.tick++;
  }
  robot_steer_throttle(rider);
  EXPECT_EQ(rider->throttle, 1) << "0.125 s on, no limit";
  // Downward it never falls by more than 1/32 a tick.
  rider->robot.path.count = 0;
  // The path now asks for almost no speed while the bike does 20, yet one tick can take the
  // remembered 1 down only to 31/32.
  path_ahead({-10, -2, 6, 14, 22, 30, 38, 46}, 0.1f);
  rider_set_velocity(rider, 0, 0, -20);
  robot_steer_throttle(rider);
  EXPECT_NEAR(rider->throttle, 31 / 32.0f, 1e-5);
}

TEST_F(SteerThrottleTest, ASlowBikeAimsUprightAndKeepsItsThrottle) {
  // A path bending hard to the left.
  rider->robot.path.count = 0;
  // A circle of 20 ft radius centred 20 ft to the left. It passes through the bike at a = 0 and
  // goes forward and left from there, a point every 0.25 * 20 = 5 ft, with two points behind.
  for (int i = 0; i < 12; i++) {
    float a = -0.3f + 0.25f * i;
    LineSample s = {P(0) - 20 + 20 * std::cos(a), P(1), P(2) - 20 * std::sin(a), 30, 0};
    zent_vector_append(&rider->robot.path, &s);
  }
  rider->robot.point = 3;
  // The front tyre slides: at speed that would cut the throttle.
  rider->wheel[0].contact_velocity[0] = 20;
  rider_set_velocity(rider, 0, 0, -5);
  robot_steer_throttle(rider);
  EXPECT_NEAR(rider->restricted_lock_angle, PI / 180, PI / 180 * 0.01f) << "no roll rate asked for: it aims upright";
  EXPECT_GT(rider->throttle, 0) << "below 7.5 ft/s the throttle is not scaled";
  rider_set_velocity(rider, 0, 0, -25);
  // Without this the throttle remembered from the slow call could drop by only 1/32, and the 0
  // expected below could not be reached in one tick.
  rider->robot.throttle_memory = 0;
  rider->robot.slowdown_tick = -1000000;
  robot_steer_throttle(rider);
  EXPECT_GT(rider->restricted_lock_angle, PI / 180 * 1.01f) << "at speed it leans into the turn";
  EXPECT_EQ(rider->throttle, 0) << "a sliding front tyre at speed: no throttle";
}

// 385 ticks is one more than 3 * 128. The call then only sets the recovery state and leaves before
// it writes the controls, so the odd values put in here must come out unchanged.
TEST_F(SteerThrottleTest, NoPointReachedForThreeSecondsHandsOverToRecovery) {
  rider->robot.point_tick = race_state.tick - 385;
  rider->throttle = 0.3f;
  rider->steer = 0.2f;
  robot_steer_throttle(rider);
  EXPECT_EQ(rider->robot.recovery, 3);
  EXPECT_EQ(rider->throttle, 0.3f) << "the controls keep last tick's values";
  EXPECT_EQ(rider->steer, 0.2f);
}

// Random states, paths and neighbours: whatever the robot meets, every value
// it writes is finite and within its range.
TEST_F(RobotRiderTest, EveryWrittenValueIsFiniteAndInRange) {
  Rider* others[3] = {harness.add_rider(1, "kx125", 520, 500, 1, RIDER_ROBOT),
                      harness.add_rider(2, "crf250(2008)", 512, 490, 2, RIDER_LOCAL),
                      harness.add_rider(3, "rm125", 505, 515, -1, RIDER_REPLAYED)};
  // A fixed seed gives the same trials on each run, so the trial number in a failure is enough to
  // find it again.
  rand_seed(99);
  // The low 24 bits over 2^24: at least 0 and below 1, and exact in a float.
  auto u = [] { return (float)(rand_next() & 0xffffff) / 16777216.0f; };
  auto pick = [&](std::initializer_list<float> values) { return *(values.begin() + (rand_next() % values.size())); };
  for (int trial = 0; trial < 300; trial++) {
    rider_reset_pose(rider);
    rider->robot.personality = 1 + (int)(rand_next() % 4);
    rider_rotate(rider, u() - 0.5f, 1, u() - 0.5f, (u() - 0.5f) * 7);
    rider_translate(rider, 512, 3 + 10 * u(), 512);
    float speed = pick({0, 0.001f, 5, 8, 40, 200});
    rider_set_velocity(rider, speed * (u() - 0.5f), speed * (u() - 0.5f), speed * (u() - 0.5f));
    dBodySetAngularVel(rider->body[BODY_FRAME], pick({0, 3}) * (u() - 0.5f), 0, pick({0, 20}) * (u() - 0.5f));
    for (Rider* o : others) {
      float x = pick({512, 510, 530}), z = pick({512, 505, 480});
      harness.place(o, x, z, u() * 6);
      rider_set_velocity(o, pick({0, 30}) * (u() - 0.5f), 0, pick({0, 30}) * (u() - 0.5f));
    }
    for (int w = 0; w < 2; w++) {
      rider->wheel[w].depth = pick({0, 0.1f});
      rider->wheel[w].feedback.f1[1] = pick({0, 400, 50000});
      rider->wheel[w].contact_velocity[0] = pick({0, 30});
    }
    rider->robot.path.count = 0;
    int n = (int)(rand_next() % 30);
    for (int i = 0; i < n; i++) {
      LineSample s = {512 + pick({0, 1, 100, 1e5f}) * (u() - 0.5f), pick({0, 5}), 512 + pick({0, 1, 100}) * (u() - 0.5f),
                      pick({0, 30, -30, 1000}), pick({0, 1, -3})};
      // Nearly a third of the points repeat the one before, which gives path segments of no length
      // to divide by.
      if (i > 0 && u() < 0.3f) s = ((LineSample*)rider->robot.path.items)[i - 1];
      zent_vector_append(&rider->robot.path, &s);
    }
    // From 0 to n + 1, so the point may lie past the end of the path, or on an empty one.
    rider->robot.point = (int)(rand_next() % (n + 2));
    rider->robot.point_tick = race_state.tick - (int)(rand_next() % 6000);
    rider->robot.recovery = (int)(rand_next() % 4);
    rider->robot.launch_time = pick({0, -20, 30, 14});
    rider->robot.slowdown_tick = pick({-1000000, (float)race_state.tick});
    rider->robot.throttle_memory = u();
    rider->gates_passed = (int)(rand_next() % 3);
    rider->crash_timer = pick({0, 100});
    rider->gear = (int)(rand_next() % 5);
    rider->engine_speed = pick({0, 1500});
    // Set after point_tick and slowdown_tick, so those may lie in the future as well as long ago.
    // Tick 1800 falls after one of the drop ticks below and before the other.
    race_state.tick = pick({0, 640, 1800, 2000, 20000});
    race_state.drop_tick = pick({1700, 1900});
    robot_drive(rider);
    // Each row is a value with its lowest and highest allowed result.
    const float values[][3] = {
        {rider->throttle, 0, 1},     {rider->clutch, 0, 1},     {rider->front_brake, 0, 1},
        {rider->rear_brake, 0, 1},   {rider->dab, 0, 1},        {rider->steer, -1, 1},
        {rider->full_lock_speed, 1, 100}, {rider->restricted_lock_speed, 1, 100},
        {rider->restricted_lock_angle, 0, PI / 4}, {rider->robot.throttle_memory, 0, 1},
        {rider->robot.launch_time, -1e6f, 1e6f},
    };
    for (const auto& v : values) {
      ASSERT_TRUE(std::isfinite(v[0])) << trial;
      ASSERT_GE(v[0], v[1]) << trial;
      ASSERT_LE(v[0], v[2]) << trial;
    }
    ASSERT_GE(rider->gear, 0) << trial;
    ASSERT_LT(rider->gear, BIKE_GEARS) << trial;
    ASSERT_GE(rider->robot.point, 0) << trial;
    // One past the count is allowed, the same limit the random starting point keeps to.
    ASSERT_LE(rider->robot.point, std::max(rider->robot.path.count, 0) + 1) << trial;
  }
}

}  // namespace
