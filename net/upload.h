// Uploading a file to the race server. The console's "sendfile" opens the
// file and asks the server; once it answers "sendready", the file goes in
// parts of up to 256 bytes ("sendpart -" and the raw bytes), each queued only
// after the previous part was acknowledged and at least 0.25 s after it, so
// a silent server never piles the file up in memory; then the text
// "namefile <name>" tells the server what to call it.
#pragma once

struct Stream;

// Takes the open file as the upload, to be named name on the server; the
// upload waits for its own "sendready".
void net_upload_begin(Stream* file, const char* name);
// The upload step, every tick before the resend step.
void net_upload_step();
// Closes the upload's file and forgets its final text and pending part.
void net_upload_stop();
