/*
 * Binds the host-visible methods of LineF and PolygonF to the geometry routines. Each method takes
 * its record out of the host object through LineOf or PolygonOf, runs the geometry, and wraps any
 * result in a new host object. PointF and RectF belong to another plug-in, so they are reached
 * through class references that are looked up on first use, cached, and cleared again by
 * LoadHostSlots. A nil object argument makes most methods do nothing, or return false, 0 or nil.
 * Drawing goes through Graphics slots that are either taken from the host's entry table or bound
 * from the first Graphics passed in.
 */
#include "line_polygon_methods.h"

#include "types/host_slots.h"

namespace {

// Host slots: filled by PluginEntry; the Graphics ones, on new hosts, bound
// from the first Graphics a drawing method receives.
ObjectProc KUnlockObject = nullptr;
// LoadHostSlots fills these. The three drawing slots stay nil on hosts that bind Graphics by
// declaration, until BoundSlot binds them.
LoadGlobalMethodProc KLoadGlobalMethod = nullptr;
LoadObjectMethodProc KLoadObjectMethod = nullptr;
GraphicsLineProc KDrawLine = nullptr;
GraphicsPolygonProc KDrawPolygon = nullptr;
GraphicsPolygonProc KFillPolygon = nullptr;

// Class references cached by CachedClassRef and NewInstanceOfClass on first lookup. LoadHostSlots
// resets them to nil, so the next use looks them up again.
REALclassRef gLineRef = nullptr;
REALclassRef gRectRef = nullptr;
REALclassRef gPolygonRef = nullptr;
REALclassRef gPointRef = nullptr;

// Element type passed to REALCreateArray for the corner coordinate array built in
// PolygonToGraphics.
constexpr RBInteger kIntegerArrayType = 0;

// Accepts a nil object and an unbound slot, so failure paths can call it without checking either.
void Unlock(REALobject o) {
    if (KUnlockObject && o) KUnlockObject(o);
}

// The record inside an object of this plug-in's own class. Callers must pass a non-nil object; the
// methods that take a LineF or PolygonF argument test it for nil first.
LineFData* LineOf(REALobject o) { return ClassData<LineFData>(o, &LineFClass); }
PolygonFData* PolygonOf(REALobject o) { return ClassData<PolygonFData>(o, &PolygonFClass); }

// PointF and RectF arguments belong to another plug-in: reached through the
// class reference, nil for a nil object.
const PointFData* PointArg(REALobject pt) {
    // The class is only looked up for a non-nil point, and the result is cached in gPointRef. If
    // the PointF plug-in is absent, the reference is nil and so is the result.
    REALclassRef cls = pt ? CachedClassRef(gPointRef, "PointF") : nullptr;
    return cls ? static_cast<const PointFData*>(REALGetPluginData(pt, cls)) : nullptr;
}

const RectFData* RectArg(REALobject r) {
    REALclassRef cls = r ? CachedClassRef(gRectRef, "RectF") : nullptr;
    return cls ? static_cast<const RectFData*>(REALGetPluginData(r, cls)) : nullptr;
}

// Does nothing when pt is nil or the PointF class cannot be found, so callers may pass an optional
// output point.
void WritePoint(REALobject pt, PointFData value) {
    REALclassRef cls = pt ? CachedClassRef(gPointRef, "PointF") : nullptr;
    if (auto* d = cls ? static_cast<PointFData*>(REALGetPluginData(pt, cls)) : nullptr) *d = value;
}

// A new object of another plug-in's class holding `value` as its record; nil
// when that plug-in is not loaded or the object cannot be made.
template <class Record>
REALobject NewForeign(REALclassRef& ref, const char* name, const Record& value) {
    // NewInstanceOfClass fills the same cache that CachedClassRef then reads. On failure, the
    // half-made object is released before nil is returned.
    REALobject o = NewInstanceOfClass(ref, name);
    auto* d = o ? static_cast<Record*>(REALGetPluginData(o, CachedClassRef(ref, name))) : nullptr;
    if (!d) {
        Unlock(o);
        return nullptr;
    }
    *d = value;
    return o;
}

REALobject NewPoint(PointFData value) { return NewForeign(gPointRef, "PointF", value); }

REALobject NewLine(const LineFData& value) {
    // No record check is needed here, because LineF is this plug-in's own class.
    REALobject o = NewInstanceOfClass(gLineRef, "LineF");
    if (o) *LineOf(o) = value;
    return o;
}

// A new polygon with the corners of `from` moved by (-dx, -dy); nil when it
// cannot be made whole. Subtracting 0 keeps every value, -0 included.
REALobject NewPolygon(const PolygonFData* from, float dx, float dy) {
    // For example, Polygon_VecNorm passes bounds Left 3 and Top 5, so a corner at (4, 7) becomes
    // (1, 2). If any PolygonF_Add2 fails, the partly filled polygon is released and nil is
    // returned.
    REALobject o = NewInstanceOfClass(gPolygonRef, "PolygonF");
    if (!o) return nullptr;
    PolygonFData* p = PolygonOf(o);
    for (RBInteger i = 0; i < from->count; ++i) {
        if (!PolygonF_Add2(p, from->points[i].x - dx, from->points[i].y - dy)) {
            Unlock(o);
            return nullptr;
        }
    }
    return o;
}

// Corners are numbered from 1: index 1 gives points[0]. Index 0, or count + 1, gives nullptr, so
// the getters return 0 and the setters do nothing.
PointFData* Corner(REALobject self, RBInteger index) {
    PolygonFData* p = PolygonOf(self);
    return index >= 1 && index <= p->count ? &p->points[index - 1] : nullptr;
}

// Bounds of the corners, (0, 0, 0, 0) without any.
RectFData BoundsOf(const PolygonFData* p) {
    RectFData b = {0, 0, 0, 0};
    PolygonF_BoundsBuffer(p, &b);
    return b;
}

// A Graphics slot bound from the first Graphics that needs it; nil for a nil
// Graphics, which is never drawn into.
template <class Proc>
Proc BoundSlot(Proc& slot, REALobject g, const char* declaration) {
    // A nil Graphics returns nil before any binding is tried.
    return g ? BindGraphicsSlot(slot, KLoadObjectMethod, g, declaration) : nullptr;
}

void PolygonToGraphics(REALobject self, REALobject g, GraphicsPolygonProc& slot, const char* declaration) {
    GraphicsPolygonProc draw = BoundSlot(slot, g, declaration);
    if (!draw) return;
    const PolygonFData* p = PolygonOf(self);
    // For 3 corners the call asks for 6, and the loop writes indices 1 to 6. If the array cannot
    // be made, nothing is drawn.
    REALarray points = REALCreateArray(kIntegerArrayType, 2 * p->count);
    if (!points) return;
    // Element 0 stays as the host made it: corner i goes to 2i + 1 and 2i + 2.
    for (RBInteger i = 0; i < p->count; ++i) {
        // TruncToInteger turns each Single coordinate into an integer, so sub-pixel positions are
        // lost.
        REALSetArrayValueInteger(points, 2 * i + 1, TruncToInteger(p->points[i].x));
        REALSetArrayValueInteger(points, 2 * i + 2, TruncToInteger(p->points[i].y));
    }
    draw(g, points);
    // The array is released once the draw call has returned.
    Unlock(reinterpret_cast<REALobject>(points));
}

}  // namespace

