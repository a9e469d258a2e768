// The names of the default bindings and the fixed menu keys resolve with
// the platform's key names on a real window.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/window.h"
#include "ui/bindings.h"

namespace {

TEST(BindingNamesTest, EveryDefaultAndFixedMenuKeyResolves) {
  ZentWindow* window = zent_gl_window_open("Velmora test", 320, 240, 16, 0, 16, 0, 0);
  ASSERT_NE(window, nullptr);
  for (int i = 0; i < BINDING_COUNT; i++) {
    ZentEventCode code = 0;
    EXPECT_EQ(zent_key_code(window, &code, BINDING_DEFAULT_KEYS[i]), 1) << BINDING_DEFAULT_KEYS[i];
    EXPECT_NE(code, 0u) << BINDING_DEFAULT_KEYS[i];
  }
  for (const char* name : MENU_KEY_NAMES) {
    ZentEventCode code = 0;
    EXPECT_EQ(zent_key_code(window, &code, name), 1) << name;
    EXPECT_NE(code, 0u) << name;
  }
  ZentEventCode code = 0;
  EXPECT_EQ(zent_key_code(window, &code, "no such key"), 0);
  EXPECT_EQ(code, 0u);
  zent_gl_window_close(window);
}

}  // namespace
