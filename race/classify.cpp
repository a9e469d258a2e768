#include "race/classify.h"

#include "files/util.h"
#include "physics/rider.h"
#include "race/race_state.h"

int compare_classification(const void* a, const void* b) {
  const ClassEntry* x = (const ClassEntry*)a;
  const ClassEntry* y = (const ClassEntry*)b;
  if (x->gates_passed != y->gates_passed) return x->gates_passed > y->gates_passed ? -1 : 1;
  if (x->last_gate_tick != y->last_gate_tick) return x->last_gate_tick < y->last_gate_tick ? -1 : 1;
  return x->slot < y->slot ? -1 : x->slot > y->slot;
}

// Stand-in: the running table only; no laps fixed, no final order.
void race_classify() {
  int count = 0;
  for (int s = 0; s < RACE_SLOTS; s++) {
    const Rider* r = race_state.riders[s];
    if (!r) continue;
    int g = rider_gates_passed(r);
    race_state.class_table[count++] = {s, g, g > 0 ? rider_gate_time(r, g - 1) : 0};
  }
  race_state.class_count = count;
  heap_sort(race_state.class_table, count, sizeof(ClassEntry), compare_classification);
}
