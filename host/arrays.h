// Integer arrays served by the stand-in host: one-dimensional, elements 0 to
// an upper bound, host objects with reference counts like Xojo's.
#pragma once

#include <optional>
#include <vector>

#include "host.h"

namespace kxhost {

// What a test reads back from an array: each element's value and whether a
// plug-in ever stored into it.
struct IntegerArrayContents {
    std::vector<int64_t> values;
    std::vector<bool> written;
};

// A new Integer array with elements 0 .. upperBound, all 0, one reference for
// the caller; nil for an upper bound below -1 or one that cannot be allocated.
REALarray NewIntegerArray(Host& h, int64_t upperBound);
// The array's contents; nullopt when `array` is not a live Integer array.
std::optional<IntegerArrayContents> IntegerArray(Host& h, REALarray array);

}  // namespace kxhost
