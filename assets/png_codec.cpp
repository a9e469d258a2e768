/*
 * Decodes and encodes PNG pictures through callbacks that the caller supplies. Both decoders open
 * a job, set the jump point, ask libpng for the conversions that lead to one fixed layout, check
 * that layout, and only then allocate pixels and read rows. The writers share one routine that
 * differs by depth, channels and row order. Results are handed over only on success; on failure
 * the job frees what it holds and the function returns 0. The memory callbacks at the end let the
 * same paths run on a block in memory.
 */
#include "assets/png_codec.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "assets/mipchain.h"
#include "files/util.h"

// Everything here is plain data: libpng leaves through longjmp on every
// error, so nothing with a destructor may live in these frames. What a
// decode holds is kept in one record whose address libpng also carries, so
// the error path finds and frees it.

namespace {

// Zero in a field means not yet obtained, which is what lets the release run after a failure at
// any stage. The io is borrowed from the caller and is not freed here.
struct PngJob {
  PngIo* io;
  png_structp png;
  png_infop info;
  png_infop end_info;
  uint8_t* pixels;
  png_bytep* rows;
  char* text;
  size_t text_length;
};

void stream_png_read_cb(png_structp png, png_bytep out, size_t count) {
  PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
  size_t got = job->io->read(job->io->user, out, count);
  // png_error does not return: it jumps to the setjmp of the running decode. A file that ends
  // early therefore fails as a whole instead of giving a partly filled picture.
  if (got < count) png_error(png, "Read Error");
}

void stream_png_write_cb(png_structp png, png_bytep bytes, size_t count) {
  PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->io->write(job->io->user, bytes, count) != count) png_error(png, "Write Error");
}

void stream_png_flush_cb(png_structp png) {
  PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->io->flush && job->io->flush(job->io->user) != 0) png_error(png, "Flush Error");
}

// No single block libpng asks for may exceed this: a chunk header can claim
// almost 2 GiB, which libpng itself only warns about before allocating.
constexpr png_alloc_size_t PNG_BLOCK_LIMIT = png_alloc_size_t(64) << 20;

// A refused size looks to libpng like a failed malloc. The limit is 64 MiB, and it covers the
// reading side only, since the writer is created with libpng's own allocator.
png_voidp png_bounded_malloc(png_structp, png_alloc_size_t size) {
  return size <= PNG_BLOCK_LIMIT ? malloc(size) : nullptr;
}

void png_bounded_free(png_structp, png_voidp block) { free(block); }

PngJob* job_new(PngIo* io) {
  PngJob* job = static_cast<PngJob*>(alloc_or_die(sizeof(PngJob)));
  memset(job, 0, sizeof *job);
  job->io = io;
  return job;
}

// Frees whatever the job still holds, and the job.
void job_release(PngJob* job) {
  // This is for read jobs only; a write struct needs png_destroy_write_struct, which the encoder
  // calls itself.
  if (job->png) png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, job->end_info ? &job->end_info : nullptr);
  free(job->rows);
  free(job->pixels);
  free(job->text);
  free(job);
}

// Joins the texts without a separator and keeps a terminating zero that text_length does not
// count: "ab" followed by "cd" gives "abcd" and length 4. With no chunks the text stays null.
void text_append(PngJob* job, png_structp png, png_infop info) {
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  for (int i = 0; i < count; i++) {
    size_t n = texts[i].text ? strlen(texts[i].text) : 0;
    char* grown = static_cast<char*>(alloc_or_die(job->text_length + n + 1));
    if (job->text) memcpy(grown, job->text, job->text_length);
    if (n) memcpy(grown + job->text_length, texts[i].text, n);
    grown[job->text_length + n] = 0;
    free(job->text);
    job->text = grown;
    job->text_length += n;
  }
}

// Opens the reading side and checks the signature; 0 when not a PNG (the
// caller releases the job either way).
int job_start_read(PngJob* job) {
  png_byte signature[8];
  // These 8 bytes are taken straight from the callback, so libpng must be told below that they are
  // already consumed. Its own first read comes in png_read_info, after the caller has set the jump
  // point.
  if (job->io->read(job->io->user, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) return 0;
  job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, nullptr, png_bounded_malloc,
                                      png_bounded_free);
  if (!job->png) return 0;
  job->info = png_create_info_struct(job->png);
  job->end_info = png_create_info_struct(job->png);
  if (!job->info || !job->end_info) return 0;
  png_set_read_fn(job->png, job, stream_png_read_cb);
  png_set_sig_bytes(job->png, 8);
  png_set_user_limits(job->png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
  png_set_chunk_malloc_max(job->png, PNG_BLOCK_LIMIT);
  return 1;
}

}  // namespace

