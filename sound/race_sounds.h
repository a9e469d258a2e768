// The engine sounds of one frame of the race: how loud each rider is heard,
// from what the frame shows, and the synthesis of every rider that has a
// sound. The frame loop calls race_sounds_synth once per frame after the
// frame was presented, when there is audio.
#pragma once

#include "race/race_state.h"

struct Rider;
struct ZentAudio;

// What the frame loop knows of the frame for its sounds.
struct RaceSoundState {
  int paused;
  int editor;          // the view is the track editor
  int menu_up;
  int watching_local;  // the watched slot is the local rider's
  int watched_slot;
  float volume;       // the "volume" setting, 0..10: the watched rider
  float comp_volume;  // the "comp_volume" setting, 0..10: everyone else
};

// The loudness of the frame: 0 paused or in the editor; 1 with no menu up; a
// menu over the local rider silences the race, over anyone else leaves a
// quarter; all times volume / 10.
float race_sound_gain(const RaceSoundState* state);
// The loudness of one slot's rider: 0 for a ghosted rider, even watched;
// others than the watched one also times comp_volume / 10.
float race_sound_volume(const RaceSoundState* state, int slot, int ghosted);
// engine_sound_synth for every slot that holds a rider and has a sound,
// then zent_audio_update. ghosted may be null (nobody is).
void race_sounds_synth(const RaceSoundState* state, Rider* const riders[RACE_SLOTS], int (*ghosted)(int slot),
                       ZentAudio* audio);
