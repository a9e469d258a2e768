#include "assets/texture_anim.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/image_files.h"
#include "assets/mipchain.h"
#include "assets/pnm.h"
#include "assets/textures.h"
#include "core/detail.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/vector.h"

ZentVector texture_anim_table = {nullptr, 0, 0, 0};
ZentVector texture_alias_table = {nullptr, 0, 0, 0};

namespace {

const char WHITE_TEXTURE[] = "@colors/white.png";

void say(const char* format, const char* text) {
  char line[1100];
  snprintf(line, sizeof line, format, text);
  console_print(line);
}

void say_number(const char* format, int n) {
  char line[128];
  snprintf(line, sizeof line, format, n);
  console_print(line);
}

TextureAnim* anim_at(int i) { return static_cast<TextureAnim**>(texture_anim_table.items)[i]; }
TextureAlias* alias_at(int i) { return static_cast<TextureAlias*>(texture_alias_table.items) + i; }

bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }

// Cuts white space from both ends in place.
char* trim(char* text) {
  while (is_blank(*text)) text++;
  size_t n = strlen(text);
  while (n > 0 && is_blank(text[n - 1])) text[--n] = 0;
  return text;
}

// One image of the file: 1 and its chain, or 0 after saying why.
int image_parse(ByteCursor* c, int index, TextureAnimImage* out, AnimPngReader png_read) {
  char word[16];
  if (cursor_word(c, word, 15)) {
    if (!strcmp(word, "Q7")) {
      // A short body would leave most of a large picture unset: refuse it.
      if (q6q7_complete(word, c) &&
          q6q7_decode(word, c, &out->pixels, &out->width, &out->height, 4)) {
        out->channels = 4;
        return 1;
      }
    } else if (!strcmp(word, "PNG")) {
      char line[1025];
      if (!cursor_line(c, line, 1024)) {
        console_print("EOF while reading .seq");
        return 0;
      }
      char* name = trim(line);
      char* info = nullptr;
      if (!png_read(name, &out->pixels, &out->width, &out->height, &out->channels, &info)) {
        say("Can't read %.900s", name);
        return 0;
      }
      free(info);
      return 1;
    }
  }
  say_number("Error reading .seq frame %d", index);
  return 0;
}

void upload_levels(const TextureAnimImage* image) {
  GLenum format = image->channels == 4 ? GL_RGBA : GL_RGB;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int w = image->width, h = image->height;
  const uint8_t* level = image->pixels;
  for (int k = 0;; k++) {
    glTexSubImage2D(GL_TEXTURE_2D, k, 0, 0, w, h, format, GL_UNSIGNED_BYTE, level);
    if (w == 1 && h == 1) break;
    level += size_t(w) * size_t(h) * size_t(image->channels);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
}

TextureAnim* anim_find(unsigned texture) {
  for (int i = 0; i < texture_anim_table.count; i++)
    if (anim_at(i)->texture == texture) return anim_at(i);
  return nullptr;
}

}  // namespace

TextureAnim* anim1_parse(ByteCursor* c, AnimPngReader png_read) {
  if (!png_read) png_read = image_read_png;
  int frame_count, image_count, ticks, loop;
  if (!cursor_int(c, &frame_count) || !cursor_int(c, &image_count) || !cursor_int(c, &ticks) || !cursor_int(c, &loop))
    return nullptr;
  // Zero ticks per frame would divide by zero when animated.
  if (frame_count < 1 || image_count < 1 || ticks < 1 || frame_count > ANIM_MAX_FRAMES || image_count > ANIM_MAX_IMAGES)
    return nullptr;
  size_t images_at = (sizeof(TextureAnim) + 15) & ~size_t(15);
  size_t frames_at = images_at + size_t(image_count) * sizeof(TextureAnimImage);
  size_t total = frames_at + size_t(frame_count) * sizeof(int);
  uint8_t* block = static_cast<uint8_t*>(alloc_or_die(total));
  memset(block, 0, total);
  TextureAnim* anim = reinterpret_cast<TextureAnim*>(block);
  anim->images = reinterpret_cast<TextureAnimImage*>(block + images_at);
  anim->frames = reinterpret_cast<int*>(block + frames_at);
  anim->frame_count = frame_count;
  anim->image_count = image_count;
  anim->ticks_per_frame = ticks;
  anim->loop = loop != 0;
  for (int i = 0; i < frame_count; i++) {
    // A missing entry or one naming no image makes the file unusable.
    if (!cursor_int(c, &anim->frames[i]) || anim->frames[i] < 0 || anim->frames[i] >= image_count) {
      texture_anim_free(anim);
      return nullptr;
    }
  }
  size_t bytes = 0;
  for (int i = 0; i < image_count; i++) {
    TextureAnimImage* image = &anim->images[i];
    if (!image_parse(c, i, image, png_read)) {
      texture_anim_free(anim);
      return nullptr;
    }
    const TextureAnimImage* first = &anim->images[0];
    if (image->width != first->width || image->height != first->height) {
      console_print("Width/height mismatch reading .seq");
      texture_anim_free(anim);
      return nullptr;
    }
    if (image->channels != first->channels) {
      console_print("Depth mismatch reading .seq");
      texture_anim_free(anim);
      return nullptr;
    }
    bytes += mipchain_bytes(image->width, image->height, image->channels);
    if (bytes > ANIM_MAX_IMAGE_BYTES) {
      say_number("Error reading .seq frame %d", i);
      texture_anim_free(anim);
      return nullptr;
    }
  }
  anim->current = anim->frames[0];
  return anim;
}

