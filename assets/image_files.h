// The image readers and writers by data name and over open streams: the
// PPM, PGM and predictive readers, the two dispatchers, PNG with its text
// chunks and ".info" side file, and the 16-bit grey and screenshot writers.
// Every reader refuses what it cannot read with 0 and nothing allocated.
#pragma once

#include <cstddef>
#include <cstdint>

struct Stream;

// The rest of an open stream in one block (free it); null when it holds
// more than a sane image file could.
uint8_t* stream_read_rest(Stream* stream, size_t* size);

// The stream stands after the magic word.
int ppm_read(const char* magic, Stream* stream, uint8_t** pixels, int* width, int* height);
int pgm_read(Stream* stream, uint8_t** pixels, int* width, int* height);
int q6q7_read(const char* magic, Stream* stream, uint8_t** pixels, int* width, int* height, int channels);
// 3-channel images for the terrain, from the start of an open stream.
int image_read_rgb(Stream* stream, uint8_t** pixels, int* width, int* height);
// 4-channel images by name (PNG, else Q6 or Q7), as fonts load them.
int image_load_rgba(const char* name, uint8_t** pixels, int* width, int* height);

// A PNG by name as a MipChain with its info text (the text chunks then the
// ".info" side file; null when there is none), lower levels built by its
// tags. The caller frees pixels and info.
int image_read_png(const char* name, uint8_t** pixels, int* width, int* height, int* channels, char** info);
int image_read_png_gray16(const char* name, uint16_t** samples, int* width, int* height);
int image_write_png_gray16(const char* name, const uint16_t* samples, int width, int height);
int image_write_png_rgb(const char* name, const uint8_t* pixels, int width, int height);

// The custom mip layout: copies each level of a W x H picture into a new
// W x (2H/3) chain; 0 (and nothing allocated) when the height is not 3/2 of
// a whole level 0 or a level would lie outside the picture.
int mip_custom_extract(const uint8_t* picture, int width, int height, int channels, uint8_t** chain);
