// RawBitmapConverter: raw bitmaps to pictures and back.
#include "raw_bitmap_converter_methods.h"
#include "sdk/plugin_frame.h"

namespace {

// Both do nothing. The class keeps no per-instance state, and its dataSize is one byte.
void DefaultConstructor(REALobject) {}
void Destructor(REALobject) {}

// Both methods are shared, so they are called on the class rather than on an instance. Their flags
// are 0, unlike RawBitmap's members.
const REALmethodDefinition RawBitmapConverterSharedMethods[] = {
    KX_METHOD(ToPicture, "ToPicture(image as RawBitmap, favorAlphaChannelOverMask as Boolean = false) as Picture", 0),
    KX_METHOD(FromPicture, "FromPicture(image as Picture) as RawBitmap", 0),
};

REALclassDefinition RawBitmapConverterClass = {
    .version = kCurrentREALControlVersion,
    .name = "RawBitmapConverter",
    .dataSize = 1,
    .constructor = (REALproc)DefaultConstructor,
    .destructor = (REALproc)Destructor,
    .interfaces = "",
    .sharedMethods = RawBitmapConverterSharedMethods,
    .sharedMethodCount = CountOf(RawBitmapConverterSharedMethods),
};

}  // namespace

void PluginEntry() {
    // The converter's cached bindings are reset before the class is registered.
    ClearConverterBindings();
    REALRegisterClass(&RawBitmapConverterClass);
}
