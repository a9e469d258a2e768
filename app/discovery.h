// What start-up finds once and keeps for the run: the tracks (every folder
// with a "terrain.hf" in any packed form, named by the first line of its
// "desc"), the demos under "demos/", and the video modes of the display.
#pragma once

struct ZentDisplayMode;

// Fills track_list from the index names (null-terminated, index order),
// sorted by long name, and points the "Track" choice at the long names.
// Answers the number of tracks.
int tracks_discover(const char* const* names);

// Fills demo_list from the index names, in index order.
void demos_discover(const char* const* names);
// Finds the demos as they are now: demos_discover over the index's names,
// with the home folder's "demos/" listed afresh, so that a demo recorded
// (or removed) there since start-up is seen. Right after the index is
// built it finds what demos_discover(file_index_names()) finds.
void demos_find();

// The display name of a demo: the text after its last "/" up to its last
// "."; the empty text when there is none. Into buffer, cut to fit.
void demo_title(const char* name, char* buffer, int size);

// Fills video_modes and the "Video Mode" choice: "Default Fullscreen" and
// "Windowed", then one "%dx%d" per mode of the first mode's depth. modes
// ends with a width of 0 and may be null. The selection is not touched.
void video_modes_build(const ZentDisplayMode* modes);

// Selects in the "Track" choice the first track whose folder is exactly
// name; 1 when one matched, 0 (no change) otherwise or for a null name.
int track_select(const char* name);

// Frees the lists (tests).
void discovery_reset();
