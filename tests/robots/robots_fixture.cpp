/*
 * Gives the robot tests a captured log, a temporary home folder, a small line store and made-up
 * lines to put in it. The fixtures work through environment variables and globals: their
 * constructors set these and drop cached state, and their destructors reset it, so two of one kind
 * should not be alive at once. slot_fill takes its ids from the counter that StoreFixture zeroes.
 */
#include "robots/robots_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>

#include "files/index.h"
#include "files/paths.h"
#include "platform/log.h"
#include "race/track.h"

LogCapture::LogCapture() : path(temp.path + "log.txt") {
  zent_log_reset_for_test();
  setenv("ZENT_LOGFILE", path.c_str(), 1);
}

LogCapture::~LogCapture() {
  // Members are destroyed after this body, so the log is closed while temp still exists.
  zent_log_close();
  zent_log_reset_for_test();
  unsetenv("ZENT_LOGFILE");
}

std::string LogCapture::text() {
  zent_log("\023FLUSH");
  // Strips time stamps such as "[0:01:02.03] ", which differ from run to run.
  return std::regex_replace(file_read_all(path), std::regex(R"(\[\d+:\d\d:\d\d\.\d\d\] )"), "");
}

int LogCapture::count(const std::string& needle) {
  std::string all = text();
  int n = 0;
  // Moving on by one character counts overlapping matches too: "aa" is found twice in "aaa".
  for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) n++;
  return n;
}

HomeFolder::HomeFolder() : home(temp.path + "Velmora/") {
  std::filesystem::create_directories(home);
  setenv("XDG_DATA_HOME", temp.path.c_str(), 1);
  setenv("VL_HOME", VELMORA_BUILD_DIR, 1);
  // Both resets follow the setenv calls, so that folders looked up earlier are not used with the
  // new settings.
  search_folders_reset_for_test();
  file_index_reset_for_test();
}

HomeFolder::~HomeFolder() {
  search_folders_reset_for_test();
  file_index_reset_for_test();
}

void HomeFolder::write(const std::string& name, const std::string& bytes) const {
  std::filesystem::create_directories(std::filesystem::path(home + name).parent_path());
  file_write_all(home + name, bytes);
}

std::string HomeFolder::read(const std::string& name) const { return file_read_all(home + name); }

StoreFixture::StoreFixture(int first, int normal, const char* folder) {
  LapLayout& lap = track.lap_layout;
  lap = LapLayout{};
  lap.first_count = first;
  lap.normal_count = normal;
  // Normal-lap entries number their gates from 0 again: two first and one normal give 0, 1, 0.
  for (int k = 0; k < first + normal; k++) lap.entries[k] = k < first ? k : k - first;
  lap.first_segments = first;
  lap.normal_segments = normal;
  track.timing_gate_count = first > normal ? first : normal;
  // Only the pointer is kept, so the string must outlive the fixture.
  track.folder_name = folder;
  line_id_counter = 0;  // as at program start
  line_store_make(first, normal);
  lines_skill_loaded = -1;
}

StoreFixture::~StoreFixture() {
  line_store_free();
  track.lap_layout = LapLayout{};
  track.timing_gate_count = 0;
  track.folder_name = nullptr;
  lines_skill_loaded = -1;
}

// The direction is not normalised, so step is the true spacing only when (dx, dz) has length 1, as
// (0.6, 0.8) has.
std::vector<LineSample> straight_samples(float x, float z, float dx, float dz, int count, float step, float speed) {
  std::vector<LineSample> out;
  for (int i = 0; i < count; i++) out.push_back({x + dx * step * i, 0, z + dz * step * i, speed, 0});
  return out;
}

// Angles are in radians, and a positive da turns from x towards z.
std::vector<LineSample> arc_samples(float cx, float cz, float r, float a0, float da, int count, float speed) {
  std::vector<LineSample> out;
  for (int i = 0; i < count; i++) {
    float a = a0 + da * i;
    out.push_back({cx + r * std::cos(a), 0, cz + r * std::sin(a), speed, 0});
  }
  return out;
}

void slot_fill(LineSlot* slot, const std::vector<LineSample>& samples, int mid, int end) {
  line_slot_empty(slot);
  // The slot gets its own heap block, as the vector is often a temporary of the caller.
  slot->samples = (LineSample*)malloc(sizeof(LineSample) * samples.size());
  memcpy(slot->samples, samples.data(), sizeof(LineSample) * samples.size());
  slot->count = (int)samples.size();
  slot->mid_ticks = mid;
  slot->end_ticks = end;
  slot->id = ++line_id_counter;
}

// Takes sum_end before sum_mid, the reverse of the file's order, and leaves the best times alone.
void slot_stats(LineSlot* slot, int tests, int fails, int sum_end, int sum_mid) {
  slot->tests = tests;
  slot->fails = fails;
  slot->sum_end = sum_end;
  slot->sum_mid = sum_mid;
}
