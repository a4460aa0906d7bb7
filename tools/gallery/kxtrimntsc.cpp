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

KX_GALLERY_ENTRY({
    .name = "Trim",
    .defaults = "edgePixelCount=4",  // trimColor: the top-left pixel's unless given
    .usesMask = false,
    .apply = [](kxhost::Host& h, REALobject src, REALobject, const Params& p) {
        const uint8_t* corner = kxhost::PicturePixel(h, src, 0, 0);
        uint32_t cornerColor = corner ? (uint32_t{corner[2]} << 16 | uint32_t{corner[1]} << 8 | corner[0]) : 0;
        return ApplyThrough(h, "TrimEffect", [&](REALobject effect) {
            return h.Call(effect,
                          "Apply(source as Picture,trimColor as Color,edgePixelCount as Integer) as Picture", src,
                          kxgallery::Color(p, "trimColor", cornerColor), kxgallery::Integer(p, "edgePixelCount", 4));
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
