// Multiplayer: the server history, connecting and leaving, the restart
// request on a loopback socket, and the riders' table.
#include "ui/multiplayer_menu.h"

#include <unistd.h>

#include <cstring>

#include "files/util.h"
#include "net/client.h"
#include "platform/udp.h"
#include "ui/menu_fixture.h"

namespace {

// Runs the multiplayer screen against the real client state, with the server history, the name
// field and the console reset around each test. Connecting is checked by the address left for the
// network step, and the restart request by the bytes that reach a loopback socket. The riders'
// table is checked from recorded glyphs. The network state is global, so it is reset both before
// and after a test, inside the menu fixture's own set-up and tear-down.
struct MultiplayerTest : MenuTest {
  void SetUp() override {
    MenuTest::SetUp();
    net_reset();
    memset(server_name_history, 0, sizeof server_name_history);
    server_history_cursor = -1;
    console_clear();
  }
  // Connecting leaves server_name pointing at connect_address, which would ask the network step
  // for a connection, so it is cleared. The base class goes last, in the reverse of the set-up
  // order.
  void TearDown() override {
    net_reset();
    net_client.server_name = nullptr;
    net_client.state = NET_CONTACTING;
    memset(server_name_history, 0, sizeof server_name_history);
    server_history_cursor = -1;
    console_clear();
    MenuTest::TearDown();
  }
  // Fills entries from the head, newest first, and leaves the rest as they were; an empty entry
  // marks the end of the history.
  static void history(std::vector<const char*> names) {
    for (size_t i = 0; i < names.size(); i++) snprintf(server_name_history[i], SERVER_HISTORY_SIZE, "%s", names[i]);
  }
  // Puts the text cursor at the end, so that a typed character is appended.
  static void field(const char* text) {
    widget_text_set(&server_name_field, text);
    server_name_field.cursor = int(strlen(text));
  }
  static std::string text() { return server_name_field.text; }
};

TEST_F(MultiplayerTest, ConnectMovesTheNameToTheHeadOfTheHistoryAndClosesTheMenu) {
  history({"a.local", "b.local"});
  field("127.0.0.1:19801");
  // Starts in the middle of a walk through the history, to show that connecting sets the cursor
  // back to -1, no entry.
  server_history_cursor = 1;
  at(MENU_MULTIPLAYER, 1);
  press(KEY_ENTER);
  EXPECT_STREQ(server_name_history[0], "127.0.0.1:19801");
  EXPECT_STREQ(server_name_history[1], "a.local");
  EXPECT_STREQ(server_name_history[2], "b.local");
  EXPECT_EQ(server_history_cursor, -1);
  EXPECT_STREQ(net_client.connect_address, "127.0.0.1:19801");
  // Compares the pointers, not the texts.
  EXPECT_EQ(net_client.server_name, net_client.connect_address) << "the network step connects to it";
  EXPECT_EQ(menu_state.id, MENU_NONE);
  EXPECT_EQ(menu_state.focus_row, 0);

  // The name already at the head: the history stays as it was.
  net_client.server_name = nullptr;
  at(MENU_MULTIPLAYER, 1);
  press(KEY_ENTER);
  EXPECT_STREQ(server_name_history[0], "127.0.0.1:19801");
  EXPECT_STREQ(server_name_history[1], "a.local");
  // Had the name been inserted again, b.local would have moved from entry 2 to entry 3.
  EXPECT_STREQ(server_name_history[3], "");
  // A full history drops its oldest entry; a field of 127 characters fits the entry.
  for (int i = 0; i < SERVER_HISTORY_COUNT; i++) snprintf(server_name_history[i], SERVER_HISTORY_SIZE, "h%d", i);
  std::string longest(127, 'n');
  field(longest.c_str());
  at(MENU_MULTIPLAYER, 1);
  press(KEY_ENTER);
  EXPECT_EQ(std::string(server_name_history[0]), longest);
  // Each entry moved down by one, h14 from 14 to 15, and the last one fell off.
  EXPECT_STREQ(server_name_history[15], "h14");
  EXPECT_EQ(std::string(net_client.connect_address), longest);
  // An empty field changes no history.
  field("");
  at(MENU_MULTIPLAYER, 1);
  press(KEY_ENTER);
  EXPECT_EQ(std::string(server_name_history[0]), longest);
}

TEST_F(MultiplayerTest, PageUpAndPageDownWalkTheHistoryWithinItsEnds) {
  history({"one", "two", "three"});
  field("typed");
  at(MENU_MULTIPLAYER, 3);
  const struct {
    ZentEventCode key;
    int cursor;
    const char* text;
  } walk[] = {{KEY_PAGE_UP, 0, "one"},     {KEY_PAGE_UP, 1, "two"},     {KEY_PAGE_UP, 2, "three"},
              {KEY_PAGE_UP, 2, "three"},   {KEY_PAGE_DOWN, 1, "two"},  {KEY_PAGE_DOWN, 0, "one"},
              {KEY_PAGE_DOWN, -1, "one"},  {KEY_PAGE_DOWN, -1, "one"}};
  // Page Up stops at entry 2, the last one filled. Page Down goes back to -1 but leaves the text
  // of entry 0 in the field, since the typed text is not kept.
  for (const auto& w : walk) {
    press(w.key);
    EXPECT_EQ(server_history_cursor, w.cursor);
    EXPECT_EQ(text(), w.text);
    // Going from "three" to "two" shortens the text, so a text cursor at 5 has to come back to 3
    // or less.
    EXPECT_LE(server_name_field.cursor, int(strlen(server_name_field.text)));
  }
  // The field showing entry 0 already: Page Up goes on to entry 1.
  field("one");
  server_history_cursor = -1;
  press(KEY_PAGE_UP);
  // Entry 0 would change nothing on the screen, so the walk skips it.
  EXPECT_EQ(server_history_cursor, 1);
  EXPECT_EQ(text(), "two");
  // An empty history leaves the text as typed.
  memset(server_name_history, 0, sizeof server_name_history);
  field("typed");
  server_history_cursor = -1;
  press(KEY_PAGE_UP);
  EXPECT_EQ(server_history_cursor, -1);
  EXPECT_EQ(text(), "typed");
  // Other keys edit the field.
  press('!');
  EXPECT_EQ(text(), "typed!");
}

TEST_F(MultiplayerTest, DisconnectByTheConnectionStateAndTheRestartRequest) {
  UdpAddress server;
  int listener = udp_open_loopback(&server);
  ASSERT_GE(listener, 0);
  net_client.socket = udp_open();
  ASSERT_GE(net_client.socket, 0);
  net_client.server = server;
  net_client.online = 1;
  net_client.slot = 7;
  net_client.connection_id = 0x01020304;
  net_client.state = NET_RACING;
  at(MENU_MULTIPLAYER, 0);
  GuiRecording rec;
  menu_draw();
  EXPECT_NE(rec.text().find("Disconnect"), std::string::npos);

  at(MENU_MULTIPLAYER, 2);
  press(KEY_ENTER);
  uint8_t got[64];
  UdpAddress from;
  int n = -1;
  // The receive returns a negative number while nothing has arrived, so it is tried up to 100
  // times, a millisecond apart, rather than waiting without end.
  for (int tries = 0; tries < 100 && n < 0; tries++) {
    n = udp_receive(listener, got, sizeof got, &from);
    if (n < 0) usleep(1000);
  }
  ASSERT_EQ(n, 13);
  // Numbers go out with the low byte first: slot 7 is 7, 0, 0, 0 and the connection id 0x01020304
  // is 4, 3, 2, 1.
  const uint8_t want[13] = {13, 7, 0, 0, 0, 4, 3, 2, 1, 1, 0, 0, 0};
  EXPECT_EQ(memcmp(got, want, 13), 0);
  EXPECT_STREQ(console_ring.lines[0], "Requesting restart\n");
  EXPECT_EQ(menu_state.id, MENU_NONE);

  // Racing: Disconnect asks the network step to say goodbye; the menu stays.
  at(MENU_MULTIPLAYER, 1);
  press(KEY_ENTER);
  EXPECT_EQ(net_client.state, NET_DISCONNECTING);
  EXPECT_EQ(menu_state.id, MENU_MULTIPLAYER);
  // Still contacting the server: closed at once.
  net_client.state = NET_CONTACTING;
  press(KEY_ENTER);
  EXPECT_STREQ(console_ring.lines[1], "Disconnected\n");
  EXPECT_EQ(net_client.socket, -1);
  EXPECT_EQ(net_online(), 0);
  EXPECT_EQ(menu_state.id, MENU_MULTIPLAYER);
  // No socket: the request sends nothing and the menu still closes.
  press(KEY_DOWN);
  press(KEY_ENTER);
  EXPECT_EQ(menu_state.id, MENU_NONE);
  EXPECT_LT(udp_receive(listener, got, sizeof got, &from), 0);
  udp_close(listener);
}

TEST_F(MultiplayerTest, TheRidersOnTheServerAreListedWhileRacing) {
  net_client.online = 1;
  net_client.state = NET_RACING;
  net_client.lineup[2] = 5;
  net_client.lineup[9] = 1;
  net_client.lineup[4] = 2;  // not on the server
  // At 128 ticks a second, 16 ticks are 125 ms, the ping in the row below.
  net_client.riders[2].ping_ticks = 16;
  snprintf(net_client.riders[2].number, 4, "42");
  net_client.riders[2].bike = "kx450f(2013)";
  // Starts with a terminal colour sequence for red; the name has to come out in the list's own
  // colour.
  net_client.riders[2].name = "\033[31mRed Name";
  at(MENU_MULTIPLAYER, 0);
  GuiRecording rec;
  menu_draw();
  std::string t = rec.text();
  EXPECT_NE(t.find("SlotPingNo.BikeName"), std::string::npos) << t;
  EXPECT_NE(t.find("212542kx450f(2013)"), std::string::npos) << "slot, ping in ms, number, bike";
  size_t name = t.find("RedName");
  ASSERT_NE(name, std::string::npos);
  EXPECT_EQ(rec.glyphs[name].colour[1], 0.9f) << "a server's name cannot colour itself";
  EXPECT_NE(t.find("9"), std::string::npos);
  int bands = 0;
  for (const auto& r : rec.rects)
    if (r.colour[0] == 1 && r.colour[1] == 1 && r.colour[3] == 0.25f) bands++;
  EXPECT_EQ(bands, 1) << "the second listed line on a band";
  net_client.online = 0;
  net_client.lineup[2] = net_client.lineup[9] = net_client.lineup[4] = 0;
  net_client.riders[2] = {};
}

}  // namespace
