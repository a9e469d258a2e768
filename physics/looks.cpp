#include "physics/looks.h"

#include <cstring>

#include "physics/rider.h"

void rider_looks_load(Rider* rider, const BikeModel* model, const char* number, const char* body_texture,
                      const char* head_texture, const char* bike_texture, const char* wheels_texture) {
  (void)model;
  (void)body_texture;
  (void)head_texture;
  (void)bike_texture;
  (void)wheels_texture;
  size_t length = number ? strnlen(number, 7) : 0;
  if (length) memcpy(rider->number, number, length);
  rider->number[length] = 0;
}

void rider_looks_free(Rider* rider) { (void)rider; }
