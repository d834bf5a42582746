#pragma once
// The internal calls of the engine's managed API: one table per binding file,
// added by RegisterScriptingBindings (called once by RegisterEngineModules)
// and registered with the scripting bridge when its runtime starts. A new
// subsystem's bindings add their file's function to RegisterScriptingBindings.
void RegisterScriptingBindings();

// Each binding file's table; only RegisterScriptingBindings calls them.
void RegisterAdvertisementBindings();
void RegisterAnimationBindings();
void RegisterAnimationCurveBindings();
void RegisterApplicationBindings();
void RegisterAudioBindings();
void RegisterCameraBindings();
void RegisterCanvasBindings();
void RegisterCloudServiceBindings();
void RegisterComputeBufferBindings();
void RegisterDisplayBindings();
void RegisterEventBindings();
void RegisterGameCenterBindings();
void RegisterGizmosBindings();
void RegisterGLBindings();
void RegisterGradientBindings();
void RegisterIMGUIBindings();
void RegisterGraphicsBindings();
void RegisterInputBindings();
void RegisterIOSFeaturesBindings();
void RegisterLayerMaskBindings();
void RegisterLightBindings();
void RegisterMaterialBindings();
void RegisterMathBindings();
void RegisterMeshBindings();
void RegisterMonoBehaviourBindings();
void RegisterObjectBindings();
void RegisterParticleSystemBindings();
void RegisterPhysics2DBindings();
void RegisterRectTransformUtilityBindings();
void RegisterRendererBindings();
void RegisterRenderSettingsBindings();
void RegisterRenderTextureBindings();
void RegisterResourcesBindings();
void RegisterScreenBindings();
void RegisterTextRenderingBindings();
void RegisterTextureBindings();
void RegisterScriptObjectBindings();
void RegisterShaderBindings();
void RegisterSphericalHarmonicsBindings();
void RegisterSpriteBindings();
void RegisterTimeBindings();
void RegisterTransformBindings();
void RegisterUIEventBindings();
void RegisterWWWBindings();
