// KxImgCmp: ImageComparer, a subclass of the image-filter base class.
// Definition tables and the plug-in entry.
#include "common/picture_access.h"
#include "image_comparer.h"
#include "sdk/plugin_frame.h"

namespace {

// The host reads Mask from the instance data itself; SetMask holds the
// reference.
const REALproperty CompareProperties[] = {
    {nullptr, "Mask", "Picture", 0, REALstandardGetter, reinterpret_cast<REALproc>(&SetMask),
     static_cast<intptr_t>(offsetof(ImageComparerData, Mask)), nullptr, 0, nullptr, 0, nullptr},
};

// Two overloads of Compare, told apart by their parameters. The picture form returns a difference
// picture and passes counts back through its ByRef integers. The Boolean form only reports whether
// the pictures differ.
const REALmethodDefinition CompareMethods[] = {
    KX_METHOD(ComparePicture,
              "Compare(p1 as Picture, p2 as Picture, diffColor as Color, tolerance as Integer, ByRef "
              "changedPixelCount as Integer, ByRef difference as Integer) as Picture",
              0),
    KX_METHOD(ComparePicture2, "Compare(p1 as Picture, p2 as Picture) as Boolean", 0),
};

// Each string declares a constant's name and its integer value, and both are exposed on the class.
const REALconstant CompareConstants[] = {
    KxConstant("DIFFERENCE_ERROR = -1"), KxConstant("DIFFERENCE_NONE = 0"),   KxConstant("DIFFERENCE_PIXELDEPTH = 1"),
    KxConstant("DIFFERENCE_SIZE = 2"),   KxConstant("DIFFERENCE_PIXELS = 3"),
};

}  // namespace

// ImageComparer is a subclass of MPImageFilter. dataSize covers only its own record, the Mask
// slot, which follows the base's slots. The constructor and destructor are the ones declared in
// image_comparer.h.
REALclassDefinition ImageComparerClass = {
    .version = kCurrentREALControlVersion,
    .name = "ImageComparer",
    .superName = "MPImageFilter",
    .dataSize = sizeof(ImageComparerData),
    .constructor = reinterpret_cast<REALproc>(&ImageComparerConstructor),
    .destructor = reinterpret_cast<REALproc>(&ImageComparerDestructor),
    .properties = CompareProperties,
    .propertyCount = CountOf(CompareProperties),
    .methods = CompareMethods,
    .methodCount = CountOf(CompareMethods),
    .interfaces = "",
    .constants = CompareConstants,
    .constantCount = CountOf(CompareConstants),
};

void PluginEntry() {
    // ImageComparer is registered only when the shared effect setup succeeds; otherwise the entry
    // returns and registers nothing.
    if (!EffectPluginEntry()) return;
    REALRegisterClass(&ImageComparerClass);
}
