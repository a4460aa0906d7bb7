#include "png_files.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/pixel_words.h"
#include "host/picture.h"

namespace kxgallery {

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;

// A file's bytes, read from the front.
struct Bytes {
    const unsigned char* data;
    size_t size, read = 0;
};

cairo_status_t ReadFrom(void* from, unsigned char* data, unsigned length) {
    Bytes& b = *static_cast<Bytes*>(from);
    if (length > b.size - b.read) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, b.data + b.read, length);
    b.read += length;
    return CAIRO_STATUS_SUCCESS;
}

// The whole of a file; false with the system's reason.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes, std::string* why) {
    FilePtr file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        *why = std::strerror(errno);
        return false;
    }
    unsigned char block[1 << 16];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file.get())) > 0) bytes->insert(bytes->end(), block, block + n);
    if (std::ferror(file.get())) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

// What rules out the size a PNG's header gives, before anything tries to
// make room for it: no pixels one way, or more than a picture can hold.
// Empty when the size is usable or the header is not where it belongs (the
// decoder then says what is wrong).
std::string SizeProblem(const std::vector<unsigned char>& png) {
    // Signature, then the IHDR chunk: length, type, width, height (big-endian).
    if (png.size() < 24 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) return "";
    auto word = [&](size_t at) {
        return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
    };
    const uint32_t width = word(16), height = word(20);
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    const std::string most = std::to_string(kxhost::kMaxPictureSide);
    if (width == 0 || height == 0)
        return "the PNG's header gives a size of " + size + "; a picture has at least 1 x 1 pixels";
    if (width > kxhost::kMaxPictureSide || height > kxhost::kMaxPictureSide)
        return "the PNG's header asks for " + size + " pixels; a picture here is at most " + most + " x " + most;
    return "";
}

// Why libpng cannot read a PNG through, in its own words; empty when it can.
std::string DamageReason(const std::vector<unsigned char>& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    bool read = png_image_begin_read_from_memory(&image, png.data(), png.size()) != 0;
    if (read) {
        // Grey and alpha are enough to decode every row, and with alpha kept
        // libpng only writes the buffer (composing would read it).
        image.format = PNG_FORMAT_GA;
        const size_t bytes = size_t{image.width} * 2 * image.height;
        std::unique_ptr<void, void (*)(void*)> rows(std::malloc(bytes), std::free);
        if (!rows) {
            png_image_free(&image);
            return "";
        }
        read = png_image_finish_read(&image, nullptr, rows.get(), 0, nullptr) != 0;
    }
    const std::string message = image.message;
    png_image_free(&image);
    if (read) return "";
    if (message == "read beyond end of data") return "a damaged PNG, cut short (libpng: " + message + ")";
    return "a damaged PNG (libpng: " + message + ")";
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
    std::vector<unsigned char> file;
    if (!ReadWholeFile(path, &file, why)) return nullptr;
    // cairo says no more than "error while reading" for a file of another kind.
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
        *why = "not a PNG file";
        return nullptr;
    }
    *why = SizeProblem(file);
    if (!why->empty()) return nullptr;
    Bytes reader{file.data(), file.size()};
    SurfacePtr png(cairo_image_surface_create_from_png_stream(ReadFrom, &reader), cairo_surface_destroy);
    if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) {
        // cairo reports every fault of the file as a lack of memory.
        *why = DamageReason(file);
        if (why->empty()) *why = cairo_status_to_string(cairo_surface_status(png.get()));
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
