/*
 * Holds the fixed tables of robot riders and temperaments and the lookups that tie them together.
 * A roster entry names its temperament by string, robot_personality_name picks that string or the
 * practice override, robot_set_personality turns it into an index kept in the rider, and
 * personality_get turns the index back into a table row. The link between the tables is therefore
 * spelling: a roster name that matches no temperament still compiles and only shows up as a log
 * line and the fallback at run time. Nothing here allocates or changes the tables, so the pointers
 * handed out stay good for the whole run.
 */
#include "robots/roster.h"

#include <cstring>

#include "physics/rider.h"
#include "platform/log.h"
#include "robots/robot_env.h"

// The values stand in the order name, mode_near, mode_far, gap, react_min, react_max. The row
// order matters as much as the values, since code below uses fixed positions: 0 is skipped by the
// name search, 1 is the fallback and 4 is the practice temperament. A new row put in the middle
// would shift those silently. "dowlen" goes from mode 2 to mode 1 beyond a 10 second lead and
// "orsk" from 1 to 0, while "vosk" and "tester" have the same mode on both sides, so their gap of
// 1 second does not alter the mode.
const Personality PERSONALITIES[PERSONALITY_COUNT] = {
    {"empty", 0, 0, 0.0f, 0.0f, 0.0f},   {"vosk", 0, 0, 1.0f, 0.2f, 0.4f},   {"dowlen", 2, 1, 10.0f, 0.2f, 0.4f},
    {"orsk", 1, 0, 10.0f, 0.0f, 0.1f},   {"tester", 3, 3, 1.0f, 0.2f, 0.4f},
};

