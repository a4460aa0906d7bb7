#include "page_curl_kernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pixel_words.h"

namespace {

constexpr double kPi = 3.141592653589793;

// trunc(v) as a byte. The passes keep v inside (-1, 256), where this is the
// plain conversion; anything else (NaN included) is held to 0 ... 255 first.
inline uint8_t TruncByte(double v) { return static_cast<uint8_t>(v > 0 ? (v < 255 ? v : 255.0) : 0.0); }

inline void FillPixels(uint8_t* out, const uint8_t* pixel, int32_t count) {
    const uint32_t word = LoadPixel(pixel);
    for (int32_t i = 0; i < count; ++i) StorePixel(out + 4 * i, word);
}

// A picture row of the page: page coordinates of its first pixel and their
// steps from one pixel to the next (one of the two steps is 0).
struct RowWalk {
    double x, y, dx, dy;
    double X(int32_t i) const { return x + dx * i; }
    double Y(int32_t i) const { return y + dy * i; }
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

// ---- Regions ----

inline bool AboveDiagonal(const pagecurl_data& d, double x, double y) { return d.W + (y - d.H) * d.diagonalSlope > x; }
inline bool BeyondTangent(const pagecurl_data& d, double x, double y) { return x > d.W + (y - d.H) * d.tangentSlope; }
inline bool BeyondContact(const pagecurl_data& d, double x, double y) { return x > d.W + (y - d.H) * d.contactSlope; }
inline bool BelowChord(const pagecurl_data& d, double x, double y) { return d.P2y + (x - d.P2x) * d.chordSlope > y; }
inline bool InsideCircle(const pagecurl_data& d, double x, double y) {
    const double dx = x - d.Cx, dy = y - d.Cy;
    return d.R >= std::sqrt(dx * dx + dy * dy);
}

// What the three passes leave at a page pixel.
enum class Paint {
    Source,     // pass 1 copies the source, passes 2 and 3 leave it
    Uncovered,  // pass 1 paints the background, passes 2 and 3 leave it
    Shade,      // pass 2 darkens the source
    ShadeRoll,  // pass 2 darkens the source, pass 3 paints the roll's back over it
};

Paint PaintAt(const pagecurl_data& d, double x, double y) {
    const bool tangent = BeyondTangent(d, x, y);
    const bool chord = BelowChord(d, x, y);
    if (tangent || (chord && BeyondContact(d, x, y) && !InsideCircle(d, x, y)))
        return d.keepSource ? Paint::Source : Paint::Uncovered;
    if (AboveDiagonal(d, x, y)) return Paint::Source;
    return !chord && !InsideCircle(d, x, y) ? Paint::ShadeRoll : Paint::Shade;
}

// ---- Exact shading of one pixel, as the passes state it ----

void ShadePixel(const pagecurl_data& d, uint8_t* out, const uint8_t* in, double x, double y, bool roll) {
    const double ang = ApexAngle(d, x, y);
    if (std::isnan(ang)) {
        StorePixel(out, LoadPixel(in));
    } else {
        const double factor = 1 - ang / d.limit;
        for (int i = 0; i < 4; ++i) out[i] = TruncByte(in[i] * factor);
    }
    if (roll) {
        const double s = std::pow(std::sin(ang * kPi / d.amax), 1.5);
        const double keep = 1 - d.opacity;
        for (int i = 0; i < 4; ++i) {
            const uint8_t c = std::isnan(s) ? 0 : TruncByte(d.curlColor[i] * s * d.opacity);
            out[i] = TruncByte(out[i] * keep + c);
        }
    }
}

// ---- Fast shading ----
//
// The shading needs acos, sin and pow per pixel; here they are replaced by
// polynomials whose error is bounded, and a byte is taken from them only
// when no integer lies within that bound of the value it truncates, so it is
// the byte the exact computation gives. The few pixels that fail the test, or
// fall outside the polynomials' range, are shaded exactly.

// asin(z) = z + z w P(w), w = z * z, 0 <= z <= 0.5: error below 2e-12.
inline double AsinPoly(double z, double w) {
    double p = 0.02930523970533579;
    p = p * w + 0.0054431851027481075;
    p = p * w + 0.019306260869368045;
    p = p * w + 0.022132443623426794;
    p = p * w + 0.030397634130580702;
    p = p * w + 0.044642358484883196;
    p = p * w + 0.075000005988290486;
    p = p * w + 0.16666666665495086;
    return z + z * w * p;
}

// sin(x) = x + x v S(v), v = x * x, 0 <= x <= pi / 2: error below 4e-13.
inline double SinPoly(double x) {
    const double v = x * x;
    double p = 1.550250902793809e-10;
    p = p * v + -2.5036745008428295e-08;
    p = p * v + 2.7557123174373272e-06;
    p = p * v + -0.0001984126870905615;
    p = p * v + 0.0083333333309403654;
    p = p * v + -0.16666666666658467;
    return x + x * v * p;
}

// How far the fast values may lie from the exact ones. The angle bound is
// far above the polynomial's 4e-12 plus acos's own last-bit error; the byte
// bounds add what single precision loses (the factor, the sine and the
// products rounded to float, the check's own sums: below 7e-5 in all).
struct Tolerances {
    double invLimit, piOverAmax, keep;
    float shadeByte;  // of byte * factor
    double sine;      // of sin(ang * pi / amax)
    float curlByte;   // of curl byte * opacity * s
    bool fast;        // the bounds are tight enough to decide most bytes
};

constexpr double kAngleTolerance = 1e-9;
constexpr double kSingleTolerance = 1e-4;

Tolerances TolerancesOf(const pagecurl_data& d) {
    Tolerances t;
    t.invLimit = 1 / d.limit;
    t.piOverAmax = kPi / d.amax;
    t.keep = 1 - d.opacity;
    const double factor = kAngleTolerance / d.limit * 1.000001 + 1e-15;
    t.sine = kAngleTolerance * t.piOverAmax * 1.000001 + 1e-12;
    const double shadeByte = 255 * factor + kSingleTolerance;
    const double curlByte = 255 * 1.5 * t.sine * 1.000001 + kSingleTolerance;
    // A page with a tiny angle limit is shaded exactly throughout.
    t.fast = shadeByte < 0.25 && curlByte < 0.25;
    t.shadeByte = static_cast<float>(t.fast ? shadeByte : 0.0);
    t.curlByte = static_cast<float>(t.fast ? curlByte : 0.0);
    return t;
}

// The bytes of a pixel as four int32 lanes.
inline __m128i LoadBytes(const uint8_t* pixel) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(LoadPixel(pixel))), zero), zero);
}

