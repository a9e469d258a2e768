/*
 * Pins the bytes of the client's datagrams and the bounds of the reader that takes datagrams
 * apart. The builders write into a caller's buffer and return the length; build() copies that many
 * bytes out to be compared with bytes written by hand, numbers being little-endian. The other
 * tests cover the password proof, the cut of long payloads, reads past the end and the least
 * length of each server type. None needs a socket or a clock.
 */
#include "net/datagram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/ripemd160.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The 39 bytes run from 0x40 to 0x66 and all differ, so a shifted or shortened copy can't compare
// equal.
Bytes frame_pattern() {
  Bytes frame(39);
  for (int i = 0; i < 39; i++) frame[static_cast<size_t>(i)] = static_cast<uint8_t>(0x40 + i);
  return frame;
}

struct BuiltCase {
  const char* what;
  Bytes built;
  Bytes expected;
};

// The copy is made in the body, after the builder passed as the length argument has filled the
// buffer. It has to be a copy, because the next case overwrites the same buffer.
Bytes build(int length, const uint8_t* bytes) { return Bytes(bytes, bytes + length); }

TEST(NetDatagram, ClientDatagramBytes) {
  uint8_t out[NET_RELIABLE_MAX + 64];
  std::vector<BuiltCase> cases;

  // One type byte and three 32-bit numbers make 13 bytes. The last number, 0x17, comes from the
  // builder itself, as no argument carries it.
  cases.push_back({"hello with a password", build(net_hello_build(out, 1, 0x01020304), out),
                   {0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x17, 0x00, 0x00, 0x00}});
  cases.push_back({"hello without", build(net_hello_build(out, 0, 0), out),
                   {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00}});
  cases.push_back({"track acknowledgment", build(net_header_build(out, 5, 3, 0x11223344, 7), out),
                   {0x05, 0x03, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x07, 0, 0, 0}});
  cases.push_back({"bike acknowledgment", build(net_bike_ack_build(out, 3, 1, 7, 160), out),
                   {0x07, 0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x07, 0, 0, 0, 0xA0, 0, 0, 0}});
  cases.push_back({"ready", build(net_header_build(out, 9, 3, 1, 0x0100), out),
                   {0x09, 0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0x01, 0, 0}});
  cases.push_back({"restart request", build(net_header_build(out, 13, 2, 9, 1), out),
                   {0x0D, 0x02, 0, 0, 0, 0x09, 0, 0, 0, 0x01, 0, 0, 0}});
  cases.push_back({"restart acknowledgment", build(net_header_build(out, 14, 2, 9, 8), out),
                   {0x0E, 0x02, 0, 0, 0, 0x09, 0, 0, 0, 0x08, 0, 0, 0}});
  cases.push_back({"disconnect", build(net_disconnect_build(out, 160, 0x0A0B0C0D), out),
                   {0x0F, 0xA0, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A}});
  cases.push_back({"acknowledgment", build(net_ack_build(out, 3, 1, 0x00010002), out),
                   {0x12, 0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x02, 0x00, 0x01, 0x00}});
  // The payload starts at offset 14: the type, three 32-bit numbers and one byte for the message
  // type (19). Its length is not written, so it follows from the datagram's size.
  cases.push_back({"reliable chat", build(net_reliable_build(out, 3, 1, 5, 19, "hi", 2), out),
                   {0x11, 0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x05, 0, 0, 0, 19, 'h', 'i'}});

  Bytes frame = frame_pattern();
  Bytes state = {0x0B, 0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x07, 0, 0, 0, 0x10, 0x27, 0, 0, 0x0C, 0x27, 0, 0};
  state.insert(state.end(), frame.begin(), frame.end());
  // 21 bytes come before the frame: 10000 is 0x2710 and goes out as 10 27 00 00, 9996 as 0C 27 00
  // 00.
  cases.push_back({"rider state", build(net_rider_state_build(out, 3, 1, 7, 10000, 9996, frame.data()), out), state});

  for (const BuiltCase& c : cases) EXPECT_EQ(c.built, c.expected) << c.what;
}

