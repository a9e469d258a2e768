// Fuzzes the ".shp" reader: the input is the file's text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "files/stream.h"
#include "physics/shape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  bytes.push_back(0);  // fmemopen wants room for at least one byte
  Stream s = {};
  s.file = fmemopen(bytes.data(), size ? size : 1, "rb");
  if (!s.file) return 0;
  s.limit = int64_t(size);
  s.pushback = -1;
  Shape* shape = shape_read(&s, "@fuzz.shp");
  if (shape) {
    // Every sphere the reader lets through is usable by the contact passes.
    volatile float sum = shape->bounding_radius;
    for (int i = 0; i < shape->sphere_count; i++) sum = sum + shape->spheres[i].radius + shape->spheres[i].spring;
    (void)sum;
    free(shape);
  }
  fclose(s.file);
  return 0;
}
