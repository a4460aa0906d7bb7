#include "png_files.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/pixel_words.h"
#include "host/picture.h"

namespace kxgallery {

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;

cairo_status_t ReadFrom(void* file, unsigned char* data, unsigned length) {
    return std::fread(data, 1, length, static_cast<std::FILE*>(file)) == length ? CAIRO_STATUS_SUCCESS
                                                                                : CAIRO_STATUS_READ_ERROR;
}

cairo_status_t WriteTo(void* file, const unsigned char* data, unsigned length) {
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(file)) == length ? CAIRO_STATUS_SUCCESS
                                                                                 : CAIRO_STATUS_WRITE_ERROR;
}

// A picture of `width` x `height` with one grey byte a pixel: `grey(x, y)`.
template <class Grey>
REALobject GreyPicture(kxhost::Host& h, int width, int height, Grey grey) {
    REALobject pic = kxhost::NewPicture(h, width, height, 32);
    if (!pic) return nullptr;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = kxhost::PicturePixel(h, pic, 0, y);
        for (int x = 0; x < width; ++x) {
            const uint32_t g = grey(x, y);
            StorePixel(row + 4 * x, 0xFF000000u | g << 16 | g << 8 | g);
        }
    }
    cairo_surface_mark_dirty(kxhost::PictureSurface(h, pic));
    return pic;
}

// The transparency of a picture's mask of its own size (Xojo masks are grey:
// white clear, black opaque); false without one.
bool MaskAlpha(kxhost::Host& h, REALobject picture, int width, int height, Alpha* alpha) {
    const REALobject mask = kxhost::Picture(h, picture)->mask;
    cairo_surface_t* m = mask ? kxhost::PictureSurface(h, mask) : nullptr;
    if (!m || cairo_image_surface_get_width(m) != width || cairo_image_surface_get_height(m) != height ||
        (cairo_image_surface_get_format(m) != CAIRO_FORMAT_RGB24 &&
         cairo_image_surface_get_format(m) != CAIRO_FORMAT_ARGB32))
        return false;
    alpha->width = width;
    alpha->height = height;
    alpha->values.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = kxhost::PicturePixel(h, mask, 0, y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + 4 * x;
            alpha->values[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(255 - (p[0] + p[1] + p[2] + 1) / 3);
        }
    }
    return true;
}

}  // namespace

REALobject LoadPicture(kxhost::Host& h, const std::string& path, bool withMask, Alpha* alpha, std::string* why) {
    FilePtr file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        *why = std::strerror(errno);
        return nullptr;
    }
    // cairo says no more than "error while reading" for a file of another kind.
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[8];
    if (std::fread(head, 1, 8, file.get()) != 8 || std::memcmp(head, kSignature, 8) != 0) {
        *why = std::ferror(file.get()) ? std::strerror(errno) : "not a PNG file";
        return nullptr;
    }
    std::rewind(file.get());
    SurfacePtr png(cairo_image_surface_create_from_png_stream(ReadFrom, file.get()), cairo_surface_destroy);
    if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) {
        *why = cairo_status_to_string(cairo_surface_status(png.get()));
        return nullptr;
    }
    cairo_surface_t* s = png.get();
    const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
    const bool hasAlpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    kxhost::Ref pic(h, kxhost::NewPicture(h, width, height, 32));
    if (!pic) {
        *why = "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " cannot be made";
        return nullptr;
    }
    // cairo gives colours premultiplied by alpha; the effects get them straight.
    cairo_surface_flush(s);
    Alpha found{width, height, {}};
    bool transparent = false;
    if (hasAlpha) found.values.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in =
            cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
        uint8_t* out = kxhost::PicturePixel(h, pic, 0, y);
        for (int x = 0; x < width; ++x) {
            uint32_t v = LoadPixel(in + 4 * x) | 0xFF000000u;
            if (hasAlpha) {
                const uint32_t a = in[4 * x + 3];
                found.values[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(a);
                transparent |= a != 255;
                if (a != 255) {
                    v = 0xFF000000u;
                    for (int c = 0; c < 3; ++c)
                        if (a) v |= std::min(255u, (in[4 * x + c] * 255u + a / 2) / a) << (8 * c);
                }
            }
            StorePixel(out + 4 * x, v);
        }
    }
    cairo_surface_mark_dirty(kxhost::PictureSurface(h, pic));
    if (withMask && transparent) {
        kxhost::Ref mask(h, GreyPicture(h, width, height, [&](int x, int y) {
                             return 255u - found.values[static_cast<size_t>(y) * width + x];
                         }));
        if (!mask) {
            *why = "no room for its mask";
            return nullptr;
        }
        h.Assign(pic, "Mask(assigns newMask as Picture)", mask.get());
        if (alpha) *alpha = std::move(found);
    }
    return pic.release();
}

bool SavePicture(kxhost::Host& h, REALobject picture, const Alpha& fallback, const std::string& path,
                 std::string* why) {
    cairo_surface_t* s = kxhost::PictureSurface(h, picture);
    if (!s) {
        *why = "not a picture";
        return false;
    }
    cairo_surface_flush(s);
    const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
    Alpha own;
    const Alpha* alpha = kxhost::Picture(h, picture)->hasAlpha        ? nullptr  // cairo writes it as it is
                         : MaskAlpha(h, picture, width, height, &own) ? &own
                         : fallback.width == width && fallback.height == height && !fallback.values.empty() ? &fallback
                                                                                                            : nullptr;
    SurfacePtr out(nullptr, cairo_surface_destroy);
    if (alpha) {
        // Colours premultiplied, as cairo's writer expects them.
        out.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) {
            *why = cairo_status_to_string(cairo_surface_status(out.get()));
            return false;
        }
        cairo_surface_flush(out.get());
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = kxhost::PicturePixel(h, picture, 0, y);
            uint8_t* o = cairo_image_surface_get_data(out.get()) +
                         static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(out.get());
            for (int x = 0; x < width; ++x) {
                const uint32_t a = alpha->values[static_cast<size_t>(y) * width + x];
                for (int c = 0; c < 3; ++c) o[4 * x + c] = static_cast<uint8_t>((in[4 * x + c] * a + 127) / 255);
                o[4 * x + 3] = static_cast<uint8_t>(a);
            }
        }
        cairo_surface_mark_dirty(out.get());
        s = out.get();
    }
    FilePtr file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        *why = std::strerror(errno);
        return false;
    }
    const cairo_status_t status = cairo_surface_write_to_png_stream(s, WriteTo, file.get());
    if (status != CAIRO_STATUS_SUCCESS) {
        *why = cairo_status_to_string(status);
        return false;
    }
    if (std::fclose(file.release()) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace kxgallery
