// ImageComparer: the difference picture of two versions of a picture, exact
// and with a tolerance, plain and through a mask. Without other=<png> the
// second version is an edit of the first (ImageComparer.SecondVersion).
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "gallery.h"
#include "host/picture.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A copy of `source` with a band brightened by 12 in each channel (within
// small tolerances) and three solid shapes drawn over it (beyond any); one
// reference, or nil.
REALobject SecondVersion(kxhost::Host& h, REALobject source) {
    // Reads the size from the source's cairo surface; a source without one, or a failed
    // NewPicture, yields nil.
    cairo_surface_t* from = kxhost::PictureSurface(h, source);
    if (!from) return nullptr;
    const int w = cairo_image_surface_get_width(from), ht = cairo_image_surface_get_height(from);
    REALobject copy = kxhost::NewPicture(h, w, ht);
    if (!copy) return nullptr;
    // Flushed so that pending drawing on the source is in memory before its rows are copied byte
    // by byte.
    cairo_surface_flush(from);
    for (int y = 0; y < ht; ++y) {
        uint8_t* row = kxhost::PicturePixel(h, copy, 0, y);
        // Each row is 4 bytes a pixel; w is widened to size_t before the multiplication.
        std::memcpy(row, kxhost::PicturePixel(h, source, 0, y), 4 * static_cast<size_t>(w));
        // Only rows from 30% up to 45% of the height are brightened, using integer division; for
        // ht = 200 that is rows 60 to 89.
        if (y < ht * 30 / 100 || y >= ht * 45 / 100) continue;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) row[4 * x + c] = static_cast<uint8_t>(std::min(row[4 * x + c] + 12, 255));
    }
    cairo_surface_t* s = kxhost::PictureSurface(h, copy);
    // The rows were written behind cairo's back, so the surface is marked dirty before cairo draws
    // on it.
    cairo_surface_mark_dirty(s);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.1, 0.2, 0.9);
    cairo_rectangle(cr, w * 0.08, ht * 0.62, w * 0.17, ht * 0.18);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 0.9, 0.1);
    // A full circle with a radius of 8% of the height, centred 55% across and 30% down.
    cairo_arc(cr, w * 0.55, ht * 0.3, ht * 0.08, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.9, 0.1, 0.8);
    cairo_set_line_width(cr, ht * 0.02);
    cairo_move_to(cr, w * 0.35, ht * 0.95);
    cairo_line_to(cr, w * 0.95, ht * 0.35);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // Flushed so the drawn shapes are in the pixels before anything reads the copy's memory
    // directly.
    cairo_surface_flush(s);
    return copy;
}

// Tells how many positions differ and the difference code, which the
// difference picture alone does not show.
std::string CountReport(int64_t count, int64_t difference, int64_t tolerance) {
    std::string text = std::to_string(count) + (count == 1 ? " position differs" : " positions differ");
    // A zero tolerance leaves out this clause. For example, count 1, tolerance 40 and difference 0
    // give "1 position differs beyond tolerance 40 (difference 0)".
    if (tolerance) text += " beyond tolerance " + std::to_string(tolerance);
    return text + " (difference " + std::to_string(difference) + ")";
}

REALobject ApplyComparer(kxhost::Host& h, REALobject source, REALobject mask, const kxgallery::Values& v,
                         std::string* report) {
    // Holds the generated second version for the whole comparison; it stays empty when other= was
    // given.
    kxhost::Ref edited;
    REALobject other = v.Picture("other");
    if (!other) {
        edited = kxhost::Ref(h, SecondVersion(h, source));
        other = edited.get();
    }
    return kxgallery::ApplyFilter(h, "ImageComparer", [&](REALobject comparer) {
        h.Set(comparer, "Mask", mask);
        int64_t count = 0, difference = 0;
        kxhost::Value result =
            h.Call(comparer,
                   "Compare(p1 as Picture, p2 as Picture, diffColor as Color, tolerance as "
                   "Integer, ByRef changedPixelCount as Integer, ByRef difference as Integer) "
                   "as Picture",
                   source, other, v.Colour("diffColor"), v.Integer("tolerance"), &count, &difference);
        // A nil result with difference code 2 is reported as a size mismatch; any other nil result
        // goes back to ApplyFilter.
        if (result.IsNil() && difference == 2) throw std::runtime_error("the two pictures differ in size");
        // The report is written only when a picture came back.
        if (!result.IsNil()) *report = CountReport(count, difference, v.Integer("tolerance"));
        return result;
    });
}

// Both comparison entries share these keys and differ only in the tolerance default.
std::vector<kxgallery::Key> ComparerKeys(int64_t tolerance) {
    // The tolerance bound of 442 lies past the largest possible distance, sqrt(3 × 255²) ≈ 441.7,
    // which truncates to 441.
    return {
        kxgallery::PictureKey("other", "the picture to compare with; without it, ImageComparer.SecondVersion's edit"),
        kxgallery::ColourKey("diffColor", 0xFF0000, "colour of the positions that differ"),
        kxgallery::IntegerKey("tolerance", tolerance, 0, 442,
                              "largest distance (square root of the summed squared red, green, blue "
                              "differences, truncated) still taken as equal; 0: exact"),
    };
}

const char kComparerMaskUse[] =
    "red and green 255 with blue above 0: the position is left out (white); any other colour: compared";

}  // namespace

// Has no keys and no mask: it only returns the edit, so the picture the comparisons use by default
// can be viewed on its own.
KX_GALLERY_ENTRY({
    .name = "ImageComparer.SecondVersion",
    .summary = "not a comparison: the edit the ImageComparer entries compare the picture with when no other= is "
               "given (a band brightened by 12, three solid shapes)",
    .usesMask = false,
    .apply = [](kxhost::Host& h, REALobject source, REALobject, const kxgallery::Values&,
                std::string*) { return SecondVersion(h, source); },
});

KX_GALLERY_ENTRY({
    .name = "ImageComparer",
    .summary = "white where two pictures agree exactly, diffColor where red, green or blue differ",
    .keys = ComparerKeys(0),
    .maskUse = kComparerMaskUse,
    .apply = ApplyComparer,
});

// Tolerance defaults to 40; otherwise the entry is the same as ImageComparer.
KX_GALLERY_ENTRY({
    .name = "ImageComparer.Tolerance",
    .summary = "white where two pictures agree within the tolerance, diffColor where they differ beyond it",
    .keys = ComparerKeys(40),
    .maskUse = kComparerMaskUse,
    .apply = ApplyComparer,
});
