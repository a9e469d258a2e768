// The inner loops of the software ground compositor in their fast form:
// one row span of a decal (nearest or bilinear) and one row of the shading
// multiply, in the 16-bit arithmetic of the processor's packed-integer
// unit. A byte x widens to x * 257; hi(a, b) is the upper 16 bits of the
// product of two unsigned 16-bit numbers; sums saturate at 65535. The plain
// forms (decal_rasterise, shade_span_plain) use 8-bit weights and may
// differ in the last bits of a channel.
//
// Coordinates u, v and their steps are 16.16 fixed point: texels for the
// decal spans, samples for the shading span. Pixels are 3 bytes (R, G, B),
// decal texels 4 (R, G, B, A), shading samples 3 at half intensity.
#pragma once

#include <cstdint>

// Set by cpu_detect_mmx when the processor has the packed-integer unit the
// spans use; the start-up clears it for "--nommx".
extern int mmx_enabled;

// Looks at CPUID once and sets mmx_enabled.
void cpu_detect_mmx();

// The start-up's handling of "--nommx": clears the flag, logging
// "Ignoring MMX" when it was set.
void mmx_disable();

// count pixels from target; texel column clamp(u >> 16, 0, width - 1), row
// likewise; alpha 0 leaves a pixel, 255 replaces it, else blends.
void mmx_span_decal_nearest(uint8_t* target, int count, const uint8_t* texels, int width, int height, int32_t u,
                            int32_t v, int32_t du, int32_t dv);

// The same with the four texels around (u, v) - half a texel filtered
// bilinearly, alpha included, clamped at the image's edges.
void mmx_span_decal_bilinear(uint8_t* target, int count, const uint8_t* texels, int width, int height, int32_t u,
                             int32_t v, int32_t du, int32_t dv);

// One row of the shading multiply: each pixel channel times the bilinear
// shading at (u, v) / 128, at most 255. Row v is fixed for the span; u and
// u + 1 sample must lie inside the row (no clamping).
void mmx_span_shade(uint8_t* target, int count, const uint8_t* shading, int samples_per_row, int32_t u, int32_t v,
                    int32_t du);

// The plain form of the shading row with 8-bit weights, positions kept off
// the last sample: the reference the fast form is measured against.
void shade_span_plain(uint8_t* target, int count, const uint8_t* shading, int samples_per_row, int32_t u, int32_t v,
                      int32_t du);
