#include "bench_support.h"

namespace {

constexpr const char* kPageCurl =
    "PageCurl(src as Picture,cornerNumber as Integer,params as PageCurlParams) as Picture";

// The whole picture as the page, bottom-right corner rolled, default
// parameters (white back colour, curl at opacity 0.75).
void PageCurl(benchmark::State& state) {
    kxbench::BenchEffect(state, [](kxhost::Host& h, REALobject src) {
        return h.CallModule("PageCurlModule", kPageCurl, src, 3, nullptr).Object();
    });
}
KX_BENCH_SIZES(PageCurl);

// Turned a quarter, so that a page row is a picture column.
void PageCurlHorizontal(benchmark::State& state) {
    kxhost::Host& h = kxbench::SharedHost();
    kxhost::Ref params(h, h.Construct("PageCurlParams",
                                      "Constructor(opacity as Double,horizontal as Boolean,selection as Rect,progress "
                                      "as IProgressHandler)",
                                      0.75, true, nullptr, nullptr));
    kxbench::BenchEffect(state, [&](kxhost::Host& host, REALobject src) {
        return host.CallModule("PageCurlModule", kPageCurl, src, 0, params.get()).Object();
    });
}
KX_BENCH_SIZES(PageCurlHorizontal);

}  // namespace
