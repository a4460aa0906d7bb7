#include <cairo.h>

#include <cstring>

#include "gallery.h"
#include "host/picture.h"

namespace {

// The source set on a canvas of `colour`, `pad` pixels wider on every side;
// one reference, or nil.
REALobject PaddedCanvas(kxhost::Host& h, REALobject source, uint32_t colour, int pad) {
    cairo_surface_t* from = kxhost::PictureSurface(h, source);
    if (!from) return nullptr;
    const int w = cairo_image_surface_get_width(from), ht = cairo_image_surface_get_height(from);
    REALobject canvas = kxhost::NewPicture(h, w + 2 * pad, ht + 2 * pad);
    if (!canvas) return nullptr;
    cairo_t* cr = cairo_create(kxhost::PictureSurface(h, canvas));
    cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The source's bytes as they are, fourth byte included.
    for (int y = 0; y < ht; ++y)
        std::memcpy(kxhost::PicturePixel(h, canvas, pad, y + pad), kxhost::PicturePixel(h, source, 0, y), 4 * w);
    cairo_surface_mark_dirty(kxhost::PictureSurface(h, canvas));
    return canvas;
}

}  // namespace

// The sample has no flat border, so it is first set on a wide canvas of the
// trim colour; the trim then gives the sample back with `edgePixelCount`
// pixels of that colour around it.
KX_GALLERY_ENTRY({
    .name = "Trim",
    .summary = "the picture, set on a canvas of the trim colour, cut back to its content",
    .keys =
        {
            kxgallery::ColourKey("trimColor", 0xE0E0E0, "colour of the border that is cut away"),
            kxgallery::IntegerKey("edgePixelCount", 6, 0, 10000, "pixels of border kept around the content"),
            kxgallery::IntegerKey("pad", 40, 0, 4096, "border of the trim colour set around the picture first"),
        },
    .usesMask = false,
    .prepare =
        [](kxhost::Host& h, kxgallery::Inputs& in, const kxgallery::Values& v) {
            in.source = PaddedCanvas(h, in.source, v.Colour("trimColor"), static_cast<int>(v.Integer("pad")));
        },
    .apply =
        [](kxhost::Host& h, REALobject src, REALobject, const kxgallery::Values& v, std::string*) {
            return kxgallery::ApplyFilter(h, "TrimEffect", [&](REALobject effect) {
                return h.Call(effect,
                              "Apply(source as Picture,trimColor as Color,edgePixelCount as Integer) as Picture", src,
                              v.Colour("trimColor"), v.Integer("edgePixelCount"));
            });
        },
});

KX_GALLERY_ENTRY({
    .name = "NTSCColorFilter",
    .summary = "red, green and blue clamped to 16..235",
    .maskUse = "the effect where it is not black",
    .apply =
        [](kxhost::Host& h, REALobject src, REALobject mask, const kxgallery::Values&, std::string*) {
            return kxgallery::ApplyFilter(h, "NTSCColorFilter", [&](REALobject effect) {
                return h.Call(effect, "Apply(source as Picture,mask as Picture) as Picture", src, mask);
            });
        },
});