// Lanes hold 0 ... 255.
inline void StoreBytes(uint8_t* pixel, __m128i q) {
    const __m128i w = _mm_packs_epi32(q, q);
    StorePixel(pixel, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w))));
}

// trunc of the four values as int32 lanes in `out`, when the exact values
// they stand for, each within `tolerance`, truncate alike to a byte:
// trunc(max(v - tol, 0)) = trunc(max(v + tol, 0)) leaves no integer from 1
// up between the two, and below 1 every value gives byte 0. The values must
// be finite and below 256 - tolerance.
inline bool SureTrunc(__m128 v, float tolerance, __m128i* out) {
    const __m128 tol = _mm_set1_ps(tolerance), zero = _mm_setzero_ps();
    const __m128i lo = _mm_cvttps_epi32(_mm_max_ps(_mm_sub_ps(v, tol), zero));
    const __m128i hi = _mm_cvttps_epi32(_mm_max_ps(_mm_add_ps(v, tol), zero));
    *out = lo;
    return _mm_movemask_epi8(_mm_cmpeq_epi32(lo, hi)) == 0xFFFF;
}

// trunc(byte * keep + curl) for the four lanes, in double: exact, as the
// pass computes it.
inline __m128i Blend(__m128i bytes, __m128d keep, __m128i curl) {
    auto high = [](__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)); };
    const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(bytes), keep), _mm_cvtepi32_pd(curl));
    const __m128d hi = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(high(bytes)), keep), _mm_cvtepi32_pd(high(curl)));
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
}

constexpr int32_t kBatch = 64;

