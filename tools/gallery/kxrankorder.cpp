// Gallery entries of KxRankOrder: minimum, maximum, rank, oil paint, red-eye.
#include <cstring>
#include <string>
#include <utility>

#include "gallery.h"
#include "host/picture.h"

namespace {

// One of the 3x3 rank filters; `pick` names the pixel it keeps.
kxgallery::Entry RankOrderEntry(std::string name, int64_t method, const std::string& pick) {
    // The lambda captures only the method number. Each rank entry therefore differs only in the
    // integer passed to RankOrderFilter, and the key values are ignored. The mask is forwarded as
    // given, and the progress handler is nil.
    return {
        .name = std::move(name),
        .summary = "each pixel the " + pick + " of its 3x3 neighbourhood, channel by channel",
        .apply =
            [method](kxhost::Host& h, REALobject source, REALobject mask, const kxgallery::Values&, std::string*) {
                // The module call's result is unwrapped with Object(). The entry returns the
                // picture RankOrderFilter gives, or nil if it gives none.
                return h
                    .CallModule("RankOrderModule",
                                "RankOrderFilter(p as Picture,method as Integer,mask as Picture,progress as "
                                "IProgressHandler) as Picture",
                                source, method, mask, nullptr)
                    .Object();
            },
    };
}

// A black picture of the source's size.
REALobject BlackMask(kxhost::Host& h, REALobject source) {
    // Returns nil when the picture cannot be made. Otherwise every row is zeroed across width * 4
    // bytes, fourth byte included.
    int64_t width = h.Get(source, "Width").Integer(), height = h.Get(source, "Height").Integer();
    REALobject mask = kxhost::NewPicture(h, width, height, 32);
    if (!mask) return nullptr;
    for (int y = 0; y < height; ++y)
        std::memset(kxhost::PicturePixel(h, mask, 0, y), 0, static_cast<size_t>(width) * 4);
    // The rows were written through raw memory, not through cairo. Marking the surface dirty is
    // required so that cairo does not keep using stale cached contents.
    cairo_surface_mark_dirty(kxhost::PictureSurface(h, mask));
    return mask;
}

}  // namespace

// The three rank entries share one builder. They pass 0, 1 and 2 as the method, each paired with
// the word its summary uses.
KX_GALLERY_ENTRY({RankOrderEntry("RankOrder.Min", 0, "darkest")});
KX_GALLERY_ENTRY({RankOrderEntry("RankOrder.Max", 1, "brightest")});
KX_GALLERY_ENTRY({RankOrderEntry("RankOrder.Median", 2, "median")});

// OilPaint has no prepare step. It passes brushSize (1..5) and smoothness (10..255) straight to
// OilPaintFilter, together with the mask as given.
KX_GALLERY_ENTRY({
    .name = "OilPaint",
    .summary = "each pixel the average colour of the most frequent brightness class around it",
    .keys =
        {
            kxgallery::IntegerKey("brushSize", 4, 1, 5, "half the side of the square window"),
            kxgallery::IntegerKey("smoothness", 40, 10, 255, "brightness classes, less one"),
        },
    .apply =
        [](kxhost::Host& h, REALobject source, REALobject mask, const kxgallery::Values& v, std::string*) {
            return h
                .CallModule("OilPaintFilterModule",
                            "OilPaintFilter(p as Picture,brushSize as Integer,smoothness as Integer,mask "
                            "as Picture,progress as IProgressHandler) as Picture",
                            source, v.Integer("brushSize"), v.Integer("smoothness"), mask, nullptr)
                .Object();
        },
});

// Red-eye needs a mask: without one given, a black mask selects every pixel.
KX_GALLERY_ENTRY({
    .name = "RedEye",
    .summary = "red lowered where the mask is dark (everywhere without a mask) and the colour passes the threshold",
    .keys = {kxgallery::IntegerKey("threshold", 40, -255, 255, "the larger, the more pixels change")},
    .maskUse = "the effect where its red is 0; without a mask, everywhere",
    .prepare =
        [](kxhost::Host& h, kxgallery::Inputs& in, const kxgallery::Values&) {
            // Only a missing mask is replaced; a mask the user supplies is kept. If BlackMask
            // fails, the mask stays nil.
            if (!in.mask) in.mask = BlackMask(h, in.source);
        },
    .apply =
        [](kxhost::Host& h, REALobject source, REALobject mask, const kxgallery::Values& v, std::string*) {
            // The threshold is passed unchanged within -255..255. The mask is either the user's
            // own or the black one made in prepare.
            return h
                .CallModule("RedEyeReductionModule",
                            "RedEyeReduction(p as Picture,threshold as Integer,mask as Picture,progress as "
                            "IProgressHandler) as Picture",
                            source, v.Integer("threshold"), mask, nullptr)
                .Object();
        },
});
