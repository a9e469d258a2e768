// What the race asks of the folders above it: the loading screen, the
// player's choice of bike and looks, the bike setup, the track editor, and
// the settings' choice of track and of the ground's texture method.
// The game fills the slots with their real operations at start-up; tests
// put recorders in them. An empty slot does nothing (or gives nothing).
#pragma once

struct Rider;
struct Terrain;

// What the race builds the local rider from: the number, the name, the bike
// model and the texture names of the four looks (null for "default").
struct RiderChoice {
  const char* number;
  const char* name;
  const char* bike;
  const char* body_texture;
  const char* head_texture;
  const char* bike_texture;
  const char* wheels_texture;
};

struct RaceHooks {
  // Shows the text on the loading screen while a window is open.
  void (*loading_screen)(const char* text);
  // The player's bike, looks, number and name as the settings hold them.
  RiderChoice (*player_choice)();
  // Puts the player's bike setup into the local rider.
  void (*setup_apply)(Rider* rider);
  // With "--editor": the editor takes the loaded ground, and lets it go
  // before the track is freed.
  void (*editor_track_load)(Terrain* terrain);
  void (*editor_track_free)();
  // The folder of the track the settings chose, for a restart off-line and
  // without a demo.
  const char* (*track_folder_selected)();
  // The ground's texture method (GROUND_TEXTURE_*) for a track load, from
  // the "Terrain Rendering Method" setting; an empty slot gives the direct
  // method, the setting's default.
  int (*ground_method)();
};

extern RaceHooks race_hooks;

// The loading screen's slot when it is filled.
void race_loading_screen(const char* text);
