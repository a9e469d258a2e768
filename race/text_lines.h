// Small readers shared by the race's text files: one line at a time, a line
// split into its key and value, the game's scanf over a piece of text, and
// the test that keeps numbers from outside finite.
#pragma once

struct Stream;

enum { TEXT_LINE_SIZE = 1100 };

// The next line without its line end; the rest of a longer line is passed
// over. 0 at the end of the data.
int text_line_read(Stream* stream, char line[TEXT_LINE_SIZE]);
// Blanks and tabs before the key skipped; the key ends at the first blank
// or tab, the value starts after the blanks and tabs that follow, trailing
// white space cut. 0 for an empty line.
int text_line_split(char* line, char** key, char** value);
// stream_scanf over a text.
int text_scan(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

int floats_finite(const float* values, int count);
