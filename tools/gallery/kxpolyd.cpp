// ShapeDistortEffect: the picture mapped into a trapezoid and into a twisted
// quadrilateral. Corners are fractions of the source's size, corner 1 taking
// the source's top-left, then top-right, bottom-right, bottom-left.
#include <array>
#include <stdexcept>
#include <string>

#include "gallery.h"

namespace {

// x1, y1 .. x4, y4 with their defaults.
std::vector<kxgallery::Key> CornerKeys(const std::array<double, 8>& corners) {
    // Makes two keys per corner, x then y, giving x1, y1, x2, y2 and so on. Corner c takes its
    // defaults from corners[2c] and corners[2c+1]. The range -2..3 lets a corner lie outside the
    // picture.
    std::vector<kxgallery::Key> keys;
    for (int c = 0; c < 4; ++c) {
        const std::string n = std::to_string(c + 1);
        keys.push_back(
            kxgallery::NumberKey("x" + n, corners[2 * c], -2, 3, "corner " + n + ", x, as a fraction of the width"));
        keys.push_back(kxgallery::NumberKey("y" + n, corners[2 * c + 1], -2, 3,
                                            "corner " + n + ", y, as a fraction of the height"));
    }
    return keys;
}

REALobject ApplyShapeDistort(kxhost::Host& h, REALobject source, REALobject, const kxgallery::Values& v, std::string*) {
    kxhost::Ref polygon(h, h.NewInstance("PolygonF"));
    // NewInstance gives nil when the class is absent. The entry then throws with a message instead
    // of returning nil.
    if (!polygon) throw std::runtime_error("no class PolygonF (plug-in not loaded?)");
    // Width and height are read as reals so the fractions scale without integer truncation. For
    // example, 0.3 of a 640-pixel width is 192.
    const double w = h.Get(source, "Width").Real(), ht = h.Get(source, "Height").Real();
    // The order of the Add calls decides which source corner each point receives, so the keys must
    // be added from 1 to 4.
    for (int c = 1; c <= 4; ++c) {
        const std::string n = std::to_string(c);
        h.Call(polygon, "Add(x as Single,y as Single)", static_cast<float>(v.Number("x" + n) * w),
               static_cast<float>(v.Number("y" + n) * ht));
    }
    return kxgallery::ApplyFilter(h, "ShapeDistortEffect", [&](REALobject effect) {
        return h.Call(effect, "Apply(source as Picture,polygon as PolygonF) as Picture", source, polygon.get());
    });
}

}  // namespace

// With the defaults, the top edge shrinks to 0.3..0.7 of the width at 5% of the height, while the
// bottom keeps the full width.
KX_GALLERY_ENTRY({
    .name = "ShapeDistort.Trapezoid",
    .summary = "the picture stretched into a four-corner polygon, here a trapezoid",
    .keys = CornerKeys({0.3, 0.05, 0.7, 0.05, 1, 1, 0, 1}),
    .usesMask = false,
    .apply = ApplyShapeDistort,
});

// Corner 2 sits near the bottom right and corner 3 near the top right. As a result, edge 1-2
// crosses edge 3-4.
KX_GALLERY_ENTRY({
    .name = "ShapeDistort.Twisted",
    .summary = "the picture stretched into a four-corner polygon, here a twisted one",
    .keys = CornerKeys({0.05, 0.1, 0.95, 0.9, 0.9, 0.05, 0.1, 0.95}),
    .usesMask = false,
    .apply = ApplyShapeDistort,
});
