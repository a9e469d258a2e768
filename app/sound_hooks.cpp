/*
 * Connects the frame loop's sound and capture slots to the engine synthesizers, the screenshot and
 * video writers and the audio recording. The adapters supply what the slots don't pass: the
 * synthesizer of a rider's slot, the view size or the open audio.
 */
#include "app/sound_hooks.h"

#include "app/capture.h"
#include "app/loop_hooks.h"
#include "core/app_state.h"
#include "core/main_loop.h"
#include "sound/engine_synth.h"
#include "sound/sound_files.h"

namespace {

bool slot_valid(int slot) { return slot >= 0 && slot < RACE_SLOTS; }

void synth_slot(Rider* rider, int slot, float volume) {
  if (rider && slot_valid(slot)) engine_sound_synth(rider, &engine_synths[slot], volume);
}

int stream_present(int slot) { return slot_valid(slot) && engine_synths[slot].stream != nullptr; }

void streams_clear() {
  // Forgets the streams without closing them.
  for (EngineSynth& synth : engine_synths) synth.stream = nullptr;
}

void frame_video() {
  // The video stream starts with the first frame written, and once only.
  if (!capture.video_started) {
    video_stream_start();
    capture.video_started = 1;
  }
  video_frame_write(app_state.view_width, app_state.view_height);
}

void frame_screenshots() { screenshots_take(app_state.view_width, app_state.view_height); }

void tick_audio() {
  // Without an open audio device nothing is recorded.
  if (main_loop.audio) audio_record_tick(main_loop.audio, main_loop.audio_record);
}

}  // namespace

void sound_hooks_fill(LoopHooks* hooks) {
  hooks->engine_sound_synth = synth_slot;
  hooks->engine_stream_present = stream_present;
  hooks->engine_streams_clear = streams_clear;
  hooks->sound_tables_free = sound_tables_free;
  hooks->screenshot_take = screenshot_request;
  hooks->screenshots_save = frame_screenshots;
  hooks->video_frame_write = frame_video;
  hooks->audio_record_tick = tick_audio;
}
