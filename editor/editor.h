// The track editor's entry points for the rest of the game. The editor is
// the main loop's editor view, reached with Tab when the game was started
// with "--editor"; the track sets it up and releases it.
#pragma once

#include "platform/events.h"

struct Terrain;

// Called by track_load after the track's objects, in editor mode: the
// editor's state for the new track, its undo ring and its "edinfo".
void editor_track_load(Terrain* terrain);
// Called by track_free in editor mode.
void editor_track_free();
// Every input event of the editor view with no menu up: 1 when the editor
// took it, 0 for the main loop to go on (Tab always).
int editor_key(ZentEventCode code, int pressed);
// Once per physics step in the editor view.
void editor_step();
// One frame of the editor view. It leaves the frame's projection and the
// GL state as the world frame does, for the menus drawn over it.
void editor_draw();
