// Pixels as little-endian 32-bit words: blue in the low byte, then green, red
// and the fourth byte, so that a colour's &hRRGGBB is the word's low 24 bits.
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
