#include "race/ghosting.h"

// Stand-in: nobody is ghosted.
int rider_ghosted(int) { return 0; }
