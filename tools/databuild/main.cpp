// The sample-data builder. It makes the game's whole data set from nothing
// but this program, the same bytes on every run:
//   velmora_databuild data <output folder> <staging folder>
//   velmora_databuild digest <archive> <header>
//   velmora_databuild course    (what the sample track's course is, and its lap times)
//   velmora_databuild centreline <folder>   (a track's centre line, every foot)
// The steps run in table order; the packing step comes last.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/databuild/art.h"
#include "tools/databuild/build.h"
#include "tools/databuild/digest.h"
#include "tools/databuild/engine_sounds.h"
#include "tools/databuild/packed.h"
#include "tools/databuild/saf.h"
#include "tools/databuild/series_data.h"
#include "tools/databuild/texts.h"
#include "tools/databuild/track_data.h"

namespace {

const BuildStep BUILD_STEPS[] = {
    {"texts", texts_step},
    {"packed", packed_step},
    {"art_shapes", art_shapes_step},
    {"art_bikes", art_bikes_step},
    {"art_rider", art_rider_step},
    {"art_world", art_world_step},
    {"art_fonts", art_fonts_step},
    {"track", track_step},
    {"series", series_step},
    {"sound", engine_sounds_step},
    {"saf", saf_step},
};

std::string folder_text(const char* path) {
  std::string folder = path;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

int data_build(const char* output, const char* staging) {
  DataBuild build;
  build.have_scramble_key = scramble_key_read(VELMORA_SCRAMBLE_KEY_FILE, &build.scramble_key);
  build.output = folder_text(output);
  build.staging = folder_text(staging);
  std::error_code error;
  std::filesystem::remove_all(build.staging, error);
  std::filesystem::create_directories(build.staging, error);
  std::filesystem::create_directories(build.output, error);
  int failed = 0;
  for (const BuildStep& step : BUILD_STEPS) {
    if (!step.run(&build)) {
      fprintf(stderr, "databuild: step %s failed\n", step.name);
      failed = 1;
      break;
    }
  }
  // The staging folder lies in the build folder, which is the game's own
  // data folder: its loose copies would be found as data (a second
  // "Quarn Ridge" in the track list).
  std::filesystem::remove_all(build.staging, error);
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "data") == 0) return data_build(argv[2], argv[3]);
  if (argc == 4 && strcmp(argv[1], "digest") == 0) return digest_header_write(argv[2], argv[3]) ? 0 : 1;
  if (argc == 2 && strcmp(argv[1], "course") == 0) {
    Course course;
    course_quarnridge(&course, (float)(1 << (TRACK_N + 1)) * TRACK_SPACING);
    fputs(track_course_facts(&course).c_str(), stdout);
    fputs(track_lap_facts(&course, TRACK_N).c_str(), stdout);
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "centreline") == 0) {
    Course course;
    if (strcmp(argv[2], "quarnridge") == 0) course_quarnridge(&course, (float)(1 << (TRACK_N + 1)) * TRACK_SPACING);
    else if (strcmp(argv[2], "flatloop") == 0) course_flatloop(&course, (float)(1 << (TEST_TRACK_N + 1)) * TRACK_SPACING);
    else return 2;
    fputs(track_course_centreline(&course).c_str(), stdout);
    return 0;
  }
  fprintf(stderr, "usage: velmora_databuild data <output folder> <staging folder>\n"
                  "       velmora_databuild digest <archive> <header>\n"
                  "       velmora_databuild course\n"
                  "       velmora_databuild centreline <folder>\n");
  return 2;
}
