// ShapeDistortEffect's methods: checks, locks, the work context and the run.
#include "shape_distort_methods.h"

#include <memory>
#include <new>

#include "common/picture_access.h"
#include "shape_distort_kernels.h"

namespace {

constexpr int32_t kShapeDistortRunHint = 4;

// A bounds edge as a result dimension: trunc(edge), or 0 when that is below 1
// or beyond what a picture dimension can hold (NaN included).
int32_t ResultDimension(float edge) {
    if (!(edge >= 1.0f && edge < 2147483648.0f)) return 0;
    return static_cast<int32_t>(edge);
}

}  // namespace

REALobject ApplyEffect(REALobject self, REALobject source, REALobject polygon) {
    if (!polygon) return nullptr;
    auto* poly = static_cast<PolygonFData*>(REALGetPluginData(polygon, CachedClassRef(PolygonFRef, "PolygonF")));
    MPImageFilterData* filter = FilterDataBefore(self, &ShapeDistortEffectClass);
    if (!filter->RunFilterParts) return nullptr;  // no runner: nothing could be painted

    if (!source || !poly || poly->count != 4 || !poly->fillProc) {
        filter->FilterError = kFilterErrorArgument;
        return nullptr;
    }
    KBitmap src;
    if (!LockKPixels(source, &src)) return nullptr;
    if (KDepth(src) != 32) {
        filter->FilterError = kFilterErrorPicture;
        UnlockKPixels(&src);
        return nullptr;
    }

    using BoundsMethod = REALobject (*)(REALobject);
    auto boundsOf =
        KLoadObjectMethod ? reinterpret_cast<BoundsMethod>(KLoadObjectMethod(polygon, "Bounds() as RectF")) : nullptr;
    REALobject bounds = boundsOf ? boundsOf(polygon) : nullptr;
    auto* r = bounds ? static_cast<RectFData*>(REALGetPluginData(bounds, CachedClassRef(RectFRef, "RectF"))) : nullptr;
    if (!r) {
        ReleaseObject(bounds);
        UnlockKPixels(&src);
        return nullptr;
    }

    ShapeDistortContext ctx{};
    ctx.width = KWidth(src) - 1;
    ctx.height = KHeight(src) - 1;
    ctx.passValue = static_cast<uint32_t>(filter->passValue);
    ctx.passPointer = filter->passPointer;
    ctx.srcPixels = src.pixels;
    ctx.srcRowBytes = KRowBytes(src);
    ctx.polygon = poly;
    ctx.dstWidth = ResultDimension(r->Right);
    ctx.dstHeight = ResultDimension(r->Bottom);
    ReleaseObject(bounds);

    // The bounds decide the result's size; one that no picture can have is an
    // argument out of range, and no worker runs without a locked result.
    if (ctx.dstWidth < 1 || ctx.dstHeight < 1) {
        filter->FilterError = kFilterErrorArgument;
        UnlockKPixels(&src);
        return nullptr;
    }
    // The map of every corner column, and where each row's cells can land.
    const bool paints = ctx.width >= 1 && ctx.height >= 1;
    std::unique_ptr<ShapeColumn[]> columns;
    std::unique_ptr<ShapeRowReach[]> reach;
    if (paints) {
        columns.reset(new (std::nothrow) ShapeColumn[2 * static_cast<size_t>(ctx.width)]);
        reach.reset(new (std::nothrow) ShapeRowReach[ctx.height]);
        if (!columns || !reach) {
            filter->FilterError = kFilterErrorPicture;
            UnlockKPixels(&src);
            return nullptr;
        }
        MapShapeColumns(ctx, columns.get());
        ctx.columns = columns.get();
        if (PlanShapeReach(ctx, reach.get(), &ctx.reachMargin)) ctx.reach = reach.get();
    }

    KBitmap dst;
    REALobject result = CreateLockedPicture(ctx.dstWidth, ctx.dstHeight, 32, &dst);
    if (!result) {
        filter->FilterError = kFilterErrorPicture;
        UnlockKPixels(&src);
        return nullptr;
    }
    ctx.dstPixels = dst.pixels;
    ctx.dstRowBytes = KRowBytes(dst);

    // Workers own bands of result rows, planned from where cells land.
    if (paints && ctx.reach)
        filter->RunFilterParts(reinterpret_cast<MPFilterContext*>(&ctx), &ShapeDistortPart, kShapeDistortRunHint);
    if (paints) FinishShapeBands(ctx);

    UnlockKPixels(&src);
    FinishImageManipulation(&dst);
    return result;
}