void LoadHostSlots(double version) {
    KUnlockObject = HostEntry<ObjectProc>("REALUnlockObject");
    KLoadGlobalMethod = HostEntry<LoadGlobalMethodProc>("REALLoadGlobalMethod");
    KLoadObjectMethod = HostEntry<LoadObjectMethodProc>("REALLoadObjectMethod");
    // On these hosts the drawing slots are cleared, so BoundSlot binds them from a Graphics
    // object. Otherwise they come from the host's entry table by name.
    if (BindsGraphicsByDeclaration(version)) {
        KDrawPolygon = nullptr;
        KFillPolygon = nullptr;
        KDrawLine = nullptr;
    } else {
        KDrawPolygon = HostEntry<GraphicsPolygonProc>("graphicsDrawPolygon");
        KFillPolygon = HostEntry<GraphicsPolygonProc>("graphicsFillPolygon");
        KDrawLine = HostEntry<GraphicsLineProc>("RuntimeGraphicsDrawLine");
    }
    // The cached class references may belong to an earlier host, so they are dropped and looked up
    // again on next use.
    gLineRef = nullptr;
    gRectRef = nullptr;
    gPolygonRef = nullptr;
    gPointRef = nullptr;
}

// ---------------------------------------------------------------- LineF

REALobject Line_Clone(REALobject self, RBInteger) { return NewLine(*LineOf(self)); }

