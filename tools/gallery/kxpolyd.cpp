// ShapeDistortEffect: the picture mapped into a trapezoid and into a twisted
// quadrilateral. Corners are fractions of the source's size, corner 1 taking
// the source's top-left, then top-right, bottom-right, bottom-left.
#include "gallery.h"

namespace {

REALobject ApplyShapeDistort(kxhost::Host& h, REALobject source, const kxgallery::Params& p) {
    REALobject effect = h.NewInstance("ShapeDistortEffect");
    REALobject polygon = h.NewInstance("PolygonF");
    if (!effect || !polygon) {
        if (effect) h.Release(effect);
        if (polygon) h.Release(polygon);
        return nullptr;
    }
    double w = h.Get(source, "Width").Real();
    double ht = h.Get(source, "Height").Real();
    static const char* const keys[4][2] = {{"x1", "y1"}, {"x2", "y2"}, {"x3", "y3"}, {"x4", "y4"}};
    for (const auto& key : keys) {
        float x = static_cast<float>(kxgallery::Number(p, key[0], 0) * w);
        float y = static_cast<float>(kxgallery::Number(p, key[1], 0) * ht);
        h.Call(polygon, "Add(x as Single,y as Single)", x, y);
    }
    REALobject result =
        h.Call(effect, "Apply(source as Picture,polygon as PolygonF) as Picture", source, polygon).Object();
    h.Release(polygon);
    h.Release(effect);
    return result;
}

}  // namespace

KX_GALLERY_ENTRY({
    .name = "ShapeDistort.Trapezoid",
    .defaults = "x1=0.3 y1=0.05 x2=0.7 y2=0.05 x3=1 y3=1 x4=0 y4=1",
    .usesMask = false,
    .apply = [](kxhost::Host& h, REALobject source, REALobject, const kxgallery::Params& p) {
        return ApplyShapeDistort(h, source, p);
    },
});

KX_GALLERY_ENTRY({
    .name = "ShapeDistort.Twisted",
    .defaults = "x1=0.05 y1=0.1 x2=0.95 y2=0.9 x3=0.9 y3=0.05 x4=0.1 y4=0.95",
    .usesMask = false,
    .apply = [](kxhost::Host& h, REALobject source, REALobject, const kxgallery::Params& p) {
        return ApplyShapeDistort(h, source, p);
    },
});
