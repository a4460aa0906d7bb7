#include "page_curl_kernel.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.141592653589793;

// trunc(v) as a byte. The passes keep v inside (-1, 256), where this is the
// plain conversion; anything else (NaN included) is held to 0 ... 255 first.
inline uint8_t TruncByte(double v) { return static_cast<uint8_t>(v > 0 ? (v < 255 ? v : 255.0) : 0.0); }

inline void Copy(uint8_t* out, const uint8_t* in) { std::memcpy(out, in, 4); }

// A picture row of the page: page coordinates of its first pixel and their
// steps from one pixel to the next (one of the two steps is 0).
struct RowWalk {
    double x, y, dx, dy;
};

RowWalk WalkOfRow(const pagecurl_data& d, int32_t py) {
    // Picture (X, Y) inside the selection, Y counted upwards from its bottom.
    const int32_t Y = d.bottom - 1 - py;
    // Page (x', y') of X = 0, and the step per X.
    int32_t x0, y0, sx, sy;
    if (!d.horizontal) {
        x0 = 0, y0 = Y, sx = 1, sy = 0;
    } else if (d.corner == 1 || d.corner == 2) {
        x0 = Y, y0 = 0, sx = 0, sy = 1;
    } else {
        x0 = d.selectionHeight - 1 - Y, y0 = d.selectionWidth - 1, sx = 0, sy = -1;
    }
    // The corner mirrors: x' to W - 1 - x' for corners 0 and 2, y' to
    // H - 1 - y' for corners 0 and 1.
    if (d.corner == 0 || d.corner == 2) x0 = d.W - 1 - x0, sx = -sx;
    if (d.corner == 0 || d.corner == 1) y0 = d.H - 1 - y0, sy = -sy;
    return {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(sx), static_cast<double>(sy)};
}

inline bool InsideCircle(const pagecurl_data& d, double x, double y) {
    const double dx = x - d.Cx, dy = y - d.Cy;
    return d.R >= std::sqrt(dx * dx + dy * dy);
}

// One page pixel that is not above the diagonal nor beyond the tangent:
// shaded by its angle from the apex, and painted as the back of the roll when
// `roll`.
void ShadePixel(const pagecurl_data& d, uint8_t* out, const uint8_t* in, double x, double y, bool roll) {
    const double ang = ApexAngle(d, x, y);
    uint8_t p[4];
    if (std::isnan(ang)) {
        Copy(p, in);
    } else {
        const double factor = 1 - ang / d.limit;
        for (int i = 0; i < 4; ++i) p[i] = TruncByte(in[i] * factor);
    }
    if (roll) {
        const double s = std::pow(std::sin(ang * kPi / d.amax), 1.5);
        const double keep = 1 - d.opacity;
        for (int i = 0; i < 4; ++i) {
            const uint8_t c = std::isnan(s) ? 0 : TruncByte(d.curlColor[i] * s * d.opacity);
            p[i] = TruncByte(p[i] * keep + c);
        }
    }
    Copy(out, p);
}

}  // namespace

void PageCurlCode(const pagecurl_data& d, int32_t first, int32_t end) {
    if (d.W <= 0 || d.H <= 0) return;
    const double W = d.W, H = d.H;
    for (int32_t row = first; row < end; ++row) {
        const int32_t py = d.top + row;
        const uint8_t* src = d.src + py * d.srcRowBytes + 4 * static_cast<intptr_t>(d.left);
        uint8_t* dst = d.dst + py * d.dstRowBytes + 4 * static_cast<intptr_t>(d.left);
        const uint8_t* bg =
            d.background ? d.background + py * d.backgroundRowBytes + 4 * static_cast<intptr_t>(d.left) : nullptr;
        if (!d.rolled) {
            std::memcpy(dst, src, 4 * static_cast<size_t>(d.selectionWidth));
            continue;
        }
        const RowWalk walk = WalkOfRow(d, py);
        for (int32_t i = 0; i < d.selectionWidth; ++i) {
            const double x = walk.x + walk.dx * i, y = walk.y + walk.dy * i;
            const uint8_t* in = src + 4 * i;
            uint8_t* out = dst + 4 * i;
            if (W + (y - H) * d.diagonalSlope > x) {  // above the diagonal
                Copy(out, in);
                continue;
            }
            bool uncovered = x > W + (y - H) * d.tangentSlope;
            bool roll = false;
            if (!uncovered) {
                if (d.P2y + (x - d.P2x) * d.chordSlope > y)  // below the chord
                    uncovered = x > W + (y - H) * d.contactSlope && !InsideCircle(d, x, y);
                else
                    roll = !InsideCircle(d, x, y);
            }
            if (uncovered)
                Copy(out, d.keepSource ? in : bg ? bg + 4 * i : d.backColor);
            else
                ShadePixel(d, out, in, x, y, roll);
        }
    }
}
