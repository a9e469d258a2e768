// The running order of the race, and its end: once every rider is done the
// cut-track penalties are applied, the final order is fixed and
// "results.txt" is written to the home folder.
//
// A rider's place comes from its gates passed and the tick of its last gate
// (more gates first, then the earlier tick, then the lower slot). A timed
// race fixes its halfway lap at half time and, once its time has run out,
// the laps the leader must complete: the lap in which the time ran out plus
// the extra laps.
#pragma once

// After every accepted gate crossing, every restart and lap restart, and
// on-line every 512 ticks. Does nothing once the results are final.
void race_classify();
// The comparison of two ClassEntry records, for heap_sort.
int compare_classification(const void* a, const void* b);
// The mean ticks the classified riders needed from gate start to gate end
// (a later-lap span is measured in every lap a rider completed); 7680 (one
// minute) when nobody contributes.
int expected_span_ticks(int start, int end);
// The completed laps of a count of gates passed; 0 on a track without timing.
int laps_of_gates(int gates);
// The best of a rider's completed laps from the second on (the first starts
// behind the gate): the smallest time that is not 0, a tie keeping the
// earlier lap; 0 with fewer than two laps.
struct Rider;
int rider_best_lap(const Rider* rider, int laps);
// Writes "results.txt" from the final table through a temporary file; the
// old file stays when anything fails. 1 on success.
int results_write();
// The ticks a rider's cut gates cost it, as the final order adds them; 0
// for a rider who missed none.
long long race_cut_penalty(const Rider* rider);
// The best lap of each slot's rider found by the final classification, 0
// for none.
extern int final_best_lap[160];
