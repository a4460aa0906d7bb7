// The methods of RawBitmap, as the host calls them (object first).
#pragma once

#include "rawbitmap/raw_bitmap_data.h"

// Defined in KxRawBitmap.cpp. Data() passes it to ClassData to reach each instance's
// RawBitmapData.
extern REALclassDefinition RawBitmapClass;

// Initialize and Destroy are installed as the class constructor and destructor. The remaining
// functions back the declared methods and properties.
void RawBitmapInitialize(REALobject self);
void RawBitmapDestroy(REALobject self);
void RawBitmapConstructorSize(REALobject self, RBInteger width, RBInteger height);
void RawBitmapConstructorChannels(REALobject self, RBInteger width, RBInteger height, RBInteger channels);
void RawBitmapConstructorRowBytes(REALobject self, RBInteger width, RBInteger height, RBInteger channels,
                                  RBInteger rowBytes);
void RawBitmapConstructorBlock(REALobject self, REALobject srcBlock, RBInteger width, RBInteger height,
                               RBInteger rowBytes, RBInteger imageFormat);
RBColor RawBitmapGetPixel(REALobject self, RBInteger x, RBInteger y);
void RawBitmapSetPixel(REALobject self, RBInteger x, RBInteger y, RBColor color);
void RawBitmapFillRect(REALobject self, RBInteger x, RBInteger y, RBInteger width, RBInteger height,
                       RBColor fillColor);
// Getter for the MemoryBlock property. The definition ignores param.
REALobject RawBitmapMemoryBlock(REALobject self, RBInteger param);

// Forgets the cached MemoryBlock class and methods.
void ClearMemoryBlockBindings();
