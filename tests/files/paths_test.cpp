/*
 * Checks how paths are joined, how the search folders are chosen from the environment, and how
 * files are replaced, removed and opened through them, then the data archive's digest check and
 * the memory range. The folder list is cached once built, so tests set the environment with guards
 * first, reset the list next, and only then ask for a folder. They reset it again at the end, so
 * that no later test sees folders from a temporary place. The "@" names used here stand for files
 * below search folder 0.
 */
#include "files/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "files/ripemd160.h"
#include "platform/log.h"
#include "support/testing.h"

namespace {

// path_join hands over an allocated string that the caller frees, or null when either part is
// null; copying it here lets the cases compare plain strings.
std::string joined(const char* a, const char* b) {
  char* text = path_join(a, b);
  if (!text) return "(null)";
  std::string result = text;
  free(text);
  return result;
}

// Collapsing works across the seam as well as inside each part: "a\b//" and "/c" meet with three
// slashes and give "a/b/c". Leading double slashes shrink too, and a trailing run keeps one slash.
TEST(PathJoinTest, TurnsBackslashesAndCollapsesSlashes) {
  struct Case {
    const char* a;
    const char* b;
    const char* joined;
  } cases[] = {
      {"a\\b//", "/c", "a/b/c"},
      {"a//b", "", "a/b"},
      {"", "", ""},
      {"E:\\Users\\u\\AppData\\Local", "/Velmora/", "E:/Users/u/AppData/Local/Velmora/"},
      {"D:/games/data/", "/", "D:/games/data/"},
      {"//server\\\\share", "/x//", "/server/share/x/"},
      {"tracks", "\\\\\\", "tracks/"},
      {nullptr, "b", "(null)"},
      {"a", nullptr, "(null)"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.a, c.b), c.joined) << (c.a ? c.a : "null") << " + " << (c.b ? c.b : "null");
}

std::string program_folder() {
  char path[4096];
  // readlink writes no terminator, so one byte is held back for it. If the call fails, the text is
  // empty, rfind gives npos, npos + 1 wraps to 0, and the folder comes out empty.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  path[length > 0 ? length : 0] = '\0';
  std::string text = path;
  return text.substr(0, text.rfind('/') + 1);
}

std::string folder_text(int i) {
  const char* folder = search_folder(i);
  return folder ? folder : "(null)";
}

// Each case sets the environment the list is built from.
TEST(SearchFolderTest, HomeThenVlHomeOrTheProgramFolder) {
  // An empty or relative XDG_DATA_HOME falls back to HOME. With neither usable there is no home
  // folder, so the VL_HOME or program folder moves up to slot 0 and slot 1 is null. Backslashes
  // are turned and a missing last slash is added.
  std::string program = program_folder();
  struct Case {
    const char* xdg_data_home;
    const char* home;
    const char* vl_home;
    std::string folder0;
    std::string folder1;
  } cases[] = {
      {"/data/u", "/home/u", nullptr, "/data/u/Velmora/", program},
      {"/data/u/", "/home/u", "D:\\games\\data", "/data/u/Velmora/", "D:/games/data/"},
      {nullptr, "/home/u", "D:/games/data/", "/home/u/.local/share/Velmora/", "D:/games/data/"},
      {"", "/home/u/", nullptr, "/home/u/.local/share/Velmora/", program},
      {"relative/data", "/home/u", nullptr, "/home/u/.local/share/Velmora/", program},
      {nullptr, nullptr, "/opt/velmora", "/opt/velmora/", "(null)"},
      {nullptr, "", nullptr, program, "(null)"},
      // An empty VL_HOME is unset: never the root of the file system.
      {"/data/u", "/home/u", "", "/data/u/Velmora/", program},
      {nullptr, "", "", program, "(null)"},
  };
  for (const Case& c : cases) {
    EnvGuard xdg("XDG_DATA_HOME", c.xdg_data_home);
    EnvGuard home("HOME", c.home);
    EnvGuard vl_home("VL_HOME", c.vl_home);
    // Must come after the guards: a list left from the case before would otherwise answer for this
    // one.
    search_folders_reset_for_test();
    EXPECT_EQ(folder_text(0), c.folder0) << (c.vl_home ? c.vl_home : "no VL_HOME");
    EXPECT_EQ(folder_text(1), c.folder1) << (c.vl_home ? c.vl_home : "no VL_HOME");
    EXPECT_EQ(search_folder(2), nullptr);
    EXPECT_EQ(search_folder(-1), nullptr);
  }
  search_folders_reset_for_test();
}

TEST(SearchFolderTest, ListIsFixedOnceBuilt) {
  EnvGuard xdg("XDG_DATA_HOME", "/first");
  search_folders_reset_for_test();
  const char* before = search_folder(0);
  EnvGuard later("XDG_DATA_HOME", "/second");
  // Compares the pointers, not the text: the list must keep handing out the very same string after
  // the environment changes.
  EXPECT_EQ(search_folder(0), before);
  EXPECT_STREQ(search_folder(0), "/first/Velmora/");
  search_folders_reset_for_test();
}

// A missing path counts as no folder, and because stat follows links, a link to a folder counts as
// one.
bool is_folder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(FolderPathTest, CreatesEveryFolderBeforeASlash) {
  TempFolder temp;
  // The part after the last slash is taken as a file name and is not created; the doubled slash
  // makes no extra level.
  folder_path_create((temp.path + "a//b/c/file.txt").c_str());
  EXPECT_TRUE(is_folder(temp.path + "a/b/c"));
  EXPECT_FALSE(is_folder(temp.path + "a/b/c/file.txt"));
  std::string too_long = temp.path + "long/" + std::string(1100, 'x') + "/";
  folder_path_create(too_long.c_str());
  // The path is refused as a whole. Even its short first part, "long/", must not have been made.
  EXPECT_FALSE(is_folder(temp.path + "long"));
}

TEST(FileReplaceTest, RenamesOverTheTargetInOneStep) {
  TempFolder temp;
  EnvGuard xdg("XDG_DATA_HOME", temp.path.c_str());
  search_folders_reset_for_test();
  // The folder ends in a slash, so Velmora itself is created too, and the writes below have a
  // place to go.
  folder_path_create(search_folder(0));
  std::string home = search_folder(0);

  ASSERT_TRUE(file_write_all(home + "demo1.vldemo", "new"));
  ASSERT_TRUE(file_write_all(home + "demo2.vldemo", "old"));
  EXPECT_EQ(file_replace("@demo1.vldemo", "@demo2.vldemo"), 1);
  EXPECT_EQ(file_read_all(home + "demo2.vldemo"), "new");
  EXPECT_EQ(access((home + "demo1.vldemo").c_str(), F_OK), -1);

  // A plain path is used as it is; a failed rename keeps the old target.
  ASSERT_TRUE(file_write_all(temp.path + "plain.txt", "plain"));
  EXPECT_EQ(file_replace((temp.path + "plain.txt").c_str(), "@moved.txt"), 1);
  EXPECT_EQ(file_read_all(home + "moved.txt"), "plain");
  // The source does not exist, so the rename fails and returns 0, and the target from the step
  // before keeps its contents.
  EXPECT_EQ(file_replace("@missing.txt", "@moved.txt"), 0);
  EXPECT_EQ(file_read_all(home + "moved.txt"), "plain");

  // "@" names stay inside the home folder.
  ASSERT_TRUE(file_write_all(home + "keep.txt", "keep"));
  // Tried once with the target and once with the source climbing out through "..", since either
  // end could leave the folder.
  EXPECT_EQ(file_replace("@keep.txt", "@../escaped.txt"), 0);
  EXPECT_EQ(file_replace("@../../etc/x", "@keep2.txt"), 0);
  EXPECT_EQ(file_read_all(home + "keep.txt"), "keep");

  search_folders_reset_for_test();
}

// A home folder and name longer than a path may be are refused, never cut
// to fit: the cut path names another file, here one that must stay as it is.
TEST(FileReplaceTest, ANameTooLongForThePathIsRefusedNotCut) {
  TempFolder temp;
  EnvGuard xdg("XDG_DATA_HOME", temp.path.c_str());
  search_folders_reset_for_test();
  std::string home = search_folder(0);
  std::string name;
  for (int i = 0; i < 6; i++) name += std::string(100, char('a' + i)) + "/";
  name += "file";
  // The first 511 characters are what a 512-byte buffer would keep beside its terminator. The name
  // alone is 6 * 101 + 4 = 610 characters long, so the cut falls inside it.
  std::string cut = (home + name).substr(0, 511);
  // A cut ending in a slash would name a folder, and the victim file could not be written there.
  ASSERT_NE(cut.back(), '/');
  folder_path_create(cut.c_str());
  ASSERT_TRUE(file_write_all(cut, "victim"));
  ASSERT_TRUE(file_write_all(home + "other", "other"));
  std::string at_name = "@" + name;
  // The long name is tried as source, as target and for removal, first with "@" and then as a
  // plain path, because each of these has to turn it into a path.
  EXPECT_EQ(file_replace(at_name.c_str(), "@moved"), 0);
  EXPECT_EQ(file_replace("@other", at_name.c_str()), 0);
  EXPECT_EQ(file_remove(at_name.c_str()), 0);
  std::string plain = home + name;
  EXPECT_EQ(file_replace("@other", plain.c_str()), 0);
  EXPECT_EQ(file_remove(plain.c_str()), 0);
  EXPECT_EQ(file_read_all(cut), "victim");
  EXPECT_EQ(file_read_all(home + "other"), "other");
  EXPECT_EQ(access((home + "moved").c_str(), F_OK), -1);
  search_folders_reset_for_test();
}

TEST(FileNamePlainTest, OneNameThatStaysInItsFolder) {
  // Dots are fine inside or at the end of a name, and so are spaces and bytes above 0x7f.
  for (const char* name : {"heat-1", "my setup", "v1.2", "r\xc3\xa9glage", "a..b", "x."})
    EXPECT_EQ(file_name_plain(name), 1) << name;
  // A leading dot is refused here, although data_name_valid accepts ".hidden".
  for (const char* name : {"", ".hidden", "..", "a/b", "/abs", "a\\b", "c:x", "a\tb", "a\x7f"})
    EXPECT_EQ(file_name_plain(name), 0) << name;
  EXPECT_EQ(file_name_plain(nullptr), 0);
}

// A stand-in xdg-open on the PATH records the argument it gets; a home path
// full of shell syntax must reach it as one untouched argument.
TEST(HomeFolderOpenTest, CreatesTheFolderAndHandsItToXdgOpen) {
  TempFolder temp;
  std::string bin = temp.path + "bin/";
  mkdir(bin.c_str(), 0777);
  // Writes the argument count and the first argument to a file beside the script, so the test can
  // see how the call was split.
  ASSERT_TRUE(file_write_all(bin + "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/called\"\n"));
  chmod((bin + "xdg-open").c_str(), 0755);
  std::string odd = temp.path + "my data $(touch pwned); `x` 'q'";
  // The script's folder comes first, so it is found before an installed xdg-open; the system
  // folders stay for sh and dirname.
  EnvGuard path("PATH", (bin + ":/usr/bin:/bin").c_str());
  EnvGuard xdg("XDG_DATA_HOME", odd.c_str());
  search_folders_reset_for_test();
  home_folder_open();
  EXPECT_TRUE(is_folder(odd + "/Velmora"));
  // The 1 shows that the spaces did not split the path. The folder is passed without its last
  // slash, and the file is read at once, so the script must have finished when home_folder_open
  // returns.
  EXPECT_EQ(file_read_all(bin + "called"), "1|" + odd + "/Velmora");
  // A shell that expanded the path would have run touch in the current folder; the next line looks
  // in the temporary folder as well.
  EXPECT_EQ(access("pwned", F_OK), -1);
  EXPECT_EQ(access((temp.path + "pwned").c_str(), F_OK), -1);
  search_folders_reset_for_test();
}

// Gives lower-case hex, high half of each byte first, so the 20-byte digest becomes 40 characters.
std::string digest_hex(const std::string& bytes) {
  Ripemd160Context context;
  ripemd160_init(&context);
  ripemd160_update(&context, bytes.data(), bytes.size());
  ripemd160_final(&context);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : context.digest) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Repeatable bytes that differ from their neighbours: the first four are 0, 16, 32 and 49. The
// sequence starts over after 2048 bytes.
std::string pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; i++) bytes[i] = static_cast<char>((i * 131) >> 3);
  return bytes;
}

