#include "gallery.h"

namespace {

using kxgallery::Params;

KX_GALLERY_ENTRY({
    .name = "Wave",
    .defaults = "waves=9 backColor=&h203040",
    .apply = [](kxhost::Host& h, REALobject src, REALobject mask, const Params& p) {
        return h
            .CallModule("WaveModule",
                        "Wave(src as Picture,waves as Double,backColor as Color,mask as Picture,progress as "
                        "IProgressHandler) as Picture",
                        src, kxgallery::Number(p, "waves", 9), kxgallery::Color(p, "backColor", 0x203040), mask,
                        nullptr)
            .Object();
    },
});

KX_GALLERY_ENTRY({
    .name = "Pixelate",
    .defaults = "pixelSize=12 renderGrid=true gridColor=&h101010",
    .apply = [](kxhost::Host& h, REALobject src, REALobject mask, const Params& p) {
        return h
            .CallModule("PixelateModule",
                        "Pixelate(src as Picture,pixelSize as Integer,renderGrid as Boolean,gridColor as Color,mask "
                        "as Picture,progress as IProgressHandler) as Picture",
                        src, kxgallery::Integer(p, "pixelSize", 12), kxgallery::Flag(p, "renderGrid", true),
                        kxgallery::Color(p, "gridColor", 0x101010), mask, nullptr)
            .Object();
    },
});

}  // namespace
