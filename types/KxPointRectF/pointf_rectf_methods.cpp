// The methods and accessors of PointF and RectF. A nil object argument reads
// as nothing: the method returns nil, False or 0, or leaves its object as it
// is; a nil Graphics draws nothing.
#include "pointf_rectf_methods.h"

#include "pointf_rectf_math.h"

namespace {

// The nil checks on arguments below go through this result, while self is dereferenced unchecked.
PointFData* PointOf(REALobject o) { return ClassData<PointFData>(o, &PointFClass); }
RectFData* RectOf(REALobject o) { return ClassData<RectFData>(o, &RectFClass); }

// Fills the record directly, so no PointF constructor runs. If no record comes back, the new
// object is returned as created.
REALobject NewPointF(PointFData value) {
    REALobject o = NewInstanceOfClass(gPointRef, "PointF");
    if (PointFData* d = PointOf(o)) *d = value;
    return o;
}

REALobject NewRectF(RectFData value) {
    REALobject o = NewInstanceOfClass(gRectRef, "RectF");
    if (RectFData* d = RectOf(o)) *d = value;
    return o;
}

// a + b, releasing both operands.
REALstring Append(REALstring a, REALstring b) {
    // The sum is built before either operand is unlocked, so both must still be valid at that
    // point.
    REALstring sum = KAddString(a, b);
    KUnlockString(a);
    KUnlockString(b);
    return sum;
}

// Shared by Draw and Fill. The first non-nil Graphics binds the method into slot, and later calls
// reuse it. If binding fails, nothing is drawn.
void DrawWith(GraphicsRectProc& slot, const char* declaration, REALobject self, REALobject g) {
    if (!g) return;
    GraphicsRectProc draw = BindGraphicsSlot(slot, KLoadObjectMethod, g, declaration);
    if (!draw) return;
    // Edges 1.7, 2.2, 5.9, 4.1 give x 1, y 2, width 4 (from 4.2) and height 1 (from 1.9).
    const RectFData& r = *RectOf(self);
    // Width and height are differences of the Single edges, truncated after
    // the subtraction; the edges are not ordered first.
    draw(g, TruncToInteger(r.Left), TruncToInteger(r.Top), TruncToInteger(r.Right - r.Left),
         TruncToInteger(r.Bottom - r.Top));
}

}  // namespace

// ---------------------------------------------------------------- PointF

REALobject PointFCloneGetter(REALobject self, RBInteger) { return NewPointF(*PointOf(self)); }

void PointFConstructor(REALobject self) { *PointOf(self) = {0, 0}; }

void PointFConstructorXY(REALobject self, float x, float y) { *PointOf(self) = {x, y}; }

// Returns a new PointF and leaves both operands unchanged; a nil right operand gives nil.
REALobject PointFAdd(REALobject self, REALobject rval) {
    const PointFData* b = PointOf(rval);
    if (!b) return nullptr;
    const PointFData& a = *PointOf(self);
    return NewPointF({a.x + b->x, a.y + b->y});
}

REALobject PointFSubtract(REALobject self, REALobject rval) {
    const PointFData* b = PointOf(rval);
    if (!b) return nullptr;
    const PointFData& a = *PointOf(self);
    return NewPointF({a.x - b->x, a.y - b->y});
}

// "(x ; y)" from host Strings; nil (the empty String) while the host lacks a
// String entry or Str.
REALstring PointFConvert(REALobject self) {
    if (!KBuildString || !KAddString || !KUnlockString || !KStr) return nullptr;
    const PointFData& p = *PointOf(self);
    REALstring open = KBuildString("(", 1);
    // Each Append releases both pieces it joins, so each intermediate String is released once.
    // KStr receives x widened from Single to Double.
    REALstring text = Append(open, KStr(p.x));
    text = Append(text, KBuildString(" ; ", 3));
    text = Append(text, KStr(p.y));
    return Append(text, KBuildString(")", 1));
}

REALobject PointFNegate(REALobject self) {
    const PointFData& p = *PointOf(self);
    return NewPointF({-p.x, -p.y});
}

// The point changes in place; a nil centre leaves it unchanged.
void PointFRotate(REALobject self, float angle, REALobject rotateAroundPoint) {
    const PointFData* around = PointOf(rotateAroundPoint);
    if (!around) return;
    PointFData* p = PointOf(self);
    *p = RotatePointF(*p, angle, *around);
}

// A nil point gives 0.
float PointFDistance(REALobject self, REALobject p) {
    const PointFData* other = PointOf(p);
    return other ? DistancePointF(*PointOf(self), *other) : 0.0f;
}

