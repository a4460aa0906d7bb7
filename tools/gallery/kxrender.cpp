// Gallery entries of KxRender: the five textures, each scaling the picture by
// two levels and blending a texture colour over it, and crystallize in each
// shape, with and without disorder, and with hidden edges. The textures draw
// their noise's offset from the clock, so each run shows another patch.
#include "gallery.h"

namespace {

using kxgallery::Values;

// Every texture entry gets the same four keys, for the two levels and the texture colour. The
// plain and Colour variants of one texture differ only in the useTextureColor default passed here.
kxgallery::Entry TextureEntry(std::string name, std::string method, bool useColour, uint32_t colour,
                              std::string summary) {
    // The wood flag decides two things: whether the rings key is added, and which call signature
    // the renderer gets.
    const bool wood = method == "RenderWood";
    std::vector<kxgallery::Key> keys = {
        kxgallery::NumberKey("originalLevel", 0.5, 0, 1, "weight of the picture in the plain mix"),
        kxgallery::NumberKey("textureLevel", 0.7, 0, 1, "weight of the texture in the plain mix"),
        kxgallery::FlagKey("useTextureColor", useColour, "blend textureColor over the picture instead of the levels"),
        kxgallery::ColourKey("textureColor", colour, "colour the texture blends in, with useTextureColor"),
    };
    // Rings defaults to 12 within -1000..1000 and exists only on the wood entries.
    if (wood)
        keys.push_back(
            kxgallery::NumberKey("rings", 12, -1000, 1000, "rings from the centre to the middle of an edge"));
    return {
        .name = std::move(name),
        .summary = std::move(summary),
        .keys = std::move(keys),
        .apply =
            [method, wood](kxhost::Host& h, REALobject src, REALobject mask, const Values& v, std::string*) {
                // All four properties are set on the renderer before the render call, since the
                // call takes only the picture and mask. The levels are set even when
                // useTextureColor is on.
                return kxgallery::ApplyFilter(h, "TextureRenderer", [&](REALobject renderer) {
                    h.Set(renderer, "OriginalLevel", v.Number("originalLevel"));
                    h.Set(renderer, "TextureLevel", v.Number("textureLevel"));
                    h.Set(renderer, "UseTextureColor", v.Flag("useTextureColor"));
                    h.Set(renderer, "TextureColor", v.Colour("textureColor"));
                    // RenderWood takes an extra rings argument, so it has its own signature. The
                    // other methods share one signature made by appending the parameter list to
                    // the method name, e.g. "RenderClouds(source as Picture,mask as Picture) as
                    // Picture".
                    if (wood)
                        return h.Call(renderer,
                                      "RenderWood(source as Picture,rings as Double,mask as Picture) as Picture", src,
                                      v.Number("rings"), mask);
                    return h.Call(renderer, method + "(source as Picture,mask as Picture) as Picture", src, mask);
                });
            },
    };
}

// Pairs each cell-shape name with an integer. ChoiceKey takes these pairs, and the Type property
// is set from v.Choice("type").
const std::vector<std::pair<std::string, int64_t>> kShapes = {
    {"triangle", 1}, {"square", 2}, {"hexagon", 3}, {"bigandsmall", 4}};

// Every crystallize entry has the same six keys. Only the default shape, disorder and hideEdges,
// plus the summary, come from the caller. The apply lambda captures nothing and reads every
// setting from the values.
kxgallery::Entry CrystallizeEntry(std::string name, std::string shape, double disorder, bool hideEdges,
                                  std::string summary) {
    return {
        .name = std::move(name),
        .summary = std::move(summary),
        .keys =
            {
                kxgallery::ChoiceKey("type", kShapes, std::move(shape),
                                     "cell shape: triangles, squares, hexagons, or big and small octagons"),
                kxgallery::NumberKey("size", 16, 1, 300, "cell size in pixels"),
                kxgallery::NumberKey("disorder", disorder, -100, 100, "how far value noise moves the points, in cells"),
                kxgallery::NumberKey("edgeWidth", 0.4, -100, 100, "width of the fade where two cells meet"),
                kxgallery::FlagKey("hideEdges", hideEdges, "fade towards the two cells' mean, not edgeColor"),
                kxgallery::ColourKey("edgeColor", 0x202020, "colour of the edges between the cells"),
            },
        .maskUse =
            "black: the crystals; white: the plain cell colour; red and green 255 with blue above 0: the picture "
            "untouched; grey between",
        .apply =
            [](kxhost::Host& h, REALobject src, REALobject mask, const Values& v, std::string*) {
                // Type, Size, Disorder, EdgeWidth, HideEdges and EdgeColor are all set before
                // Apply. Apply takes only the picture and mask, so properties set afterwards would
                // not affect this result.
                return kxgallery::ApplyFilter(h, "CrystallizeEffect", [&](REALobject effect) {
                    h.Set(effect, "Type", v.Choice("type"));
                    h.Set(effect, "Size", v.Number("size"));
                    h.Set(effect, "Disorder", v.Number("disorder"));
                    h.Set(effect, "EdgeWidth", v.Number("edgeWidth"));
                    h.Set(effect, "HideEdges", v.Flag("hideEdges"));
                    h.Set(effect, "EdgeColor", v.Colour("edgeColor"));
                    return h.Call(effect, "Apply(source as Picture,mask as Picture) as Picture", src, mask);
                });
            },
    };
}

}  // namespace

