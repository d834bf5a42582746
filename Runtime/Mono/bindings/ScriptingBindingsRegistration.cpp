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
    RegisterMeshBindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterPhysics2DBindings();
    RegisterRendererBindings();
    RegisterResourcesBindings();
    RegisterTextureBindings();
    RegisterScriptObjectBindings();
    RegisterShaderBindings();
    RegisterSphericalHarmonicsBindings();
    RegisterSpriteBindings();
    RegisterTimeBindings();
    RegisterTransformBindings();
    RegisterWWWBindings();
}
