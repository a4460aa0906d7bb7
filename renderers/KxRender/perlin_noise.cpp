/*
 * Evaluates value noise one point at a time through SmoothedNoise and the octave sums, or a whole
 * row of integer coordinates at once through Function2DRow. MakeNoiseRowTables turns a PerlinNoise
 * into per-octave tables, and Function2DRow must be given the same PerlinNoise those tables came
 * from. For non-negative coordinates and a power-of-two frequency, the row path repeats
 * Function2D's arithmetic in the same order. It therefore returns identical bits. Any other case
 * falls back to calling Function2D for each pixel.
 */
#include "perlin_noise.h"

#include <algorithm>

using perlin::Blend;
using perlin::CosineWeight;
using perlin::LatticeCell;
using perlin::LatticeValue;

double PerlinNoise::Noise(int32_t n) { return LatticeValue(static_cast<uint32_t>(n)); }

double PerlinNoise::Noise(int32_t x, int32_t y) {
    // Row y starts 57 lattice points after row y - 1, in wrapping 32-bit arithmetic, so (x, y) and
    // (x + 57, y - 1) share a value.
    return LatticeValue(static_cast<uint32_t>(x) + 57u * static_cast<uint32_t>(y));
}

double PerlinNoise::CosineInterpolate(double a, double b, double t) {
    const double w = CosineWeight(t);
    return Blend(a, b, w, 1.0 - w);
}

double PerlinNoise::SmoothedNoise(double x) {
    double fx;
    // Truncation is toward zero, so for negative x the remainder fx lies in (-1, 0] rather than
    // [0, 1).
    const uint32_t i = static_cast<uint32_t>(LatticeCell(x, &fx));
    return CosineInterpolate(LatticeValue(i), LatticeValue(i + 1), fx);
}

double PerlinNoise::SmoothedNoise(double x, double y) {
    double fx, fy;
    const uint32_t ix = static_cast<uint32_t>(LatticeCell(x, &fx));
    const uint32_t iy = static_cast<uint32_t>(LatticeCell(y, &fy));
    // The four corners of the cell are n, n + 1 to the right, n + 57 below and n + 58 diagonally.
    const uint32_t n = ix + 57u * iy;
    const double wx = CosineWeight(fx), wy = CosineWeight(fy);
    const double top = Blend(LatticeValue(n), LatticeValue(n + 1), wx, 1.0 - wx);
    const double bottom = Blend(LatticeValue(n + 57), LatticeValue(n + 58), wx, 1.0 - wx);
    return Blend(top, bottom, wy, 1.0 - wy);
}

double PerlinNoise::Function(double x) const {
    // With the defaults, the four octaves use f = 0.0625, 0.125, 0.25, 0.5 and a = 1, 0.65,
    // 0.4225, 0.274625.
    if (octaves <= 0) return 0.0;
    double sum = 0.0, f = frequency, a = amplitude;
    for (int32_t i = 0; i < octaves; ++i) {
        sum = sum + SmoothedNoise(f * x) * a;
        f = f + f;
        a = a * persistence;
    }
    return sum;
}

double PerlinNoise::Function2D(double x, double y) const {
    if (octaves <= 0) return 0.0;
    double sum = 0.0, f = frequency, a = amplitude;
    for (int32_t i = 0; i < octaves; ++i) {
        sum = sum + SmoothedNoise(f * x, f * y) * a;
        f = f + f;
        a = a * persistence;
    }
    return sum;
}

