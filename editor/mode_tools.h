// The input of the Statues, Tilemap Edit and Decals modes and of the scene
// export, as the editor's keys and steps reach them. The press acts on a
// left press in the view; key answers 1 when its mode takes the character
// (the rows that act only in that mode); step is the held left button.
#pragma once

#include "editor/decal_tools.h"
#include "platform/events.h"

void statues_press();
int statues_key(ZentEventCode code);
void statues_step();

void tilemap_step();

void decals_press();
int decals_key(ZentEventCode code);
void decals_step();

// 'p': the scene export; the status "Pov!" when the whole file was
// written, else "Pov failed!". 1 when it was.
int pov_key();

// The decal tools' record for the editor as it stands: its decal fields,
// the cursor, the symbol scale and the Decals settings.
DecalTool editor_decal_tool();
