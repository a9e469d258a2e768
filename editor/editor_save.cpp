/*
 * Writes the edited track to its folder and reports the outcome in the status line.
 */
#include "editor/editor_save.h"

#include "editor/edinfo.h"
#include "editor/editor_state.h"
#include "race/timing_gates.h"
#include "race/track.h"
#include "race/track_objects.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"

int editor_save() {
  Terrain* t = editor_state.terrain;
  if (!t || !track.folder_name) return 0;
  int written = billboards_write();
  written &= timing_gates_write();
  written &= terrain_save(t, track.folder_name);
  written &= statues_write();
  written &= edinfo_write();
  if (written) {
    editor_status_set("Saved!");
    // Bit 1 marks changes since the last save; bit 0, which editor_mark_modified sets with it,
    // stays.
    t->modified &= ~2u;
  } else {
    editor_status_set("Save failed!");
  }
  return written;
}
