// SDL reports keys by USB usage; the game codes keys as PC keyboard set-1
// scan codes (0..0x1FF, 0x100 added for keys sent with the extended prefix),
// so bindings stored by key name mean the same key on every machine.
#pragma once

// The set-1 code of an SDL scancode, or 0 for a key the PC keyboard lacks.
int zent_scancode_from_sdl(int sdl_scancode);
// The first SDL scancode that gives the set-1 code, or 0 (SDL_SCANCODE_UNKNOWN).
int zent_scancode_to_sdl(int scan_code);
