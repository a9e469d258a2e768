/*
 * Reads formatted text from a Stream in the manner of scanf. stream_vscanf walks the format and
 * hands number and text conversions to helpers, passing the address of its argument list so that
 * each takes its own argument from it. Input is read through peek and consume, which share the one
 * push-back byte held in the stream, so a byte that does not fit stays there for the next
 * conversion or the next call. stream_scan_name builds its formats at run time and scans through
 * the same path.
 */
#include "files/scanf.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Stands in for a missing width and also caps a given one, so that adding a further digit while
// parsing cannot overflow an int.
constexpr int NO_WIDTH = 1000000;

// The look-ahead over the stream's push-back byte, and the count of bytes
// consumed since the call began (for %n).
struct ScanInput {
  Stream* stream;
  int consumed;
};

int peek(ScanInput* in) {
  Stream* s = in->stream;
  // Negative means that no byte is held. Peeking again returns the same byte until it is consumed,
  // but after the end of data each peek asks the source anew.
  if (s->pushback < 0) s->pushback = stream_source_byte(s);
  return s->pushback;
}

// Call only after peek has returned a byte; otherwise a byte is counted that was never read.
void consume(ScanInput* in) {
  in->stream->pushback = -1;
  in->consumed++;
}

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void skip_space(ScanInput* in) {
  while (is_space(peek(in))) consume(in);
}

struct Conversion {
  int width;  // 0: none given
  bool suppress;
  bool half;  // 'h'
  int longs;  // 'l' count; 'L' and 'q' count as two
};

// The run of member bytes, up to the width, stored with a terminating zero
// unless suppressed; its length.
int scan_run(ScanInput* in, va_list* args, const Conversion& conv, const bool member[256]) {
  // The destination must hold width + 1 bytes, since the zero comes on top of the width. An empty
  // run still takes its argument and stores an empty string.
  char* out = conv.suppress ? nullptr : va_arg(*args, char*);
  int width = conv.width ? conv.width : NO_WIDTH;
  int n = 0;
  for (int c = peek(in); n < width && c >= 0 && member[c]; c = peek(in)) {
    if (out) out[n] = char(c);
    n++;
    consume(in);
  }
  if (out) out[n] = 0;
  return n;
}

int digit_value(int c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than any base in use, so other bytes and the end of data both stop the digit loop.
  return 99;
}

int scan_integer(ScanInput* in, va_list* args, int base, const Conversion& conv) {
  int width = conv.width ? conv.width : NO_WIDTH;
  int c = peek(in);
  if (c < 0) return -1;
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    consume(in);
    // The sign uses up width here, unlike in scan_float.
    width--;
  }
  int digits = 0;
  // Only %i arrives with base 0 and looks at the prefix: "0x1F" gives base 16 and 31. %x starts
  // with base 16 and does not skip "0x", so there the same text reads as 0 and stops at the 'x'.
  if (base == 0 && width > 0) {
    c = peek(in);
    if (c >= '1' && c <= '9') {
      base = 10;
    } else if (c == '0') {
      consume(in);
      width--;
      // The zero is itself a digit, so a lone "0" converts. After "0x" the count starts again, and
      // at least one hexadecimal digit must follow.
      digits = 1;
      base = 8;
      if (width > 0 && (peek(in) == 'x' || peek(in) == 'X')) {
        consume(in);
        width--;
        digits = 0;
        base = 16;
      }
    }
  }
  uint32_t value = 0;
  while (width > 0) {
    int d = digit_value(peek(in));
    // If no prefix digit was found the base is still 0, so this stops at once and nothing is
    // converted.
    if (d >= base) break;
    consume(in);
    width--;
    value = value * uint32_t(base) + uint32_t(d);
    digits++;
  }
  if (!digits) return 0;
  // Negated while unsigned, where wrapping is defined, so -2147483648 comes out right.
  if (negative) value = 0u - value;
  if (!conv.suppress) {
    if (conv.half) *va_arg(*args, short*) = short(value);
    else *va_arg(*args, int*) = int(value);
  }
  return 1;
}

// 10^(2^i) for i = 0..12, the larger ones in extended precision, 10^16 to
// 10^128 as the nearest doubles.
const long double powers_of_ten[13] = {1e1L, 1e2L, 1e4L, 1e8L, 1e16, 1e32, 1e64, 1e128, 1e256L, 1e512L, 1e1024L,
                                       1e2048L, 1e4096L};

