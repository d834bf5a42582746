// The build's class and module lists. Rows marked as placeholders stand for
// classes of subsystems that are not built yet; each subsystem replaces its
// rows with its own when it lands.
#include "Runtime/player/RegistrationLists.h"

#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/camera/Skybox.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/effects/Flares.h"
#include "Runtime/camera/effects/GUIElements.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlaceholderClasses.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/services/PlayerLoopServices.h"
#include "Runtime/objects/services/RendererServices.h"
#include "Runtime/online/AssetBundle.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PreloadData.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture3D.h"

#define VELTO_PLACEHOLDER_CLASS(ID, Name, BaseID, CppBase, Abstract)                                                   \
    {                                                                                                                  \
        ID, &RegisterPlaceholderClass<ID, BaseID, CppBase, Abstract, Name>, nullptr, nullptr, nullptr                  \
    }

namespace
{
const ClassRegistrationRow kClassRows[] = {
    {1, &Velto::GameObject::RegisterClass, &Velto::GameObject::InitializeClass, nullptr,
     &Velto::GameObject::CleanupClass},
    {2, &Velto::Component::RegisterClass, nullptr, nullptr, nullptr},
    {3, &LevelGameManager::RegisterClass, nullptr, nullptr, nullptr},
    {4, &Transform::RegisterClass, nullptr, nullptr, nullptr},
    {5, &TimeManager::RegisterClass, nullptr, nullptr, nullptr},
    {6, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr},
    {8, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr, &Behaviour::CleanupClass},
    {9, &GameManager::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(11, "AudioManager", 6, GlobalGameManager, false),
    {13, &InputManager::RegisterClass, &InputManager::InitializeClass, nullptr, nullptr},
    {18, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr},
    {20, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr},
    {21, &Material::RegisterClass, nullptr, nullptr, &Material::CleanupClass},
    {23, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass, nullptr, nullptr},
    {25, &Renderer::RegisterClass, &Renderer::InitializeClass, &Renderer::PostInitializeClass, &Renderer::CleanupClass},
    {27, &Texture::RegisterClass, nullptr, nullptr, nullptr},
    {28, &Texture2D::RegisterClass, nullptr, nullptr, nullptr},
    {30, &GraphicsSettings::RegisterClass, &GraphicsSettings::InitializeClass, nullptr, &GraphicsSettings::CleanupClass},
    {33, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr, nullptr},
    {43, &Mesh::RegisterClass, nullptr, nullptr, nullptr},
    {45, &Skybox::RegisterClass, nullptr, nullptr, nullptr},
    {47, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr},
    {48, &Shader::RegisterClass, nullptr, nullptr, nullptr},
    {49, &TextAsset::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(55, "PhysicsManager", 6, GlobalGameManager, false),
    VELTO_PLACEHOLDER_CLASS(56, "Collider", 2, Velto::Component, true),
    VELTO_PLACEHOLDER_CLASS(64, "MeshCollider", 56, Velto::Component, false),
    VELTO_PLACEHOLDER_CLASS(74, "AnimationClip", 207, NamedObject, false),
    {78, &TagManager::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(81, "AudioListener", 180, PlaceholderBehaviour, false),
    VELTO_PLACEHOLDER_CLASS(82, "AudioSource", 180, PlaceholderBehaviour, false),
    VELTO_PLACEHOLDER_CLASS(83, "AudioClip", 271, NamedObject, false),
    {84, &RenderTexture::RegisterClass, nullptr, nullptr, nullptr},
    {89, &Cubemap::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(90, "Avatar", 130, NamedObject, false),
    VELTO_PLACEHOLDER_CLASS(91, "AnimatorController", 93, NamedObject, false),
    {92, &GUILayer::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(93, "RuntimeAnimatorController", 130, NamedObject, true),
    {94, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(95, "Animator", 320, PlaceholderBehaviour, false),
    {98, &DelayedCallManager::RegisterClass, nullptr, nullptr, nullptr},
    {104, &RenderSettings::RegisterClass, &RenderSettings::InitializeClass, &CreateBuiltinTextures,
     &RenderSettings::CleanupClass},
    {108, &Light::RegisterClass, &Light::InitializeClass, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(111, "Animation", 8, PlaceholderBehaviour, false),
    {114, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass, nullptr, &MonoBehaviour::CleanupClass},
    {115, &MonoScript::RegisterClass, nullptr, nullptr, nullptr},
    {116, &MonoManager::RegisterClass, nullptr, nullptr, nullptr},
    {117, &Texture3D::RegisterClass, nullptr, nullptr, nullptr},
    {124, &FlareLayer::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(128, "Font", 130, NamedObject, false),
    {129, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass, &PlayerSettings::PostInitializeClass,
     nullptr},
    {130, &NamedObject::RegisterClass, nullptr, nullptr, nullptr},
    {131, &GUITexture::RegisterClass, nullptr, nullptr, &GUITexture::CleanupClass},
    VELTO_PLACEHOLDER_CLASS(132, "GUIText", 133, PlaceholderBehaviour, false),
    {133, &GUIElement::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(135, "SphereCollider", 56, Velto::Component, false),
    {137, &SkinnedMeshRenderer::RegisterClass, &SkinnedMeshRenderer::InitializeClass, nullptr,
     &SkinnedMeshRenderer::CleanupClass},
    {141, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr},
    {142, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr},
    {147, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(149, "NetworkManager", 6, GlobalGameManager, false),
    {150, &PreloadData::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(155, "MasterServerInterface", 6, GlobalGameManager, false),
    {157, &LightmapSettings::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(180, "AudioBehaviour", 8, PlaceholderBehaviour, true),
    VELTO_PLACEHOLDER_CLASS(198, "ParticleSystem", 2, Velto::Component, false),
    VELTO_PLACEHOLDER_CLASS(199, "ParticleSystemRenderer", 25, PlaceholderRenderer, false),
    VELTO_PLACEHOLDER_CLASS(207, "Motion", 130, NamedObject, true),
    {212, &SpriteRenderer::RegisterClass, &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass},
    {213, &Sprite::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(222, "CanvasRenderer", 2, Velto::Component, false),
    VELTO_PLACEHOLDER_CLASS(223, "Canvas", 8, PlaceholderBehaviour, false),
    {224, &UI::RectTransform::RegisterClass, &UI::RectTransform::InitializeClass, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(225, "CanvasGroup", 8, PlaceholderBehaviour, false),
    VELTO_PLACEHOLDER_CLASS(271, "SampleClip", 130, NamedObject, false),
    {300, &RuntimeInitializeOnLoadManager::RegisterClass, nullptr, nullptr, nullptr},
    VELTO_PLACEHOLDER_CLASS(301, "CloudWebServicesManager", 6, GlobalGameManager, false),
    VELTO_PLACEHOLDER_CLASS(303, "VeltoAnalyticsManager", 6, GlobalGameManager, false),
    VELTO_PLACEHOLDER_CLASS(320, "DirectorPlayer", 8, PlaceholderBehaviour, true),
};

// Module rows: until a module is built, its row registers functions that do
// nothing, so that the lists keep their shape.
void NoModuleWork() {}

template <int Index> void RegisterPlaceholderModule(ModuleCallbackLists& lists)
{
    lists.registeredUnused.Register(&NoModuleWork);
    lists.initialize.Register(&NoModuleWork);
    lists.cleanup.Register(&NoModuleWork);
}

const ModuleRegistrationRow kModuleRows[] = {
    {"LegacyAnimation", &RegisterPlaceholderModule<0>},  {"Audio", &RegisterPlaceholderModule<1>},
    {"CloudWebServices", &RegisterPlaceholderModule<2>}, {"ParticleSystem", &RegisterPlaceholderModule<3>},
    {"Physics", &RegisterPlaceholderModule<4>},          {"Physics2D", &RegisterPlaceholderModule<5>},
    {"TextRendering", &RegisterPlaceholderModule<6>},    {"UI", &RegisterPlaceholderModule<7>},
    {"Analytics", &RegisterPlaceholderModule<8>},        {"IMGUI", &RegisterPlaceholderModule<9>},
};

} // namespace

const ClassRegistrationRow* GetClassRegistrationRows(size_t& count)
{
    count = sizeof(kClassRows) / sizeof(kClassRows[0]);
    return kClassRows;
}

const ModuleRegistrationRow* GetModuleRegistrationRows(size_t& count)
{
    count = sizeof(kModuleRows) / sizeof(kModuleRows[0]);
    return kModuleRows;
}

void RegisterAllClasses()
{
    for (const ClassRegistrationRow& row : kClassRows)
        RegisterClassCallbacks(row.classID, row.registerClass, row.initialize, row.postInitialize, row.cleanup);
    RunModuleClassRegistrations();
}

void RegisterListedClass(ClassID classID)
{
    if (GetClassRecord(classID) != nullptr)
        return;
    if (classID == kClassObject)
    {
        Object::RegisterClass();
        return;
    }
    for (const ClassRegistrationRow& row : kClassRows)
    {
        if (row.classID == classID)
        {
            row.registerClass();
            return;
        }
    }
}

void RegisterModules()
{
    ModuleCallbackLists& lists = GetCallbackLists();
    for (const ModuleRegistrationRow& row : kModuleRows)
        row.registerModule(lists);
}

void StartObjectModelClasses(void (*registerExtra)())
{
    RegisterEngineModules();
    RunStartupEntries();
    InitializeObjectModel();
    RegisterAllClasses();
    if (registerExtra != nullptr)
        registerExtra();
    InitializeAllClasses();
    CreateMessageHandlerRegistry();
    InitializeManagerContext();
    CallClassInitializers();
    FinalizeMessageHandlers();
}
