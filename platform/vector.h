// The layer's growable array. Its owner gives it a block for 16 elements;
// zent_vector_append doubles the block when full.
#pragma once

struct ZentVector {
  void* items;
  int capacity;
  int count;
  int element_size;
};

// Sets the vector up with room for 16 elements; 0 when memory runs out.
int zent_vector_init(ZentVector* vector, int element_size);
void zent_vector_free(ZentVector* vector);
// Appends a copy of the element (all zero when element is null); 0 when the
// block cannot grow, leaving the vector as it was.
int zent_vector_append(ZentVector* vector, const void* element);