// The ten texture entries come in pairs per method. In each pair the plain entry starts with
// useTextureColor off and the Colour entry with it on, and both share one colour default.
KX_GALLERY_ENTRY({TextureEntry("Clouds", "RenderClouds", false, 0xFFFFFF,
                               "eight octaves of value noise scaling the picture")});
KX_GALLERY_ENTRY({TextureEntry("Clouds.Colour", "RenderClouds", true, 0xFFFFFF,
                               "eight octaves of value noise blending white over the picture")});
KX_GALLERY_ENTRY({TextureEntry("Wood", "RenderWood", false, 0x6B4226,
                               "noisy rings around the centre scaling the picture")});
KX_GALLERY_ENTRY({TextureEntry("Wood.Colour", "RenderWood", true, 0x6B4226,
                               "noisy rings around the centre blending brown over the picture")});
KX_GALLERY_ENTRY({TextureEntry("Marble", "RenderMarble", false, 0x303030,
                               "diagonal veins bent by two octaves of noise, scaling the picture")});
KX_GALLERY_ENTRY({TextureEntry("Marble.Colour", "RenderMarble", true, 0x303030,
                               "diagonal veins bent by two octaves of noise, blending grey over the picture")});
KX_GALLERY_ENTRY({TextureEntry("Textile", "RenderTextile", false, 0xC03030,
                               "a weave of sines along rows and columns scaling the picture")});
KX_GALLERY_ENTRY({TextureEntry("Textile.Colour", "RenderTextile", true, 0xC03030,
                               "a weave of sines along rows and columns blending red over the picture")});
KX_GALLERY_ENTRY({TextureEntry("Labyrinth", "RenderLabyrinth", false, 0x204080,
                               "the magnitude of one octave of noise scaling the picture")});
KX_GALLERY_ENTRY({TextureEntry("Labyrinth.Colour", "RenderLabyrinth", true, 0x204080,
                               "the magnitude of one octave of noise blending blue over the picture")});

// The first four entries start with disorder 0, one for each shape in kShapes.
KX_GALLERY_ENTRY({CrystallizeEntry("Crystallize.Triangle", "triangle", 0, false,
                                   "cells around two points a cell in rows of triangles, dark edges")});
KX_GALLERY_ENTRY({CrystallizeEntry("Crystallize.Square", "square", 0, false,
                                   "square cells around their centres, dark edges")});
KX_GALLERY_ENTRY({CrystallizeEntry("Crystallize.Hexagon", "hexagon", 0, false,
                                   "hexagonal cells from points in staggered columns, dark edges")});
KX_GALLERY_ENTRY({CrystallizeEntry("Crystallize.BigAndSmall", "bigandsmall", 0, false,
                                   "big octagons and small squares from two weighted points a cell, dark edges")});
// The next four repeat the shapes with disorder 0.6.
KX_GALLERY_ENTRY({CrystallizeEntry("Crystallize.Triangle.Disorder", "triangle", 0.6, false,
                                   "triangle cells with their points moved by value noise")});
KX_GALLERY_ENTRY({CrystallizeEntry("Crystallize.Square.Disorder", "square", 0.6, false,
                                   "square cells with their points moved by value noise")});
KX_GALLERY_ENTRY({CrystallizeEntry("Crystallize.Hexagon.Disorder", "hexagon", 0.6, false,
                                   "hexagonal cells with their points moved by value noise")});
KX_GALLERY_ENTRY({CrystallizeEntry("Crystallize.BigAndSmall.Disorder", "bigandsmall", 0.6, false,
                                   "octagons and squares with their points moved by value noise")});
// This entry combines hexagons and disorder 0.6 with hideEdges on.
KX_GALLERY_ENTRY({CrystallizeEntry("Crystallize.HiddenEdges", "hexagon", 0.6, true,
                                   "disordered hexagons fading into the two cells' mean instead of an edge colour")});
