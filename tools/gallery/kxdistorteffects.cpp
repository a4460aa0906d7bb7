// Gallery entries of KxDistortEffects: twirl and surface wave.
#include "gallery.h"

namespace {

// Both effects are module methods taking the source, one Double, the mask and
// the progress handler.
kxgallery::Entry DistortEntry(std::string name, std::string summary, kxgallery::Key parameter, const char* module,
                              const char* declaration) {
    // Copied before `parameter` is moved into `.keys`, so the lambda still knows which key to
    // read.
    const std::string key = parameter.name;
    return {
        .name = std::move(name),
        .summary = std::move(summary),
        .keys = {std::move(parameter)},
        .apply =
            [key, module, declaration](kxhost::Host& h, REALobject src, REALobject mask, const kxgallery::Values& v,
                                       std::string*) {
                // Returns whatever picture the module method gives back, nil included; the
                // progress handler passed is always nil.
                return h.CallModule(module, declaration, src, v.Number(key), mask, nullptr).Object();
            },
    };
}

}  // namespace

// Twirl defaults to 120 degrees; the ±1e6 range only bounds what a command line may give.
KX_GALLERY_ENTRY(
    {DistortEntry("Twirl", "turned about the centre, most at the centre and not at all at the inscribed ellipse",
                  kxgallery::NumberKey("angle", 120, -1e6, 1e6, "turn at the centre in degrees"), "TwirlModule",
                  "Twirl(src as Picture,angle as Double,mask as Picture,progress as IProgressHandler) as Picture")});

// SurfaceWave reuses the builder with its own key, module and declaration, and defaults to 8
// rings.
KX_GALLERY_ENTRY({DistortEntry(
    "SurfaceWave", "rings of waves spreading from the centre, each pixel averaged with the one it is moved to",
    kxgallery::NumberKey("waves", 8, -1e6, 1e6, "rings from the centre to a corner"), "SurfaceWaveModule",
    "SurfaceWave(src as Picture,waves as Double,mask as Picture,progress as IProgressHandler) as Picture")});
