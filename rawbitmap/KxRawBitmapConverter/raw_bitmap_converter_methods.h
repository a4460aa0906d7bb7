// The shared methods of RawBitmapConverter and their support routines.
#pragma once

#include "sdk/xojo_plugin.h"

REALobject ToPicture(REALobject image, bool favorAlphaChannelOverMask);
REALobject FromPicture(REALobject image);

// Forgets every cached class reference and bound method.
void ClearConverterBindings();
