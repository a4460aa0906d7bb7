// Locked pixels as the distortion kernels read them: a plain record per
// picture, and the fetch of a neighbour that may lie off the picture.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "picture_access.h"
#include "pixel_words.h"

// 4-byte pixels (24-bit pictures too), rows rowBytes apart.
struct PixelPlane {
    const uint8_t* pixels;
    intptr_t rowBytes;
    int32_t width;
    int32_t height;

    const uint8_t* At(int32_t x, int32_t y) const { return pixels + y * rowBytes + intptr_t{4} * x; }
};

inline PixelPlane PlaneOf(const KBitmap& b) { return {b.pixels, KRowBytes(b), KWidth(b), KHeight(b)}; }

// The four neighbours (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1) of a
// bilinear sample; each is the plane's pixel when its column and row lie on
// the plane, and `outside` otherwise, each tested on its own. x + 1 and
// y + 1 must not overflow (callers test the position in double first).
struct Neighbours {
    uint32_t p00, p10, p01, p11;
};

inline Neighbours NeighboursOr(const PixelPlane& plane, int32_t x, int32_t y, uint32_t outside) {
    // Unsigned compares: one test a coordinate for 0 <= c < size.
    const bool x0 = static_cast<uint32_t>(x) < static_cast<uint32_t>(plane.width);
    const bool x1 = static_cast<uint32_t>(x + 1) < static_cast<uint32_t>(plane.width);
    const bool y0 = static_cast<uint32_t>(y) < static_cast<uint32_t>(plane.height);
    const bool y1 = static_cast<uint32_t>(y + 1) < static_cast<uint32_t>(plane.height);
    Neighbours n{outside, outside, outside, outside};
    if (y0) {
        if (x0) n.p00 = LoadPixel(plane.At(x, y));
        if (x1) n.p10 = LoadPixel(plane.At(x + 1, y));
    }
    if (y1) {
        if (x0) n.p01 = LoadPixel(plane.At(x, y + 1));
        if (x1) n.p11 = LoadPixel(plane.At(x + 1, y + 1));
    }
    return n;
}

// The four bytes of a pixel word as doubles, two to a register (bytes 0 and
// 1 in lo, 2 and 3 in hi), so that per-byte arithmetic in double runs two
// bytes at a time with the same rounding as one at a time.
struct PixelLanes {
    __m128d lo, hi;
};

inline PixelLanes ToLanes(uint32_t word) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
    return {_mm_cvtepi32_pd(v), _mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0x0E))};
}

// Each lane truncated toward zero into its byte; lanes lie in (-1, 256).
inline uint32_t FromLanes(PixelLanes v) {
    const __m128i ints = _mm_unpacklo_epi64(_mm_cvttpd_epi32(v.lo), _mm_cvttpd_epi32(v.hi));
    const __m128i words = _mm_packs_epi32(ints, ints);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// The bilinear blend of four neighbours, fx and fy in [0, 1): per byte
// top := p00 + (p10 - p00) * fx, bottom := p01 + (p11 - p01) * fx, then
// trunc(top + (bottom - top) * fy).
inline uint32_t LerpNeighbours(const Neighbours& n, double fx, double fy) {
    const PixelLanes p00 = ToLanes(n.p00), p10 = ToLanes(n.p10), p01 = ToLanes(n.p01), p11 = ToLanes(n.p11);
    const __m128d wx = _mm_set1_pd(fx), wy = _mm_set1_pd(fy);
    auto lerp = [](__m128d a, __m128d b, __m128d w) { return _mm_add_pd(a, _mm_mul_pd(_mm_sub_pd(b, a), w)); };
    return FromLanes({lerp(lerp(p00.lo, p10.lo, wx), lerp(p01.lo, p11.lo, wx), wy),
                      lerp(lerp(p00.hi, p10.hi, wx), lerp(p01.hi, p11.hi, wx), wy)});
}
