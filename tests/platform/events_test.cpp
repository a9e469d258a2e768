/*
 * Feeds events into the platform layer and checks what comes out, in order and by stamp. The
 * EventRing tests work on a bare ring: they push codes with second and microsecond stamps, then
 * pop, and drain() empties the ring between steps. The Translation tests start one stage earlier,
 * turning synthetic SDL events into queued codes on a window record and reading them back through
 * the window's own calls. Their stamps cross from SDL's clock to the platform clock, so expected
 * times are shifted by the difference of the two.
 */
#include "platform/events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/mutex.h"
#include "platform/window.h"

namespace {

struct Event {
  ZentEventCode code;
  int pressed;
  // Needed so that EXPECT_EQ can compare whole vectors of events.
  bool operator==(const Event& other) const { return code == other.code && pressed == other.pressed; }
};

// GoogleTest prints events through this when a comparison fails; codes show in hex, and the stream
// goes back to decimal for the pressed flag.
std::ostream& operator<<(std::ostream& out, const Event& event) {
  return out << "{0x" << std::hex << event.code << std::dec << ", " << event.pressed << "}";
}

struct Stamped {
  ZentEventCode code;
  int seconds;
  int microseconds;
};

// Takes everything queued, oldest stamp first, and leaves the ring empty. The pressed flag is
// dropped, so tests that care about releases pop for themselves.
std::vector<Stamped> drain(ZentEventRing* ring) {
  std::vector<Stamped> out;
  ZentEventCode code;
  int pressed, seconds, microseconds;
  while (zent_event_ring_pop(ring, &code, &pressed, &seconds, &microseconds))
    out.push_back({code, seconds, microseconds});
  return out;
}

TEST(EventRing, DeliversInStampOrderKeepingArrivalOrderOnTies) {
  struct Case {
    const char* name;
    int skip;  // events pushed and taken first, so that the ring wraps
    std::vector<Stamped> pushed;
    std::vector<ZentEventCode> expected;
  };
  // The last case takes 254 events first. With room for 256 that leaves two slots before the end,
  // so the four sorted events lie on both sides of it and insertion has to move entries across the
  // wrap.
  const Case cases[] = {
      {"in order", 0, {{1, 5, 0}, {2, 5, 100}, {3, 6, 0}}, {1, 2, 3}},
      {"late arrival goes before", 0, {{1, 5, 0}, {2, 7, 0}, {3, 6, 0}}, {1, 3, 2}},
      {"earliest of all goes to the front", 0, {{1, 5, 0}, {2, 7, 0}, {3, 4, 999000}}, {3, 1, 2}},
      {"microseconds decide within a second", 0, {{1, 5, 2000}, {2, 5, 1000}}, {2, 1}},
      {"equal stamps keep arrival order", 0, {{1, 5, 0}, {2, 5, 0}, {3, 5, 0}}, {1, 2, 3}},
      {"key press and its character share a stamp", 0, {{0x101E, 5, 0}, {97, 5, 0}, {0x2000, 4, 0}},
       {0x2000, 0x101E, 97}},
      {"sorting across the wrap of the ring", 254, {{1, 9, 0}, {2, 9, 500}, {3, 8, 0}, {4, 9, 250}},
       {3, 1, 4, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An all-zero ring is a valid empty one and needs no set-up call.
    ZentEventRing ring = {};
    for (int i = 0; i < c.skip; i++) zent_event_ring_push(&ring, 7, 1, 0, 0);
    drain(&ring);
    for (const Stamped& s : c.pushed) zent_event_ring_push(&ring, s.code, 1, s.seconds, s.microseconds);
    std::vector<ZentEventCode> got;
    for (const Stamped& s : drain(&ring)) got.push_back(s.code);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(EventRing, HoldsAtMost256AndDropsTheNewest) {
  ZentEventRing ring = {};
  // The stamps rise by a millisecond from 10.000 to 10.299, so sorted order equals arrival order
  // and the 44 events that find no room are the last ones pushed.
  for (int i = 0; i < 300; i++) zent_event_ring_push(&ring, 0x1000 + i, 1, 10, i * 1000);
  EXPECT_EQ(ring.count, 256);
  std::vector<Stamped> got = drain(&ring);
  ASSERT_EQ(got.size(), 256u);
  for (int i = 0; i < 256; i++) EXPECT_EQ(got[i].code, 0x1000u + i);
  // Room again once taken.
  zent_event_ring_push(&ring, 5, 1, 0, 0);
  EXPECT_EQ(drain(&ring).size(), 1u);
}

TEST(EventRing, ReleaseTravelsAsBit31AndNeverLeaksIntoTheCode) {
  ZentEventRing ring = {};
  zent_event_ring_push(&ring, 0x111D, 0, 1, 0);
  // The pop below must give 0x2000 with pressed 1: the top bit of the code is cut off before the
  // flag is stored, or this press would come out as a release.
  zent_event_ring_push(&ring, 0x80002000u, 1, 2, 0);  // a code can't carry bit 31
  ZentEventCode code;
  int pressed, seconds, microseconds;
  ASSERT_TRUE(zent_event_ring_pop(&ring, &code, &pressed, &seconds, &microseconds));
  EXPECT_EQ(code, 0x111Du);
  EXPECT_EQ(pressed, 0);
  ASSERT_TRUE(zent_event_ring_pop(&ring, &code, &pressed, &seconds, &microseconds));
  EXPECT_EQ(code, 0x2000u);
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(zent_event_ring_pop(&ring, &code, &pressed, &seconds, &microseconds));
}

TEST(EventRing, PopUntilTakesOnlyEventsStampedNoLaterThanTheLimit) {
  struct Case {
    int limit_seconds, limit_microseconds;
    int taken;
  };
  // Queued: stamps 10.500 and 11.000.
  const Case cases[] = {{10, 499000, 0}, {10, 500000, 1}, {10, 999000, 1}, {11, 0, 2}, {99, 0, 2}, {9, 999999, 0}};
  // The limit is inclusive: 10.499 takes nothing, 10.500 takes the first event. Seconds outrank
  // microseconds, so 9.999999 still takes nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit_seconds << "." << c.limit_microseconds);
    ZentEventRing ring = {};
    zent_event_ring_push(&ring, 1, 1, 10, 500000);
    zent_event_ring_push(&ring, 2, 1, 11, 0);
    ZentEventCode code;
    int pressed, seconds, microseconds, taken = 0;
    while (zent_event_ring_pop_until(&ring, &code, &pressed, &seconds, &microseconds, c.limit_seconds,
                                     c.limit_microseconds)) {
      EXPECT_EQ(code, static_cast<ZentEventCode>(taken + 1));
      taken++;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(ring.count, 2 - c.taken);  // what was not taken stays queued
  }
}

TEST(EventRing, HoldsFindsACodeAnywhereAndTakesNothing) {
  ZentEventRing ring = {};
  EXPECT_FALSE(zent_event_ring_holds(&ring, 0xDEAD));
  // Wrapped round the end of the ring, the close behind two keys.
  ring.start = ZENT_EVENT_RING_SIZE - 1;
  // The first push lands in the last slot and the next two go on from slot 0, so a search that ran
  // straight through the array from the start would miss them.
  zent_event_ring_push(&ring, 0x101E, 1, 10, 0);
  zent_event_ring_push(&ring, 0x101E, 0, 10, 1000);
  EXPECT_FALSE(zent_event_ring_holds(&ring, 0xDEAD));
  EXPECT_TRUE(zent_event_ring_holds(&ring, 0x101E)) << "a release is found by its code";
  zent_event_ring_push(&ring, 0xDEAD, 1, 10, 2000);
  EXPECT_TRUE(zent_event_ring_holds(&ring, 0xDEAD));
  EXPECT_EQ(ring.count, 3);
  std::vector<Stamped> left = drain(&ring);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[2].code, 0xDEADu);
}

// A window record with just its input side, fed with made-up SDL events.
struct Translation : ::testing::Test {
  ZentWindow window = {};
  // SDL time one second in the past. The helpers add their "at" milliseconds to it, so offsets
  // below 1000 stay out of the future, where stamps are replaced.
  unsigned base = 0;
  void SetUp() override {
    window.input_lock = zent_mutex_create();
    window.threaded = 1;  // no message pump: the events come from the test
    base = SDL_GetTicks() - 1000;
  }
  void TearDown() override { zent_mutex_close(window.input_lock); }

  void key(SDL_Scancode scancode, bool down, Uint16 mod = 0, Uint8 repeat = 0, unsigned at = 0) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = base + at;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    // Translation reports true even for keys that queue nothing, such as F10, so what was really
    // produced shows only in taken().
    EXPECT_TRUE(zent_event_translate(&window, &event));
  }
  void text(const char* utf8, unsigned at = 0) {
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    event.text.timestamp = base + at;
    // The event starts zeroed and the copy stops one byte short, so the text always ends in a
    // null.
    strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    EXPECT_TRUE(zent_event_translate(&window, &event));
  }
  void button(Uint8 which, bool down, unsigned at = 0) {
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = base + at;
    event.button.button = which;
    EXPECT_TRUE(zent_event_translate(&window, &event));
  }
  // Empties the queue as it reads, which lets the table cases share one window without seeing each
  // other's events.
  std::vector<Event> taken() {
    std::vector<Event> out;
    ZentEventCode code;
    int pressed;
    while (zent_next_event(&window, &code, &pressed)) out.push_back({code, pressed});
    return out;
  }
};

TEST_F(Translation, KeysBecomeSet1CodesWithTypedAndControlCharacters) {
  struct Case {
    const char* name;
    void (*feed)(Translation* t);
    std::vector<Event> expected;
  };
  // A key's code is 0x1000 plus its set 1 scan code, with 0x100 more for extended keys: left ctrl
  // is 0x101D, right ctrl 0x111D. Typed characters are queued as plain codes below 0x100, after
  // their key.
  const Case cases[] = {
      {"typing a", [](Translation* t) { t->key(SDL_SCANCODE_A, true); t->text("a"); t->key(SDL_SCANCODE_A, false); },
       {{0x101E, 1}, {97, 1}, {0x101E, 0}}},
      {"held key repeats as presses",
       [](Translation* t) {
         t->key(SDL_SCANCODE_UP, true);
         // Repeats carry later times, so the order is fixed by the stamps and not only by arrival.
         t->key(SDL_SCANCODE_UP, true, 0, 1, 1);
         t->key(SDL_SCANCODE_UP, true, 0, 1, 2);
         t->key(SDL_SCANCODE_UP, false, 0, 0, 3);
       },
       {{0x1148, 1}, {0x1148, 1}, {0x1148, 1}, {0x1148, 0}}},
      {"extended keys", [](Translation* t) { t->key(SDL_SCANCODE_RCTRL, true); t->key(SDL_SCANCODE_LCTRL, true); },
       {{0x111D, 1}, {0x101D, 1}}},
      {"backspace, tab, enter, escape, delete",
       [](Translation* t) {
         t->key(SDL_SCANCODE_BACKSPACE, true);
         t->key(SDL_SCANCODE_TAB, true);
         t->key(SDL_SCANCODE_RETURN, true);
         t->key(SDL_SCANCODE_ESCAPE, true);
         t->key(SDL_SCANCODE_DELETE, true);
         t->key(SDL_SCANCODE_KP_ENTER, true);
       },
       {{0x100E, 1}, {8, 1}, {0x100F, 1}, {9, 1}, {0x101C, 1}, {13, 1}, {0x1001, 1}, {27, 1}, {0x1153, 1}, {127, 1},
        {0x111C, 1}, {13, 1}}},
      {"control characters repeat with the key but never on release",
       [](Translation* t) {
         t->key(SDL_SCANCODE_BACKSPACE, true);
         t->key(SDL_SCANCODE_BACKSPACE, true, 0, 1, 1);
         t->key(SDL_SCANCODE_BACKSPACE, false, 0, 0, 2);
       },
       {{0x100E, 1}, {8, 1}, {0x100E, 1}, {8, 1}, {0x100E, 0}}},
      {"alt, F10 and keys with alt held give nothing",
       [](Translation* t) {
         t->key(SDL_SCANCODE_LALT, true, KMOD_LALT);
         t->key(SDL_SCANCODE_X, true, KMOD_LALT);
         t->text("x");
         t->key(SDL_SCANCODE_X, false, KMOD_LALT);
         // Sent without a modifier, so the alt key must be dropped for its own scancode and not
         // just for the alt state.
         t->key(SDL_SCANCODE_LALT, false);
         t->key(SDL_SCANCODE_F10, true);
         t->key(SDL_SCANCODE_F10, false);
         t->key(SDL_SCANCODE_RALT, true, KMOD_RALT);
       },
       {}},
      {"ctrl with alt is AltGr and types",
       [](Translation* t) {
         // Ctrl held as well lifts the rule that alt silences keys and text.
         t->key(SDL_SCANCODE_Q, true, KMOD_LCTRL | KMOD_RALT);
         t->text("@");
       },
       {{0x1010, 1}, {'@', 1}}},
      {"text is Latin-1; what lies beyond is not typed",
       [](Translation* t) {
         // The two bytes decode as 3 * 64 + 41 = 233, which is 0xE9 and fits in Latin-1. The euro
         // sign is U+20AC, above 0xFF, and is dropped.
         t->text("\xC3\xA9");      // e acute
         t->text("\xE2\x82\xAC");  // euro sign
         t->text("ab");
         t->text("\xFF");          // not UTF-8
       },
       {{0xE9, 1}, {'a', 1}, {'b', 1}}},
      {"mouse buttons",
       [](Translation* t) {
         t->button(SDL_BUTTON_LEFT, true);
         t->button(SDL_BUTTON_LEFT, false);
         t->button(SDL_BUTTON_MIDDLE, true);
         t->button(SDL_BUTTON_RIGHT, true);
         t->button(SDL_BUTTON_X1, true);
       },
       {{0x2000, 1}, {0x2000, 0}, {0x2001, 1}, {0x2002, 1}}},
      {"keys without a PC code give nothing", [](Translation* t) { t->key(SDL_SCANCODE_KP_HEXADECIMAL, true); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.feed(this);
    EXPECT_EQ(taken(), c.expected);
  }
}

TEST_F(Translation, StampsFollowSdlTimesAndACharacterSharesItsKeyPress) {
  key(SDL_SCANCODE_S, true, 0, 0, 100);
  button(SDL_BUTTON_LEFT, true, 50);  // happened before the key: comes first
  text("s", 130);                     // stamped like the press at 100
  key(SDL_SCANCODE_S, false, 0, 0, 200);
  text("t", 300);  // no key press pending: its own stamp
  struct Expected {
    ZentEventCode code;
    unsigned at;
  };
  const Expected expected[] = {{0x2000, 50}, {0x101F, 100}, {'s', 100}, {0x101F, 200}, {'t', 300}};
  // Turns an SDL time into a platform time. Unsigned arithmetic keeps this right even when the
  // difference wraps below zero.
  unsigned offset = zent_time_ms() - SDL_GetTicks();
  for (const Expected& e : expected) {
    ZentEventCode code;
    int pressed, seconds, microseconds;
    ASSERT_TRUE(zent_next_event_timed(&window, &code, &pressed, &seconds, &microseconds));
    EXPECT_EQ(code, e.code);
    long long ms = static_cast<long long>(seconds) * 1000 + microseconds / 1000;
    // The two clocks are read one after the other and count whole milliseconds, hence the
    // tolerance of 2.
    EXPECT_NEAR(static_cast<double>(ms), static_cast<double>(base + e.at + offset), 2.0) << std::hex << code;
    EXPECT_EQ(microseconds % 1000, 0);
  }
}

TEST_F(Translation, NextEventUntilLeavesLaterEventsQueued) {
  key(SDL_SCANCODE_A, true, 0, 0, 100);
  key(SDL_SCANCODE_B, true, 0, 0, 400);
  unsigned offset = zent_time_ms() - SDL_GetTicks();
  // Lies between the presses at 100 and 400. The calls below split it into seconds and
  // microseconds: 12345 ms becomes 12 and 345000.
  unsigned limit = base + 250 + offset;
  ZentEventCode code;
  int pressed;
  ASSERT_TRUE(zent_next_event_until(&window, &code, &pressed, limit / 1000, limit % 1000 * 1000));
  EXPECT_EQ(code, 0x101Eu);
  // The later press is still queued here; a false result must not consume it, as the plain call
  // after this proves.
  EXPECT_FALSE(zent_next_event_until(&window, &code, &pressed, limit / 1000, limit % 1000 * 1000));
  ASSERT_TRUE(zent_next_event(&window, &code, &pressed));
  EXPECT_EQ(code, 0x1030u);
}

TEST_F(Translation, FutureSdlTimesAreStampedNow) {
  key(SDL_SCANCODE_A, true, 0, 0, 60000);  // a minute ahead of SDL's clock
  ZentEventCode code;
  int pressed, seconds, microseconds;
  ASSERT_TRUE(zent_next_event_timed(&window, &code, &pressed, &seconds, &microseconds));
  long long stamp = static_cast<long long>(seconds) * 1000 + microseconds / 1000;
  // The clock is read after the event was stamped, so a stamp of "now" can't exceed it, while an
  // unclamped one would lie almost a minute beyond.
  EXPECT_LE(stamp, static_cast<long long>(zent_time_ms()));
}

}  // namespace
