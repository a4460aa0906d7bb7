// Row worker of PolarCoordinatesEffect: for every result pixel a source
// position by the direction's map, then one bilinear sample. All arithmetic
// is in double precision, in the order the effect fixes.
#include <emmintrin.h>

#include <cmath>
#include <vector>

#include "common/pixel_words.h"
#include "polar_interlace_kernels.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2 * kPi;
constexpr double kHalfPi = kPi / 2;
constexpr double kThreeHalfPi = 3 * kPi / 2;

// fmod(theta, 2 pi) for the angles the maps form (0 <= theta <= 2 pi), where
// it returns theta itself below 2 pi.
inline double WrapAngle(double theta) { return theta < kTwoPi ? theta : std::fmod(theta, kTwoPi); }

struct Source {
    const uint8_t* pixels;
    intptr_t rowBytes;
    int32_t width;
    int32_t height;
    uint32_t back;  // the back colour pixel as a word
};

// A neighbour of a sample: outside the picture it is the back colour pixel.
// The maps never give a negative position; those columns and rows are
// outside as well, so that nothing is read before the picture.
inline uint32_t Neighbour(const Source& s, int64_t column, int64_t row) {
    if (column < 0 || row < 0 || column >= s.width || row >= s.height) return s.back;
    return LoadPixel(s.pixels + row * s.rowBytes + 4 * column);
}

// The four bytes of a pixel as doubles: bytes 0 and 1, bytes 2 and 3.
inline void Widen(uint32_t p, __m128d& low, __m128d& high) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), zero);
    low = _mm_cvtepi32_pd(v);
    high = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE));
}

// Per byte: top := p00 + (p10 - p00) * fx, bottom := p01 + (p11 - p01) * fx,
// trunc(top + (bottom - top) * fy); two bytes a register, the same operations.
inline uint32_t Bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, double fx, double fy) {
    __m128d a[2], b[2], c[2], d[2];
    Widen(p00, a[0], a[1]);
    Widen(p10, b[0], b[1]);
    Widen(p01, c[0], c[1]);
    Widen(p11, d[0], d[1]);
    const __m128d wx = _mm_set1_pd(fx), wy = _mm_set1_pd(fy);
    __m128i bytes[2];
    for (int i = 0; i < 2; ++i) {
        const __m128d top = _mm_add_pd(a[i], _mm_mul_pd(_mm_sub_pd(b[i], a[i]), wx));
        const __m128d bottom = _mm_add_pd(c[i], _mm_mul_pd(_mm_sub_pd(d[i], c[i]), wx));
        bytes[i] = _mm_cvttpd_epi32(_mm_add_pd(top, _mm_mul_pd(_mm_sub_pd(bottom, top), wy)));
    }
    // Lanes 0 and 1 of each hold two bytes' values (0 to 255).
    const __m128i four = _mm_unpacklo_epi64(bytes[0], bytes[1]);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(four, four), _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
}

// The sample at (sx, sy). Inside when trunc(sx + 0.5) and trunc(sy + 0.5) lie
// in the picture; decided in double, so that no infinite, undefined or huge
// position reaches an integer conversion.
inline uint32_t Sample(const Source& s, double sx, double sy) {
    const double ix = sx + 0.5, iy = sy + 0.5;
    if (!(ix > -1.0 && ix < s.width && iy > -1.0 && iy < s.height)) return s.back;
    const auto c0 = static_cast<int64_t>(sx);
    const auto r0 = static_cast<int64_t>(sy);
    // fmod(v, 1) is v - trunc(v), which the subtraction gives exactly.
    double fx = sx - static_cast<double>(c0);
    double fy = sy - static_cast<double>(r0);
    if (fx < 0) fx += 1;
    if (fy < 0) fy += 1;
    return Bilinear(Neighbour(s, c0, r0), Neighbour(s, c0 + 1, r0), Neighbour(s, c0, r0 + 1),
                    Neighbour(s, c0 + 1, r0 + 1), fx, fy);
}