// A home folder and a data folder in temporary space; the data archive goes
// into the data folder.
struct GameDataFixture : testing::Test {
  // Declared first because the guards and paths below are built from it; members are set up in the
  // order they are declared.
  TempFolder temp;
  EnvGuard xdg{"XDG_DATA_HOME", (temp.path + "user").c_str()};
  EnvGuard vl_home{"VL_HOME", (temp.path + "data").c_str()};
  // Null leaves the variable without a value, so the log goes to its usual place in the home
  // folder.
  EnvGuard log_file{"ZENT_LOGFILE", nullptr};
  std::string data = temp.path + "data/";
  std::string home = temp.path + "user/Velmora/";

  void SetUp() override {
    search_folders_reset_for_test();
    zent_log_reset_for_test();
    mkdir(data.c_str(), 0777);
  }
  void TearDown() override {
    zent_log_close();
    zent_log_reset_for_test();
    search_folders_reset_for_test();
    // The pointer was aimed at a string owned by the test, which is gone by now.
    game_data_digest = nullptr;
  }
};

TEST_F(GameDataFixture, DigestOfTheFirstMebibyteDecides) {
  std::string big = pattern(5 * 1048576);
  std::string small = pattern(300);
  struct Case {
    const char* what;
    std::string file;      // written as zzzz.saf into the data folder; empty: none
    const char* other;     // a name the file is written under instead
    std::string expected;  // the built-in digest
    int found;
  } cases[] = {
      {"300 bytes digested whole", small, nullptr, digest_hex(small), 1},
      {"5 MiB digested over its first 1 MiB", big, nullptr, digest_hex(big.substr(0, 1048576)), 1},
      {"5 MiB digested whole is wrong", big, nullptr, digest_hex(big), 0},
      {"one byte altered", std::string(small).replace(150, 1, "!"), nullptr, digest_hex(small), 0},
      {"missing", "", nullptr, digest_hex(""), 0},
      {"only a packed variant", small, "zzzz.saf.gz", digest_hex(small), 0},
      {"in a subfolder", small, "sub/zzzz.saf", digest_hex(small), 0},
      {"upper-case digest", small, nullptr, "", 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty expected digest marks the upper-case case: it is filled in here from the small
    // file, to show that hex letters match in either case.
    if (c.expected.empty()) {
      c.expected = digest_hex(small);
      for (char& ch : c.expected) ch = static_cast<char>(toupper(ch));
    }
    // Clears what the previous case wrote, which could otherwise answer for a file this case
    // leaves out.
    remove((data + "zzzz.saf").c_str());
    if (!c.file.empty()) {
      std::string name = c.other ? c.other : "zzzz.saf";
      mkdir((data + "sub").c_str(), 0777);
      ASSERT_TRUE(file_write_all(data + name, c.file));
    }
    // Only the pointer is stored, so the string has to stay alive and unchanged until the check is
    // done.
    game_data_digest = c.expected.c_str();
    EXPECT_EQ(game_data_check(), c.found);
    if (c.other) remove((data + c.other).c_str());
  }
}

TEST_F(GameDataFixture, AnyFolderMayHoldTheDataAndTheLogGoesHome) {
  std::string archive = pattern(1000);
  std::string digest = digest_hex(archive);
  game_data_digest = digest.c_str();
  // No archive exists yet, so the check fails, but it still creates the home folder, which SetUp
  // did not.
  ASSERT_EQ(game_data_check(), 0);
  EXPECT_TRUE(is_folder(home));

  // The home folder is searched first, and the data folder after it.
  ASSERT_TRUE(file_write_all(home + "zzzz.saf", "not the data"));
  ASSERT_TRUE(file_write_all(data + "zzzz.saf", archive));
  // The archive in the home folder has the wrong digest, and that must not end the search before
  // the data folder is tried.
  EXPECT_EQ(game_data_check(), 1);
  zent_log("after the check\n");
  // Closing first makes sure that all lines are in the file before it is read back.
  zent_log_close();
  std::string log = file_read_all(home + "lastlog.txt");
  EXPECT_NE(log.find("Logfile \"" + home + "lastlog.txt\" opened\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] after the check\n"), std::string::npos) << log;
}

// The expected figures fit physical memory less 32 MiB, with the lower bound capped at 1024 MiB
// and the upper at 2016 MiB. So 512 MiB gives 480 MiB for both, and 2 GiB already reaches both
// caps. At 48 MiB no range is set and the result is 0.
TEST(WorkingSetTest, RangeFollowsPhysicalMemory) {
  struct Case {
    unsigned long long physical;
    int adjusted;
    unsigned lower;
    unsigned upper;
  } cases[] = {
      {512ull << 20, 1, 503316480u, 503316480u},
      {4ull << 30, 1, 1073741824u, 2113929216u},
      {64ull << 30, 1, 1073741824u, 2113929216u},
      {2ull << 30, 1, 1073741824u, 2113929216u},
      {64ull << 20, 1, 33554432u, 33554432u},
      {48ull << 20, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Both start at zero because the case that reports no adjustment expects to find zeros here.
    unsigned lower = 0, upper = 0;
    EXPECT_EQ(working_set_range(c.physical, &lower, &upper), c.adjusted) << c.physical;
    EXPECT_EQ(lower, c.lower) << c.physical;
    EXPECT_EQ(upper, c.upper) << c.physical;
  }
}

}  // namespace
