// Simulated lag and loss through the delay queue, on the fake clock.
#include "net/lag.h"

#include <malloc.h>

#include <cmath>

#include "net/texts.h"
#include "net_fixture.h"

namespace {

TEST(NetLoss, DropSharesOfTheFifteenBitDraws) {
  struct {
    int loss;
    double share;  // of a draw below loss x 327
  } rows[] = {{100, 32700.0 / 32768}, {50, 50.0 * 327 / 32768}, {10, 3270.0 / 32768}, {0, 0}};
  for (const auto& row : rows) {
    net_loss_seed(20240601);
    const int n = 100000;
    int dropped = 0;
    for (int i = 0; i < n; i++) {
      int draw = net_loss_draw();
      ASSERT_GE(draw, 0);
      ASSERT_LE(draw, 32767);
      if (draw < row.loss * 327) dropped++;
    }
    double spread = 6 * std::sqrt(n * row.share * (1 - row.share)) + 1;
    EXPECT_NEAR(dropped, n * row.share, spread) << row.loss;
  }
  // The same seed gives the same draws.
  net_loss_seed(7);
  int a = net_loss_draw();
  net_loss_seed(7);
  EXPECT_EQ(net_loss_draw(), a);
}

struct NetLagTest : NetTest {
  void SetUp() override {
    NetTest::SetUp();
    // A client with a socket whose server is the loopback server, racing.
    ASSERT_TRUE(reach_racing());
    server.ticking = false;  // only what the test sends
    run_for(0.1);
    printed();
  }
  int queued() { return net_client.delay ? net_client.delay->count : 0; }
  // n "server full" datagrams, taken in batches the socket holds.
  void full_datagrams(int n) {
    for (int i = 0; i < n; i++) {
      server.send_raw(server_full());
      if (i % 64 == 63) net_receive();
    }
    net_receive();
  }
  // The "Server is full" datagrams handled: the lines printed and the
  // repeats left out of the console, told at once.
  int fulls() {
    net_text_repeats_flush(1);
    int n = 0;
    for (const std::string& line : printed()) {
      int left_out;
      if (line == "Server is full\n") n++;
      else if (sscanf(line.c_str(), "Left out %d repeats of \"Server is full\"", &left_out) == 1) n += left_out;
    }
    return n;
  }
};

TEST_F(NetLagTest, LossDropsItsShareOfRealDatagrams) {
  net_client.lag = 1000;  // everything that survives stays queued
  net_client.loss = 50;
  net_loss_seed(99);
  full_datagrams(1000);
  double p = 1 - 50.0 * 327 / 32768;
  EXPECT_NEAR(queued(), 1000 * p, 6 * std::sqrt(1000 * p * (1 - p)));
  EXPECT_EQ(fulls(), 0);
}

TEST_F(NetLagTest, NoLagWithLossHandsSurvivorsOverOneFrameLater) {
  net_client.loss = 10;
  net_loss_seed(3);
  full_datagrams(20);
  EXPECT_EQ(fulls(), 0);
  int survivors = queued();
  EXPECT_GT(survivors, 10);
  EXPECT_LT(survivors, 20);
  main_loop.app_time += 1.0 / 128;
  net_receive();
  EXPECT_EQ(fulls(), survivors);
  EXPECT_EQ(queued(), 0);
}

TEST_F(NetLagTest, LagHandsADatagramOverInTheFirstFrameAfterItsTime) {
  net_client.lag = 0.2;
  main_loop.app_time = 10.0;
  server.send_raw(server_full());
  net_receive();
  EXPECT_EQ(queued(), 1);
  for (int k = 1; k <= 25; k++) {
    main_loop.app_time = 10.0 + k / 128.0;  // 10.195 at k = 25
    net_receive();
  }
  EXPECT_EQ(fulls(), 0);
  main_loop.app_time = 10.0 + 26 / 128.0;
  net_receive();
  EXPECT_EQ(fulls(), 1);
}

TEST_F(NetLagTest, NonFiniteLagCountsAsNone) {
  net_client.lag = NAN;
  server.send_raw(server_full());
  net_receive();
  main_loop.app_time += 1.0 / 128;
  net_receive();
  EXPECT_EQ(fulls(), 1);
  net_client.lag = INFINITY;
  EXPECT_EQ(net_lag_seconds(), 0.0);
}

TEST_F(NetLagTest, AFullQueueStopsReadingFromTheSocket) {
  net_client.lag = 1000;
  full_datagrams(1024);
  EXPECT_EQ(queued(), 1024);
  for (int i = 0; i < 10; i++) server.send_raw(server_ack(i));
  net_receive();
  EXPECT_EQ(queued(), 1024);
  // The ten are still in the socket; the queue lets them in once it has room.
  net_client.lag = 0;
  net_client.loss = 1;  // keeps the queue in use with no lag
  net_loss_seed(1);
  main_loop.app_time += 1.0 / 128;
  net_receive();
  // The 1024 were handled; the ten acknowledgments came in behind them and
  // wait for the next frame.
  EXPECT_GE(queued(), 8);
  EXPECT_LE(queued(), 10);
}

TEST_F(NetLagTest, NoAllocationPerDatagram) {
  net_client.lag = 0.01;
  // Warm up: the queue is laid out on first use.
  server.send_raw(server_ack(1));
  net_receive();
  main_loop.app_time += 1;
  net_receive();
  size_t before = mallinfo2().uordblks;
  for (int round = 0; round < 20; round++) {
    for (int i = 0; i < 50; i++) server.send_raw(server_ack(static_cast<uint32_t>(i)));
    net_receive();
    main_loop.app_time += 1.0 / 8;
    net_receive();
  }
  EXPECT_EQ(mallinfo2().uordblks, before);
}

TEST_F(NetLagTest, DatagramsFromOthersAreDroppedAfterTheQueue) {
  net_client.lag = 0.01;
  server.send_from_second_socket(server_full());
  net_receive();
  main_loop.app_time += 1;
  net_receive();
  EXPECT_EQ(fulls(), 0);
  EXPECT_EQ(queued(), 0);
}

}  // namespace
