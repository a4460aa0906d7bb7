/*
 * Scripting-side methods of the barrel distortion: reset of the stored parameters, applying the
 * effect, and property accessors, all working on the BarrelDistortionData each object carries and
 * reaches through DataOf. Applying copies the nine matrix entries, the distortion, the
 * interpolation flag and the masked back colour into a BarrelPlan, then hands row ranges of the
 * source to BarrelCode through RunRows with the progress handler. The keystone setters each write
 * two matrix entries at once, and the matrix accessors index the same nine entries row by row.
 */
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

// Resolves the object's class data for BarrelDistortionClass; every accessor and method below goes
// through it.
BarrelDistortionData& DataOf(REALobject self) { return *ClassData<BarrelDistortionData>(self, &BarrelDistortionClass); }

// 24- and 32-bit sources (both 4 bytes a pixel here) into a 32-bit result;
// the source is released before the result is finished.
constexpr ModuleEffectFrame kBarrelFrame{.accepts24 = true, .sourceReleasedFirst = true};

}  // namespace

// Resets to a pass-through map: with only entries 0, 4 and 8 at 1, wp is 1, and with distortion 0,
// k is 1, so pixel x gives nx = (x - cx) / cx and sx = (nx + 1) * cx = x.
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
    // Keeps the low three bytes and zeroes the fourth, so the reset colour 0xFFFFFFFF becomes back
    // pixel 0x00FFFFFF.
    plan.back = data->BackColor & 0x00FFFFFFu;
    // Integer division before the conversion to double: a width of 5 gives cx 2, not 2.5.
    plan.cx = plan.src.width / 2;
    plan.cy = plan.src.height / 2;
    const int32_t height = plan.src.height;
    // RunRows hands out row ranges, and the lambda runs BarrelCode on rows first to end - 1 of
    // each with the shared, read-only plan.
    RunRows(
        height, plan.src.width, [&](int32_t first, int32_t end) { BarrelCode(plan, first, end); }, kProgressRows,
        call.proc, call.progress, height);
    return FinishModuleEffect(call, height);
}

void BarrelDistortion_Constructor(REALobject self) { BarrelDistort_Reset(&DataOf(self)); }

// Leaves the data as it is; only the other constructor resets it.
void BarrelDistortion_EmptyConstructor(REALobject) {}

REALobject BarrelDistortion_ApplyEffect(REALobject self, REALobject src, REALobject progress) {
    return BarrelDistort_ApplyEffect(&DataOf(self), src, progress);
}

// Prefix_getName and Prefix_setName: read and write one member of the data.
#define KX_BARREL_ACCESSORS(Prefix, Name, Type, member)                                           \
    KX_EXPORT Type Prefix##_get##Name(REALobject self, RBInteger) { return DataOf(self).member; } \
    KX_EXPORT void Prefix##_set##Name(REALobject self, RBInteger, Type value) { DataOf(self).member = value; }
KX_BARREL_ACCESSORS(BarrelDistortion, Distortion, double, Distortion)
KX_BARREL_ACCESSORS(BarrelDistortion, Interpolate, RBBoolean, Interpolate)
KX_BARREL_ACCESSORS(BarrelDistortio, BackColor, RBColor, BackColor)
KX_BARREL_ACCESSORS(BarrelDistortio, Magnification, double, m[kMagnification])
KX_BARREL_ACCESSORS(BarrelDistortio, VCompression, double, m[kVCompression])
KX_BARREL_ACCESSORS(BarrelDistortio, HCompression, double, m[kHCompression])
KX_BARREL_ACCESSORS(BarrelDistortio, VTrapezoid, double, m[kVTrapezoid])
KX_BARREL_ACCESSORS(BarrelDistortio, HTrapezoid, double, m[kHTrapezoid])
KX_BARREL_ACCESSORS(BarrelDistortio, VShift, double, m[kVShift])
KX_BARREL_ACCESSORS(BarrelDistortio, HShift, double, m[kHShift])
#undef KX_BARREL_ACCESSORS

// A keystone writes its perspective term and its shift; it reads back as the shift.
double BarrelDistortio_getVKeystone(REALobject self, RBInteger) { return DataOf(self).m[kVShift]; }
// Writes the perspective term m[5] and the shift m[7] together, but the getter reads m[7] alone,
// so a later VShift set changes what VKeystone reads while m[5] keeps the old value.
void BarrelDistortio_setVKeystone(REALobject self, RBInteger, double value) {
    DataOf(self).m[kVPerspective] = DataOf(self).m[kVShift] = value;
}
double BarrelDistortio_getHKeystone(REALobject self, RBInteger) { return DataOf(self).m[kHShift]; }
void BarrelDistortio_setHKeystone(REALobject self, RBInteger, double value) {
    DataOf(self).m[kHPerspective] = DataOf(self).m[kHShift] = value;
}

double BarrelDistortion_GetMatrixValue(REALobject self, RBInteger row, RBInteger column) {
    // The cast turns a negative index into a huge one, so a single compare rejects both below 0
    // and above 2; out of range reads 0.
    if (static_cast<uint64_t>(row) > 2 || static_cast<uint64_t>(column) > 2) return 0.0;
    // Row-major: row 1, column 2 is m[5], the vertical perspective term.
    return DataOf(self).m[3 * row + column];
}

void BarrelDistortion_SetMatrixValue(REALobject self, RBInteger row, RBInteger column, double value) {
    // An out-of-range row or column leaves the matrix unchanged.
    if (static_cast<uint64_t>(row) > 2 || static_cast<uint64_t>(column) > 2) return;
    DataOf(self).m[3 * row + column] = value;
}
