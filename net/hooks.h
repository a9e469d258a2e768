// What the network client asks of the race, the replay, the settings and
// the menus, as one table of function pointers. The game fills it with the
// real operations at start-up (app/net_hooks.h); tests and the fuzz target put recorders
// and fast stubs in the same slots, so the client runs without a track, a
// window or a physics world.
#pragma once

#include <cstdint>

struct Rider;

// The player's bike, looks, number and name as the settings hold them;
// a look that is not set is "".
struct NetPlayerInfo {
  const char* bike;
  const char* body;
  const char* bike_look;
  const char* wheels;
  const char* head;
  const char* number;
  const char* name;
};

struct NetHooks {
  // Rebuilds the race with net_client.lineup, the server's duration and
  // laps, recording as the "record" setting says.
  void (*race_restart)();
  // The loaded track's 20-byte digest, or null when no track is loaded.
  const uint8_t* (*loaded_digest)();
  // The discovered track folder whose name equals name exactly, or null.
  const char* (*track_find)(const char* name);
  // Empties every slot's state history.
  void (*history_clear)();
  void (*history_add)(int slot, const uint8_t* frame, int tick);
  void (*frame_pack)(Rider* rider, uint8_t* frame);
  // 1 while a demo is being recorded; the chat block for it.
  int (*demo_recording)();
  void (*demo_text)(const char* text, int length, int tick);
  void (*race_classify)();
  // The ghosting rule's window W and slow factor F.
  void (*ghost_rules_set)(float window, float factor);
  float (*ghost_window)();
  float (*ghost_factor)();
  // The timing fields of a rider.
  int (*gates_passed)(const Rider* rider);
  int (*gate_time)(const Rider* rider, int k);
  void (*gate_time_set)(Rider* rider, int k, int tick);
  void (*gates_truncate)(Rider* rider, int k);
  void (*player_info)(NetPlayerInfo* info);
  // 1 while the current menu edits the player (the paged chooser or Bike
  // Setup): the new client info waits until it closes.
  int (*player_menu_open)();
  // The Arcade Physics setting.
  int (*arcade_setting)();
  // 0 when the stock collision shapes failed their check at start-up.
  int (*stock_shapes_ok)();
};

extern NetHooks net_hooks;