int png_decode_rgb(PngIo* io, PngPicture* out) {
  // The pointer is const and set before setjmp, so its value is still defined after a longjmp.
  // Locals changed after setjmp would not be, which is why the error path uses nothing but the
  // job.
  PngJob* const job = job_new(io);
  if (!job_start_read(job)) {
    job_release(job);
    return 0;
  }
  if (setjmp(png_jmpbuf(job->png))) {
    job_release(job);
    return 0;
  }
  png_structp png = job->png;
  png_read_info(png, job->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, job->info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
  int channels = (colour & PNG_COLOR_MASK_ALPHA) ? 4 : 3;
  if (png_get_valid(png, job->info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
    channels = 4;
  }
  // Checked before any pixel memory is requested; the error lands in the setjmp branch above.
  if (!image_size_ok(int(w), int(h), channels)) png_error(png, "image too large");
  // Together these bring each colour type to 8 bits per channel in RGB or RGBA. A 2-bit grey
  // sample of 2, for instance, is expanded to 170 and then repeated as 170, 170, 170.
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);  // interlaced files come out whole, without a warning
  // Must follow the conversion requests, because the row size and channel count asked for below
  // are those after conversion.
  png_read_update_info(png, job->info);
  size_t row_bytes = size_t(w) * size_t(channels);
  // The row pointers are spaced by row_bytes, so a longer row from libpng would run into the next
  // one or past the block.
  if (png_get_rowbytes(png, job->info) != row_bytes || png_get_channels(png, job->info) != channels)
    png_error(png, "unexpected layout");
  job->pixels = mipchain_alloc(int(w), int(h), channels);
  job->rows = static_cast<png_bytep*>(alloc_or_die(sizeof(png_bytep) * h));
  for (png_uint_32 i = 0; i < h; i++) job->rows[i] = job->pixels + size_t(i) * row_bytes;
  png_read_image(png, job->rows);
  // Reading to the end fills end_info with the text chunks that follow the image, so it has to
  // come before the second text_append.
  png_read_end(png, job->end_info);
  text_append(job, png, job->info);
  text_append(job, png, job->end_info);
  out->pixels = job->pixels;
  out->width = int(w);
  out->height = int(h);
  out->channels = channels;
  out->text = job->text;
  out->text_length = job->text_length;
  // The caller owns both blocks now; clearing the fields keeps job_release from freeing them.
  job->pixels = nullptr;
  job->text = nullptr;
  job_release(job);
  return 1;
}

int png_decode_gray16(PngIo* io, uint16_t** samples, int* width, int* height) {
  PngJob* const job = job_new(io);
  if (!job_start_read(job)) {
    job_release(job);
    return 0;
  }
  if (setjmp(png_jmpbuf(job->png))) {
    job_release(job);
    return 0;
  }
  png_structp png = job->png;
  png_read_info(png, job->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, job->info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
  // The 2 stands for the bytes of a 16-bit sample.
  if (!image_size_ok(int(w), int(h), 2)) png_error(png, "image too large");
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // PNG stores 16-bit samples high byte first; the swap gives the order of a little-endian
  // machine.
  if (depth == 16) png_set_swap(png);
  if (colour & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  // Negative weights select libpng's default mix of red, green and blue, and the 1 makes it
  // convert coloured pixels without a warning or error.
  if (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_RGB_ALPHA || colour == PNG_COLOR_TYPE_PALETTE)
    png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  png_set_interlace_handling(png);
  png_read_update_info(png, job->info);
  size_t row_bytes = size_t(w) * 2;
  size_t got_bytes = png_get_rowbytes(png, job->info);
  bool wide = depth == 16;
  // Shallower files arrive as one byte per sample, filling only the first half of each row's space
  // until they are widened below.
  if (png_get_channels(png, job->info) != 1 || got_bytes != (wide ? row_bytes : size_t(w))) png_error(png, "unexpected layout");
  job->pixels = static_cast<uint8_t*>(alloc_or_die(row_bytes * h));
  job->rows = static_cast<png_bytep*>(alloc_or_die(sizeof(png_bytep) * h));
  for (png_uint_32 i = 0; i < h; i++) job->rows[i] = job->pixels + size_t(i) * row_bytes;
  png_read_image(png, job->rows);
  png_read_end(png, job->end_info);
  uint16_t* out = reinterpret_cast<uint16_t*>(job->pixels);
  if (!wide) {
    // Widen each row in place from its last sample backwards: v becomes v * 257.
    for (png_uint_32 y = 0; y < h; y++) {
      uint8_t* row = job->pixels + size_t(y) * row_bytes;
      uint16_t* wrow = out + size_t(y) * w;
      // Sample x is written to bytes 2x and 2x + 1, so going backwards overwrites only bytes
      // already read; going forwards, sample 0 would destroy sample 1. The factor maps 255 to
      // 65535 and 200 to 51400.
      for (png_uint_32 x = w; x-- > 0;) wrow[x] = uint16_t(row[x] * 257u);
    }
  }
  *samples = out;
  *width = int(w);
  *height = int(h);
  job->pixels = nullptr;
  job_release(job);
  return 1;
}

namespace {

// Shared by the writers. The pixels must be tightly packed rows, and a null text writes no text
// chunk.
int encode(PngIo* io, const uint8_t* pixels, int width, int height, int depth, int colour, int channels, bool bottom_up,
           const char* text) {
  if (width < 1 || height < 1) return 0;
  PngJob* const job = job_new(io);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    free(job);
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    free(job);
    return 0;
  }
  // The job keeps copies of both pointers so that the error branch can destroy them after a jump.
  job->png = png;
  job->info = info;
  job->rows = static_cast<png_bytep*>(alloc_or_die(sizeof(png_bytep) * size_t(height)));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&job->png, &job->info);
    free(job->rows);
    free(job);
    return 0;
  }
  png_set_write_fn(png, job, stream_png_write_cb, stream_png_flush_cb);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colour, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_text chunk = {};
  if (text) {
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = const_cast<char*>("Comment");
    chunk.text = const_cast<char*>(text);
    png_set_text(png, info, &chunk, 1);
  }
  // A 16-bit grey row of 100 samples takes 100 x 1 x 2 = 200 bytes.
  size_t row_bytes = size_t(width) * size_t(channels) * size_t(depth / 8);
  for (int i = 0; i < height; i++) {
    // Only the pointers are reordered, not the pixels: with height 3 and bottom_up, the first row
    // in memory becomes rows[2], the last one written.
    int row = bottom_up ? height - 1 - i : i;
    job->rows[row] = const_cast<png_bytep>(pixels + size_t(i) * row_bytes);
  }
  png_set_rows(png, info, job->rows);
  // Writes header, rows and end in one call. The 16-bit samples are swapped from little-endian to
  // PNG's high-byte-first order.
  png_write_png(png, info, depth == 16 ? PNG_TRANSFORM_SWAP_ENDIAN : PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&job->png, &job->info);
  free(job->rows);
  free(job);
  return 1;
}

// Gives fewer bytes than asked at the end of the block, which the read callback turns into an
// error. pos must not exceed size, or the unsigned difference wraps.
size_t memory_read(void* user, void* out, size_t count) {
  PngMemory* m = static_cast<PngMemory*>(user);
  size_t n = m->size - m->pos;
  if (n > count) n = count;
  if (n) memcpy(out, m->bytes + m->pos, n);
  m->pos += n;
  return n;
}

size_t memory_write(void* user, const void* bytes, size_t count) {
  PngMemory* m = static_cast<PngMemory*>(user);
  if (m->out_size + count > m->out_capacity) {
    // Capacity doubles until the new bytes fit: holding 4000 of 4096 and adding 5000 needs 9000,
    // so it goes to 8192 and then 16384.
    size_t capacity = m->out_capacity ? m->out_capacity : 4096;
    while (capacity < m->out_size + count) capacity *= 2;
    uint8_t* grown = static_cast<uint8_t*>(alloc_or_die(capacity));
    if (m->out) memcpy(grown, m->out, m->out_size);
    free(m->out);
    m->out = grown;
    m->out_capacity = capacity;
  }
  memcpy(m->out + m->out_size, bytes, count);
  m->out_size += count;
  return count;
}

}  // namespace

int png_encode_gray16(PngIo* io, const uint16_t* samples, int width, int height) {
  return encode(io, reinterpret_cast<const uint8_t*>(samples), width, height, 16, PNG_COLOR_TYPE_GRAY, 1, false, nullptr);
}

int png_encode_rgb_bottom_up(PngIo* io, const uint8_t* pixels, int width, int height) {
  return encode(io, pixels, width, height, 8, PNG_COLOR_TYPE_RGB, 3, true, nullptr);
}

int png_encode_rgba(PngIo* io, const uint8_t* pixels, int width, int height, int channels, const char* text) {
  // Other channel counts are refused before anything is written, because the colour type is chosen
  // from just these two.
  if (channels != 3 && channels != 4) return 0;
  return encode(io, pixels, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, channels,
                false, text);
}

// The returned record points at the given memory, which must outlive it. Reading and writing use
// separate fields, and bytes go out without a flush step.
PngIo png_memory_io(PngMemory* memory) {
  PngIo io;
  io.read = memory_read;
  io.write = memory_write;
  io.flush = nullptr;
  io.user = memory;
  return io;
}
