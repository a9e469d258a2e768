/*
 * Checks the RIPEMD-160 context functions against fixed digests and against one another.
 * digest_hex runs init, a single update and final, then hex_of turns the 20 result bytes into text
 * that compares with a literal. The split test takes that one-shot result as its reference, so it
 * shows that piece boundaries do not matter, while the fixed tables show that the value itself is
 * right. Each digest needs a fresh context, and the digest field is read after ripemd160_final.
 */
#include "files/ripemd160.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string hex_of(const uint8_t digest[20]) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (int i = 0; i < 20; i++) {
    // The high half goes first: a byte 0x9c gives "9c", and 20 bytes give 40 lowercase characters.
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

std::string digest_hex(const std::string& input) {
  Ripemd160Context context;
  ripemd160_init(&context);
  ripemd160_update(&context, input.data(), input.size());
  ripemd160_final(&context);
  return hex_of(context.digest);
}

TEST(Ripemd160Test, PublishedVectors) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
      {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
      {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
      {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
      {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "b0e20b6e3116640286ed3a87a5713079b21f5189"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
      {std::string(1000000, 'a'), "52783243c1697bdbe16d37f97f68f08325dc1528"},
  };
  // The left side is a std::string, so the digests compare as text, not as addresses. A failure is
  // labelled with the length, as one input is a million bytes long.
  for (const Case& c : cases) EXPECT_EQ(digest_hex(c.input), c.digest) << "length " << c.input.size();
}

TEST(Ripemd160Test, SplitUpdatesGiveTheSameDigest) {
  std::string input;
  // The bytes run 3, 10, 17 and on, wrapping at 256. No value repeats within 256 bytes, so a piece
  // taken from the wrong place changes the digest.
  for (int i = 0; i < 300; i++) input += static_cast<char>(i * 7 + 3);
  struct Case {
    size_t length;
    // The pieces must add up to length, because the reference digest covers just that many bytes.
    // {1, 63, 36} fills the first 64-byte block exactly with its second piece; the zeros check
    // that an empty update changes nothing.
    std::vector<size_t> pieces;
  } cases[] = {
      {100, {1, 63, 36}}, {100, {0, 100, 0}}, {100, {64, 36}}, {55, {54, 1}},
      {56, {1, 55}},      {64, {63, 1}},      {300, {128, 0, 1, 171}},
  };
  for (const Case& c : cases) {
    Ripemd160Context context;
    ripemd160_init(&context);
    size_t at = 0;
    for (size_t piece : c.pieces) {
      ripemd160_update(&context, input.data() + at, piece);
      at += piece;
    }
    ripemd160_final(&context);
    EXPECT_EQ(hex_of(context.digest), digest_hex(input.substr(0, c.length))) << "length " << c.length;
  }
}

// 55 bytes leave room for the padding byte and the bit count in one block;
// 56 do not, and the padding spills into a second block.
TEST(Ripemd160Test, PaddingEdgeNeedsASecondBlockFrom56Bytes) {
  struct Case {
    size_t length;
    const char* digest;
  } cases[] = {
      {55, "0d8a8c9063a48576a7c97e9f95253a6e53ff6765"},
      {56, "e72334b46c83cc70bef979e15453706c95b888be"},
  };
  for (const Case& c : cases) {
    Ripemd160Context context;
    ripemd160_init(&context);
    std::string input(c.length, 'a');
    ripemd160_update(&context, input.data(), input.size());
    ripemd160_final(&context);
    EXPECT_EQ(hex_of(context.digest), c.digest) << "length " << c.length;
  }
}

TEST(Ripemd160Test, DigestMatchesHex) {
  Ripemd160Context context;
  ripemd160_init(&context);
  ripemd160_update(&context, "abc", 3);
  ripemd160_final(&context);
  // Letter case is ignored, but all 40 digits must be there: a correct first half, an empty text
  // or a final z gives 0.
  struct Case {
    const char* hex;
    int matches;
  } cases[] = {
      {"8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", 1},
      {"8EB208F7E05D987A9B044A8E98C6B087F15A0BFC", 1},
      {"8eb208f7e05d987a9b044A8E98C6B087F15A0BFc", 1},
      {"8eb208f7e05d987a9b044a8e98c6b087f15a0bfd", 0},
      {"9eb208f7e05d987a9b044a8e98c6b087f15a0bfc", 0},
      {"8eb208f7e05d987a9b04", 0},
      {"", 0},
      {"8eb208f7e05d987a9b044a8e98c6b087f15a0bfz", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(digest_matches_hex(c.hex, context.digest), c.matches) << c.hex;
}

}  // namespace
