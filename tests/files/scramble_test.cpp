/*
 * Scrambles data with the packing tool's functions and reads it back through the stream functions,
 * from single files and from an archive. The data is a 64-byte header followed by 16-byte blocks.
 * The tests cover reads split inside blocks, headers that must refuse the open, files cut short,
 * and archive members whose header declares more than they hold.
 */
#include "files/scramble.h"

#include <gtest/gtest.h>

#include <string>

#include "file_fixture.h"
#include "tools/pack/scramble_write.h"

namespace {

// Opens the name without .scram, so stream_open has to find the scrambled variant. Each call with
// the same folder overwrites the same file; the caller closes the stream, which is null when the
// header is refused.
Stream* open_scrambled(const TempFolder& temp, const std::string& bytes) {
  std::string path = temp.path + "data.scram";
  EXPECT_TRUE(file_write_all(path, bytes));
  return stream_open((temp.path + "data").c_str(), "rb");
}

TEST(ScrambleTest, TwentyBytesMakeNinetySixAndReadBackInAnyPieces) {
  std::string plain = "twenty bytes of text";
  std::string bytes = scrambled(plain);
  // 20 bytes need two blocks of 16, and 64 + 32 = 96.
  EXPECT_EQ(bytes.size(), 96u);
  TempFolder temp;
  Stream* s = open_scrambled(temp, bytes);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->scrambled);
  char buffer[100];
  // The blocks hold 32 bytes, but the read ends at the 20 of the original text, without the
  // filling.
  EXPECT_EQ(stream_read(s, buffer, 100), 20);
  EXPECT_EQ(std::string(buffer, 20), plain);
  EXPECT_EQ(stream_getc(s), -1);
  stream_close(s);
  s = open_scrambled(temp, bytes);
  EXPECT_EQ(stream_rest(s), plain);
  stream_close(s);
}

TEST(ScrambleTest, SplitReadsEqualOneRead) {
  std::string plain = sample_text(70000, 9);
  TempFolder temp;
  // Runs with hardware AES allowed and then forbidden; both must give the same text.
  for (bool hardware : {true, false}) {
    aes_hardware_allow(hardware);
    Stream* s = open_scrambled(temp, scrambled(plain));
    ASSERT_NE(s, nullptr);
    std::string out;
    // 3 and 13 make up one block between them, and the 1 leaves the 40000 starting in the middle
    // of a block. The pieces stop short of 70000 bytes, so stream_rest_blocks has a tail to read.
    const int pieces[] = {16, 3, 13, 16, 1, 40000, 5, 64, 17};
    char buffer[40000];
    for (int piece : pieces) {
      int got = stream_read(s, buffer, piece);
      out.append(buffer, size_t(got));
    }
    out += stream_rest_blocks(s, 4096);
    EXPECT_EQ(out, plain) << "hardware " << hardware;
    stream_close(s);
  }
  // The switch outlives this test, so it is turned back on for the others.
  aes_hardware_allow(1);
}

TEST(ScrambleTest, HeadersOfOtherKeysAndBadLengthsRefuseTheOpen) {
  ScrambleKey other;
  scramble_key_generate("some other build", &other);
  uint8_t aes_key[32] = {1, 2, 3};
  std::string plain = "text for another game";
  TempFolder temp;
  EXPECT_EQ(open_scrambled(temp, scrambled(plain, &other)), nullptr);
  // The key is the right one here; the declared length of 0xffffffff is what differs from a good
  // file.
  EXPECT_EQ(open_scrambled(temp, scramble_bytes_declaring(build_scramble_key(), aes_key, plain, 0xffffffffu)),
            nullptr);
  std::string good = scrambled(plain);
  std::string damaged = good;
  // One flipped bit in the header is enough to refuse the open.
  damaged[5] ^= 0x40;
  EXPECT_EQ(open_scrambled(temp, damaged), nullptr);
  // A short header says so on the standard error stream.
  testing::internal::CaptureStderr();
  // 63 bytes are one short of a whole header.
  EXPECT_EQ(open_scrambled(temp, good.substr(0, 63)), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("fread error"), std::string::npos);
}

TEST(ScrambleTest, EmptyAndShortData) {
  TempFolder temp;
  Stream* s = open_scrambled(temp, scrambled(""));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_getc(s), -1);
  stream_close(s);
  // The data ends at the last whole block the file holds.
  std::string plain = sample_text(100, 4);
  std::string bytes = scrambled(plain);
  // Keeps the header, three whole blocks and 5 bytes of a fourth, so 48 bytes can be read and the
  // 5 are dropped.
  s = open_scrambled(temp, bytes.substr(0, 64 + 16 * 3 + 5));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_rest(s), plain.substr(0, 48));
  stream_close(s);
  s = open_scrambled(temp, bytes.substr(0, 64 + 16 * 3 + 5));
  EXPECT_EQ(stream_rest_blocks(s, 100), plain.substr(0, 48));
  stream_close(s);
}

// Inside an archive the blocks count from the member's first byte, and a
// header that claims more than the member holds never reaches the next one.
TEST(ScrambleTest, ArchivedMembersDecipherFromTheirOwnStart) {
  DataFolders folders;
  std::string plain = sample_text(1000, 2);
  uint8_t aes_key[32] = {9};
  // Declares 4096 bytes but holds 16. It still opens, and reading must stop after the 16, although
  // the member behind it has enough bytes to fill the claim.
  std::string liar = scramble_bytes_declaring(build_scramble_key(), aes_key, "sixteen bytes ok", 4096);
  folders.write(folders.data, "s.saf",
                saf_bytes({{"pad", "odd-sized padding"},
                           {"hidden.txt.scram", scrambled(plain)},
                           {"liar.scram", liar},
                           {"next", scrambled(sample_text(4096, 8))}}));
  Stream* s = stream_open("@hidden.txt", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_rest_blocks(s, 333), plain);
  stream_close(s);
  s = stream_open("@liar", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_rest(s), "sixteen bytes ok");
  stream_close(s);
  s = stream_open("@liar", "rb");
  EXPECT_EQ(stream_rest_blocks(s, 4096), "sixteen bytes ok");
  stream_close(s);
}

}  // namespace
