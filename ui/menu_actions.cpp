/*
 * Defines the action table, with every slot null until filled.
 */
#include "ui/menu_actions.h"

MenuActions menu_actions = {};
