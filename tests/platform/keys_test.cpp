/*
 * Checks that names and event codes of keys, mouse buttons and device buttons translate both ways.
 * The usual path is a table of cases fed through zent_key_code or zent_key_name, with the answer
 * compared by value and, for names, by pointer, since names come from one pool. Keyboard and mouse
 * cases pass a null window; device buttons need a window that fake devices have been added to
 * first. The name tables, the log and the aliases are state outside the fixtures, which reset the
 * first two before each test that uses them.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/devices.h"
#include "platform/log.h"
#include "platform/window.h"
#include "support/testing.h"

namespace {

// The system names are built afresh for each test from what SDL knows (no
// video here, so SDL's fixed names of the key positions).
struct KeyNamesTest : ::testing::Test {
  void SetUp() override { zent_key_names_reset_for_test(); }
};

// Zero can mark a miss because the key codes used here begin at 0x1000, so no expected match is
// lost to it.
struct NameCase {
  const char* name;
  ZentEventCode code;  // 0: no match
};

TEST_F(KeyNamesTest, NamesResolveExactlyLooselyAndAsHexCodes) {
  // A hex name is an offset from 0x1000: "0x2a" gives 0x102A and "0x1ff" gives 0x11FF, the last
  // key. "0x200" lies past that range, and "2a" without its prefix is just an unknown name.
  const NameCase cases[] = {
      {"Esc", 0x1001},          // the built-in name wins over the system's "Escape"
      {"esc", 0x1001},          // loosely
      {"Escape", 0x1001},       // the system's name of the same key
      {"eSCAPE", 0x1001},
      {"Left Ctrl", 0x101D},
      {"left_ctrl", 0x101D},
      {"LEFT CTRL", 0x101D},
      {"LeftCtrl", 0},
      {"Left  Ctrl", 0},        // each blank counts once, at its position
      {"Right Ctrl", 0x111D},
      {"Return", 0x101C},
      {"Keypad Enter", 0x111C},
      {"Right Alt", 0x1138},    // named by the system only
      {"0", 0x100B},
      {"Z", 0x102C},
      {"\\", 0x102B},
      {"Space", 0x1039},
      {" ", 0x1039},
      {"_", 0x1039},
      {"Pause", 0x1045},
      {"Num Lock", 0x1145},
      {"Close", 0xDEAD},
      {"Mouse Left", 0x2000},
      {"mouse_middle", 0x2001},
      {"0x2a", 0x102A},
      {"0x2A", 0x102A},
      {"0x1ff", 0x11FF},
      {"0x0001", 0x1001},
      {"0x200", 0},
      {"0x", 0},
      {"0x2g", 0},
      {"0x-1", 0},
      {"2a", 0},
      {"", 0},                  // keys the system leaves unnamed never match
      {"No Such Key", 0},
  };
  for (const NameCase& c : cases) {
    ZentEventCode code = 0;
    int found = zent_key_code(nullptr, &code, c.name);
    // The int result is compared with a bool, so a match must return exactly 1; another nonzero
    // value would fail here.
    EXPECT_EQ(found, c.code != 0) << "'" << c.name << "'";
    if (found) {
      EXPECT_EQ(code, c.code) << "'" << c.name << "'";
    }
  }
}

struct CodeCase {
  ZentEventCode code;
  const char* name;  // null: no name
};

TEST_F(KeyNamesTest, CodesAreNamedFromTheTableFirstThenTheSystemThenHex) {
  // The order of sources shows in the results: 0x1001 is "Esc" although the system says "Escape",
  // 0x1138 has a system name only, and 0x11FF has neither and falls back to "0x1ff". Codes outside
  // the known ranges get null instead of hex: 0x2003 is one past the third mouse button, and
  // 0x10003 would need a device, which a null window cannot supply.
  const CodeCase cases[] = {
      {0x1001, "Esc"},      {0x1039, "Space"},        {0x100B, "0"},
      {0x102B, "\\"},       {0x111C, "Keypad Enter"}, {0x1145, "Num Lock"},
      {0x1138, "Right Alt"}, {0x11FF, "0x1ff"},        {0x1000, "0x0"},
      {0xDEAD, "Close"},    {0x2002, "Mouse Right"},  {97, nullptr},
      {0x2003, nullptr},    {0x10003, nullptr},
  };
  for (const CodeCase& c : cases) {
    const char* name = zent_key_name(nullptr, c.code);
    if (!c.name) {
      EXPECT_EQ(name, nullptr) << std::hex << c.code;
      continue;
    }
    ASSERT_NE(name, nullptr) << std::hex << c.code;
    EXPECT_STREQ(name, c.name) << std::hex << c.code;
    // Pointers are compared on purpose: asking twice, or interning the same text directly, must
    // yield the same address, so callers can keep a name and compare it by pointer.
    EXPECT_EQ(name, zent_key_name(nullptr, c.code)) << "names are pooled";
    EXPECT_EQ(name, zent_name_intern(c.name));
  }
}

// Bindings are written by name and read back by name: every key must come
// back as itself, whatever names the system gives.
TEST_F(KeyNamesTest, EveryKeyNameReadsBackAsTheSameKey) {
  // The loop covers all 512 key codes from 0x1000 to 0x11FF. A name shared by two keys would fail
  // for one of them, because the lookup can return just one code.
  for (ZentEventCode code = 0x1000; code < 0x1200; code++) {
    const char* name = zent_key_name(nullptr, code);
    ASSERT_NE(name, nullptr);
    ZentEventCode back = 0;
    EXPECT_TRUE(zent_key_code(nullptr, &back, name)) << name;
    EXPECT_EQ(back, code) << "'" << name << "'";
  }
}

// The compared function returns 0 for equal, as strcmp does, while the equal field is true for
// equal.
struct LooseCase {
  const char* a;
  const char* b;
  bool equal;
};

TEST(NameEqualLoose, BlanksUnderscoresAndCase) {
  // Blanks and underscores stand for one another one for one and are not skipped. In the third
  // case "a" is followed by four different blanks and "A" by "_ _ ", also four, so they match;
  // "LeftCtrl" lacks the character and does not.
  const LooseCase cases[] = {
      {"left_ctrl", "LEFT CTRL", true}, {"Left\tCtrl", "left ctrl", true},
      {"a\n\r\v\f", "A_ _ ", true},    {"LeftCtrl", "Left Ctrl", false},
      {"ab", "abc", false},             {"abc", "ab", false},
      {"", "", true},                   {"\xc4", "\xe4", false},  // bytes above ASCII keep their case
  };
  for (const LooseCase& c : cases) {
    EXPECT_EQ(zent_name_equal_loose(c.a, c.b) == 0, c.equal) << c.a << " / " << c.b;
    // The swapped call catches a comparison that stops at the end of its first argument, which
    // would take "ab" and "abc" as equal in one order.
    EXPECT_EQ(zent_name_equal_loose(c.b, c.a) == 0, c.equal) << c.b << " / " << c.a;
  }
}

TEST(NameIntern, OneCopyPerText) {
  std::string text = "Interned Name";
  const char* first = zent_name_intern(text.c_str());
  ASSERT_NE(first, nullptr);
  // The pool holds its own copy, so the caller's buffer may change or go away after the call.
  EXPECT_NE(first, text.c_str());
  EXPECT_EQ(zent_name_intern("Interned Name"), first);
  EXPECT_NE(zent_name_intern("Interned name"), first);
  EXPECT_STREQ(first, "Interned Name");
}

// Members are initialised in the order declared: log_path needs folder, and logfile needs
// log_path. Moving them would use a member before it exists.
struct AliasTest : ::testing::Test {
  TempFolder folder;
  std::string log_path = folder.file("log.txt");
  EnvGuard logfile{"ZENT_LOGFILE", log_path.c_str()};
  void SetUp() override { zent_log_reset_for_test(); }
  void TearDown() override { zent_log_reset_for_test(); }
};

// The fixture resets the log but not the aliases, so the "test-" names keep these definitions
// apart from the real key names that other tests look up.
TEST_F(AliasTest, FirstDefinitionStandsAndAliasesAreOneLevelDeep) {
  EXPECT_EQ(zent_alias("test-click", "Mouse Left"), 1);
  EXPECT_EQ(zent_alias("test-click", "Esc"), 0);
  EXPECT_EQ(zent_alias("test-indirect", "test-click"), 1);
  // The log is closed before its file is read, so the message about the second alias is on disk by
  // then.
  zent_log_close();
  EXPECT_NE(file_read_all(log_path).find("Second alias for 'test-click' ('Esc') ignored\n"), std::string::npos);

  EXPECT_STREQ(zent_alias_find("test-click"), "Mouse Left");
  const char* plain = "Not An Alias";
  // Without an alias the argument itself comes back, the same pointer and not a copy, so the
  // result can be used directly as the name to look up.
  EXPECT_EQ(zent_alias_find(plain), plain);
  EXPECT_EQ(zent_alias_find("TEST-CLICK"), std::string("TEST-CLICK")) << "aliases match exactly";

  ZentEventCode code = 0;
  EXPECT_TRUE(zent_key_code(nullptr, &code, "test-click"));
  EXPECT_EQ(code, 0x2000u);
  // "test-indirect" becomes "test-click", which is then looked up as a key name and matches none.
  // Stopping after one step also means that aliases naming each other cannot loop.
  EXPECT_FALSE(zent_key_code(nullptr, &code, "test-indirect")) << "a target is not looked up again";
}

// A game device of the test with a given name and button count.
struct FakeButtons {
  // Must stay the first member: fake_watch is handed a ZentInputDevice pointer and casts it back
  // to the whole FakeButtons.
  ZentInputDevice device;
  char name[80];
  int watches;
};

int fake_watch(ZentInputDevice* device) {
  reinterpret_cast<FakeButtons*>(device)->watches++;
  return 1;
}
int fake_open(ZentInputDevice*) { return 1; }
void fake_nothing(ZentInputDevice*) {}
int fake_read(ZentInputDevice*, int) { return 0; }

// The entries are matched by position, so they must follow the member order of ZentDeviceOps.
const ZentDeviceOps FAKE_BUTTON_OPS = {fake_watch,   fake_open,    fake_nothing, fake_read,
                                       fake_nothing, fake_nothing, nullptr};

// Deriving from KeyNamesTest brings its name reset along. The window refers to the devices in
// sticks, so both live in the fixture and last equally long.
struct DeviceButtonsTest : KeyNamesTest {
  ZentWindow window{};
  FakeButtons sticks[2]{};

  // The steps depend on each other: the name is made unique within the window, the id is then
  // derived from that name, and the device is added once its fields are filled. device.name points
  // into the fake's own buffer, so a fake must not be moved or copied after this.
  void add(FakeButtons* fake, const char* reported, int buttons) {
    zent_device_name_make(&window, reported, fake->name);
    fake->device.name = fake->name;
    fake->device.id = zent_device_id(&window, fake->name);
    fake->device.button_count = buttons;
    fake->device.ops = &FAKE_BUTTON_OPS;
    zent_device_add(&window, &fake->device);
  }
};

TEST_F(DeviceButtonsTest, ButtonsResolveOnlyWithinTheDevicesCount) {
  add(&sticks[0], "Joystick 1", 4);
  add(&sticks[1], "Joystick 2", 3);
  ZentEventCode id1 = sticks[0].device.id, id2 = sticks[1].device.id;
  // A button's code is its device's id plus its index. The reported name "Joystick 1" is matched
  // without its blank, and both spellings, ".key[3]" and " button 3", lead to the same code.
  const NameCase cases[] = {
      {"Joystick1.key[3]", id1 + 3},
      {"Joystick1 button 3", id1 + 3},
      {"Joystick1.key[0]", id1},
      {"Joystick2.key[3]", 0},  // three buttons: 0..2
      {"Joystick2 button 2", id2 + 2},
      {"Joystick1.key[-1]", 0},
      {"Joystick3.key[0]", 0},
      {"joystick1.key[0]", 0},  // device names match exactly
      {"Joystick1.key[x]", 0},
  };
  for (const NameCase& c : cases) {
    ZentEventCode code = 0;
    int found = zent_key_code(&window, &code, c.name);
    EXPECT_EQ(found, c.code != 0) << c.name;
    if (found) {
      EXPECT_EQ(code, c.code) << c.name;
    }
  }
  EXPECT_EQ(sticks[0].device.buttons_watched, 1);
  // Three of the cases resolve on the first stick, and each of them called the watch function
  // once; the failed lookups called it not at all.
  EXPECT_EQ(sticks[0].watches, 3);

  const char* name = zent_key_name(&window, id1 + 3);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Joystick1 button 3");
  EXPECT_EQ(zent_key_name(&window, id1 + 3), name);
  // The ids come from the device layer and are not known here, so the loop steps through multiples
  // of 0x10000 until it finds one that neither stick holds.
  int unused = 0x10000;
  while (zent_device_with_id(&window, unused)) unused += 0x10000;
  EXPECT_EQ(zent_key_name(&window, unused + 3u), nullptr);
}

TEST_F(DeviceButtonsTest, IndexesAbove255AreRefusedAndUnresolvedDevicesStayUnwatched) {
  // With 300 buttons the device's own count would allow index 256, so the refusals below come from
  // the separate limit of 255.
  add(&sticks[0], "Joystick 1", 300);
  ZentEventCode code = 0;
  EXPECT_FALSE(zent_key_code(&window, &code, "Joystick1.key[256]"));
  EXPECT_FALSE(zent_key_code(&window, &code, "Joystick1 button 256"));
  // A refused name must leave the device as it was: watching starts after the index has been
  // accepted.
  EXPECT_EQ(sticks[0].device.buttons_watched, 0);
  EXPECT_TRUE(zent_key_code(&window, &code, "Joystick1.key[255]"));
  EXPECT_EQ(code, sticks[0].device.id + 255u);
}

// A device whose reported name is longer than the name parser reads gets a
// name that the parser reads back, so a learnt binding resolves next time.
TEST_F(DeviceButtonsTest, LongDeviceNamesReadBack) {
  std::string reported(80, 'L');
  add(&sticks[0], reported.c_str(), 2);
  add(&sticks[1], reported.c_str(), 2);
  // The 80 characters are cut to 63. The second stick reports the same name and needs a mark, so
  // 61 characters plus "#2" make 63 again; adding the mark after the cut would exceed the length.
  EXPECT_EQ(strlen(sticks[0].name), 63u);
  EXPECT_STREQ(sticks[1].name, (std::string(61, 'L') + "#2").c_str());
  for (FakeButtons& stick : sticks) {
    const char* name = zent_key_name(&window, stick.device.id + 1);
    ASSERT_NE(name, nullptr);
    ZentEventCode code = 0;
    EXPECT_TRUE(zent_key_code(&window, &code, name)) << name;
    EXPECT_EQ(code, stick.device.id + 1u);
    // The name from zent_key_name uses one spelling, so the other is built by hand to show that a
    // name of full length fits with either ending.
    EXPECT_TRUE(zent_key_code(&window, &code, (std::string(stick.name) + ".key[1]").c_str()));
    EXPECT_EQ(code, stick.device.id + 1u);
  }
}

}  // namespace
