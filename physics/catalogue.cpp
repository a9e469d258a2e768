/*
 * Holds the bikes as constant data and finds them by name. bike() joins the geometry that all
 * models share with a family, a gearing, a closed and a full throttle torque table and a set of
 * file names, and each row of MODELS is one such call. BIKE_MODELS lists pointers to the rows with
 * a null at the end, and the lookups walk that list. The functions after them turn a slider
 * position from 0 to 1 into a value within a bike's range. Old bike names are translated
 * separately by bike_name_current; neither lookup does that itself.
 */
#include "physics/catalogue.h"

#include <cstdio>
#include <cstring>

#include "files/util.h"

namespace {

// What a family of bikes shares: masses, spring ranges, inertia, clutch,
// shift points and the rider.
struct BikeFamily {
  // The FAMILY_ rows fill these fields by position, so adding or moving a field means changing
  // each row in the same way.
  float frame_mass;
  float fork_mass;
  float fork_spring_rate_min, fork_spring_rate_max;
  float fork_hs_rebound_base;
  float swingarm_mass;
  float shock_spring_rate_min, shock_spring_rate_max;
  float shock_hs_rebound_base;
  float crank_inertia;
  float clutch_stiffness, clutch_damping;
  // In each family the upshift point lies at least 1000 rpm below the speed where its bikes'
  // full-throttle torque reaches 0, for example 10500 against 12000 on most 450s.
  float downshift_rpm, upshift_rpm;
  float rider_mass;
};

// The sprockets are tooth counts; rider_controls_defaults divides rear by front to get the final
// drive.
struct BikeGearing {
  float primary_ratio;
  float front_sprocket, rear_sprocket;
  // Lowest gear first, with the ratios falling from gear to gear. A bike with five gears has -1 in
  // the sixth place, which marks the missing gear and must not be used as a ratio.
  float gear_ratio[BIKE_GEARS];
};

// The seven names that differ between bikes; the rest are shared.
struct BikeParts {
  const char* frame_model;
  const char* bike_texture;
  const char* fork_upper_model;
  const char* fork_lower_model;
  const char* swingarm_model;
  const char* side_plates_model;
  const char* front_plate_model;
};

// A macro because it joins string literals, so base has to be a literal too. BIKE_PARTS("kx450f")
// gives "@kx450f_frame.qm", "@kx450f.png" and so on. Use the _SKIN form when a bike borrows
// another's models but has its own texture.
#define BIKE_PARTS_SKIN(base, texture)                                                     \
  BikeParts {                                                                              \
    "@" base "_frame.qm", texture, "@" base "_fork_upper.qm", "@" base "_fork_lower.qm",   \
        "@" base "_swingarm.qm", "@" base "_side_plates.qm", "@" base "_front_plate.qm"    \
  }
#define BIKE_PARTS(base) BIKE_PARTS_SKIN(base, "@" base ".png")

// Pairs have the point with negative x first, the same order set_pair uses. The joints agree with
// the body measures in bike(): the elbow's x of 1.456 is the shoulder's 0.556 plus an upper arm of
// 0.9, and the knee's y of -2.208 is the hip's -0.88 minus a thigh of 1.328. Change a length there
// and this table has to follow.
constexpr float REST_POSE[BIKE_REST_POSE_POINTS][3] = {
    {-1.456f, 0.875f, 0.01f}, {1.456f, 0.875f, 0.01f},  // forearms, about the elbows
    {-0.556f, 0.875f, 0.01f}, {0.556f, 0.875f, 0.01f},  // upper arms, about the shoulders
    {-0.269f, -2.208f, 0.01f}, {0.269f, -2.208f, 0.01f},  // shins, about the knees
    {-0.269f, -0.88f, 0.01f}, {0.269f, -0.88f, 0.01f},  // thighs, about the hips
    {0.0f, -0.88f, 0.01f},  // torso, about the hips' middle
};

// Entry i holds the torque at i * 500 rpm. The array is wrapped in a struct because a function
// cannot return a bare array.
struct TorqueTable {
  float v[BIKE_TORQUE_POINTS];
};

// Engine braking at closed throttle: positive at idle, then falling.
constexpr TorqueTable closed_four_stroke() {
  TorqueTable t{};
  const float start[4] = {2, 2, 1, 0};
  for (int i = 0; i < BIKE_TORQUE_POINTS; i++) t.v[i] = i < 4 ? start[i] : (float)-((i - 2) / 2);
  return t;
}

// Brakes more weakly than the four-stroke in the middle range: -2.75 against -5 at entry 12, or
// 6000 rpm. The listed values reach -10 at entry 22, just where the four-stroke formula also gives
// -10, so the two parts join without a jump.
constexpr TorqueTable closed_two_stroke() {
  TorqueTable t{};
  const float start[23] = {2,  2,  1,     0,     -1,    -1.2f, -1.4f, -1.6f, -1.8f, -2, -2.25f, -2.5f,
                           -2.75f, -3, -3.33f, -3.67f, -4,    -5,    -6,    -7,    -8, -9, -10};
  for (int i = 0; i < BIKE_TORQUE_POINTS; i++) t.v[i] = i < 23 ? start[i] : (float)-((i - 2) / 2);
  return t;
}

// From entry 4 on this is half the two-stroke table. The formula halves as a float after the
// integer division, so entry 22 is -(20 / 2) / 2 = -5, one step of 0.5 beyond the last listed
// value.
constexpr TorqueTable closed_fifty() {
  TorqueTable t{};
  const float start[22] = {2,      2,     1,      0,     -0.5f,  -0.6f,  -0.7f, -0.8f, -0.9f, -1,   -1.125f,
                           -1.25f, -1.375f, -1.5f, -1.665f, -1.835f, -2,     -2.5f, -3,    -3.5f, -4,   -4.5f};
  for (int i = 0; i < BIKE_TORQUE_POINTS; i++) t.v[i] = i < 22 ? start[i] : (float)-((i - 2) / 2) / 2.0f;
  return t;
}

// A full-throttle curve of the usual shape: flat at the bottom, one hump that
// eases into its peak, down to under half the peak just before the rev
// limit, 0 at the limit and falling one step per entry beyond it, so that
// the engine brakes itself past the limiter. Speeds are in rpm.
constexpr TorqueTable full_curve(float flat, float peak, int peak_rpm, int limit_rpm) {
  TorqueTable t{};
  int p = peak_rpm / 500;
  int limit = limit_rpm / 500;
  // 36 percent of the peak's index; adding 50 before dividing by 100 rounds to the nearest entry.
  // For p = 14 that is 554 / 100 = 5.
  int rise = (p * 36 + 50) / 100;  // first entry above the flat part
  for (int i = 0; i < BIKE_TORQUE_POINTS; i++) {
    double v;
    if (i < rise) {
      v = flat;
    } else if (i <= p) {
      // x runs from just under 1 at the first rising entry to exactly 0 at p. The + 1 on both
      // sides keeps entry rise from repeating the flat value; squaring x flattens the curve as it
      // nears the peak.
      double x = 1.0 - (double)(i - rise + 1) / (p - rise + 1);
      v = flat + (peak - flat) * (1.0 - x * x);
    } else if (i < limit) {
      // x reaches 1 at the last entry before the limit, which therefore holds 45 percent of the
      // peak. When the peak is directly below the limit no entry takes this branch, so the divisor
      // is never 0 here.
      double x = (double)(i - p) / (limit - 1 - p);
      v = peak * (1.0 - 0.55 * x * x);
    } else if (i == limit) {
      v = 0.0;
    } else {
      // The first entry past the limit drops at once to about a third of the peak, and each later
      // one falls by a tenth of that drop.
      v = -(peak / 3.1) - (i - limit - 1) * (peak / 31.0);
    }
    t.v[i] = (float)v;
  }
  return t;
}

// Listed by hand instead of coming from full_curve, but with the same layout: the peak of 31 is at
// entry 14, 7000 rpm, and the 0 at entry 24 puts the limit at 12000 rpm.
constexpr TorqueTable CRF450_2013_FULL = {{5,    5,    5,    5,    5,    8,    11,   14.1f, 22.2f, 22.5f,
                                           25.8f, 29.3f, 30.2f, 30.7f, 31,   30.9f, 30.1f, 29.3f, 27.2f, 25.6f,
                                           24.2f, 21.9f, 18.8f, 14.4f, 0,    -10,  -11,  -12,  -13,  -14,
                                           -15,  -16,  -17,  -18,  -19,  -20,  -21,  -22,  -23,  -24,
                                           -25,  -26,  -27,  -28,  -29,  -30,  -31,  -32,  -33,  -34}};

// Peaks at entry 19, 9500 rpm, and crosses 0 at entry 27, 13500 rpm, the same limit F50 gives the
// other bikes of this family. Beyond it the braking grows by 0.5 every two entries.
constexpr TorqueTable RS50YZ_FULL = {{1,         1,         1,         1,         1,         1,
                                      1,         1,         1,         1,         1.100845f, 1.909859f,
                                      1.750704f, 2.020044f, 2.100845f, 2.31093f,  2.823011f, 3.583795f,
                                      4.143334f, 4.312261f, 3.729f,    3.601449f, 3.771972f, 3.562303f,
                                      2.669824f, 1.680676f, 0.808017f, 0,         -0.5f,     -0.5f,
                                      -1,        -1,        -1.5f,     -1.5f,     -2,        -2,
                                      -2.5f,     -2.5f,     -3,        -3,        -3.5f,     -3.5f,
                                      -4,        -4,        -4.5f,     -4.5f,     -5,        -5,
                                      -5.5f,     -5.5f}};

constexpr BikeFamily FAMILY_450 = {4.735f,  0.703125f, 376.3026f, 913.8778f,    32,      0.5025f, 2486.2852f,
                                   5174.161f, 650,     0.008850098f, 7500, 0.75f, 6000,    10500,   5.46875f};
// The same as the 450 family except for the smaller crank inertia, so a change to the shared
// values belongs in both rows.
constexpr BikeFamily FAMILY_350 = {4.735f,  0.703125f, 376.3026f, 913.8778f, 32,      0.5025f,   2486.2852f,
                                   5174.161f, 650,     7.0f / 1024, 7500,    0.75f,   6000,      10500,
                                   5.46875f};
constexpr BikeFamily FAMILY_250 = {4.365625f, 0.75375f, 322.5451f, 860.1203f, 30,      0.589375f, 2083.1038f,
                                   4770.9795f, 600,     7.0f / 1024, 7500,    0.75f,   6000,      9000,
                                   5.46875f};
constexpr BikeFamily FAMILY_250F = {4.24f,     0.703125f, 335.9845f,   873.5597f, 30,      0.504375f, 2217.4976f,
                                    4905.3735f, 600,     5.0f / 1024, 7500,    0.75f,   8000,      12500,
                                    4.6875f};
constexpr BikeFamily FAMILY_125 = {3.65375f,  0.7396875f, 322.5451f,   860.1203f, 30,      0.541875f, 1814.3163f,
                                   4502.192f, 600,       5.0f / 1024, 7500,    0.75f,   9400,      12000,
                                   4.6875f};
// Shares the 125's shock, swingarm and shift points. The frame is lighter, the fork springs
// softer, and the clutch and crank inertia far smaller.
constexpr BikeFamily FAMILY_50 = {3.34125f,  0.7396875f, 309.10574f,    846.6809f, 30,   0.541875f, 1814.3163f,
                                  4502.192f, 600,       0.0011935764f, 1200,      1.0f, 9400,      12000,
                                  4.6875f};

// Ratios are the floats nearest to the fractions (a quotient of two exact
// floats is rounded once).
constexpr float R(float a, float b) { return a / b; }

// Fields go by position: primary ratio, front teeth, rear teeth, then the gears. Ratios that are
// whole numbers are written plainly, as a float holds them exactly.
constexpr BikeGearing GEAR_CRF450 = {R(63, 23), 13, 48, {R(9, 5), R(25, 17), R(21, 17), R(21, 20), R(10, 11), -1}};
constexpr BikeGearing GEAR_KX450F = {R(30, 11), 13, 50, {R(7, 4), R(24, 17), R(19, 16), 1, R(7, 8), -1}};
constexpr BikeGearing GEAR_RMZ450 = {R(21, 8), 13, 50, {R(9, 5), R(25, 17), R(21, 17), R(21, 20), R(10, 11), -1}};
constexpr BikeGearing GEAR_YZ450F = {R(61, 23), 13, 48, {R(27, 14), R(23, 15), R(23, 18), R(12, 11), R(20, 21), -1}};
constexpr BikeGearing GEAR_450SXF_2013 = {R(19, 8), 14, 50, {2, R(5, 3), R(7, 5), R(13, 11), 1, -1}};
constexpr BikeGearing GEAR_350SXF = {R(73, 24), 14, 50, {2, R(13, 8), R(4, 3), R(8, 7), R(21, 22), -1}};
constexpr BikeGearing GEAR_450SXF_2011 = {R(74, 29), 14, 52, {R(17, 8), R(31, 19), R(13, 10), R(25, 23), R(12, 13), -1}};
constexpr BikeGearing GEAR_250SX = {R(36, 13), 13, 48, {2, R(8, 5), R(4, 3), R(8, 7), R(21, 22), -1}};
constexpr BikeGearing GEAR_CR250 = {3, 13, 49, {R(9, 5), R(25, 17), R(23, 19), 1, R(20, 23), -1}};
constexpr BikeGearing GEAR_KX250 = {3, 13, 51, {R(9, 5), R(23, 16), R(20, 17), 1, R(20, 23), -1}};
constexpr BikeGearing GEAR_RM250 = {3, 13, 50, {R(9, 5), R(25, 17), R(23, 19), 1, R(20, 23), -1}};
constexpr BikeGearing GEAR_YZ250 = {3, 14, 50, {R(27, 14), R(23, 15), R(23, 18), R(12, 11), R(20, 21), -1}};
constexpr BikeGearing GEAR_CRF250_2013 = {R(19, 6), 13, 49, {R(33, 14), R(32, 17), R(31, 20), R(4, 3), R(25, 22), -1}};
constexpr BikeGearing GEAR_KX250F_2013 = {R(67, 20), 13, 50, {R(15, 7), R(7, 4), R(13, 9), R(21, 17), R(23, 22), -1}};
constexpr BikeGearing GEAR_RMZ250_2013 = {R(63, 19), 13, 49, {R(28, 13), R(30, 17), R(25, 17), R(26, 21), R(12, 11), -1}};
constexpr BikeGearing GEAR_YZ250F_2013 = {R(57, 17), 13, 50, {R(15, 7), R(7, 4), R(13, 9), R(11, 9), R(25, 24), -1}};
// One of the gearboxes with six real ratios, so its last place holds 12/11 and not -1.
constexpr BikeGearing GEAR_250SXF_2013 = {R(73, 24), 13, 50, {R(32, 13), 2, R(28, 17), R(26, 19), R(25, 21), R(12, 11)}};
constexpr BikeGearing GEAR_CRF250 = {R(19, 6), 13, 51, {R(15, 7), R(7, 4), R(29, 20), R(27, 22), R(25, 24), -1}};
constexpr BikeGearing GEAR_KX250F = {R(67, 20), 13, 48, {R(15, 7), R(25, 14), R(13, 9), R(6, 5), R(20, 19), -1}};
constexpr BikeGearing GEAR_RMZ250 = {R(61, 19), 13, 48, {R(28, 13), R(30, 17), R(25, 17), R(26, 21), R(12, 11), -1}};
constexpr BikeGearing GEAR_YZ250F = {R(57, 17), 13, 48, {R(15, 7), R(7, 4), R(29, 20), R(27, 22), R(25, 24), -1}};
constexpr BikeGearing GEAR_250SXF_2009 = {R(34, 11), 13, 48, {R(32, 13), 2, R(28, 17), R(26, 19), R(25, 21), R(12, 11)}};
constexpr BikeGearing GEAR_CR125 = {R(63, 20), 13, 52, {R(33, 14), R(28, 15), R(30, 19), R(22, 17), R(17, 15), -1}};
constexpr BikeGearing GEAR_KX125 = {R(16, 5), 13, 51, {R(31, 13), R(13, 7), R(26, 17), R(22, 17), R(9, 8), 1}};
constexpr BikeGearing GEAR_RM125 = {R(64, 19), 12, 50, {R(29, 14), R(27, 16), R(13, 9), R(6, 5), R(20, 19), R(19, 20)}};
constexpr BikeGearing GEAR_YZ125 = {R(64, 19), 13, 48, {R(31, 13), R(29, 15), R(27, 17), R(23, 17), R(6, 5), R(23, 21)}};
constexpr BikeGearing GEAR_125SX = {R(70, 23), 13, 50, {R(32, 13), 2, R(28, 17), R(7, 5), R(23, 19), R(12, 11)}};
constexpr BikeGearing GEAR_RS50 = {R(26, 7), 12, 55, {R(34, 11), 2, R(3, 2), R(6, 5), R(23, 22), R(22, 23)}};

// Needed because arrays cannot be assigned. N is deduced from both arguments, so arrays of
// different sizes fail to compile.
template <int N>
constexpr void copy(float (&to)[N], const float (&from)[N]) {
  for (int i = 0; i < N; i++) to[i] = from[i];
}

constexpr void set3(float (&to)[3], float x, float y, float z) {
  to[0] = x;
  to[1] = y;
  to[2] = z;
}

// Fills a mirrored left and right pair; index 0 gets the negative x.
constexpr void set_pair(float (&to)[2][3], float x, float y, float z) {
  set3(to[0], -x, y, z);
  set3(to[1], x, y, z);
}

// One catalogue entry: the geometry and values every model shares, then its
// family, gearing, torque curves and parts.
constexpr BikeModel bike(const char* name, const char* engine_class, const BikeFamily& f, const BikeGearing& g,
                         const TorqueTable& closed, const TorqueTable& full, const BikeParts& parts) {
  // Starts with all fields zero, so a field added to BikeModel but not set here reads as 0 or null
  // on each bike.
  BikeModel m{};
  m.name = name;
  m.engine_class = engine_class;
  // Lengths are in feet, which is why many are written as inches over 12. y points up and z to the
  // rear: the front axle is at z 1.11 and the rear one at 6.0. joints_make uses these points as
  // anchors, so moving one moves the joint as well.
  set3(m.front_axle, 0, 1.09f, 1.11f);
  m.front_tire_radius = 10.0f / 12;
  m.front_tire_section = 4.0f / 12;
  m.front_rim_mass = 0.40625f;
  m.front_hub_radius = 0.5f;
  m.front_hub_mass = 0.15625f;
  set3(m.rear_axle, 0, 1.04f, 6.0f);
  m.rear_tire_radius = 0.75f;
  m.rear_tire_section = 4.0f / 12;
  m.rear_rim_mass = 0.46875f;
  m.rear_hub_radius = 0.5f;
  m.rear_hub_mass = 0.3125f;
  set3(m.frame_origin, 0, 1.98f, 3.6f);
  m.frame_mass = f.frame_mass;
  set3(m.frame_size, 10.0f / 12, 20.0f / 12, 20.0f / 12);
  set3(m.steering_head, 0, 2.9f, 2.16f);
  set3(m.swingarm_position, 0, 1.34f, 4.99f);
  set3(m.swingarm_pivot, 0, 1.6f, 4.08f);
  set3(m.steering_base, 0, 1.77f, 1.59f);
  m.fork_width = 10.0f / 12;
  // fork_mass in build.cpp uses two thirds of this, cylinders 2 ft long.
  m.fork_length = 3.0f;
  m.fork_mass = f.fork_mass;
  m.fork_spring_rate_min = f.fork_spring_rate_min;
  m.fork_spring_rate_max = f.fork_spring_rate_max;
  m.fork_preload_min = 0;
  m.fork_preload_max = 1.0f / 12;
  // The minimum is larger than the maximum on purpose of the slider's direction: moving it up
  // lowers the value from 5/12 to 3/12.
  m.fork_oil_level_min = 5.0f / 12;
  m.fork_oil_level_max = 0.25f;
  m.fork_hs_compression_base = 60;
  m.fork_ls_compression_base = 60;
  m.fork_hs_rebound_base = f.fork_hs_rebound_base;
  m.fork_ls_rebound_base = 30;
  m.fork_travel = 1.0f;
  m.swingarm_mass = f.swingarm_mass;
  m.shock_spring_rate_min = f.shock_spring_rate_min;
  m.shock_spring_rate_max = f.shock_spring_rate_max;
  m.shock_preload_min = 0;
  m.shock_preload_max = 4.0f / 12;
  m.shock_hs_compression_base = 800;
  m.shock_ls_compression_base = 200;
  m.shock_hs_rebound_base = f.shock_hs_rebound_base;
  m.shock_ls_rebound_base = 150;
  m.linkage_mid = 0.28365156f;
  m.linkage_end = 0.41338584f;
  m.swingarm_max_angle = 0.53030407f;
  m.linkage_knot = 0.75f;
  set3(m.linkage_slope, 0.31503916f, 0.46047902f, 0.60704899f);
  m.primary_ratio = g.primary_ratio;
  m.front_sprocket = g.front_sprocket;
  m.rear_sprocket = g.rear_sprocket;
  copy(m.gear_ratio, g.gear_ratio);
  m.crank_inertia = f.crank_inertia;
  m.clutch_stiffness = f.clutch_stiffness;
  m.clutch_damping = f.clutch_damping;
  copy(m.closed_throttle_torque, closed.v);
  copy(m.full_throttle_torque, full.v);
  m.downshift_rpm = f.downshift_rpm;
  m.upshift_rpm = f.upshift_rpm;
  set3(m.rider_offset_axis, 0, 1.0f / 12, 1.0f / 12);
  set3(m.seat_point, 0, 4.5f, 4.12f);
  m.rider_offset_min = -2.0f / 3;
  m.rider_offset_max = 0.5f;
  // rider_masses_set divides this between the frame and the torso body.
  m.rider_mass = f.rider_mass;
  m.frame_model = parts.frame_model;
  // The shape names are the same for all bikes, unlike the models and textures beside them, so an
  // edit to a generic shape file reaches the whole catalogue.
  m.frame_shape = "@generic_frame.shp";
  m.bike_texture = parts.bike_texture;
  m.fork_upper_model = parts.fork_upper_model;
  m.fork_upper_shape = "@generic_fork_upper.shp";
  m.fork_lower_model = parts.fork_lower_model;
  m.fork_lower_shape = "@generic_fork_lower.shp";
  m.swingarm_model = parts.swingarm_model;
  m.swingarm_shape = "@generic_swingarm.shp";
  m.front_wheel_model = "@front_wheel.qm";
  m.front_wheel_shape = "@front_wheel.shp";
  m.rear_wheel_model = "@rear_wheel.qm";
  m.rear_wheel_shape = "@rear_wheel.shp";
  m.wheels_texture = "@wheels.png";
  m.head_model = "@rider_head.qm";
  m.head_texture = "@rider_head.png";
  m.body_model = "@rider_body.qm";
  m.body_first_person_model = "@rider_body_fp.qm";
  m.rider_shape = "@generic_rider.shp";
  m.body_texture = "@rider_body.png";
  m.side_plates_model = parts.side_plates_model;
  m.front_plate_model = parts.front_plate_model;
  m.rider_plate_model = "@rider_plate.qm";
  set3(m.head_point, 0, 0.808383f, -0.94336945f);
  set_pair(m.shoulder_point, 0.556f, 0.5803751f, -0.65451413f);
  set_pair(m.hip_point, 0.269f, -0.57088673f, 0.67060673f);
  set_pair(m.grip_point, 1.097f, 1.145f, 0.753f);
  set_pair(m.peg_point, 0.6f, -0.557f, 0.584f);
  m.upper_arm_length = 0.9f;
  m.forearm_length = 1.15f;
  m.thigh_length = 1.328f;
  m.shin_length = 1.701f;
  // Stores the address of the one shared table, which lasts as long as the program.
  m.rest_pose = REST_POSE;
  return m;
}

// The three closed-throttle tables are computed once and copied into each bike that uses them.
constexpr TorqueTable C4 = closed_four_stroke();
constexpr TorqueTable C2 = closed_two_stroke();
constexpr TorqueTable C50 = closed_fifty();

// The helpers differ in the flat torque at the bottom, 5 or 1, and in the rev limit: 12000 unless
// given, given each time, or fixed at 13500.
constexpr TorqueTable F450(float peak, int rpm, int limit = 12000) { return full_curve(5, peak, rpm, limit); }
constexpr TorqueTable F5(float peak, int rpm, int limit) { return full_curve(5, peak, rpm, limit); }
constexpr TorqueTable F50(float peak, int rpm) { return full_curve(1, peak, rpm, 13500); }

// The order matters. bike_model_resolve takes the first partial match, so moving rows can change
// which bike stands in for an unknown name. Names must be unique, since an exact search also stops
// at its first hit. A new row needs a higher BIKE_MODEL_COUNT and its own pointer in BIKE_MODELS.
constexpr BikeModel MODELS[BIKE_MODEL_COUNT] = {
    bike("crf450(2013)", "450f", FAMILY_450, GEAR_CRF450, C4, CRF450_2013_FULL, BIKE_PARTS("crf450v2013")),
    bike("kx450f(2013)", "450f", FAMILY_450, GEAR_KX450F, C4, F450(32.4f, 7000), BIKE_PARTS("kx450f")),
    bike("rmz450(2013)", "450f", FAMILY_450, GEAR_RMZ450, C4, F450(31.6f, 6500), BIKE_PARTS("rmz450")),
    bike("yz450f(2013)", "450f", FAMILY_450, GEAR_YZ450F, C4, F450(33.2f, 7500), BIKE_PARTS("yz450f")),
    bike("450sxf(2013)", "450f", FAMILY_450, GEAR_450SXF_2013, C4, F450(36.1f, 7500), BIKE_PARTS("450sxfv2013")),
    bike("350sxf(2013)", "250f", FAMILY_350, GEAR_350SXF, C4, F5(27.4f, 8500, 13500), BIKE_PARTS("350sxfv2013")),
    bike("crf450(2011)", "450f", FAMILY_450, GEAR_CRF450, C4, F450(30.4f, 7000), BIKE_PARTS("crf450")),
    bike("kx450f(2011)", "450f", FAMILY_450, GEAR_KX450F, C4, F450(31.8f, 7000), BIKE_PARTS("kx450f")),
    bike("rmz450(2011)", "450f", FAMILY_450, GEAR_RMZ450, C4, F450(29.7f, 6500), BIKE_PARTS("rmz450")),
    bike("yz450f(2011)", "450f", FAMILY_450, GEAR_YZ450F, C4, F450(32.6f, 7500), BIKE_PARTS("yz450f")),
    bike("450sxf(2011)", "450f", FAMILY_450, GEAR_450SXF_2011, C4, F450(34.9f, 7500, 12500), BIKE_PARTS("450sxf")),
    bike("350sxf(2011)", "450f", FAMILY_350, GEAR_350SXF, C4, F5(26.8f, 8000, 12000), BIKE_PARTS("350sxf")),
    bike("250sx(2012)", "250", FAMILY_250, GEAR_250SX, C2, F5(32.8f, 8000, 10500), BIKE_PARTS("250sx")),
    bike("cr250(2007)", "250", FAMILY_250, GEAR_CR250, C2, F5(30.6f, 7500, 10500), BIKE_PARTS("cr250")),
    bike("kx250(2006)", "250", FAMILY_250, GEAR_KX250, C2, F5(29.9f, 7500, 10500), BIKE_PARTS("kx250")),
    bike("rm250(2008)", "250", FAMILY_250, GEAR_RM250, C2, F5(31.2f, 8000, 10500), BIKE_PARTS("rm250")),
    bike("yz250(2012)", "250", FAMILY_250, GEAR_YZ250, C2, F5(32.1f, 8000, 10500), BIKE_PARTS("yz250")),
    bike("crf250(2013)", "250f", FAMILY_250F, GEAR_CRF250_2013, C4, F5(20.4f, 9500, 14000), BIKE_PARTS("crf250v2010")),
    bike("kx250f(2013)", "250f", FAMILY_250F, GEAR_KX250F_2013, C4, F5(20.1f, 9000, 14000), BIKE_PARTS("kx250fv2013")),
    bike("rmz250(2013)", "250f", FAMILY_250F, GEAR_RMZ250_2013, C4, F5(19.8f, 9000, 13500), BIKE_PARTS("rmz250v2010")),
    bike("yz250f(2013)", "250f", FAMILY_250F, GEAR_YZ250F_2013, C4, F5(20.2f, 9500, 14000), BIKE_PARTS("yz250fv2010")),
    bike("250sxf(2013)", "250f", FAMILY_250F, GEAR_250SXF_2013, C4, F5(20.3f, 9500, 14000), BIKE_PARTS("250sxfv2013")),
    bike("crf250(2009)", "250f", FAMILY_250F, GEAR_CRF250, C4, F5(19.4f, 9000, 13500), BIKE_PARTS("crf250")),
    bike("kx250f(2009)", "250f", FAMILY_250F, GEAR_KX250F, C4, F5(19.6f, 9000, 14000), BIKE_PARTS("kx250f")),
    bike("rmz250(2009)", "250f", FAMILY_250F, GEAR_RMZ250, C4, F5(19.1f, 8500, 13500), BIKE_PARTS("rmz250")),
    bike("yz250f(2009)", "250f", FAMILY_250F, GEAR_YZ250F, C4, F5(19.3f, 9000, 13500), BIKE_PARTS("yz250f")),
    bike("250sxf(2009)", "250f", FAMILY_250F, GEAR_250SXF_2009, C4, F5(19.9f, 9500, 14000), BIKE_PARTS("250sxf")),
    bike("crf250(2008)", "250f", FAMILY_250F, GEAR_CRF250, C4, F5(19.0f, 8500, 13500), BIKE_PARTS("crf250")),
    bike("kx250f(2008)", "250f", FAMILY_250F, GEAR_KX250F, C4, F5(19.2f, 8500, 13500), BIKE_PARTS("kx250f")),
    bike("rmz250(2008)", "250f", FAMILY_250F, GEAR_RMZ250, C4, F5(18.8f, 8500, 13500), BIKE_PARTS("rmz250")),
    bike("yz250f(2008)", "250f", FAMILY_250F, GEAR_YZ250F, C4, F5(18.9f, 8500, 13500), BIKE_PARTS("yz250f")),
    bike("cr125", "125", FAMILY_125, GEAR_CR125, C2, F5(16.8f, 10000, 13000), BIKE_PARTS("cr125")),
    bike("kx125", "125", FAMILY_125, GEAR_KX125, C2, F5(17.1f, 10500, 13000), BIKE_PARTS("kx125")),
    bike("rm125", "125", FAMILY_125, GEAR_RM125, C2, F5(16.3f, 10000, 14000), BIKE_PARTS("rm125")),
    bike("yz125", "125", FAMILY_125, GEAR_YZ125, C2, F5(17.4f, 10500, 13000), BIKE_PARTS("yz125")),
    bike("125sx", "125", FAMILY_125, GEAR_125SX, C2, F5(15.9f, 9500, 13000), BIKE_PARTS("125sx")),
    bike("crf250(2007)", "250f", FAMILY_250F, GEAR_CRF250, C4, F5(18.6f, 8000, 13500), BIKE_PARTS("crf250")),
    bike("kx250f(2007)", "250f", FAMILY_250F, GEAR_KX250F, C4, F5(18.7f, 8500, 13500), BIKE_PARTS("kx250f")),
    bike("rmz250(2007)", "250f", FAMILY_250F, GEAR_RMZ250, C4, F5(18.3f, 8000, 13500), BIKE_PARTS("rmz250")),
    bike("yz250f(2007)", "250f", FAMILY_250F, GEAR_YZ250F, C4, F5(18.5f, 8000, 13500), BIKE_PARTS("yz250f")),
    bike("yz250f_se(2006)", "250f", FAMILY_250F, GEAR_YZ250F, C4, F5(18.9f, 8500, 13500),
         BIKE_PARTS_SKIN("yz250f", "@yz250f_se.png")),
    bike("rs50cr", "50", FAMILY_50, GEAR_RS50, C50, F50(4.2f, 9500), BIKE_PARTS("cr125")),
    bike("rs50kx", "50", FAMILY_50, GEAR_RS50, C50, F50(4.4f, 10000), BIKE_PARTS("kx125")),
    bike("rs50rm", "50", FAMILY_50, GEAR_RS50, C50, F50(4.1f, 9500), BIKE_PARTS("rm125")),
    bike("rs50yz", "50", FAMILY_50, GEAR_RS50, C50, RS50YZ_FULL, BIKE_PARTS("yz125")),
};

// Also works when min is above max, as for the fork oil level; the result then falls as s rises.
float slider_value(float min, float max, float s) {
  // Written as a negated test so that NaN, which fails any comparison, becomes 0 along with
  // negative values.
  if (!(s >= 0.0f)) s = 0.0f;
  if (s > 1.0f) s = 1.0f;
  return min + s * (max - min);
}

}  // namespace

