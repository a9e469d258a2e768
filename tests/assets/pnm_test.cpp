#include "assets/pnm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "assets/mipchain.h"

namespace {

struct Decoded {
  int ok = 0;
  uint8_t* pixels = nullptr;
  int w = -7, h = -7;
  ~Decoded() { free(pixels); }
};

// Reads the magic word as the dispatchers do, then hands the rest on.
void decode(const std::string& file, Decoded* d, int channels = 3) {
  ByteCursor c = cursor_make(file.data(), file.size());
  char magic[16];
  if (!cursor_word(&c, magic, 15)) return;
  if (magic[0] == 'P')
    d->ok = ppm_decode(magic, &c, &d->pixels, &d->w, &d->h);
  else
    d->ok = q6q7_decode(magic, &c, &d->pixels, &d->w, &d->h, channels);
}

TEST(PpmTest, BinaryWithMaxval127Rescales) {
  std::string file = "P6\n2 1\n127\n";
  file += std::string("\x7f\x40\x00\x01\x02\x03", 6);
  Decoded d;
  decode(file, &d);
  ASSERT_EQ(d.ok, 1);
  EXPECT_EQ(d.w, 2);
  EXPECT_EQ(d.h, 1);
  EXPECT_EQ(d.pixels[0], 255);
  EXPECT_EQ(d.pixels[1], 128);
  EXPECT_EQ(d.pixels[2], 0);
  EXPECT_EQ(d.pixels[3], 2);
  // level 1 (1 x 1) is the mean of the two pixels
  EXPECT_EQ(d.pixels[6], (255 + 2) / 2);
}

TEST(PpmTest, AsciiReadsTheSameWithCommentLines) {
  Decoded plain, commented;
  decode("P3 2 1 255 1 2 3 4 5 6", &plain);
  decode("P3\n# made by hand\n2 # width\n#another\n 1\n255\n1 2 3\n# between samples\n4 5 6\n", &commented);
  ASSERT_EQ(plain.ok, 1);
  ASSERT_EQ(commented.ok, 1);
  EXPECT_EQ(0, memcmp(plain.pixels, commented.pixels, mipchain_bytes(2, 1, 3)));
  EXPECT_EQ(plain.pixels[5], 6);
}

TEST(PpmTest, ShortBodiesAreNotFailures) {
  Decoded bin, ascii;
  decode("P6 2 2 255\n\x01\x02", &bin);
  ASSERT_EQ(bin.ok, 1);
  EXPECT_EQ(bin.pixels[1], 2);
  EXPECT_EQ(bin.pixels[11], 0);
  // an unreadable ASCII sample counts as -1: -255 / 255 = -1, stored as 255
  decode("P3 1 1 255 10", &ascii);
  ASSERT_EQ(ascii.ok, 1);
  EXPECT_EQ(ascii.pixels[0], 10);
  EXPECT_EQ(ascii.pixels[1], 255);
}

TEST(PpmTest, BadHeadersAreRefusedAndLeaveTheOutputs) {
  const char* files[] = {"P6 -1 2 255\n", "P6 2 2 0\n",    "P3 2 2 -5\n", "P6 2 2 65535\n",
                         "P6 0 2 255\n",  "P6 99999 2 255\n", "P6 2\n",     "P5 2 2 255\n"};
  for (const char* f : files) {
    Decoded d;
    decode(f, &d);
    EXPECT_EQ(d.ok, 0) << f;
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(d.w, -7);
  }
}

TEST(PgmTest, GreyIsOneLevelInBothForms) {
  struct Case {
    std::string file;
    std::vector<int> want;
  } cases[] = {
      {"P5\n3 1\n255\n" + std::string("\x00\x80\xff", 3), {0, 128, 255}},
      {"P5 2 1 15 " + std::string("\x0f\x05", 2), {255, 85}},
      {"P2\n# c\n2 2\n100\n0 50 # x\n100 20", {0, 127, 255, 51}},
  };
  for (const Case& k : cases) {
    ByteCursor c = cursor_make(k.file.data(), k.file.size());
    uint8_t* grey = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(pgm_decode(&c, &grey, &w, &h), 1) << k.file;
    ASSERT_EQ(size_t(w * h), k.want.size());
    for (size_t i = 0; i < k.want.size(); i++) EXPECT_EQ(grey[i], k.want[i]) << k.file << " sample " << i;
    free(grey);
  }
  std::string bad[] = {"P6 1 1 255 x", "P5 1 1 0 x", "", "P2 -3 1 255"};
  for (const std::string& f : bad) {
    ByteCursor c = cursor_make(f.data(), f.size());
    uint8_t* grey = nullptr;
    int w = 0, h = 0;
    EXPECT_EQ(pgm_decode(&c, &grey, &w, &h), 0) << f;
    EXPECT_EQ(grey, nullptr);
  }
}

std::string q_file(const char* magic, int w, int h, std::vector<int> deltas) {
  std::string f = std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
  for (int d : deltas) f += char(uint8_t(d));
  return f;
}

TEST(PredictiveTest, DecodesAgainstHandMadeFiles) {
  // A flat 2 x 2 image: only the first pixel carries a delta.
  Decoded flat;
  decode(q_file("Q6", 2, 2, {10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0}), &flat);
  ASSERT_EQ(flat.ok, 1);
  for (int i = 0; i < 12; i++) EXPECT_EQ(flat.pixels[i], 10);

  // Clamp: above 10, left 10, above-left 200 predicts 0, not -180 mod 256.
  // Row 0: (200) then (10) = 200 + 66 wraps; row 1: (10) predicted from above.
  Decoded clamp;
  decode(q_file("Q6", 2, 2, {200, 0, 0, 66, 0, 0, 66, 0, 0, 5, 0, 0}), &clamp);
  ASSERT_EQ(clamp.ok, 1);
  EXPECT_EQ(clamp.pixels[0], 200);
  EXPECT_EQ(clamp.pixels[3], 10);
  EXPECT_EQ(clamp.pixels[6], 10);
  EXPECT_EQ(clamp.pixels[9], 5);  // prediction 0, not 76
  // The other way: above 250, left 250, above-left 0 clamps to 255.
  Decoded high;
  decode(q_file("Q6", 2, 2, {0, 0, 0, 250, 0, 0, 250, 0, 0, 1, 0, 0}), &high);
  EXPECT_EQ(high.pixels[9], 0);  // 255 + 1 wraps to 0

  // A zero Q7 body is all-zero pixels; read into three channels its alpha is dropped.
  Decoded zero, drop;
  decode(q_file("Q7", 3, 2, std::vector<int>(24, 0)), &zero, 4);
  ASSERT_EQ(zero.ok, 1);
  for (size_t i = 0; i < mipchain_bytes(3, 2, 4); i++) EXPECT_EQ(zero.pixels[i], 0);
  decode(q_file("Q7", 1, 2, {1, 2, 3, 4, 1, 1, 1, 1}), &drop, 3);
  ASSERT_EQ(drop.ok, 1);
  EXPECT_EQ(drop.pixels[3], 2);
  EXPECT_EQ(drop.pixels[5], 4);

  // Q7 alpha is predicted like the colour; Q6 read as RGBA is opaque.
  Decoded alpha, opaque;
  decode(q_file("Q7", 2, 1, {0, 0, 0, 100, 0, 0, 0, 20}), &alpha, 4);
  EXPECT_EQ(alpha.pixels[3], 100);
  EXPECT_EQ(alpha.pixels[7], 120);
  decode(q_file("Q6", 2, 1, {1, 2, 3, 0, 0, 0}), &opaque, 4);
  EXPECT_EQ(opaque.pixels[3], 255);
  EXPECT_EQ(opaque.pixels[7], 255);
  EXPECT_EQ(opaque.pixels[8 + 3], 255);
}

TEST(PredictiveTest, HeadersWithoutASizeAreRefused) {
  const char* files[] = {"Q6\n", "Q6 4\n", "Q7 0 4\n", "Q7 -2 4\n", "Q6 x y", "Q8 2 2\n", "Q6 20000 2\n"};
  for (const char* f : files) {
    Decoded d;
    decode(f, &d, 4);
    EXPECT_EQ(d.ok, 0) << f;
    EXPECT_EQ(d.pixels, nullptr);
  }
  // The magic is only checked on its first two characters.
  Decoded longer;
  decode(q_file("Q7xyz", 1, 1, {9, 9, 9, 9}), &longer, 4);
  EXPECT_EQ(longer.ok, 1);
}

}  // namespace
