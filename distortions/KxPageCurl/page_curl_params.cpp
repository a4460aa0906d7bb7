// PageCurlParams: the constructor, the destructor and the write-only setters.
#include "common/picture_access.h"
#include "page_curl.h"

namespace {

PageCurlParamsData* Data(REALobject self) { return ClassData<PageCurlParamsData>(self, &PageCurlParamsClass); }

// Holds `next` in `slot`: the new reference is taken before the old one is
// dropped, so that setting the object already held keeps it alive.
void HoldObject(REALobject& slot, REALobject next) {
    if (next && KLockObject) KLockObject(next);
    REALobject previous = slot;
    slot = next;
    ReleaseObject(previous);
}

// Blue, green and red of &hTTRRGGBB at bytes 0, 1, 2; the top byte is ignored.
void StoreColor(uint8_t* pixel, RBColor value, uint8_t fourth) {
    pixel[BLUE_PIX] = static_cast<uint8_t>(value);
    pixel[GREEN_PIX] = static_cast<uint8_t>(value >> 8);
    pixel[RED_PIX] = static_cast<uint8_t>(value >> 16);
    pixel[ALPHA_PIX] = fourth;
}

}  // namespace

void PageCurlParamsConstructor(REALobject self, double opacity, RBBoolean horizontal, REALobject selection,
                               REALobject progress) {
    PageCurlParamsData* d = Data(self);
    if (!d) return;
    // Raised to 0, then lowered to 1; NaN counts as 0 (no curl colour).
    if (!(opacity > 0)) opacity = 0;
    if (opacity > 1) opacity = 1;
    d->opacity = opacity;
    d->horizontal = horizontal;
    // A constructor run again on the same object drops what it held before.
    HoldObject(d->selection, selection);
    HoldObject(d->progress, progress);
    HoldObject(d->backgroundPicture, nullptr);
    for (int i = 0; i < 4; ++i) d->curlColor[i] = d->backColor[i] = 255;
    d->useOriginalBackground = false;
    d->automaticCurlBackShading = true;
    d->curlBackShadingLightness = 0.3;
}

void PageCurlParamsDestructor(REALobject self) {
    PageCurlParamsData* d = Data(self);
    if (!d) return;
    HoldObject(d->selection, nullptr);
    HoldObject(d->progress, nullptr);
    HoldObject(d->backgroundPicture, nullptr);
}

// cairo's fourth byte is alpha: the curl colour blends towards 0 there, and
// the uncovered area shows alpha 0 once BackColor is set.
void setCurlColor(REALobject self, RBInteger, RBColor value) {
    if (PageCurlParamsData* d = Data(self)) StoreColor(d->curlColor, value, 0);
}

void setBackColor(REALobject self, RBInteger, RBColor value) {
    if (PageCurlParamsData* d = Data(self)) StoreColor(d->backColor, value, 0);
}

void setUseOriginal(REALobject self, RBInteger, RBBoolean value) {
    if (PageCurlParamsData* d = Data(self)) d->useOriginalBackground = value;
}

void setBackgroundPicture(REALobject self, RBInteger, REALobject value) {
    if (PageCurlParamsData* d = Data(self)) HoldObject(d->backgroundPicture, value);
}

void setAutomaticCurlShading(REALobject self, RBInteger, RBBoolean value) {
    if (PageCurlParamsData* d = Data(self)) d->automaticCurlBackShading = value;
}

void setCurlShadingOpacity(REALobject self, RBInteger, double value) {
    PageCurlParamsData* d = Data(self);
    if (!d) return;
    // Below 0 (and NaN) gives 0, above 1 gives 1.
    d->curlBackShadingLightness = value > 0 ? (value < 1 ? value : 1.0) : 0.0;
}
