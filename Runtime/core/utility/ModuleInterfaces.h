#pragma once
// One slot per optional engine module: the module stores its implementation
// object at engine initialisation and null at clean-up. A null slot means the
// module is absent; callers that can do without it test for null. Slots are
// written on the main thread only and read from any thread.

class IAnimationStateNetworkProvider;
class IAnimation;
class IEnlighten;
class IIMGUI;
class IPhysics2D;
class IPhysics;
namespace TextRendering
{
class ITextRendering;
}
class IRaycast;
class IAudio;
class IParticleSystem;

// Modules that are not part of this build: their slots are always empty.
class IOptionalPlayerModule;
class IOptionalCullingModule;
class IOptionalLightingModule;
class IOptionalPlayerLoopModule;
class IOptionalDisplayModule;

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* module);
IOptionalPlayerModule* GetOptionalPlayerModule();
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* module);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* module);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* module);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);
TextRendering::ITextRendering* GetTextRenderingModule();
void SetTextRenderingModule(TextRendering::ITextRendering* module);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* module);
IOptionalCullingModule* GetOptionalCullingModule();
IAudio* GetIAudio();
void SetIAudio(IAudio* module);
IOptionalLightingModule* GetOptionalLightingModule();
IOptionalPlayerLoopModule* GetOptionalPlayerLoopModule();
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* module);
IOptionalDisplayModule* GetOptionalDisplayModule();
