/*
 * Connects the scripting API to its native code by running one register function for each binding
 * group, in sequence. The functions take no arguments and hand nothing to one another here.
 */
#include "Runtime/Mono/bindings/ScriptingBindingsRegistration.h"

// A group joins this start-up step by having its call in the list. No call's outcome is looked at,
// so a failure inside one would not stop those after it from here.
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
    RegisterMeshBindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterPhysics2DBindings();
    RegisterRendererBindings();
    RegisterRenderSettingsBindings();
    RegisterRenderTextureBindings();
    RegisterResourcesBindings();
    RegisterScreenBindings();
    RegisterTextureBindings();
    RegisterScriptObjectBindings();
    RegisterShaderBindings();
    RegisterSphericalHarmonicsBindings();
    RegisterSpriteBindings();
    RegisterTimeBindings();
    RegisterTransformBindings();
    RegisterWWWBindings();
}
