/*
 * Implements the Graphics class and its old-host runtime entries over the cairo image surface of a
 * picture. Each drawing call finds its live Graphics through Target and appends a record to the
 * per-host GraphicsState under its mutex. It then opens a context on the picture with Begin, adds
 * pixel areas or one-pixel strokes cut to a margin around the picture, and flushes through End.
 * Polygon calls read their points through the Integer-array reader installed by
 * SetIntegerArrayReader, and tests read the records through GraphicsCalls.
 */
#include "graphics.h"

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <mutex>

#include "picture.h"

namespace kxhost {

namespace {

// Per-host state shared by every Graphics object. The mutex guards both the call records and the
// reader.
struct GraphicsState {
    std::mutex mutex;
    std::vector<GraphicsCall> calls;
    IntegerArrayReader readIntegerArray;
};

GraphicsState& State(Host& h) { return h.Service<GraphicsState>(); }

// cairo keeps coordinates in 24.8 fixed point: geometry is cut to a margin
// around the picture before it reaches cairo.
constexpr double kMargin = 2;
// 2^22 = 4194304. Filled polygon corners are clamped to ±kFar so they stay well inside the range
// of 24.8 fixed point.
constexpr double kFar = 1 << 22;

// The live Graphics handed to an entry, or nil (recorded as misuse).
GraphicsData* Target(Host* h, REALobject g, const char* method) {
    if (!h) return nullptr;
    if (!h->IsA(g, "Graphics")) {
        h->Fault(std::string(method) + ": not a live Graphics");
        return nullptr;
    }
    return h->DataAs<GraphicsData>(g, "Graphics");
}

// Called before any size or surface check, so tests see calls that end up drawing nothing too.
void Record(Host& h, const char* method, bool viaEntry, REALobject g, std::vector<int64_t> args) {
    GraphicsState& st = State(h);
    std::lock_guard<std::mutex> lock(st.mutex);
    st.calls.push_back({method, viaEntry, g, std::move(args)});
}

// A context on the picture's surface in the fore colour, or nil.
cairo_t* Begin(Host& h, const GraphicsData* d, double* width, double* height) {
    cairo_surface_t* s = d->picture ? PictureSurface(h, d->picture) : nullptr;
    if (!s) return nullptr;
    *width = cairo_image_surface_get_width(s);
    *height = cairo_image_surface_get_height(s);
    cairo_t* cr = cairo_create(s);
    // No antialiasing, together with lines placed on pixel centres, makes every call cover whole
    // pixels.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    RBColor c = d->foreColor;
    // &h00FF8000 unpacks to red 1.0, green 128/255 and blue 0. The top byte is never read.
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
    return cr;
}

// The flush comes after the context is destroyed, so that later reads of the surface see the drawn
// pixels.
void End(cairo_t* cr) {
    cairo_surface_t* s = cairo_get_target(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
}

// Adds the pixel area [x0, x1) x [y0, y1), cut to the picture's margin.
void AddArea(cairo_t* cr, double w, double ht, double x0, double y0, double x1, double y1) {
    // In a picture 10 wide, the area x 5 .. 1e12 becomes 5 .. 12. An area left empty or inverted
    // adds nothing.
    x0 = std::max(x0, -kMargin);
    y0 = std::max(y0, -kMargin);
    x1 = std::min(x1, w + kMargin);
    y1 = std::min(y1, ht + kMargin);
    if (x1 > x0 && y1 > y0) cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
}

// Cuts the segment to the picture's margin (Cohen-Sutherland: each cut point
// is put on the margin itself, so far end points lose no precision there);
// false when nothing is left.
bool CutLine(double w, double ht, double& x1, double& y1, double& x2, double& y2) {
    // Outcode bits are 1 left, 2 right, 4 above and 8 below. The loop keeps the segment once both
    // ends are inside, and drops it once both share an outside side. Otherwise it moves one
    // outside end onto the margin each pass.
    const double left = -kMargin, top = -kMargin, right = w + kMargin, bottom = ht + kMargin;
    auto code = [&](double x, double y) {
        return (x < left ? 1 : x > right ? 2 : 0) | (y < top ? 4 : y > bottom ? 8 : 0);
    };
    for (;;) {
        int c1 = code(x1, y1), c2 = code(x2, y2);
        if (!(c1 | c2)) return true;
        if (c1 & c2) return false;
        int c = c1 ? c1 : c2;
        double x, y;
        if (c & 1) x = left, y = y1 + (y2 - y1) * ((left - x1) / (x2 - x1));
        else if (c & 2) x = right, y = y1 + (y2 - y1) * ((right - x1) / (x2 - x1));
        else if (c & 4) y = top, x = x1 + (x2 - x1) * ((top - y1) / (y2 - y1));
        else y = bottom, x = x1 + (x2 - x1) * ((bottom - y1) / (y2 - y1));
        if (c == c1) x1 = x, y1 = y;
        else x2 = x, y2 = y;
    }
}

// Adds the segment between two pixel centres as a one-pixel stroke with
// square caps.
void AddLine(cairo_t* cr, double w, double ht, double x1, double y1, double x2, double y2) {
    // A line whose ends coincide is filled as a one-pixel area instead of being stroked.
    if (x1 == x2 && y1 == y2) {
        AddArea(cr, w, ht, x1, y1, x1 + 1, y1 + 1);
        cairo_fill(cr);
        return;
    }
    if (!CutLine(w, ht, x1, y1, x2, y2)) return;
    // The +0.5 puts the stroke on pixel centres, and the square caps reach half a pixel past each
    // end. So (0,0) to (3,0) covers pixels 0 to 3.
    cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
    cairo_set_line_width(cr, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_stroke(cr);
}

void RectCall(const char* method, bool viaEntry, bool fill, REALobject g, RBInteger x, RBInteger y, RBInteger width,
              RBInteger height) {
    Host* h = Host::Active();
    GraphicsData* d = Target(h, g, method);
    if (!d) return;
    Record(*h, method, viaEntry, g, {x, y, width, height});
    double w, ht;
    // The call was already recorded above, even when this returns.
    if (width <= 0 || height <= 0) return;
    cairo_t* cr = Begin(*h, d, &w, &ht);
    if (!cr) return;
    double x0 = static_cast<double>(x), y0 = static_cast<double>(y);
    double x1 = x0 + static_cast<double>(width), y1 = y0 + static_cast<double>(height);
    if (fill) {
        AddArea(cr, w, ht, x0, y0, x1, y1);
    } else {
        // Four one-pixel bands: top, bottom, left and right. For x 2 and width 3, the top band
        // covers columns 2 to 4, and overlapping corners are filled once.
        AddArea(cr, w, ht, x0, y0, x1, y0 + 1);
        AddArea(cr, w, ht, x0, y1 - 1, x1, y1);
        AddArea(cr, w, ht, x0, y0, x0 + 1, y1);
        AddArea(cr, w, ht, x1 - 1, y0, x1, y1);
    }
    cairo_fill(cr);
    End(cr);
}

template <bool kViaEntry>
void FillRect(REALobject g, RBInteger x, RBInteger y, RBInteger width, RBInteger height) {
    RectCall("FillRect", kViaEntry, true, g, x, y, width, height);
}

template <bool kViaEntry>
void DrawRect(REALobject g, RBInteger x, RBInteger y, RBInteger width, RBInteger height) {
    RectCall("DrawRect", kViaEntry, false, g, x, y, width, height);
}

template <bool kViaEntry>
void DrawLine(REALobject g, RBInteger x1, RBInteger y1, RBInteger x2, RBInteger y2) {
    Host* h = Host::Active();
    GraphicsData* d = Target(h, g, "DrawLine");
    if (!d) return;
    Record(*h, "DrawLine", kViaEntry, g, {x1, y1, x2, y2});
    double w, ht;
    cairo_t* cr = Begin(*h, d, &w, &ht);
    if (!cr) return;
    AddLine(cr, w, ht, static_cast<double>(x1), static_cast<double>(y1), static_cast<double>(x2),
            static_cast<double>(y2));
    End(cr);
}

void PolygonCall(const char* method, bool viaEntry, bool fill, REALobject g, REALarray points) {
    Host* h = Host::Active();
    GraphicsData* d = Target(h, g, method);
    if (!d) return;
    std::vector<int64_t> elements;
    IntegerArrayReader reader;
    {
        GraphicsState& st = State(*h);
        std::lock_guard<std::mutex> lock(st.mutex);
        reader = st.readIntegerArray;
    }
    // A nil array, a missing reader or a non-Integer array all leave no elements.
    if (!points || !reader || !reader(points, &elements)) elements.clear();
    std::vector<int64_t> coordinates;
    // Element 0 is skipped. Elements [0,1,2,3,4] give corners (1,2) and (3,4); an odd trailing
    // value is recorded but does not form a corner.
    if (elements.size() > 1) coordinates.assign(elements.begin() + 1, elements.end());
    Record(*h, method, viaEntry, g, coordinates);
    size_t corners = coordinates.size() / 2;
    if (corners == 0) return;
    double w, ht;
    cairo_t* cr = Begin(*h, d, &w, &ht);
    if (!cr) return;
    // i % corners wraps, so corner index `corners` is the first corner again and closes the
    // outline.
    auto at = [&](size_t i, size_t k) { return static_cast<double>(coordinates[2 * (i % corners) + k]); };
    if (fill) {
        for (size_t i = 0; i < corners; ++i)
            cairo_line_to(cr, std::clamp(at(i, 0), -kFar, kFar), std::clamp(at(i, 1), -kFar, kFar));
        cairo_close_path(cr);
        cairo_fill(cr);
    } else {
        for (size_t i = 0; i < corners; ++i) AddLine(cr, w, ht, at(i, 0), at(i, 1), at(i + 1, 0), at(i + 1, 1));
    }
    End(cr);
}

template <bool kViaEntry>
void DrawPolygon(REALobject g, REALarray points) {
    PolygonCall("DrawPolygon", kViaEntry, false, g, points);
}

template <bool kViaEntry>
void FillPolygon(REALobject g, REALarray points) {
    PolygonCall("FillPolygon", kViaEntry, true, g, points);
}

// Drops the picture reference that PictureGraphics took.
void GraphicsDestructor(REALobject g) {
    Host* h = Host::FromObject(g);
    GraphicsData* d = h ? h->DataAs<GraphicsData>(g, "Graphics") : nullptr;
    if (d && d->picture) h->Release(d->picture);
}

// Declaration-bound methods use the <false> instances, so their records show viaEntry false.
const REALmethodDefinition kGraphicsMethods[] = {
    {(REALproc)FillRect<false>, nullptr, "FillRect(x as Integer,y as Integer,width as Integer,height as Integer)", 0, 0, nullptr},
    {(REALproc)DrawRect<false>, nullptr, "DrawRect(x as Integer,y as Integer,width as Integer,height as Integer)", 0, 0, nullptr},
    {(REALproc)DrawLine<false>, nullptr, "DrawLine(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", 0, 0, nullptr},
    {(REALproc)DrawPolygon<false>, nullptr, "DrawPolygon(point() as Integer)", 0, 0, nullptr},
    {(REALproc)FillPolygon<false>, nullptr, "FillPolygon(point() as Integer)", 0, 0, nullptr},
};

// The standard accessors read and write foreColor directly at its offset in GraphicsData.
const REALproperty kGraphicsProperties[] = {
    {nullptr, "ForeColor", "Color", 0, REALstandardGetter, REALstandardSetter,
     static_cast<intptr_t>(offsetof(GraphicsData, foreColor)), nullptr, 0, nullptr, 0, nullptr},
};

REALclassDefinition gGraphicsClass = {
    .version = kCurrentREALControlVersion,
    .name = "Graphics",
    .dataSize = sizeof(GraphicsData),
    .destructor = (REALproc)GraphicsDestructor,
    .properties = kGraphicsProperties,
    .propertyCount = static_cast<uint32_t>(std::size(kGraphicsProperties)),
    .methods = kGraphicsMethods,
    .methodCount = static_cast<uint32_t>(std::size(kGraphicsMethods)),
};

}  // namespace

// Returns a copy taken under the lock.
std::vector<GraphicsCall> GraphicsCalls(Host& h) {
    GraphicsState& st = State(h);
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.calls;
}

void ClearGraphicsCalls(Host& h) {
    GraphicsState& st = State(h);
    std::lock_guard<std::mutex> lock(st.mutex);
    st.calls.clear();
}

// The new Graphics takes its own reference on the picture, which its destructor drops. The caller
// gets the single reference to the Graphics.
REALobject PictureGraphics(Host& h, REALobject picture) {
    if (!PictureSurface(h, picture)) return nullptr;
    REALobject g = h.NewInstance("Graphics");
    if (!g) return nullptr;
    h.Retain(picture);
    h.DataAs<GraphicsData>(g, "Graphics")->picture = picture;
    return g;
}

REALobject PictureGraphicsGetter(REALobject picture, RBInteger) {
    Host* h = Host::FromObject(picture);
    return h ? PictureGraphics(*h, picture) : nullptr;
}

void SetIntegerArrayReader(Host& h, IntegerArrayReader reader) {
    GraphicsState& st = State(h);
    std::lock_guard<std::mutex> lock(st.mutex);
    st.readIntegerArray = std::move(reader);
}

// The runtime entries use the <true> instances, so their records show viaEntry true.
void InstallGraphicsService(Host& h) {
    h.RegisterHostClass(&gGraphicsClass);
    h.SetEntry("RuntimeGraphicsFillRect", reinterpret_cast<void*>(&FillRect<true>));
    h.SetEntry("RuntimeGraphicsDrawRect", reinterpret_cast<void*>(&DrawRect<true>));
    h.SetEntry("RuntimeGraphicsDrawLine", reinterpret_cast<void*>(&DrawLine<true>));
    h.SetEntry("graphicsDrawPolygon", reinterpret_cast<void*>(&DrawPolygon<true>));
    h.SetEntry("graphicsFillPolygon", reinterpret_cast<void*>(&FillPolygon<true>));
}

}  // namespace kxhost
