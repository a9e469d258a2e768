// The settings file: its lines in order with their defaults, the reader's
// rules, and a write that never leaves a half-written file behind.
#include "ui/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>

#include "files/util.h"
#include "race/demo.h"
#include "settings_fixture.h"
#include "ui/bindings.h"
#include "ui/graphics_presets.h"

namespace {

// Relies on SetUp having reset the settings and applied the stability and graphics presets, so any
// change to a default, a preset or the order of the lines shows up here.
TEST_F(SettingsTest, TheFileWrittenAfterTheStartUpPresetsMatchesTheGoldenFile) {
  std::string golden = file_read_all(std::string(VELMORA_SOURCE_DIR) + "/tests/ui/config_golden.txt");
  ASSERT_FALSE(golden.empty());
  std::vector<std::string> want = lines(golden), got = lines(written());
  // The loop stops at the shorter of the two files and at the first line that differs, giving its
  // number counted from 1. A file that merely lacks lines or has extra ones at the end passes the
  // loop and is caught by the size check after it.
  for (size_t i = 0; i < want.size() && i < got.size(); i++) ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(got.size(), want.size());
}

TEST_F(SettingsTest, WritingReadingAndWritingAgainGivesTheSameBytes) {
  // Away from the defaults everywhere the file can say something.
  skill_choice.selected = 2;
  laps_slider.value = 12;
  gate_choices[7].selected = 4;
  first_person_height_slider.value = 0.40625;
  widget_text_set(&server_name_field, "race.example");
  strcpy(server_name_history[3], "older.example");
  widget_text_set(&rider_name_field, "A Rider");
  bike_choice.selected = 12;
  stability_slider.value = 40;
  stability_preset_apply(40);
  // Set after the stability preset, so 0.41 is the value written whatever the preset does to this
  // slider.
  rider_mass_distribution_slider.value = 0.41;
  map_scale = 2.5f;
  demo_backups = 3;
  track_folder_setting = "othertrack";
  binding_parse(&key_bindings[BINDING_LEFT], "(-1.000000,0.000000)Mouse.axis[0]");
  std::string first = written();
  // Back to defaults between the two writes. Without this the second write would match even if the
  // reader did nothing.
  settings_reset_defaults();
  read(first);
  std::string second = written();
  EXPECT_EQ(second, first);
  // Equal bytes alone would also come from a setting that both writes leave out, so a few values
  // are checked by their text. A choice is stored as its option's text, not its index: option 4 of
  // gate 7 becomes "Robot (4 stroke)" under a key with a two-digit gate number.
  EXPECT_EQ(value_of(second, "slot07"), "Robot (4 stroke)");
  EXPECT_EQ(value_of(second, "left_key"), "(-1.000000,0.000000)Mouse.axis[0]");
  EXPECT_EQ(value_of(second, "roll_damping"), "60.000000");
}

// One settings file as text, and the check to run once it has been read. The name appears in the
// trace of a failing check.
struct ReadCase {
  const char* name;
  std::string file;
  std::function<void()> check;
};

TEST_F(SettingsTest, TheReaderAppliesLinesByItsRules) {
  // Taken in the state SetUp leaves. The loop below rebuilds that state before each case, so its
  // literal 100 has to give the same stability values as the slider's default does here, or the
  // cases using unchanged would fail.
  const std::string defaults = written();
  auto unchanged = [&] { EXPECT_EQ(written(), defaults); };
  const ReadCase cases[] = {
      {"empty file", "", unchanged},
      {"lines without =", "skill Expert\nfov 20\n\n", unchanged},
      {"unknown keys", "nosuchkey=5\nslot40=Robot\nserver_name_hist16=x\n", unchanged},
      {"keys are case-sensitive", "Skill=Expert\nFOV=20\n", unchanged},
      {"option texts are case-sensitive", "skill=expert\n", [] { EXPECT_EQ(skill_choice.selected, 0); }},
      {"an option", "skill=Expert\n", [] { EXPECT_EQ(skill_choice.selected, 2); }},
      {"a value holding =", "server_name=a=b\n", [] { EXPECT_STREQ(server_name_field.text, "a=b"); }},
      {"CRLF", "fov=150\r\nlaps=7\r\r\n", [] {
         EXPECT_EQ(fov_slider.value, 150);
         EXPECT_EQ(laps_slider.value, 7);
       }},
      {"the last of a repeated key", "skill=Amateur\nskill=Expert\nskill=x\n",
       [] { EXPECT_EQ(skill_choice.selected, 2); }},
      {"sliders clamp", "fov=500\nminutes=-3\nground_detail=1e30\n", [] {
         // Values out of range are pulled to the nearest end rather than dropped: 500 becomes 170,
         // -3 becomes 0 and 1e30 becomes 100.
         EXPECT_EQ(fov_slider.value, 170);
         EXPECT_EQ(minutes_slider.value, 0);
         EXPECT_EQ(ground_detail_slider.value, 100);
       }},
      {"a slider without a number", "fov=abc\nvolume=nan\n", [] {
         // Both sliders keep their defaults. The nan case matters because C number parsing accepts
         // that word, and comparisons with NaN are false, so a plain clamp could let it through.
         EXPECT_EQ(fov_slider.value, 110);
         EXPECT_EQ(volume_slider.value, 10);
       }},
      {"map_scale clamps", "map_scale=0.01\n", [] { EXPECT_EQ(map_scale, 0.125f); }},
      {"map_scale clamps above", "map_scale=20\n", [] { EXPECT_EQ(map_scale, 8.0f); }},
      {"map_scale without a number", "map_scale=nan\nmap_scale=x\n", [] { EXPECT_EQ(map_scale, 1.0f); }},
      {"a history entry of 126", "server_name_hist03=" + std::string(126, 'h') + "\n",
       [] { EXPECT_EQ(strlen(server_name_history[3]), 126u); }},
      {"a history entry of 127 is ignored", "server_name_hist03=" + std::string(127, 'h') + "\n",
       [] { EXPECT_EQ(server_name_history[3][0], 0); }},
      {"a server name is cut to 127", "server_name=" + std::string(200, 's') + "\n",
       [] { EXPECT_EQ(strlen(server_name_field.text), 127u); }},
      {"a line over 1023 bytes comes in pieces", "server_name=" + std::string(1500, 's') + "=x\nfov=20\n", [] {
         // The line is 12 + 1500 + 2 = 1514 bytes. The first 1023 hold the key and 1011 letters,
         // cut to 127 for the field. The remaining 491 read as a line of their own, whose key is
         // 489 letters long and unknown. The fov line after it must still be read normally.
         EXPECT_EQ(strlen(server_name_field.text), 127u);
         EXPECT_EQ(fov_slider.value, 20);
       }},
      {"use_fbo No", "use_fbo=No\n", [] { EXPECT_STREQ(render_texture_choice.options[render_texture_choice.selected], "Hardware/Copy"); }},
      {"use_fbo Yes", "use_fbo=Yes\n",
       [] { EXPECT_STREQ(render_texture_choice.options[render_texture_choice.selected], "Hardware/Direct"); }},
      {"use_fbo with no option keeps Yes", "use_fbo=maybe\n",
       [] { EXPECT_STREQ(render_texture_choice.options[render_texture_choice.selected], "Hardware/Direct"); }},
      {"a later render_texture wins", "use_fbo=No\nrender_texture=Shaders/Direct\n",
       [] { EXPECT_EQ(render_texture_choice.selected, 4); }},
      {"an earlier render_texture loses", "render_texture=Shaders/Direct\nuse_fbo=No\n",
       [] { EXPECT_EQ(render_texture_choice.selected, 1); }},
      {"ground_texture_distance is ignored", "ground_texture_distance=5\n", unchanged},
      {"integers", "xres=800x\nyres=-2147483648\ndemo_backups= 4\n", [] {
         // Text after the digits and a space before them are tolerated, and the lowest 32-bit
         // value is still accepted.
         EXPECT_EQ(xres, 800);
         EXPECT_EQ(yres, INT_MIN);
         EXPECT_EQ(demo_backups, 4);
       }},
      {"integers beyond 32 bits", "xres=2147483648\nyres=-99999999999999999999\nspy=x\n", unchanged},
      {"a gate", "slot05=Robot (4 stroke)\nslot39=Human\n", [] {
         EXPECT_EQ(gate_choices[5].selected, 4);
         EXPECT_EQ(gate_choices[39].selected, 1);
       }},
      {"the track folder", "track=myfolder\n", [] { EXPECT_STREQ(track_folder_setting, "myfolder"); }},
      {"a binding with a key", "throttle_key=(k)q\nclutch_key=w\n", [] {
         // The "(k)" prefix is optional: with or without it the key name is what follows.
         EXPECT_STREQ(key_bindings[BINDING_THROTTLE].key_name, "q");
         EXPECT_STREQ(key_bindings[BINDING_CLUTCH].key_name, "w");
       }},
      {"a binding with an axis", "left_key=(-1.000000,0.000000)Mouse.axis[1]\n", [] {
         // Reading an axis also clears the key name, so the binding holds one kind of input. The
         // two numbers in parentheses become the ends of its range.
         const KeyBinding& b = key_bindings[BINDING_LEFT];
         EXPECT_EQ(b.key_name, nullptr);
         EXPECT_STREQ(b.axis_description, "Mouse.axis[1]");
         EXPECT_EQ(b.range_min, -1);
         EXPECT_EQ(b.range_max, 0);
       }},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases change global settings, so each starts afresh, with the presets applied in the same
    // order as in SetUp.
    settings_reset_defaults();
    stability_preset_apply(100);
    graphics_preset_compatibility();
    read(c.file);
    c.check();
  }
}

// With neither a key nor an axis there is nothing to write, so the file cannot record that a
// binding was cleared, and the next read leaves the default "s" in place.
TEST_F(SettingsTest, AnUnboundBindingHasNoLineAndComesBackAtItsDefault) {
  KeyBinding& b = key_bindings[BINDING_SCREENSHOT];
  b.key_name = nullptr;
  b.axis_description = nullptr;
  std::string text = written();
  EXPECT_EQ(value_of(text, "screenshot_key"), "(absent)");
  settings_reset_defaults();
  read(text);
  EXPECT_STREQ(key_bindings[BINDING_SCREENSHOT].key_name, "s");
}

TEST_F(SettingsTest, TheFileIsWrittenWholeOrNotAtAll) {
  std::filesystem::create_directories(home.path + "Velmora");
  // 20 is not the default fov, so a write that touched the old file would be noticed.
  file_write_all(config_path, "fov=20\n");
  struct stat before;
  ASSERT_EQ(stat(config_path.c_str(), &before), 0);

  // A folder where the temporary file goes: nothing can be written.
  // Each failure says so once on the console (and in the log).
  std::string temp = config_path + ".tmp";
  std::filesystem::create_directory(temp);
  console_clear();
  config_write();
  EXPECT_EQ(file_read_all(config_path), "fov=20\n");
  EXPECT_EQ(console_ring.next, 1);
  EXPECT_STREQ(console_ring.lines[0], "Settings not saved");
  std::filesystem::remove(temp);

  // A disk that is full: every byte is refused when it is flushed, and the
  // temporary file goes again.
  ASSERT_EQ(symlink("/dev/full", temp.c_str()), 0);
  config_write();
  EXPECT_EQ(file_read_all(config_path), "fov=20\n");
  // Looks at the link itself instead of following it to the device. A link left behind would send
  // the next write to the full device as well.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
  EXPECT_EQ(console_ring.next, 2);
  EXPECT_STREQ(console_ring.lines[1], "Settings not saved");

  // A whole file replaces the old one by a rename, without a word.
  config_write();
  EXPECT_EQ(console_ring.next, 2);
  EXPECT_EQ(file_read_all(config_path), written());
  EXPECT_FALSE(std::filesystem::exists(temp));
  struct stat after;
  ASSERT_EQ(stat(config_path.c_str(), &after), 0);
  // The temporary file exists alongside the old one until the rename, so their inode numbers
  // differ. Rewriting the old file in place would have kept its number.
  EXPECT_NE(after.st_ino, before.st_ino);

  // And reading it gives back what was written.
  fov_slider.value = 99;
  // Differs from both the old file's 20 and the written 110, so only a real read of the new file
  // gives 110.
  config_read();
  EXPECT_EQ(fov_slider.value, 110);
}

TEST_F(SettingsTest, GraphicsPresetsSetTheirColumns) {
  graphics_preset_apply(GRAPHICS_HIGH_FPS);
  EXPECT_EQ(ground_detail_slider.value, 50);
  EXPECT_EQ(render_texture_choice.selected, 2);
  EXPECT_EQ(use_shader_choice.selected, 0);
  EXPECT_EQ(roost_density_slider.value, 0);
  graphics_preset_apply(GRAPHICS_HIGH_DETAIL);
  EXPECT_EQ(ground_texture_dim_choice.selected, 3);
  EXPECT_EQ(model_detail_slider.value, 75);
  EXPECT_EQ(texture_compress_choice.selected, 0);
  graphics_preset_apply(GRAPHICS_NORMAL);
  EXPECT_EQ(render_texture_choice.selected, 4);
  graphics_preset_apply(7);  // no such preset
  EXPECT_EQ(render_texture_choice.selected, 4);
  // Every row names exactly one setting and holds valid indices.
  for (const GraphicsPresetRow& row : GRAPHICS_PRESETS) {
    // Negating each pointer turns it into a bool, so the two differ only when exactly one is set.
    EXPECT_NE(!row.slider, !row.choice);
    for (double v : row.values) {
      if (row.choice) {
        // The same column of doubles serves both kinds of row: an option index for a choice, a
        // value up to the maximum for a slider.
        EXPECT_LT(int(v), row.choice->option_count) << row.choice->caption;
      } else {
        EXPECT_LE(v, row.slider->max) << row.slider->caption;
      }
    }
  }
}

}  // namespace