// A new LineF starts as the zero-length line at the origin.
void Line_Constructor(REALobject self) { *LineOf(self) = {0, 0, 0, 0}; }

void Line_ConstructorCoordinates(REALobject self, float x1, float y1, float x2, float y2) {
    *LineOf(self) = {x1, y1, x2, y2};
}

// If either point is nil, or PointF is unavailable, the line keeps its current record.
void Line_ConstructorPoints(REALobject self, REALobject pt1, REALobject pt2) {
    const PointFData* a = PointArg(pt1);
    const PointFData* b = PointArg(pt2);
    if (a && b) *LineOf(self) = {a->x, a->y, b->x, b->y};
}

// zone is passed through unchanged to LineF_Contains, which decides how near counts as on the
// line.
bool Line_Contains(REALobject self, float x, float y, float zone) { return LineF_Contains(*LineOf(self), x, y, zone); }

bool Line_ContainsPoint(REALobject self, REALobject pt, float zone) {
    const PointFData* p = PointArg(pt);
    return p && LineF_Contains(*LineOf(self), p->x, p->y, zone);
}

// Endpoints are truncated to integers before drawing.
void Line_Draw(REALobject self, REALobject g) {
    GraphicsLineProc draw = BoundSlot(KDrawLine, g, kDrawLineDeclaration);
    if (!draw) return;
    const LineFData& l = *LineOf(self);
    draw(g, TruncToInteger(l.x1), TruncToInteger(l.y1), TruncToInteger(l.x2), TruncToInteger(l.y2));
}

float Line_Length(REALobject self) { return LineF_Length(*LineOf(self)); }

// Passes no output point, so the crossing is computed and then discarded.
bool Line_Intersects(REALobject self, REALobject ln) { return Line_IntersectsAt(self, ln, nullptr); }

// A nil ln gives false. The pt argument is written only when the segments cross, and is left
// untouched otherwise.
bool Line_IntersectsAt(REALobject self, REALobject ln, REALobject pt) {
    if (!ln) return false;
    PointFData crossing;
    if (!LineF_SegmentIntersection(*LineOf(self), *LineOf(ln), &crossing)) return false;
    if (pt) WritePoint(pt, crossing);
    return true;
}

// A nil pivot, or PointF being unavailable, leaves the line unchanged.
void Line_Rotate(REALobject self, float angle, REALobject rotateAroundPoint) {
    const PointFData* pivot = PointArg(rotateAroundPoint);
    if (pivot) LineF_RotateAround(LineOf(self), angle, pivot->x, pivot->y);
}

REALobject Line_MakeParallel(REALobject self, float distance) {
    return NewLine(LineF_MakeParallel(*LineOf(self), distance));
}

// For example, (0, 0)-(4, 2) gives (2, 1). The result is nil when the PointF plug-in is not
// loaded.
REALobject Line_GetCenter(REALobject self) {
    const LineFData& l = *LineOf(self);
    return NewPoint({(l.x1 + l.x2) * 0.5f, (l.y1 + l.y2) * 0.5f});
}

// Nil when LineF_ExtendLine fails, for example on a zero-length line.
REALobject Line_ExtendLine(REALobject self, float amount) {
    LineFData out;
    return LineF_ExtendLine(*LineOf(self), amount, &out) ? NewLine(out) : nullptr;
}

