/*
 * Converts rows between a raw bitmap's layout and host picture and mask buffers, with one template
 * instantiation per layout. RawToPictureCode picks an instantiation from the job's channel count,
 * pixel size and alpha choice. Then, for each row from first up to end - 1, it copies colours into
 * picture pixels. It premultiplies them when the picture keeps alpha, and otherwise writes the
 * inverted alpha into the mask. PictureToRawCode goes the other way, producing four-byte RGBA or
 * three-byte RGB rows; it undoes premultiplication through a compile-time table or reads alpha
 * from the mask.
 */
#include "raw_bitmap_converter_code.h"

#include "common/picture_access.h"

namespace {

// (v * 256) / (a + 1), low 8 bits, for every alpha a and colour byte v.
struct UnpremultiplyTable {
    // The table is built at compile time, 256 by 256 bytes, and alpha picks the row. Example: a
    // 127 and c 100 give 25600 / 128 = 200. When c is at most a, as in premultiplied data, the
    // quotient stays below 256.
    uint8_t v[256][256];
    constexpr UnpremultiplyTable() : v() {
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c) v[a][c] = static_cast<uint8_t>((c * 256) / (a + 1));
    }
};
constexpr UnpremultiplyTable kUnpremultiply;

// The result never exceeds a. For example, v 200 and a 127 give 200 * 128 >> 8 = 100, and the
// table turns that back into 200.
inline uint8_t Premultiply(unsigned v, unsigned a) { return static_cast<uint8_t>((v * (a + 1)) >> 8); }

inline void PutGray(uint8_t* p, uint8_t g) { p[BLUE_PIX] = p[GREEN_PIX] = p[RED_PIX] = g; }

enum class Kind { Gray, GrayAlpha, RGB, RGBA };

// One row per call; PB is the raw pixel size, fixed so the compiler can unroll.
template <int PB, Kind K, bool AlphaChannel>
void RawRowToPicture(const RawToPictureJob& j, const uint8_t* s, uint8_t* p, uint8_t* m) {
    const unsigned ro = j.red, go = j.green, bo = j.blue, ao = j.alpha;
    // Picture pixels are kBytesPerPixel apart and raw pixels are PB apart. The loop steps both
    // pointers together, one column at a time.
    for (int32_t x = 0; x < j.width; ++x, s += PB, p += kBytesPerPixel) {
        // The Gray and RGB kinds write only the picture's colour bytes, leaving its alpha byte and
        // the mask untouched.
        if constexpr (K == Kind::Gray) {
            PutGray(p, s[ro]);
        } else if constexpr (K == Kind::RGB) {
            p[BLUE_PIX] = s[bo];
            p[GREEN_PIX] = s[go];
            p[RED_PIX] = s[ro];
        } else {
            // With an alpha channel, the picture gets premultiplied colour plus the raw alpha.
            // Otherwise colour is copied unchanged and 255 - a goes to the mask as gray, so a
            // fully opaque pixel (a 255) writes mask 0.
            const unsigned a = s[ao];
            if constexpr (AlphaChannel) {
                if constexpr (K == Kind::GrayAlpha) {
                    PutGray(p, Premultiply(s[ro], a));
                } else {
                    p[BLUE_PIX] = Premultiply(s[bo], a);
                    p[GREEN_PIX] = Premultiply(s[go], a);
                    p[RED_PIX] = Premultiply(s[ro], a);
                }
                p[ALPHA_PIX] = static_cast<uint8_t>(a);
            } else {
                if constexpr (K == Kind::GrayAlpha) {
                    PutGray(p, s[ro]);
                } else {
                    p[BLUE_PIX] = s[bo];
                    p[GREEN_PIX] = s[go];
                    p[RED_PIX] = s[ro];
                }
                PutGray(m, static_cast<uint8_t>(255 - a));
                m += kBytesPerPixel;
            }
        }
    }
}

template <int PB, Kind K, bool AlphaChannel>
void RawRowsToPicture(const RawToPictureJob& j, int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
        // Jobs without a mask pass nil. Only the alpha kinds converted without an alpha channel
        // write through it.
        uint8_t* m = j.mask ? j.mask + y * j.maskStride : nullptr;
        RawRowToPicture<PB, K, AlphaChannel>(j, j.raw + y * j.rawRowBytes, j.picture + y * j.pictureStride, m);
    }
}

}  // namespace

void RawToPictureCode(const RawToPictureJob& j, int32_t first, int32_t end) {
    // Pixel sizes follow the layouts: 1 channel in 1 byte, 2 in 2, 3 in 3 or 4, 4 in 4.
    switch (j.channels * 8 + j.pixelBytes) {
        case 1 * 8 + 1: RawRowsToPicture<1, Kind::Gray, false>(j, first, end); break;
        case 2 * 8 + 2:
            if (j.alphaChannel) RawRowsToPicture<2, Kind::GrayAlpha, true>(j, first, end);
            else RawRowsToPicture<2, Kind::GrayAlpha, false>(j, first, end);
            break;
        case 3 * 8 + 3: RawRowsToPicture<3, Kind::RGB, false>(j, first, end); break;
        // Example: RGBX has 3 channels in 4 bytes, so its key is 3 * 8 + 4 = 28. It takes the
        // four-byte RGB case, which skips the padding byte.
        case 3 * 8 + 4: RawRowsToPicture<4, Kind::RGB, false>(j, first, end); break;
        case 4 * 8 + 4:
            if (j.alphaChannel) RawRowsToPicture<4, Kind::RGBA, true>(j, first, end);
            else RawRowsToPicture<4, Kind::RGBA, false>(j, first, end);
            break;
        default: break;  // no layout has this shape: nothing is written
    }
}

void PictureToRawCode(const PictureToRawJob& j, int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* p = j.picture + y * j.pictureStride;
        uint8_t* r = j.raw + y * j.rawRowBytes;
        // Raw rows come out as 4 bytes R, G, B, A, or as 3 bytes R, G, B in kOpaque, whatever byte
        // order the bitmap's format names. rawRowBytes supplies the row step.
        switch (j.mode) {
            case PictureToRawJob::kUnpremultiply:
                for (int32_t x = 0; x < j.width; ++x, p += kBytesPerPixel, r += 4) {
                    // The pixel's alpha selects the table row, and each colour byte indexes into
                    // it.
                    const uint8_t* row = kUnpremultiply.v[p[ALPHA_PIX]];
                    r[0] = row[p[RED_PIX]];
                    r[1] = row[p[GREEN_PIX]];
                    r[2] = row[p[BLUE_PIX]];
                    r[3] = p[ALPHA_PIX];
                }
                break;
            case PictureToRawJob::kMask: {
                const uint8_t* m = j.mask + y * j.maskStride;
                for (int32_t x = 0; x < j.width; ++x, p += kBytesPerPixel, m += kBytesPerPixel, r += 4) {
                    r[0] = p[RED_PIX];
                    r[1] = p[GREEN_PIX];
                    r[2] = p[BLUE_PIX];
                    // The mask's red byte is taken as its gray value, so mask 0 becomes alpha 255.
                    r[3] = static_cast<uint8_t>(255 - m[RED_PIX]);
                }
                break;
            }
            case PictureToRawJob::kOpaque:
                for (int32_t x = 0; x < j.width; ++x, p += kBytesPerPixel, r += 3) {
                    r[0] = p[RED_PIX];
                    r[1] = p[GREEN_PIX];
                    r[2] = p[BLUE_PIX];
                }
                break;
        }
    }
}
