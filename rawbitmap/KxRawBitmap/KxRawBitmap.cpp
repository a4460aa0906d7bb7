// RawBitmap: a pixel buffer in a host MemoryBlock, in one of thirteen layouts.

#include "common/picture_access.h"
#include "raw_bitmap_methods.h"
#include "sdk/plugin_frame.h"

namespace {

// A short alias. Every property and method of RawBitmap uses these flags.
constexpr uint32_t F = kConsoleSafeMemberFlags;

// Every property is read-only. All but MemoryBlock read a RawBitmapData field directly.
// MemoryBlock goes through RawBitmapMemoryBlock and has no setter. ImageFormat exposes the stored
// format index typed as the RawBitmapFormat enum.
const REALproperty RawBitmapProperties[] = {
    KX_READONLY_FIELD_PROPERTY("Width", "Integer", RawBitmapData, width, F),
    KX_READONLY_FIELD_PROPERTY("Height", "Integer", RawBitmapData, height, F),
    KX_READONLY_FIELD_PROPERTY("Channels", "Integer", RawBitmapData, channels, F),
    KX_READONLY_FIELD_PROPERTY("RowBytes", "Integer", RawBitmapData, rowBytes, F),
    KX_READONLY_FIELD_PROPERTY("PixelBytes", "Integer", RawBitmapData, pixelBytes, F),
    KX_READONLY_FIELD_PROPERTY("IsValid", "Boolean", RawBitmapData, valid, F),
    KX_READONLY_FIELD_PROPERTY("HorizontalResolution", "Integer", RawBitmapData, horizontalResolution, F),
    KX_READONLY_FIELD_PROPERTY("VerticalResolution", "Integer", RawBitmapData, verticalResolution, F),
    KX_ACCESSOR_PROPERTY("MemoryBlock", "MemoryBlock", RawBitmapMemoryBlock, nullptr, F),
    KX_READONLY_FIELD_PROPERTY("ImageFormat", "RawBitmapFormat", RawBitmapData, format, F),
};

// The width/height constructor and the channels constructor fill in defaults and pass on to
// RawBitmapConstructorRowBytes. The MemoryBlock constructor takes an explicit format instead of a
// channel count. Pixel is assignable: reading it calls RawBitmapGetPixel, and assigning to it
// calls RawBitmapSetPixel.
const REALmethodDefinition RawBitmapMethods[] = {
    KX_METHOD(RawBitmapConstructorSize, "Constructor(width as Integer,height as Integer)", F),
    KX_METHOD(RawBitmapConstructorChannels, "Constructor(width as Integer,height as Integer,channels as Integer)", F),
    KX_METHOD(RawBitmapConstructorRowBytes,
              "Constructor(width as Integer,height as Integer,channels as Integer,rowBytes as Integer)", F),
    KX_METHOD(
        RawBitmapConstructorBlock,
        "Constructor(srcBlock as MemoryBlock, width as Integer,height as Integer,rowBytes as Integer,imageFormat as "
        "RawBitmapFormat)",
        F),
    KX_ASSIGNABLE_METHOD(RawBitmapGetPixel, RawBitmapSetPixel, "Pixel(x as Integer, y as Integer) as Color", F),
    KX_METHOD(RawBitmapFillRect,
              "FillRect(x as Integer, y as Integer,width as Integer, height as Integer, fillColor as Color)", F),
};

// Each name's number is its index into RawBitmapFormats, which SetLayout uses directly. The
// thirteen names must therefore stay in the same order as that table.
const char* const RawBitmapFormatFields[] = {"g = 0",     "gA = 1",    "Ag = 2",   "RGB = 3",  "BGR = 4",
                                             "RGBA = 5",  "ARGB = 6",  "BGRA = 7", "ABGR = 8", "RGBX = 9",
                                             "XRGB = 10", "BGRX = 11", "XBGR = 12"};

const REALenum RawBitmapEnums[] = {
    {"RawBitmapFormat", "Integer", 0, RawBitmapFormatFields, CountOf(RawBitmapFormatFields), 0, nullptr},
};

}  // namespace

// dataSize makes the host reserve one RawBitmapData per instance. RawBitmapInitialize resets that
// record and RawBitmapDestroy releases its buffer.
REALclassDefinition RawBitmapClass = {
    .version = kCurrentREALControlVersion,
    .name = "RawBitmap",
    .dataSize = sizeof(RawBitmapData),
    .constructor = (REALproc)RawBitmapInitialize,
    .destructor = (REALproc)RawBitmapDestroy,
    .properties = RawBitmapProperties,
    .propertyCount = CountOf(RawBitmapProperties),
    .methods = RawBitmapMethods,
    .methodCount = CountOf(RawBitmapMethods),
    .interfaces = "",
    .enums = RawBitmapEnums,
    .enumCount = CountOf(RawBitmapEnums),
};

void PluginEntry() {
    LoadCommonEntryPoints(REALGetRBVersion());
    // The cached MemoryBlock class and method pointers are cleared before the class is registered,
    // so they are looked up again rather than reused.
    ClearMemoryBlockBindings();
    SetClassConsoleSafe(&RawBitmapClass);
    REALRegisterClass(&RawBitmapClass);
}
