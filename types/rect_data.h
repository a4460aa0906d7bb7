// Instance data of the integer Rect class: a binary contract between the
// plug-in that registers Rect and every plug-in that writes it directly.
#pragma once

#include <cstddef>

#include "sdk/xojo_plugin.h"

struct RectData {
    RBInteger Left;
    RBInteger Top;
    RBInteger Right;
    RBInteger Bottom;
};

static_assert(offsetof(RectData, Left) == 0);
static_assert(offsetof(RectData, Top) == 8);
static_assert(offsetof(RectData, Right) == 16);
static_assert(offsetof(RectData, Bottom) == 24);
static_assert(sizeof(RectData) == 32);
