/*
 * Runs the data builder's "course" command as a child process and checks the facts it prints.
 * builder_output gathers the whole text, then the test reads it word by word, checking each
 * feature as it arrives and the remaining facts after the loop. The lap length must be printed
 * before the features.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::string BUILDER = std::string(VELMORA_BUILD_DIR) + "/tools/velmora_databuild";

std::string builder_output(const std::string& arguments) {
  std::string command = "'" + BUILDER + "' " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  // A pipe that can't be opened gives an empty string, which then fails the folder and lap checks.
  if (!pipe) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

// The sample track's course is a real motocross lap: long enough, a start
// straight for a full gate, and every kind of obstacle.
TEST(SampleTrackCourse, HasTheLapTheStartAndTheObstacles) {
  std::istringstream facts(builder_output("course"));
  std::string word;
  double lap = 0, start_width = 0, berm = 0, camber = 0;
  std::map<std::string, int> features;
  std::string folder;
  while (facts >> word) {
    if (word == "folder") facts >> folder;
    else if (word == "lap_length") facts >> lap;
    else if (word == "start") {
      double s;
      std::string w;
      facts >> s >> w >> start_width;
    } else if (word == "feature") {
      std::string kind;
      double s, length;
      facts >> kind >> s >> length;
      features[kind]++;
      EXPECT_GT(length, 0) << kind;
      EXPECT_GE(s, 0) << kind;
      // Until lap_length has been read lap is 0, so an earlier feature would fail here.
      EXPECT_LT(s + length, lap) << kind;
    } else if (word == "berm") {
      std::string w;
      facts >> berm >> w >> camber;
    }
  }
  EXPECT_EQ(folder, "quarnridge");
  EXPECT_GE(lap, 2000);
  EXPECT_GE(start_width, 20 * 3.5);  // room for twenty riders side by side
  // features[kind] gives 0 for a kind that was never printed, so a missing obstacle fails the
  // check.
  for (const char* kind : {"start", "tabletop", "double", "rhythm", "whoops"}) EXPECT_GE(features[kind], 1) << kind;
  EXPECT_GT(berm, 0.2);
  EXPECT_GT(camber, 0.05);
}

}  // namespace
