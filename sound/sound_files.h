// The engine-sound files a bike brings: a ".braap" profile (text lines), the
// "SOUNDTABLE" it may name and the raw sample files that table lists. They
// come from modders and their names from the looks that demos and servers
// send, so every name used must be an "@" data name that passes the file
// layer's name rules; any other counts as a file that cannot be had.
//
// ".braap": lines of up to 1023 bytes (the rest of a longer line is skipped),
// "#" starts a comment. Forms, tried in this order:
//   pipe <length> <spread> <gain> <first> <last>   (fields left out: 5.0,
//       0.9182072, -0.85, 0, 15; the taps are set at once)
//   minrpm <rpm>, lowtorque <torque>, hightorque <torque>
//   bias <numbers...>, scale <numbers...>  (up to 100, to the first text
//       that is not a finite number)
//   soundtable <data name>
// A number that is not finite makes a pipe, minrpm or torque line ignored.
//
// "SOUNDTABLE R N", then R rpm keys, N load keys, then R x N cells row by
// row, each "<cycles> <sample file>" and a remap list of integers ended by
// -1. R and N at least 1, R x N at most 65536, keys finite.
//
// Sample file: raw signed 16-bit little-endian samples, one channel, each
// stored as value / 32768; at most 2^22 samples.
//
// Caches for the whole run: tables by exact file name (freed at shut-down),
// samples by exact file name (kept to the end).
#pragma once

#include "sound/engine_profile.h"

struct Rider;
struct Stream;

enum {
  SOUND_TABLE_CELLS_MAX = 65536,
  SOUND_SAMPLES_MAX = 1 << 22,  // the reach of a voice phase with 10 fraction bits
};

// How the engine-sound files are opened: stream_open(name, "rb") in the
// game; tests and the fuzz target put their own files behind it.
extern Stream* (*sound_file_open)(const char* name);

// Reads a ".braap" into a profile, line by line. Tables it names are taken
// from the cache or read; one that cannot be had prints "Error reading
// '%.512s'" and leaves the profile's table as it was.
void engine_braap_read(EngineProfile* profile, Stream* stream);

// The table read from the named file, from the cache or read now and put at
// the head of the cache; null (with the messages of the cells) when it cannot
// be had.
const SoundTable* sound_table_get(const char* name);
// Reads a table from an open stream, its cells' samples through the sample
// cache; null when it cannot be had. The table is not cached.
SoundTable* sound_table_read(Stream* stream, const char* name);
void sound_table_free(SoundTable* table);
// Frees every cached table with its remap lists (shut-down).
void sound_tables_free();

// The samples of a file, from the cache or read now; null when it cannot be
// had (no such file, no complete sample, more than 2^22 samples).
const float* sound_samples_get(const char* name, int* count);
// For tests and the fuzz target: forget both caches, freeing everything.
void sound_caches_reset_for_test();

// The ".braap" of a look name: in the part after the last "/", everything
// from the last "." (or the end, without one) replaced by ".braap", then from
// each "-" back to front, the first that opens; else the class default. Null
// when nothing opens.
Stream* engine_sound_file_find(const char* look_name, const char* engine_class);
// The default ".braap" of an engine class ("@default450f.braap", ...), open,
// or null.
Stream* engine_class_sound_file(const char* engine_class);
Stream* engine_default_sound_file(const Rider* rider);
