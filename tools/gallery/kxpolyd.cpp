// ShapeDistortEffect: the picture mapped into a trapezoid and into a twisted
// quadrilateral. Corners are fractions of the source's size, corner 1 taking
// the source's top-left, then top-right, bottom-right, bottom-left.
#include <stdexcept>

#include "gallery.h"

namespace {

REALobject ApplyShapeDistort(kxhost::Host& h, REALobject source, const kxgallery::Values& v) {
    kxhost::Ref polygon(h, h.NewInstance("PolygonF"));
    if (!polygon) throw std::runtime_error("no class PolygonF (plug-in not loaded?)");
    const double w = h.Get(source, "Width").Real(), ht = h.Get(source, "Height").Real();
    static const char* const keys[4][2] = {{"x1", "y1"}, {"x2", "y2"}, {"x3", "y3"}, {"x4", "y4"}};
    for (const auto& key : keys)
        h.Call(polygon, "Add(x as Single,y as Single)", static_cast<float>(v.Number(key[0]) * w),
               static_cast<float>(v.Number(key[1]) * ht));
    return kxgallery::ApplyFilter(h, "ShapeDistortEffect", [&](REALobject effect) {
        return h.Call(effect, "Apply(source as Picture,polygon as PolygonF) as Picture", source, polygon.get());
    });
}

}  // namespace

KX_GALLERY_ENTRY({
    .name = "ShapeDistort.Trapezoid",
    .summary = "the picture stretched into a four-corner polygon, here a trapezoid",
    .keys =
        {
            kxgallery::NumberKey("x1", 0.3, -2, 3, "corner 1, x, as a fraction of the width"),
            kxgallery::NumberKey("y1", 0.05, -2, 3, "corner 1, y, as a fraction of the height"),
            kxgallery::NumberKey("x2", 0.7, -2, 3, "corner 2, x, as a fraction of the width"),
            kxgallery::NumberKey("y2", 0.05, -2, 3, "corner 2, y, as a fraction of the height"),
            kxgallery::NumberKey("x3", 1, -2, 3, "corner 3, x, as a fraction of the width"),
            kxgallery::NumberKey("y3", 1, -2, 3, "corner 3, y, as a fraction of the height"),
            kxgallery::NumberKey("x4", 0, -2, 3, "corner 4, x, as a fraction of the width"),
            kxgallery::NumberKey("y4", 1, -2, 3, "corner 4, y, as a fraction of the height"),
        },
    .usesMask = false,
    .apply = [](kxhost::Host& h, REALobject source, REALobject,
                const kxgallery::Values& v) { return ApplyShapeDistort(h, source, v); },
});

KX_GALLERY_ENTRY({
    .name = "ShapeDistort.Twisted",
    .summary = "the picture stretched into a four-corner polygon, here a twisted one",
    .keys =
        {
            kxgallery::NumberKey("x1", 0.05, -2, 3, "corner 1, x, as a fraction of the width"),
            kxgallery::NumberKey("y1", 0.1, -2, 3, "corner 1, y, as a fraction of the height"),
            kxgallery::NumberKey("x2", 0.95, -2, 3, "corner 2, x, as a fraction of the width"),
            kxgallery::NumberKey("y2", 0.9, -2, 3, "corner 2, y, as a fraction of the height"),
            kxgallery::NumberKey("x3", 0.9, -2, 3, "corner 3, x, as a fraction of the width"),
            kxgallery::NumberKey("y3", 0.05, -2, 3, "corner 3, y, as a fraction of the height"),
            kxgallery::NumberKey("x4", 0.1, -2, 3, "corner 4, x, as a fraction of the width"),
            kxgallery::NumberKey("y4", 0.95, -2, 3, "corner 4, y, as a fraction of the height"),
        },
    .usesMask = false,
    .apply = [](kxhost::Host& h, REALobject source, REALobject,
                const kxgallery::Values& v) { return ApplyShapeDistort(h, source, v); },
});
