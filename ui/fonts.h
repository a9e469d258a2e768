// The text drawing with the bitmap fonts (assets/font_images.h): "@font.png"
// becomes the GL texture of all text, and the digit fonts are loaded beside
// it for painting rider numbers into plates.
//
// Text is drawn with font_main as glyph quads one unit high at the current
// origin, through gui_sink; the caller sizes it by scaling. Texts may carry
// ANSI colour escapes (ESC "[" parameters and a final byte "@".."~"): "0"
// back to the caller's colour, "1" and "22" bold on and off, 30..37 the
// palette's foreground colours and 40..47 its background colours. Measuring
// and drawing skip every escape.
#pragma once

#include "assets/font_images.h"

extern Font font_main;

// The three fonts, once the GL context exists: the main font's pixels become
// its texture; the digit fonts keep their pixels.
void fonts_load();

// How one drawing call colours its glyphs.
enum TextFlags : unsigned {
  TEXT_PALETTE_INDEX = 0x0F,  // palette colour; 8..15 the bright half
  TEXT_BOLD = 0x08,           // the caller's colour raised by 0.25, or the bright palette half
  TEXT_CALLER_COLOUR = 0x10,  // the caller's colour instead of the palette
  TEXT_BACKGROUND = 0x20,     // escapes colour from the codes 40..47 instead of 30..37
  TEXT_NO_ESCAPES = 0x40,     // escapes are skipped without being interpreted
};

// The sixteen escape colours (r, g, b); alpha is always the caller's.
extern const float TEXT_PALETTE[16][3];

// Draws the text with font_main at the current origin: the first line's
// glyphs fill y 0..1 from x 0, each further line one unit lower; carriage
// return goes back to x 0, tab to the next stop of 8 spaces. Nothing is
// drawn for an empty or all-blank text or without the font's texture.
// Leaves blending and texturing on with the font bound.
void text_draw(float r, float g, float b, float a, const char* text, unsigned flags);
// The advance width of the text's last line in line heights, by the rules
// of the drawing (escapes skipped, tabs to their stops).
float text_width(const char* text);
// The same for the first length bytes of the text (or up to its end).
float text_width_n(const char* text, int length);

// The drawing variants, each in the caller's colour (or white, or grey),
// leaving the matrix as it found it. A shadow is the same text one
// sixteenth of a line lower right in black at half the alpha, coloured
// only by the background escapes.
void text_draw_colour(float r, float g, float b, float a, const char* text);
void text_draw_white(const char* text);
void text_draw_shadowed(float r, float g, float b, float a, const char* text);
void text_draw_shadowed_grey(const char* text);
// Centred between x0 and x1; right-aligned so that the text ends at x.
void text_draw_centred(float r, float g, float b, float a, float x0, float x1, const char* text);
void text_draw_centred_shadowed(float r, float g, float b, float a, float x0, float x1, const char* text);
void text_draw_right_shadowed(float r, float g, float b, float a, float x, const char* text);
