// The page of a page curl: where it lies in the picture, the roll circle and
// its tangents, and the tests that sort a page pixel into the regions.
#pragma once

#include <cstdint>

// The work record of one call: filled before the rows run, read-only while
// they do.
struct pagecurl_data {
    const uint8_t* src;
    uint8_t* dst;
    const uint8_t* background;  // nil: the back colour shows
    intptr_t srcRowBytes;
    intptr_t dstRowBytes;
    intptr_t backgroundRowBytes;
    int32_t left, top, right, bottom;  // the selection, inside the picture
    int32_t selectionWidth, selectionHeight;
    int32_t W, H;    // the page (may be 0 or negative: no page)
    int32_t corner;  // 0 ... 3
    bool horizontal;
    bool keepSource;  // UseOriginalBackground
    bool rolled;      // the roll geometry below is usable
    // Roll circle, the far tangent point and the slopes, in page coordinates.
    double Cx, Cy, R;
    double P2x, P2y;
    double diagonalSlope, tangentSlope, chordSlope, contactSlope;
    double normU;  // |(W, H)|
    double amax;   // angle at the apex between diagonal and tangent
    double limit;  // angle limit of the shading under the roll
    double opacity;
    bool automaticShading;
    double lightness;
    uint8_t curlColor[4];
    uint8_t backColor[4];
};

// Page size and roll geometry from the selection and the parameters already
// in `d` (selection, horizontal, shading rule). A page with no pixels, or one
// so small that the roll radius truncates to 0 (or whose geometry is not
// finite), is not rolled: `rolled` stays false.
void PageCurlGeometry(pagecurl_data& d);

// The angle between the page diagonal and the pixel's direction, both seen
// from the apex (W, H); NaN when rounding puts the cosine outside -1 ... 1.
double ApexAngle(const pagecurl_data& d, double x, double y);
