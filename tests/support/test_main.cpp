// The tests' entry point: the hook tables filled as the game's main fills
// them, then every test; a fixture puts its recorders in the slots it
// watches.
#include <gtest/gtest.h>

#include "app/game_hooks.h"

int main(int argc, char** argv) {
  game_hooks_install();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
