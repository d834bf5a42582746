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
    RegisterMathBindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterPhysics2DBindings();
    RegisterTextureBindings();
    RegisterScriptObjectBindings();
    RegisterSphericalHarmonicsBindings();
    RegisterTimeBindings();
    RegisterTransformBindings();
    RegisterWWWBindings();
}
