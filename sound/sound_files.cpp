/*
 * Turns a bike's look name or engine class into engine-sound data. A lookup opens the profile
 * text, engine_braap_read fills the caller's EngineProfile from it, and a soundtable line leads
 * through sound_table_get to sound_table_read, which asks sound_samples_get for each cell's
 * recording. Tables and samples are kept in two caches and handed out as borrowed pointers:
 * profiles point into tables and cells point into samples, so a profile must not be used for sound
 * after its table was freed. A file that cannot be had comes back as null.
 */
#include "sound/sound_files.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/index.h"
#include "files/scanf.h"
#include "files/stream.h"
#include "files/util.h"
#include "physics/rider.h"
#include "platform/vector.h"

namespace {

const int LINE_SIZE = 1024;

Stream* file_open_for_reading(const char* name) { return stream_open(name, "rb"); }

// Only "@" data names below the search folders may choose a file.
bool sound_name_usable(const char* name) { return name && name[0] == '@' && data_name_valid(name + 1); }

Stream* sound_name_open(const char* name) { return sound_name_usable(name) ? sound_file_open(name) : nullptr; }

// ---- samples ----

struct CachedSamples {
  // Interning gives the entry a name that does not depend on the caller's buffer, which table
  // cells fill on the stack.
  const char* name;  // interned
  float* samples;
  int count;
};

ZentVector sample_cache = {nullptr, 0, 0, 0};

// The whole stream as samples; null when it holds no complete sample or
// more than the voices can reach.
float* samples_read(Stream* stream, int* count) {
  const size_t limit = size_t{SOUND_SAMPLES_MAX} * 2;
  size_t capacity = 65536, size = 0;
  unsigned char* bytes = static_cast<unsigned char*>(malloc(capacity));
  if (!bytes) return nullptr;
  for (;;) {
    if (size == capacity) {
      // At the limit of 2^23 bytes the buffer still doubles once, so that a file of exactly 2^22
      // samples can reach its end and be accepted, while a longer one is told by its extra
      // samples. A full buffer of 2^24 bytes ends the reading.
      if (capacity > limit) break;
      unsigned char* grown = static_cast<unsigned char*>(realloc(bytes, capacity * 2));
      if (!grown) {
        free(bytes);
        return nullptr;
      }
      bytes = grown;
      capacity *= 2;
    }
    int got = stream_read(stream, bytes + size, static_cast<int>(capacity - size));
    if (got <= 0) break;
    size += static_cast<size_t>(got);
  }
  // An odd byte at the end is dropped: 7 bytes give 3 samples.
  size_t n = size / 2;
  if (n == 0 || n > SOUND_SAMPLES_MAX) {
    free(bytes);
    return nullptr;
  }
  float* samples = static_cast<float*>(malloc(n * sizeof(float)));
  if (samples) {
    for (size_t i = 0; i < n; i++) {
      // Putting the bytes together low one first gives the same value on a machine of either byte
      // order. The bytes 00 80 become 0x8000, which is -32768 as a signed sample and -1.0 as a
      // float.
      int16_t v = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
      samples[i] = static_cast<float>(v) / 32768.0f;
    }
    *count = static_cast<int>(n);
  }
  free(bytes);
  return samples;
}

// ---- tables ----

SoundTable* table_cache = nullptr;

// The rpm keys of the rows or the load keys of the columns, each stored in
// every cell of its row or column; false when one is missing or not finite.
bool keys_read(Stream* stream, SoundTable* table, bool rows) {
  int count = rows ? table->rows : table->columns, across = rows ? table->columns : table->rows;
  for (int i = 0; i < count; i++) {
    float key = 0;
    if (stream_scanf(stream, " %f", &key) != 1 || !std::isfinite(key)) return false;
    for (int j = 0; j < across; j++) {
      // Cells lie row by row. With 3 columns, the key of row 1 goes to cells 3, 4 and 5, and the
      // key of column 1 to cells 1, 4, 7 and so on.
      SoundCell& cell = rows ? table->cells[i * table->columns + j] : table->cells[j * table->columns + i];
      (rows ? cell.row_key : cell.column_key) = key;
    }
  }
  return true;
}

// Also works on a table whose reading stopped halfway: cells not reached still have the null remap
// of the zeroed block, which free ignores.
void remaps_free(SoundTable* table) {
  for (int i = 0; i < table->rows * table->columns; i++) free(table->cells[i].remap);
}

// A cell's recording and remap list; false (after its message) when the
// table cannot be had.
bool cell_read(Stream* stream, SoundCell* cell, int row, int column) {
  float cycles = 0;
  char name[1024] = "";
  int read = stream_scanf(stream, " %f %1023s", &cycles, name);
  const float* samples = nullptr;
  int count = 0;
  if (read == 2 && std::isfinite(cycles)) samples = sound_samples_get(name, &count);
  if (!samples) {
    console_printf("(%d, %d) Error reading '%.512s'", row, column, name);
    return false;
  }
  // Fewer than one cycle would divide by zero in the synthesis.
  int whole = cycles >= 2147483647.0f ? 2147483647 : cycles >= 1 ? static_cast<int>(cycles) : 1;
  ZentVector remap;
  if (!zent_vector_init(&remap, sizeof(int))) remap.capacity = 0;
  for (;;) {
    int entry = 0;
    if (stream_scanf(stream, " %d", &entry) != 1) {
      zent_vector_free(&remap);
      console_printf("(%d, %d) Bad remap entry", row, column);
      return false;
    }
    if (entry == -1) break;
    // Brings each entry into 0..whole-1, so it can serve as a cycle number. With 4 cycles, 5
    // becomes 1 and -2 becomes 2; -1 cannot be used this way because it ends the list.
    entry %= whole;
    if (entry < 0) entry += whole;
    // Without a buffer the entries are still read up to the -1, which leaves the stream at the
    // start of the next cell.
    if (remap.items) zent_vector_append(&remap, &entry);
  }
  cell->samples = samples;
  cell->sample_count = count;
  cell->cycles = whole;
  if (remap.count > 0) {
    // The vector's buffer now belongs to the cell, so the vector is not freed on this path;
    // remaps_free releases it with the table.
    cell->remap = static_cast<int*>(remap.items);
    cell->remap_count = remap.count;
  } else {
    zent_vector_free(&remap);
  }
  return true;
}

// ---- ".braap" lines ----

// The next line, comment cut off; the rest of an overlong line is skipped.
bool braap_line(Stream* stream, char line[LINE_SIZE]) {
  if (!stream_gets(stream, line, LINE_SIZE)) return false;
  size_t n = strlen(line);
  // A full buffer without a newline means the line goes on. Its rest must be consumed here, or the
  // next call would take it for a line of its own.
  if (n == LINE_SIZE - 1 && line[n - 1] != '\n') {
    char rest[LINE_SIZE];
    while (stream_gets(stream, rest, LINE_SIZE)) {
      size_t m = strlen(rest);
      if (m > 0 && rest[m - 1] == '\n') break;
    }
  }
  char* hash = strchr(line, '#');
  if (hash) *hash = '\0';
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The text after a word that begins the line (after optional white space)
// and is followed by white space or the end; null when the line is another.
const char* word_rest(const char* line, const char* word) {
  while (is_blank(*line)) line++;
  size_t n = strlen(word);
  if (strncmp(line, word, n) != 0) return nullptr;
  // The word must end here, so that "bias" does not match a line beginning with "biased".
  if (line[n] != '\0' && !is_blank(line[n])) return nullptr;
  return line + n;
}

// Up to 100 finite numbers into the list; its count is how many were read.
void number_list_read(const char* text, float list[ENGINE_LIST_MAX], int* count) {
  *count = 0;
  // Reading through a memory stream keeps the position between numbers, so each scan goes on where
  // the last one stopped.
  Stream* numbers = stream_open_memory(text, strlen(text));
  if (!numbers) return;
  float v = 0;
  while (*count < ENGINE_LIST_MAX && stream_scanf(numbers, " %f", &v) == 1 && std::isfinite(v)) list[(*count)++] = v;
  stream_close(numbers);
}

// One number after a line's leading word, as the line's form asks.
bool line_number(const char* line, const char* format, float* value) {
  Stream* text = stream_open_memory(line, strlen(line));
  if (!text) return false;
  float v = 0;
  bool ok = stream_scanf(text, format, &v) == 1 && std::isfinite(v);
  stream_close(text);
  // The caller's field is written only on success, so a line of another form or a broken number
  // leaves the earlier value in place.
  if (ok) *value = v;
  return ok;
}

bool pipe_line(EngineProfile* profile, const char* line) {
  Stream* text = stream_open_memory(line, strlen(line));
  if (!text) return false;
  // Starting from the default pipe lets a short line keep the defaults for its missing fields:
  // "pipe 4" changes the length alone.
  EnginePipe pipe = FOUR_STROKE_PIPE;
  int read = stream_scanf(text, "pipe %f %f %f %d %d", &pipe.length, &pipe.spread, &pipe.gain, &pipe.first, &pipe.last);
  stream_close(text);
  // Needs at least one number; a bare "pipe" is refused here and then falls through the other
  // forms in engine_braap_read.
  if (read < 1) return false;
  // The line is taken, but a broken number leaves the taps alone.
  if (std::isfinite(pipe.length) && std::isfinite(pipe.spread) && std::isfinite(pipe.gain))
    engine_pipe_apply(profile, pipe);
  return true;
}

void table_line(EngineProfile* profile, const char* rest) {
  while (is_blank(*rest)) rest++;
  size_t n = strlen(rest);
  while (n > 0 && is_blank(rest[n - 1])) n--;
  // The name is copied without the white space around it, but blanks inside it stay, so file names
  // may contain spaces here, unlike the sample names in a table.
  char* name = static_cast<char*>(alloc_or_die(n + 1));
  memcpy(name, rest, n);
  name[n] = '\0';
  const SoundTable* table = sound_table_get(name);
  if (table) profile->table = table;
  else console_printf("Error reading '%.512s'", name);
  free(name);
}

}  // namespace

Stream* (*sound_file_open)(const char* name) = file_open_for_reading;

const float* sound_samples_get(const char* name, int* count) {
  if (!sound_name_usable(name)) return nullptr;
  if (sample_cache.items) {
    const CachedSamples* entries = static_cast<const CachedSamples*>(sample_cache.items);
    for (int i = 0; i < sample_cache.count; i++) {
      if (strcmp(entries[i].name, name) == 0) {
        *count = entries[i].count;
        return entries[i].samples;
      }
    }
  }
  Stream* stream = sound_file_open(name);
  if (!stream) return nullptr;
  int n = 0;
  float* samples = samples_read(stream, &n);
  stream_close(stream);
  if (!samples) return nullptr;
  if (!sample_cache.items) zent_vector_init(&sample_cache, sizeof(CachedSamples));
  CachedSamples entry = {string_intern(name), samples, n};
  // A cache that cannot grow leaves the entry out; the samples stay with the
  // cell that asked for them.
  if (sample_cache.items) zent_vector_append(&sample_cache, &entry);
  *count = n;
  return samples;
}

SoundTable* sound_table_read(Stream* stream, const char* name) {
  int rows = 0, columns = 0;
  if (stream_scanf(stream, "SOUNDTABLE %d %d", &rows, &columns) != 2) return nullptr;
  // The product is taken in 64 bits because two large int counts could overflow before the
  // comparison.
  if (rows < 1 || columns < 1 || static_cast<int64_t>(rows) * columns > SOUND_TABLE_CELLS_MAX) return nullptr;
  size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  size_t name_size = strlen(name) + 1;
  // Table, cells and name share one block, so a single free releases them; only the remap lists
  // are separate allocations.
  size_t size = sizeof(SoundTable) + cells * sizeof(SoundCell) + name_size;
  unsigned char* block = static_cast<unsigned char*>(alloc_or_die(size));
  // The zeros matter: sound_table_free may run after any failed cell and relies on unread cells
  // having null remaps.
  memset(block, 0, size);
  SoundTable* table = reinterpret_cast<SoundTable*>(block);
  table->cells = reinterpret_cast<SoundCell*>(block + sizeof(SoundTable));
  char* own_name = reinterpret_cast<char*>(block + sizeof(SoundTable) + cells * sizeof(SoundCell));
  memcpy(own_name, name, name_size);
  table->name = own_name;
  table->rows = rows;
  table->columns = columns;

  if (!keys_read(stream, table, true) || !keys_read(stream, table, false)) {
    sound_table_free(table);
    return nullptr;
  }
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < columns; c++) {
      if (!cell_read(stream, &table->cells[r * columns + c], r, c)) {
        sound_table_free(table);
        return nullptr;
      }
    }
  }
  return table;
}

