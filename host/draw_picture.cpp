// "RuntimeGraphicsDrawPicture"(graphics, picture, x, y, width, height,
// sourceX, sourceY, sourceWidth, sourceHeight): draws the source rectangle of
// a picture scaled into the rectangle of a Graphics' picture, composited over
// what is there. A size or source size of -10000 means the drawn picture's own.
#include <cairo.h>

#include "graphics.h"
#include "picture.h"

namespace kxhost {

namespace {

constexpr RBInteger kOwnSize = -10000;

void DrawPicture(REALobject g, REALobject picture, RBInteger x, RBInteger y, RBInteger width, RBInteger height,
                 RBInteger sourceX, RBInteger sourceY, RBInteger sourceWidth, RBInteger sourceHeight) {
    Host* h = Host::Active();
    if (!h) return;
    const GraphicsData* d = h->IsA(g, "Graphics") ? h->DataAs<GraphicsData>(g, "Graphics") : nullptr;
    cairo_surface_t* target = d && d->picture ? PictureSurface(*h, d->picture) : nullptr;
    cairo_surface_t* source = PictureSurface(*h, picture);
    if (!target || !source) {
        h->Fault("RuntimeGraphicsDrawPicture: not a live Graphics of a picture and a live picture");
        return;
    }
    const RBInteger ownWidth = cairo_image_surface_get_width(source);
    const RBInteger ownHeight = cairo_image_surface_get_height(source);
    if (width == kOwnSize) width = ownWidth;
    if (height == kOwnSize) height = ownHeight;
    if (sourceWidth == kOwnSize) sourceWidth = ownWidth;
    if (sourceHeight == kOwnSize) sourceHeight = ownHeight;
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
    cairo_surface_flush(source);
    cairo_t* cr = cairo_create(target);
    cairo_rectangle(cr, static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                    static_cast<double>(height));
    cairo_clip(cr);
    cairo_translate(cr, static_cast<double>(x), static_cast<double>(y));
    cairo_scale(cr, static_cast<double>(width) / static_cast<double>(sourceWidth),
                static_cast<double>(height) / static_cast<double>(sourceHeight));
    cairo_set_source_surface(cr, source, -static_cast<double>(sourceX), -static_cast<double>(sourceY));
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
}

}  // namespace

void InstallDrawPictureService(Host& h) {
    h.SetEntry("RuntimeGraphicsDrawPicture", reinterpret_cast<void*>(&DrawPicture));
}

}  // namespace kxhost
