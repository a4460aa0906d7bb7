// Pictures served by the stand-in host: cairo image surfaces.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "host.h"

namespace kxhost {

// The host's own instance data of "Picture".
struct PictureData {
    cairo_surface_t* surface;    // nil when the picture could not be made
    REALobject mask;             // a reference held by the picture, or nil
    int64_t depth;
    int64_t imageCount;
    bool hasAlpha;
    int64_t locks;               // open description locks, from any thread
    cairo_t* lockContext;        // the one context every open lock hands out
};

// The widest and tallest picture there can be: cairo's image surfaces are no
// larger.
constexpr int64_t kMaxPictureSide = 32767;

// New pictures with one reference for the caller; nil for an unusable size.
REALobject NewPicture(Host& h, int64_t width, int64_t height, int64_t depth = 32);
REALobject NewAlphaPicture(Host& h, int64_t width, int64_t height);
PictureData* Picture(Host& h, REALobject picture);
cairo_surface_t* PictureSurface(Host& h, REALobject picture);
// Byte address of pixel (x, y): blue, green, red, alpha.
uint8_t* PicturePixel(Host& h, REALobject picture, int x, int y);
void SetImageCount(Host& h, REALobject picture, int64_t count);
// PNG files through cairo. A PNG with alpha loads as a picture with an alpha
// channel, any other as a 32-bit picture.
REALobject LoadPNG(Host& h, const std::string& path);
bool SavePNG(Host& h, REALobject picture, const std::string& path);

}  // namespace kxhost
