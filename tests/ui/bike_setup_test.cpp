// The bike-setup block and the stability presets.
#include "ui/bike_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include "physics/catalogue.h"
#include "settings_fixture.h"
#include "ui/variants.h"

namespace {

// Adds bike graphics to the settings fixture's home folder, so that bike_texture_choice has more
// than its default option. Only the file names matter here.
struct BikeSetupTest : SettingsTest {
  void SetUp() override {
    // Two graphics for "kx250f(2008)" and one for the default bike.
    std::string folder = home.file("data/bikes/");
    std::filesystem::create_directories(folder);
    for (const char* name : {"kx250f-blue.png", "kx250f-red.png", "450sxfv2013-gold.png"})
      file_write_all(folder + name, "not read");
    // Comes after the files are written, because the default bike's "gold" must already be among
    // the options when a test starts.
    SettingsTest::SetUp();
  }
  static std::string bike() { return bike_choice.options[bike_choice.selected]; }
  static std::string graphics() { return bike_texture_choice.options[bike_texture_choice.selected]; }
  // Feeds the lines to bike_setup_read_key in the order given, as a settings file would, and
  // expects each key to be known. Every line, the last one too, must end in a newline, because the
  // next search starts just after it.
  static void read_block(const char* text) {
    std::string s = text;
    for (size_t at = 0; at < s.size();) {
      size_t end = s.find('\n', at);
      std::string line = s.substr(at, end - at);
      size_t eq = line.find('=');
      EXPECT_EQ(bike_setup_read_key(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str()), 1) << line;
      at = end + 1;
    }
  }
};

TEST_F(BikeSetupTest, TheBlockIsTheMiddleOfTheSettingsFile) {
  std::string path = home.file("setup");
  Stream* s = stream_open(path.c_str(), "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(bike_setup_write(s), 1);
  stream_close(s);
  std::vector<std::string> block = lines(file_read_all(path));
  std::vector<std::string> whole = lines(written());
  ASSERT_EQ(block.size(), 57u);
  EXPECT_EQ(block.front(), "bike=450sxf(2013)");
  EXPECT_EQ(block.back(), "rider_mass_distribution=0.330000");
  // Finds the 57 lines as one unbroken run, so a reordered or interleaved key fails even if all of
  // them are present. The two lines around the run then fix its place in the file.
  auto at = std::search(whole.begin(), whole.end(), block.begin(), block.end());
  ASSERT_NE(at, whole.end());
  EXPECT_EQ(*(at - 1), "time_trial_abort=Yes");
  EXPECT_EQ(*(at + 57), "video_mode=Default Fullscreen");

  // A full disk: the block answers that it was not written.
  s = stream_open("/dev/full", "wb");
  ASSERT_NE(s, nullptr);
  // Writes to /dev/full fail for lack of space. The answer is checked before the stream is closed,
  // so the writer has to notice the error itself.
  EXPECT_EQ(bike_setup_write(s), 0);
  stream_close(s);
}

TEST_F(BikeSetupTest, TheBikeComesBeforeItsGraphics) {
  EXPECT_EQ(bike_texture_choice.option_count, 2);  // "default", "gold"
  // The short name is resolved to "kx250f(2008)" and rebuilds the graphics list, so "red" can then
  // be found in it.
  read_block("bike=kx250f\nbike_texture=red\n");    // an old name
  EXPECT_EQ(bike(), "kx250f(2008)");
  EXPECT_EQ(graphics(), "red");
  EXPECT_STREQ(rider_choice_current().bike_texture, "@bikes/kx250f-red.png");
  // Graphics named before the bike are lost when the bike line rebuilds them.
  read_block("bike_texture=blue\nbike=kx250f(2009)\n");
  EXPECT_EQ(bike(), "kx250f(2009)");
  EXPECT_EQ(graphics(), "default");
  // A bike the catalogue does not hold keeps the bike and still rebuilds.
  read_block("bike_texture=blue\nbike=nosuchbike\n");
  EXPECT_EQ(bike(), "kx250f(2009)");
  EXPECT_EQ(graphics(), "default");
  // The options are "default", "blue" and "red": the kx250f files serve the 2009 model as well as
  // the 2008 one.
  EXPECT_EQ(bike_texture_choice.option_count, 3);
  EXPECT_EQ(rider_choice_current().bike_texture, nullptr);
}

TEST_F(BikeSetupTest, OnlyTheBlocksKeysAreSetupKeys) {
  // Keys must match whole and in case, so neither "Stability" nor "bike_textures" passes for a
  // real key.
  EXPECT_EQ(bike_setup_read_key("Stability", "0"), 0);
  EXPECT_EQ(bike_setup_read_key("fov", "20"), 0);
  EXPECT_EQ(bike_setup_read_key("bike_textures", "x"), 0);
  EXPECT_EQ(stability_slider.value, 100);
  // A known key counts whether or not its value is valid.
  EXPECT_EQ(bike_setup_read_key("arcade", "maybe"), 1);
  EXPECT_EQ(arcade_choice.selected, 1);
  EXPECT_EQ(bike_setup_read_key("number", "12345"), 1);
  // The number field holds three characters and drops the rest.
  EXPECT_STREQ(rider_number_field.text, "123");
  EXPECT_EQ(bike_setup_read_key("max_dab_speed", "1"), 1);
  // 1 is below the slider's range and is raised to its minimum, 5.
  EXPECT_EQ(max_dab_speed_slider.value, 5);
}

// The rows stand for stability 0, 20, 40, 60, 80 and 100. 30 is halfway between the second and
// third, so roll damping is halfway from 50 to 60, which is 55. Values outside 0 to 100 take the
// nearest end row, even at the limits of int.
TEST_F(BikeSetupTest, StabilityPresetsInterpolateBetweenTheirRows) {
  const struct {
    int stability;
    double roll_damping, roll_limit_angle, restricted_lock, direct_steering;
  } cases[] = {
      {0, 40, 90, 45, 1},      {100, 80, 35, 5, 0},    {30, 55, 45, 12.5, 1}, {50, 65, 42.5, 7.5, 1},
      {90, 77.5, 35, 5, 0.5},  {-20, 40, 90, 45, 1},   {150, 80, 35, 5, 0},   {20, 50, 45, 15, 1},
      {INT_MIN, 40, 90, 45, 1}, {INT_MAX, 80, 35, 5, 0},
  };
  for (const auto& c : cases) {
    stability_preset_apply(c.stability);
    EXPECT_NEAR(roll_damping_slider.value, c.roll_damping, 1e-9) << c.stability;
    EXPECT_NEAR(roll_limit_angle_slider.value, c.roll_limit_angle, 1e-9) << c.stability;
    EXPECT_NEAR(restricted_lock_slider.value, c.restricted_lock, 1e-9) << c.stability;
    EXPECT_NEAR(direct_steering_slider.value, c.direct_steering, 1e-9) << c.stability;
  }
  // Row 0 and row 5 whole.
  stability_preset_apply(0);
  // The first index is the setting and the second the preset row. The comparison is exact, so
  // interpolation may leave no rounding error at either end.
  for (int k = 0; k < STABILITY_ADVANCED_COUNT; k++) EXPECT_EQ(STABILITY_ADVANCED[k]->value, STABILITY_PRESETS[k][0]);
  stability_preset_apply(100);
  for (int k = 0; k < STABILITY_ADVANCED_COUNT; k++) EXPECT_EQ(STABILITY_ADVANCED[k]->value, STABILITY_PRESETS[k][5]);
}

TEST_F(BikeSetupTest, StabilityComesBeforeTheAdvancedKeys) {
  read_block("stability=30.7\nrestricted_lock=20\n");
  EXPECT_NEAR(stability_slider.value, 30.7, 1e-5);
  // The slider keeps 30.7 but the preset uses the whole part, 30. Interpolating with the fraction
  // would give 55.35.
  EXPECT_NEAR(roll_damping_slider.value, 55, 1e-9);
  EXPECT_EQ(restricted_lock_slider.value, 20);
  read_block("restricted_lock=20\nstability=0\n");
  // In this order the preset of 0 overwrites the 20 just read with its own 45, which is why the
  // settings file must have stability first.
  EXPECT_EQ(restricted_lock_slider.value, 45);
  // A stability that is no number still applies the preset of the value kept.
  roll_damping_slider.value = 3;
  read_block("stability=abc\n");
  EXPECT_EQ(stability_slider.value, 0);
  // The bad text leaves the slider at 0, and the preset of 0 replaces the 3 with 40.
  EXPECT_EQ(roll_damping_slider.value, 40);
}

TEST_F(BikeSetupTest, TheRiderIsBuiltFromTheSettings) {
  RiderChoice c = rider_choice_current();
  EXPECT_STREQ(c.number, "999");
  EXPECT_STREQ(c.name, "Kip Sarno");
  EXPECT_STREQ(c.bike, "450sxf(2013)");
  // A look left at "default" is passed on as null and not as the word itself.
  EXPECT_EQ(c.body_texture, nullptr);
  EXPECT_EQ(c.head_texture, nullptr);
  EXPECT_EQ(c.bike_texture, nullptr);
  EXPECT_EQ(c.wheels_texture, nullptr);
  bike_texture_choice.selected = 1;
  // The file name uses "450sxfv2013", not the catalogue's "450sxf(2013)", so the path can't be
  // built from the displayed name alone.
  EXPECT_STREQ(rider_choice_current().bike_texture, "@bikes/450sxfv2013-gold.png");
  // The catalogue's models are the bike's options, in catalogue order.
  ASSERT_EQ(bike_choice.option_count, BIKE_MODEL_COUNT);
  for (int i = 0; i < BIKE_MODEL_COUNT; i++) EXPECT_STREQ(bike_choice.options[i], BIKE_MODELS[i]->name);
}

}  // namespace
