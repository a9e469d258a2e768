// The loading screens of the race: the text on the title backdrop, drawn only
// while the game's window can begin a frame (never without a window).
#pragma once

void loading_screen(const char* text);