void texture_anim_free(TextureAnim* anim) {
  if (!anim) return;
  for (int i = 0; i < anim->image_count; i++) free(anim->images[i].pixels);
  free(anim);
}

int texture_anim_image_at(const TextureAnim* anim, int tick) {
  // Wide enough for any start and tick: a start far in the past must not
  // wrap around into the future.
  int64_t elapsed = int64_t(tick) - int64_t(anim->start_tick);
  if (elapsed < 0) elapsed = 0;
  int64_t entry = elapsed / anim->ticks_per_frame;
  if (anim->loop)
    entry %= anim->frame_count;
  else if (entry > anim->frame_count - 1)
    entry = anim->frame_count - 1;
  return anim->frames[entry];
}

unsigned texture_anim_load(Stream* stream, const char* name, int flags) {
  (void)name;
  size_t size;
  uint8_t* bytes = stream_read_rest(stream, &size);
  if (!bytes) return 0;
  ByteCursor c = cursor_make(bytes, size);
  TextureAnim* anim = anim1_parse(&c, nullptr);
  free(bytes);
  if (!anim) return 0;
  const TextureAnimImage* shown = &anim->images[anim->current];
  anim->texture = texture_upload(shown->pixels, shown->width, shown->height, shown->channels,
                                 flags & (TEXTURE_REPEAT_S | TEXTURE_REPEAT_T));
  if (!anim->texture || !zent_vector_append(&texture_anim_table, &anim)) {
    // Without its record the texture would never change: give it back.
    if (anim->texture) glDeleteTextures(1, &anim->texture);
    texture_anim_free(anim);
    return 0;
  }
  return anim->texture;
}

const char* texture_alias_target(const char* name) {
  for (int i = 0; i < texture_alias_table.count; i++)
    if (!strcmp(alias_at(i)->link, name) && alias_at(i)->target) return alias_at(i)->target;
  return nullptr;
}

unsigned texture_link_load(Stream* stream, const char* name) {
  TextureAlias alias = {string_intern(name), string_intern(WHITE_TEXTURE)};
  int index = texture_alias_table.count;
  bool kept = zent_vector_append(&texture_alias_table, &alias);
  char text[1024];
  int got = stream_read(stream, text, 1023);
  stream_close(stream);
  text[got > 0 ? got : 0] = 0;
  char* target = trim(text);
  // While the target loads, a chain of links that comes back here finds the
  // alias pointing at the white texture instead of recursing.
  unsigned id = target[0] ? texture_load(target) : 0;
  const char* holder = id ? texture_name(id) : nullptr;
  if (kept && holder) alias_at(index)->target = string_intern(holder);
  // A failed target answers with the white texture now as on every later
  // request, so that the link gives one result.
  if (!id) id = texture_load(WHITE_TEXTURE);
  return id;
}

void textures_animate(int tick) {
  if (tick < 0) return;
  for (int i = 0; i < texture_anim_table.count; i++) {
    TextureAnim* anim = anim_at(i);
    if (anim->paused) continue;
    int image = texture_anim_image_at(anim, tick);
    if (image == anim->current) continue;
    glBindTexture(GL_TEXTURE_2D, anim->texture);
    upload_levels(&anim->images[image]);
    anim->current = image;
  }
}

void texture_anim_start(unsigned texture, int tick) {
  if (TextureAnim* anim = anim_find(texture)) {
    anim->paused = 0;
    anim->start_tick = tick;
  }
}

void texture_anim_pause(unsigned texture) {
  if (TextureAnim* anim = anim_find(texture)) anim->paused = 1;
}

void texture_anims_create() {
  if (!texture_anim_table.element_size) zent_vector_init(&texture_anim_table, sizeof(TextureAnim*));
  if (!texture_alias_table.element_size) zent_vector_init(&texture_alias_table, sizeof(TextureAlias));
}

void texture_anims_purge() {
  char line[128];
  for (int i = texture_anim_table.count - 1; i >= 0; i--) {
    TextureAnim* anim = anim_at(i);
    if (texture_name(anim->texture)) continue;
    if (detail_params.debug_level) {
      snprintf(line, sizeof line, "deleting anim %d for tid %u", i, anim->texture);
      console_print(line);
    }
    texture_anim_free(anim);
    TextureAnim** items = static_cast<TextureAnim**>(texture_anim_table.items);
    memmove(items + i, items + i + 1, size_t(texture_anim_table.count - i - 1) * sizeof(TextureAnim*));
    texture_anim_table.count--;
  }
}

void texture_anims_reset_for_test() {
  for (int i = 0; i < texture_anim_table.count; i++) texture_anim_free(anim_at(i));
  zent_vector_free(&texture_anim_table);
  zent_vector_free(&texture_alias_table);
  texture_anim_table = ZentVector{nullptr, 0, 0, 0};
  texture_alias_table = ZentVector{nullptr, 0, 0, 0};
}
