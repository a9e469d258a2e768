// The tables through which the lower folders reach the game above them,
// filled with the game's own operations. main fills them once, before the
// start-up; a test fills them the same way, then puts its recorders in the
// slots it watches.
#pragma once

void game_hooks_install();