int scan_float(ScanInput* in, va_list* args, const Conversion& conv) {
  // The width limits the bytes after the sign.
  int width = conv.width ? conv.width : NO_WIDTH;
  int c = peek(in);
  if (c < 0) return -1;
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    consume(in);
  }
  // Digits collect as one whole number while the exponent counts those after the point: "12.5e2"
  // gives mantissa 125 and exponent -1 + 2 = 1, hence 1250.
  long double mantissa = 0;
  int64_t exponent = 0;
  bool seen = false, point = false;
  for (; width > 0; width--) {
    c = peek(in);
    if (is_digit(c)) {
      mantissa = mantissa * 10 + (c - '0');
      if (point) exponent--;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    seen = true;
    consume(in);
  }
  // The exponent is taken even after an empty mantissa; the conversion
  // still finds nothing then.
  if (width > 0 && (c == 'e' || c == 'E')) {
    consume(in);
    width--;
    bool minus = false;
    c = peek(in);
    if (width > 0 && (c == '-' || c == '+')) {
      minus = c == '-';
      consume(in);
      width--;
    }
    uint32_t value = 0;  // wraps like the 32-bit value it is
    for (; width > 0 && is_digit(peek(in)); width--) {
      value = value * 10 + uint32_t(peek(in) - '0');
      consume(in);
    }
    exponent += minus ? -int64_t(int32_t(value)) : int64_t(int32_t(value));
  }
  if (!seen) return 0;
  uint64_t magnitude = uint64_t(exponent < 0 ? -exponent : exponent);
  long double scale = 1;
  // Once the scale is infinite it stays so; stopping early changes nothing.
  for (uint64_t i = magnitude / 4096; i > 0 && scale <= __LDBL_MAX__; i--) scale *= powers_of_ten[12];
  // The low 12 bits of the magnitude pick the remaining powers: 5 is binary 101, so the scale is
  // 1e4 times 1e1.
  for (int bit = 11; bit >= 0; bit--) {
    if (magnitude & (uint64_t(1) << bit)) scale *= powers_of_ten[bit];
  }
  // A zero stays zero however large its exponent (0 times an infinite scale
  // would be NaN).
  long double value = mantissa == 0 ? 0 : exponent >= 0 ? mantissa * scale : mantissa * (1 / scale);
  if (negative) value = -value;
  if (!conv.suppress) {
    if (conv.longs >= 2) *va_arg(*args, long double*) = value;
    else if (conv.longs == 1) *va_arg(*args, double*) = double(value);
    else *va_arg(*args, float*) = float(value);
  }
  return 1;
}

// Reads a scan set from the format after its '['; the format position after
// the closing ']', or null when the format ends first.
const char* scan_set_parse(const char* f, bool member[256]) {
  bool negate = false;
  if (*f == '^') {
    negate = true;
    f++;
  }
  bool set[256] = {};
  // A ']' in first place is a member, not the end: "^]a-c]" accepts every byte except ']', 'a',
  // 'b' and 'c'.
  if (*f == ']') {
    set[int(']')] = true;
    f++;
  }
  while (*f && *f != ']') {
    unsigned char from = static_cast<unsigned char>(*f);
    // A '-' right before the closing ']' is an ordinary member, and a range written backwards adds
    // nothing.
    if (f[1] == '-' && f[2] && f[2] != ']') {
      unsigned char to = static_cast<unsigned char>(f[2]);
      for (int c = from; c <= to; c++) set[c] = true;
      f += 3;
    } else {
      set[from] = true;
      f++;
    }
  }
  if (!*f) return nullptr;
  for (int c = 0; c < 256; c++) member[c] = set[c] != negate;
  return f + 1;
}

}  // namespace

int stream_scanf(Stream* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = stream_vscanf(stream, format, args);
  va_end(args);
  return result;
}