void sound_table_free(SoundTable* table) {
  if (!table) return;
  remaps_free(table);
  free(table);
}

const SoundTable* sound_table_get(const char* name) {
  for (SoundTable* t = table_cache; t; t = t->next) {
    if (strcmp(t->name, name) == 0) return t;
  }
  Stream* stream = sound_name_open(name);
  // Failures are not remembered, so a name that could not be had is tried again at the next
  // request.
  if (!stream) return nullptr;
  SoundTable* table = sound_table_read(stream, name);
  stream_close(stream);
  if (!table) return nullptr;
  table->next = table_cache;
  table_cache = table;
  return table;
}

void sound_tables_free() {
  while (table_cache) {
    // The link is saved first because it lies inside the block about to be freed.
    SoundTable* next = table_cache->next;
    sound_table_free(table_cache);
    table_cache = next;
  }
}

void sound_caches_reset_for_test() {
  // Tables go first, since their cells point into the samples freed below. The entry names are
  // interned and are not freed here.
  sound_tables_free();
  CachedSamples* entries = static_cast<CachedSamples*>(sample_cache.items);
  for (int i = 0; i < sample_cache.count; i++) free(entries[i].samples);
  zent_vector_free(&sample_cache);
}

void engine_braap_read(EngineProfile* profile, Stream* stream) {
  char line[LINE_SIZE];
  while (braap_line(stream, line)) {
    const char* rest = nullptr;
    // The first form that accepts the line wins. A rejected line changes nothing and is offered to
    // the next form, and one that no form takes is skipped.
    if (pipe_line(profile, line)) continue;
    if (line_number(line, "minrpm %f", &profile->minrpm)) continue;
    if (line_number(line, "lowtorque %f", &profile->lowtorque)) continue;
    if (line_number(line, "hightorque %f", &profile->hightorque)) continue;
    if ((rest = word_rest(line, "bias"))) {
      // The list is replaced, not extended: a later "bias" line starts again at count 0, even when
      // it holds no number.
      number_list_read(rest, profile->bias, &profile->bias_count);
    } else if ((rest = word_rest(line, "scale"))) {
      number_list_read(rest, profile->scale, &profile->scale_count);
    } else if ((rest = word_rest(line, "soundtable"))) {
      table_line(profile, rest);
    }
  }
}

