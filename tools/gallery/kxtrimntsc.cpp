#include <cstring>

#include "gallery.h"
#include "host/picture.h"

namespace {

using kxgallery::Params;

// Calls a method of a fresh effect object and drops the object.
REALobject ApplyThrough(kxhost::Host& h, const char* className, const std::function<kxhost::Value(REALobject)>& call) {
    kxhost::Ref effect(h, h.NewInstance(className));
    if (!effect) return nullptr;
    return call(effect).Object();
}

// The sample has no flat border, so it is first set on a wide canvas of the
// trim colour; the trim then gives the sample back with `edgePixelCount`
// pixels of that colour around it.
KX_GALLERY_ENTRY({
    .name = "Trim",
    .defaults = "trimColor=&hE0E0E0 edgePixelCount=6",
    .usesMask = false,
    .apply = [](kxhost::Host& h, REALobject src, REALobject, const Params& p) -> REALobject {
        const uint32_t trimColor = kxgallery::Color(p, "trimColor", 0xE0E0E0);
        const int pad = 40;
        int w = static_cast<int>(h.Get(src, "Width").Integer()), ht = static_cast<int>(h.Get(src, "Height").Integer());
        kxhost::Ref canvas(h, kxhost::NewPicture(h, w + 2 * pad, ht + 2 * pad));
        if (!canvas) return nullptr;
        for (int y = 0; y < ht + 2 * pad; ++y)
            for (int x = 0; x < w + 2 * pad; ++x) {
                uint32_t v = 0xFF000000 | trimColor;
                std::memcpy(kxhost::PicturePixel(h, canvas, x, y), &v, 4);
            }
        for (int y = 0; y < ht; ++y)
            std::memcpy(kxhost::PicturePixel(h, canvas, pad, y + pad), kxhost::PicturePixel(h, src, 0, y), 4 * w);
        return ApplyThrough(h, "TrimEffect", [&](REALobject effect) {
            return h.Call(effect,
                          "Apply(source as Picture,trimColor as Color,edgePixelCount as Integer) as Picture",
                          canvas.get(), trimColor, kxgallery::Integer(p, "edgePixelCount", 6));
        });
    },
});

KX_GALLERY_ENTRY({
    .name = "NTSCColorFilter",
    .defaults = "",
    .apply = [](kxhost::Host& h, REALobject src, REALobject mask, const Params&) {
        return ApplyThrough(h, "NTSCColorFilter", [&](REALobject effect) {
            return h.Call(effect, "Apply(source as Picture,mask as Picture) as Picture", src, mask);
        });
    },
});

}  // namespace