// The loops below stop at the null, so it has to stay last. A row of MODELS without a pointer here
// cannot be found by name.
const BikeModel* const BIKE_MODELS[] = {
    &MODELS[0],  &MODELS[1],  &MODELS[2],  &MODELS[3],  &MODELS[4],  &MODELS[5],  &MODELS[6],  &MODELS[7],
    &MODELS[8],  &MODELS[9],  &MODELS[10], &MODELS[11], &MODELS[12], &MODELS[13], &MODELS[14], &MODELS[15],
    &MODELS[16], &MODELS[17], &MODELS[18], &MODELS[19], &MODELS[20], &MODELS[21], &MODELS[22], &MODELS[23],
    &MODELS[24], &MODELS[25], &MODELS[26], &MODELS[27], &MODELS[28], &MODELS[29], &MODELS[30], &MODELS[31],
    &MODELS[32], &MODELS[33], &MODELS[34], &MODELS[35], &MODELS[36], &MODELS[37], &MODELS[38], &MODELS[39],
    &MODELS[40], &MODELS[41], &MODELS[42], &MODELS[43], &MODELS[44], nullptr,
};

// Compares whole names, case included. Returns null for a null or unknown name; bike_model_resolve
// is the variant that always gives a bike.
const BikeModel* bike_model_find(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; BIKE_MODELS[i]; i++)
    if (strcmp(BIKE_MODELS[i]->name, name) == 0) return BIKE_MODELS[i];
  return nullptr;
}

