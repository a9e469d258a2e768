/*
 * Checks the parser for animated textures and the choice of image for a given tick. Parsed runs
 * the parser on text built in memory and holds the result for the length of a test. The text
 * begins at the header numbers: frame count, image count, ticks per frame and loop flag. Then come
 * the frame list and the images, stored inline or named as PNG files.
 */
#include "assets/texture_anim.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "asset_fixture.h"

using namespace asset_fixture;

namespace {

// Owns the animation. The text may be a temporary that is gone after the constructor, while the
// tests go on using anim. For a refused file anim is null, and the destructor passes that on as
// well.
struct Parsed {
  TextureAnim* anim;
  explicit Parsed(const std::string& text) {
    ByteCursor c = cursor_make(text.data(), text.size());
    anim = anim1_parse(&c, nullptr);
  }
  ~Parsed() { texture_anim_free(anim); }
};

// One flat shade per image, so a single pixel tells which image was read.
std::string q7_image(uint8_t shade, int w = 2, int h = 2) { return "Q7" + q7_body(solid(w, h, 4, shade, shade, shade), w, h); }

TEST(TextureAnimTest, FrameListTiming) {
  std::string images = q7_image(0) + q7_image(100) + q7_image(200);
  Parsed looping(" 3 3 4 1\n0 1 2\n" + images);
  Parsed held(" 3 3 4 0\n0 1 2\n" + images);
  ASSERT_NE(looping.anim, nullptr);
  ASSERT_NE(held.anim, nullptr);
  EXPECT_EQ(looping.anim->images[1].pixels[0], 100);
  EXPECT_EQ(looping.anim->images[2].channels, 4);
  // The entry is tick / 4. Looping takes it modulo the 3 frames: tick 12 gives 3, so entry 0, and
  // tick 400 gives 100, so entry 1. The held one stops at the last entry, 2.
  struct Case {
    int tick, looping, held;
  } cases[] = {{0, 0, 0}, {3, 0, 0}, {4, 1, 1}, {7, 1, 1}, {8, 2, 2}, {11, 2, 2}, {12, 0, 2}, {400, 1, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(texture_anim_image_at(looping.anim, c.tick), c.looping) << c.tick;
    EXPECT_EQ(texture_anim_image_at(held.anim, c.tick), c.held) << c.tick;
  }
  // Started later than the tick asked for: its first entry.
  looping.anim->start_tick = 100;
  EXPECT_EQ(texture_anim_image_at(looping.anim, 90), 0);
  // Ticks count from the start: (105 - 100) / 4 = 1.
  EXPECT_EQ(texture_anim_image_at(looping.anim, 105), 1);
  // Started at the most negative tick: the span does not wrap round.
  held.anim->start_tick = INT_MIN;
  // The span is 4294967295, more than an int holds. Wrapped to -1 it would look like a later start
  // and give entry 0.
  EXPECT_EQ(texture_anim_image_at(held.anim, INT_MAX), 2);
}

TEST(TextureAnimTest, ImagesByNameAndTheirChecks) {
  DataFolders data;
  data.put("flags/green.png", png_of(solid(2, 2, 4, 0, 255, 0), 2, 2, 4));
  data.put("flags/rgb.png", png_of(solid(2, 2, 3, 0, 255, 0), 2, 2, 3));
  data.put("flags/big.png", png_of(solid(4, 4, 4, 0, 255, 0), 4, 4, 4));
  // The frame list "1 0" runs against the image order, so a current of 1 can't be mistaken for a
  // default of 0. The extra blanks around the PNG name must not become part of it.
  Parsed mixed(" 2 2 8 1\n1 0\n" + q7_image(9) + "\nPNG  @flags/green.png  \n");
  ASSERT_NE(mixed.anim, nullptr);
  EXPECT_EQ(mixed.anim->current, 1);  // the first entry of the frame list
  EXPECT_EQ(mixed.anim->images[1].pixels[1], 255);
  EXPECT_EQ(mixed.anim->ticks_per_frame, 8);

  // The header alone decides the early cases; the later ones fail while an image is read, and
  // their message gives the image's index from 0 or its name. Both mismatch cases compare image 1
  // with the 2 x 2, four-channel image 0.
  struct Case {
    const char* what;
    std::string file;
    const char* said;  // null: refused silently
  } cases[] = {
      {"no header", " 2 2 8", nullptr},
      {"no frames", " 0 1 4 1\n" + q7_image(1), nullptr},
      {"no images", " 1 0 4 1\n0\n", nullptr},
      {"zero ticks per frame", " 1 1 0 1\n0\n" + q7_image(1), nullptr},
      {"frame naming no image", " 2 1 4 1\n0 1\n" + q7_image(1), nullptr},
      {"negative frame", " 1 1 4 1\n-1\n" + q7_image(1), nullptr},
      {"short frame list", " 3 1 4 1\n0 0", nullptr},
      {"too many images", " 1 5000 4 1\n0\n", nullptr},
      {"unknown image word", " 2 2 4 1\n0 1\n" + q7_image(1) + "Q6 2 2\n", "Error reading .seq frame 1"},
      {"short body", " 1 1 4 1\n0\nQ7 64 64\n" + std::string(100, '\0'), "Error reading .seq frame 0"},
      {"missing picture", " 1 1 4 1\n0\nPNG @flags/none.png\n", "Can't read @flags/none.png"},
      {"name cut off", " 1 1 4 1\n0\nPNG", "EOF while reading .seq"},
      {"size mismatch", " 2 2 4 1\n0 1\n" + q7_image(1) + "PNG @flags/big.png\n", "Width/height mismatch reading .seq"},
      {"depth mismatch", " 2 2 4 1\n0 1\n" + q7_image(1) + "PNG @flags/rgb.png\n", "Depth mismatch reading .seq"},
  };
  for (const Case& c : cases) {
    // The mark must precede Parsed, whose constructor does the parsing, so that lines() holds this
    // case's messages.
    ConsoleMark mark;
    Parsed p(c.file);
    EXPECT_EQ(p.anim, nullptr) << c.what;
    if (c.said)
      EXPECT_EQ(mark.lines(), std::vector<std::string>{c.said}) << c.what;
    else
      EXPECT_TRUE(mark.lines().empty()) << c.what;
  }
}

}  // namespace