REALobject Line_ExtendLineByRatio(REALobject self, float portion) {
    LineFData out;
    return LineF_ExtendLineByRatio(*LineOf(self), portion, &out) ? NewLine(out) : nullptr;
}

// ---------------------------------------------------------------- PolygonF

void Polygon_DefaultConstructor(REALobject self) { PolygonF_Init(PolygonOf(self)); }

// Frees the corner block that PolygonF_Init allocated and PolygonF_Add2 grew.
void Polygon_Destructor(REALobject self) { PolygonF_Free(PolygonOf(self)); }

// A shift of (0, 0) makes an exact copy of the corners.
REALobject Polygon_Clone(REALobject self, RBInteger) { return NewPolygon(PolygonOf(self), 0, 0); }

void Polygon_Constructor(REALobject) {}

// A nil RectF leaves the polygon unchanged. Otherwise the corners are appended in the order
// top-left, top-right, bottom-right, bottom-left.
void Polygon_ConstructorRect(REALobject self, REALobject r) {
    const RectFData* rd = RectArg(r);
    if (!rd) return;
    const RectFData b = *rd;
    PolygonFData* p = PolygonOf(self);
    PolygonF_Add2(p, b.Left, b.Top);
    PolygonF_Add2(p, b.Right, b.Top);
    PolygonF_Add2(p, b.Right, b.Bottom);
    PolygonF_Add2(p, b.Left, b.Bottom);
}

void Polygon_AddPoint(REALobject self, REALobject pt) {
    if (const PointFData* p = PointArg(pt)) PolygonF_Add2(PolygonOf(self), p->x, p->y);
}

void Polygon_Add(REALobject self, float x, float y) { PolygonF_Add2(PolygonOf(self), x, y); }

void Polygon_Offset(REALobject self, float dx, float dy) {
    PolygonFData* p = PolygonOf(self);
    for (RBInteger i = 0; i < p->count; ++i) {
        p->points[i].x = p->points[i].x + dx;
        p->points[i].y = p->points[i].y + dy;
    }
}

// The PointF is used as a delta, not as a position.
void Polygon_OffsetPoint(REALobject self, REALobject pt) {
    if (const PointFData* d = PointArg(pt)) Polygon_Offset(self, d->x, d->y);
}

void Polygon_Inset(REALobject self, float distance) { PolygonF_Inset(PolygonOf(self), distance); }

// With no corners the RectF is (0, 0, 0, 0). The result is nil when the RectF plug-in is not
// loaded.
REALobject PolygonF_Bounds(REALobject self) { return NewForeign(gRectRef, "RectF", BoundsOf(PolygonOf(self))); }

bool Polygon_Contains(REALobject self, float x, float y) { return PolygonF_Contains(PolygonOf(self), x, y); }

bool Polygon_ContainsPoint(REALobject self, REALobject pt) {
    const PointFData* d = PointArg(pt);
    return d && PolygonF_Contains(PolygonOf(self), d->x, d->y);
}

float Polygon_Area(REALobject self) { return PolygonF_Area(PolygonOf(self)); }

// Draw and Fill share PolygonToGraphics and differ only in the slot and declaration they bind.
void Polygon_Draw(REALobject self, REALobject g) {
    PolygonToGraphics(self, g, KDrawPolygon, kDrawPolygonDeclaration);
}

// Joins consecutive corners without closing the path. With 3 corners it draws 1-2 and 2-3; with
// fewer than 2 it draws nothing.
void Polygon_DrawPath(REALobject self, REALobject g) {
    GraphicsLineProc draw = BoundSlot(KDrawLine, g, kDrawLineDeclaration);
    if (!draw) return;
    const PolygonFData* p = PolygonOf(self);
    for (RBInteger i = 0; i + 1 < p->count; ++i)
        draw(g, TruncToInteger(p->points[i].x), TruncToInteger(p->points[i].y),
             TruncToInteger(p->points[i + 1].x), TruncToInteger(p->points[i + 1].y));
}

