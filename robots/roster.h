// The robot riders' roster and their personalities. Stand-in until the
// robots land: the table and the personality by name, nothing more.
#pragma once

struct Rider;

enum { ROBOT_ROSTER_SIZE = 80 };

struct RosterEntry {
  const char* number;
  const char* personality;
  const char* bike;
  const char* body_texture;  // null: the bike's own look
  const char* head_texture;
  const char* bike_texture;
  const char* wheels_texture;
};

extern const RosterEntry ROBOT_ROSTER[ROBOT_ROSTER_SIZE];

// Sets the rider's personality by name; an unknown name gives "vosk".
void robot_set_personality(Rider* rider, const char* name);
