#include "platform/scancodes.h"

#include "platform/keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

namespace {

TEST(Scancodes, PcKeysMapToTheirSet1Codes) {
  struct Case {
    SDL_Scancode sdl;
    int set1;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_1, 0x02},       {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_Q, 0x10},         {SDL_SCANCODE_P, 0x19},       {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_L, 0x26},         {SDL_SCANCODE_Z, 0x2C},       {SDL_SCANCODE_B, 0x30},
      {SDL_SCANCODE_M, 0x31},         {SDL_SCANCODE_N, 0x32},       {SDL_SCANCODE_SLASH, 0x35},
      {SDL_SCANCODE_SPACE, 0x39},     {SDL_SCANCODE_F1, 0x3B},      {SDL_SCANCODE_F10, 0x44},
      {SDL_SCANCODE_F11, 0x57},       {SDL_SCANCODE_F12, 0x58},     {SDL_SCANCODE_PAUSE, 0x45},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x145}, {SDL_SCANCODE_KP_DIVIDE, 0x135}, {SDL_SCANCODE_KP_MULTIPLY, 0x37},
      {SDL_SCANCODE_KP_ENTER, 0x11C}, {SDL_SCANCODE_KP_0, 0x52},    {SDL_SCANCODE_KP_PERIOD, 0x53},
      {SDL_SCANCODE_RCTRL, 0x11D},    {SDL_SCANCODE_RALT, 0x138},   {SDL_SCANCODE_INSERT, 0x152},
      {SDL_SCANCODE_DELETE, 0x153},   {SDL_SCANCODE_HOME, 0x147},   {SDL_SCANCODE_END, 0x14F},
      {SDL_SCANCODE_PAGEUP, 0x149},   {SDL_SCANCODE_PAGEDOWN, 0x151}, {SDL_SCANCODE_UP, 0x148},
      {SDL_SCANCODE_DOWN, 0x150},     {SDL_SCANCODE_LEFT, 0x14B},   {SDL_SCANCODE_RIGHT, 0x14D},
      {SDL_SCANCODE_UNKNOWN, 0},      {SDL_SCANCODE_KP_HEXADECIMAL, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zent_scancode_from_sdl(c.sdl), c.set1) << SDL_GetScancodeName(c.sdl);
    if (c.set1) {
      EXPECT_EQ(zent_scancode_to_sdl(c.set1), c.sdl) << std::hex << c.set1;
    }
  }
  EXPECT_EQ(zent_scancode_to_sdl(0), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(zent_scancode_to_sdl(0x1FF), SDL_SCANCODE_UNKNOWN);
}

// Every code stays within 0..0x1FF, and the way back gives a key with the
// same code, so names looked up through SDL describe the key pressed.
TEST(Scancodes, EveryCodeIsInRangeAndMapsBack) {
  std::map<int, int> keys_per_code;
  for (int sdl = 0; sdl < SDL_NUM_SCANCODES; sdl++) {
    int code = zent_scancode_from_sdl(sdl);
    if (!code) continue;
    EXPECT_GT(code, 0);
    EXPECT_LE(code, 0x1FF);
    EXPECT_EQ(zent_scancode_from_sdl(zent_scancode_to_sdl(code)), code);
    keys_per_code[code]++;
  }
  // Only the two spellings of backslash and of mute share a PC key.
  for (const auto& [code, keys] : keys_per_code)
    if (code != 0x2B && code != 0x120) {
      EXPECT_EQ(keys, 1) << std::hex << code;
    }
}

}  // namespace

namespace {

// Bindings are stored by key name: the name of every key's code must lead
// back to that code, or a key bound in the menus comes back as another.
TEST(Scancodes, KeyNamesLeadBackToTheKeysCode) {
  for (int sdl = 0; sdl < SDL_NUM_SCANCODES; sdl++) {
    int scan = zent_scancode_from_sdl(sdl);
    if (!scan) continue;
    ZentEventCode code = 0x1000 + scan;
    const char* name = zent_key_name(nullptr, code);
    ASSERT_NE(name, nullptr) << std::hex << scan;
    ZentEventCode back = 0;
    EXPECT_TRUE(zent_key_code(nullptr, &back, name)) << name;
    EXPECT_EQ(back, code) << name << " for " << SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl));
  }
}

// A letter or digit key goes by its own character.
TEST(Scancodes, LettersAndDigitsAreNamedByTheirCharacter) {
  for (int sdl = SDL_SCANCODE_A; sdl <= SDL_SCANCODE_0; sdl++) {
    const char* own = SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl));
    const char* name = zent_key_name(nullptr, 0x1000 + zent_scancode_from_sdl(sdl));
    ASSERT_NE(name, nullptr) << own;
    EXPECT_STREQ(name, own);
  }
}

}  // namespace
