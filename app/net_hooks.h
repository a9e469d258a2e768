// The network client in the frame loop's hooks.
#pragma once

struct LoopHooks;

// Fills the network slots of the table.
void net_hooks_fill(LoopHooks* hooks);