TEST(NetDatagram, ClientInfoCarriesTheProof) {
  uint8_t config[NET_CONFIG_BYTES];
  for (int i = 0; i < NET_CONFIG_BYTES; i++) config[i] = static_cast<uint8_t>(i);
  uint32_t proof = net_password_proof("velmora", 1);
  uint8_t out[128];
  int n = net_client_info_build(out, 3, 1, proof, 0x0A0B0C0D, 0x55667788, config, "abc", 3);
  // 21 bytes of numbers, 20 of config and 3 of name, with no terminator. A wrong length ends the
  // test here, before the comparisons below read bytes that were never written.
  ASSERT_EQ(n, 44);
  const uint8_t head[] = {0x03, 0x03, 0, 0, 0, 0x01, 0, 0, 0, 0xE5, 0x4C, 0x16, 0xC5,
                          0x0D, 0x0C, 0x0B, 0x0A, 0x88, 0x77, 0x66, 0x55};
  EXPECT_EQ(Bytes(out, out + 21), Bytes(head, head + 21));
  EXPECT_EQ(Bytes(out + 21, out + 41), Bytes(config, config + 20));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 41), 3), "abc");

  // The digest of "velmora" and the id as 4 little-endian bytes begins
  // c5 16 4c e5; the proof stores its first four bytes reversed.
  Ripemd160Context context;
  ripemd160_init(&context);
  // The length is given as 11 (7 letters and 4 id bytes) because the id holds zero bytes.
  ripemd160_update(&context, "velmora\x01\x00\x00\x00", 11);
  ripemd160_final(&context);
  EXPECT_EQ(Bytes(context.digest, context.digest + 4), (Bytes{0xC5, 0x16, 0x4C, 0xE5}));
  EXPECT_EQ(net_password_proof(nullptr, 1), 0u);
  EXPECT_NE(net_password_proof("velmora", 2), proof);
}

TEST(NetDatagram, ReliablePayloadIsCutAt466) {
  std::vector<uint8_t> payload(600, 'z');
  uint8_t out[NET_RELIABLE_MAX];
  // 14 bytes of header and at most 466 of payload give 480, so 600 and 466 come out the same
  // length and 465 gives 479.
  EXPECT_EQ(net_reliable_build(out, 0, 0, 0, 24, payload.data(), 600), 480);
  EXPECT_EQ(net_reliable_build(out, 0, 0, 0, 24, payload.data(), 466), 480);
  EXPECT_EQ(net_reliable_build(out, 0, 0, 0, 24, payload.data(), 465), 479);
  EXPECT_EQ(net_reliable_build(out, 0, 0, 0, 24, nullptr, 0), 14);
}

TEST(NetDatagram, ReaderStopsAtTheEnd) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  NetReader r = net_reader(bytes, sizeof bytes);
  EXPECT_EQ(net_read_u32(&r), 0x04030201u);
  EXPECT_EQ(net_reader_left(&r), 2u);
  // Two bytes are left where four are needed: the read gives 0 and sets failed. From then on the
  // reader stays failed, so even the unread bytes 5 and 6 and a read of no bytes are refused.
  EXPECT_EQ(net_read_u32(&r), 0u);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(net_read_u8(&r), 0);
  EXPECT_EQ(net_read_bytes(&r, 0), nullptr);
  EXPECT_EQ(net_reader_left(&r), 0u);

  NetReader big = net_reader(bytes, sizeof bytes);
  // The cast makes the largest size_t, which must be refused and not wrap round in the bounds
  // check.
  EXPECT_EQ(net_read_bytes(&big, static_cast<size_t>(-1)), nullptr);
  NetReader exact = net_reader(bytes, sizeof bytes);
  EXPECT_EQ(net_read_u16(&exact), 0x0201);
  EXPECT_NE(net_read_bytes(&exact, 4), nullptr);
  EXPECT_FALSE(exact.failed);
}

TEST(NetDatagram, LeastLengthsOfServerTypes) {
  // Indexed by type. Types the client itself sends, such as 3 and 5, have 0, and so does 255,
  // which lies past the table.
  const int expected[19] = {0, 1, 13, 0, 37, 0, 9, 0, 9, 0, 13, 17, 0, 5, 5, 1, 1, 6, 5};
  for (int type = 0; type < 19; type++) EXPECT_EQ(net_server_minimum_length(type), expected[type]) << type;
  EXPECT_EQ(net_server_minimum_length(255), 0);
}

}  // namespace
