// The few system services the file layer needs beyond the standard library:
// where the program lives, where the user's data goes, showing a folder in
// the desktop's file browser, and the machine's memory.
#pragma once

// The executable's full path into buffer; its length, or 0 when it is
// unknown or does not fit.
int zent_program_path(char* buffer, int size);

// The user's data folder without a trailing '/': $XDG_DATA_HOME when it is
// an absolute path, else $HOME/.local/share. Its length, or 0 when there is
// none or it does not fit.
int zent_user_data_folder(char* buffer, int size);

// Opens the folder in the desktop's file browser with xdg-open (never
// through a shell) and waits for the launcher to finish. 1 when it ran and
// succeeded, else 0 after a log line.
int zent_folder_show(const char* path);

// Bytes of physical memory, 0 when unknown.
unsigned long long zent_physical_memory();

// Asks for a working set of lower to upper bytes: 1 when granted, 0 when
// refused, -1 when the system has no such control (Linux).
int zent_working_set_request(unsigned long long lower, unsigned long long upper);

// A write to a pipe whose reader went away fails (EPIPE) instead of ending
// the process. Standard output may be such a pipe with "--record-video".
void zent_broken_pipe_ignore();
