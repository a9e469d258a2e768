// Building a race and tearing it down.
//
// race_restart, in order: the series result, the roster shuffled from the
// clock, the racing lines saved and emptied, every bike freed, the clock and
// rules set, the track chosen (from the demo, the server or the settings)
// and loaded when it changed, the lines of the robots' skill read, then one
// rider for each lineup slot placed behind the start gates and lifted clear
// of the ground; then the demo recording, the particles, the asset purge,
// the start gates up, the classification and the watched slot.
#pragma once

// lineup: RACE_SLOTS LineupCodes, or null for a time trial. duration in
// ticks (0 for laps only); laps; robot_skill a RobotSkill. 1 when a race
// stands; 0 when no track could be loaded (then nobody rides).
int race_restart(const int* lineup, int play_demo, int record_demo, int duration, int laps, int robot_skill);
// The time-trial player back on the run-up to the finish line, the ghost
// and its demo dropped.
void lap_restart();
// Every bike freed (with its engine sound), the demo being read closed with
// its riders forgotten, the demo written closed, the track freed: the end of
// the game's race.
void race_free_all();

// Puts a rider at (x, z) facing angle, on the ground's grid point under it,
// lifted in steps of 0.25 ft until no part of it touches the ground.
struct Rider;
void rider_lift_place(Rider* rider, float x, float z, float angle);
// The riders of every slot freed, logging "Deallocating bikes" around it.
void race_riders_free();
// The folder of the track list that a demo's track names, or null (with a
// log line) when the game has no such track.
const char* race_demo_track(const char* folder);
// Asks the next race_restart to load the track again even when unchanged.
extern int track_reload_requested;
