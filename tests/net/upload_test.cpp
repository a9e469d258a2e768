// Uploads to the loopback race server: parts, pacing, denial and reset.
#include "net/upload.h"

#include "files/stream.h"
#include "net/reliable.h"
#include "net_fixture.h"

namespace {

// Keeps the bytes last written by start() in content, so a test can compare them with what the
// server put together. The race is reached before any test body runs, since an upload needs a
// server to answer it.
struct NetUploadTest : NetTest {
  std::string content;
  void SetUp() override {
    NetTest::SetUp();
    ASSERT_TRUE(reach_racing());
  }
  // Opens a file of n bytes as the upload and asks the server.
  Stream* start(int n, const char* name) {
    content.clear();
    // 31 is odd, so 256 bytes in a row take all 256 values, zero among them. Code that handled the
    // file as text would cut it short.
    for (int i = 0; i < n; i++) content += static_cast<char>((i * 31 + 7) & 0xFF);
    std::string path = folder.file(name);
    EXPECT_TRUE(file_write_all(path, content));
    Stream* file = stream_open(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    // The file is in place before the request goes out, so the server's answer finds an upload to
    // start.
    net_upload_begin(file, name);
    net_send_reliable(24, "sendfile", 8);
    return file;
  }
  // Walks the client's list of outgoing messages and counts the file parts still in it. The text
  // starts at byte 14 of the datagram and the prefix is 10 long, so the length check against 24
  // keeps the comparison inside the message.
  int parts_queued() {
    int n = 0;
    for (ReliableMessage* m = net_client.outgoing; m; m = m->next) {
      if (m->length >= 24 && memcmp(m->datagram + 14, "sendpart -", 10) == 0) n++;
    }
    return n;
  }
  // Gives the file bytes carried by each delivered part, without the 10 bytes of prefix. Other
  // commands of the same kind, such as the request itself, are passed over.
  std::vector<size_t> part_sizes() {
    std::vector<size_t> sizes;
    for (const RaceServerDelivered* d : server.delivered_of(24)) {
      if (d->payload.size() >= 10 && memcmp(d->payload.data(), "sendpart -", 10) == 0)
        sizes.push_back(d->payload.size() - 10);
    }
    return sizes;
  }
};

TEST_F(NetUploadTest, PartsOneAcknowledgmentApartThenTheName) {
  start(1000, "track_1.zip");
  ASSERT_TRUE(run_until([this] { return !server.upload_name.empty(); }, 5));
  // 1000 is three times 256 and 232 more.
  EXPECT_EQ(part_sizes(), (std::vector<size_t>{256, 256, 256, 232}));
  EXPECT_EQ(std::string(server.upload.begin(), server.upload.end()), content);
  EXPECT_EQ(server.upload_name, "track_1.zip");
  // Starts at the second part, since each time is compared with the one before. The tiny allowance
  // absorbs rounding in the subtraction.
  for (size_t i = 1; i < server.upload_part_times.size(); i++)
    EXPECT_GE(server.upload_part_times[i] - server.upload_part_times[i - 1], 0.25 - 1e-9);
  EXPECT_EQ(net_client.upload, nullptr);
  EXPECT_EQ(net_client.send_ready, 0);
  EXPECT_STREQ(net_client.upload_final, "");
  // Each part entered the queue only after the one before it was
  // acknowledged: never two parts at once.
  EXPECT_EQ(parts_queued(), 0);
}

TEST_F(NetUploadTest, ASixHundredByteFileGoesInThreeParts) {
  start(600, "a.txt");
  ASSERT_TRUE(run_until([this] { return !server.upload_name.empty(); }, 5));
  EXPECT_EQ(part_sizes(), (std::vector<size_t>{256, 256, 88}));
}

TEST_F(NetUploadTest, ASilentServerLeavesOnePartQueued) {
  start(5000, "big.bin");
  ASSERT_TRUE(run_until([this] { return server.upload_parts >= 1; }, 3));
  server.faults_in[17].drop_every = 1;  // nothing more is acknowledged
  int most = 0;
  // The queue is looked at after every frame, so even a second part queued for a short while would
  // raise the maximum.
  for (int i = 0; i < 128 * 5; i++) {
    frame();
    most = std::max(most, parts_queued());
  }
  EXPECT_EQ(most, 1);
  // Acknowledged again, the rest follows in order.
  server.faults_in.clear();
  // 5000 bytes need 20 parts, and 19 gaps of at least 0.25 already add up to 4.75, hence a longer
  // limit than in the other tests.
  ASSERT_TRUE(run_until([this] { return !server.upload_name.empty(); }, 15));
  EXPECT_EQ(std::string(server.upload.begin(), server.upload.end()), content);
}

TEST_F(NetUploadTest, DenialInTheMiddleClosesTheFile) {
  start(3000, "x.bin");
  // 3000 bytes make 12 parts, so after two of them the upload is still far from its end.
  ASSERT_TRUE(run_until([this] { return server.upload_parts >= 2; }, 3));
  server.send_command("senddenied");
  ASSERT_TRUE(run_until([] { return net_client.upload == nullptr; }, 2));
  EXPECT_TRUE(printed_line("Send file denied"));
  EXPECT_STREQ(net_client.upload_final, "");
  EXPECT_EQ(net_client.send_ready, 0);
  int parts = server.upload_parts;
  run_for(1);
  EXPECT_LE(server.upload_parts, parts + 1);  // at most the part already queued
  EXPECT_TRUE(server.upload_name.empty());
}

TEST_F(NetUploadTest, DeniedAtOnceSendsNothing) {
  // Set before the request is sent, so the first answer is already the refusal.
  server.deny_uploads = true;
  start(300, "y.bin");
  run_for(1.5);
  EXPECT_EQ(server.upload_parts, 0);
  EXPECT_EQ(net_client.upload, nullptr);
}

TEST_F(NetUploadTest, ResetClosesTheUpload) {
  start(3000, "z.bin");
  ASSERT_TRUE(run_until([this] { return server.upload_parts >= 1; }, 3));
  net_reset();
  EXPECT_EQ(net_client.upload, nullptr);
  EXPECT_EQ(net_client.send_ready, 0);
  EXPECT_STREQ(net_client.upload_final, "");
}

TEST_F(NetUploadTest, ASecondUploadWaitsForItsOwnReady) {
  start(300, "one.bin");
  ASSERT_TRUE(run_until([this] { return !server.upload_name.empty(); }, 5));
  // The next file, before the server said anything about it.
  std::string path = folder.file("two.bin");
  ASSERT_TRUE(file_write_all(path, std::string(300, 'q')));
  net_upload_begin(stream_open(path.c_str(), "rb"), "two.bin");
  // Nothing has been asked for this file yet. If the readiness left by the first upload still
  // counted, parts would go out during the wait and raise this number.
  int parts = server.upload_parts;
  run_for(2);
  EXPECT_EQ(server.upload_parts, parts);
  net_send_reliable(24, "sendfile", 8);
  // The name of the first file is still held by the server, so waiting for any name would end at
  // once.
  ASSERT_TRUE(run_until([this] { return server.upload_name == "two.bin"; }, 5));
  EXPECT_EQ(std::string(server.upload.begin(), server.upload.end()), std::string(300, 'q'));
}

}  // namespace
