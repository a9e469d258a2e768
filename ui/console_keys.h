// The console commands that edit the key frames of the keycam mode and
// start a file upload. A key is taken from the free camera at the current
// race tick; the key list and its playback belong to the cameras
// (render/cameras.h), the transfer itself to the network client
// (net/upload.h).
#pragma once

// A key from the free camera's position, yaw and pitch, the "Field Of
// View" setting and the race tick, placed after every key of the same or an
// earlier tick. 0 when the list could not grow (nothing added).
int camera_key_add();
// Removes the key nearest the race tick (the earlier one on a tie); the
// first key when the tick lies before them all, the last when after; with
// fewer than two keys the list becomes empty.
void camera_key_delete();

// The console's "sendfile": line is the console line with its command word
// (a leading slash is passed over). The name after the word must be plain
// (console_name_plain) and short enough for "@outgoing/" and "namefile ";
// the file "@outgoing/<name>" becomes the pending upload, and the server is
// asked with "sendfile" when on-line. Every outcome is one message.
void file_send_start(const char* line);
