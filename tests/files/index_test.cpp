/*
 * Builds the file index over small folder trees and checks which names it lists, where each
 * entry's bytes lie and which copy of a name wins. A test first writes its files through
 * DataFolders, then calls file_index_build, and only then looks names up, since the index shows
 * the folders as they were at the build. Archives are often written out by hand as size lines, an
 * end line and the data, so that offsets can be counted and headers broken on purpose.
 */
#include "files/index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_fixture.h"

namespace {

// A failed find gives -1, and the tests count on file_index_entry turning that into null.
const FileIndexEntry* found(const char* name) { return file_index_entry(file_index_find(name)); }

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const char* const* n = file_index_names(); *n; n++) out.push_back(*n);
  return out;
}

TEST(FileIndexTest, MemberOffsetsFollowTheHeader) {
  DataFolders folders;
  folders.write(folders.data, "pack.saf", "12 a.txt\n5 b/c.txt\n-\nabcdefghijklVWXYZ");
  ASSERT_EQ(file_index_build(), 1);
  const FileIndexEntry* a = found("a.txt");
  const FileIndexEntry* c = found("b/c.txt");
  ASSERT_TRUE(a && c);
  EXPECT_EQ(a->offset, 21);
  EXPECT_EQ(a->size, 12);
  EXPECT_EQ(c->offset, 33);
  EXPECT_EQ(c->size, 5);
  EXPECT_EQ(std::string(a->container), folders.data + "pack.saf");
  // The archive itself stays in the index as a loose file.
  ASSERT_TRUE(found("pack.saf"));
  EXPECT_EQ(found("pack.saf")->source, 1);
}

// Loose files beat archives; archives rank by their sorted names, whatever
// folder they lie in and whatever their letter case.
TEST(FileIndexTest, LowerSourcesWin) {
  DataFolders folders;
  folders.write(folders.data, "a.saf", saf_bytes({{"same.txt", "from a"}, {"only-a.txt", "a"}}));
  folders.write(folders.home, "B.SAF", saf_bytes({{"same.txt", "from b"}, {"loose.txt", "archived"}}));
  folders.write(folders.data, "zzzz.saf", saf_bytes({{"same.txt", "from zzzz"}}));
  folders.write(folders.data, "loose.txt", "loose");
  ASSERT_EQ(file_index_build(), 1);
  // The two folders are sources 0 and 1, so archives start at 2 in sorted order: a.saf is 2, B.SAF
  // 3 and zzzz.saf 4.
  EXPECT_EQ(found("only-a.txt")->source, 2);
  EXPECT_EQ(found("same.txt")->source, 2);
  EXPECT_EQ(std::string(found("same.txt")->container), folders.data + "a.saf");
  EXPECT_EQ(found("loose.txt")->source, 1);
  EXPECT_EQ(found("loose.txt")->offset, 0);
  int zzzz = -1;
  // A lookup of same.txt gives the winner from a.saf, so this walks the whole table to reach the
  // beaten copy. The nonzero offset picks the member, not a loose file, whose offset is 0.
  for (int i = 0; i < file_index_count(); i++) {
    if (std::string(file_index_entry(i)->container) == folders.data + "zzzz.saf" && file_index_entry(i)->offset)
      zzzz = file_index_entry(i)->source;
  }
  EXPECT_EQ(zzzz, 4);
}

TEST(FileIndexTest, NamesIgnoreLetterCaseAndAreListedOnce) {
  DataFolders folders;
  folders.write(folders.home, "TEXTURE.PNG", "home");
  folders.write(folders.data, "texture.png", "data");
  // The doubled slash collapses to one. Only the first space separates size from name, so the
  // second member is called " blank".
  folders.write(folders.data, "maps.saf", "1 maps//x.png\n2  blank\n-\nxyz");
  folders.write(folders.data, "\xc3\xa9t\xc3\xa9.txt", "high bytes sort first");
  folders.write(folders.data, ".saf", "1 not-an-archive\n-\nx");
  ASSERT_EQ(file_index_build(), 1);
  ASSERT_TRUE(found("texture.png"));
  EXPECT_EQ(std::string(found("texture.png")->name), "TEXTURE.PNG");
  EXPECT_EQ(found("Texture.Png")->source, 0);
  EXPECT_TRUE(found("maps/x.png"));
  EXPECT_TRUE(found(" blank"));
  EXPECT_FALSE(found("not-an-archive"));
  // Letters compare without case, and '.' sorts before '/', which puts maps.saf ahead of
  // maps/x.png. The two texture files share one line, in the spelling of the home folder's copy.
  EXPECT_EQ(names(), (std::vector<std::string>{"\xc3\xa9t\xc3\xa9.txt", " blank", ".saf", "maps.saf", "maps/x.png",
                                               "TEXTURE.PNG"}));
  EXPECT_EQ(file_index_find("zzz-after-everything"), -1);
  EXPECT_EQ(file_index_find("maps"), -1);
  char line[64];
  ASSERT_EQ(file_index_describe(file_index_find("maps/x.png"), line, sizeof line), 1);
  // The buffer holds 63 characters and a terminator. Name and arrow use 14 of them, which leaves
  // 49 for the path; a path cut to fit still counts as success.
  EXPECT_EQ(std::string(line), "maps/x.png -> " + (folders.data + "maps.saf").substr(0, 63 - 14));
  EXPECT_EQ(file_index_describe(file_index_count(), line, sizeof line), 0);
}

