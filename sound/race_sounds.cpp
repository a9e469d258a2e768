/*
 * Each slot's loudness is built in two steps, a gain for the whole frame and then the slot's own
 * factor, just before its engine is synthesised; the platform update runs once, after the loop.
 */
#include "sound/race_sounds.h"

#include "platform/audio.h"
#include "sound/engine_synth.h"

float race_sound_gain(const RaceSoundState* state) {
  float g = 1;
  if (state->paused || state->editor) g = 0;
  else if (state->menu_up) g = state->watching_local ? 0.0f : 0.25f;
  // The 0..10 setting becomes 0..1: a menu over another rider at volume 8 gives 0.25 x 8 x 0.1 =
  // 0.2.
  return g * state->volume * 0.1f;
}

float race_sound_volume(const RaceSoundState* state, int slot, int ghosted) {
  if (ghosted) return 0;
  float g = race_sound_gain(state);
  return slot == state->watched_slot ? g : g * state->comp_volume * 0.1f;
}

void race_sounds_synth(const RaceSoundState* state, Rider* const riders[RACE_SLOTS], int (*ghosted)(int slot),
                       ZentAudio* audio) {
  for (int slot = 0; slot < RACE_SLOTS; slot++) {
    EngineSynth* synth = &engine_synths[slot];
    if (!riders[slot] || !synth->stream) continue;
    float v = race_sound_volume(state, slot, ghosted ? ghosted(slot) : 0);
    engine_sound_synth(riders[slot], synth, v);
  }
  zent_audio_update(audio);
}
