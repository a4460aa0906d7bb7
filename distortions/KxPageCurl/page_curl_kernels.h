// The page curl kernel: the background, the shading under the roll and the
// back of the roll, done at once for each pixel of the page.
#pragma once

#include <cstdint>

#include "page_curl_geometry.h"

// Selection rows first to end - 1 (counted from the selection's top) of the
// result; every pixel of the page in those rows is written. Nothing for a
// page without pixels.
void PageCurlCode(const pagecurl_data& d, int32_t first, int32_t end);
