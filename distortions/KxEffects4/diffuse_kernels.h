// Kernel of Diffuse: the copy of the source and the diffusion pass over the
// result, with the draws of the C library's rand after srand(seed).
#pragma once

#include <cstdint>

#include "common/effect_planes.h"

// The sequence rand() yields after srand(seed), drawn from a private state of
// the same generator, so that no other user of rand sees or shifts the draws
// and no lock is taken per draw. The C library's reentrant entries seed it
// (initstate_r with the 128-byte state its rand uses, then srandom_r); the
// draws then follow the rule random_r applies to that state, additive
// feedback over the last 31 words (each new word the sum of those 31 and 3
// places back, the draw its top 31 bits), produced a block at a time.
class DiffuseRandom {
 public:
    explicit DiffuseRandom(unsigned seed);
    DiffuseRandom(const DiffuseRandom&) = delete;
    DiffuseRandom& operator=(const DiffuseRandom&) = delete;

    int32_t Next() {
        if (next_ == kEnd) Refill();
        return static_cast<int32_t>(words_[next_++] >> 1);
    }

 private:
    static constexpr int kDegree = 31;     // words of the 128-byte state
    static constexpr int kSeparation = 3;  // the second term's distance back
    static constexpr int kBlock = 2048;    // draws made per refill
    static constexpr int kEnd = kDegree + kBlock;

    void Refill();

    // The last kDegree words of the sequence, oldest first, then a block of
    // new ones.
    uint32_t words_[kEnd];
    int next_ = kEnd;
};

// The result is diffused in place; without a mask every pixel is eligible.
struct DiffusePlan : EffectPlanes {
    int32_t radius;  // at least 1
    bool blur;       // average with the target instead of swapping
};

// Rows first to end - 1: the source's blue, green and red into the result,
// whose fourth bytes stay.
void DiffuseCopyCode(const DiffusePlan& plan, int32_t first, int32_t end);

// The diffusion pass over rows first to end - 1 of the result, in raster
// order, taking its draws from `random`; rows are passed in order, each once.
void DiffuseCode(const DiffusePlan& plan, DiffuseRandom& random, int32_t first, int32_t end);
