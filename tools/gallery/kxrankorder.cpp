// Gallery entries of KxRankOrder: minimum, maximum, rank, oil paint, red-eye.
#include <cstring>
#include <utility>

#include "gallery.h"
#include "host/picture.h"

namespace {

REALobject RankOrder(kxhost::Host& h, REALobject source, REALobject mask, int64_t method) {
    return h
        .CallModule("RankOrderModule",
                    "RankOrderFilter(p as Picture,method as Integer,mask as Picture,progress as IProgressHandler) "
                    "as Picture",
                    source, method, mask, nullptr)
        .Object();
}

// Red-eye needs a mask: without the sample one, a black mask selects every pixel.
REALobject BlackMask(kxhost::Host& h, REALobject source) {
    int64_t width = h.Get(source, "Width").Integer(), height = h.Get(source, "Height").Integer();
    REALobject mask = kxhost::NewPicture(h, width, height, 32);
    if (!mask) return nullptr;
    for (int y = 0; y < height; ++y) std::memset(kxhost::PicturePixel(h, mask, 0, y), 0, static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(kxhost::PictureSurface(h, mask));
    return mask;
}

}  // namespace

// One entry per method code.
const bool kRankOrderEntries = [] {
    const std::pair<const char*, int64_t> methods[] = {
        {"RankOrder.Min", 0}, {"RankOrder.Max", 1}, {"RankOrder.Median", 2}};
    for (auto [name, method] : methods)
        kxgallery::Register({.name = name,
                             .defaults = "",
                             .apply = [method](kxhost::Host& h, REALobject source, REALobject mask,
                                               const kxgallery::Params&) { return RankOrder(h, source, mask, method); }});
    return true;
}();

KX_GALLERY_ENTRY({.name = "OilPaint",
                  .defaults = "brushSize=4 smoothness=40",
                  .apply = [](kxhost::Host& h, REALobject source, REALobject mask, const kxgallery::Params& p) {
                      return h
                          .CallModule("OilPaintFilterModule",
                                      "OilPaintFilter(p as Picture,brushSize as Integer,smoothness as Integer,mask "
                                      "as Picture,progress as IProgressHandler) as Picture",
                                      source, kxgallery::Integer(p, "brushSize", 4),
                                      kxgallery::Integer(p, "smoothness", 40), mask, nullptr)
                          .Object();
                  }});

KX_GALLERY_ENTRY({.name = "RedEye",
                  .defaults = "threshold=40",
                  .apply = [](kxhost::Host& h, REALobject source, REALobject mask, const kxgallery::Params& p) {
                      REALobject own = mask ? nullptr : BlackMask(h, source);
                      REALobject result =
                          h.CallModule("RedEyeReductionModule",
                                       "RedEyeReduction(p as Picture,threshold as Integer,mask as Picture,progress "
                                       "as IProgressHandler) as Picture",
                                       source, kxgallery::Integer(p, "threshold", 40), mask ? mask : own, nullptr)
                              .Object();
                      if (own) h.Release(own);
                      return result;
                  }});