void Polygon_Fill(REALobject self, REALobject g) {
    PolygonToGraphics(self, g, KFillPolygon, kFillPolygonDeclaration);
}

// The pivot is the centre of the polygon's own bounds, so rotation needs no
// RectF and works without the plug-in that defines it.
void Polygon_Rotate(REALobject self, float angle) {
    PolygonFData* p = PolygonOf(self);
    RectFData b = BoundsOf(p);
    // The width and its half are taken in double and rounded to Single once. For example, Left 0
    // and Right 10 give px 5.
    float px = static_cast<float>(b.Left + (static_cast<double>(b.Right) - b.Left) * 0.5);
    float py = static_cast<float>(b.Top + (static_cast<double>(b.Bottom) - b.Top) * 0.5);
    PolygonF_RotateAround(p, angle, px, py);
}

// The corner number starts at 1, and an out-of-range number does nothing. The pivot is copied
// first because the rotation also moves that corner.
void Polygon_RotateCorner(REALobject self, float angle, RBInteger rotateAroundCorner) {
    PolygonFData* p = PolygonOf(self);
    if (rotateAroundCorner < 1 || rotateAroundCorner > p->count) return;
    const PointFData pivot = p->points[rotateAroundCorner - 1];
    PolygonF_RotateAround(p, angle, pivot.x, pivot.y);
}

// A nil pivot, or PointF being unavailable, leaves the polygon unchanged.
void Polygon_RotatePoint(REALobject self, float angle, REALobject rotateAroundPoint) {
    if (const PointFData* pivot = PointArg(rotateAroundPoint))
        PolygonF_RotateAround(PolygonOf(self), angle, pivot->x, pivot->y);
}

void Polygon_Scale(REALobject self, float dx, float dy) { PolygonF_Scale(PolygonOf(self), dx, dy); }

void Polygon_ScalePinned(REALobject self, float dx, float dy, RBInteger pinPoint, RBInteger mode) {
    PolygonF_ScalePinned(PolygonOf(self), dx, dy, pinPoint, mode);
}

RBInteger Polygon_HitTestCorners(REALobject self, float x, float y, RBInteger tolerance) {
    return PolygonF_HitTestCorners(PolygonOf(self), x, y, tolerance);
}

// Returns a copy moved so its bounds start at (0, 0); self is not changed. With Left 3 and Top 5,
// outOffSet receives (-3, -5). It is written only when the copy was made.
REALobject Polygon_VecNorm(REALobject self, REALobject outOffSet) {
    const PolygonFData* p = PolygonOf(self);
    RectFData b = BoundsOf(p);
    REALobject o = NewPolygon(p, b.Left, b.Top);
    if (o && outOffSet) WritePoint(outOffSet, {-b.Left, -b.Top});
    return o;
}

// A nil argument gives false before its record is read.
bool Polygon_IntersectsLine(REALobject self, REALobject line) {
    return line && PolygonF_IntersectsLine(PolygonOf(self), *LineOf(line));
}

bool Polygon_IntersectsPolygon(REALobject self, REALobject poly) {
    return poly && PolygonF_IntersectsPolygon(PolygonOf(self), PolygonOf(poly));
}

// These accessors use Corner's 1-based numbering.
float Polygon_PointX(REALobject self, RBInteger index) {
    const PointFData* c = Corner(self, index);
    return c ? c->x : 0.0f;
}

void Polygon_SetPointX(REALobject self, RBInteger index, float value) {
    if (PointFData* c = Corner(self, index)) c->x = value;
}

float Polygon_PointY(REALobject self, RBInteger index) {
    const PointFData* c = Corner(self, index);
    return c ? c->y : 0.0f;
}

void Polygon_SetPointY(REALobject self, RBInteger index, float value) {
    if (PointFData* c = Corner(self, index)) c->y = value;
}

// Returned as a new PointF, which is nil when that plug-in is not loaded.
REALobject Polygon_FindCentroid(REALobject self) { return NewPoint(PolygonF_Centroid(PolygonOf(self))); }
