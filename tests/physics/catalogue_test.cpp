/*
 * Checks the table of bike models and the functions that find a model by name and read tuned
 * values out of it. The tests walk BIKE_MODELS to its null end or fetch a model with
 * bike_model_find, then compare fields with expected values, mostly from a local case table. The
 * state they share is the console ring, which the resolution test clears before each request so
 * that a line found there comes from that request. Torque rows hold one sample per 500 rpm, so
 * index 14 is 7000 rpm and index 49, the last, is 24500.
 */
#include "physics/catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "files/util.h"

namespace {

// next is the slot the following line will go to, so the newest line sits one before it. Adding
// CONSOLE_LINES first keeps the index from going negative when next is 0: it then wraps to
// CONSOLE_LINES - 1.
std::string last_console_line() {
  return console_ring.lines[(console_ring.next + CONSOLE_LINES - 1) % CONSOLE_LINES];
}

TEST(CatalogueTest, HoldsFortyFiveUniqueModelsInOrder) {
  std::set<std::string> names;
  int count = 0;
  while (BIKE_MODELS[count]) names.insert(BIKE_MODELS[count++]->name);
  EXPECT_EQ(count, BIKE_MODEL_COUNT);
  // The set drops repeated names, so a duplicate would leave it smaller than count.
  EXPECT_EQ(names.size(), 45u);
  EXPECT_STREQ(BIKE_MODELS[0]->name, "crf450(2013)");
  EXPECT_STREQ(BIKE_MODELS[5]->name, "350sxf(2013)");
  EXPECT_STREQ(BIKE_MODELS[31]->name, "cr125");
  EXPECT_STREQ(BIKE_MODELS[40]->name, "yz250f_se(2006)");
  EXPECT_STREQ(BIKE_MODELS[44]->name, "rs50yz");
}

TEST(CatalogueTest, FindIsExactAndResolutionFallsBackWithAMessage) {
  EXPECT_EQ(bike_model_find("CRF450(2013)"), nullptr);
  EXPECT_EQ(bike_model_find(nullptr), nullptr);
  // The fallback is not one fixed model: yz125x goes to cr125, the other unknown names to
  // kx250f(2013). The last request shows that the message quotes at most 20 characters of the
  // name, cutting after the t.
  struct Case {
    const char* request;
    const char* chosen;
    const char* message;  // null: no fallback message
  } cases[] = {
      {"crf450(2013)", "crf450(2013)", nullptr},
      {"rs50kx", "rs50kx", nullptr},
      {"CRF450(2013)", "kx250f(2013)", "bike info for 'CRF450(2013)' not found using 'kx250f(2013)' instead"},
      {"yz125x", "cr125", "bike info for 'yz125x' not found using 'cr125' instead"},
      {"", "kx250f(2013)", "bike info for '' not found using 'kx250f(2013)' instead"},
      {"abcdefghijklmnopqrstuvwxyz", "kx250f(2013)",
       "bike info for 'abcdefghijklmnopqrst' not found using 'kx250f(2013)' instead"},
  };
  for (const Case& c : cases) {
    // Sets next back to 0, which the no-message branch below relies on.
    console_clear();
    const BikeModel* model = bike_model_resolve(c.request);
    ASSERT_NE(model, nullptr) << c.request;
    EXPECT_STREQ(model->name, c.chosen) << c.request;
    if (c.message) {
      EXPECT_EQ(last_console_line(), c.message) << c.request;
    } else {
      EXPECT_EQ(console_ring.next, 0) << c.request;
    }
  }
}

// The class cannot be read off the model's name: 350sxf(2013) counts as a 250f while 350sxf(2011)
// counts as a 450f.
TEST(CatalogueTest, EngineClassesAndFamilies) {
  struct Case {
    const char* name;
    const char* engine_class;
    float frame_mass;
    float crank_inertia;
    float upshift_rpm;
    float rider_mass;
  } cases[] = {
      {"crf450(2013)", "450f", 4.735f, 0.008850098f, 10500, 5.46875f},
      {"350sxf(2013)", "250f", 4.735f, 7.0f / 1024, 10500, 5.46875f},
      {"350sxf(2011)", "450f", 4.735f, 7.0f / 1024, 10500, 5.46875f},
      {"yz250(2012)", "250", 4.365625f, 7.0f / 1024, 9000, 5.46875f},
      {"crf250(2007)", "250f", 4.24f, 5.0f / 1024, 12500, 4.6875f},
      {"125sx", "125", 3.65375f, 5.0f / 1024, 12000, 4.6875f},
      {"rs50cr", "50", 3.34125f, 0.0011935764f, 12000, 4.6875f},
  };
  for (const Case& c : cases) {
    const BikeModel* m = bike_model_find(c.name);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_STREQ(m->engine_class, c.engine_class) << c.name;
    EXPECT_FLOAT_EQ(m->frame_mass, c.frame_mass) << c.name;
    EXPECT_FLOAT_EQ(m->crank_inertia, c.crank_inertia) << c.name;
    EXPECT_FLOAT_EQ(m->upshift_rpm, c.upshift_rpm) << c.name;
    EXPECT_FLOAT_EQ(m->rider_mass, c.rider_mass) << c.name;
  }
}

// Models can share parts. rs50rm takes the parts tested here from rm125, and yz250f_se(2006) has
// its own texture but the frame and front plate of yz250f. The year in a part name need not be the
// model's: rmz250(2013) uses v2010 parts.
TEST(CatalogueTest, PartNamesComeFromEachModelsBaseWord) {
  struct Case {
    const char* name;
    const char* frame_model;
    const char* bike_texture;
    const char* front_plate_model;
  } cases[] = {
      {"crf450(2013)", "@crf450v2013_frame.qm", "@crf450v2013.png", "@crf450v2013_front_plate.qm"},
      {"crf450(2011)", "@crf450_frame.qm", "@crf450.png", "@crf450_front_plate.qm"},
      {"rmz250(2013)", "@rmz250v2010_frame.qm", "@rmz250v2010.png", "@rmz250v2010_front_plate.qm"},
      {"yz250f_se(2006)", "@yz250f_frame.qm", "@yz250f_se.png", "@yz250f_front_plate.qm"},
      {"rs50rm", "@rm125_frame.qm", "@rm125.png", "@rm125_front_plate.qm"},
  };
  for (const Case& c : cases) {
    const BikeModel* m = bike_model_find(c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->frame_model, c.frame_model);
    EXPECT_STREQ(m->bike_texture, c.bike_texture);
    EXPECT_STREQ(m->front_plate_model, c.front_plate_model);
  }
  const BikeModel* m = BIKE_MODELS[0];
  EXPECT_STREQ(m->rider_shape, "@generic_rider.shp");
  EXPECT_STREQ(m->rear_wheel_shape, "@rear_wheel.shp");
  EXPECT_STREQ(m->body_first_person_model, "@rider_body_fp.qm");
  EXPECT_FLOAT_EQ(m->rest_pose[8][1], -0.88f);
  EXPECT_FLOAT_EQ(m->peg_point[0][0], -0.6f);  // the left side first
  EXPECT_FLOAT_EQ(m->peg_point[1][0], 0.6f);
}

TEST(CatalogueTest, SixGearsOnlyWhereTheGearboxHasThem) {
  std::set<std::string> six = {"kx125", "rm125", "yz125", "125sx", "250sxf(2013)", "250sxf(2009)",
                               "rs50cr", "rs50kx", "rs50rm", "rs50yz"};
  for (int i = 0; BIKE_MODELS[i]; i++) {
    const BikeModel* m = BIKE_MODELS[i];
    // Counts ratios up to the first that is not above zero; the bound on BIKE_GEARS stops the scan
    // on a full gearbox.
    int gears = 0;
    while (gears < BIKE_GEARS && m->gear_ratio[gears] > 0) gears++;
    EXPECT_EQ(gears, six.count(m->name) ? 6 : 5) << m->name;
    EXPECT_GT(m->primary_ratio, 0) << m->name;
  }
  const BikeModel* crf = bike_model_find("crf450(2013)");
  EXPECT_EQ(crf->gear_ratio[0], 9.0f / 5.0f);
  EXPECT_EQ(crf->primary_ratio, 63.0f / 23.0f);
  // A five-speed box fills its sixth slot with -1, so a ratio must be tested before it is used.
  EXPECT_EQ(crf->gear_ratio[5], -1.0f);
}

// Every curve of our own: flat at the bottom, one hump to its peak within the
// class's range, 0 or less at the rev limit and falling beyond it.
TEST(CatalogueTest, FullThrottleCurvesHaveTheShapeOfTheirClass) {
  struct Range {
    const char* prefix;
    float peak_lo, peak_hi;
    int rpm_lo, rpm_hi;
  };
  for (int i = 0; BIKE_MODELS[i]; i++) {
    const BikeModel* m = BIKE_MODELS[i];
    const float* t = m->full_throttle_torque;
    std::string name = m->name;
    if (name == "crf450(2013)" || name == "rs50yz") continue;  // given rows, checked below
    float flat = strcmp(m->engine_class, "50") == 0 ? 1.0f : 5.0f;
    EXPECT_EQ(t[0], flat) << name;
    // The first of equal samples wins, so a plateau at the top fails the strict fall demanded
    // after the peak.
    int peak = 0;
    for (int k = 1; k < BIKE_TORQUE_POINTS; k++)
      if (t[k] > t[peak]) peak = k;
    // Index of the first sample at 0 or less, the rev limit: 24 means 12000 rpm.
    int limit = 0;
    while (limit < BIKE_TORQUE_POINTS && t[limit] > 0) limit++;
    ASSERT_LT(limit, BIKE_TORQUE_POINTS) << name;
    // Falls from the peak to the limit and keeps falling beyond it.
    for (int k = peak + 1; k < BIKE_TORQUE_POINTS; k++) EXPECT_LT(t[k], t[k - 1]) << name << " at " << k;
    float lo = 0, hi = 0;
    int rpm_lo = 0, rpm_hi = 0, limit_rpm = 0;
    // The 350s go first by name prefix, because their engine_class is 250f or 450f and the ranges
    // of those classes would not fit their peak of 26 to 28.
    bool is350 = name.rfind("350", 0) == 0;
    if (is350) {
      lo = 26, hi = 28, rpm_lo = 8000, rpm_hi = 8500, limit_rpm = name == "350sxf(2013)" ? 13500 : 12000;
    } else if (strcmp(m->engine_class, "450f") == 0) {
      lo = 29.7f, hi = 36.1f, rpm_lo = 6500, rpm_hi = 7500, limit_rpm = name == "450sxf(2011)" ? 12500 : 12000;
    } else if (strcmp(m->engine_class, "250") == 0) {
      lo = 29.9f, hi = 32.8f, rpm_lo = 7500, rpm_hi = 8000, limit_rpm = 10500;
    } else if (strcmp(m->engine_class, "250f") == 0) {
      // Zero marks a class with two permitted limits, 13500 or 14000 rpm, tested separately below.
      lo = 18.3f, hi = 20.4f, rpm_lo = 8000, rpm_hi = 9500, limit_rpm = 0;
    } else if (strcmp(m->engine_class, "125") == 0) {
      lo = 15.9f, hi = 17.4f, rpm_lo = 9500, rpm_hi = 10500, limit_rpm = name == "rm125" ? 14000 : 13000;
    } else {
      lo = 4, hi = 4.5f, rpm_lo = 9500, rpm_hi = 10000, limit_rpm = 13500;
    }
    EXPECT_GE(t[peak], lo) << name;
    EXPECT_LE(t[peak], hi) << name;
    EXPECT_GE(peak * 500, rpm_lo) << name;
    EXPECT_LE(peak * 500, rpm_hi) << name;
    if (limit_rpm)
      EXPECT_EQ(limit * 500, limit_rpm) << name;
    else
      EXPECT_TRUE(limit * 500 == 13500 || limit * 500 == 14000) << name;
    // Equal neighbours are allowed on the way up, which lets the flat bottom pass; the fall after
    // the peak is strict.
    for (int k = 1; k <= peak; k++) EXPECT_GE(t[k], t[k - 1]) << name << " at " << k;
  }
  const BikeModel* crf = bike_model_find("crf450(2013)");
  EXPECT_EQ(crf->full_throttle_torque[14], 31.0f);
  EXPECT_EQ(crf->full_throttle_torque[24], 0.0f);
  EXPECT_EQ(crf->full_throttle_torque[49], -34.0f);
  const BikeModel* yz = bike_model_find("rs50yz");
  EXPECT_EQ(yz->full_throttle_torque[19], 4.312261f);
  EXPECT_EQ(yz->full_throttle_torque[49], -5.5f);
}

// At higher speeds these torques turn negative, which is engine braking: the crf450(2013) row goes
// from 2 at 0 rpm through 0 at 1500 to -23 at 24500. Neighbouring indexes are checked where a row
// steps or holds, such as cr250(2007) at -10 for both 11000 and 11500 rpm.
TEST(CatalogueTest, ClosedThrottleTablesByEngine) {
  struct Case {
    const char* name;
    int index;
    float value;
  } cases[] = {
      {"crf450(2013)", 0, 2}, {"crf450(2013)", 3, 0},    {"crf450(2013)", 4, -1},   {"crf450(2013)", 49, -23},
      {"kx250f(2013)", 6, -2}, {"cr250(2007)", 5, -1.2f}, {"cr250(2007)", 22, -10}, {"cr250(2007)", 23, -10},
      {"cr125", 24, -11},      {"rs50yz", 21, -4.5f},     {"rs50yz", 22, -5},       {"rs50yz", 24, -5.5f},
      {"rs50yz", 49, -11.5f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bike_model_find(c.name)->closed_throttle_torque[c.index], c.value) << c.name << " " << c.index;
}

// The slider runs from 0 to 1 and values outside are pulled to the nearer end: -0.5 reads 0.28 and
// 7 reads 0.68. NAN counts as 0, hence 127. Lengths come out in millimetres: 25.4 is one inch, and
// the oil level drops from 127 (5 inches) to 76.2 (3 inches) as the slider rises.
TEST(CatalogueTest, ReadOutsClampTheSliderAndConvertUnits) {
  const BikeModel* m = bike_model_find("crf450(2013)");
  struct Case {
    float (*read)(const BikeModel*, float);
    float s;
    float expected;
  } cases[] = {
      {bike_model_fork_spring_rate, -0.5f, 0.28f},
      {bike_model_fork_spring_rate, 7, 0.68f},
      {bike_model_shock_spring_rate, 0, 3.7f},
      {bike_model_shock_spring_rate, 1, 7.7f},
      {bike_model_fork_preload, 1, 25.4f},
      {bike_model_shock_preload, 0.5f, 50.8f},
      {bike_model_fork_oil_level, 0, 127},
      {bike_model_fork_oil_level, 1, 76.2f},
      {bike_model_fork_oil_level, NAN, 127},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.read(m, c.s), c.expected, 1e-3) << c.s;
  EXPECT_EQ(bike_model_front_sprocket(m), 13);
  EXPECT_EQ(bike_model_rear_sprocket(m), 48);
}

}  // namespace
