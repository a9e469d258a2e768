// The network client in the frame loop's hooks, and the game's operations
// in the client's own table.
#pragma once

#include "net/hooks.h"

struct LoopHooks;

// The client's table as the game fills it.
extern const NetHooks NET_GAME_HOOKS;

// Fills the network slots of the table.
void net_hooks_fill(LoopHooks* hooks);
