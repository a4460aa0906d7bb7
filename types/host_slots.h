// The host entries and Graphics methods that the single-precision type
// plug-ins keep in module-level slots: their C shapes, the declarations the
// Graphics slots are bound by, and the first-use binding.
#pragma once

#include <cmath>
#include <limits>

#include "sdk/xojo_plugin.h"

typedef REALstring (*BuildStringProc)(const char* bytes, RBInteger byteCount);
typedef void (*StringProc)(REALstring s);
typedef REALstring (*AddStringProc)(REALstring a, REALstring b);
typedef REALstring (*StrProc)(double number);
typedef void (*ObjectProc)(REALobject object);
typedef REALproc (*LoadObjectMethodProc)(REALobject object, const char* declaration);
typedef REALproc (*LoadGlobalMethodProc)(const char* module, const char* declaration);
// Graphics methods and their runtime entries: the Graphics first.
typedef void (*GraphicsRectProc)(REALobject g, RBInteger x, RBInteger y, RBInteger width, RBInteger height);
typedef void (*GraphicsLineProc)(REALobject g, RBInteger x1, RBInteger y1, RBInteger x2, RBInteger y2);
typedef void (*GraphicsPolygonProc)(REALobject g, REALarray points);

constexpr const char* kStrDeclaration = "Str(number as Double) as String";
constexpr const char* kFillRectDeclaration = "FillRect(x as Integer,y as Integer,width as Integer,height as Integer)";
constexpr const char* kDrawRectDeclaration = "DrawRect(x as Integer,y as Integer,width as Integer,height as Integer)";
constexpr const char* kDrawLineDeclaration = "DrawLine(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)";
constexpr const char* kDrawPolygonDeclaration = "DrawPolygon(point() as Integer)";
constexpr const char* kFillPolygonDeclaration = "FillPolygon(point() as Integer)";

// Hosts from 2010.04 (and 100.0) offer the Graphics methods by declaration;
// older ones, and a version that compares unordered, give runtime entries.
inline bool BindsGraphicsByDeclaration(double version) {
    return version >= 2010.04 || version == 100.0;
}

template <class Fn>
inline Fn HostEntry(const char* name) {
    return reinterpret_cast<Fn>(REALResolveEntry(name));
}

// The slot, bound from the first Graphics that needs it and kept for every
// later one; nil while the host cannot give the method.
template <class Fn>
inline Fn BindGraphicsSlot(Fn& slot, LoadObjectMethodProc load, REALobject g, const char* declaration) {
    return CachedOnFirstUse(slot, [&] { return load ? reinterpret_cast<Fn>(load(g, declaration)) : nullptr; });
}

// A coordinate handed to a Graphics: truncated toward zero; NaN gives 0 and
// values beyond the Integer range stop at its ends (a plain conversion would
// be undefined there).
inline RBInteger TruncToInteger(float v) {
    constexpr float kLimit = 9.22337204e18f;  // 2^63
    if (std::isnan(v)) return 0;
    if (v >= kLimit) return std::numeric_limits<RBInteger>::max();
    if (v < -kLimit) return std::numeric_limits<RBInteger>::min();
    return static_cast<RBInteger>(v);
}
