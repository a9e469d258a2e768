/*
 * Keeps fixed-size elements in one contiguous block that doubles when full. Init allocates the
 * block and records the element size, which append multiplies by the count to find the next slot;
 * free returns the block and zeroes the counts.
 */
#include "platform/vector.h"

#include <cstdlib>
#include <cstring>

int zent_vector_init(ZentVector* vector, int element_size) {
  vector->items = malloc(static_cast<size_t>(element_size) * 16);
  vector->capacity = vector->items ? 16 : 0;
  vector->count = 0;
  vector->element_size = element_size;
  return vector->items ? 1 : 0;
}

void zent_vector_free(ZentVector* vector) {
  free(vector->items);
  vector->items = nullptr;
  vector->capacity = 0;
  vector->count = 0;
}

int zent_vector_append(ZentVector* vector, const void* element) {
  size_t size = static_cast<size_t>(vector->element_size);
  if (vector->count == vector->capacity) {
    int capacity = vector->capacity ? vector->capacity * 2 : 16;
    // The result is held apart so a failed growth keeps the old block; 16 full slots ask for 32.
    void* grown = realloc(vector->items, static_cast<size_t>(capacity) * size);
    if (!grown) return 0;
    vector->items = grown;
    vector->capacity = capacity;
  }
  unsigned char* slot = static_cast<unsigned char*>(vector->items) + static_cast<size_t>(vector->count) * size;
  if (element) memcpy(slot, element, size);
  else memset(slot, 0, size);
  vector->count++;
  return 1;
}
