#include "Runtime/Mono/bindings/ScriptingBindingsRegistration.h"

void RegisterScriptingBindings()
{
    RegisterAdvertisementBindings();
    RegisterApplicationBindings();
    RegisterCloudServiceBindings();
    RegisterEventBindings();
    RegisterGizmosBindings();
    RegisterGradientBindings();
    RegisterInputBindings();
    RegisterLayerMaskBindings();
    RegisterMaterialBindings();
    RegisterMathBindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterPhysics2DBindings();
    RegisterTextureBindings();
    RegisterScriptObjectBindings();
    RegisterShaderBindings();
    RegisterSphericalHarmonicsBindings();
    RegisterTimeBindings();
    RegisterTransformBindings();
    RegisterWWWBindings();
}