int stream_vscanf(Stream* stream, const char* format, va_list arguments) {
  // A copy of our own: the conversions pass its address on.
  va_list args;
  va_copy(args, arguments);
  ScanInput in = {stream, 0};
  int count = 0;
  int result = -2;  // still going
  const char* f = format;
  while (result == -2) {
    char fc = *f;
    if (!fc) {
      result = count;
      break;
    }
    if (is_space(static_cast<unsigned char>(fc))) {
      // White space in the format matches any run of it in the data, also none.
      skip_space(&in);
      f++;
      continue;
    }
    if (fc != '%') {
      if (peek(&in) != static_cast<unsigned char>(fc)) {
        // A literal that does not match answers -1 even when earlier conversions stored values;
        // the byte stays unread.
        result = -1;
        break;
      }
      consume(&in);
      f++;
      continue;
    }
    f++;
    Conversion conv = {0, false, false, 0};
    for (;; f++) {
      if (is_digit(*f)) {
        conv.width = conv.width * 10 + (*f - '0');
        if (conv.width > NO_WIDTH) conv.width = NO_WIDTH;
      } else if (*f == '*') {
        conv.suppress = true;
      } else if (*f == 'h') {
        conv.half = true;
      } else if (*f == 'l') {
        conv.longs++;
      } else if (*f == 'L' || *f == 'q') {
        conv.longs = 2;
      } else {
        break;
      }
    }
    char letter = *f++;
    int outcome = 1;  // of the conversion: 1 done, 0 nothing converted, -1 end of data
    // In the cases below, break leads to the outcome handling after the switch, while continue
    // skips it and returns to the loop test, which ends the scan if result was set.
    switch (letter) {
      case '%':
        if (peek(&in) != '%') {
          result = -1;
          continue;
        }
        consume(&in);
        continue;
      case 'd':
      case 'i':
      case 'o':
      case 'x':
      case 'X':
      case 'f': {
        // Numbers and %s skip leading white space; %c and %[ do not.
        skip_space(&in);
        if (peek(&in) < 0) {
          outcome = -1;
          break;
        }
        int base = letter == 'd' ? 10 : letter == 'i' ? 0 : letter == 'o' ? 8 : 16;
        outcome = letter == 'f' ? scan_float(&in, &args, conv) : scan_integer(&in, &args, base, conv);
        break;
      }
      case 's': {
        skip_space(&in);
        if (peek(&in) < 0) {
          outcome = -1;
          break;
        }
        if (!conv.suppress && !conv.width) {
          result = count;  // unbounded text: refused
          continue;
        }
        bool member[256];
        for (int c = 0; c < 256; c++) member[c] = !is_space(c);
        scan_run(&in, &args, conv, member);
        break;
      }
      case 'c': {
        // Takes exactly width bytes, white space included, and adds no terminating zero.
        char* out = conv.suppress ? nullptr : va_arg(args, char*);
        int width = conv.width ? conv.width : 1;
        for (int n = 0; n < width; n++) {
          int c = peek(&in);
          if (c < 0) {
            outcome = -1;
            break;
          }
          if (out) out[n] = char(c);
          consume(&in);
        }
        break;
      }
      case '[': {
        bool member[256];
        const char* after = scan_set_parse(f, member);
        if (!after) {
          result = count;
          continue;
        }
        f = after;
        if (peek(&in) < 0) {
          outcome = -1;
          break;
        }
        if (!conv.suppress && !conv.width) {
          result = count;  // unbounded text: refused
          continue;
        }
        int n = scan_run(&in, &args, conv, member);
        if (!n) {
          result = count;
          continue;
        }
        break;
      }
      // Reports the bytes consumed so far in this call and does not add to the count.
      case 'n':
        if (!conv.suppress) {
          if (conv.half) *va_arg(args, short*) = short(in.consumed);
          else *va_arg(args, int*) = in.consumed;
        }
        continue;
      default:
        result = count;
        continue;
    }
    // With "%d %d", the data "7" ends before the second number and gives 1, "x" gives 0, and empty
    // data gives -1.
    if (outcome == 1) {
      if (!conv.suppress) count++;
    } else if (outcome == 0) {
      result = count;
    } else {
      result = count ? count : -1;
    }
  }
  va_end(args);
  return result;
}

int stream_scan_name(Stream* stream, char* buffer, int size) {
  // One byte is kept for the terminating zero; a size below 2 leaves no room for text.
  int width = size - 1 < 1023 ? size - 1 : 1023;
  if (width < 1) return 0;
  char format[32];
  // For a size of 64 this makes a format that skips white space and reads up to 63 bytes between
  // double quotes.
  snprintf(format, sizeof format, " \"%%%d[^\"]\"", width);
  int got = stream_scanf(stream, format, buffer);
  if (got == 1) return 1;
  // When the next byte is not a quote, the first scan leaves it unread, so a bare word can still
  // be read here from its first letter.
  snprintf(format, sizeof format, "%%%ds", width);
  return stream_scanf(stream, format, buffer);
}
