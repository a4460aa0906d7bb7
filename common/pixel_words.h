// A 4-byte pixel as one little-endian word: blue in the low byte, then green,
// red and the fourth byte, so that a Xojo colour's &hRRGGBB lines up with the
// word's low 24 bits.
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint32_t kRGBBits = 0x00FFFFFFu;

inline uint32_t LoadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StorePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// Byte `b` (0 to 3, in memory order) of a pixel word.
inline uint32_t PixelByte(uint32_t word, int b) { return (word >> (8 * b)) & 0xFFu; }

// Per byte, the mean of two pixel words rounded down: (a + b) >> 1 for
// each of the four bytes at once.
inline uint32_t ByteMeans(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1); }

// A Xojo colour &hTTRRGGBB as a result pixel word: red, green, blue, and 255
// in the fourth byte (what the host's new 32-bit pictures hold there).
inline uint32_t PixelWord(uint32_t color) { return 0xFF000000u | (color & kRGBBits); }

// The effects' mask blend: a black mask pixel keeps the effect colour;
// otherwise each of blue, green and red (bytes 0 to 2) becomes
// (m * s + (255 - m) * e) >> 8; the fourth byte stays the effect's.
inline void BlendThroughMask(uint8_t* out, const uint8_t* src, const uint8_t* maskPixel) {
    if ((maskPixel[0] | maskPixel[1] | maskPixel[2]) == 0) return;
    for (int c = 0; c < 3; ++c) {
        unsigned m = maskPixel[c];
        out[c] = static_cast<uint8_t>((m * src[c] + (255 - m) * out[c]) >> 8);
    }
}
