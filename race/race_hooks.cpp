/*
 * The hook table starts with null slots, so the loading-screen call tests its slot first.
 */
#include "race/race_hooks.h"

RaceHooks race_hooks = {};

void race_loading_screen(const char* text) {
  if (race_hooks.loading_screen) race_hooks.loading_screen(text);
}
