// The track editor's hooks into the track. Stand-in until the editor
// lands: it keeps nothing of the track.
#pragma once

struct Terrain;

void editor_track_load(Terrain* terrain);
void editor_track_free();
