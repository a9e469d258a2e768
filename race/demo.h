// The demo recorder and player. Stand-in until demos land: nothing is
// recorded and no demo opens; the record holds what the race reads.
#pragma once

enum { DEMO_RIDERS_MAX = 160 };

struct DemoRider {
  const char* bike;
  const char* body_texture;
  const char* bike_texture;
  const char* wheels_texture;
  const char* head_texture;
  char number[4];
  const char* name;
  int slot;  // -1 until a race places the rider
};

struct Demo {
  const char* play_path;    // the demo to play; null for the default or the ghost
  int reading;              // a demo is open for playback
  const char* track_name;   // the demo's track folder, interned
  int rider_count;
  DemoRider riders[DEMO_RIDERS_MAX];
};

extern Demo demo;

void demo_write_open();
void demo_write_block(int force);
void demo_write_close();
// 1 when the demo to play opened and its header was read.
int demo_read_open();
void demo_read_blocks();
// Closes the demo being played (the ghost in a time trial).
void demo_read_close();
