#include "sound/engine_synth.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/main_loop.h"
#include "files/stream.h"
#include "files/util.h"
#include "gfx/listener.h"
#include "physics/engine.h"
#include "physics/rider.h"
#include "platform/audio.h"
#include "sound/sound_files.h"

EngineSynth engine_synths[RACE_SLOTS];

namespace {

const int RING_MASK = ENGINE_RING - 1;
const int32_t CYCLE = 1 << 24;
const float SAMPLE_LIMIT = 16;  // before the conversion to 8 bits
const float MAX_CYCLE_HZ = 44100;  // at most one firing cycle starts per sample
const int PIPE_RUN = 512;  // samples whose pipe is summed at once, at most

// v clamped into low..high, with a value that is not a number taken as low.
float clampf(float v, float low, float high) {
  if (!(v >= low)) return low;
  return v > high ? high : v;
}

// A ring sample within -16..16; one that is not a number is silence.
float sample_clamp(float s) {
  if (s > SAMPLE_LIMIT) return SAMPLE_LIMIT;
  if (s < -SAMPLE_LIMIT) return -SAMPLE_LIMIT;
  return s == s ? s : 0;
}

int clampi(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// The cycle-phase step per sample of a firing rate.
int32_t phase_step(float hz) { return static_cast<int32_t>(lrintf(hz / ENGINE_SOUND_RATE * static_cast<float>(CYCLE))); }

// The interpolation fraction of v between two keys: 1 without two distinct
// keys to interpolate between.
float key_fraction(float v, float low, float high, bool same_entry) {
  if (same_entry || !(high > low)) return 1;
  return clampf((v - low) / (high - low), 0, 1);
}

// Points a voice at one recorded cycle of a cell for the firing cycle that
// starts now.
void voice_start(EngineVoice* voice, const SoundCell* cell, float weight, int32_t cycle_count, float hz) {
  int32_t l = cycle_count;
  if (cell->remap) l = cell->remap[l % cell->remap_count];
  double per_cycle = static_cast<double>(cell->sample_count) / cell->cycles;
  double start = std::floor(per_cycle * (l % cell->cycles));
  if (start > cell->sample_count - 1) start = cell->sample_count - 1;
  double step = std::floor(static_cast<double>(hz) / ENGINE_SOUND_RATE * per_cycle * 1024);
  if (!(step >= 0)) step = 0;
  if (step > 4294967295.0) step = 4294967295.0;
  voice->samples = cell->samples;
  voice->sample_count = cell->sample_count;
  voice->weight = weight;
  voice->phase = static_cast<uint32_t>(start) * 1024u;
  voice->step = static_cast<uint32_t>(step);
}

// The start of a firing cycle at sample k of a block of n, whose engine speed
// runs from last_rpm to rpm. Answers the new cycle-phase step.
int32_t cycle_start(EngineSynth* synth, int k, int n, float rpm, float load) {
  const EngineProfile& p = synth->profile;
  const SoundTable* table = p.table;
  int32_t c = synth->cycle_count;
  float along = static_cast<float>(k) / static_cast<float>(n);
  float d = p.scale[c % p.scale_count] * (p.bias[c % p.bias_count] + synth->last_rpm + along * (rpm - synth->last_rpm));
  if (!(d >= p.minrpm)) d = p.minrpm;

  int rows = table->rows, columns = table->columns;
  int i = 0;
  while (i < rows && !(table->cells[i * columns].row_key > d)) i++;
  int f = clampi(i - 1, 0, rows - 1), g = clampi(i, 0, rows - 1);
  int j = 0;
  while (j < columns && !(table->cells[j].column_key > load)) j++;
  int ci = clampi(j - 1, 0, columns - 1), cj = clampi(j, 0, columns - 1);

  synth->cycle_count = c == INT32_MAX ? 0 : c + 1;
  float hz = d * p.cycles_per_revolution / 60;
  synth->cycle_hz = clampf(hz, 5, MAX_CYCLE_HZ);

  float u = key_fraction(d, table->cells[f * columns].row_key, table->cells[g * columns].row_key, f == g);
  float t = key_fraction(load, table->cells[ci].column_key, table->cells[cj].column_key, ci == cj);
  const SoundCell* cells = table->cells;
  voice_start(&synth->voices[0], &cells[f * columns + ci], (1 - u) * (1 - t), synth->cycle_count, synth->cycle_hz);
  voice_start(&synth->voices[1], &cells[g * columns + ci], u * (1 - t), synth->cycle_count, synth->cycle_hz);
  voice_start(&synth->voices[2], &cells[f * columns + cj], t * (1 - u), synth->cycle_count, synth->cycle_hz);
  voice_start(&synth->voices[3], &cells[g * columns + cj], u * t, synth->cycle_count, synth->cycle_hz);
  return phase_step(synth->cycle_hz);
}

void synth_reset(EngineSynth* synth) {
  if (!synth->ring) synth->ring = static_cast<float*>(alloc_or_die(sizeof(float) * ENGINE_RING));
  memset(synth->ring, 0, sizeof(float) * ENGINE_RING);
  synth->cycle_hz = 10;
  synth->gain = 1;
  synth->last_rpm = 1000;
  synth->write_pos = ENGINE_SOUND_START;
  synth->cycle_phase = 0;
  synth->cycle_count = 0;
}

void stream_close(EngineSynth* synth) {
  if (synth->stream) zent_sound_free(synth->stream);
  synth->stream = nullptr;
}

void stream_open(EngineSynth* synth) {
  stream_close(synth);
  if (!main_loop.audio) return;
  unsigned char silence[ENGINE_RING];
  memset(silence, 128, sizeof silence);
  synth->stream = zent_sound_create(main_loop.audio, ENGINE_RING, silence, 0);
  if (!synth->stream) return;
  zent_sound_set_loop(synth->stream, 1);
  zent_sound_set_volume(synth->stream, 0);
  zent_sound_play(synth->stream);
}

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void engine_sound_setup_class(EngineSynth* synth, const char* engine_class, const char* look_name) {
  stream_open(synth);
  synth_reset(synth);
  synth->profile = *engine_profile_for_class(engine_class);
  Stream* file = engine_sound_file_find(look_name, engine_class);
  if (file) {
    // A ".braap" without "pipe" lines has no pipe at all.
    engine_pipe_taps(&synth->profile, 1.0f, 1.0f, 0.0f, 0, ENGINE_PIPE_TAPS - 1);
    engine_braap_read(&synth->profile, file);
    stream_close(file);
  }
  if (synth->profile.scale_count == 0) {
    synth->profile.scale[0] = 1;
    synth->profile.scale_count = 1;
  }
  if (synth->profile.bias_count == 0) {
    synth->profile.bias[0] = 0;
    synth->profile.bias_count = 1;
  }
  const SoundCell* first = &synth->profile.table->cells[0];
  for (EngineVoice& v : synth->voices) v = EngineVoice{first->samples, first->sample_count, 0, 0, 0};
}

void engine_sound_setup(EngineSynth* synth, const Rider* rider, const char* name) {
  engine_sound_setup_class(synth, rider_engine_class(rider), name ? name : rider_bike_texture_name(rider));
}

unsigned char engine_sound_byte(float s) {
  return static_cast<unsigned char>(clampi(static_cast<int>(lrintf(sample_clamp(s) * 127 + 127)), 0, 255));
}

float engine_sound_load(const EngineProfile* profile, float torque) {
  float low = profile->lowtorque, high = profile->hightorque;
  if (!(high != low)) return torque >= high ? 1.0f : 0.0f;
  return clampf((torque - low) / (high - low), 0, 1);
}

void engine_sound_generate(EngineSynth* synth, int n, float rpm, float torque) {
  if (!std::isfinite(rpm)) rpm = 0;
  float load = engine_sound_load(&synth->profile, torque);
  int32_t a = phase_step(synth->cycle_hz);
  float* ring = synth->ring;
  int w = synth->write_pos & RING_MASK;

  // The pipe of a run of samples no longer than its shortest tap reads only
  // samples written before the run, so it is summed a tap at a time over
  // the whole run, in the same order as sample by sample. A tap of delay 0
  // reads the sample it is about to replace, 32768 samples old.
  int active[ENGINE_PIPE_TAPS], taps = 0, run_limit = PIPE_RUN;
  for (int t = 0; t < ENGINE_PIPE_TAPS; t++) {
    if (synth->profile.tap_gains[t] == 0) continue;
    active[taps++] = t;
    int delay = ENGINE_RING - synth->profile.tap_offsets[t];
    if (delay == 0) delay = ENGINE_RING;
    if (delay < run_limit) run_limit = delay;
  }
  float pipe[PIPE_RUN];
  for (int k = 0; k < n;) {
    int run = n - k < run_limit ? n - k : run_limit;
    for (int i = 0; i < run; i++) pipe[i] = 0;
    for (int t = 0; t < taps; t++) {
      float g = synth->profile.tap_gains[active[t]];
      int from = (w + synth->profile.tap_offsets[active[t]]) & RING_MASK;
      int first = ENGINE_RING - from < run ? ENGINE_RING - from : run;
      for (int i = 0; i < first; i++) pipe[i] += g * ring[from + i];
      for (int i = first; i < run; i++) pipe[i] += g * ring[i - first];
    }
    for (int i = 0; i < run; i++, k++) {
      float s = pipe[i];
      for (EngineVoice& v : synth->voices) {
        uint32_t at = v.phase >> 10;
        // A cycle a sample longer than its recording reads the last sample again.
        if (at >= static_cast<uint32_t>(v.sample_count)) at = static_cast<uint32_t>(v.sample_count - 1);
        s += v.weight * v.samples[at];
        v.phase += v.step;
      }
      ring[w] = sample_clamp(s);
      synth->cycle_phase += a;
      if (synth->cycle_phase >= CYCLE) {
        a = cycle_start(synth, k, n, rpm, load);
        synth->cycle_phase -= CYCLE;
      }
      w = (w + 1) & RING_MASK;
    }
  }
  synth->write_pos = w;
  synth->last_rpm = rpm;
}

EnginePlacement engine_sound_place(const EngineSoundSource* source, const SoundListener* listener, float volume,
                                   float gain) {
  float to[3];
  for (int i = 0; i < 3; i++) to[i] = listener->position[i] - source->position[i];
  float d2 = dot(to, to);
  if (std::isnan(d2)) d2 = INFINITY;  // a rider with broken numbers is not heard
  float d = sqrtf(d2);
  float f = 1, pan = 0;
  if (d2 >= 1.0f / 1024) {
    float e[3] = {to[0] / d, to[1] / d, to[2] / d};
    float a = 1 - dot(source->velocity, e) / SPEED_OF_SOUND;
    float b = 1 - dot(listener->velocity, e) / SPEED_OF_SOUND;
    // A source approaching faster than about 7/8 of the speed of sound
    // drops to an eighth of the pitch.
    f = 8 * a >= b ? b / a : 0.125f;
    if (!std::isfinite(a) || !std::isfinite(b)) f = 1;
    float right[3] = {listener->rotation[0], listener->rotation[3], listener->rotation[6]};
    pan = -dot(e, right) * 32767;
  }
  if (!std::isfinite(f)) f = 1;
  if (!std::isfinite(pan)) pan = 0;
  float distance_gain = 1 + (d - 1) / 48;
  if (!(distance_gain >= 1)) distance_gain = 1;
  EnginePlacement out;
  out.rate = static_cast<int>(clampf(ENGINE_SOUND_RATE * f, 100, 1000000));
  out.volume = static_cast<int>(clampf(volume * gain * 32767 / distance_gain, 0, 32767));
  out.pan = static_cast<int>(clampf(pan, -32767, 32767));
  return out;
}

void engine_sound_render(EngineSynth* synth, const EngineSoundSource* source, const SoundListener* listener,
                         float volume) {
  ZentSound* stream = synth->stream;
  if (!stream) return;
  int n = (zent_sound_position(stream) + ENGINE_SOUND_LEAD - synth->write_pos) % ENGINE_RING;
  if (n < 0) n += ENGINE_RING;
  if (n > ENGINE_SOUND_BLOCK_MAX) n = ENGINE_SOUND_BLOCK_MAX;
  if (n > 0) {
    int start = synth->write_pos;
    engine_sound_generate(synth, n, source->rpm, source->torque);
    unsigned char bytes[ENGINE_SOUND_BLOCK_MAX];
    for (int k = 0; k < n; k++) bytes[k] = engine_sound_byte(synth->ring[(start + k) & RING_MASK]);
    zent_sound_write(stream, n, bytes, start);
  }
  EnginePlacement place = engine_sound_place(source, listener, volume, synth->gain);
  zent_sound_set_rate(stream, place.rate);
  zent_sound_set_volume(stream, place.volume);
  zent_sound_set_pan(stream, place.pan);
}

void engine_sound_synth(const Rider* rider, EngineSynth* synth, float volume) {
  if (!synth->stream) return;
  EngineSoundSource source;
  source.rpm = rider_engine_rpm(rider);
  source.torque = rider_engine_torque(rider);
  dBodyID frame = rider_frame_body(rider);
  const dReal* p = dBodyGetPosition(frame);
  const dReal* v = dBodyGetLinearVel(frame);
  for (int i = 0; i < 3; i++) {
    source.position[i] = static_cast<float>(p[i]);
    source.velocity[i] = static_cast<float>(v[i]);
  }
  engine_sound_render(synth, &source, &sound_listener, volume);
}

void engine_sound_free(EngineSynth* synth) {
  stream_close(synth);
  free(synth->ring);
  synth->ring = nullptr;
}

void engine_sounds_free() {
  for (EngineSynth& synth : engine_synths) engine_sound_free(&synth);
}
