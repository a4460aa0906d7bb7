// Graphics served by the stand-in host. A picture's "Graphics" property gives
// a new Graphics object (one reference for the caller) that holds a reference
// on its picture. Each drawing call paints into the picture through cairo in
// the Graphics' "ForeColor" (a Color, &h00RRGGBB, black at first; the
// transparency byte is ignored), without antialiasing, and is recorded so that
// tests can check exactly what a plug-in drew.
//
// Methods, bound by declaration (REALLoadObjectMethod), and the old-host
// runtime entries of the same shape; both are called with the Graphics first:
//   "FillRect(x as Integer,y as Integer,width as Integer,height as Integer)"  "RuntimeGraphicsFillRect"
//   "DrawRect(x as Integer,y as Integer,width as Integer,height as Integer)"  "RuntimeGraphicsDrawRect"
//   "DrawLine(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)"      "RuntimeGraphicsDrawLine"
//   "DrawPolygon(point() as Integer)"                                        "graphicsDrawPolygon"
//   "FillPolygon(point() as Integer)"                                        "graphicsFillPolygon"
// C shapes: void (REALobject g, RBInteger, RBInteger, RBInteger, RBInteger)
//           void (REALobject g, REALarray points)
//
// Pixels: FillRect covers x .. x+width-1 by y .. y+height-1, DrawRect the
// one-pixel border of that area, nothing when width or height is not
// positive; DrawLine covers both end points; a polygon array holds x1 at
// element 1, y1 at 2, x2 at 3 ... (element 0 unused), DrawPolygon draws the
// closed outline with DrawLine's pixels, FillPolygon fills it (non-zero rule).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host.h"

namespace kxhost {

struct GraphicsData {
    REALobject picture;   // a reference held by the Graphics, or nil
    RBColor foreColor;
};

struct GraphicsCall {
    std::string method;          // "FillRect", "DrawRect", "DrawLine", "DrawPolygon", "FillPolygon"
    bool viaEntry = false;       // called through the old-host runtime entry
    REALobject graphics = nullptr;  // the Graphics passed (no reference held)
    // The Integers in order; for the polygons the array's elements from 1 on.
    std::vector<int64_t> args;
};

// Every drawing call since the host started or the last ClearGraphicsCalls.
std::vector<GraphicsCall> GraphicsCalls(Host& h);
void ClearGraphicsCalls(Host& h);

// The picture's Graphics: a new reference, nil for anything but a picture.
REALobject PictureGraphics(Host& h, REALobject picture);
// Getter of the Picture property "Graphics".
REALobject PictureGraphicsGetter(REALobject picture, RBInteger param);

// The polygon methods read their Integer array through this reader (elements
// 0 to the upper bound, false for anything but an Integer array), installed by
// the arrays service. Without one they record no points and draw nothing.
using IntegerArrayReader = std::function<bool(REALarray array, std::vector<int64_t>* elements)>;
void SetIntegerArrayReader(Host& h, IntegerArrayReader reader);

}  // namespace kxhost
