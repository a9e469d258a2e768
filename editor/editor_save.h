// Saving the edited track: 's' and the panel's "Save" both come here.
#pragma once

// Writes the billboards, the timing gates, the ground, the statues and
// "edinfo", in that order, into the track folder in the home folder. Every
// writer runs even after another failed, since each replaces its files
// whole or not at all. Only when all succeed is the status "Saved!" and the
// flag of changes since the last save cleared; otherwise the status is
// "Save failed!" (the failing writer's console line names its file) and the
// flag stays. 1 when everything was written.
int editor_save();
