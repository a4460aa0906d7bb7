// Kernel of Diffuse: the copy of the source and the diffusion pass over the
// result, with the draws of the C library's rand after srand(seed).
#pragma once

#include <cstdint>
#include <cstdlib>

// The sequence rand() yields after srand(seed), drawn from a private state of
// the same generator (the C library's reentrant form with the 128-byte state
// its rand uses), so that no other user of rand sees or shifts the draws and
// no lock is taken per draw.
class DiffuseRandom {
 public:
    explicit DiffuseRandom(unsigned seed) {
        initstate_r(seed, state_, sizeof state_, &data_);
        srandom_r(seed, &data_);
    }
    DiffuseRandom(const DiffuseRandom&) = delete;  // data_ points into state_
    DiffuseRandom& operator=(const DiffuseRandom&) = delete;

    int32_t Next() {
        int32_t value;
        random_r(&data_, &value);
        return value;
    }

 private:
    char state_[128];
    random_data data_{};  // initstate_r reads the previous state pointer: nil
};

struct DiffusePlan {
    const uint8_t* src;
    intptr_t srcRowBytes;
    uint8_t* dst;  // the result, diffused in place
    intptr_t dstRowBytes;
    const uint8_t* mask;  // nil: every pixel is eligible
    intptr_t maskRowBytes;
    int32_t width;
    int32_t height;
    int32_t radius;  // at least 1
    bool blur;       // average with the target instead of swapping
};

// Rows first to end - 1: the source's blue, green and red into the result,
// whose fourth bytes stay.
void DiffuseCopyCode(const DiffusePlan& plan, int32_t first, int32_t end);

// The diffusion pass over rows first to end - 1 of the result, in raster
// order, taking its draws from `random`; rows are passed in order, each once.
void DiffuseCode(const DiffusePlan& plan, DiffuseRandom& random, int32_t first, int32_t end);
