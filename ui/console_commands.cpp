/*
 * Implements the console's commands as small handlers with one shared signature, reached through
 * the table at the end. console_command_match tests a line against one table entry, and what it
 * returns is the argument text a handler receives. Handlers parse that text, then change settings
 * or state that other modules own. They return 1 once the line is dealt with, even when it only
 * earned a usage or error message; the handlers that need a watched rider return 0 when there is
 * none.
 */
#include "ui/console_commands.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "core/run_options.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"
#include "net/client.h"
#include "physics/rider.h"
#include "race/demo.h"
#include "race/race_restart.h"
#include "race/track_cameras.h"
#include "render/cameras.h"
#include "sound/engine_profile.h"
#include "sound/engine_synth.h"
#include "ui/bike_setup.h"
#include "ui/console.h"
#include "ui/console_keys.h"
#include "ui/hud.h"
#include "ui/overlay.h"
#include "ui/settings.h"
#include "ui/trackinfo.h"

namespace {

constexpr float PI = 3.14159265358979f;
enum { NAME_LIMIT = 1024, SETUP_LINE = 1024 };
// Arrays rather than pointers, so that sizeof gives the length with the terminator: 9 here and 8
// for DEMO_EXTENSION. The length checks and copies below depend on it.
const char SETUPS[] = "@setups/";
const char DEMO_EXTENSION[] = ".vldemo";

// The cast matters because isspace is undefined for negative values, which a plain char above 127
// can be.
bool blank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

const char* blanks_skip(const char* p) {
  while (*p && blank(*p)) p++;
  return p;
}

// Returns 1 so that a handler can end with this call. The negation leaves exactly 0 or 1 in the
// flag, whatever nonzero value it held before.
int toggle(int* flag, const char* name) {
  *flag = !*flag;
  console_printf("%.60s %s", name, *flag ? "ON" : "OFF");
  return 1;
}

int usage(const char* word) {
  console_printf("Usage: %s <number>", word);
  return 1;
}

// Null both for a slot outside the race and for a slot without a rider. Callers that go on to
// index an array by watched_slot rely on this test having passed.
Rider* watched_rider() {
  int slot = app_state.watched_slot;
  return slot >= 0 && slot < RACE_SLOTS ? race_state.riders[slot] : nullptr;
}

// A name given as the rest of the line, blanks cut at both ends, into out
// (NAME_LIMIT bytes); 0 after the message when it is no usable file name or
// too long for the folder.
int setup_name(const char* arguments, char* out) {
  const char* p = blanks_skip(arguments);
  // Only the end is trimmed from here on, so blanks inside a name survive: " my setup  " becomes
  // "my setup".
  size_t n = strlen(p);
  while (n > 0 && blank(p[n - 1])) n--;
  // "@setups/" + name + ".tmp" must fit: a cut name could name another file.
  if (sizeof SETUPS - 1 + n + 4 + 1 > NAME_LIMIT) {
    console_print("Filename too long");
    return 0;
  }
  // The check above allows at most 1024 - 8 - 4 - 1 = 1011 bytes, so the copy and its terminator
  // stay inside out.
  memcpy(out, p, n);
  out[n] = '\0';
  if (!file_name_plain(out)) {
    console_print(CONSOLE_FILE_NAME_REFUSED);
    return 0;
  }
  return 1;
}

int savetrackinfo(const char*, const char*) {
  trackinfo_write();
  return 1;
}

int renderstats(const char*, const char*) {
  run_options.show_render_stats = 1;
  render_maxima_reset();
  return 1;
}

int togglespy(const char*, const char*) { return toggle(&spy, "Spy mode"); }

int togglegraph(const char*, const char*) {
  // The race step samples the trace while the HUD shows its graphs.
  toggle(&show_telemetry, "Suspension graph");
  // Copied after the toggle, so that sampling and display switch together.
  suspension_trace.on = show_telemetry;
  return 1;
}

int bbopt(const char* arguments, const char*) {
  int value;
  if (!console_int_read(arguments, &value, nullptr)) return usage("bbopt");
  billboard_optimize_lookahead = value;
  console_printf("Billboard optimization window is now %d", value);
  return 1;
}

// Starts from the engine class's default pipe and not from the current one. "pipe" without numbers
// therefore restores the defaults, and "pipe" with one number changes the length while undoing
// whatever an earlier command set for the other four values.
int pipe_tune(const char* arguments, const char*) {
  Rider* rider = watched_rider();
  if (!rider) return 0;
  const char* engine_class = rider_engine_class(rider);
  // A rider without an engine class must not reach strcmp; it gets the two-stroke defaults.
  bool four_stroke = engine_class && (strcmp(engine_class, "250f") == 0 || strcmp(engine_class, "450f") == 0);
  EnginePipe pipe = four_stroke ? FOUR_STROKE_PIPE : TWO_STROKE_PIPE;
  // As "%f %f %f %d %d" reads: the first value that is missing ends the
  // reading, and it and every later one keep their defaults.
  const char* p = arguments;
  if (console_float_read(p, &pipe.length, &p) && console_float_read(p, &pipe.spread, &p) &&
      console_float_read(p, &pipe.gain, &p) && console_int_read(p, &pipe.first, &p))
    console_int_read(p, &pipe.last, &p);
  // watched_rider has already proved the slot in range, so it can index the synths here. Only the
  // watched rider's engine profile is changed.
  engine_pipe_taps(&engine_synths[app_state.watched_slot].profile, pipe.length, pipe.spread, pipe.gain, pipe.first,
                   pipe.last);
  console_print("Pipe updated");
  return 1;
}

// Takes the first word alone as the name, unlike the setup commands, which take the rest of the
// line.
int namedemo(const char* arguments, const char*) {
  if (race_state.time_trial || !demo.write) {
    console_print("Not currently recording a demo");
    return 1;
  }
  const char* word = blanks_skip(arguments);
  size_t n = 0;
  while (word[n] && !blank(word[n])) n++;
  // Room for the extension is reserved even when the word already ends in it. The longest word is
  // 1016 bytes, and 1016 + 7 + 1 just fills the buffer.
  if (n + sizeof DEMO_EXTENSION > NAME_LIMIT) {
    console_print("Name too long");
    return 1;
  }
  char name[NAME_LIMIT];
  memcpy(name, word, n);
  name[n] = '\0';
  if (!file_name_plain(name)) {
    console_print(CONSOLE_FILE_NAME_REFUSED);
    return 1;
  }
  size_t e = sizeof DEMO_EXTENSION - 1;
  // The length test comes first so that name + n - e cannot point before the array. "run" becomes
  // "run.vldemo" and "run.vldemo" stays, but the comparison is case-sensitive, so "run.VLDEMO"
  // gets the extension added. Copying e + 1 bytes brings the terminator along.
  if (n < e || strcmp(name + n - e, DEMO_EXTENSION) != 0) memcpy(name + n, DEMO_EXTENSION, e + 1);
  demo_set_save_name(name);
  console_print("Demo name updated");
  return 1;
}

int camangle(const char* arguments, const char*) {
  if (!watched_rider()) return 0;
  float yaw, pitch;
  const char* p = arguments;
  if (!console_float_read(p, &yaw, &p) || !console_float_read(p, &pitch, &p)) {
    console_print("Usage: camangle <yaw> <pitch>");
    return 1;
  }
  // The command takes degrees and the camera holds radians: 90 becomes about 1.571.
  free_camera.yaw = yaw * (PI / 180);
  free_camera.pitch = pitch * (PI / 180);
  // With the rates cleared, turning from before the command is not carried over into the new
  // angle.
  free_camera.yaw_rate = 0;
  free_camera.pitch_rate = 0;
  console_print("Camera aimed");
  return 1;
}

int fov(const char* arguments, const char*) {
  float degrees;
  // The number read here only proves that the argument starts as one. The slider is given the text
  // itself and can still refuse it, which also ends in the usage message.
  if (!console_float_read(arguments, &degrees, nullptr) || !widget_slider_set_text(&fov_slider, arguments)) {
    console_print("Usage: fov <degrees>");
    return 1;
  }
  console_print("fov set");
  return 1;
}

// Printing empties the histogram, so each report covers only what was counted since the one
// before.
int fpshist(const char*, const char*) {
  char line[256];
  int length = 0;
  for (int k = 0; k < FRAME_HISTOGRAM_BUCKETS; k++) {
    // The labels halve from bucket to bucket: 128, 64, 32 and so on.
    length += snprintf(line + length, sizeof line - length, "%d=%d ", 128 >> k, frame_timing.histogram[k]);
    frame_timing.histogram[k] = 0;
  }
  console_print(line);
  return 1;
}

int forcereload(const char*, const char*) {
  // Only raises a request; nothing is reloaded during the command itself.
  track_reload_requested = 1;
  console_print("Track will be reloaded on next restart");
  return 1;
}

// Feeds the file line by line into the current setup. Nothing is reset first, and lines that do
// not split into a key and a value are skipped.
int readsetup(const char* arguments, const char*) {
  char name[NAME_LIMIT], path[NAME_LIMIT + 16];
  if (!setup_name(arguments, name)) return 1;
  snprintf(path, sizeof path, "%s%s", SETUPS, name);
  if (Stream* stream = stream_open(path, "rb")) {
    char line[SETUP_LINE];
    char* value;
    while (stream_gets(stream, line, sizeof line))
      if (setting_line_split(line, &value)) bike_setup_read_key(line, value);
    stream_close(stream);
    console_print("Setup updated");
  } else {
    console_print("Error reading setup");
  }
  net_client.info_changed = 1;
  int slot = app_state.watched_slot;
  // Only a locally controlled rider takes the setup at once. watched_rider is asked first because
  // it guards both uses of slot as an index.
  if (watched_rider() && race_state.kinds[slot] == RIDER_LOCAL) bike_setup_apply(race_state.riders[slot]);
  return 1;
}

// The setup goes to "<name>.tmp" and replaces the old file only once all of
// it was written: a full disk or a crash never leaves half a setup.
int writesetup(const char* arguments, const char*) {
  char name[NAME_LIMIT], path[NAME_LIMIT + 16], temporary[NAME_LIMIT + 32];
  if (!setup_name(arguments, name)) return 1;
  snprintf(path, sizeof path, "%s%s", SETUPS, name);
  // setup_name has already left room for the suffix, so neither path is cut short.
  snprintf(temporary, sizeof temporary, "%s.tmp", path);
  int ok = 0;
  if (Stream* stream = stream_open(temporary, "wb")) {
    // Buffered data may fail to reach the disk only at the flush, so its result counts before the
    // old file is given up.
    ok = bike_setup_write(stream) && stream_flush(stream) == 0;
    // Closed before the replacement, since some platforms refuse to rename a file that is still
    // open.
    stream_close(stream);
    ok = ok && file_replace(temporary, path);
    // Covers a failed write as well as a failed replacement: the partial file goes and the old
    // setup remains.
    if (!ok) file_remove(temporary);
  }
  console_print(ok ? "Setup written" : "Error writing setup");
  return 1;
}

int addkey(const char*, const char*) {
  console_print(camera_key_add() ? "Keyframe added" : "Can't add keyframe");
  return 1;
}

int deletekey(const char*, const char*) {
  camera_key_delete();
  console_print("Keyframe deleted");
  return 1;
}

int clearkeys(const char*, const char*) {
  camera_keys_clear();
  console_print("Keyframes cleared");
  return 1;
}

int listkeys(const char*, const char*) {
  const CameraKey* keys = static_cast<const CameraKey*>(camera_keys.items);
  for (int i = 0; i < camera_keys.count; i++) {
    const CameraKey& k = keys[i];
    // Key times are stored as race ticks. Dividing by a double keeps the fraction of a second that
    // integer division would drop.
    console_printf("pos = { %.2f, %.2f, %.2f }, rot = { %.2f, %.2f, %.2f, %.2f }, time = %.2f", k.position[0],
                   k.position[1], k.position[2], k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3],
                   k.tick / double(TICKS_PER_SECOND));
  }
  return 1;
}

