// Integer value classes Point, Rect and UInt8Range: records, class tables and
// the free functions their tables point at.
#pragma once

#include <cstdint>

#include "sdk/xojo_plugin.h"

// Per-instance record of Point. x and y are host Integers, and the Point arithmetic in the methods
// wraps at 64 bits.
struct PointData {
    RBInteger x;
    RBInteger y;
};

// Minimum <= Maximum after every constructor and property write.
struct UInt8RangeData {
    // Both bounds lie between 0 and 255. UInt8Range_ConstructorMinMax raises Maximum to Minimum,
    // and each setter clamps its value against the other bound.
    uint8_t Minimum;
    uint8_t Maximum;
};

// Defined in Brisca128.cpp. The methods pass them to ClassData to reach an object's record of that
// class.
extern REALclassDefinition PointClass;
extern REALclassDefinition RectClass;
extern REALclassDefinition UInt8RangeClass;

// Cached on first use by the methods that make result objects.
extern REALclassRef gPointRef;
// PluginEntry resets both to null.
extern REALclassRef gRectRef;

// Point
void Point_Constructor(REALobject self);
void Point_ConstructorXY(REALobject self, RBInteger x, RBInteger y);
// Returns nil when rval has no Point record.
REALobject Point_Add(REALobject self, REALobject rval);
// The getters and setters declared here take an RBInteger param that their bodies ignore.
REALobject Point_GetClone(REALobject self, RBInteger param);

// Rect
void Rect_Constructor(REALobject self);
// Edges are stored as given, so x2 < x1 makes an empty rectangle rather than being swapped.
void Rect_ConstructorEdges(REALobject self, RBInteger x1, RBInteger y1, RBInteger x2, RBInteger y2);
// A nil for either point gives the all-zero rectangle.
void Rect_ConstructorPoints(REALobject self, REALobject p1, REALobject p2);
void Rect_Offset(REALobject self, RBInteger dx, RBInteger dy);
// Moves each edge inward by x or y. A result with no area is reset to all zeros.
void Rect_Inset(REALobject self, RBInteger x, RBInteger y);
// Inclusive on all four edges.
RBBoolean Rect_Contains(REALobject self, RBInteger x, RBInteger y);
RBBoolean Rect_ContainsPoint(REALobject self, REALobject pt);
RBBoolean Rect_IsEmpty(REALobject self);
REALobject Rect_Union(REALobject self, REALobject r2);
RBBoolean Rect_Equal(REALobject self, REALobject r2);
RBInteger Rect_GetWidth(REALobject self, RBInteger param);
void Rect_SetWidth(REALobject self, RBInteger param, RBInteger value);
RBInteger Rect_GetHeight(REALobject self, RBInteger param);
void Rect_SetHeight(REALobject self, RBInteger param, RBInteger value);
REALobject Rect_GetClone(REALobject self, RBInteger param);

// UInt8Range
void UInt8Range_Constructor(REALobject self);
// Maximum is raised to minimum when it is smaller.
void UInt8Range_ConstructorMinMax(REALobject self, uint8_t minimum, uint8_t maximum);
RBBoolean UInt8Range_Equal(REALobject self, REALobject r2);
uint8_t UInt8Range_GetMinimum(REALobject self, RBInteger param);
void UInt8Range_SetMinimum(REALobject self, RBInteger param, uint8_t value);
uint8_t UInt8Range_GetMaximum(REALobject self, RBInteger param);
void UInt8Range_SetMaximum(REALobject self, RBInteger param, uint8_t value);
