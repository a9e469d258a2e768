// Screenshots and video frames read from a real window holding a known
// picture: black below, red above, a green square in the top left corner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/capture.h"
#include "assets/image_files.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/util.h"
#include "support/gl_fixture.h"

namespace {

// Each test starts from a window painted with three known areas and checks that the capture code
// hands the picture back the right way up. SetUp makes the data folders, resets the search
// folders, file index, capture state and console, then paints; the screenshot tests read back
// console messages and PNG files, and the video test collects the stream in a string. All of them
// sample pixels counted from the top left, while OpenGL counts rows from the bottom.
struct GlCaptureTest : GlAssetsTest {
  EnvGuard user{"XDG_DATA_HOME", (folder.path + "user").c_str()};
  EnvGuard data{"VL_HOME", (folder.path + "data").c_str()};
  std::string home = folder.path + "user/Velmora/";

  void SetUp() override {
    GlAssetsTest::SetUp();
    folder_path_create(home.c_str());
    folder_path_create((folder.path + "data/").c_str());
    search_folders_reset_for_test();
    file_index_reset_for_test();
    capture_reset_for_test();
    // Makes printed(0) the first message of the test itself.
    console_clear();
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor box. With a height of 240 this covers rows 120 to 239 from the
    // bottom, the upper half; the subtraction also covers the extra row of an odd height.
    glScissor(0, height / 2, width, height - height / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, height - 40, 40, 40);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  void TearDown() override {
    capture_reset_for_test();
    file_index_reset_for_test();
    search_folders_reset_for_test();
    GlAssetsTest::TearDown();
  }
  std::string printed(int line) const { return console_ring.lines[line]; }
};

// The colour at (x, y) from the top left of a top-row-first RGB picture.
std::string colour_at(const unsigned char* rgb, int width, int channels, int x, int y) {
  // Rows are taken as packed, without padding: (10, 230) at width 320 with 3 channels is byte (230
  // * 320 + 10) * 3 = 220830.
  const unsigned char* p = rgb + (static_cast<size_t>(y) * width + x) * channels;
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST_F(GlCaptureTest, AScreenshotIsTheUprightWindow) {
  screenshot_request();
  // Two requests before one take must give two files, so requests are counted and not merged.
  screenshot_request();
  screenshots_take(width, height);
  EXPECT_EQ(printed(0), "Saved \"screenshot001.png\"");
  EXPECT_EQ(printed(1), "Saved \"screenshot002.png\"");
  for (const char* name : {"@screenshot001.png", "@screenshot002.png"}) {
    SCOPED_TRACE(name);
    uint8_t* pixels = nullptr;
    char* info = nullptr;
    int w = 0, h = 0, channels = 0;
    ASSERT_TRUE(image_read_png(name, &pixels, &w, &h, &channels, &info));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    // An upside-down picture would be black here and green at (10, 230).
    EXPECT_EQ(colour_at(pixels, w, channels, 5, 5), "0,255,0") << "green at the top left";
    EXPECT_EQ(colour_at(pixels, w, channels, 300, 10), "255,0,0");
    EXPECT_EQ(colour_at(pixels, w, channels, 10, 230), "0,0,0");
    free(pixels);
    free(info);
  }
  // Nothing is due any more.
  screenshots_take(width, height);
  EXPECT_EQ(console_ring.next, 2);
}

TEST_F(GlCaptureTest, AScreenshotThatCannotBeWrittenSaysSo) {
  folder_path_create((home + "screenshot001.png/").c_str());  // a folder where the file goes
  screenshot_request();
  screenshot_request();
  screenshots_take(width, height);
  EXPECT_EQ(printed(0), "Can't save \"screenshot001.png\"");
  EXPECT_EQ(printed(1), "Saved \"screenshot002.png\"") << "the number was used up";
}

std::string frames;
// Appends, so the header and pixels may come in separate calls; returning length reports all bytes
// as taken.
size_t frames_output(const void* bytes, size_t length) {
  frames.append(static_cast<const char*>(bytes), length);
  return length;
}

TEST_F(GlCaptureTest, AVideoFrameIsTheWindowTopRowFirst) {
  frames.clear();
  video_output = frames_output;
  ASSERT_EQ(video_frame_write(width, height), 1);
  std::string header = "P6\n320 240\n255\n";
  // 15 header bytes and 230400 of pixels; a shorter stream stops here, before the samples below
  // could read past its end.
  ASSERT_EQ(frames.size(), header.size() + 320u * 240 * 3);
  EXPECT_EQ(frames.substr(0, header.size()), header);
  const unsigned char* rgb = reinterpret_cast<const unsigned char*>(frames.data() + header.size());
  EXPECT_EQ(colour_at(rgb, width, 3, 5, 5), "0,255,0");
  EXPECT_EQ(colour_at(rgb, width, 3, 300, 10), "255,0,0");
  EXPECT_EQ(colour_at(rgb, width, 3, 10, 230), "0,0,0");
}

}  // namespace