// Numbers 20 to 39 ride 125 two-strokes, 40 to 99 250 four-strokes; the
// 80s and 90s all wear complete alternate looks.
const RosterEntry ROBOT_ROSTER[ROBOT_ROSTER_SIZE] = {
    {"20", "dowlen", "kx125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"21", "dowlen", "kx125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"22", "dowlen", "kx125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"23", "dowlen", "kx125", "@rider_body-alt1.png", nullptr, "@kx125-alt1.png", "@wheels-alt1.png"},
    {"24", "dowlen", "kx125", "@rider_body-alt1.png", nullptr, nullptr, nullptr},
    {"25", "dowlen", "yz125", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"26", "dowlen", "yz125", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"27", "dowlen", "yz125", "@rider_body-alt1.png", "@rider_head-alt2.png", "@yz125-alt1.png", "@wheels-alt1.png"},
    {"28", "dowlen", "yz125", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"29", "dowlen", "yz125", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"30", "dowlen", "cr125", "@rider_body-alt3.png", nullptr, nullptr, nullptr},
    {"31", "dowlen", "cr125", "@rider_body-alt1.png", "@rider_head-alt1.png", "@cr125-alt1.png", "@wheels-alt1.png"},
    {"32", "dowlen", "cr125", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"33", "dowlen", "cr125", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"34", "dowlen", "cr125", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"35", "dowlen", "rm125", "@rider_body-alt1.png", nullptr, "@rm125-alt1.png", "@wheels-alt1.png"},
    {"36", "dowlen", "rm125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"37", "dowlen", "rm125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"38", "dowlen", "rm125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"39", "dowlen", "rm125", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"40", "vosk", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"41", "vosk", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"42", "vosk", "crf250", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"43", "vosk", "crf250", nullptr, nullptr, nullptr, nullptr},
    {"44", "vosk", "crf250", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"45", "vosk", "kx250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"46", "vosk", "kx250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"47", "vosk", "kx250f", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"48", "vosk", "kx250f", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"49", "vosk", "kx250f", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"50", "vosk", "rmz250", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"51", "vosk", "rmz250", nullptr, nullptr, nullptr, nullptr},
    {"52", "vosk", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"53", "vosk", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"54", "vosk", "yz250f", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"55", "vosk", "yz250f", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"56", "vosk", "yz250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"57", "vosk", "yz250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"58", "vosk", "yz250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"59", "vosk", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    {"60", "dowlen", "crf250", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"61", "dowlen", "crf250", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"62", "dowlen", "crf250", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"63", "dowlen", "crf250", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"64", "dowlen", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"65", "dowlen", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"66", "dowlen", "kx250f", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"67", "dowlen", "kx250f", nullptr, nullptr, nullptr, nullptr},
    {"68", "dowlen", "kx250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"69", "dowlen", "kx250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"70", "dowlen", "rmz250", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"71", "dowlen", "rmz250", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"72", "dowlen", "rmz250", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"73", "dowlen", "rmz250", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"74", "dowlen", "rmz250", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"75", "dowlen", "yz250f", nullptr, nullptr, nullptr, nullptr},
    {"76", "dowlen", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"77", "dowlen", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"78", "dowlen", "yz250f", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"79", "dowlen", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    {"80", "orsk", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"81", "orsk", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@crf250-alt2.png", "@wheels-alt2.png"},
    {"82", "orsk", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"83", "orsk", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@crf250-alt2.png", "@wheels-alt2.png"},
    {"84", "orsk", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"85", "orsk", "kx250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@kx250f-alt1.png", "@wheels-alt1.png"},
    {"86", "orsk", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
    {"87", "orsk", "kx250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@kx250f-alt1.png", "@wheels-alt1.png"},
    {"88", "orsk", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
    {"89", "orsk", "kx250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@kx250f-alt1.png", "@wheels-alt1.png"},
    {"90", "orsk", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"91", "orsk", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@yz250f-alt2.png", "@wheels-alt2.png"},
    {"92", "orsk", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"93", "orsk", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@yz250f-alt2.png", "@wheels-alt2.png"},
    {"94", "orsk", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"95", "orsk", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png", "@wheels-alt1.png"},
    {"96", "orsk", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
    {"97", "orsk", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png", "@wheels-alt1.png"},
    {"98", "orsk", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
    {"99", "orsk", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png", "@wheels-alt1.png"},
};

// Both bounds are tested before the address is formed, so a bad index never reaches the table.
// Entry 0 is plate 20 and entry 79 is plate 99; -1, the answer of a failed roster_find_number,
// comes back as null here, so the two calls can be chained with one null check at the end.
const RosterEntry* roster_entry(int i) { return i >= 0 && i < ROBOT_ROSTER_SIZE ? &ROBOT_ROSTER[i] : nullptr; }

// Compares plates as text from the front of the table, not as numbers: "57" gives 37, while "057"
// or "57 " gives -1. The plates run from 20 to 99 without a gap or a repeat, so the index found
// equals the plate minus 20, but the search does not rely on that and keeps working if the rows
// are reordered.
int roster_find_number(const char* number) {
  // strcmp must not be given a null pointer, so a missing plate is answered as not found before
  // the loop.
  if (!number) return -1;
  for (int i = 0; i < ROBOT_ROSTER_SIZE; i++)
    if (strcmp(ROBOT_ROSTER[i].number, number) == 0) return i;
  return -1;
}

// Unlike roster_entry, this never answers null, so a caller can read the row without a check. An
// index of -3 gives row 0, "empty", and 7 gives row 4, "tester".
const Personality* personality_get(int i) {
  if (i < 0) i = 0;
  // The last valid index is one less than the count, so 5 already has to be pulled back to 4.
  if (i >= PERSONALITY_COUNT) i = PERSONALITY_COUNT - 1;
  return &PERSONALITIES[i];
}

// Only picks a name and changes no rider; the result is meant to be passed on to
// robot_set_personality. The string belongs to the fixed tables, so the caller must not free it.
const char* robot_personality_name(const RosterEntry* entry) {
  // A null entry also gives "tester", even with practice off, and this test keeps the line below
  // from reading through a null pointer. Index 4 must stay the "tester" row of PERSONALITIES.
  if (robot_practice() || !entry) return PERSONALITIES[4].name;
  return entry->personality;
}

// Stores the table index rather than the name or a pointer, which is what personality_get takes
// back. The rider must not be null, as it is written on every path; the name may be. After the
// call the index is always within 1 to 4, so a rider set up here never holds the "empty" row.
void robot_set_personality(Rider* rider, const char* name) {
  // Starting at 1 keeps row 0 out of the search, so asking for "empty" ends in the fallback like
  // an unknown name.
  for (int i = 1; i < PERSONALITY_COUNT; i++) {
    // The null test comes first because strcmp may not see a null name; with one, no row matches
    // and the loop runs out.
    if (name && strcmp(name, PERSONALITIES[i].name) == 0) {
      rider->robot.personality = i;
      // Leaving here matters, since the lines after the loop would log a failure and overwrite the
      // index with 1.
      return;
    }
  }
  zent_log("auto pilot personality '%s' not found\n", name ? name : "(null)");
  rider->robot.personality = 1;
}
