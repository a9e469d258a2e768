#include "assets/image_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <string>
#include <vector>

#include "assets/mipchain.h"
#include "assets/png_codec.h"
#include "support/testing.h"

namespace {

std::string png_of(const std::vector<uint8_t>& pixels, int w, int h, int channels, const char* text = nullptr) {
  PngMemory m = {};
  PngIo io = png_memory_io(&m);
  EXPECT_EQ(png_encode_rgba(&io, pixels.data(), w, h, channels, text), 1);
  std::string out(reinterpret_cast<char*>(m.out), m.out_size);
  free(m.out);
  return out;
}

// Every pixel tells where it stands: red = column, green = row.
std::vector<uint8_t> coordinates(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      px[(size_t(y) * size_t(w) + size_t(x)) * 3] = uint8_t(x);
      px[(size_t(y) * size_t(w) + size_t(x)) * 3 + 1] = uint8_t(y);
    }
  return px;
}

TEST(ImageFilesTest, CustomMipLayoutFromTheSideFile) {
  TempFolder folder;
  std::string name = folder.file("pic.png");
  ASSERT_TRUE(file_write_all(name, png_of(coordinates(64, 96), 64, 96, 3)));
  ASSERT_TRUE(file_write_all(name + ".info", "anything [mip_custom] else"));
  uint8_t* px = nullptr;
  int w, h, ch;
  char* info = nullptr;
  ASSERT_EQ(image_read_png(name.c_str(), &px, &w, &h, &ch, &info), 1);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info, "anything [mip_custom] else");
  int lw, lh;
  size_t at = mipchain_level_offset(64, 64, 3, 2, &lw, &lh);
  EXPECT_EQ(lw, 16);
  EXPECT_EQ(px[at], 32);      // column 32
  EXPECT_EQ(px[at + 1], 64);  // row 64
  at = mipchain_level_offset(64, 64, 3, 6, &lw, &lh);
  EXPECT_EQ(px[at], 32);
  EXPECT_EQ(px[at + 1], 94);
  free(px);
  free(info);
}

TEST(ImageFilesTest, CustomLayoutsThatDoNotFitAreRefused) {
  uint8_t* chain = nullptr;
  std::vector<uint8_t> px = coordinates(64, 100);
  EXPECT_EQ(mip_custom_extract(px.data(), 64, 100, 3, &chain), 0);  // 200 is not a multiple of 3
  std::vector<uint8_t> narrow = coordinates(1, 6);
  EXPECT_EQ(mip_custom_extract(narrow.data(), 1, 6, 3, &chain), 0);  // level 2 would stand right of the picture
  EXPECT_EQ(chain, nullptr);
  // Through the reader: the warning, and the picture with its own levels.
  TempFolder folder;
  std::string name = folder.file("tall.png");
  ASSERT_TRUE(file_write_all(name, png_of(px, 64, 100, 3, "[mip_custom]")));
  uint8_t* pixels = nullptr;
  int w, h, ch;
  char* info = nullptr;
  ASSERT_EQ(image_read_png(name.c_str(), &pixels, &w, &h, &ch, &info), 1);
  EXPECT_EQ(h, 100);
  free(pixels);
  free(info);
}

TEST(ImageFilesTest, MaxAlphaTagAndGreyRoundTripThroughFiles) {
  TempFolder folder;
  std::string name = folder.file("a.png");
  std::vector<uint8_t> px = {10, 10, 10, 0, 10, 10, 10, 0, 10, 10, 10, 0, 200, 100, 50, 255};
  ASSERT_TRUE(file_write_all(name, png_of(px, 2, 2, 4, "[mip_max_alpha]")));
  uint8_t* pixels = nullptr;
  int w, h, ch;
  char* info = nullptr;
  ASSERT_EQ(image_read_png(name.c_str(), &pixels, &w, &h, &ch, &info), 1);
  EXPECT_EQ(ch, 4);
  EXPECT_EQ(pixels[16 + 3], 255);
  EXPECT_EQ(pixels[16], 200);
  free(pixels);
  free(info);

  std::vector<uint16_t> heights = {0, 65535, 300, 4};
  std::string hname = folder.file("terrain.png");
  ASSERT_EQ(image_write_png_gray16(hname.c_str(), heights.data(), 2, 2), 1);
  uint16_t* back = nullptr;
  ASSERT_EQ(image_read_png_gray16(hname.c_str(), &back, &w, &h), 1);
  for (int i = 0; i < 4; i++) EXPECT_EQ(back[i], heights[size_t(i)]);
  free(back);
}

// Bytes that do not compress, so the PNG is as big as its pixels.
std::vector<uint8_t> noise(size_t count) {
  std::vector<uint8_t> bytes(count);
  uint32_t state = 7;
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = uint8_t(state >> 24);
  }
  return bytes;
}

// Files may grow only to a few kilobytes while it stands, as on a disk that
// fills up: a write past that fails instead of raising a signal.
struct FileSizeLimit {
  rlimit before;
  void (*signal_before)(int);
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before);
    signal_before = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, signal_before);
  }
};

// A PNG is written only when all of it reached the disk. On /dev/full the
// bytes of a small image wait in the buffer and fail at the flush or the
// close, those of a big one fail in libpng's own writes; /dev/full, no
// plain file, stays. A plain file that could not be finished is removed.
TEST(ImageFilesTest, AWriteThatDoesNotReachTheDiskFails) {
  for (int side : {2, 400}) {
    std::vector<uint8_t> pixels = noise(size_t(side) * size_t(side) * 3);
    EXPECT_EQ(image_write_png_rgb("/dev/full", pixels.data(), side, side), 0) << side;
    EXPECT_EQ(image_write_png_gray16("/dev/full", reinterpret_cast<const uint16_t*>(pixels.data()), side, side), 0)
        << side;
  }
  struct stat device;
  ASSERT_EQ(stat("/dev/full", &device), 0);
  EXPECT_TRUE(S_ISCHR(device.st_mode));

  TempFolder folder;
  std::string name = folder.file("shot.png");
  std::vector<uint8_t> pixels = noise(400 * 400 * 3);
  {
    FileSizeLimit limit(16384);
    EXPECT_EQ(image_write_png_rgb(name.c_str(), pixels.data(), 400, 400), 0);
    EXPECT_EQ(access(name.c_str(), F_OK), -1) << "the half-written file is gone";
    EXPECT_EQ(image_write_png_gray16(name.c_str(), reinterpret_cast<const uint16_t*>(pixels.data()), 400, 400), 0);
    EXPECT_EQ(access(name.c_str(), F_OK), -1);
  }
  EXPECT_EQ(image_write_png_rgb(name.c_str(), pixels.data(), 400, 400), 1);
  EXPECT_GT(file_read_all(name).size(), 400u * 400u * 3u);
}

TEST(ImageFilesTest, RgbaLoaderFallsBackToPredictiveImages) {
  TempFolder folder;
  std::string name = folder.file("f.q6");
  ASSERT_TRUE(file_write_all(name, std::string("Q6\n1 1\n") + std::string("\x05\x06\x07", 3)));
  uint8_t* px = nullptr;
  int w, h;
  ASSERT_EQ(image_load_rgba(name.c_str(), &px, &w, &h), 1);
  EXPECT_EQ(px[0], 5);
  EXPECT_EQ(px[3], 255);
  free(px);
  EXPECT_EQ(image_load_rgba(folder.file("missing.png").c_str(), &px, &w, &h), 0);
}

}  // namespace
