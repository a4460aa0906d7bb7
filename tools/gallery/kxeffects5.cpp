// Gallery entries of KxEffects5: BarrelDistortion as a barrel, a pincushion
// and a keystone.
#include <stdexcept>

#include "gallery.h"

namespace {

using kxgallery::Values;

// Configures a fresh BarrelDistortion through properties, one per key, then calls ApplyEffect. The
// mask parameter is unnamed because usesMask is false.
REALobject ApplyBarrel(kxhost::Host& h, REALobject source, REALobject, const Values& v, std::string*) {
    kxhost::Ref effect(h, h.NewInstance("BarrelDistortion"));
    // A nil instance means there is no such class; throwing stops the entry with this message
    // before any property is set on nil.
    if (!effect) throw std::runtime_error("no class BarrelDistortion (plug-in not loaded?)");
    // All settings go in as properties before the call, since ApplyEffect takes only the source
    // and a progress handler.
    h.Set(effect, "Distortion", v.Number("distortion"));
    h.Set(effect, "Interpolate", v.Flag("interpolate"));
    h.Set(effect, "BackColor", v.Colour("backColor"));
    h.Set(effect, "VerticalKeystone", v.Number("verticalKeystone"));
    h.Set(effect, "HorizontalKeystone", v.Number("horizontalKeystone"));
    return h.Call(effect, "ApplyEffect(src as Picture, progress as IProgressHandler) as Picture", source, nullptr)
        .Object();
}

// `distortion` and `verticalKeystone` become key defaults; horizontalKeystone always starts at 0
// and interpolation starts on.
kxgallery::Entry BarrelEntry(std::string name, std::string summary, double distortion, double verticalKeystone) {
    return {
        .name = std::move(name),
        .summary = std::move(summary),
        .keys =
            {
                kxgallery::NumberKey("distortion", distortion, -0.99, 10,
                                     "radial factor: above 0 a barrel, below a pincushion"),
                kxgallery::FlagKey("interpolate", true, "bilinear sampling (else the nearest pixel)"),
                kxgallery::ColourKey("backColor", 0x203040, "colour where the map leaves the picture"),
                kxgallery::NumberKey("verticalKeystone", verticalKeystone, -10, 10, "perspective and shift along y"),
                kxgallery::NumberKey("horizontalKeystone", 0, -10, 10, "perspective and shift along x"),
            },
        .usesMask = false,
        .apply = ApplyBarrel,
    };
}

}  // namespace

// A distortion of 0.5 is above 0, so the result is a barrel.
KX_GALLERY_ENTRY({BarrelEntry("Barrel.Barrel", "radial distortion bulging outwards, then a projective matrix", 0.5,
                              0)});
// -0.3 lies within the key's lower bound of -0.99 and, being below 0, gives the pincushion.
KX_GALLERY_ENTRY({BarrelEntry("Barrel.Pincushion", "radial distortion pinched inwards, then a projective matrix", -0.3,
                              0)});
// Distortion 0 leaves only the projective part, driven by a verticalKeystone of 0.3.
KX_GALLERY_ENTRY({BarrelEntry("Barrel.Keystone",
                              "no radial distortion, a vertical keystone: the picture as a trapezoid", 0, 0.3)});
