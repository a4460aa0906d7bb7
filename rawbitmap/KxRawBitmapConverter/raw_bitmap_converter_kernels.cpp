/*
 * Converts between raw bitmap rows and picture buffers in two ways. The Reference functions write
 * one byte at a time. The Code functions load whole 32-bit pixels, take channels out with shifts
 * and write each result with a single store, except that three-byte raw pixels fall back to the
 * byte path. DispatchLayout turns a job's channel count, pixel size and alpha choice into one
 * instantiation of PlainRows or WordRows. Both walk rows from first up to end - 1 using the job's
 * strides. Picture to raw produces four-byte RGBA, either unpremultiplied or with alpha taken from
 * a mask, or three-byte RGB for opaque pictures.
 */
#include "raw_bitmap_converter_kernels.h"

#include "common/picture_access.h"
#include "common/pixel_words.h"

namespace {

// (v * 256) / (a + 1), low 8 bits, for every alpha a and colour byte v.
struct UnpremultiplyTable {
    // This table is used only by PictureToRawCode. The reference path divides directly, and since
    // both keep the low 8 bits of the same quotient, they produce the same byte.
    uint8_t v[256][256];
    constexpr UnpremultiplyTable() : v() {
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c) v[a][c] = static_cast<uint8_t>((c * 256) / (a + 1));
    }
};
constexpr UnpremultiplyTable kUnpremultiply;

// Returns a 32-bit value so it can be shifted into a packed word. The result never exceeds a, so
// it fits in a byte.
inline uint32_t Premultiply(uint32_t v, uint32_t a) { return (v * (a + 1)) >> 8; }

enum class Kind { Gray, GrayAlpha, RGB, RGBA };

// Calls Rows<PB, K, AlphaChannel>::Run for the job's layout; other shapes
// (an invalid bitmap) get nothing written. Pixel sizes follow the layouts:
// 1 channel in 1 byte, 2 in 2, 3 in 3 or 4, 4 in 4.
template <template <int, Kind, bool> class Rows>
void DispatchLayout(const RawToPictureJob& j, int32_t first, int32_t end) {
    // Same key as RawToPictureCode. For example, 2 channels in 2 bytes gives 18, which covers both
    // gA and Ag.
    switch (j.channels * 8 + j.pixelBytes) {
        case 1 * 8 + 1: return Rows<1, Kind::Gray, false>::Run(j, first, end);
        case 2 * 8 + 2:
            return j.alphaChannel ? Rows<2, Kind::GrayAlpha, true>::Run(j, first, end)
                                  : Rows<2, Kind::GrayAlpha, false>::Run(j, first, end);
        case 3 * 8 + 3: return Rows<3, Kind::RGB, false>::Run(j, first, end);
        case 3 * 8 + 4: return Rows<4, Kind::RGB, false>::Run(j, first, end);
        case 4 * 8 + 4:
            return j.alphaChannel ? Rows<4, Kind::RGBA, true>::Run(j, first, end)
                                  : Rows<4, Kind::RGBA, false>::Run(j, first, end);
        default: return;
    }
}

// ---- plain: one byte at a time, as the rules read

inline void PutGray(uint8_t* p, uint8_t g) { p[BLUE_PIX] = p[GREEN_PIX] = p[RED_PIX] = g; }

template <int PB, Kind K, bool AlphaChannel>
struct PlainRows {
    static void Run(const RawToPictureJob& j, int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const uint8_t* s = j.raw + y * j.rawRowBytes;
            uint8_t* p = j.picture + y * j.pictureStride;
            uint8_t* m = j.mask ? j.mask + y * j.maskStride : nullptr;
            for (int32_t x = 0; x < j.width; ++x, s += PB, p += kBytesPerPixel) {
                // Alpha is read for every kind. For Gray the alpha offset is 0, so the value is
                // the gray byte itself, but only the alpha kinds use it.
                const uint8_t r = s[j.red], a = s[j.alpha];
                // The gray kinds copy their single value into green and blue as well as red.
                const uint8_t g = K == Kind::Gray || K == Kind::GrayAlpha ? r : s[j.green];
                const uint8_t b = K == Kind::Gray || K == Kind::GrayAlpha ? r : s[j.blue];
                // The premultiplied path writes all four picture bytes. The other path leaves the
                // picture's alpha alone and writes the mask only for kinds that have alpha.
                if constexpr (AlphaChannel) {
                    p[BLUE_PIX] = static_cast<uint8_t>(Premultiply(b, a));
                    p[GREEN_PIX] = static_cast<uint8_t>(Premultiply(g, a));
                    p[RED_PIX] = static_cast<uint8_t>(Premultiply(r, a));
                    p[ALPHA_PIX] = a;
                } else {
                    p[BLUE_PIX] = b;
                    p[GREEN_PIX] = g;
                    p[RED_PIX] = r;
                    if constexpr (K == Kind::GrayAlpha || K == Kind::RGBA) {
                        PutGray(m, static_cast<uint8_t>(255 - a));
                        m += kBytesPerPixel;
                    }
                }
            }
        }
    }
};

