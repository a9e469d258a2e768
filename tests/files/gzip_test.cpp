#include "files/gzip.h"

#include <gtest/gtest.h>

#include <string>

#include "file_fixture.h"

namespace {

// The raw deflate data inside a member made by the tools' writer (a 10-byte
// header with no optional fields, then deflate, then 8 trailer bytes).
std::string deflate_of(const std::string& plain) {
  std::string member = gzipped(plain);
  return member.substr(10, member.size() - 18);
}

std::string header(int flags, const std::string& optional) {
  std::string h = "\x1f\x8b\x08";
  h += char(flags);
  h += std::string("\0\0\0\0\0\xff", 6);
  return h + optional;
}

std::string decode(const std::string& bytes) {
  TempFolder temp;
  EXPECT_TRUE(file_write_all(temp.path + "data.gz", bytes));
  Stream* s = stream_open((temp.path + "data").c_str(), "rb");
  if (!s) return "<refused>";
  EXPECT_TRUE(s->gzip);
  std::string out = stream_rest(s);
  stream_close(s);
  return out;
}

std::string trailer() { return std::string(8, '\0'); }

TEST(GzipTest, OptionalHeaderFieldsAreSkipped) {
  std::string plain = sample_text(5000);
  std::string deflated = deflate_of(plain) + trailer();
  const struct {
    const char* what;
    int flags;
    std::string optional;
  } cases[] = {
      {"none", 0, ""},
      {"name", 8, std::string("track.hf\0", 9)},
      {"comment", 16, std::string("made by hand\0", 13)},
      {"extra", 4, std::string("\x05\0abcde", 7)},
      {"header crc", 2, "\x12\x34"},
      {"all", 2 | 4 | 8 | 16, std::string("\x02\0xy", 4) + std::string("n\0c\0", 4) + "\x99\x99"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(header(c.flags, c.optional) + deflated), plain) << c.what;
}

TEST(GzipTest, BadHeadersRefuseTheOpen) {
  std::string deflated = deflate_of("some data") + trailer();
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"reserved flag", header(0x20, "") + deflated},
      {"reserved flag 0x80", header(0x80, "") + deflated},
      {"wrong magic", "\x1f\x8c\x08" + header(0, "").substr(3) + deflated},
      {"wrong method", "\x1f\x8b\x07" + header(0, "").substr(3) + deflated},
      {"three bytes", "\x1f\x8b\x08"},
      {"extra cut short", header(4, "\x40")},
      {"extra longer than the file", header(4, std::string("\xff\x00", 2) + "abc")},
      {"crc cut short", header(2, "\x12")},
      {"empty", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), "<refused>") << c.what;
}

// Broken data ends the stream where decompression stops; nothing waits or
// loops, and later members are never read.
TEST(GzipTest, TruncatedCorruptAndConcatenatedData) {
  std::string plain = sample_text(200000, 7);
  std::string member = gzipped(plain);
  EXPECT_EQ(decode(member + gzipped("second member")), plain);
  std::string cut = decode(member.substr(0, member.size() / 2));
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), plain.size());
  EXPECT_EQ(plain.compare(0, cut.size(), cut), 0);
  EXPECT_EQ(decode(header(0, "")), "");
  std::string corrupt = member;
  for (size_t i = 200; i < 260; i++) corrupt[i] = char(0xff);
  EXPECT_NE(decode(corrupt), plain);
}

// Byte, line and block reads of any size give the same bytes, across the
// output window's edges.
TEST(GzipTest, MixedReadSizesDeliverTheSameBytes) {
  std::string plain = sample_text(300000, 3);
  TempFolder temp;
  ASSERT_TRUE(file_write_all(temp.path + "data.gz", gzipped(plain)));
  Stream* s = stream_open((temp.path + "data").c_str(), "rb");
  ASSERT_NE(s, nullptr);
  const int sizes[] = {1, 1023, 1024, 1, 1025, 7, 4096, 100000, 3, 2048};
  std::string out;
  char buffer[100000];
  for (int i = 0; out.size() < plain.size(); i++) {
    int size = sizes[i % 10];
    if (size == 1) {
      int c = stream_getc(s);
      if (c < 0) break;
      out += char(c);
    } else {
      int got = stream_read(s, buffer, size);
      if (got <= 0) break;
      out.append(buffer, size_t(got));
    }
  }
  EXPECT_EQ(out, plain);
  EXPECT_EQ(stream_getc(s), -1);
  stream_close(s);
}

// The compressed bytes of an archived member end with the member: the rest
// of its deflate data lying in the next member is never taken.
TEST(GzipTest, ArchivedMembersNeverReadPastTheirCompressedSize) {
  DataFolders folders;
  std::string plain = sample_text(20000, 5);
  std::string member = gzipped(plain);
  ASSERT_GT(member.size(), 200u);
  folders.write(folders.data, "a.saf",
                saf_bytes({{"cut.gz", member.substr(0, 100)}, {"rest", member.substr(100)}, {"full.gz", member}}));
  Stream* s = stream_open("@cut", "rb");
  ASSERT_NE(s, nullptr);
  std::string out = stream_rest(s);
  stream_close(s);
  EXPECT_LT(out.size(), 1000u);
  EXPECT_EQ(plain.compare(0, out.size(), out), 0);
  s = stream_open("@full", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_rest_blocks(s, 5000), plain);
  stream_close(s);
}

TEST(GzipTest, HeaderLengthOfTheWriterIsTen) {
  std::string member = gzipped("x");
  EXPECT_EQ(gzip_header_length(reinterpret_cast<const uint8_t*>(member.data()), int(member.size())), 10);
  std::string named = header(8, std::string("name", 4));
  // A name cut off by the end of the chunk just ends the skipping.
  EXPECT_EQ(gzip_header_length(reinterpret_cast<const uint8_t*>(named.data()), int(named.size())), 14);
}

}  // namespace
