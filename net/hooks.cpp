#include "net/hooks.h"

// Defines the one shared hook table, every slot null until filled.
NetHooks net_hooks = {};