void PointFSet(REALobject self, float x, float y) { *PointOf(self) = {x, y}; }

// Exact Single comparison: 0 equals -0, and a NaN coordinate never compares equal, even against
// itself.
bool PointFEqual(REALobject self, REALobject v) {
    const PointFData* b = PointOf(v);
    if (!b) return false;
    const PointFData& a = *PointOf(self);
    return a.x == b->x && a.y == b->y;
}

void PointFClamp(REALobject self, float minimum, float maximum) {
    PointFData* p = PointOf(self);
    *p = ClampPointF(*p, minimum, maximum);
}

// ---------------------------------------------------------------- RectF

void RectFClassConstructor(REALobject self) { *RectOf(self) = {0, 0, 0, 0}; }

// Negative for an unordered rectangle.
float RectFWidthGetter(REALobject self, RBInteger) {
    const RectFData& r = *RectOf(self);
    return r.Right - r.Left;
}

// Only Right moves, and Left stays; a negative value puts Right before Left without reordering.
void RectFWidthSetter(REALobject self, RBInteger, float value) {
    RectFData& r = *RectOf(self);
    r.Right = r.Left + value;
}

float RectFHeightGetter(REALobject self, RBInteger) {
    const RectFData& r = *RectOf(self);
    return r.Bottom - r.Top;
}

// As with width, only Bottom moves.
void RectFHeightSetter(REALobject self, RBInteger, float value) {
    RectFData& r = *RectOf(self);
    r.Bottom = r.Top + value;
}

REALobject RectFCloneGetter(REALobject self, RBInteger) { return NewRectF(*RectOf(self)); }

// The class constructor has already set all four edges to 0.
void RectFConstructor(REALobject) {}

void RectFConstructorEdges(REALobject self, float x1, float y1, float x2, float y2) {
    *RectOf(self) = OrderedRectF(x1, y1, x2, y2);
}

// The points are stored as given. Points (5, 5) and (0, 0) make an inverted rectangle that IsEmpty
// reports as empty. A nil point keeps the zeros written by the class constructor.
void RectFConstructorPoints(REALobject self, REALobject p1, REALobject p2) {
    const PointFData* a = PointOf(p1);
    const PointFData* b = PointOf(p2);
    if (!a || !b) return;
    *RectOf(self) = {a->x, a->y, b->x, b->y};
}

// Shifts all four edges, so the size is unchanged apart from Single rounding.
void RectFOffset(REALobject self, float dx, float dy) {
    RectFData& r = *RectOf(self);
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}

void RectFInset(REALobject self, float x, float y) {
    RectFData* r = RectOf(self);
    *r = InsetRectF(*r, x, y);
}

bool RectFContainsXY(REALobject self, float x, float y) { return ContainsRectF(*RectOf(self), x, y); }

// A nil point counts as outside.
bool RectFContainsPoint(REALobject self, REALobject pt) {
    const PointFData* p = PointOf(pt);
    return p && ContainsRectF(*RectOf(self), p->x, p->y);
}

bool RectFEllipseContainsXY(REALobject self, float x, float y) {
    return EllipseContainsRectF(*RectOf(self), x, y);
}

bool RectFEllipseContainsPoint(REALobject self, REALobject pt) {
    const PointFData* p = PointOf(pt);
    return p && EllipseContainsRectF(*RectOf(self), p->x, p->y);
}

bool RectFIsEmpty(REALobject self) { return IsEmptyRectF(*RectOf(self)); }

// A nil r2 gives nil rather than self.
REALobject RectFUnion(REALobject self, REALobject r2) {
    const RectFData* other = RectOf(r2);
    return other ? NewRectF(UnionRectF(*RectOf(self), *other)) : nullptr;
}

// Exact comparison of each edge, with the same NaN and signed-zero rules as PointF.
bool RectFEqual(REALobject self, REALobject r2) {
    const RectFData* b = RectOf(r2);
    if (!b) return false;
    const RectFData& a = *RectOf(self);
    return a.Left == b->Left && a.Top == b->Top && a.Right == b->Right && a.Bottom == b->Bottom;
}

float RectFArea(REALobject self) { return AreaRectF(*RectOf(self)); }

// Binds DrawRect by its declaration; Fill does the same with FillRect through its own slot.
void RectFDraw(REALobject self, REALobject g) { DrawWith(KGraphicsDrawRect, kDrawRectDeclaration, self, g); }

void RectFFill(REALobject self, REALobject g) { DrawWith(KGraphicsFillRect, kFillRectDeclaration, self, g); }
