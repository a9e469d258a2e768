/*
 * Synthesises engine sounds and stages them as members of the sound archive. For each model,
 * table_stage has engine_recording render one loop per pair of speed and load, finds a common
 * gain, stores the samples as raw bytes and writes an index that names the files.
 * engine_sounds_step then writes the profiles, which refer to those indexes by name, so a model's
 * word ties the static tables together. Every recording gets its own seed and generator, so none
 * depends on the ones rendered before it.
 */
#include "tools/databuild/engine_sounds.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

const char SOUND_ARCHIVE[] = "sound.saf";

namespace {

const double TWO_PI = 6.283185307179586;

// The builder's own generator: the same numbers on every run.
struct Lcg {
  uint32_t state;
  double next() {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so only the top 24 are used;
    // dividing by 2^24 gives a value from 0 up to but not including 1.
    return static_cast<double>(state >> 8) / 16777216.0;
  }
};

// Values follow the field order of EngineVoiceModel. The key lists set the table's size: 450f has
// 5 speeds and 3 loads, so 15 recordings. REMAPS and BRAAPS look models up by word, so a renamed
// model must be renamed there too.
const EngineVoiceModel MODELS[] = {
    {"450f", 0, 1.3f, 168, 9, 510, 0.35f, 0.22f, 0.05f, {1400, 3500, 6000, 8500, 11500}, {0, 0.45f, 1}, 4501},
    {"250f", 0, 0.9f, 236, 6, 690, 0.3f, 0.2f, 0.06f, {1800, 5000, 8500, 11500, 14500}, {0, 0.5f, 1}, 2502},
    {"250", 1, 0.6f, 205, 7, 820, 0.55f, 0.28f, 0, {1500, 4500, 7500, 10500}, {0, 0.5f, 1}, 2503},
    {"125", 1, 0.45f, 290, 5, 1150, 0.6f, 0.3f, 0, {1800, 5500, 9500, 13000}, {0, 1}, 1254},
};

// Remap lists of some cells, by model, row and column: idling cycles played
// in a shuffled order, so that a slow engine does not tick like a clock.
struct Remap {
  const char* word;
  int row, column;
  const char* list;
};
const Remap REMAPS[] = {
    {"450f", 0, 0, "2 5 1 7 4 0 6 3"},
    {"450f", 0, 1, "1 1 4 6 2 7"},
    {"250f", 0, 0, "3 0 6 1 5 2 7 4"},
    {"250", 0, 0, "0 2 4 6 1 3 5 7 9"},
    {"125", 0, 0, "5 2 7 0"},
};

struct Braap {
  const char* engine_class;
  const char* table;  // the model word, or null for the built-in table
  const char* text;
};
const Braap BRAAPS[] = {
    {"450f", "450f",
     "# Velmora's 450 cc four-stroke\n"
     "minrpm 1400\nlowtorque -4\nhightorque 24\n"
     "pipe 4.6 0.85 -0.5 0 15\n"
     "bias 0 30 -20 12 -35 8\nscale 1 1.006 0.996 1.002\n"},
    {"250f", "250f",
     "# Velmora's 250 cc four-stroke\n"
     "minrpm 1800\nlowtorque -3\nhightorque 16\n"
     "pipe 3.9 0.7 -0.45 0 15\n"
     "bias 0 -25 40 -10\nscale 1 0.997 1.004\n"},
    {"250", "250",
     "# Velmora's 250 cc two-stroke\n"
     "minrpm 1500\nlowtorque -4\nhightorque 22\n"
     "pipe 2.1 0.35 -0.6 0 11\npipe 1.4 0.2 -0.15 12 15\n"
     "bias 0 60 -45 20 -80 35 -10\nscale 1 1.01 0.992\n"},
    {"125", "125",
     "# Velmora's 125 cc two-stroke\n"
     "minrpm 1800\nlowtorque -2.5\nhightorque 12\n"
     "pipe 1.8 0.3 -0.65 0 15\n"
     "bias 0 -50 70 -20\nscale 1 1.008 0.995 1.003\n"},
    {"50", nullptr,
     "# Velmora's 50 cc two-stroke: the built-in waveform through a short pipe\n"
     "minrpm 2000\nlowtorque -1\nhightorque 3.5\n"
     "pipe 1.2 0.25 -0.7 0 15\n"
     "bias 0 90 -60 30\nscale 1 1.012 0.99\n"},
};

// Six significant digits hide the error of widening a float: 0.45f prints as 0.45, and 11500 stays
// free of an exponent.
std::string number(float v) {
  char text[32];
  snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

std::string cell_name(const EngineVoiceModel& m, int row, int column) {
  return "sounds/" + std::string(m.word) + "/r" + std::to_string(row) + "c" + std::to_string(column) + ".raw";
}

const char* remap_of(const EngineVoiceModel& m, int row, int column) {
  for (const Remap& r : REMAPS) {
    // Compares the text of the words, since equal literals need not share an address.
    if (std::string(r.word) == m.word && r.row == row && r.column == column) return r.list;
  }
  return nullptr;
}

// The member keeps its plain name while the file is staged one folder deeper: sounds/450f.table is
// staged as sound/sounds/450f.table.
int stage(DataBuild* build, const std::string& name, const std::string& bytes) {
  std::string staged = "sound/" + name;
  if (!staged_write(build, staged, bytes)) return 0;
  archive_member_add(build, SOUND_ARCHIVE, name, staged);
  return 1;
}

// The table of a model with its recordings, scaled together so that the
// loudest recording peaks at 0.85 and the loads keep their loudness.
int table_stage(DataBuild* build, const EngineVoiceModel& m) {
  size_t rows = m.rpm_keys.size(), columns = m.load_keys.size();
  std::vector<std::vector<float>> cells;
  float peak = 0;
  for (size_t r = 0; r < rows; r++) {
    for (size_t c = 0; c < columns; c++) {
      // Each cell gets its own seed as long as a table has at most 17 columns. Row 1, column 2 of
      // 450f gives 4501 * 131 + 19 = 589650.
      unsigned seed = m.seed * 131u + static_cast<unsigned>(r * 17 + c);
      cells.push_back(engine_recording(m, m.rpm_keys[r], m.load_keys[c], ENGINE_RECORDING_CYCLES, seed));
      for (float s : cells.back()) peak = std::fmax(peak, std::fabs(s));
    }
  }
  // The gain needs the peak of all cells, so everything is rendered before anything is staged. An
  // entirely silent table keeps a gain of 1 instead of dividing by zero.
  float gain = peak > 0 ? 0.85f / peak : 1;
  std::string text = "SOUNDTABLE " + std::to_string(rows) + " " + std::to_string(columns) + "\n";
  for (size_t r = 0; r < rows; r++) text += (r ? " " : "") + number(m.rpm_keys[r]);
  text += "\n";
  for (size_t c = 0; c < columns; c++) text += (c ? " " : "") + number(m.load_keys[c]);
  text += "\n";
  for (size_t r = 0; r < rows; r++) {
    for (size_t c = 0; c < columns; c++) {
      std::string name = cell_name(m, static_cast<int>(r), static_cast<int>(c));
      if (!stage(build, name, engine_recording_bytes(cells[r * columns + c], gain))) return 0;
      const char* remap = remap_of(m, static_cast<int>(r), static_cast<int>(c));
      // A line holds the cycle count, the file, the optional remap list and a closing -1, such as
      // "8 @sounds/450f/r0c0.raw 2 5 1 7 4 0 6 3 -1". Lines run row by row, in the order of the
      // keys above.
      text += std::to_string(ENGINE_RECORDING_CYCLES) + " @" + name + " " + (remap ? std::string(remap) + " " : "") +
              "-1\n";
    }
  }
  return stage(build, "sounds/" + std::string(m.word) + ".table", text);
}

}  // namespace

// Needs a positive rpm and cycle count, since both the period and the mean divide by values
// derived from them.
std::vector<float> engine_recording(const EngineVoiceModel& m, float rpm, float load, int cycles, unsigned seed) {
  const double rate = ENGINE_RECORDING_RATE;
  double firing_hz = rpm / (m.two_stroke ? 60.0 : 120.0);
  // Rounded to whole samples so that the cycles fill the loop exactly. 450f at 1400 rpm fires
  // 11.67 times a second, which gives 1890 samples a cycle and 15120 in all.
  int period = static_cast<int>(std::lround(rate / firing_hz));
  int total = period * cycles;
  std::vector<double> out(static_cast<size_t>(total), 0.0);
  Lcg random = {seed};
  double pulse = m.pulse_ms * 0.001, body = m.body_ms * 0.001;
  // Each firing rings on into the next ones; the recording wraps round so
  // that its last cycle leads seamlessly into its first.
  int reach = std::min(total, static_cast<int>(rate * (6 * body + 8 * pulse)) + 1);
  for (int k = 0; k < cycles; k++) {
    // The order of the draws is part of the result: an added or moved call to next() changes every
    // later sample. Nearly closed throttle already takes one more draw per cycle, for the pop.
    double spread = random.next() - 0.5;
    double strength = (0.3 + 0.7 * load) * (1 + 0.14 * spread);
    // Closed throttle: a lean charge now and then fires late and hard.
    bool pop = load < 0.1 && random.next() > 0.72;
    if (pop) strength *= 1.7;
    // A lightly loaded two-stroke skips and fires every other cycle.
    if (m.two_stroke && load < 0.1 && k % 2 == 1) strength *= 0.35;
    int start = k * period + static_cast<int>(std::lround(spread * 0.01 * period));
    double phase = random.next() * 0.6;
    double grain = 0, grain_level = m.rough * (0.4 + 0.6 * load + (pop ? 0.8 : 0));
    // For 450f the reach is 0.0644 s, or 1421 samples. At 11500 rpm a cycle lasts 230, so one
    // firing sounds on into the next six.
    for (int i = 0; i < reach; i++) {
      double x = i / rate;
      // Rises from 0 to exactly 1 at x = pulse and then dies away, so strength alone sets the
      // pulse's height.
      double p = x / pulse * std::exp(1 - x / pulse);
      double ring = std::exp(-x / body) * std::sin(TWO_PI * m.body_hz * x + phase);
      double bark = std::exp(-x / (0.35 * body)) * std::sin(TWO_PI * m.bark_hz * x + 2 * phase);
      // Noise through a one-pole low pass, fading with the burn.
      grain += 0.35 * ((random.next() - 0.5) - grain);
      double rough = grain * std::exp(-x / (2.5 * pulse + 0.002));
      double v = strength * (p + 0.8 * ring + m.bark * bark) + grain_level * 4 * rough;
      // The first firing can start before sample 0, by up to 9 samples at a period of 1890. The
      // remainder is then negative, and adding total brings it back into the loop.
      int at = ((start + i) % total + total) % total;
      out[static_cast<size_t>(at)] += v;
    }
    // The valve train's tick half-way through a four-stroke's cycle.
    if (m.tick > 0) {
      int tick_at = k * period + period / 2;
      // 2 ms is 44 samples; with a decay time of 0.3 ms the tick has practically died out by then.
      for (int i = 0; i < static_cast<int>(rate * 0.002); i++) {
        double x = i / rate;
        double v = m.tick * std::exp(-x / 0.0003) * std::sin(TWO_PI * 3100 * x);
        out[static_cast<size_t>((tick_at + i) % total)] += v;
      }
    }
  }
  // No offset: the synthesis feeds its output back through the pipe.
  double mean = 0;
  // Taken over the whole loop once all firings are summed, so the peak that table_stage measures
  // already excludes the offset.
  for (double v : out) mean += v;
  mean /= total;
  std::vector<float> samples(out.size());
  for (size_t i = 0; i < out.size(); i++) samples[i] = static_cast<float>(out[i] - mean);
  return samples;
}

std::string engine_recording_bytes(const std::vector<float>& samples, float gain) {
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  for (float s : samples) {
    // A sample of 1.0 at gain 1 gives 32768, one more than a signed 16-bit value holds, so the
    // clamp must come before the narrowing cast.
    long v = std::lround(static_cast<double>(s) * gain * 32768);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
    // Low byte first whatever the host's byte order: -2 is 0xFFFE and is stored as FE FF.
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

int engine_sounds_step(DataBuild* build) {
  for (const EngineVoiceModel& m : MODELS) {
    if (!table_stage(build, m)) return build_fail("sound", m.word);
  }
  for (const Braap& b : BRAAPS) {
    std::string text = b.text;
    // Each profile text ends in a line feed, so this setting lands on a line of its own. The table
    // must be the word of a model staged above.
    if (b.table) text += "soundtable @sounds/" + std::string(b.table) + ".table\n";
    if (!stage(build, "default" + std::string(b.engine_class) + ".braap", text)) return build_fail("sound", b.engine_class);
  }
  return 1;
}
