// Lines and polygons drawn and filled into a picture the size of the sample:
// filled stars through Graphics, their outlines inset, a rotated fan of
// outlines, open paths, parallel lines, and one star filled by the polygon's
// own scan-line routine straight into the pixels.
#include <cairo.h>

#include <cmath>

#include "gallery.h"
#include "host/picture.h"
#include "types/polygonf_data.h"

namespace {

using kxhost::Host;
using kxhost::Ref;

constexpr double kPi = 3.141592653589793;

// Alternates outer and inner radius over 2 × points vertices, starting straight up at -π/2 and
// stepping by π/points. For example, points 5 gives 10 vertices 36° apart.
Ref Star(Host& h, double cx, double cy, double outer, double inner, int points) {
    Ref p(h, h.Construct("PolygonF", "Constructor()"));
    for (int i = 0; i < 2 * points; ++i) {
        double r = i % 2 ? inner : outer;
        double a = -kPi / 2 + i * kPi / points;
        h.Call(p, "Add(x as Single,y as Single)", static_cast<float>(cx + r * std::cos(a)),
               static_cast<float>(cy + r * std::sin(a)));
    }
    return p;
}

// ForeColor takes the RGB value widened to long long.
void Colour(Host& h, REALobject g, uint32_t rgb) { h.Set(g, "ForeColor", static_cast<long long>(rgb)); }

// The source only supplies the size. Everything is drawn on a new picture, which is returned with
// its one reference.
REALobject DrawLinesAndPolygons(Host& h, REALobject src, REALobject, const kxgallery::Values& v, std::string*) {
    cairo_surface_t* s = kxhost::PictureSurface(h, src);
    // Returns nil when the source has no surface or the PolygonF class is not registered, before
    // any polygon is built.
    if (!s || !h.FindClass("PolygonF")) return nullptr;
    const int w = cairo_image_surface_get_width(s), ht = cairo_image_surface_get_height(s);
    const int points = static_cast<int>(v.Integer("points"));
    const double turn = v.Number("turn");
    REALobject pic = kxhost::NewPicture(h, w, ht);
    if (!pic) return nullptr;
    Ref g(h, h.Get(pic, "Graphics"));
    // A quarter of the shorter side scales every shape; 640 × 480 gives 120.
    const double unit = std::min(w, ht) / 4.0;

    // Filled star, then its outline grown and shrunk by Inset.
    Ref star = Star(h, w * 0.22, ht * 0.3, unit * 0.9, unit * 0.4, points);
    Colour(h, g, 0xE0A020);
    h.Call(star, "Fill(g as Graphics)", g.get());
    for (float d : {-8.0f, 8.0f}) {
        // Each inset starts from a clone, so the second ring is not an inset of the first.
        Ref ring(h, h.Get(star, "Clone"));
        h.Call(ring, "Inset(distance as Single)", d);
        Colour(h, g, d < 0 ? 0x802010 : 0x203080);
        h.Call(ring, "Draw(g as Graphics)", g.get());
    }

    // A fan of rotated outlines of one square.
    Ref square(h, h.Construct("PolygonF", "Constructor()"));
    for (auto [x, y] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}})
        h.Call(square, "Add(x as Single,y as Single)", static_cast<float>(w * 0.72 + x * unit * 0.55),
               static_cast<float>(ht * 0.3 + y * unit * 0.55));
    // Each outline is drawn before rotating, so the first one is unturned, and the same square
    // keeps turning. With turn 12, i runs from 0 to 7: eight outlines, the last at 84°.
    for (int i = 0; i * turn < 90; ++i) {
        Colour(h, g, 0x106040 + static_cast<uint32_t>(i * 0x0C0A00));
        h.Call(square, "Draw(g as Graphics)", g.get());
        h.Call(square, "Rotate(angle as Single)", static_cast<float>(turn));
    }

    // An open zigzag path and a bundle of parallel lines.
    Ref path(h, h.Construct("PolygonF", "Constructor()"));
    // Thirteen points, with x from 5% to 47% of the width and y alternating between 90% and 70% of
    // the height.
    for (int i = 0; i <= 12; ++i)
        h.Call(path, "Add(x as Single,y as Single)", static_cast<float>(w * (0.05 + 0.035 * i)),
               static_cast<float>(ht * (i % 2 ? 0.7 : 0.9)));
    Colour(h, g, 0x6020A0);
    h.Call(path, "DrawPath(g as Graphics)", g.get());
    Ref line(h, h.Construct("LineF", "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)",
                            static_cast<float>(w * 0.55), static_cast<float>(ht * 0.95), static_cast<float>(w * 0.7),
                            static_cast<float>(ht * 0.6)));
    // Nine parallels 6 apart, from -24 to 24. i = 0 is the line itself, drawn red, and the ratio 1
    // - 0.1|i| shortens the outer lines down to 0.6.
    for (int i = -4; i <= 4; ++i) {
        Ref parallel(h, h.Call(line, "MakeParallel(distance as Single) as LineF", static_cast<float>(i * 6)));
        Ref longer(h, h.Call(parallel, "ExtendLineByRatio(portion as Single) as LineF", 1.0f - std::abs(i) * 0.1f));
        Colour(h, g, i ? 0x303030 : 0xC02020);
        // Drawn only when ExtendLineByRatio returned a line.
        if (longer) h.Call(longer, "Draw(g as Graphics)", g.get());
    }

    // The scan-line routine every polygon carries, straight into the pixels.
    Ref fillStar = Star(h, w * 0.85, ht * 0.78, unit * 0.7, unit * 0.3, points + 2);
    // The star's PolygonFData, whose fillProc writes straight into raw pixel memory.
    const PolygonFData* d = h.DataAs<PolygonFData>(fillStar, "PolygonF");
    cairo_surface_t* out = kxhost::PictureSurface(h, pic);
    // Flushed before fillProc writes the pixels and marked dirty after, so cairo's pending work
    // and its view of the surface stay consistent with the direct writes.
    cairo_surface_flush(out);
    d->fillProc(d, cairo_image_surface_get_data(out), w, ht, cairo_image_surface_get_stride(out), 0xFF2080C0);
    cairo_surface_mark_dirty(out);
    return pic;
}

// points is capped at 64, so the scan-line star has at most 66 points; turn 1 draws 90 outlines.
KX_GALLERY_ENTRY({
    .name = "LinesAndPolygons",
    .summary = "stars, insets, a rotated fan, paths and parallel lines drawn on a blank picture of the source's size",
    .keys =
        {
            kxgallery::IntegerKey("points", 5, 3, 64, "points of the stars (the scan-line star has two more)"),
            kxgallery::NumberKey("turn", 12, 1, 90, "degrees between the outlines of the fan, which covers 90"),
        },
    .usesMask = false,
    .apply = DrawLinesAndPolygons,
});

}  // namespace
