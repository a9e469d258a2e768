// Settings kept in "config" that are plain values rather than menu widgets.
#pragma once

// The most console lines the HUD shows at once ("message_lines" in config,
// changed by the console command "messagelines").
extern int message_lines;

// The size of the window at start ("xres", "yres"; "--width", "--height").
extern int xres;
extern int yres;
