// The module methods Xojo calls: argument checks, locks, plan, result.
#pragma once

#include "sdk/xojo_plugin.h"

REALobject RankOrderFilter(REALobject p, RBInteger method, REALobject mask, REALobject progress);
REALobject RedEyeReduction(REALobject p, RBInteger threshold, REALobject mask, REALobject progress);
REALobject OilPaintFilter(REALobject p, RBInteger brushSize, RBInteger smoothness, REALobject mask,
                          REALobject progress);
