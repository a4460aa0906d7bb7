// Vector arithmetic whose order and precision are fixed: Single throughout
// except where a step widens to Double.
#include <cmath>

#include "vector_f3d.h"

float VectorLengthCode(const VectorF3Data& v) { return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

float VectorDistanceCode(const VectorF3Data& a, const VectorF3Data& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float dz = a.z - b.z;
    return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

// The quotient is not limited to [-1, 1]: rounding past 1 gives NaN, as does
// a zero-length vector.
float VectorAngleCode(const VectorF3Data& a, const VectorF3Data& b) {
    float d = (a.x * b.x + a.y * b.y) + a.z * b.z;
    float q = d / (VectorLengthCode(b) * VectorLengthCode(a));
    return static_cast<float>(std::acos(static_cast<double>(q)));
}

// The first component, x then y then z, whose difference exceeds the
// tolerance decides. A NaN difference never exceeds it: when none decides
// (a NaN left the vectors unequal), the result is 1, even if a component
// within the tolerance is the smaller.
RBInteger VectorCompareCode(const VectorF3Data& a, const VectorF3Data& b) {
    constexpr float kTolerance = 1e-6f;
    float dx = std::fabs(a.x - b.x);
    float dy = std::fabs(a.y - b.y);
    float dz = std::fabs(a.z - b.z);
    if (dx <= kTolerance && dy <= kTolerance && dz <= kTolerance) return 0;
    if (dx > kTolerance) return a.x < b.x ? -1 : 1;
    if (dy > kTolerance) return a.y < b.y ? -1 : 1;
    if (dz > kTolerance) return a.z < b.z ? -1 : 1;
    return 1;
}

float DirectionAngleCode(float c, float other1, float other2) {
    constexpr double kPi = 3.141592653589793;
    float s = other1 * other1 + other2 * other2;
    double t = static_cast<double>(c) / std::sqrt(static_cast<double>(s));
    return static_cast<float>(std::atan(t) * 180.0 / kPi);
}
