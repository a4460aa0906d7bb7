/*
 * Defines two gallery entries, Wave and Pixelate. Each passes its key values, the mask as given
 * and a nil progress handler straight to a module function, then returns the picture that function
 * gives back. Neither entry has a prepare step.
 */
#include "gallery.h"

KX_GALLERY_ENTRY({
    .name = "Wave",
    .summary = "rows and columns shifted along sine waves of 128 pixels",
    .keys =
        {
            kxgallery::NumberKey("waves", 9, -1e6, 1e6, "amplitude in pixels"),
            kxgallery::ColourKey("backColor", 0x203040, "colour where the shift leaves the picture"),
        },
    .apply =
        [](kxhost::Host& h, REALobject src, REALobject mask, const kxgallery::Values& v, std::string*) {
            // Object() returns the picture Wave produces, or nil if the module gives none.
            return h
                .CallModule("WaveModule",
                            "Wave(src as Picture,waves as Double,backColor as Color,mask as Picture,progress as "
                            "IProgressHandler) as Picture",
                            src, v.Number("waves"), v.Colour("backColor"), mask, nullptr)
                .Object();
        },
});

KX_GALLERY_ENTRY({
    .name = "Pixelate",
    .summary = "square cells of one colour, optionally with a grid between them",
    .keys =
        {
            kxgallery::IntegerKey("pixelSize", 12, 1, 1 << 20, "side of a cell in pixels"),
            kxgallery::FlagKey("renderGrid", true, "draw the grid"),
            kxgallery::ColourKey("gridColor", 0x101010, "colour of the grid"),
        },
    .apply =
        [](kxhost::Host& h, REALobject src, REALobject mask, const kxgallery::Values& v, std::string*) {
            // The grid flag and grid colour are passed together. Pixelate receives gridColor even
            // when renderGrid is false.
            return h
                .CallModule(
                    "PixelateModule",
                    "Pixelate(src as Picture,pixelSize as Integer,renderGrid as Boolean,gridColor as Color,mask "
                    "as Picture,progress as IProgressHandler) as Picture",
                    src, v.Integer("pixelSize"), v.Flag("renderGrid"), v.Colour("gridColor"), mask, nullptr)
                .Object();
        },
});
