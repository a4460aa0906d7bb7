// Rank-order, red-eye and oil-paint modules: the definition tables, in the
// order PluginEntry registers them.
#include "common/picture_access.h"
#include "rank_order_methods.h"
#include "sdk/plugin_frame.h"

namespace {

const REALmethodDefinition RankOrderModuleMethods[] = {
    KX_METHOD(RankOrderFilter,
              "RankOrderFilter(p as Picture,method as Integer,mask as Picture,progress as IProgressHandler) as Picture",
              kEffectModuleMethodFlags),
};

// Each entry's value matches RANK_MIN, RANK_MAX or RANK_MEDIAN in rank_order_code.h, and
// RankOrderCode switches on those. If one side changes alone, a method code falls into that
// switch's default case and no pixel is written.
const REALconstant RankOrderModuleConstants[] = {
    KxConstant("MIN = 0"),
    KxConstant("MAX = 1"),
    KxConstant("MEDIAN = 2"),
};

const REALmethodDefinition RedEyeReductionModuleMethods[] = {
    KX_METHOD(
        RedEyeReduction,
        "RedEyeReduction(p as Picture,threshold as Integer,mask as Picture,progress as IProgressHandler) as Picture",
        kEffectModuleMethodFlags),
};

const REALmethodDefinition OilPaintFilterModuleMethods[] = {
    KX_METHOD(OilPaintFilter,
              "OilPaintFilter(p as Picture,brushSize as Integer,smoothness as Integer,mask as Picture,progress as "
              "IProgressHandler) as Picture",
              kEffectModuleMethodFlags),
};

// Each definition pairs a method table with CountOf of that same table, so adding a method entry
// needs no hand-kept count. Modules without constants pass nullptr with a count of 0, as they do
// for the last table.
REALmoduleDefinition RankOrderModule = {kCurrentREALControlVersion,
                                        "RankOrderModule",
                                        RankOrderModuleMethods,
                                        CountOf(RankOrderModuleMethods),
                                        RankOrderModuleConstants,
                                        CountOf(RankOrderModuleConstants),
                                        nullptr,
                                        0};
REALmoduleDefinition RedEyeReductionModule = {kCurrentREALControlVersion,
                                              "RedEyeReductionModule",
                                              RedEyeReductionModuleMethods,
                                              CountOf(RedEyeReductionModuleMethods),
                                              nullptr,
                                              0,
                                              nullptr,
                                              0};
REALmoduleDefinition OilPaintFilterModule = {kCurrentREALControlVersion,
                                             "OilPaintFilterModule",
                                             OilPaintFilterModuleMethods,
                                             CountOf(OilPaintFilterModuleMethods),
                                             nullptr,
                                             0,
                                             nullptr,
                                             0};

}  // namespace

// The three modules are registered only when EffectPluginEntry succeeds; on false, none of them is
// registered. They are registered in the order of the tables above.
void PluginEntry() {
    if (!EffectPluginEntry()) return;
    REALRegisterModule(&RankOrderModule);
    REALRegisterModule(&RedEyeReductionModule);
    REALRegisterModule(&OilPaintFilterModule);
}
