// Stand-ins until the statue, decal and tile tools and the scene export
// are built: every mode entry does nothing and takes no key.
#include "editor/mode_tools.h"

void statues_press() {}
int statues_key(ZentEventCode) { return 0; }
void statues_step() {}

void tilemap_step() {}

void decals_press() {}
int decals_key(ZentEventCode) { return 0; }
void decals_step() {}

int pov_key() { return 0; }
