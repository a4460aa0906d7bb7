// Raw bitmaps: a picture converted to a raw bitmap and back. Through the
// sample mask the raw bitmap carries alpha, which comes back as a mask or,
// with favorAlpha, as the picture's alpha channel.
#include <cairo.h>

#include "gallery.h"
#include "host/picture.h"

namespace {

constexpr const char* kToPicture =
    "ToPicture(image as RawBitmap, favorAlphaChannelOverMask as Boolean = false) as Picture";
constexpr const char* kFromPicture = "FromPicture(image as Picture) as RawBitmap";

// A 32-bit copy of `source` with `mask` as its mask; one reference.
REALobject MaskedCopy(kxhost::Host& h, REALobject source, REALobject mask) {
    cairo_surface_t* from = kxhost::PictureSurface(h, source);
    if (!from) return nullptr;
    REALobject copy =
        kxhost::NewPicture(h, cairo_image_surface_get_width(from), cairo_image_surface_get_height(from), 32);
    if (!copy) return nullptr;
    cairo_t* cr = cairo_create(kxhost::PictureSurface(h, copy));
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    h.Assign(copy, "Mask(assigns newMask as Picture)", mask);
    return copy;
}

REALobject RoundTrip(kxhost::Host& h, REALobject source, REALobject mask, const kxgallery::Values& v, std::string*) {
    if (!source) return nullptr;
    if (!mask) h.Retain(source);
    kxhost::Ref picture(h, mask ? MaskedCopy(h, source, mask) : source);
    if (!picture) return nullptr;
    kxhost::Ref raw(h, h.CallShared("RawBitmapConverter", kFromPicture, picture.get()));
    if (!raw) return nullptr;
    return h.CallShared("RawBitmapConverter", kToPicture, raw.get(), v.Flag("favorAlpha")).Object();
}

}  // namespace

KX_GALLERY_ENTRY({
    .name = "RawBitmap.RoundTrip",
    .summary = "the picture to a raw bitmap and back; through a mask, alpha comes back as a mask",
    .keys = {kxgallery::FlagKey("favorAlpha", false, "give alpha back as the picture's alpha channel, not a mask")},
    .apply = RoundTrip,
});

KX_GALLERY_ENTRY({
    .name = "RawBitmap.RoundTripAlpha",
    .summary = "the picture to a raw bitmap and back; through a mask, alpha comes back as the alpha channel",
    .keys = {kxgallery::FlagKey("favorAlpha", true, "give alpha back as the picture's alpha channel, not a mask")},
    .apply = RoundTrip,
});