// Pixels b0 ... b0 + n - 1 of a row, all shaded (and painted as the roll's
// back with kRoll).
template <bool kRoll>
void ShadeBatch(const pagecurl_data& d, const Tolerances& tol, const RowWalk& walk, const uint8_t* in, uint8_t* out,
                int32_t b0, int32_t n) {
    // First the cosine at the apex exactly as the passes compute it, and the
    // factor and s = sin^1.5 from the polynomials, branch-free so that it
    // vectorizes.
    double cosine[kBatch], factor[kBatch], folded[kBatch], sine[kBatch], power[kBatch];
    const double W = d.W, H = d.H, nu = d.normU;
    for (int32_t j = 0; j < n; ++j) {
        const double wx = walk.X(b0 + j) - W, wy = walk.Y(b0 + j) - H;
        const double t = (-W * wx + -H * wy) / (std::sqrt(wx * wx + wy * wy) * nu);
        cosine[j] = t;
        // t above 1 gives NaN here; such pixels are shaded exactly.
        const double w = (1 - t) * 0.5;
        const double ang = 2 * AsinPoly(std::sqrt(w), w);
        factor[j] = 1 - ang * tol.invLimit;
        if (kRoll) {
            // sin(arg) = sin(pi / 2 - |arg - pi / 2|) folds (pi / 2, pi] onto [0, pi / 2).
            const double arg = ang * tol.piOverAmax;
            folded[j] = kPi / 2 - std::fabs(arg - kPi / 2);
            sine[j] = SinPoly(folded[j]);
            power[j] = sine[j] * std::sqrt(sine[j]);  // used only when the sine is sure to be positive
        }
    }
    alignas(16) float curl[4];
    for (int c = 0; c < 4; ++c) curl[c] = static_cast<float>(d.curlColor[c] * d.opacity);
    const __m128 curlOpacity = _mm_load_ps(curl);
    const __m128d keep = _mm_set1_pd(tol.keep);
    for (int32_t j = 0; j < n; ++j) {
        const int32_t i = b0 + j;
        const uint8_t* src = in + 4 * i;
        // acos(t) is taken as 2 asin(sqrt((1 - t) / 2)) for t >= 0.5 only.
        const __m128i bytes = LoadBytes(src);
        __m128i p;
        bool fast = tol.fast && cosine[j] >= 0.5 && cosine[j] <= 1 &&
                    SureTrunc(_mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(static_cast<float>(factor[j]))),
                              tol.shadeByte, &p);
        if (kRoll && fast) {
            __m128i curlBytes = _mm_setzero_si128();  // the blend is kept only when fast
            // pow(sin, 1.5) of a negative sine is NaN: its sign must be sure.
            // The roll's back lies within amax of the diagonal, so arg stays
            // near 0 ... pi, where the polynomial holds; anything else is exact.
            fast =
                folded[j] > -0.01 && sine[j] > tol.sine &&
                SureTrunc(_mm_mul_ps(curlOpacity, _mm_set1_ps(static_cast<float>(power[j]))), tol.curlByte, &curlBytes);
            p = Blend(p, keep, curlBytes);
        }
        if (fast)
            StoreBytes(out + 4 * i, p);
        else
            ShadePixel(d, out + 4 * i, src, walk.X(i), walk.Y(i), kRoll);
    }
}

// Pixels first to end - 1 of a row, all shaded (and painted as the roll's
// back when `roll`).
void ShadeSpan(const pagecurl_data& d, const Tolerances& tol, const RowWalk& walk, const uint8_t* in, uint8_t* out,
               int32_t first, int32_t end, bool roll) {
    for (int32_t b0 = first; b0 < end; b0 += kBatch) {
        if (roll)
            ShadeBatch<true>(d, tol, walk, in, out, b0, std::min(kBatch, end - b0));
        else
            ShadeBatch<false>(d, tol, walk, in, out, b0, std::min(kBatch, end - b0));
    }
}

// ---- Rows ----

// The first index in (lo, hi) where `p` differs from p(lo), or hi; `p` must
// change at most once on [lo, hi).
template <class Predicate>
int32_t Boundary(int32_t lo, int32_t hi, Predicate p) {
    if (hi - lo <= 1) return hi;
    const bool atLo = p(lo);
    if (p(hi - 1) == atLo) return hi;
    int32_t same = lo, other = hi - 1;
    while (other - same > 1) {
        const int32_t mid = same + (other - same) / 2;
        (p(mid) == atLo ? same : other) = mid;
    }
    return other;
}

