// Gallery entries of KxEffects4: diffuse, polar coordinates, interlace.
#include "gallery.h"

namespace {

using kxgallery::Values;

// Builds both diffuse entries. `blur` is fixed per entry rather than being a key, so Swap and Blur
// differ only in the Boolean they pass.
kxgallery::Entry DiffuseEntry(std::string name, bool blur, std::string summary) {
    return {
        .name = std::move(name),
        .summary = std::move(summary),
        .keys = {kxgallery::IntegerKey("radius", 4, 1, 0x7FFFFFFF, "largest move in pixels, across and down")},
        .maskUse = "black: the pixels that diffuse; any other pixel changes only when one of those picks it",
        .apply =
            [blur](kxhost::Host& h, REALobject src, REALobject mask, const Values& v, std::string*) {
                // The mask is passed on as given (nil when none). usesMask keeps its default of
                // true, so the gallery runs each diffuse entry plain and through the sample mask.
                return h
                    .CallModule("DiffuseModule",
                                "Diffuse(src as Picture,radius as Integer,blur as Boolean,mask as Picture,progress "
                                "as IProgressHandler) as Picture",
                                src, v.Integer("radius"), blur, mask, nullptr)
                    .Object();
            },
    };
}

// The two Booleans only become defaults of the flag keys. The four polar entries therefore differ
// in defaults alone, and any of them can be turned into another from the command line.
kxgallery::Entry PolarEntry(std::string name, bool toPolar, bool flip, std::string summary) {
    return {
        .name = std::move(name),
        .summary = std::move(summary),
        .keys =
            {
                kxgallery::FlagKey("rectangularToPolar", toPolar,
                                   "rows become circles around the centre (false: unrolled again)"),
                kxgallery::FlagKey("flipMapping", flip, "angles run clockwise from the top (false: mirrored)"),
                kxgallery::ColourKey("backColor", 0x203040, "colour where the map leaves the picture"),
            },
        .usesMask = false,
        .apply =
            [](kxhost::Host& h, REALobject src, REALobject, const Values& v, std::string*) {
                // ApplyFilter holds the effect instance around this call. The lambda returns the
                // Call's kxhost::Value as it is, so ApplyFilter can check it for nil.
                return kxgallery::ApplyFilter(h, "PolarCoordinatesEffect", [&](REALobject effect) {
                    return h.Call(effect,
                                  "Apply(src as Picture,rectangularToPolar as Boolean,flipMapping as Boolean,"
                                  "backColor as Color) as Picture",
                                  src, v.Flag("rectangularToPolar"), v.Flag("flipMapping"), v.Colour("backColor"));
                });
            },
    };
}

// Words shared by both interlace keys; the chosen word reaches the effect as its number, so "odd"
// is passed as 1.
const std::vector<std::pair<std::string, int64_t>> kInterlaceCodes = {{"none", 0}, {"odd", 1}, {"even", 2}};

kxgallery::Entry InterlaceEntry(std::string name, std::string rows, std::string columns, std::string summary) {
    return {
        .name = std::move(name),
        .summary = std::move(summary),
        .keys =
            {
                kxgallery::ChoiceKey("horizontal", kInterlaceCodes, std::move(rows), "rows painted"),
                kxgallery::ChoiceKey("vertical", kInterlaceCodes, std::move(columns),
                                     "columns painted, counted on across the unpainted rows"),
                kxgallery::ColourKey("backColor", 0x203040, "colour of the painted lines, mixed through the mask"),
            },
        .apply =
            [](kxhost::Host& h, REALobject src, REALobject mask, const Values& v, std::string*) {
                // Unlike the polar effect, the mask is passed to Apply, so usesMask is left true.
                return kxgallery::ApplyFilter(h, "InterlaceEffect", [&](REALobject effect) {
                    return h.Call(effect,
                                  "Apply(source as Picture,horizontal as Integer,vertical as Integer,backColor as "
                                  "Color,mask as Picture) as Picture",
                                  src, v.Choice("horizontal"), v.Choice("vertical"), v.Colour("backColor"), mask);
                });
            },
    };
}

}  // namespace

// Same radius default of 4; with blur false the pixels are swapped.
KX_GALLERY_ENTRY({DiffuseEntry("Diffuse.Swap", false,
                               "every pixel swapped with a random one nearby, in raster order; only where the mask "
                               "is black")});
// With blur true the pixels are averaged instead of swapped.
KX_GALLERY_ENTRY({DiffuseEntry("Diffuse.Blur", true,
                               "every pixel averaged with a random one nearby, both taking the mean; only where the "
                               "mask is black")});

// Arguments are rectangularToPolar, then flipMapping: true/true here, and true/false for the
// mirrored entry.
KX_GALLERY_ENTRY({PolarEntry("PolarCoordinates.ToPolar", true, true,
                             "columns become angles clockwise from the top, rows distances from the centre")});
KX_GALLERY_ENTRY({PolarEntry("PolarCoordinates.ToPolarMirrored", true, false,
                             "as ToPolar with the angles running the other way")});
// false/true here and false/false below: the reverse mapping, plain and mirrored.
KX_GALLERY_ENTRY({PolarEntry("PolarCoordinates.ToRectangular", false, true,
                             "a circular picture unrolled: angles become columns, distances rows")});
KX_GALLERY_ENTRY({PolarEntry("PolarCoordinates.ToRectangularMirrored", false, false,
                             "as ToRectangular with the columns in the other order")});

// Defaults as row/column words: odd/none here, none/even for Columns, odd/odd for Both.
KX_GALLERY_ENTRY({InterlaceEntry("Interlace.Rows", "odd", "none", "every other row painted, from the first")});
KX_GALLERY_ENTRY({InterlaceEntry("Interlace.Columns", "none", "even",
                                 "every other pixel of the rows painted, the phase running on from row to row")});
KX_GALLERY_ENTRY({InterlaceEntry("Interlace.Both", "odd", "odd",
                                 "odd rows painted whole, the others every other pixel")});
