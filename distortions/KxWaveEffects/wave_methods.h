// The module methods of the wave and pixelate effects.
#pragma once

#include "sdk/xojo_plugin.h"

REALobject Wave(REALobject src, double waves, RBColor backColor, REALobject mask, REALobject progress);
REALobject Pixelate(REALobject src, RBInteger pixelSize, RBBoolean renderGrid, RBColor gridColor, REALobject mask,
                    REALobject progress);