Stream* engine_class_sound_file(const char* engine_class) {
  static const char* const CLASSES[][2] = {
      {"50", "@default50.braap"},     {"125", "@default125.braap"},   {"250f", "@default250f.braap"},
      {"250", "@default250.braap"},   {"450f", "@default450f.braap"},
  };
  if (!engine_class) return nullptr;
  for (const auto& c : CLASSES) {
    if (strcmp(engine_class, c[0]) == 0) return sound_file_open(c[1]);
  }
  return nullptr;
}

Stream* engine_default_sound_file(const Rider* rider) { return engine_class_sound_file(rider_engine_class(rider)); }

Stream* engine_sound_file_find(const char* look_name, const char* engine_class) {
  if (sound_name_usable(look_name)) {
    size_t n = strlen(look_name);
    // sizeof counts the terminator, so there is room for the extension after the full name, the
    // longest case, when the name has no dot.
    char* name = static_cast<char*>(alloc_or_die(n + sizeof ".braap"));
    memcpy(name, look_name, n + 1);
    char* base = strrchr(name, '/');
    base = base ? base + 1 : name;
    char* end = strrchr(base, '.');
    if (!end) end = name + n;
    // For "@bikes/big-red-7.png" this tries "@bikes/big-red-7.braap", then "@bikes/big-red.braap",
    // then "@bikes/big.braap". Since base lies after the last "/", dashes in folder names are left
    // alone.
    for (;;) {
      memcpy(end, ".braap", sizeof ".braap");
      Stream* stream = sound_name_open(name);
      if (stream) {
        free(name);
        return stream;
      }
      char* dash = nullptr;
      // Searching only before end keeps the extension just written out of the search and moves end
      // left each round, so the loop must finish.
      for (char* p = base; p < end; p++) {
        if (*p == '-') dash = p;
      }
      if (!dash) break;
      end = dash;
    }
    free(name);
  }
  return engine_class_sound_file(engine_class);
}
