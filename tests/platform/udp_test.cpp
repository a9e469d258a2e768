/*
 * Runs the UDP layer over the loopback and checks its text helpers: splitting a port off a host,
 * resolving, sending, receiving and naming errors. Calls report trouble through the shared
 * udp_error, so a test reads it before the next call can change it. A receive that gives -1 with
 * udp_error null found nothing waiting, which is no failure. Resolving starts the layer,
 * udp_cleanup ends it, and each socket opened here is closed by its own test.
 */
#include "platform/udp.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <string>

namespace {

struct SplitCase {
  const char* text;
  int port;         // 0: refused
  int host_length;  // of the host part
};

// Only a colon followed by nothing but digits splits the text: "a:b:7" gives port 7 and the 3
// characters "a:b", while "host:" keeps its colon in the host and takes the default. Port 0 and
// anything above 65535 are refused, yet the host length is still set. The twenty nines don't fit
// in 64 bits, so a parser that wrapped around could take them for a valid port.
TEST(UdpSplit, PortAfterTheLastColonOrTheDefault) {
  const SplitCase cases[] = {
      {"127.0.0.1:20000", 20000, 9},
      {"localhost", 19800, 9},
      {"example:abc", 19800, 11},
      {"host:", 19800, 5},
      {"host:12ab", 19800, 9},
      {"a:b:7", 7, 3},
      {"127.0.0.1:65535", 65535, 9},
      {"127.0.0.1:0", 0, 9},
      {"127.0.0.1:70000", 0, 9},
      {"127.0.0.1:99999999999999999999", 0, 9},
  };
  for (const SplitCase& c : cases) {
    // No case expects -1, so a call that leaves the length unset fails.
    int host_length = -1;
    EXPECT_EQ(udp_split_port(c.text, 19800, &host_length), c.port) << c.text;
    EXPECT_EQ(host_length, c.host_length) << c.text;
  }
}

TEST(UdpResolve, DottedAndLocalNamesWithoutNetwork) {
  UdpAddress a;
  ASSERT_TRUE(udp_resolve(&a, "127.0.0.1:20000", 19800));
  // An IPv4 sockaddr_in takes 16 bytes.
  EXPECT_EQ(a.length, 16);
  EXPECT_EQ(udp_address_port(&a), 20000);
  EXPECT_EQ(a.ip[0], 127);
  EXPECT_EQ(a.ip[3], 1);
  EXPECT_TRUE(udp_started);
  ASSERT_TRUE(udp_resolve(&a, "localhost", 19800));
  EXPECT_EQ(udp_address_port(&a), 19800);
  EXPECT_EQ(a.ip[0], 127);
  EXPECT_FALSE(udp_resolve(&a, "127.0.0.1:0", 19800));
  EXPECT_FALSE(udp_resolve(&a, "127.0.0.1:70000", 19800));
  // No host (no lookup that could wait on a name server).
  EXPECT_FALSE(udp_resolve(&a, ":20000", 19800));
  EXPECT_NE(udp_error, nullptr);
  udp_cleanup();
  EXPECT_FALSE(udp_started);
}

TEST(UdpSocket, LoopbackSendAndReceiveWithTheSender) {
  UdpAddress server;
  int listening = udp_open_loopback(&server);
  ASSERT_GE(listening, 0);
  int client = udp_open();
  ASSERT_GE(client, 0);

  char buffer[64];
  UdpAddress sender;
  // Nothing has been sent yet, so the receive has to return at once instead of waiting.
  EXPECT_EQ(udp_receive(listening, buffer, sizeof buffer, &sender), -1);
  EXPECT_EQ(udp_error, nullptr);

  ASSERT_EQ(udp_send(client, "hello", 5, &server), 5);
  EXPECT_EQ(udp_error, nullptr);
  ASSERT_EQ(udp_receive(listening, buffer, sizeof buffer, &sender), 5);
  EXPECT_EQ(memcmp(buffer, "hello", 5), 0);
  EXPECT_EQ(sender.length, 16);
  EXPECT_EQ(sender.ip[0], 127);
  // The client picked no port itself; the system gave it one, and the reply below depends on it.
  EXPECT_NE(udp_address_port(&sender), 0);

  // The reply goes back to the sender; the sender check ignores padding.
  ASSERT_EQ(udp_send(listening, "back", 4, &sender), 4);
  UdpAddress from;
  ASSERT_EQ(udp_receive(client, buffer, sizeof buffer, &from), 4);
  EXPECT_TRUE(udp_address_same(&from, &server));
  from.zero[3] = 9;
  EXPECT_TRUE(udp_address_same(&from, &server));
  // The cast wraps 65535 to 0, which is still another port.
  from.port = static_cast<uint16_t>(from.port + 1);
  EXPECT_FALSE(udp_address_same(&from, &server));

  // A longer datagram keeps its first bytes; the count is what was stored.
  char big[40];
  memset(big, 'x', sizeof big);
  ASSERT_EQ(udp_send(client, big, sizeof big, &server), 40);
  EXPECT_EQ(udp_receive(listening, buffer, 10, &sender), 10);
  // The 30 bytes that didn't fit are dropped with their datagram, not kept for the next receive.
  EXPECT_EQ(udp_receive(listening, buffer, sizeof buffer, &sender), -1);

  udp_close(client);
  udp_close(listening);
}

// UDP sends without knowing whether anyone listens, so the send succeeds. A refusal the system may
// report afterwards must look like an empty queue to the receive.
TEST(UdpSocket, ClosedPortLeavesLaterReceivesQuiet) {
  UdpAddress gone;
  int s = udp_open_loopback(&gone);
  ASSERT_GE(s, 0);
  udp_close(s);
  int client = udp_open();
  ASSERT_GE(client, 0);
  EXPECT_EQ(udp_send(client, "x", 1, &gone), 1);
  char buffer[8];
  UdpAddress sender;
  EXPECT_EQ(udp_receive(client, buffer, sizeof buffer, &sender), -1);
  EXPECT_EQ(udp_error, nullptr);
  udp_close(client);
}

// Would-block and interrupted calls give null because they aren't errors to show. A code without a
// name is written in decimal into the caller's buffer.
TEST(UdpErrors, CodeNames) {
  char digits[16];
  struct {
    int code;
    const char* name;  // null: no text
  } cases[] = {
      {10035, nullptr},
      {10004, nullptr},
      {10061, "WSAECONNREFUSED"},
      {10040, "WSAEMSGSIZE"},
      {11001, "WSAHOST_NOT_FOUND"},
      {11004, "WSANO_DATA"},
      {6, "WSA_INVALID_HANDLE"},
      {997, "WSA_IO_PENDING"},
      {10009, "WSAEBADF"},
      {10112, "WSAEREFUSED"},
      {11031, "WSA_QOS_RESERVED_PETYPE"},
      {12345, "12345"},
      {10000, "10000"},
  };
  for (const auto& c : cases) {
    const char* name = udp_code_name(c.code, digits);
    if (!c.name)
      EXPECT_EQ(name, nullptr) << c.code;
    else
      EXPECT_STREQ(name, c.name) << c.code;
  }
}

TEST(UdpErrors, ErrnoAndLookupCodes) {
  char digits[16];
  EXPECT_EQ(udp_errno_code(EAGAIN), 10035);
  EXPECT_EQ(udp_errno_code(EWOULDBLOCK), 10035);
  EXPECT_EQ(udp_errno_code(EINTR), 10004);
  EXPECT_STREQ(udp_code_name(udp_errno_code(ECONNREFUSED), digits), "WSAECONNREFUSED");
  EXPECT_STREQ(udp_code_name(udp_errno_code(EMSGSIZE), digits), "WSAEMSGSIZE");
  EXPECT_STREQ(udp_code_name(udp_errno_code(EHOSTUNREACH), digits), "WSAEHOSTUNREACH");
  EXPECT_EQ(udp_errno_code(ENOEXEC), 0);
  EXPECT_STREQ(udp_code_name(udp_lookup_code(EAI_NONAME), digits), "WSAHOST_NOT_FOUND");
  EXPECT_STREQ(udp_code_name(udp_lookup_code(EAI_AGAIN), digits), "WSATRY_AGAIN");
  EXPECT_STREQ(udp_code_name(udp_lookup_code(EAI_FAIL), digits), "WSANO_RECOVERY");
  EXPECT_STREQ(udp_code_name(udp_lookup_code(EAI_NODATA), digits), "WSANO_DATA");

  // An errno without a counterpart is written as its own number.
  errno = ENOEXEC;
  udp_error_name();
  EXPECT_EQ(std::string(udp_error), std::to_string(ENOEXEC));
  // A harmless errno must also clear the text left by the call before.
  errno = EAGAIN;
  udp_error_name();
  EXPECT_EQ(udp_error, nullptr);
}

}  // namespace