// ---- fast: whole 32-bit pixels, channels found by shifts, so the compiler
// can work on several pixels at once. A byte the rules leave alone is carried
// over from the pixel's old value.

constexpr uint32_t kAlphaByte = 0xFFu << (8 * ALPHA_PIX);

template <int PB>
inline uint32_t LoadRawPixel(const uint8_t* s) {
    // For PB 1 and 2 the word is built from bytes, so byte k lands at bits 8k. Ag bytes &hC0, &h40
    // give &h40C0.
    if constexpr (PB == 4) return LoadPixel(s);
    else if constexpr (PB == 2) return s[0] | (s[1] << 8);
    else return s[0];
}

inline uint32_t PackColor(uint32_t r, uint32_t g, uint32_t b) {
    // Each channel is placed at its picture byte position, so one StorePixel writes all three.
    return (b << (8 * BLUE_PIX)) | (g << (8 * GREEN_PIX)) | (r << (8 * RED_PIX));
}

template <int PB, Kind K, bool AlphaChannel>
struct WordRows {
    // Raw pixel value v (its bytes in memory order) into picture pixel x.
    struct Pixel {
        // These are shift amounts, 8 times each raw offset. For Ag, red offset 1 gives rs 8 and
        // alpha offset 0 gives as 0, so v &h40C0 yields r &h40 and a &hC0.
        uint32_t rs, gs, bs, as;
        uint8_t* p;
        uint8_t* m;
        void operator()(uint32_t v, int32_t x) const {
            const uint32_t r = (v >> rs) & 255, a = (v >> as) & 255;
            const uint32_t g = K == Kind::Gray || K == Kind::GrayAlpha ? r : (v >> gs) & 255;
            const uint32_t b = K == Kind::Gray || K == Kind::GrayAlpha ? r : (v >> bs) & 255;
            uint8_t* out = p + x * kBytesPerPixel;
            if constexpr (AlphaChannel) {
                StorePixel(out,
                           PackColor(Premultiply(r, a), Premultiply(g, a), Premultiply(b, a)) | (a << (8 * ALPHA_PIX)));
            } else {
                // The old word is read so its alpha byte survives the store, just as PlainRows
                // leaves that byte unwritten.
                StorePixel(out, (LoadPixel(out) & kAlphaByte) | PackColor(r, g, b));
                if constexpr (K == Kind::GrayAlpha || K == Kind::RGBA) {
                    uint8_t* mp = m + x * kBytesPerPixel;
                    // (255 - a) * &h010101 fills the mask's red, green and blue with the same
                    // gray. An opaque pixel (a 255) gives 0.
                    StorePixel(mp, (LoadPixel(mp) & kAlphaByte) | (255 - a) * 0x010101u);
                }
            }
        }
    };

    static void Run(const RawToPictureJob& j, int32_t first, int32_t end) {
        if constexpr (PB == 3) {
            // Three-byte pixels do not vectorise this way; byte reads are faster.
            PlainRows<PB, K, AlphaChannel>::Run(j, first, end);
        } else {
            // The Pixel functor is rebuilt for each row with that row's picture and mask bases.
            // Pixels are addressed by x rather than by stepped pointers, so each column is
            // computed on its own.
            const int32_t w = j.width;
            for (int32_t y = first; y < end; ++y) {
                const uint8_t* s = j.raw + y * j.rawRowBytes;
                const Pixel put{8u * j.red, 8u * j.green, 8u * j.blue, 8u * j.alpha, j.picture + y * j.pictureStride,
                                j.mask ? j.mask + y * j.maskStride : nullptr};
                for (int32_t x = 0; x < w; ++x) put(LoadRawPixel<PB>(s + x * PB), x);
            }
        }
    }
};

}  // namespace

void RawToPictureReference(const RawToPictureJob& j, int32_t first, int32_t end) {
    // Byte-by-byte version of RawToPictureCode, with every picture and mask byte written
    // separately.
    DispatchLayout<PlainRows>(j, first, end);
}

// Three-byte layouts still end up in PlainRows, through WordRows' PB 3 branch.
void RawToPictureCode(const RawToPictureJob& j, int32_t first, int32_t end) { DispatchLayout<WordRows>(j, first, end); }

