#include "Runtime/player/EngineRegistration.h"

#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/CameraModule.h"
#include "Runtime/camera/shadows/CameraLighting.h"
#include "Runtime/camera/LODGroupRegistry.h"
#include "Runtime/camera/effects/CameraEffects.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/meshes/LocalWind.h"
#include "Runtime/meshes/Meshes.h"
#include "Runtime/objects/ObjectModelRegistration.h"
#include "Runtime/online/Online.h"
#include "Runtime/physics/Physics2D.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/shaders/Shaders.h"
#include "Runtime/textures/PVRTCDecoder.h"
#include "Runtime/textures/Textures.h"

namespace
{
bool gRegistered = false;
}

void RegisterPlayer()
{
    AddBuiltinResourceStartupEntry();
    AddGUIEventManagerStartupEntry();
    AddPluginRegistryStartupEntry();
}

void RegisterEngineModules()
{
    if (gRegistered)
        return;
    gRegistered = true;
    // The layer order: object model, scripting bridge, feature subsystems,
    // player, platform layer, internal-call bindings. Start-up entries of one
    // order run in the order they are added here.
    RegisterObjectModel();
    RegisterGraphics(&DecodePVRTC);
    RegisterShaders();
    RegisterTextures();
    RegisterMeshes();
    GetPlayerLoopHooks().slots[kHookWindUpdate] = &WindUpdateHook;
    RegisterPhysics2D();
    GetPlayerLoopHooks().slots[kHookPhysics2DFixedStep] = &Physics2DFixedStepHook;
    GetPlayerLoopHooks().slots[kHookPhysics2DInterpolate] = &Physics2DInterpolateHook;
    RegisterLighting();
    SetBuiltinResourceLookup([](ClassID classID, const char* name) {
        return GetBuiltinResourceManager().GetResourceInstanceID(classID, name);
    });
    RegisterCameraModule();
    RegisterShadows();
    RegisterCameraEffects();
    SetLodTimeSource(&GetTimeSinceStartup);
    RegisterOnline();
    RegisterPlayer();
    RegisterPlatformLayer();
    RegisterScriptingBindings();
}