const BikeModel* bike_model_resolve(const char* name) {
  const BikeModel* model = bike_model_find(name);
  if (model) return model;
  // Any unknown name containing "125" gets the first 125 in the list, cr125; other names, and
  // null, get the first one containing "250f", which is kx250f(2013). crf250(2013) comes earlier
  // but has no f after the 250.
  const char* pattern = name && strstr(name, "125") ? "125" : "250f";
  for (int i = 0; BIKE_MODELS[i] && !model; i++)
    if (strstr(BIKE_MODELS[i]->name, pattern)) model = BIKE_MODELS[i];
  // A last resort for a catalogue in which neither pattern occurs, so that the result is never
  // null.
  if (!model) model = BIKE_MODELS[0];
  char message[128];
  // Both names are cut to 20 characters, which keeps the message within 83 characters and the
  // buffer. A null name is printed as empty.
  snprintf(message, sizeof message, "bike info for '%.20s' not found using '%.20s' instead", name ? name : "",
           model->name);
  console_print(message);
  return model;
}

// For a 450 the range comes out as about 0.28 at s = 0 and 0.68 at s = 1. The factor is exactly
// half the shock's, so the two have to be changed together.
float bike_model_fork_spring_rate(const BikeModel* model, float s) {
  return slider_value(model->fork_spring_rate_min, model->fork_spring_rate_max, s) * 0.0007440819724087572f;
}

