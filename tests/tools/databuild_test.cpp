/*
 * Runs the built velmora_databuild program through the shell and checks the archives and the
 * digest header it writes. Fresh output goes to temporary folders and is compared with the files
 * in the build tree, so the build must have made its data before these tests run. The digest test
 * goes on to hand the digest to game_data_check, with the environment pointed at the fresh
 * archive.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/paths.h"
#include "files/ripemd160.h"
#include "support/testing.h"

namespace {

const std::string BUILDER = std::string(VELMORA_BUILD_DIR) + "/tools/velmora_databuild";

// The shell splits the arguments, so one string can carry several. The result is the raw status of
// system(), good only for comparing with 0, and the program's error output is dropped because some
// tests provoke it.
int builder_run(const std::string& arguments) {
  std::string command = "'" + BUILDER + "' " + arguments + " 2>/dev/null";
  return system(command.c_str());
}

struct Member {
  long size;
  std::string name;
};

// Reads a ".saf" header the way the game does; false when it is malformed.
bool saf_parse(const std::string& bytes, std::vector<Member>* members, size_t* header_length) {
  // For "5 a.txt\n-\nhello" this gives one member and a header length of 10, the place where the
  // first member's bytes begin. On failure the length is not set, though members may already hold
  // some entries.
  size_t at = 0;
  for (;;) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) return false;
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (line == "-") break;
    // Only the first blank separates, so a name may contain blanks itself. A blank at the start
    // means the size is absent.
    size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0) return false;
    members->push_back({atol(line.substr(0, blank).c_str()), line.substr(blank + 1)});
  }
  *header_length = at;
  return true;
}

TEST(DataBuildTest, TwoBuildsGiveTheSameBytes) {
  TempFolder first, second;
  ASSERT_EQ(builder_run("data " + first.path + "out " + first.path + "staging"), 0);
  // The folders differ between the runs, so a path that found its way into an archive would show
  // as a difference.
  ASSERT_EQ(builder_run("data " + second.path + "out " + second.path + "other-staging"), 0);
  std::string a = file_read_all(first.path + "out/zzzz.saf");
  // Two empty strings would compare equal and prove nothing.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, file_read_all(second.path + "out/zzzz.saf"));
  // And the build tree holds the same archive.
  EXPECT_EQ(a, file_read_all(std::string(VELMORA_BUILD_DIR) + "/zzzz.saf"));
  // The engine sounds, synthesised by the builder, are the same bytes too.
  std::string sounds = file_read_all(first.path + "out/sound.saf");
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds, file_read_all(second.path + "out/sound.saf"));
  EXPECT_EQ(sounds, file_read_all(std::string(VELMORA_BUILD_DIR) + "/sound.saf"));
  // No staging folder is left behind to be found as data.
  EXPECT_FALSE(std::filesystem::exists(first.path + "staging"));
  EXPECT_FALSE(std::filesystem::exists(std::string(VELMORA_BUILD_DIR) + "/databuild-staging"));
}

TEST(DataBuildTest, ArchiveHeaderListsTheMembersBackToBack) {
  std::string bytes = file_read_all(std::string(VELMORA_BUILD_DIR) + "/zzzz.saf");
  std::vector<Member> members;
  size_t header_length = 0;
  ASSERT_TRUE(saf_parse(bytes, &members, &header_length));
  ASSERT_GE(members.size(), 2u);
  // Members have no offsets of their own: each begins where the one before it ends. The sum must
  // therefore land exactly on the end of the file, with no gap or tail.
  size_t offset = header_length;
  bool has_version = false;
  for (const Member& member : members) {
    EXPECT_GT(member.size, 0) << member.name;
    if (member.name == "version.txt") {
      has_version = true;
      // Compared directly with the archive's bytes, so this member has to be stored as plain text.
      EXPECT_EQ(bytes.substr(offset, member.size), "Velmora sample data 1\n");
    }
    offset += member.size;
  }
  EXPECT_TRUE(has_version);
  EXPECT_EQ(offset, bytes.size());
}

// The digest header the build makes from the archive is what the start-up
// check accepts, and a changed archive fails it.
TEST(DataBuildTest, DigestHeaderMatchesTheArchive) {
  TempFolder temp;
  ASSERT_EQ(builder_run("data " + temp.path + "data " + temp.path + "staging"), 0);
  ASSERT_EQ(builder_run("digest " + temp.path + "data/zzzz.saf " + temp.path + "digest.h"), 0);
  std::string header = file_read_all(temp.path + "digest.h");
  size_t quote = header.find("#define GAME_DATA_DIGEST \"");
  ASSERT_NE(quote, std::string::npos) << header;
  // The searched text is 26 characters long with its opening quote, so the 40 hex digits start
  // there and the closing quote follows at 26 + 40 = 66.
  std::string hex = header.substr(quote + 26, 40);
  EXPECT_EQ(header.substr(quote + 66, 2), "\"\n");
  EXPECT_EQ(header, file_read_all(std::string(VELMORA_BUILD_DIR) + "/generated/game_data_digest.h"));

  EnvGuard xdg("XDG_DATA_HOME", (temp.path + "user").c_str());
  EnvGuard vl_home("VL_HOME", (temp.path + "data").c_str());
  EnvGuard log_file("ZENT_LOGFILE", "/dev/null");
  // Comes after the variables are set, so that the folders are looked up again from the new
  // values.
  search_folders_reset_for_test();
  // The global only borrows the buffer of hex, so it is set back to null before hex goes out of
  // scope.
  game_data_digest = hex.c_str();
  EXPECT_EQ(game_data_check(), 1);
  std::string bytes = file_read_all(temp.path + "data/zzzz.saf");
  // Flipping one bit keeps the file's size, so only a check of the contents can notice it.
  bytes[bytes.size() - 2] ^= 1;
  ASSERT_TRUE(file_write_all(temp.path + "data/zzzz.saf", bytes));
  EXPECT_EQ(game_data_check(), 0);
  game_data_digest = nullptr;
  search_folders_reset_for_test();
}

TEST(DataBuildTest, UsageErrorsAreRefused) {
  EXPECT_NE(builder_run(""), 0);
  EXPECT_NE(builder_run("digest /nonexistent/zzzz.saf /nonexistent/out.h"), 0);
}

}  // namespace
