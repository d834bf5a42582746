#include "Runtime/player/EngineRegistration.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Audio/Audio.h"
#include "Runtime/GI/Light.h"
#include "Runtime/IMGUI/IMGUI.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Mono/ScriptingRegistration.h"
#include "Runtime/animation/Animation.h"
#include "Runtime/camera/CameraModule.h"
#include "Runtime/camera/LODGroupRegistry.h"
#include "core/base/Service.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/meshes/Meshes.h"
#include "Runtime/objects/GUIEventManager.h"
#include "Runtime/objects/ObjectModelRegistration.h"
#include "Runtime/online/Online.h"
#include "Runtime/particles/Particles.h"
#include "Runtime/physics/Physics2D.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/player/PlayerServices.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/shaders/Shaders.h"
#include "Runtime/text/TextRendering.h"
#include "Runtime/textures/Textures.h"
#include "Runtime/textures/procedural/ProceduralMaterials.h"
#include "Runtime/ui/CanvasModule.h"
#include "managed/analytics/AnalyticsRegistration.h"
#include "managed/engine-api/EngineApiRegistration.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game/GameRegistration.h"
#include "managed/ui/UIRegistration.h"

namespace
{
bool gRegistered = false;
// The slots the feature subsystems declare for what only the player has.
const BuiltinResourceLookup kBuiltinResourceLookup{
    [](ClassID classID, const char* name) { return GetBuiltinResourceManager().GetResourceInstanceID(classID, name); }};
const LodTimeSource kLodTimeSource{&GetTimeSinceStartup};
} // namespace

void RegisterPlayer()
{
    AddPlayerClassRows();
    AddPlaceholderRows();
    AddBuiltinResourceStartupEntry();
    AddGUIEventManagerStartupEntry();
    AddPluginRegistryStartupEntry();
    // The slots the feature subsystems declare for what only the player has.
    Service<const BuiltinResourceLookup>::Set(&kBuiltinResourceLookup);
    Service<const LodTimeSource>::Set(&kLodTimeSource);
    ProvidePlayerServices();
}

void RegisterEngineModules()
{
    if (gRegistered)
        return;
    gRegistered = true;
    // The layer order: the managed assemblies (class library first), object
    // model, scripting bridge, feature subsystems, player, platform layer,
    // internal-call bindings. Start-up entries of one order run in the order
    // they are added here. Each function registers everything of its module:
    // managed classes, class rows, start-up entries, slots and hooks.
    ambrel::RegisterClassLibrary();
    RegisterEngineApiClasses();
    RegisterAnalyticsClasses();
    RegisterUIClasses();
    RegisterGameSupportClasses();
    RegisterGameClasses();
    RegisterObjectModel();
    RegisterScripting();
    RegisterGraphics();
    RegisterShaders();
    RegisterTextures();
    RegisterProceduralMaterials();
    RegisterMeshes();
    RegisterPhysics3D();
    RegisterPhysics2D();
    RegisterTextRendering();
    RegisterAudio();
    RegisterLighting();
    RegisterCamera();
    RegisterOnline();
    RegisterAnimation();
    RegisterParticles();
    RegisterCanvas();
    RegisterIMGUI();
    RegisterPlayer();
    RegisterPlatformLayer();
    RegisterScriptingBindings();
}