int togglekeycam(const char*, const char*) { return toggle(&keycam_mode, "Keycam mode"); }
int togglefps(const char*, const char*) { return toggle(&draw_fps, "FPS display"); }
int toggletime(const char*, const char*) { return toggle(&draw_time, "Time display"); }
int toggleping(const char*, const char*) { return toggle(&draw_ping, "Ping display"); }

int sendfile(const char*, const char* line) {
  // The whole line is passed on, because file_send_start steps over the command word itself.
  file_send_start(line);
  return 1;
}

// Tries the pattern at every start position, ignoring case: "ACK" is found in "track1" at the
// third character. The test of t[i] stops a comparison at the end of the text.
bool contains_folded(const char* text, const char* pattern) {
  size_t m = strlen(pattern);
  for (const char* t = text; *t; t++) {
    size_t i = 0;
    while (i < m && t[i] && tolower(static_cast<unsigned char>(t[i])) == tolower(static_cast<unsigned char>(pattern[i])))
      i++;
    if (i == m) return true;
  }
  return m == 0;
}

// The filter is compared with the same description that gets printed, and without one every entry
// is listed. The loop ends at the first index that has no description.
int listfiles(const char* arguments, const char*) {
  const char* pattern = blanks_skip(arguments);
  char text[NAME_LIMIT];
  file_index_build();
  for (int i = 0; file_index_describe(i, text, sizeof text); i++)
    if (!*pattern || contains_folded(text, pattern)) console_print(text);
  return 1;
}

