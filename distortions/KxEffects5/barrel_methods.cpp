#include <algorithm>

#include "barrel_distortion.h"
#include "barrel_kernels.h"
#include "common/module_effect.h"
#include "common/row_runner.h"

namespace {

constexpr int32_t kProgressRows = 50;

// Matrix entries by role.
constexpr int kHCompression = 0, kVTrapezoid = 1, kHPerspective = 2, kHTrapezoid = 3, kVCompression = 4,
              kVPerspective = 5, kHShift = 6, kVShift = 7, kMagnification = 8;

BarrelDistortionData& DataOf(REALobject self) { return *ClassData<BarrelDistortionData>(self, &BarrelDistortionClass); }

// 24- and 32-bit sources (both 4 bytes a pixel here) into a 32-bit result;
// the source is released before the result is finished.
constexpr ModuleEffectFrame kBarrelFrame{.accepts24 = true, .sourceReleasedFirst = true};

}  // namespace

void BarrelDistort_Reset(BarrelDistortionData* data) {
    std::fill(std::begin(data->m), std::end(data->m), 0.0);
    data->m[kHCompression] = data->m[kVCompression] = data->m[kMagnification] = 1.0;
    data->Distortion = 0.0;
    data->Interpolate = true;
    data->BackColor = 0xFFFFFFFFu;
}

REALobject BarrelDistort_ApplyEffect(BarrelDistortionData* data, REALobject src, REALobject progress) {
    ModuleEffectCall call;
    if (!BeginModuleEffect(call, src, nullptr, progress, kBarrelFrame)) return nullptr;
    BarrelPlan plan{};
    plan.src = PlaneOf(call.source);
    plan.dst = call.result.pixels;
    plan.dstRowBytes = KRowBytes(call.result);
    std::copy(std::begin(data->m), std::end(data->m), plan.m);
    plan.distortion = data->Distortion;
    plan.interpolate = data->Interpolate;
    plan.back = data->BackColor & 0x00FFFFFFu;
    plan.cx = plan.src.width / 2;
    plan.cy = plan.src.height / 2;
    const int32_t height = plan.src.height;
    RunRows(
        height, plan.src.width, [&](int32_t first, int32_t end) { BarrelCode(plan, first, end); }, kProgressRows,
        call.proc, call.progress, height);
    return FinishModuleEffect(call, height);
}

void BarrelDistortion_Constructor(REALobject self) { BarrelDistort_Reset(&DataOf(self)); }

void BarrelDistortion_EmptyConstructor(REALobject) {}

REALobject BarrelDistortion_ApplyEffect(REALobject self, REALobject src, REALobject progress) {
    return BarrelDistort_ApplyEffect(&DataOf(self), src, progress);
}

double BarrelDistortion_getDistortion(REALobject self, RBInteger) { return DataOf(self).Distortion; }
void BarrelDistortion_setDistortion(REALobject self, RBInteger, double value) { DataOf(self).Distortion = value; }
RBBoolean BarrelDistortion_getInterpolate(REALobject self, RBInteger) { return DataOf(self).Interpolate; }
void BarrelDistortion_setInterpolate(REALobject self, RBInteger, RBBoolean value) { DataOf(self).Interpolate = value; }
RBColor BarrelDistortio_getBackColor(REALobject self, RBInteger) { return DataOf(self).BackColor; }
void BarrelDistortio_setBackColor(REALobject self, RBInteger, RBColor value) { DataOf(self).BackColor = value; }

// A keystone writes its perspective term and its shift; it reads back as the shift.
double BarrelDistortio_getVKeystone(REALobject self, RBInteger) { return DataOf(self).m[kVShift]; }
void BarrelDistortio_setVKeystone(REALobject self, RBInteger, double value) {
    DataOf(self).m[kVPerspective] = DataOf(self).m[kVShift] = value;
}
double BarrelDistortio_getHKeystone(REALobject self, RBInteger) { return DataOf(self).m[kHShift]; }
void BarrelDistortio_setHKeystone(REALobject self, RBInteger, double value) {
    DataOf(self).m[kHPerspective] = DataOf(self).m[kHShift] = value;
}

double BarrelDistortion_GetMatrixValue(REALobject self, RBInteger row, RBInteger column) {
    if (static_cast<uint64_t>(row) > 2 || static_cast<uint64_t>(column) > 2) return 0.0;
    return DataOf(self).m[3 * row + column];
}

void BarrelDistortion_SetMatrixValue(REALobject self, RBInteger row, RBInteger column, double value) {
    if (static_cast<uint64_t>(row) > 2 || static_cast<uint64_t>(column) > 2) return;
    DataOf(self).m[3 * row + column] = value;
}

#define KX_MATRIX_ACCESSORS(Name, entry)                                                           \
    double BarrelDistortio_get##Name(REALobject self, RBInteger) { return DataOf(self).m[entry]; } \
    void BarrelDistortio_set##Name(REALobject self, RBInteger, double value) { DataOf(self).m[entry] = value; }
KX_MATRIX_ACCESSORS(Magnification, kMagnification)
KX_MATRIX_ACCESSORS(VCompression, kVCompression)
KX_MATRIX_ACCESSORS(HCompression, kHCompression)
KX_MATRIX_ACCESSORS(VTrapezoid, kVTrapezoid)
KX_MATRIX_ACCESSORS(HTrapezoid, kHTrapezoid)
KX_MATRIX_ACCESSORS(VShift, kVShift)
KX_MATRIX_ACCESSORS(HShift, kHShift)
#undef KX_MATRIX_ACCESSORS
