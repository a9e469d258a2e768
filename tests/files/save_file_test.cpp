#include "files/save_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/testing.h"

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A finished save replaces the old file; one whose rename fails (the target
// is a folder that is not empty) keeps the folder and leaves no temporary
// file behind.
TEST(SaveFileTest, ReplacesWholeOrLeavesNothingBehind) {
  TempFolder temp;
  EnvGuard log("ZENT_LOGFILE", "/dev/null");
  std::string good = temp.path + "lines.txt";
  ASSERT_TRUE(file_write_all(good, "old"));
  SaveFile file;
  ASSERT_EQ(save_file_begin(&file, good.c_str(), "lines.txt"), 1);
  save_file_printf(&file, "%s %d\n", "new", 2);
  EXPECT_EQ(save_file_end(&file), 1);
  EXPECT_EQ(file_read_all(good), "new 2\n");
  EXPECT_FALSE(exists(good + ".tmp"));

  std::string blocked = temp.path + "blocked";
  ASSERT_EQ(mkdir(blocked.c_str(), 0777), 0);
  ASSERT_TRUE(file_write_all(blocked + "/inside", "x"));
  ASSERT_EQ(save_file_begin(&file, blocked.c_str(), "blocked"), 1);
  save_file_write(&file, "data", 4);
  EXPECT_EQ(save_file_end(&file), 0);
  EXPECT_FALSE(exists(blocked + ".tmp"));
  EXPECT_EQ(file_read_all(blocked + "/inside"), "x");
}

// A name too long to be kept whole is refused: cut, it would replace
// another file.
TEST(SaveFileTest, ANameTooLongIsRefusedNotCut) {
  TempFolder temp;
  EnvGuard log("ZENT_LOGFILE", "/dev/null");
  std::string name = temp.path + "e";
  while (name.size() < 1150) name += std::string(100, 'd') + "/";
  std::string cut = name.substr(0, 1099);
  if (cut.back() == '/') {  // the cut must fall inside a name
    name.insert(temp.path.size(), "e");
    cut = name.substr(0, 1099);
  }
  std::filesystem::create_directories(cut.substr(0, cut.rfind('/')));
  ASSERT_TRUE(file_write_all(cut, "victim"));
  SaveFile file;
  EXPECT_EQ(save_file_begin(&file, (name + "x").c_str(), "x"), 0);
  EXPECT_EQ(file_read_all(cut), "victim");
  EXPECT_FALSE(exists(cut + ".tmp"));
}

}  // namespace