TEST(FileIndexTest, EmptyIndexFindsNothing) {
  DataFolders folders;
  ASSERT_EQ(file_index_build(), 1);
  EXPECT_EQ(file_index_count(), 0);
  EXPECT_EQ(file_index_find("anything"), -1);
  // The name list ends with a null pointer, so an empty list is that null alone.
  EXPECT_EQ(file_index_names()[0], nullptr);
}

// Archives come from mods and downloads: a malformed header is ignored as a
// whole, and a member name that could reach outside a search folder is
// dropped without moving the members after it.
TEST(FileIndexTest, MalformedArchivesContributeNothing) {
  const struct {
    const char* why;
    std::string bytes;
  } bad[] = {
      {"crlf lines", "3 a.txt\r\n-\r\nabc"},
      {"no end line", "3 a.txt\n"},
      {"last line not ended", "3 a.txt\n-"},
      {"no number", "a.txt\n-\nabc"},
      {"no separator", "3\n-\nabc"},
      {"other separator", "3\ta.txt\n-\nabc"},
      {"negative size", "-3 a.txt\n-\nabc"},
      {"size past the end", "3 a.txt\n9 b.txt\n-\nabc"},
      {"sum past 32 bits", "4294967295 a.txt\n4294967295 b.txt\n-\nabc"},
      {"huge size", "99999999999999999999999 a.txt\n-\nabc"},
      {"line too long", "3 " + std::string(1021, 'n') + "\n-\nabc"},
  };
  for (const auto& c : bad) {
    DataFolders folders;
    folders.write(folders.data, "bad.saf", c.bytes);
    ASSERT_EQ(file_index_build(), 1);
    // Only bad.saf itself may be listed: a good a.txt line ahead of a bad line is dropped with the
    // rest.
    EXPECT_EQ(file_index_count(), 1) << c.why;
    EXPECT_TRUE(found("bad.saf")) << c.why;
  }
  // A line of exactly 1023 bytes with its line feed is still good.
  DataFolders folders;
  // "1 " takes two bytes and the line feed one, which leaves 1020 for the name. The refused line
  // in the table above comes to 1024.
  std::string name(1023 - 3, 'n');
  folders.write(folders.data, "edge.saf", "1 " + name + "\n-\nx");
  ASSERT_EQ(file_index_build(), 1);
  EXPECT_TRUE(found(name.c_str()));
}

TEST(FileIndexTest, UnsafeMemberNamesAreDropped) {
  DataFolders folders;
  folders.write(folders.data, "mod.saf",
                "1 ../escape.txt\n1 /etc/passwd\n1 a\\b.txt\n1 C:x.txt\n1 bell\a.txt\n1 up/../x\n1 \n3 good.txt\n-\n"
                "1234567abc");
  ASSERT_EQ(file_index_build(), 1);
  EXPECT_EQ(file_index_count(), 2);  // mod.saf and good.txt
  const FileIndexEntry* good = found("good.txt");
  ASSERT_TRUE(good);
  // The header is 88 bytes long, and the seven dropped members still own one data byte each, so
  // good.txt starts at 88 + 7 = 95.
  EXPECT_EQ(good->offset, 95);
  EXPECT_EQ(good->size, 3);
  for (const char* name : {"", "/abs", "../x", "a/../b", "a/..", "a\\b", "C:x", "a\tb", "a\x7f"}) {
    EXPECT_EQ(data_name_valid(name), 0) << name;
  }
  // Two dots are refused only as a whole path part, so "..a/b.." passes where "a/.." does not.
  for (const char* name : {"a", "maps/x.png", "..a/b..", ".hidden", " blank", "a/./b"}) {
    EXPECT_EQ(data_name_valid(name), 1) << name;
  }
}

// The scan never follows a link out of its search folder, nor into a
// linked folder; a link to a file inside the folder counts.
TEST(FileIndexTest, LinksStayInsideTheSearchFolder) {
  DataFolders folders;
  TempFolder outside;
  folders.write(outside.path, "secret.txt", "outside");
  folders.write(folders.data, "real/inside.txt", "inside");
  // leak.txt and outdir lead outside the folder. loop and real/again lead to a folder inside it,
  // and following real/again would descend without end. alias.txt is the one link that should be
  // listed.
  ASSERT_EQ(symlink((outside.path + "secret.txt").c_str(), (folders.data + "leak.txt").c_str()), 0);
  ASSERT_EQ(symlink(outside.path.c_str(), (folders.data + "outdir").c_str()), 0);
  ASSERT_EQ(symlink((folders.data + "real").c_str(), (folders.data + "loop").c_str()), 0);
  ASSERT_EQ(symlink((folders.data + "real").c_str(), (folders.data + "real/again").c_str()), 0);
  ASSERT_EQ(symlink((folders.data + "real/inside.txt").c_str(), (folders.data + "alias.txt").c_str()), 0);
  ASSERT_EQ(file_index_build(), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"alias.txt", "real/inside.txt"}));
}

// Mods unpack into the data folders: a very deep chain of folders is listed
// to its bottom without running out of stack.
TEST(FileIndexTest, DeepFoldersAreScannedToTheBottom) {
  DataFolders folders;
  std::string deep;
  // Makes a path of 2000 characters, one folder for every two of them.
  for (int i = 0; i < 1000; i++) deep += "d/";
  folders.write(folders.data, deep + "bottom.txt", "found");
  folders.write(folders.data, "top.txt", "found");
  ASSERT_EQ(file_index_build(), 1);
  EXPECT_TRUE(found((deep + "bottom.txt").c_str()));
  EXPECT_TRUE(found("top.txt"));
}

}  // namespace