int messagelines(const char* arguments, const char*) {
  int value;
  if (!console_int_read(arguments, &value, nullptr)) return usage("messagelines");
  // The HUD shows at most the lines the ring holds.
  message_lines = value < 0 ? 0 : value > CONSOLE_MESSAGE_LINES_MAX ? CONSOLE_MESSAGE_LINES_MAX : value;
  // Reports the limited value rather than the typed one, so -3 is answered with 0.
  console_printf("Maximum showing messages is now %d", message_lines);
  return 1;
}

int demobackups(const char* arguments, const char*) {
  int value;
  if (!console_int_read(arguments, &value, nullptr)) return usage("demobackups");
  demo_backups = value;
  console_printf("Now keeping %d demo backups", value);
  return 1;
}

int mapscale(const char* arguments, const char*) {
  float value;
  if (!console_float_read(arguments, &value, nullptr)) return usage("mapscale");
  // Held between 0.125 and 8: 0.05 becomes 0.125 and 20 becomes 8.
  map_scale = value < 0.125f ? 0.125f : value > 8 ? 8 : value;
  console_printf("Map scale set to %f", map_scale);
  return 1;
}

}  // namespace

// Order matters for prefix entries, which also accept longer words: "fov90" runs fov with "90". A
// new command whose name begins with an existing prefix word has to stand before that entry.
const ConsoleCommand CONSOLE_COMMANDS[] = {
    {"savetrackinfo", CONSOLE_EXACT, savetrackinfo},
    {"renderstats", CONSOLE_EXACT, renderstats},
    {"togglespy", CONSOLE_EXACT, togglespy},
    {"togglegraph", CONSOLE_EXACT, togglegraph},
    {"bbopt", CONSOLE_PREFIX, bbopt},
    {"pipe", CONSOLE_PREFIX, pipe_tune},
    {"namedemo", CONSOLE_PREFIX, namedemo},
    {"camangle", CONSOLE_PREFIX, camangle},
    {"fov", CONSOLE_PREFIX, fov},
    {"fpshist", CONSOLE_PREFIX, fpshist},
    {"forcereload", CONSOLE_EXACT, forcereload},
    {"readsetup", CONSOLE_PREFIX, readsetup},
    {"writesetup", CONSOLE_PREFIX, writesetup},
    {"addkey", CONSOLE_EXACT, addkey},
    {"deletekey", CONSOLE_EXACT, deletekey},
    {"rmkey", CONSOLE_EXACT, deletekey},
    {"clearkeys", CONSOLE_EXACT, clearkeys},
    {"listkeys", CONSOLE_EXACT, listkeys},
    {"togglekeycam", CONSOLE_EXACT, togglekeycam},
    {"togglefps", CONSOLE_EXACT, togglefps},
    {"toggletime", CONSOLE_EXACT, toggletime},
    {"toggleping", CONSOLE_EXACT, toggleping},
    {"sendfile", CONSOLE_WORD, sendfile},
    {"listfiles", CONSOLE_WORD, listfiles},
    {"messagelines", CONSOLE_WORD, messagelines},
    {"demobackups", CONSOLE_WORD, demobackups},
    {"mapscale", CONSOLE_WORD, mapscale},
};

const int CONSOLE_COMMAND_COUNT = int(sizeof CONSOLE_COMMANDS / sizeof CONSOLE_COMMANDS[0]);

// Compares case-sensitively, and only the word rule passes over leading blanks. The result points
// into text, so it lives no longer than the line does.
const char* console_command_match(const ConsoleCommand* command, const char* text) {
  size_t n = strlen(command->word);
  switch (command->match) {
    case CONSOLE_EXACT:
      // Nothing may follow the word, not even a blank, so the arguments are always the empty end
      // of the text.
      return strcmp(text, command->word) == 0 ? text + n : nullptr;
    case CONSOLE_PREFIX:
      return strncmp(text, command->word, n) == 0 ? text + n : nullptr;
    default: {
      const char* p = blanks_skip(text);
      if (strncmp(p, command->word, n) != 0) return nullptr;
      // The word must end here: "listfiles abc" yields " abc" with its blank, while "listfilesx"
      // does not match.
      return p[n] == '\0' || blank(p[n]) ? p + n : nullptr;
    }
  }
}
