// The module methods of the surface wave and the twirl.
#pragma once

#include "sdk/xojo_plugin.h"

REALobject SurfaceWave(REALobject src, double waves, REALobject mask, REALobject progress);
REALobject Twirl(REALobject src, double angle, REALobject mask, REALobject progress);
