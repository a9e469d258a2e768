// Which remote riders the local rider passes through on-line. Stand-in until
// the ghosting rules land: every rider is kept.
#pragma once

// Non-zero when the rider in the slot is ghosted (not collided with).
int rider_ghosted(int slot);
