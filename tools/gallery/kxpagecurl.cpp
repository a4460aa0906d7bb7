// Gallery entries of KxPageCurl: each corner, the page turned a quarter, a
// selection, the source kept in the uncovered area, a background picture.
#include <cairo.h>

#include "gallery.h"
#include "host/picture.h"

namespace {

// The four keys whose defaults differ between page-curl entries. Default-constructed, it describes
// the plain PageCurl entry: bottom-right, with everything off.
struct Defaults {
    const char* corner = "bottom-right";
    bool horizontal = false;
    bool selection = false;
    bool useOriginalBackground = false;
};

// Corner words map to the cornerNumber passed to PageCurl, 0 to 3. The selection edges default to
// 120, 90, 520 and 390 and are used only when selection is set.
std::vector<kxgallery::Key> PageCurlKeys(const Defaults& d) {
    return {
        kxgallery::ChoiceKey("corner", {{"top-left", 0}, {"top-right", 1}, {"bottom-left", 2}, {"bottom-right", 3}},
                             d.corner, "the corner that rolls up"),
        kxgallery::FlagKey("horizontal", d.horizontal, "the page turned a quarter: it rolls along the other side"),
        kxgallery::NumberKey("opacity", 0.75, 0, 1, "strength of the curl colour on the roll's back"),
        kxgallery::ColourKey("curlColor", 0xFFF4D8, "colour of the roll's back"),
        kxgallery::ColourKey("backColor", 0x303030, "colour of the uncovered area"),
        kxgallery::FlagKey("useOriginalBackground", d.useOriginalBackground, "the uncovered area keeps the picture"),
        kxgallery::PictureKey("background", "picture shown in the uncovered area, at least the picture's size"),
        kxgallery::FlagKey("automaticShading", true, "shade under the roll by the roll's own angle"),
        kxgallery::NumberKey("lightness", 0.3, 0, 1, "angle limit of the shading when it is not automatic"),
        kxgallery::FlagKey("selection", d.selection, "only the rectangle left, top, right, bottom is the page"),
        kxgallery::IntegerKey("left", 120, -100000, 100000, "selection's left edge"),
        kxgallery::IntegerKey("top", 90, -100000, 100000, "selection's top edge"),
        kxgallery::IntegerKey("right", 520, -100000, 100000, "selection's right edge (exclusive)"),
        kxgallery::IntegerKey("bottom", 390, -100000, 100000, "selection's bottom edge (exclusive)"),
    };
}

// A dark wooden board as large as `source`: the default background picture.
REALobject Board(kxhost::Host& h, REALobject source) {
    cairo_surface_t* from = kxhost::PictureSurface(h, source);
    if (!from) return nullptr;
    const int w = cairo_image_surface_get_width(from), ht = cairo_image_surface_get_height(from);
    REALobject board = kxhost::NewPicture(h, w, ht);
    if (!board) return nullptr;
    cairo_t* cr = cairo_create(kxhost::PictureSurface(h, board));
    // The gradient runs along x, so the grain shows as vertical stripes: 13 stops at i/12,
    // alternating between shades 0.22 and 0.30.
    cairo_pattern_t* grain = cairo_pattern_create_linear(0, 0, w, 0);
    for (int i = 0; i <= 12; ++i) {
        const double shade = i % 2 ? 0.30 : 0.22;
        // Red is the shade plus 0.12 and blue is half the shade; for example, the first stop is
        // (0.34, 0.22, 0.11).
        cairo_pattern_add_color_stop_rgb(grain, i / 12.0, shade + 0.12, shade, shade * 0.5);
    }
    cairo_set_source(cr, grain);
    cairo_paint(cr);
    cairo_pattern_destroy(grain);
    cairo_destroy(cr);
    return board;
}

// Shared by every page-curl entry: builds a PageCurlParams from the values, then calls the module
// with the corner's number.
REALobject ApplyPageCurl(kxhost::Host& h, REALobject src, const kxgallery::Values& v) {
    kxhost::Ref selection;
    // Without the selection flag, no Rect is built and `selection` stays empty, so the edge keys
    // are ignored.
    if (v.Flag("selection"))
        selection =
            kxhost::Ref(h, h.Construct("Rect", "Constructor(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)",
                                       v.Integer("left"), v.Integer("top"), v.Integer("right"), v.Integer("bottom")));
    kxhost::Ref params(h, h.Construct("PageCurlParams",
                                      "Constructor(opacity as Double,horizontal as Boolean,selection as Rect,progress "
                                      "as IProgressHandler)",
                                      v.Number("opacity"), v.Flag("horizontal"), selection.get(), nullptr));
    // A failed construction yields nil instead of calling PageCurl without parameters.
    if (!params) return nullptr;
    h.Set(params, "CurlColor", v.Colour("curlColor"));
    h.Set(params, "BackColor", v.Colour("backColor"));
    h.Set(params, "UseOriginalBackground", v.Flag("useOriginalBackground"));
    // The loaded picture, or nil when no background= was given; the Background entry fills it in
    // from the board.
    h.Set(params, "BackgroundPicture", v.Picture("background"));
    h.Set(params, "AutomaticCurlBackShading", v.Flag("automaticShading"));
    h.Set(params, "CurlBackShadingLightness", v.Number("lightness"));
    return h
        .CallModule("PageCurlModule",
                    "PageCurl(src as Picture,cornerNumber as Integer,params as PageCurlParams) as Picture", src,
                    v.Choice("corner"), params.get())
        .Object();
}

// The mask is dropped: no page-curl entry uses one except Background, which replaces apply below.
kxgallery::Entry PageCurlEntry(const char* name, const char* summary, const Defaults& d) {
    return {
        .name = name,
        .summary = summary,
        .keys = PageCurlKeys(d),
        .usesMask = false,
        .apply = [](kxhost::Host& h, REALobject src, REALobject, const kxgallery::Values& v,
                    std::string*) { return ApplyPageCurl(h, src, v); },
    };
}

}  // namespace

