// PageCurlParams and the PageCurl module method: the instance record and the
// functions the definition tables name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/xojo_plugin.h"

// Instance data of PageCurlParams. Every object reference is one the object
// holds a host reference on (nil or not).
struct PageCurlParamsData {
    double opacity;        // strength of the curl colour, 0 ... 1
    RBBoolean horizontal;  // the page is the selection turned a quarter
    REALobject selection;  // a Rect, or nil: the whole picture
    REALobject progress;   // an object with OnProgress, or nil
    uint8_t curlColor[4];  // result pixel bytes: blue, green, red, alpha
    uint8_t backColor[4];
    RBBoolean useOriginalBackground;
    REALobject backgroundPicture;
    RBBoolean automaticCurlBackShading;
    double curlBackShadingLightness;  // 0 ... 1
};

extern REALclassDefinition PageCurlParamsClass;

void PageCurlParamsConstructor(REALobject self, double opacity, RBBoolean horizontal, REALobject selection,
                               REALobject progress);
void PageCurlParamsDestructor(REALobject self);
void setCurlColor(REALobject self, RBInteger param, RBColor value);
void setBackColor(REALobject self, RBInteger param, RBColor value);
void setUseOriginal(REALobject self, RBInteger param, RBBoolean value);
void setBackgroundPicture(REALobject self, RBInteger param, REALobject value);
void setAutomaticCurlShading(REALobject self, RBInteger param, RBBoolean value);
void setCurlShadingOpacity(REALobject self, RBInteger param, double value);

// "PageCurl(src as Picture,cornerNumber as Integer,params as PageCurlParams) as Picture"
REALobject PageCurl(REALobject src, RBInteger cornerNumber, REALobject params);
