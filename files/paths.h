// The data search folders, path joining, the home folder and the start-up
// check for the game data.
//
// Folder 0 is the home folder (the user's data folder + "Velmora/"), where
// everything the game writes lands; the next is $VL_HOME, or the program's
// own folder when that is unset. Without a user data folder the second
// folder becomes folder 0. Every folder uses '/' and ends in '/'.
#pragma once

// The i-th search folder, or null when i is out of range. The first call
// builds the list; later changes of the environment are not seen.
const char* search_folder(int i);
void search_folders_reset_for_test();

// a + b with backslashes turned into '/' and runs of '/' made single; null
// when either is null. The caller frees the result.
char* path_join(const char* a, const char* b);

// Creates every folder along the path: each text before a '/'. Paths of
// 1024 bytes or more are left alone; failures are ignored.
void folder_path_create(const char* path);

// Creates the home folder and shows it in the desktop's file browser.
void home_folder_open();

// 1 for one plain file name that stays in the folder it is put in: not
// empty, not beginning with '.', without '/', '\\', ':' or control bytes.
int file_name_plain(const char* name);

// Deletes `to`, then renames `from` to `to`; 1 on success. Names beginning
// with "@" lie in the home folder.
int file_replace(const char* from, const char* to);
// Deletes a file; 1 on success. Names beginning with "@" lie in the home
// folder.
int file_remove(const char* name);

// The digest of the genuine game data: RIPEMD-160 of the first 1 MiB of
// "zzzz.saf", 40 hexadecimal digits. main sets it from the build.
extern const char* game_data_digest;

// Creates the home folder, places the log "lastlog.txt" in it, then answers
// 1 when a search folder holds a "zzzz.saf" matching game_data_digest.
int game_data_check();

// Asks for a larger working set after a track load.
void working_set_adjust();
// The range it asks for; 0 when the machine has less than 64 MiB.
int working_set_range(unsigned long long physical, unsigned* lower, unsigned* upper);
