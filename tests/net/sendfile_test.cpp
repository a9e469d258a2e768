// The console's "sendfile" on-line, against the loopback race server: the
// request reaches the server, then the file in parts and its name.
#include <filesystem>

#include "files/paths.h"
#include "net_fixture.h"
#include "support/temp_home.h"
#include "ui/console.h"

namespace {

// The base fixture is set up first and taken down last, so the temporary home exists only within
// its lifetime. Each test starts with the race already reached.
struct SendfileOnlineTest : NetTest {
  std::unique_ptr<TempHome> home;
  void SetUp() override {
    NetTest::SetUp();
    home = std::make_unique<TempHome>(false, log_path.c_str());
    ASSERT_TRUE(reach_racing());
  }
  void TearDown() override {
    home.reset();
    NetTest::TearDown();
  }
};

TEST_F(SendfileOnlineTest, TheServerIsAskedAndGetsTheFileAndItsName) {
  std::string content(700, 'q');
  // The letters repeat every 23 bytes, which does not divide 256, so a part lost, doubled or out
  // of place would change the content.
  for (size_t i = 0; i < content.size(); i++) content[i] = char('a' + i % 23);
  home->write("outgoing/lap_7.vldemo", content);
  console_mark = console_ring.next;
  EXPECT_EQ(console_execute("/sendfile lap_7.vldemo"), 1);
  EXPECT_EQ(printed(), (std::vector<std::string>{"Sending file"}));
  ASSERT_TRUE(run_until([this] { return !server.upload_name.empty(); }, 10));
  EXPECT_EQ(server.upload_name, "lap_7.vldemo");
  // 700 bytes make parts of 256, 256 and 188.
  EXPECT_EQ(server.upload_parts, 3);
  EXPECT_EQ(std::string(server.upload.begin(), server.upload.end()), content);
  auto commands = server.delivered_of(24);
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(std::string(commands.front()->payload.begin(), commands.front()->payload.end()), "sendfile");
  // Once the name has gone out, the client must have let go of the file.
  EXPECT_EQ(net_client.upload, nullptr);
}

}  // namespace
