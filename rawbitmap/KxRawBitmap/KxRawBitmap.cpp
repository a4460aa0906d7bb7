// RawBitmap: a pixel buffer in a host MemoryBlock, in one of thirteen layouts.
#include <cstddef>

#include "common/picture_access.h"
#include "raw_bitmap_glue.h"
#include "sdk/plugin_frame.h"

namespace {

constexpr uint32_t F = kConsoleSafeMemberFlags;

// A read-only property read in place by the host.
#define KX_FIELD_PROPERTY(name, type, field)                                                                     \
    {nullptr, name, type, F, REALstandardGetter, nullptr, static_cast<intptr_t>(offsetof(RawBitmapData, field)), \
     nullptr, 0, nullptr, 0, nullptr}

const REALproperty RawBitmapProperties[] = {
    KX_FIELD_PROPERTY("Width", "Integer", width),
    KX_FIELD_PROPERTY("Height", "Integer", height),
    KX_FIELD_PROPERTY("Channels", "Integer", channels),
    KX_FIELD_PROPERTY("RowBytes", "Integer", rowBytes),
    KX_FIELD_PROPERTY("PixelBytes", "Integer", pixelBytes),
    KX_FIELD_PROPERTY("IsValid", "Boolean", valid),
    KX_FIELD_PROPERTY("HorizontalResolution", "Integer", horizontalResolution),
    KX_FIELD_PROPERTY("VerticalResolution", "Integer", verticalResolution),
    {nullptr, "MemoryBlock", "MemoryBlock", F, (REALproc)RawBitmapMemoryBlock, nullptr, 0, nullptr, 0, nullptr, 0,
     nullptr},
    KX_FIELD_PROPERTY("ImageFormat", "RawBitmapFormat", format),
};

#undef KX_FIELD_PROPERTY

const REALmethodDefinition RawBitmapMethods[] = {
    {(REALproc)RawBitmapConstructorSize, nullptr, "Constructor(width as Integer,height as Integer)", F, 0, nullptr},
    {(REALproc)RawBitmapConstructorChannels, nullptr,
     "Constructor(width as Integer,height as Integer,channels as Integer)", F, 0, nullptr},
    {(REALproc)RawBitmapConstructorRowBytes, nullptr,
     "Constructor(width as Integer,height as Integer,channels as Integer,rowBytes as Integer)", F, 0, nullptr},
    {(REALproc)RawBitmapConstructorBlock, nullptr,
     "Constructor(srcBlock as MemoryBlock, width as Integer,height as Integer,rowBytes as Integer,imageFormat as "
     "RawBitmapFormat)",
     F, 0, nullptr},
    {(REALproc)RawBitmapGetPixel, (REALproc)RawBitmapSetPixel, "Pixel(x as Integer, y as Integer) as Color", F, 0,
     nullptr},
    {(REALproc)RawBitmapFillRect, nullptr,
     "FillRect(x as Integer, y as Integer,width as Integer, height as Integer, fillColor as Color)", F, 0, nullptr},
};

const char* const RawBitmapFormatFields[] = {"g = 0",     "gA = 1",    "Ag = 2",    "RGB = 3",  "BGR = 4",
                                             "RGBA = 5",  "ARGB = 6",  "BGRA = 7",  "ABGR = 8", "RGBX = 9",
                                             "XRGB = 10", "BGRX = 11", "XBGR = 12"};

const REALenum RawBitmapEnums[] = {
    {"RawBitmapFormat", "Integer", 0, RawBitmapFormatFields, CountOf(RawBitmapFormatFields), 0, nullptr},
};

}  // namespace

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
    ClearMemoryBlockBindings();
    SetClassConsoleSafe(&RawBitmapClass);
    REALRegisterClass(&RawBitmapClass);
}
