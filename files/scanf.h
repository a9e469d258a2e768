// The game's own scanf over a Stream, whatever its source. Text data files
// are written to match exactly what it accepts, so its rules are fixed here:
//
// - White space in the format skips any white space (space, \t, \n, \v, \f,
//   \r) in the input; any other character except '%' must match the next
//   byte, or the call returns -1 at once, even after assignments.
// - Conversions: %d %i %o %x %X, %f, %s, %c, %[set], %n and %%, with a
//   width, '*' (no assignment) and the modifiers h, l, ll, L, q. Integer
//   conversions store a short with 'h' and an int otherwise (l, ll, L and q
//   do not widen the store); %f stores a float, %lf a double, and %Lf, %qf
//   or %llf a long double. There is no %e, %g or %a.
// - %s and %[ store at most width bytes and a terminator, so the buffer needs
//   width + 1 bytes; one that would store text but has no width stores
//   nothing and ends the call. %c stores exactly width bytes (1 without one)
//   and no terminator.
// - The result is the number of assignments, or -1 for a literal that does
//   not match or for the end of the data before the first assignment.
//
// One byte of look-ahead is left in the stream's push-back byte: the byte
// that ended a conversion is still there for the next read.
#pragma once

#include <cstdarg>

#include "files/stream.h"

int stream_scanf(Stream* stream, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int stream_vscanf(Stream* stream, const char* format, va_list args);

// Reads a name that may hold blanks: a double-quoted name (at most size - 1
// characters, up to 1023, not empty), or else a bare word. Returns the
// scanf result: 1 when a name was stored.
int stream_scan_name(Stream* stream, char* buffer, int size);