// All eight entries are registered from one immediately run lambda, since the last one needs
// prepare and apply set after PageCurlEntry builds it.
[[maybe_unused]] static const bool kPageCurlEntries = [] {
    // {} keeps every Defaults member, so this entry uses the bottom-right corner.
    kxgallery::Register(PageCurlEntry("PageCurl", "the picture as a page with its bottom-right corner rolled up", {}));
    kxgallery::Register(
        PageCurlEntry("PageCurl.TopLeft", "the page with its top-left corner rolled up", {.corner = "top-left"}));
    kxgallery::Register(
        PageCurlEntry("PageCurl.TopRight", "the page with its top-right corner rolled up", {.corner = "top-right"}));
    kxgallery::Register(PageCurlEntry("PageCurl.BottomLeft", "the page with its bottom-left corner rolled up",
                                      {.corner = "bottom-left"}));
    // Only horizontal differs from the plain entry; the corner stays bottom-right.
    kxgallery::Register(PageCurlEntry("PageCurl.Horizontal", "the page turned a quarter: it rolls towards the left",
                                      {.horizontal = true}));
    kxgallery::Register(
        PageCurlEntry("PageCurl.Selection", "only a rectangle of the picture is the page", {.selection = true}));
    kxgallery::Register(PageCurlEntry("PageCurl.OriginalBackground", "the uncovered area keeps the picture",
                                      {.useOriginalBackground = true}));
    // Without a background given, a board drawn to the picture's size before
    // the timing starts; it travels to the effect in the mask's place, which
    // the page curl has no use for.
    kxgallery::Entry background = PageCurlEntry(
        "PageCurl.Background", "the uncovered area shows a background picture (a drawn board unless one is given)", {});
    // Draws the board only when background= is absent; when it is given, the mask slot is left as
    // the runner set it.
    background.prepare = [](kxhost::Host& h, kxgallery::Inputs& in, const kxgallery::Values& v) {
        if (!v.Picture("background")) in.mask = Board(h, in.source);
    };
    background.apply = [](kxhost::Host& h, REALobject src, REALobject board, const kxgallery::Values& v, std::string*) {
        // A copy is made because v is const. The board is written into the copy's background
        // value, which exists because the key is declared.
        kxgallery::Values given = v;
        // Only the picture field changes; the value keeps its Picture type and file name.
        if (board) given.all()["background"].picture = board;
        return ApplyPageCurl(h, src, given);
    };
    // Registered after both overrides, since the entry is taken by value.
    kxgallery::Register(background);
    return true;
}();
