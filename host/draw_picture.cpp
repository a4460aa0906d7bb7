// "RuntimeGraphicsDrawPicture": draws a picture, or a part of it, scaled into
// a rectangle of a Graphics. A size or source size of -10000 means the drawn
// picture's own. Where no Graphics service is installed, a minimal one stands
// in: a picture's "Graphics" property gives an object bound to that picture,
// which only this entry draws into.
#include <cairo.h>

#include "picture.h"

namespace kxhost {

namespace {

constexpr RBInteger kOwnSize = -10000;

struct PictureGraphicsData {
    REALobject picture;  // a reference held by the graphics
};

void PictureGraphicsDestructor(REALobject o) {
    Host* h = Host::FromObject(o);
    auto* d = h ? h->DataAs<PictureGraphicsData>(o, "Graphics") : nullptr;
    if (d && d->picture) h->Release(d->picture);
}

REALclassDefinition gPictureGraphicsClass = {
    .version = kCurrentREALControlVersion,
    .name = "Graphics",
    .dataSize = sizeof(PictureGraphicsData),
    .destructor = (REALproc)PictureGraphicsDestructor,
};

// "Graphics" of a picture: a new graphics object with one reference for the caller.
REALobject PictureGraphics(REALobject picture, RBInteger) {
    Host* h = Host::FromObject(picture);
    if (!h || !PictureSurface(*h, picture)) return nullptr;
    REALobject g = h->NewInstance("Graphics");
    if (!g) return nullptr;
    h->Retain(picture);
    h->DataAs<PictureGraphicsData>(g, "Graphics")->picture = picture;
    return g;
}

const REALproperty kPictureGraphicsProperty = {
    nullptr, "Graphics", "Graphics", 0, (REALproc)PictureGraphics, nullptr, 0, nullptr, 0, nullptr, 0, nullptr};

// The surface a graphics object draws into, or nil for one this file cannot read.
cairo_surface_t* GraphicsSurface(Host& h, REALobject g) {
    ClassInfo* cls = h.ClassOf(g);
    if (!cls || cls->def != &gPictureGraphicsClass) return nullptr;
    return PictureSurface(h, h.DataAs<PictureGraphicsData>(g, "Graphics")->picture);
}

void DrawPicture(REALobject g, REALobject picture, RBInteger x, RBInteger y, RBInteger width, RBInteger height,
                 RBInteger sourceX, RBInteger sourceY, RBInteger sourceWidth, RBInteger sourceHeight) {
    Host* h = Host::FromObject(g);
    if (!h) h = Host::Active();
    if (!h) return;
    cairo_surface_t* target = h->IsLive(g) ? GraphicsSurface(*h, g) : nullptr;
    cairo_surface_t* source = h->IsLive(picture) ? PictureSurface(*h, picture) : nullptr;
    if (!target || !source) {
        h->Fault("RuntimeGraphicsDrawPicture: not a live graphics and picture");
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
    ClassInfo* picture = h.FindClass("Picture");
    if (h.FindClass("Graphics") || !picture) return;
    h.RegisterHostClass(&gPictureGraphicsClass);
    picture->properties.push_back({&kPictureGraphicsProperty, picture});
}

}  // namespace kxhost
