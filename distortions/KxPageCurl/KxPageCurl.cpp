// Page curl: a picture drawn as a page with one corner rolled up.
// Definition tables and the plug-in entry.
#include "common/picture_access.h"
#include "page_curl_methods.h"
#include "sdk/plugin_frame.h"

namespace {

// The script-side constructor takes the opacity, the orientation, the selection rectangle and a
// progress handler.
const REALmethodDefinition PageCurlParamsMethods[] = {
    KX_METHOD(PageCurlParamsConstructor,
              "Constructor(opacity as Double,horizontal as Boolean,selection as Rect,progress as IProgressHandler)", 0),
};

// Write-only: a setter and no getter each.
const REALproperty PageCurlParamsProperties[] = {
    KX_ACCESSOR_PROPERTY("CurlColor", "Color", nullptr, setCurlColor, 0),
    KX_ACCESSOR_PROPERTY("BackColor", "Color", nullptr, setBackColor, 0),
    KX_ACCESSOR_PROPERTY("UseOriginalBackground", "Boolean", nullptr, setUseOriginal, 0),
    KX_ACCESSOR_PROPERTY("BackgroundPicture", "Picture", nullptr, setBackgroundPicture, 0),
    KX_ACCESSOR_PROPERTY("AutomaticCurlBackShading", "Boolean", nullptr, setAutomaticCurlShading, 0),
    KX_ACCESSOR_PROPERTY("CurlBackShadingLightness", "Double", nullptr, setCurlShadingOpacity, 0),
};

// The single module method takes the picture, a corner number and the parameters object, and
// returns a picture.
const REALmethodDefinition PageCurlModuleMethods[] = {
    KX_METHOD(PageCurl, "PageCurl(src as Picture,cornerNumber as Integer,params as PageCurlParams) as Picture",
              kEffectModuleMethodFlags),
};

REALmoduleDefinition PageCurlModule = {kCurrentREALControlVersion, "PageCurlModule", PageCurlModuleMethods,
                                       CountOf(PageCurlModuleMethods)};

}  // namespace

// Each object carries a PageCurlParamsData of dataSize bytes, released through
// PageCurlParamsDestructor; the class declares no interfaces.
REALclassDefinition PageCurlParamsClass = {
    .version = kCurrentREALControlVersion,
    .name = "PageCurlParams",
    .dataSize = sizeof(PageCurlParamsData),
    .destructor = reinterpret_cast<REALproc>(&PageCurlParamsDestructor),
    .properties = PageCurlParamsProperties,
    .propertyCount = CountOf(PageCurlParamsProperties),
    .methods = PageCurlParamsMethods,
    .methodCount = CountOf(PageCurlParamsMethods),
    .interfaces = "",
};

void PluginEntry() {
    // Nothing is registered when the shared effect entry fails; otherwise the class goes in before
    // the module whose method takes a PageCurlParams.
    if (!EffectPluginEntry()) return;
    REALRegisterClass(&PageCurlParamsClass);
    REALRegisterModule(&PageCurlModule);
}
