// Two kinds of texture file that are not pictures themselves, recognised by
// their first word whatever their extension:
//
// "ANIM1" (".seq" files): a header "frames images ticks-per-frame loop",
// the frame list (one image index per entry), then the images, each either
// "Q7" directly followed by a predictive image body or "PNG" and a data name
// on the rest of its line. The texture shows the image of the frame list
// entry the race tick has reached; the race tick runs at 128 per second.
//
// "LINK": the word, then the data name of the texture it stands for. Once
// loaded, every request for the link's name goes straight to the target.
// A link whose target cannot be loaded, and a chain of links that comes
// back to itself, stand for "@colors/white.png".
#pragma once

#include <cstdint>

#include "assets/cursor.h"
#include "platform/vector.h"

struct Stream;

// Bounds of what a ".seq" file may ask for.
enum { ANIM_MAX_FRAMES = 65536, ANIM_MAX_IMAGES = 1024 };
constexpr size_t ANIM_MAX_IMAGE_BYTES = size_t(1) << 28;  // all images of one animation

struct TextureAnimImage {
  int width, height, channels;
  uint8_t* pixels;  // MipChain owned by the animation
};

// One block: the record, then the images, then the frame list.
struct TextureAnim {
  unsigned texture;     // the GL texture it draws into
  int frame_count;      // at least 1
  int current;          // image now in the texture
  int ticks_per_frame;  // at least 1
  int loop;             // wrap at the end of the frame list, else hold the last entry
  int start_tick;
  int paused;
  int image_count;
  TextureAnimImage* images;
  int* frames;  // image index of each entry, each below image_count
};

struct TextureAlias {
  const char* link;    // pooled
  const char* target;  // pooled; the white texture while loading and after a failure
};

extern ZentVector texture_anim_table;   // TextureAnim* elements
extern ZentVector texture_alias_table;  // TextureAlias elements, never purged

// How the images named on "PNG" lines are read (image_read_png's form).
typedef int (*AnimPngReader)(const char* name, uint8_t** pixels, int* width, int* height, int* channels,
                             char** info);

// Parses an ANIM1 file from just after its magic word; the PNG images are
// read by name with the reader given (image_read_png when null). Null, with
// the reason on the console where there is one, for a broken file; texture
// is left 0.
TextureAnim* anim1_parse(ByteCursor* c, AnimPngReader png_read);
void texture_anim_free(TextureAnim* anim);
// The image an animation shows at a race tick.
int texture_anim_image_at(const TextureAnim* anim, int tick);

// Steps of texture_load, the stream standing after the magic word. The
// animation leaves the stream to its caller; the link closes it.
unsigned texture_anim_load(Stream* stream, const char* name, int flags);
unsigned texture_link_load(Stream* stream, const char* name);
// The target standing for a link name, or null when the name is no link.
const char* texture_alias_target(const char* name);

// Advances every running animation to the tick (a negative tick does nothing).
void textures_animate(int tick);
void texture_anim_start(unsigned texture, int tick);
void texture_anim_pause(unsigned texture);

// Made with the texture table; purged after it (animations whose texture
// was released).
void texture_anims_create();
void texture_anims_purge();
void texture_anims_reset_for_test();