void PictureToRawReference(const PictureToRawJob& j, int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* p = j.picture + y * j.pictureStride;
        // kMask mode reads through m, so a job in that mode must carry a mask.
        const uint8_t* m = j.mask ? j.mask + y * j.maskStride : nullptr;
        uint8_t* r = j.raw + y * j.rawRowBytes;
        for (int32_t x = 0; x < j.width; ++x, p += kBytesPerPixel) {
            // The mode switch sits inside the pixel loop, so each case advances r by its own pixel
            // size, 4 or 3.
            switch (j.mode) {
                case PictureToRawJob::kUnpremultiply: {
                    const unsigned a = p[ALPHA_PIX];
                    // Example: colour 100 with alpha 127 gives 25600 / 128 = 200. The cast keeps
                    // the low 8 bits, as the table does.
                    r[0] = static_cast<uint8_t>(p[RED_PIX] * 256u / (a + 1));
                    r[1] = static_cast<uint8_t>(p[GREEN_PIX] * 256u / (a + 1));
                    r[2] = static_cast<uint8_t>(p[BLUE_PIX] * 256u / (a + 1));
                    r[3] = static_cast<uint8_t>(a);
                    r += 4;
                    break;
                }
                case PictureToRawJob::kMask:
                    r[0] = p[RED_PIX];
                    r[1] = p[GREEN_PIX];
                    r[2] = p[BLUE_PIX];
                    r[3] = static_cast<uint8_t>(255 - m[RED_PIX]);
                    m += kBytesPerPixel;
                    r += 4;
                    break;
                case PictureToRawJob::kOpaque:
                    r[0] = p[RED_PIX];
                    r[1] = p[GREEN_PIX];
                    r[2] = p[BLUE_PIX];
                    r += 3;
                    break;
            }
        }
    }
}

void PictureToRawCode(const PictureToRawJob& j, int32_t first, int32_t end) {
    // These extract a channel from a loaded picture word at the picture's byte positions.
    auto red = [](uint32_t v) { return (v >> (8 * RED_PIX)) & 255; };
    auto green = [](uint32_t v) { return (v >> (8 * GREEN_PIX)) & 255; };
    auto blue = [](uint32_t v) { return (v >> (8 * BLUE_PIX)) & 255; };
    const int32_t w = j.width;
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* p = j.picture + y * j.pictureStride;
        uint8_t* r = j.raw + y * j.rawRowBytes;
        switch (j.mode) {
            case PictureToRawJob::kUnpremultiply:
                for (int32_t x = 0; x < w; ++x) {
                    const uint32_t v = LoadPixel(p + x * kBytesPerPixel);
                    const uint32_t a = (v >> (8 * ALPHA_PIX)) & 255;
                    const uint8_t* row = kUnpremultiply.v[a];
                    // Packs R, G, B and A from the lowest byte up and writes them with one
                    // four-byte store.
                    StorePixel(r + 4 * x, row[red(v)] | (row[green(v)] << 8) | (row[blue(v)] << 16) | (a << 24));
                }
                break;
            case PictureToRawJob::kMask: {
                const uint8_t* m = j.mask + y * j.maskStride;
                for (int32_t x = 0; x < w; ++x) {
                    const uint32_t v = LoadPixel(p + x * kBytesPerPixel);
                    // Only the mask's red byte is read, as in the reference path.
                    const uint32_t alpha = 255 - red(LoadPixel(m + x * kBytesPerPixel));
                    StorePixel(r + 4 * x, red(v) | (green(v) << 8) | (blue(v) << 16) | (alpha << 24));
                }
                break;
            }
            case PictureToRawJob::kOpaque: {
                // Four pixels make three whole words of red, green, blue bytes.
                int32_t x = 0;
                // Four pixels fill 12 raw bytes, exactly three words: R0 G0 B0 R1, then G1 B1 R2
                // G2, then B2 R3 G3 B3, each from the low byte up. Width 10 runs this loop twice
                // and leaves 2 pixels for the tail.
                for (; x + 4 <= w; x += 4) {
                    const uint8_t* q = p + x * kBytesPerPixel;
                    const uint32_t v0 = LoadPixel(q), v1 = LoadPixel(q + 4), v2 = LoadPixel(q + 8),
                                   v3 = LoadPixel(q + 12);
                    uint8_t* o = r + 3 * x;
                    StorePixel(o, red(v0) | (green(v0) << 8) | (blue(v0) << 16) | (red(v1) << 24));
                    StorePixel(o + 4, green(v1) | (blue(v1) << 8) | (red(v2) << 16) | (green(v2) << 24));
                    StorePixel(o + 8, blue(v2) | (red(v3) << 8) | (green(v3) << 16) | (blue(v3) << 24));
                }
                // The tail handles widths that are not a multiple of 4 byte by byte, so nothing
                // past the row's 3 * width bytes is written.
                for (; x < w; ++x) {
                    const uint32_t v = LoadPixel(p + x * kBytesPerPixel);
                    uint8_t* o = r + 3 * x;
                    o[0] = static_cast<uint8_t>(red(v));
                    o[1] = static_cast<uint8_t>(green(v));
                    o[2] = static_cast<uint8_t>(blue(v));
                }
                break;
            }
        }
    }
}
