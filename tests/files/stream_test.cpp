#include "files/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "file_fixture.h"
#include "files/scanf.h"

namespace {

std::string read_name(const char* name) {
  Stream* s = stream_open(name, "rb");
  if (!s) return "<none>";
  std::string out = stream_rest(s);
  stream_close(s);
  return out;
}

// A data name is looked for folder by folder (each with its packed
// variants), and only then in the index, where the lowest source wins and
// equal sources keep the order plain, .gz, .scram, .gz.scram.
TEST(StreamOpenTest, DataNamesResolveByFolderThenIndex) {
  DataFolders folders;
  folders.write(folders.home, "x.gz", gzipped("home gz"));
  folders.write(folders.data, "x", "data plain");
  folders.write(folders.data, "early.saf", saf_bytes({{"x", "archived"}, {"y.gz", gzipped("early gz")}}));
  folders.write(folders.data, "late.saf", saf_bytes({{"y", "late plain"}, {"z.scram", scrambled("late scram")}}));
  folders.write(folders.data, "same.saf", saf_bytes({{"w.gz.scram", scrambled(gzipped("packed"))}, {"w", "plain"}}));
  folders.write(folders.data, "zz.saf", saf_bytes({{"only/member.txt", "member"}}));
  EXPECT_EQ(read_name("@x"), "home gz");
  EXPECT_EQ(read_name("@y"), "early gz");
  EXPECT_EQ(read_name("@z"), "late scram");
  EXPECT_EQ(read_name("@w"), "plain");
  EXPECT_EQ(read_name("@only/member.txt"), "member");
  EXPECT_EQ(read_name("@ONLY/Member.TXT"), "member");
  EXPECT_EQ(read_name("@missing"), "<none>");
  // A name too long for the folder search is still found in the index.
  std::string deep;
  for (int i = 0; i < 6; i++) deep += std::string(200, char('a' + i)) + "/";
  folders.write(folders.data, deep + "long.txt", "long");
  file_index_reset_for_test();
  EXPECT_EQ(read_name(("@" + deep + "long.txt").c_str()), "long");
}

// A folder and name too long for the path are passed over, not cut to fit:
// the cut path names another file, which is neither read nor overwritten.
TEST(StreamOpenTest, ANameTooLongForTheFolderIsNotCutToAnother) {
  DataFolders folders;
  std::string name;
  for (int i = 0; i < 6; i++) name += std::string(100, char('a' + i)) + "/";
  name += "file";
  std::string cut = (folders.home + name).substr(0, 511);
  ASSERT_NE(cut.back(), '/');
  folders.write(folders.home, cut.substr(folders.home.size()), "victim");
  file_index_reset_for_test();
  std::string at_name = "@" + name;
  EXPECT_EQ(read_name(at_name.c_str()), "<none>");
  EXPECT_EQ(stream_open(at_name.c_str(), "wb"), nullptr);
  EXPECT_EQ(file_read_all(cut), "victim");
}

TEST(StreamOpenTest, PathsTryThePackedVariants) {
  TempFolder temp;
  ASSERT_TRUE(file_write_all(temp.path + "both.gz.scram", scrambled(gzipped("two layers"))));
  Stream* s = stream_open((temp.path + "both").c_str(), "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->gzip && s->scrambled);
  EXPECT_EQ(stream_rest(s), "two layers");
  stream_close(s);
  ASSERT_TRUE(file_write_all(temp.path + "bad.gz", "not gzip at all"));
  EXPECT_EQ(stream_open((temp.path + "bad").c_str(), "rb"), nullptr);
  // A folder is not a file.
  mkdir((temp.path + "folder").c_str(), 0777);
  EXPECT_EQ(stream_open((temp.path + "folder").c_str(), "rb"), nullptr);
}

TEST(StreamOpenTest, WritingLandsInTheHomeFolderOnly) {
  TempFolder temp;
  EnvGuard xdg("XDG_DATA_HOME", (temp.path + "new/user").c_str());
  EnvGuard vl_home("VL_HOME", temp.path.c_str());
  EnvGuard log("ZENT_LOGFILE", "/dev/null");
  search_folders_reset_for_test();
  file_index_reset_for_test();
  Stream* s = stream_open("@results/race.txt", "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_printf(s, "%s %d\n", "lap", 3), 6);
  EXPECT_EQ(stream_puts(s, "ok"), 0);
  EXPECT_EQ(stream_putc(s, '!'), 1);
  EXPECT_EQ(stream_write(s, "\n", 1), 1);
  EXPECT_EQ(stream_flush(s), 0);
  stream_close(s);
  EXPECT_EQ(file_read_all(temp.path + "new/user/Velmora/results/race.txt"), "lap 3\nok!\n");
  // Names that would leave the home folder are refused, for reading too.
  for (const char* name : {"@../escape.txt", "@/abs.txt", "@a\\..\\..\\b", "@C:x", "@a\nb", "@"}) {
    EXPECT_EQ(stream_open(name, "wb"), nullptr) << name;
    EXPECT_EQ(stream_open(name, "rb"), nullptr) << name;
  }
  EXPECT_EQ(access((temp.path + "new/user/escape.txt").c_str(), F_OK), -1);
  // When the home folder cannot be written, nothing falls through into the
  // game's data folder.
  ASSERT_TRUE(file_write_all(temp.path + "new/user/Velmora/blocked", "a file"));
  EXPECT_EQ(stream_open("@blocked/x.txt", "wb"), nullptr);
  EXPECT_EQ(access((temp.path + "blocked").c_str(), F_OK), -1);
  file_index_reset_for_test();
  search_folders_reset_for_test();
}

// A member is a window on its archive: it ends at its own end and seeks
// from its own start.
TEST(StreamReadTest, ArchiveMembersEndAndSeekWithinThemselves) {
  DataFolders folders;
  std::string hundred = sample_text(100);
  folders.write(folders.data, "m.saf", saf_bytes({{"first", "before"}, {"m", hundred}, {"after", "NEXT MEMBER"}}));
  Stream* s = stream_open("@m", "rb");
  ASSERT_NE(s, nullptr);
  char buffer[4096];
  EXPECT_EQ(stream_read(s, buffer, sizeof buffer), 100);
  EXPECT_EQ(std::string(buffer, 100), hundred);
  EXPECT_EQ(stream_getc(s), -1);
  EXPECT_EQ(stream_seek(s, 10), 1);
  EXPECT_EQ(stream_rest(s), hundred.substr(10));
  EXPECT_EQ(stream_seek(s, 100), 0);
  EXPECT_EQ(stream_seek(s, -1), 0);
  EXPECT_EQ(stream_seek(s, 99), 1);
  EXPECT_EQ(stream_rest_blocks(s, 7), hundred.substr(99));
  stream_close(s);

  s = stream_open("@m", "rb");
  EXPECT_EQ(stream_rest_blocks(s, 33), hundred);
  stream_close(s);

  folders.write(folders.data, "g.gz", gzipped(hundred));
  s = stream_open("@g", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_seek(s, 0), 0);
  stream_close(s);
}

TEST(StreamReadTest, LinesAndThePushBackByte) {
  TempFolder temp;
  Stream* s = stream_over(temp, "first line\nsecond\n\nlast");
  char line[6];
  EXPECT_EQ(stream_gets(s, line, 1), line);
  EXPECT_STREQ(line, "");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "first");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), " line");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "\n");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "secon");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "d\n");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "\n");
  // A byte left pending by the look-ahead comes first in every reader.
  s->pushback = stream_source_byte(s);
  char block[8] = {};
  EXPECT_EQ(stream_read(s, block, 0), 0);
  EXPECT_EQ(s->pushback, 'l');
  EXPECT_EQ(stream_read(s, block, 2), 2);
  EXPECT_STREQ(block, "la");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "st");
  EXPECT_EQ(stream_gets(s, line, sizeof line), nullptr);
  EXPECT_EQ(stream_getc(s), -1);
  EXPECT_EQ(stream_read(s, block, 8), 0);
  stream_close(s);
}

// Bytes in memory read like a file and end where they end, even when what
// follows them in memory is more text; none at all read as an empty file.
TEST(StreamReadTest, MemoryStreamsEndWithTheirBytes) {
  const char text[] = "12 ab\nnext";
  Stream* s = stream_open_memory(text, 5);
  ASSERT_NE(s, nullptr);
  int value = 0;
  char word[8] = {};
  EXPECT_EQ(stream_scanf(s, "%d %7s", &value, word), 2);
  EXPECT_EQ(value, 12);
  EXPECT_STREQ(word, "ab");
  EXPECT_EQ(stream_getc(s), -1);
  stream_close(s);
  s = stream_open_memory(nullptr, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_scanf(s, "%d", &value), -1);
  char line[4];
  EXPECT_EQ(stream_gets(s, line, sizeof line), nullptr);
  stream_close(s);
}

}  // namespace
