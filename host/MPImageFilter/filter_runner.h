// The row runner of the stand-in "MPImageFilter": the routines its class
// constructor puts into slots 0 to 2.
#pragma once

#include "common/mp_image_filter.h"

void RunFilterParts(MPFilterContext* context, MPFilterWorker worker, int32_t runHint);
REALobject RunFilterNew(MPImageFilterData* filter, MPFilterContext* context, MPFilterWorker worker,
                        MPFilterWorker maskWorker, REALobject source, REALobject mask, int32_t runHint);
REALobject RunFilterInPlace(MPImageFilterData* filter, MPFilterContext* context, MPFilterWorker worker,
                            MPFilterWorker maskWorker, REALobject source, REALobject mask, int32_t runHint);
