#include "Runtime/Mono/bindings/ScriptingBindingsRegistration.h"

void RegisterScriptingBindings()
{
    RegisterAdvertisementBindings();
    RegisterApplicationBindings();
    RegisterCameraBindings();
    RegisterCloudServiceBindings();
    RegisterComputeBufferBindings();
    RegisterDisplayBindings();
    RegisterEventBindings();
    RegisterGizmosBindings();
    RegisterGLBindings();
    RegisterGradientBindings();
    RegisterGraphicsBindings();
    RegisterInputBindings();
    RegisterLayerMaskBindings();
    RegisterLightBindings();
    RegisterMaterialBindings();
    RegisterMathBindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterPhysics2DBindings();
    RegisterRenderSettingsBindings();
    RegisterRenderTextureBindings();
    RegisterScreenBindings();
    RegisterTextureBindings();
    RegisterScriptObjectBindings();
    RegisterShaderBindings();
    RegisterSphericalHarmonicsBindings();
    RegisterTimeBindings();
    RegisterTransformBindings();
    RegisterWWWBindings();
}
