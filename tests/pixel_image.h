// Pictures as plain byte arrays for the tests' reference versions: made into
// host pictures, read back, and compared byte for byte.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/picture.h"

namespace kxtest {

// Packed 4-byte pixels: blue, green, red, fourth byte.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Image(int width, int height, uint8_t fill = 0) : w(width), h(height), px(size_t(width) * height * 4, fill) {}
    uint8_t* at(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
    bool operator==(const Image&) const = default;
};

// Random bytes in all four channels; with few levels, many equal values
// (ties, majorities).
inline Image RandomImage(int w, int h, uint32_t seed, int levels = 256) {
    std::mt19937 rng(seed);
    Image img(w, h);
    for (auto& b : img.px) b = static_cast<uint8_t>(levels >= 256 ? rng() : rng() % levels * (255 / (levels - 1)));
    return img;
}

// A mask of black, white and arbitrary pixels.
inline Image RandomMask(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    Image m = RandomImage(w, h, seed + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (uint32_t kind = rng() % 4; kind < 2) std::memset(m.at(x, y), kind == 0 ? 0 : 255, 3);
    return m;
}

// A new picture holding the image's bytes; one reference for the caller.
inline REALobject MakePicture(kxhost::Host& h, const Image& img, int depth = 32) {
    REALobject pic = kxhost::NewPicture(h, img.w, img.h, depth);
    for (int y = 0; y < img.h; ++y) std::memcpy(kxhost::PicturePixel(h, pic, 0, y), img.at(0, y), size_t(img.w) * 4);
    cairo_surface_mark_dirty(kxhost::PictureSurface(h, pic));
    return pic;
}

inline Image ReadPicture(kxhost::Host& h, REALobject pic) {
    cairo_surface_t* s = kxhost::PictureSurface(h, pic);
    Image img(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    for (int y = 0; y < img.h; ++y) std::memcpy(img.at(0, y), kxhost::PicturePixel(h, pic, 0, y), size_t(img.w) * 4);
    return img;
}

// What a new picture of this size holds before an effect writes it.
inline Image NewPictureBytes(kxhost::Host& h, int w, int ht, int depth = 32) {
    REALobject pic = kxhost::NewPicture(h, w, ht, depth);
    Image img = ReadPicture(h, pic);
    h.Release(pic);
    return img;
}

// The first differing byte, or "" when equal.
inline std::string FirstDifference(const Image& got, const Image& want) {
    if (got.w != want.w || got.h != want.h) return "size differs";
    for (int y = 0; y < got.h; ++y)
        for (int x = 0; x < got.w; ++x)
            for (int k = 0; k < 4; ++k)
                if (got.at(x, y)[k] != want.at(x, y)[k]) {
                    char text[80];
                    std::snprintf(text, sizeof text, "(%d,%d) byte %d: %d, want %d", x, y, k, got.at(x, y)[k],
                                  want.at(x, y)[k]);
                    return text;
                }
    return "";
}

}  // namespace kxtest
