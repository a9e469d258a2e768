// Fuzzes the lines file reader: a lines file from a modder or a damaged home
// folder, read into a store of 3 first-lap and 2 normal-lap rows. Whatever
// it holds, the store keeps only lines the game could have written, and the
// prune and the best lap of one cost type run over them without fault.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "files/stream.h"
#include "robots/line_plan.h"
#include "robots/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  line_store_make(3, 2);
  Stream* in = stream_open_memory(data, size);
  if (!in) return 0;
  robot_lines_load_stream(in);
  stream_close(in);
  long samples = 0;
  for (int k = 0; k < line_store_rows * LINE_SLOTS; k++) {
    const LineSlot& s = line_store[k];
    if (!s.samples) continue;
    if (s.count < 1 || s.count > LINE_MAX_SAMPLES || s.tests < 0 || s.fails < 0 || s.sum_end < 0 || s.sum_mid < 0 ||
        s.tests > 65535 || s.fails > 65535 || s.sum_end > 100000000 || s.mid_ticks < 0 || s.end_ticks < 0)
      abort();
    for (int i = 0; i < s.count; i++) {
      const LineSample& p = s.samples[i];
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !(std::fabs(p.speed) <= 1000) ||
          !(std::fabs(p.lean) <= 3.2f))
        abort();
    }
    samples += s.count;
  }
  // The prune compares every step with every step: keep it to small stores.
  if (samples < 4000) robot_lines_prune();
  if (samples > 0) robot_lines_optimise(line_plan, (int)(size % 4));
  line_store_free();
  return 0;
}