// The range of 0 to 1/12 becomes 0 to 25.4.
float bike_model_fork_preload(const BikeModel* model, float s) {
  return slider_value(model->fork_preload_min, model->fork_preload_max, s) * 304.8f;
}

// Runs downwards: 127 at s = 0, 101.6 in the middle and 76.2 at s = 1.
float bike_model_fork_oil_level(const BikeModel* model, float s) {
  return slider_value(model->fork_oil_level_min, model->fork_oil_level_max, s) * 304.8f;
}

// For a 450 this gives about 3.7 at s = 0, 5.7 in the middle and 7.7 at s = 1.
float bike_model_shock_spring_rate(const BikeModel* model, float s) {
  return slider_value(model->shock_spring_rate_min, model->shock_spring_rate_max, s) * 0.0014881639448175144f;
}

float bike_model_shock_preload(const BikeModel* model, float s) {
  return slider_value(model->shock_preload_min, model->shock_preload_max, s) * 304.8f;
}

float bike_model_front_sprocket(const BikeModel* model) { return model->front_sprocket; }
float bike_model_rear_sprocket(const BikeModel* model) { return model->rear_sprocket; }

// Old names without a year stand for the 2008 bikes. Each new name has to be spelled exactly as in
// MODELS, or the lookup falls back to another bike.
const BikeNameAlias BIKE_NAME_ALIASES[BIKE_NAME_ALIAS_COUNT] = {
    {"crf250", "crf250(2008)"},
    {"kx250f", "kx250f(2008)"},
    {"rmz250", "rmz250(2008)"},
    {"yz250f", "yz250f(2008)"},
};

// Call this before a lookup: "crf250" itself is not in the catalogue, so bike_model_resolve alone
// would answer with kx250f(2013) and not crf250(2008). A name without an alias, or null, comes
// back as the same pointer, so the caller's string must outlive the result.
const char* bike_name_current(const char* name) {
  if (!name) return name;
  for (const BikeNameAlias& a : BIKE_NAME_ALIASES) {
    if (strcmp(name, a.old_name) == 0) return a.name;
  }
  return name;
}
