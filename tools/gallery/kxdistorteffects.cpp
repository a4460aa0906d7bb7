// Gallery entries of KxDistortEffects: twirl and surface wave.
#include "gallery.h"

KX_GALLERY_ENTRY({
    .name = "Twirl",
    .summary = "turned about the centre, most at the centre and not at all at the inscribed ellipse",
    .keys =
        {
            kxgallery::NumberKey("angle", 120, -1e6, 1e6, "turn at the centre in degrees"),
        },
    .apply =
        [](kxhost::Host& h, REALobject src, REALobject mask, const kxgallery::Values& v) {
            return h
                .CallModule("TwirlModule",
                            "Twirl(src as Picture,angle as Double,mask as Picture,progress as IProgressHandler) as "
                            "Picture",
                            src, v.Number("angle"), mask, nullptr)
                .Object();
        },
});

KX_GALLERY_ENTRY({
    .name = "SurfaceWave",
    .summary = "rings of waves spreading from the centre, each pixel averaged with the one it is moved to",
    .keys =
        {
            kxgallery::NumberKey("waves", 8, -1e6, 1e6, "rings from the centre to a corner"),
        },
    .apply =
        [](kxhost::Host& h, REALobject src, REALobject mask, const kxgallery::Values& v) {
            return h
                .CallModule("SurfaceWaveModule",
                            "SurfaceWave(src as Picture,waves as Double,mask as Picture,progress as "
                            "IProgressHandler) as Picture",
                            src, v.Number("waves"), mask, nullptr)
                .Object();
        },
});
