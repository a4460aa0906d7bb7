// The stand-in image-filter base class: seven slots of instance data holding
// the row runner, the two picture entries and the error word.
#include "common/picture_access.h"
#include "filter_runner.h"
#include "sdk/plugin_frame.h"

namespace {

void MPImageFilterConstructor(REALobject self);

REALclassDefinition MPImageFilterClass = {
    .version = kCurrentREALControlVersion,
    .name = "MPImageFilter",
    .dataSize = sizeof(MPImageFilterData),
    .constructor = reinterpret_cast<REALproc>(&MPImageFilterConstructor),
    .interfaces = "",
};

void MPImageFilterConstructor(REALobject self) {
    MPImageFilterData* data = ClassData<MPImageFilterData>(self, &MPImageFilterClass);
    if (!data) return;
    *data = MPImageFilterData{};
    data->RunFilterParts = &RunFilterParts;
    data->RunFilterNew = &RunFilterNew;
    data->RunFilterInPlace = &RunFilterInPlace;
}

}  // namespace

void PluginEntry() {
    PictureRef = nullptr;
    KPictureConstructor = nullptr;
    LoadCommonEntryPoints(REALGetRBVersion());
    REALRegisterClass(&MPImageFilterClass);
}
