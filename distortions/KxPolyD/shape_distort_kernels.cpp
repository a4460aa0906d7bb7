#include "shape_distort_kernels.h"

#include <cstring>

namespace {

struct MappedPoint {
    float x;
    float y;
};

// Corners in source-corner roles: 1 top-left, 2 top-right, 3 bottom-right,
// 4 bottom-left. The top edge's y is formed from corner 2 in Double, a rule
// the results depend on to the bit.
inline MappedPoint MapPoint(const PointFData* c, float X, float Y, float W, float H) {
    float u = X / W;
    float v = Y / H;
    float tx = c[0].x + u * (c[1].x - c[0].x);
    float ty = c[1].y + static_cast<float>((1.0 - static_cast<double>(u)) * static_cast<double>(c[0].y - c[1].y));
    float bx = c[3].x + u * (c[2].x - c[3].x);
    float by = c[3].y + u * (c[2].y - c[3].y);
    return {tx + v * (bx - tx), ty + v * (by - ty)};
}

}  // namespace

void ConvertRectangle(const PolygonFData* poly, PolygonFData* out, const ShapeCell* cell, float W, float H) {
    const PointFData* c = poly->points;
    float right = cell->x + cell->width;
    float bottom = cell->y + cell->height;
    const MappedPoint m[4] = {
        MapPoint(c, cell->x, cell->y, W, H),
        MapPoint(c, right, cell->y, W, H),
        MapPoint(c, right, bottom, W, H),
        MapPoint(c, cell->x, bottom, W, H),
    };
    for (int i = 0; i < 4; ++i) out->points[i] = {m[i].x, m[i].y};
}

int32_t ShapeDistortPart(MPParamBlock* block) {
    auto* ctx = reinterpret_cast<ShapeDistortContext*>(block->context);
    PointFData corners[4];
    PolygonFData cellPolygon{};
    cellPolygon.count = 4;
    cellPolygon.points = corners;
    PolygonFFillRoutine* const fill = ctx->polygon->fillProc;
    const float W = static_cast<float>(ctx->width);
    const float H = static_cast<float>(ctx->height);
    const float cellSize = 1.1f;
    for (int32_t y = block->firstRow; y < block->endRow; ++y) {
        const uint8_t* row = ctx->srcPixels + static_cast<intptr_t>(y) * ctx->srcRowBytes;
        for (int32_t x = 0; x < ctx->width; ++x) {
            ShapeCell cell = {static_cast<float>(x), static_cast<float>(y), cellSize, cellSize};
            ConvertRectangle(ctx->polygon, &cellPolygon, &cell, W, H);
            uint32_t colour;
            std::memcpy(&colour, row + 4 * static_cast<intptr_t>(x), sizeof colour);
            fill(&cellPolygon, ctx->dstPixels, ctx->dstWidth, ctx->dstHeight, ctx->dstRowBytes, colour);
        }
        CountRowDone(ctx->rowsDone);
    }
    return 0;
}
