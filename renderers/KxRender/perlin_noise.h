// Value noise: a 32-bit hash gives every point of an integer lattice a value
// in (-1, 1]; cosine interpolation between lattice points; octaves summed at
// doubling frequency and falling weight. Same arguments, same value: no seed,
// no state, safe to share between threads.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

class PerlinNoise {
 public:
    PerlinNoise() = default;
    PerlinNoise(double frequency, double amplitude, double persistence, int32_t octaves)
        : frequency(frequency), amplitude(amplitude), persistence(persistence), octaves(octaves) {}

    // Lattice value of point n, and of point (x, y), which is point x + 57 y.
    static double Noise(int32_t n);
    static double Noise(int32_t x, int32_t y);
    // Blend of a and b by the cosine weight of t; a itself at t = 0.
    static double CosineInterpolate(double a, double b, double t);
    // One octave.
    static double SmoothedNoise(double x);
    static double SmoothedNoise(double x, double y);
    // The octave sums; 0.0 when octaves is 0 or less.
    double Function(double x) const;
    double Function2D(double x, double y) const;

    double frequency = 0.0625;  // lattice cells per unit in the first octave
    double amplitude = 1.0;     // weight of the first octave
    double persistence = 0.65;  // one octave's weight to the next one's
    int32_t octaves = 4;
};

// The pieces the operations are made of, shared with the row evaluation below
// so that both give the same bits.
namespace perlin {

constexpr double kPi = 3.141592653589793;

// The hash, in wrapping 32-bit arithmetic throughout.
inline double LatticeValue(uint32_t n) {
    n = (n << 13) ^ n;
    const uint32_t h = ((n * n * 15731u + 789221u) * n + 1376312589u) & 0x7fffffffu;
    return 1.0 - static_cast<double>(h) * 0x1p-30;
}

inline double CosineWeight(double t) { return (1.0 - std::cos(t * kPi)) * 0.5; }

// a (1 - w) + b w, with 1 - w handed in.
inline double Blend(double a, double b, double w, double oneMinusW) { return a * oneMinusW + b * w; }

// The lattice cell of a coordinate, truncated toward zero, and the Double
// remainder x - cell. A cell beyond the 32-bit range keeps its low 32 bits,
// like the rest of the integer work; a coordinate that is not finite gives
// cell 0 and a remainder that is not a number, so its noise is not a number.
inline int32_t LatticeCell(double x, double* remainder) {
    if (x > -2147483649.0 && x < 2147483648.0) {
        const int32_t i = static_cast<int32_t>(x);
        *remainder = x - i;
        return i;
    }
    const double whole = std::trunc(x);
    *remainder = x - whole;
    if (!std::isfinite(whole)) return 0;
    const double low = std::fmod(whole, 4294967296.0);  // exact, |low| < 2^32
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(low)));
}

}  // namespace perlin

// Exact tables for Function2D over rows of integer coordinates. When the
// frequency is a power of two, every octave's f x X is exact for an integer
// X, and its fractional part takes at most 2^m values (f = 2^-m), so the
// cosine weights of an octave fit a table made once, by the same expressions,
// per render. An octave with f >= 1 has no fractional part at all.
struct NoiseRowTables {
    struct Octave {
        int32_t shift;                  // m > 0: X >> m is the cell; 0: none
        int32_t scale;                  // f when f >= 1 (cell X f), else 1
        double amplitude;               // the octave's weight a
        std::vector<double> weight;     // CosineWeight(j 2^-m), j < 2^m
        std::vector<double> remaining;  // 1 - weight[j]
    };
    bool exact = false;  // false: every value through Function2D
    std::vector<Octave> octave;
};

NoiseRowTables MakeNoiseRowTables(const PerlinNoise& noise);

// out[i] = noise.Function2D(x0 + i, y) for i < count, to the bit.
void Function2DRow(const PerlinNoise& noise, const NoiseRowTables& tables, int32_t x0, int32_t y, int32_t count,
                   double* out);