// Rectangular to polar: the angle clockwise from straight up around
// ((W - 1) / 2, (H - 1) / 2) picks the source column, the distance the row.
// The four quadrants share one arctangent and one distance for mirrored
// columns, so each row computes them for its right half only.
void RectangularToPolarRow(const Source& s, bool flip, int32_t y, uint8_t* out) {
    const int32_t W = s.width;
    const double cx = (W - 1) / 2.0, cy = (s.height - 1) / 2.0;
    const double columnScale = (W - 1) / kTwoPi;
    const double rowScale = s.height / std::fmin(cx, cy);
    auto put = [&](int32_t x, double theta, double rho) {
        double sx = columnScale * WrapAngle(theta);
        if (!flip) sx = (W - 1) - sx;
        const uint32_t v = Sample(s, sx, rho * rowScale);
        StorePixel(out + 4 * static_cast<intptr_t>(x), v);
    };
    const double row = y;
    for (int32_t x = W / 2; x < W; ++x) {
        const int32_t mirror = W - 1 - x;  // left of the centre unless x is the centre column
        const double dx = x - cx;          // equals cx - mirror
        if (row == cy) {
            put(x, kHalfPi, dx);
            if (mirror != x) put(mirror, kThreeHalfPi, dx);
            continue;
        }
        const bool above = row < cy;
        const double dy = above ? cy - row : row - cy;
        const double a = std::atan(dx / dy);
        const double rho = std::sqrt(dy * dy + dx * dx);
        put(x, above ? a : kPi - a, rho);
        if (mirror != x) put(mirror, above ? kTwoPi - a : kPi + a, rho);
    }
}

// Polar to rectangular: per column the signed sine and cosine of the angle
// folded into its quadrant, so that a pixel is (W/2 + rho * sine, H/2 + rho *
// cosine) with rho fixed per row.
struct PolarColumns {
    std::vector<double> sine;
    std::vector<double> cosine;
};

PolarColumns PolarToRectangularColumns(int32_t W, bool flip) {
    PolarColumns columns{std::vector<double>(W), std::vector<double>(W)};
    for (int32_t x = 0; x < W; ++x) {
        const double xx = flip ? x : W - x;
        const double theta = std::fmod(xx * kTwoPi / W, kTwoPi);
        double alpha, signX, signY;  // signs of the sine and cosine terms
        if (theta < kHalfPi) {
            alpha = theta, signX = 1, signY = -1;
        } else if (theta < kPi) {
            alpha = kPi - theta, signX = 1, signY = 1;
        } else if (theta < kThreeHalfPi) {
            alpha = theta - kPi, signX = -1, signY = 1;
        } else {
            alpha = kTwoPi - theta, signX = -1, signY = -1;
        }
        // rho * (-v) is -(rho * v) and a - b is a + (-b), to the bit.
        columns.sine[x] = signX * std::sin(alpha);
        columns.cosine[x] = signY * std::cos(alpha);
    }
    return columns;
}

void PolarToRectangularRow(const Source& s, const PolarColumns& columns, int32_t y, uint8_t* out) {
    const double halfW = s.width / 2.0, halfH = s.height / 2.0;
    const double rho = std::fmin(halfW, halfH) * (static_cast<double>(y) / s.height);
    for (int32_t x = 0; x < s.width; ++x) {
        const uint32_t v = Sample(s, halfW + rho * columns.sine[x], halfH + rho * columns.cosine[x]);
        StorePixel(out + 4 * static_cast<intptr_t>(x), v);
    }
}

}  // namespace

int32_t PolarCoordinatesPart(MPParamBlock* block) {
    auto* c = reinterpret_cast<PolarCoordinatesContext*>(block->context);
    MPFilterContext& f = c->header;
    const Source source{f.srcPixels, f.srcRowBytes, f.width, f.height, LoadPixel(c->backPixel)};
    PolarColumns columns;
    if (!c->rectangularToPolar) columns = PolarToRectangularColumns(f.width, c->flipMapping);
    for (int32_t y = block->firstRow; y < block->endRow; ++y) {
        uint8_t* out = f.dstPixels + static_cast<intptr_t>(y) * f.dstRowBytes;
        if (c->rectangularToPolar)
            RectangularToPolarRow(source, c->flipMapping, y, out);
        else
            PolarToRectangularRow(source, columns, y, out);
        CountRowDone(f.rowsDone);
    }
    return 0;
}