namespace {

// Bounds of the exact tables: at most 2^12 weights an octave, and a scale
// that keeps X f below 2^53 for any 32-bit X.
constexpr int kMaxShift = 12;
constexpr int kMaxScaleExponent = 20;
constexpr int32_t kMaxTableOctaves = 32;

// One octave with a fractional part: cells of 2^m columns share their four
// lattice values, and the row's weight is one table entry.
void AddFractionalOctave(const NoiseRowTables::Octave& o, int32_t x0, int32_t y, int32_t count, double* out) {
    // With m = 4, cells are 16 columns wide. Row y's fractional part is (y & 15) / 16, so its
    // weight is a table entry.
    const int32_t m = o.shift, mask = (1 << m) - 1;
    const double g = o.weight[y & mask], gr = o.remaining[y & mask];
    const double* w = o.weight.data();
    const double* r = o.remaining.data();
    const uint32_t rowBase = 57u * static_cast<uint32_t>(y >> m);
    int32_t i = 0;
    int32_t cell = x0 >> m;
    uint32_t n = static_cast<uint32_t>(cell) + rowBase;
    double c00 = LatticeValue(n), c01 = LatticeValue(n + 57);
    // The first run may start inside a cell. For m = 4, x0 = 20 and count = 30, the runs are 12,
    // 16 and 2 columns.
    int32_t j = x0 & mask;
    while (i < count) {
        const double c10 = LatticeValue(n + 1), c11 = LatticeValue(n + 58);
        const int32_t run = std::min(count - i, mask + 1 - j);
        for (int32_t k = 0; k < run; ++k) {
            const double top = Blend(c00, c10, w[j + k], r[j + k]);
            const double bottom = Blend(c01, c11, w[j + k], r[j + k]);
            out[i + k] = out[i + k] + Blend(top, bottom, g, gr) * o.amplitude;
        }
        i += run;
        j = 0;
        // Each move one cell to the right turns the right corners into the left ones, so each cell
        // costs only two new lattice values.
        ++n;
        c00 = c10;
        c01 = c11;
    }
}

// One octave with f >= 1: integer coordinates stay on lattice points, where
// both weights are 0 and the blends give the corner value itself (a x 1 +
// b x 0 is a, as no lattice value is -0).
void AddLatticeOctave(const NoiseRowTables::Octave& o, int32_t x0, int32_t y, int32_t count, double* out) {
    // X scale can pass 2^31, but LatticeCell keeps the low 32 bits of large cells, which matches
    // this wrapping product.
    const uint32_t scale = static_cast<uint32_t>(o.scale);
    const uint32_t rowBase = 57u * (static_cast<uint32_t>(y) * scale);
    uint32_t ix = static_cast<uint32_t>(x0) * scale;
    for (int32_t i = 0; i < count; ++i, ix += scale) out[i] = out[i] + LatticeValue(ix + rowBase) * o.amplitude;
}

}  // namespace

NoiseRowTables MakeNoiseRowTables(const PerlinNoise& noise) {
    NoiseRowTables t;
    int exponent;
    // The table is exact only for a positive frequency whose mantissa is exactly 0.5. For 0.0625,
    // frexp gives exponent -3, and the next line makes that -4, so m = 4.
    if (noise.octaves > kMaxTableOctaves || !(noise.frequency > 0) || std::frexp(noise.frequency, &exponent) != 0.5)
        return t;
    --exponent;  // frequency = 2^exponent
    double f = noise.frequency, a = noise.amplitude;
    for (int32_t k = 0; k < noise.octaves; ++k, ++exponent) {
        NoiseRowTables::Octave o{};
        o.amplitude = a;
        if (exponent < 0) {
            // If a single octave is out of bounds, the whole table is discarded, and Function2DRow
            // then falls back to Function2D.
            if (-exponent > kMaxShift) return NoiseRowTables{};
            o.shift = -exponent;
            o.scale = 1;
            // For an integer X, X f minus its cell is exactly j f, so this is the same
            // CosineWeight call that SmoothedNoise makes.
            for (int32_t j = 0; j < (1 << o.shift); ++j) {
                const double w = CosineWeight(static_cast<double>(j) * f);
                o.weight.push_back(w);
                o.remaining.push_back(1.0 - w);
            }
        } else {
            if (exponent > kMaxScaleExponent) return NoiseRowTables{};
            o.shift = 0;
            o.scale = 1 << exponent;
        }
        t.octave.push_back(std::move(o));
        // As f doubles, the exponent rises, and once it reaches 0 every later octave is a lattice
        // octave.
        f = f + f;
        a = a * noise.persistence;
    }
    t.exact = true;
    return t;
}

void Function2DRow(const PerlinNoise& noise, const NoiseRowTables& tables, int32_t x0, int32_t y, int32_t count,
                   double* out) {
    if (count <= 0) return;
    // The tables assume truncation is rounding down: coordinates not negative.
    if (!tables.exact || x0 < 0 || y < 0 || int64_t{x0} + count - 1 > INT32_MAX) {
        for (int32_t i = 0; i < count; ++i) out[i] = noise.Function2D(static_cast<double>(int64_t{x0} + i), y);
        return;
    }
    // Octaves are added into out in Function2D's order, starting from 0.0, so the rounding
    // matches. With no octaves, the result is zeros, just as Function2D returns 0.0.
    std::fill_n(out, count, 0.0);
    for (const NoiseRowTables::Octave& o : tables.octave) {
        if (o.shift > 0)
            AddFractionalOctave(o, x0, y, count, out);
        else
            AddLatticeOctave(o, x0, y, count, out);
    }
}
