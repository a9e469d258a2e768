#include "editor/editor.h"

// Stand-ins: no editor yet.
void editor_track_load(Terrain*) {}
void editor_track_free() {}
