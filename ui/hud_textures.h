// The textures of the riding HUD and the title screen, loaded once at the
// OpenGL start ("!@tach.png", "!@shifter.png", "!@pitboard.png",
// "!@title.png"); 0 for one that did not load.
#pragma once

struct HudTextures {
  unsigned tach = 0;
  unsigned shifter = 0;
  unsigned pitboard = 0;
  unsigned title = 0;
};

inline HudTextures hud_textures;
