// PageCurlParams (constructor, destructor, write-only setters) and the
// PageCurl module method: parameters, selection, background picture and
// progress on the calling thread, the kernel over rows of the page.
#include "page_curl_methods.h"

#include <algorithm>
#include <cstring>

#include "common/module_effect.h"
#include "common/picture_access.h"
#include "common/pixel_words.h"
#include "common/row_runner.h"
#include "page_curl_kernels.h"

namespace {

PageCurlParamsData* Data(REALobject self) { return ClassData<PageCurlParamsData>(self, &PageCurlParamsClass); }

// Blue, green and red of &hTTRRGGBB at bytes 0, 1, 2, and 0 in the fourth:
// the top byte is ignored.
void StoreColor(uint8_t* pixel, RBColor value) { StorePixel(pixel, value & kRGBBits); }

// The property table's defaults: both colours 255 in all four bytes, the
// source not kept, no background picture, automatic shading, lightness 0.3.
void SetDefaults(PageCurlParamsData& d) {
    for (int i = 0; i < 4; ++i) d.curlColor[i] = d.backColor[i] = 255;
    d.useOriginalBackground = false;
    d.automaticCurlBackShading = true;
    d.curlBackShadingLightness = 0.3;
}

constexpr int32_t kProgressRows = 20;

// The parameters a call reads once, at its start; without an object, the
// defaults with opacity 0.75.
PageCurlParamsData ParamsOf(REALobject params) {
    if (PageCurlParamsData* d = params ? Data(params) : nullptr) return *d;
    PageCurlParamsData p{};
    SetDefaults(p);
    p.opacity = 0.75;
    return p;
}

// One edge of the selection, read by name as an Integer (0 when it cannot
// be read) and replaced by `outside` when it lies beyond 0 ... extent.
int32_t SelectionEdge(REALobject selection, const char* name, int32_t extent, int32_t outside) {
    RBInteger value = 0;
    if (!REALGetPropValueInteger(selection, name, &value)) value = 0;
    return value < 0 || value > extent ? outside : static_cast<int32_t>(value);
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
    SetDefaults(*d);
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
    if (PageCurlParamsData* d = Data(self)) StoreColor(d->curlColor, value);
}

void setBackColor(REALobject self, RBInteger, RBColor value) {
    if (PageCurlParamsData* d = Data(self)) StoreColor(d->backColor, value);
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

REALobject PageCurl(REALobject src, RBInteger cornerNumber, REALobject params) {
    const PageCurlParamsData p = ParamsOf(params);
    ModuleEffectCall call;
    if (!BeginModuleEffect(call, src, nullptr, p.progress,
                           ModuleEffectFrame{.accepts24 = true, .sourceReleasedFirst = true}))
        return nullptr;
    const int32_t width = KWidth(call.source), height = KHeight(call.source);

    pagecurl_data d{};
    d.src = call.source.pixels;
    d.srcRowBytes = KRowBytes(call.source);
    d.dst = call.result.pixels;
    d.dstRowBytes = KRowBytes(call.result);
    d.corner = static_cast<uint64_t>(cornerNumber) <= 3 ? static_cast<int32_t>(cornerNumber) : 0;
    d.horizontal = p.horizontal;
    d.keepSource = p.useOriginalBackground;
    d.opacity = p.opacity;
    d.automaticShading = p.automaticCurlBackShading;
    d.lightness = p.curlBackShadingLightness;
    std::memcpy(d.curlColor, p.curlColor, 4);
    std::memcpy(d.backColor, p.backColor, 4);

    // The call holds its own reference on the background while it is locked:
    // a progress handler may set another one on the parameters meanwhile.
    KBitmap background{};
    REALobject backgroundPicture = nullptr;
    HoldObject(backgroundPicture, p.backgroundPicture);
    const bool backgroundLocked = LockCoveringPicture(backgroundPicture, width, height, &background);
    if (backgroundLocked) {
        d.background = background.pixels;
        d.backgroundRowBytes = KRowBytes(background);
    }

    if (p.selection) {
        d.left = SelectionEdge(p.selection, "Left", width, 0);
        d.top = SelectionEdge(p.selection, "Top", height, 0);
        d.right = SelectionEdge(p.selection, "Right", width, width);
        d.bottom = SelectionEdge(p.selection, "Bottom", height, height);
        // Everything outside the selection stays the source.
        RunRows(height, width, [&](int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y)
                std::memcpy(d.dst + y * d.dstRowBytes, d.src + y * d.srcRowBytes, 4 * static_cast<size_t>(width));
        });
    } else {
        d.right = width;
        d.bottom = height;
    }
    d.selectionWidth = d.right - d.left;
    d.selectionHeight = d.bottom - d.top;
    PageCurlGeometry(d);

    // Each of the three passes over the page counts its H rows; every 20th
    // row of the 3 x H is reported, whatever order the rows are done in.
    const int64_t total = 3 * static_cast<int64_t>(std::max(d.H, 0));
    int64_t reported = 0;
    auto reportUpTo = [&](int64_t rowsDone) {
        for (int64_t next = reported + kProgressRows; next <= rowsDone; next += kProgressRows)
            call.proc(call.progress, next, total);
        reported = rowsDone / kProgressRows * kProgressRows;
    };
    const int32_t selectionRows = d.W > 0 && d.H > 0 ? d.selectionHeight : 0;
    if (selectionRows > 0) {
        std::function<void(int32_t)> report;
        if (call.proc) report = [&](int32_t row) { reportUpTo(total * (row + 1) / selectionRows); };
        RunRows(
            selectionRows, d.selectionWidth, [&](int32_t first, int32_t end) { PageCurlCode(d, first, end); },
            report ? 1 : 0, report);
    } else if (call.proc) {
        reportUpTo(total);  // a page without pixels still counts its rows
    }

    if (backgroundLocked) UnlockKPixels(&background);
    HoldObject(backgroundPicture, nullptr);
    return FinishModuleEffect(call, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
}
