/*
 * Runs the PNG reader and writers in memory, without touching the disk. The reading tests describe
 * a file in a Crafted, let craft build it with libpng alone and hand the bytes to the decoder,
 * mostly through read_png into a Read that owns the result. The writer tests encode into a
 * PngMemory and decode those bytes again. The memory behind a PngIo has to outlive its use, and
 * the caller frees the encoded block.
 */
#include "assets/png_codec.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes a PNG of any colour type with libpng directly, so the reader meets
// the kinds of file that drawing programs produce.
struct Crafted {
  int colour = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  int width = 2, height = 2;
  bool interlaced = false;
  // craft finds the row length by dividing this size by the height, so it must hold exactly height
  // rows of equal length.
  std::vector<uint8_t> rows;  // packed rows as libpng wants them
  std::vector<png_color> palette;
  // One alpha value for each palette entry, starting at entry 0.
  std::vector<uint8_t> trans;
  std::vector<std::pair<std::string, bool>> texts;  // text, after the image data
};

void write_cb(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<char*>(data), n);
}
// Given no flush function, libpng would use its own, which takes the io pointer for a FILE; here
// it is a std::string.
void flush_cb(png_structp) {}

std::string craft(const Crafted& c) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // This second info struct carries the texts that png_write_end puts behind the image data.
  png_infop end = png_create_info_struct(png);
  png_set_write_fn(png, &out, write_cb, flush_cb);
  png_set_IHDR(png, info, c.width, c.height, c.depth, c.colour, c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!c.palette.empty()) png_set_PLTE(png, info, c.palette.data(), int(c.palette.size()));
  if (!c.trans.empty()) png_set_tRNS(png, info, c.trans.data(), int(c.trans.size()), nullptr);
  std::vector<png_text> before, after;
  for (auto& t : c.texts) {
    png_text chunk = {};
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = const_cast<char*>("Comment");
    chunk.text = const_cast<char*>(t.first.c_str());
    (t.second ? after : before).push_back(chunk);
  }
  if (!before.empty()) png_set_text(png, info, before.data(), int(before.size()));
  png_write_info(png, info);
  size_t stride = c.rows.size() / size_t(c.height);
  // Adam7 takes seven passes. Every full row is handed over in each of them, and libpng picks out
  // the pixels that belong to the pass.
  int passes = c.interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; pass++)
    for (int y = 0; y < c.height; y++) png_write_row(png, const_cast<png_bytep>(c.rows.data() + stride * size_t(y)));
  if (!after.empty()) png_set_text(png, end, after.data(), int(after.size()));
  png_write_end(png, end);
  png_destroy_info_struct(png, &end);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Owns the decoded blocks, so it is passed by pointer; a copy would free them twice. Null pointers
// after a refused file are fine for free.
struct Read {
  int ok = 0;
  PngPicture p = {};
  ~Read() {
    free(p.pixels);
    free(p.text);
  }
};

// The decoder is pointed at the string's own bytes, so the string must live until this returns, as
// a temporary argument does.
void read_png(const std::string& bytes, Read* r) {
  PngMemory m = {};
  m.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  m.size = bytes.size();
  PngIo io = png_memory_io(&m);
  r->ok = png_decode_rgb(&io, &r->p);
}

TEST(PngCodecTest, EveryColourTypeComesBackAsEightBitRgbOrRgba) {
  Crafted grey;
  grey.colour = PNG_COLOR_TYPE_GRAY;
  grey.rows = {0, 100, 200, 255};
  Crafted grey_alpha;
  grey_alpha.colour = PNG_COLOR_TYPE_GRAY_ALPHA;
  grey_alpha.rows = {10, 0, 20, 50, 30, 100, 40, 255};
  Crafted palette;
  palette.colour = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{255, 0, 0}, {0, 0, 255}};
  // Entry 0 is fully transparent red, and its colour must survive: the first pixel is expected as
  // 255, 0, 0, 0.
  palette.trans = {0, 255};
  palette.rows = {0, 1, 1, 0};
  Crafted deep;
  deep.colour = PNG_COLOR_TYPE_RGB_ALPHA;
  deep.depth = 16;
  deep.width = 1;
  deep.height = 1;
  // Two bytes a sample, high byte first. The reader keeps the high byte: 0x00ff becomes 0, where
  // rounding to the nearest would give 1.
  deep.rows = {0x12, 0x34, 0xab, 0xcd, 0x00, 0xff, 0x80, 0x01};
  Crafted grey2;
  grey2.colour = PNG_COLOR_TYPE_GRAY;
  grey2.depth = 2;
  grey2.width = 4;
  grey2.height = 1;
  // The bits are 00 01 10 11, and a two-bit sample is scaled by 85 so that 3 becomes 255.
  grey2.rows = {0x1b};  // samples 0, 1, 2, 3
  Crafted interlaced;
  interlaced.interlaced = true;
  interlaced.width = interlaced.height = 3;
  for (int i = 0; i < 27; i++) interlaced.rows.push_back(uint8_t(i * 9));
  std::vector<int> interlaced_pixels(interlaced.rows.begin(), interlaced.rows.end());

  struct Case {
    const char* name;
    Crafted* c;
    int channels;
    std::vector<int> first_pixels;
  } cases[] = {
      {"grey", &grey, 3, {0, 0, 0, 100, 100, 100}},
      {"grey+alpha", &grey_alpha, 4, {10, 10, 10, 0, 20, 20, 20, 50}},
      {"palette+tRNS", &palette, 4, {255, 0, 0, 0, 0, 0, 255, 255}},
      {"16-bit RGBA", &deep, 4, {0x12, 0xab, 0x00, 0x80}},
      {"2-bit grey", &grey2, 3, {0, 0, 0, 85, 85, 85, 170, 170, 170, 255}},
      {"interlaced", &interlaced, 3, interlaced_pixels},
  };
  for (const Case& k : cases) {
    Read r;
    // The file is made before the capture starts, so only what the reader prints counts.
    std::string file = craft(*k.c);
    // libpng complains on stderr about interlaced files it was not told of.
    testing::internal::CaptureStderr();
    read_png(file, &r);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << k.name;
    ASSERT_EQ(r.ok, 1) << k.name;
    EXPECT_EQ(r.p.channels, k.channels) << k.name;
    EXPECT_EQ(r.p.width, k.c->width);
    for (size_t i = 0; i < k.first_pixels.size(); i++) EXPECT_EQ(r.p.pixels[i], k.first_pixels[i]) << k.name << " byte " << i;
    // A file without text chunks gives null, not an empty string.
    EXPECT_EQ(r.p.text, nullptr);
  }
}

