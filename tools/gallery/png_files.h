// PNG files for `kxsuite apply`, transparency included. The effects work on
// opaque 32-bit pictures; a PNG's alpha travels beside them as the picture's
// mask (Xojo's convention: black opaque, white transparent), so effects that
// copy their source's mask carry it, and the tool puts it back for the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace kxgallery {

// A picture's transparency, one byte a pixel (255 opaque); empty: opaque.
struct Alpha {
    int width = 0, height = 0;
    std::vector<uint8_t> values;
};

// Loads a PNG as a 32-bit picture with its colours not premultiplied (one
// reference). With `withMask`, a PNG with transparency also gets it as the
// picture's mask and in `alpha`. Nil with the reason (the system's or
// cairo's) in `why`.
REALobject LoadPicture(kxhost::Host& h, const std::string& path, bool withMask, Alpha* alpha, std::string* why);

// Writes `picture` as a PNG: with its own alpha channel, or its mask's
// transparency, or else `fallback` when that has the picture's size, or
// else opaque. False with the reason in `why`.
bool SavePicture(kxhost::Host& h, REALobject picture, const Alpha& fallback, const std::string& path, std::string* why);

}  // namespace kxgallery
