// The running order of the race. Stand-in until the classification lands:
// it only builds and sorts the running table.
#pragma once

// More gates first, then the earlier tick of the last gate, then the lower
// slot (ClassEntry elements).
int compare_classification(const void* a, const void* b);
// Rebuilds race_state.class_table from the occupied slots.
void race_classify();