TEST(PngCodecTest, TextChunksBeforeAndAfterTheImageAreJoinedInOrder) {
  Crafted c;
  c.rows.assign(12, 7);
  // The chunks share one key and are joined with nothing between them.
  c.texts = {{"[mip_max_alpha]", false}, {"one", false}, {"[compress]", true}};
  Read r;
  read_png(craft(c), &r);
  ASSERT_EQ(r.ok, 1);
  ASSERT_NE(r.p.text, nullptr);
  EXPECT_STREQ(r.p.text, "[mip_max_alpha]one[compress]");
}

TEST(PngCodecTest, BrokenFilesAreRefused) {
  Crafted c;
  c.rows.assign(12, 7);
  std::string good = craft(c);
  std::vector<std::string> bad = {
      "", "\x89PNG", good.substr(0, 8), good.substr(0, good.size() / 2), "P6 1 1 255 abc",
  };
  // The length stays the same and only one byte differs from the good file.
  std::string corrupt = good;
  corrupt[good.size() / 2] ^= 0x55;
  bad.push_back(corrupt);
  // A header claiming a picture past the side limit.
  Crafted huge;
  // The file is complete and well formed, so its width alone has to get it refused.
  huge.width = 20000;
  huge.height = 1;
  huge.colour = PNG_COLOR_TYPE_GRAY;
  huge.rows.assign(20000, 0);
  bad.push_back(craft(huge));
  for (const std::string& b : bad) {
    Read r;
    read_png(b, &r);
    EXPECT_EQ(r.ok, 0) << b.size();
    // No half-decoded picture is handed out, even for the file cut in the middle.
    EXPECT_EQ(r.p.pixels, nullptr);
  }
}

TEST(PngCodecTest, GreySixteenRoundTripAndEightBitWidening) {
  // With its bytes swapped 1 would read as 256, so a swap made on one side only shows up here.
  std::vector<uint16_t> heights = {0, 1, 257, 65535, 12345, 40000};
  PngMemory out = {};
  PngIo wio = png_memory_io(&out);
  ASSERT_EQ(png_encode_gray16(&wio, heights.data(), 3, 2), 1);
  PngMemory in = {};
  // The decoder reads the encoder's block itself, so that block is freed only after decoding.
  in.bytes = out.out;
  in.size = out.out_size;
  PngIo rio = png_memory_io(&in);
  uint16_t* samples = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(png_decode_gray16(&rio, &samples, &w, &h), 1);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  for (size_t i = 0; i < heights.size(); i++) EXPECT_EQ(samples[i], heights[i]);
  free(samples);
  free(out.out);

  Crafted grey;
  grey.colour = PNG_COLOR_TYPE_GRAY;
  grey.width = 3;
  grey.height = 1;
  // Eight-bit samples are widened by a factor of 257, which takes 255 to 65535 and 1 to 257.
  grey.rows = {255, 1, 0};
  std::string bytes = craft(grey);
  PngMemory g = {};
  g.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  g.size = bytes.size();
  PngIo gio = png_memory_io(&g);
  ASSERT_EQ(png_decode_gray16(&gio, &samples, &w, &h), 1);
  EXPECT_EQ(samples[0], 65535);
  EXPECT_EQ(samples[1], 257);
  EXPECT_EQ(samples[2], 0);
  free(samples);
}

TEST(PngCodecTest, BottomUpRgbWriterFlipsRows) {
  uint8_t pixels[2 * 3] = {1, 2, 3, 200, 201, 202};  // bottom row first
  PngMemory out = {};
  PngIo wio = png_memory_io(&out);
  ASSERT_EQ(png_encode_rgb_bottom_up(&wio, pixels, 1, 2), 1);
  Read r;
  // The string copies the encoded bytes, and the decoded pixels are a block of their own, so the
  // output can be freed before the checks.
  read_png(std::string(reinterpret_cast<char*>(out.out), out.out_size), &r);
  free(out.out);
  ASSERT_EQ(r.ok, 1);
  // The reader gives the top row first, so the row stored last comes out first and the other
  // follows 3 bytes on.
  EXPECT_EQ(r.p.pixels[0], 200);
  EXPECT_EQ(r.p.pixels[3], 1);
}

}  // namespace
