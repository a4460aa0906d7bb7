// Methods and accessors of Point, Rect and UInt8Range. Integer sums wrap at
// 64 bits, so they are done in unsigned arithmetic.
#include <algorithm>

#include "point_rect_range.h"
#include "types/rect_data.h"

// Null until NewPoint or NewRect first makes a result; PluginEntry clears both.
REALclassRef gPointRef = nullptr;
REALclassRef gRectRef = nullptr;

namespace {

// Cast through uint64_t so overflow wraps instead of being undefined: the largest Integer plus 1
// gives the smallest.
RBInteger WrapAdd(RBInteger a, RBInteger b) {
    return static_cast<RBInteger>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Same wraparound for differences; it is used for Width, Height and the far edges in Inset.
RBInteger WrapSub(RBInteger a, RBInteger b) {
    return static_cast<RBInteger>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Each returns the object's record for the named class. The methods test argument records for null
// and treat a null as nil.
PointData* PointOf(REALobject o) { return ClassData<PointData>(o, &PointClass); }
RectData* RectOf(REALobject o) { return ClassData<RectData>(o, &RectClass); }
UInt8RangeData* RangeOf(REALobject o) { return ClassData<UInt8RangeData>(o, &UInt8RangeClass); }

// Makes a Point through the cached class reference and copies value in when a record comes back. A
// null object is returned as it is.
REALobject NewPoint(PointData value) {
    REALobject o = NewInstanceOfClass(gPointRef, "Point");
    if (PointData* d = PointOf(o)) *d = value;
    return o;
}

REALobject NewRect(RectData value) {
    REALobject o = NewInstanceOfClass(gRectRef, "Rect");
    if (RectData* d = RectOf(o)) *d = value;
    return o;
}

// Empty means no positive width or height: Rect(5,5,5,10) is empty, and so is any rect with Right
// < Left.
bool IsEmpty(const RectData& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// All four edges count as inside.
bool Contains(const RectData& r, RBInteger x, RBInteger y) {
    return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom;
}

}  // namespace

// ---- Point

void Point_Constructor(REALobject self) { *PointOf(self) = {0, 0}; }

void Point_ConstructorXY(REALobject self, RBInteger x, RBInteger y) { *PointOf(self) = {x, y}; }

// Returns nil when rval is not a Point. Each coordinate sum wraps; for example, (1,2)+(3,4) gives
// (4,6).
REALobject Point_Add(REALobject self, REALobject rval) {
    const PointData* a = PointOf(self);
    const PointData* b = PointOf(rval);
    if (!b) return nullptr;
    return NewPoint({WrapAdd(a->x, b->x), WrapAdd(a->y, b->y)});
}

// Each read of Clone allocates a new Point holding a copy of this one.
REALobject Point_GetClone(REALobject self, RBInteger) { return NewPoint(*PointOf(self)); }

// ---- Rect

void Rect_Constructor(REALobject self) { *RectOf(self) = {0, 0, 0, 0}; }

void Rect_ConstructorEdges(REALobject self, RBInteger x1, RBInteger y1, RBInteger x2, RBInteger y2) {
    *RectOf(self) = {x1, y1, x2, y2};
}

// A nil point gives the empty rectangle of "Constructor()".
void Rect_ConstructorPoints(REALobject self, REALobject p1, REALobject p2) {
    const PointData* a = PointOf(p1);
    const PointData* b = PointOf(p2);
    *RectOf(self) = (a && b) ? RectData{a->x, a->y, b->x, b->y} : RectData{0, 0, 0, 0};
}

// All four edges move by the same amounts, so Width and Height are kept.
void Rect_Offset(REALobject self, RBInteger dx, RBInteger dy) {
    RectData* r = RectOf(self);
    r->Left = WrapAdd(r->Left, dx);
    r->Right = WrapAdd(r->Right, dx);
    r->Top = WrapAdd(r->Top, dy);
    r->Bottom = WrapAdd(r->Bottom, dy);
}

// Moves Left and Top in by x and y, and Right and Bottom in by the same amounts.
// Rect(0,0,10,10).Inset(3,3) gives (3,3,7,7), while Inset(6,6) gives (6,6,4,4), which is empty and
// so becomes (0,0,0,0). Negative amounts grow the rectangle.
void Rect_Inset(REALobject self, RBInteger x, RBInteger y) {
    RectData* r = RectOf(self);
    r->Left = WrapAdd(r->Left, x);
    r->Right = WrapSub(r->Right, x);
    r->Top = WrapAdd(r->Top, y);
    r->Bottom = WrapSub(r->Bottom, y);
    if (IsEmpty(*r)) *r = {0, 0, 0, 0};
}

RBBoolean Rect_Contains(REALobject self, RBInteger x, RBInteger y) { return Contains(*RectOf(self), x, y); }

// A nil point is never contained.
RBBoolean Rect_ContainsPoint(REALobject self, REALobject pt) {
    const PointData* p = PointOf(pt);
    return p && Contains(*RectOf(self), p->x, p->y);
}

RBBoolean Rect_IsEmpty(REALobject self) { return IsEmpty(*RectOf(self)); }

// Returns nil when r2 is not a Rect. Otherwise it returns the box spanning both, empty rectangles
// included: (0,0,2,2) with (5,5,6,6) gives (0,0,6,6).
REALobject Rect_Union(REALobject self, REALobject r2) {
    const RectData* a = RectOf(self);
    const RectData* b = RectOf(r2);
    if (!b) return nullptr;
    return NewRect({std::min(a->Left, b->Left), std::min(a->Top, b->Top), std::max(a->Right, b->Right),
                    std::max(a->Bottom, b->Bottom)});
}

// Compares all four edges. A nil r2 is unequal.
RBBoolean Rect_Equal(REALobject self, REALobject r2) {
    const RectData* a = RectOf(self);
    const RectData* b = RectOf(r2);
    return b && a->Left == b->Left && a->Top == b->Top && a->Right == b->Right && a->Bottom == b->Bottom;
}

// Right minus Left with wraparound, so the result is negative when Right < Left.
RBInteger Rect_GetWidth(REALobject self, RBInteger) {
    const RectData* r = RectOf(self);
    return WrapSub(r->Right, r->Left);
}

// Left stays put, and Right is placed value past it.
void Rect_SetWidth(REALobject self, RBInteger, RBInteger value) {
    RectData* r = RectOf(self);
    r->Right = WrapAdd(r->Left, value);
}

RBInteger Rect_GetHeight(REALobject self, RBInteger) {
    const RectData* r = RectOf(self);
    return WrapSub(r->Bottom, r->Top);
}

// Top stays put, and Bottom is placed value below it.
void Rect_SetHeight(REALobject self, RBInteger, RBInteger value) {
    RectData* r = RectOf(self);
    r->Bottom = WrapAdd(r->Top, value);
}

REALobject Rect_GetClone(REALobject self, RBInteger) { return NewRect(*RectOf(self)); }

// ---- UInt8Range

void UInt8Range_Constructor(REALobject self) { *RangeOf(self) = {0, 0}; }

// The minimum argument always wins.
void UInt8Range_ConstructorMinMax(REALobject self, uint8_t minimum, uint8_t maximum) {
    *RangeOf(self) = {minimum, std::max(minimum, maximum)};
}

// Equal only when both bounds match. A nil r2 is unequal.
RBBoolean UInt8Range_Equal(REALobject self, REALobject r2) {
    const UInt8RangeData* a = RangeOf(self);
    const UInt8RangeData* b = RangeOf(r2);
    return b && a->Minimum == b->Minimum && a->Maximum == b->Maximum;
}

uint8_t UInt8Range_GetMinimum(REALobject self, RBInteger) { return RangeOf(self)->Minimum; }

// Clamped down to Maximum: with a range of 10..20, setting Minimum to 30 stores 20.
void UInt8Range_SetMinimum(REALobject self, RBInteger, uint8_t value) {
    UInt8RangeData* r = RangeOf(self);
    r->Minimum = std::min(value, r->Maximum);
}

uint8_t UInt8Range_GetMaximum(REALobject self, RBInteger) { return RangeOf(self)->Maximum; }

// Clamped up to Minimum: with a range of 10..20, setting Maximum to 5 stores 10.
void UInt8Range_SetMaximum(REALobject self, RBInteger, uint8_t value) {
    UInt8RangeData* r = RangeOf(self);
    r->Maximum = std::max(value, r->Minimum);
}
