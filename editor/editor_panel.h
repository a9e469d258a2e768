// The editor's side panel as the keys and the mouse see it: which item the
// pointer is over and what an item does with a code it receives (a key, a
// click, or 16 while the left button drags over it). The panel stores its
// items' rectangles when it is drawn; until then no item is under the
// pointer.
#pragma once

#include "platform/events.h"

// The item under the pointer, -1 for none.
int editor_panel_item_at_pointer();
// The hovered item acts on the code.
void editor_panel_action(ZentEventCode code);
