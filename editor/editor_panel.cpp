// Stand-ins for the side panel, which the editor's drawing completes: the
// panel is not drawn yet, so no item is ever under the pointer and none acts.
#include "editor/editor_panel.h"

int editor_panel_item_at_pointer() { return -1; }

void editor_panel_action(ZentEventCode) {}