// Cuts a row of n pixels into runs of one Paint each. Along a row every
// region test changes at most once (each side of a test is monotone in the
// one page coordinate that moves, rounding included), the circle test at
// most once on each side of the centre. Returns the number of cuts, 0 and n
// included, in order.
int32_t CutRow(const pagecurl_data& d, const RowWalk& walk, int32_t n, int32_t* cuts) {
    auto at = [&](auto test) { return [&, test](int32_t i) { return test(d, walk.X(i), walk.Y(i)); }; };
    int32_t count = 0;
    cuts[count++] = 0;
    cuts[count++] = n;
    cuts[count++] = Boundary(0, n, at(AboveDiagonal));
    cuts[count++] = Boundary(0, n, at(BeyondTangent));
    cuts[count++] = Boundary(0, n, at(BeyondContact));
    cuts[count++] = Boundary(0, n, at(BelowChord));
    const bool alongX = walk.dx != 0;
    const int32_t centre = Boundary(0, n, [&](int32_t i) { return alongX ? walk.X(i) < d.Cx : walk.Y(i) < d.Cy; });
    cuts[count++] = centre;
    cuts[count++] = Boundary(0, centre, at(InsideCircle));
    cuts[count++] = Boundary(centre, n, at(InsideCircle));
    std::sort(cuts, cuts + count);
    return static_cast<int32_t>(std::unique(cuts, cuts + count) - cuts);
}

}  // namespace

void PageCurlCode(const pagecurl_data& d, int32_t first, int32_t end) {
    if (d.W <= 0 || d.H <= 0) return;
    const int32_t n = d.selectionWidth;
    const size_t rowBytes = 4 * static_cast<size_t>(n);
    // With a slope that is not finite a test can be NaN at one pixel of a
    // row; such a page is sorted pixel by pixel.
    const bool cuttable = std::isfinite(d.diagonalSlope) && std::isfinite(d.tangentSlope) &&
                          std::isfinite(d.contactSlope) && std::isfinite(d.chordSlope);
    const Tolerances tol = d.rolled ? TolerancesOf(d) : Tolerances{};
    for (int32_t row = first; row < end; ++row) {
        const int32_t py = d.top + row;
        const uint8_t* src = d.src + py * d.srcRowBytes + 4 * static_cast<intptr_t>(d.left);
        uint8_t* dst = d.dst + py * d.dstRowBytes + 4 * static_cast<intptr_t>(d.left);
        const uint8_t* bg =
            d.background ? d.background + py * d.backgroundRowBytes + 4 * static_cast<intptr_t>(d.left) : nullptr;
        if (!d.rolled) {
            std::memcpy(dst, src, rowBytes);
            continue;
        }
        const RowWalk walk = WalkOfRow(d, py);
        int32_t cuts[9];
        int32_t count = 2;
        cuts[0] = 0, cuts[1] = n;
        if (cuttable) count = CutRow(d, walk, n, cuts);
        for (int32_t k = 0; k + 1 < count; ++k) {
            const int32_t a = cuts[k], b = cuts[k + 1];
            for (int32_t i = a; i < b;) {
                // A cut run has one Paint throughout; otherwise each pixel is sorted.
                const Paint paint = PaintAt(d, walk.X(i), walk.Y(i));
                int32_t e = i + 1;
                if (cuttable)
                    e = b;
                else
                    while (e < b && PaintAt(d, walk.X(e), walk.Y(e)) == paint) ++e;
                const size_t bytes = 4 * static_cast<size_t>(e - i);
                switch (paint) {
                    case Paint::Source:
                        std::memcpy(dst + 4 * i, src + 4 * i, bytes);
                        break;
                    case Paint::Uncovered:
                        if (bg)
                            std::memcpy(dst + 4 * i, bg + 4 * i, bytes);
                        else
                            FillPixels(dst + 4 * i, d.backColor, e - i);
                        break;
                    case Paint::Shade:
                    case Paint::ShadeRoll:
                        ShadeSpan(d, tol, walk, src, dst, i, e, paint == Paint::ShadeRoll);
                        break;
                }
                i = e;
            }
        }
    }
}
