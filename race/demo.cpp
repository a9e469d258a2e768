#include "race/demo.h"

Demo demo;

// Stand-ins: no recording, no playback.
void demo_write_open() {}
void demo_write_block(int) {}
void demo_write_close() {}
int demo_read_open() {
  demo.rider_count = 0;
  return 0;
}
void demo_read_blocks() {}
void demo_read_close() { demo.reading = 0; }
