// RectF drawing and filling into a picture's Graphics.
#include "gallery.h"
#include "host/picture.h"

namespace {

using kxhost::Host;
using kxhost::Ref;

// Returns nil when the host has no RectF class, before any picture is made. The source is read
// only for its size; the rectangles go onto a new blank picture, not onto the source.
REALobject DrawRectF(Host& h, REALobject source, REALobject, const kxgallery::Values& v, std::string*) {
    if (!h.FindClass("RectF")) return nullptr;
    // Without a source the picture is 256 x 192.
    int64_t width = source ? h.Get(source, "Width").Integer() : 256;
    int64_t height = source ? h.Get(source, "Height").Integer() : 192;
    REALobject picture = kxhost::NewPicture(h, width, height);
    if (!picture) return nullptr;
    Ref g(h, h.Get(picture, "Graphics"));
    // The sides are kept as floats so each corner is a fraction of the size. At 256 x 192 the
    // first rectangle runs from (25.6, 19.2) to (153.6, 105.6).
    const float w = static_cast<float>(width), ht = static_cast<float>(height);
    // Filled rectangles, each outlined; corners off the pixel grid show the
    // truncation toward zero.
    struct Shape {
        float x1, y1, x2, y2;
        uint32_t fill, outline;
    };
    // The second shape lists its corners bottom-right first, so x1 > x2 and y1 > y2. The third
    // adds sub-pixel offsets: at 256 x 192 its first corner is (64.7, 135.3).
    const Shape shapes[] = {
        {0.1f * w, 0.1f * ht, 0.6f * w, 0.55f * ht, v.Colour("fill"), 0x000000},
        {0.9f * w, 0.9f * ht, 0.4f * w, 0.35f * ht, 0xE69138, 0x000000},  // ordered by the constructor
        {0.25f * w + 0.7f, 0.7f * ht + 0.9f, 0.55f * w + 0.2f, 0.95f * ht, 0x6AA84F, 0xCC0000},
    };
    for (const Shape& s : shapes) {
        Ref r(h, h.Construct("RectF", "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)", s.x1, s.y1,
                             s.x2, s.y2));
        // ForeColor is set before Fill and set again before Draw. This order puts the outline over
        // the fill in its own colour; swapping the calls would let the fill cover the outline.
        h.Set(g, "ForeColor", static_cast<long long>(s.fill));
        h.Call(r, "Fill(g as Graphics)", g.get());
        h.Set(g, "ForeColor", static_cast<long long>(s.outline));
        h.Call(r, "Draw(g as Graphics)", g.get());
    }
    return picture;
}

}  // namespace

KX_GALLERY_ENTRY({
    .name = "RectF",
    .summary = "rectangles filled and outlined on a blank picture of the source's size",
    .keys = {kxgallery::ColourKey("fill", 0x3C78D8, "fill colour of the first rectangle")},
    .usesMask = false,
    .apply = DrawRectF,
});
