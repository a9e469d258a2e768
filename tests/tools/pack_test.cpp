/*
 * Checks the tools that write gzip members, scramble keys, scrambled headers and archives, mostly
 * by reading their output back with zlib or with the game's own code. Two tests use the key and
 * the archive in the build tree, so the build must have run first. The last one goes the whole
 * way: it places the built archive where the game looks for data and opens its members through
 * stream_open.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "files/index.h"
#include "files/paths.h"
#include "files/scramble.h"
#include "files/stream.h"
#include "support/testing.h"
#include "tools/pack/gzip_write.h"
#include "tools/pack/saf_write.h"
#include "tools/pack/scramble_key.h"
#include "tools/pack/scramble_write.h"

namespace {

// Returns "<bad>" for a damaged or cut-off member, which then fails the caller's comparison. The
// output has to fit in 1 MiB; the test text stays under 40,000 bytes.
std::string gunzip(const std::string& member) {
  z_stream z;
  // Null allocator fields make zlib use its own, so the structure must be cleared before
  // inflateInit2.
  memset(&z, 0, sizeof z);
  // 15 is the largest window, and the added 16 makes zlib accept a gzip wrapper only.
  EXPECT_EQ(inflateInit2(&z, 16 + 15), Z_OK);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
  z.avail_in = uInt(member.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int result = inflate(&z, Z_FINISH);  // checks the CRC and length too
  out.resize(z.total_out);
  inflateEnd(&z);
  return result == Z_STREAM_END ? out : "<bad>";
}

// The same input always gives the same member, one that any gzip reader
// takes: no name, time 0, level 9.
TEST(PackToolsTest, GzipMembersAreDeterministicAndStandard) {
  std::string text;
  for (int i = 0; i < 5000; i++) text += "line " + std::to_string(i % 97) + "\n";
  std::string member = gzip_bytes(text);
  EXPECT_EQ(member, gzip_bytes(text));
  // The length is passed because the text contains zero bytes, at the first of which a plain C
  // string would end. The final 0xff means an unknown system, so the header does not vary with the
  // platform.
  EXPECT_EQ(member.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\x02\xff", 10));
  EXPECT_EQ(gunzip(member), text);
  EXPECT_EQ(gunzip(gzip_bytes("")), "");
}

TEST(PackToolsTest, KeysFollowTheirSeedAndSurviveTheKeyFile) {
  ScrambleKey a, b, c;
  scramble_key_generate("seed one", &a);
  scramble_key_generate("seed one", &b);
  scramble_key_generate("seed two", &c);
  EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
  EXPECT_NE(memcmp(a.n, c.n, sizeof a.n), 0);
  EXPECT_EQ(scramble_key_consistent(a), 1);
  EXPECT_EQ(scramble_key_consistent(c), 1);
  // Byte 63 is the most significant, as the number is stored with its low byte first.
  EXPECT_EQ(a.n[63] & 0x80, 0x80);  // a full 512-bit modulus
  TempFolder temp;
  ASSERT_EQ(scramble_key_write(temp.file("k.key"), a), 1);
  ScrambleKey read;
  ASSERT_EQ(scramble_key_read(temp.file("k.key"), &read), 1);
  EXPECT_EQ(memcmp(&read, &a, sizeof a), 0);
  // A key whose numbers do not fit together is refused.
  std::string text = file_read_all(temp.file("k.key"));
  // Skips the line feed, "qinv" and the blank, six characters, to reach the number's first digit.
  size_t at = text.find("\nqinv ") + 6;
  // Whatever the digit was, it changes to another one, so the file stays readable and only the
  // relation between the numbers is broken.
  text[at] = text[at] == '1' ? '2' : '1';
  ASSERT_TRUE(file_write_all(temp.file("bad.key"), text));
  EXPECT_EQ(scramble_key_read(temp.file("bad.key"), &read), 0);
  EXPECT_EQ(scramble_key_read(temp.file("missing.key"), &read), 0);
}

// The game's built-in key and the build's key file are one key: the header
// the build made is exactly what the key file gives, and a header the tools
// encipher is deciphered by the game.
TEST(PackToolsTest, TheGameHoldsTheBuildsKey) {
  ScrambleKey key;
  ASSERT_EQ(scramble_key_read(std::string(VELMORA_BUILD_DIR) + "/generated/scramble.key", &key), 1);
  EXPECT_EQ(file_read_all(std::string(VELMORA_BUILD_DIR) + "/generated/scramble_key.h"),
            scramble_key_game_header(key));
  uint8_t aes_key[32];
  scramble_file_key("seed", "name", aes_key);
  std::string bytes = scramble_bytes(key, aes_key, "0123456789");
  uint8_t plain[64];
  // The deciphered 64 bytes hold the file's AES key in bytes 0 to 31, the length of the contents
  // from byte 32, here 10, and the key's check bytes from 40 to 45.
  ASSERT_EQ(scrambled_header_decipher(reinterpret_cast<const uint8_t*>(bytes.data()), plain), 1);
  EXPECT_EQ(memcmp(plain, aes_key, 32), 0);
  EXPECT_EQ(plain[32], 10);
  EXPECT_EQ(memcmp(plain + 40, key.check, 6), 0);
}

TEST(PackToolsTest, ArchivesListMembersThenHoldThemBackToBack) {
  // The empty member is still listed, with size 0, and adds nothing after the "-" line.
  EXPECT_EQ(saf_bytes({{"a.txt", "hello"}, {"b/c", ""}, {"d", "xy"}}), "5 a.txt\n0 b/c\n2 d\n-\nhelloxy");
  EXPECT_EQ(saf_bytes({}), "-\n");
  // A line break in a name would cut its header line in two. Only a whole ".." folder is refused,
  // so "..x" passes, and a leading blank is allowed.
  for (const char* bad : {"", "/x", "../x", "a/../b", "a\\b", "c:x", "a\nb", "a\rb"}) EXPECT_EQ(saf_name_valid(bad), 0);
  for (const char* good : {"a", "maps/x.png", "..x", " blank"}) EXPECT_EQ(saf_name_valid(good), 1);
}

// The data builder stores members gzipped and scrambled, and the game reads
// them back under their plain names.
TEST(PackToolsTest, PackedMembersOfTheBuiltDataReadBack) {
  TempFolder temp;
  std::string archive = file_read_all(std::string(VELMORA_BUILD_DIR) + "/zzzz.saf");
  // The blank before and the line feed after pin the whole name in the header, so a longer name
  // cannot match.
  EXPECT_NE(archive.find(" docs/modding.txt.gz\n"), std::string::npos);
  EXPECT_NE(archive.find(" docs/scrambled.txt.gz.scram\n"), std::string::npos);
  // The opening words must not appear in the archive, which shows that the text is really stored
  // compressed.
  EXPECT_EQ(archive.find("Velmora data for modders"), std::string::npos);
  ASSERT_TRUE(file_write_all(temp.path + "zzzz.saf", archive));
  EnvGuard xdg("XDG_DATA_HOME", (temp.path + "user").c_str());
  EnvGuard vl_home("VL_HOME", temp.path.c_str());
  EnvGuard log("ZENT_LOGFILE", "/dev/null");
  // Both resets come after the variables are set and before the first open, so the lookup starts
  // from the temporary folder.
  search_folders_reset_for_test();
  file_index_reset_for_test();
  const struct {
    const char* name;
    bool gzip, scrambled;
    const char* first_line;
  } members[] = {
      {"@docs/modding.txt", true, false, "Velmora data for modders\n"},
      {"@docs/scrambled.txt", true, true, "This member is stored as docs/scrambled.txt.gz.scram: compressed, then\n"},
  };
  for (const auto& m : members) {
    // The name is given without .gz or .scram; the stream's own fields then tell which layers were
    // found and undone.
    Stream* s = stream_open(m.name, "rb");
    ASSERT_NE(s, nullptr) << m.name;
    EXPECT_EQ(bool(s->gzip), m.gzip) << m.name;
    EXPECT_EQ(bool(s->scrambled), m.scrambled) << m.name;
    char line[128];
    ASSERT_NE(stream_gets(s, line, sizeof line), nullptr) << m.name;
    EXPECT_STREQ(line, m.first_line);
    stream_close(s);
  }
  // Forgets the temporary folder again, so later tests do not look for files there.
  file_index_reset_for_test();
  search_folders_reset_for_test();
}

}  // namespace
