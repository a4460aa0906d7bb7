// Shared between the definition tables and the methods of KxPolyD.
#pragma once

#include "sdk/xojo_plugin.h"

extern REALclassDefinition ShapeDistortEffectClass;

// Class references of the polygon and rectangle classes of the type library,
// looked up by name on first use.
extern REALclassRef PolygonFRef;
extern REALclassRef RectFRef;
extern REALproc (*KLoadObjectMethod)(REALobject object, const char* declaration);

// "Apply(source as Picture,polygon as PolygonF) as Picture"
REALobject ApplyEffect(REALobject self, REALobject source, REALobject polygon);
