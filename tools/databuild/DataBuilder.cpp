/*
 * Builds a player data folder by making live engine objects in this process, registering them with
 * a SerializedFileWriter and writing each file once its objects are complete. BuildDataFolder
 * expands the options with the sample scenes they ask for, then runs one writer after another and
 * stops at the first that fails. In the scene files a single running path ID is passed from step
 * to step, so objects are numbered in the order they are registered. MadeObjects keeps the made
 * objects alive until their file is written, and the report gathers file names, counts and skipped
 * slots. Script components are added last, because they attach to objects the earlier steps made
 * and are found through assembly tables swapped in for the build.
 */
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/CameraContent.h"
#include "tools/databuild/FontContent.h"
#include "tools/databuild/GameAssets.h"
#include "tools/databuild/GameContent.h"
#include "tools/databuild/GameFlowContent.h"
#include "tools/databuild/GUISkinContent.h"
#include "tools/databuild/IMGUIContent.h"
#include "tools/databuild/CanvasContent.h"
#include "tools/databuild/ImageEffectContent.h"
#include "tools/databuild/LightingContent.h"
#include "tools/databuild/ManagedRenderContent.h"
#include "tools/databuild/MeshContent.h"
#include "tools/databuild/Physics2DScene.h"
#include "tools/databuild/SampleScene.h"
#include "tools/databuild/ShaderContent.h"
#include "tools/databuild/SubstanceContent.h"
#include "tools/databuild/TextureContent.h"
#include "tools/databuild/ParticleContent.h"
#include "tools/databuild/AnimationContent.h"
#include "tools/databuild/TweenContent.h"
#include "tools/databuild/UIControlsContent.h"
#include "tools/databuild/UIMenuContent.h"
#include "tools/databuild/WebContent.h"
#include "tools/databuild/GIContent.h"
#include "tools/databuild/MovieContent.h"

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/camera/QualitySettings.h"
#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"
#include "core/base/CurrentThread.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/RuntimeInitializeOnLoadManager.h"
#include "managed/game/SampleScripts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <cstring>
#include <memory>
#include <system_error>

namespace databuild
{
namespace
{
constexpr const char* kUIMenuAssembly = "VeltoEngine.UI.dll";

// Objects made for one file; deleted once the file is written.
class MadeObjects
{
public:
    // Game objects go first, the last added before the others, and the loose objects after them. A
    // script asset or manager is therefore still there while the components that refer to it are
    // torn down.
    ~MadeObjects()
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectImmediate(*it, true);
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    // Takes the object over. Pass each one once and a hierarchy by its root, because the
    // destructor destroys every entry and a root takes its children along.
    void AddGameObject(Velto::GameObject* root) { m_GameObjects.push_back(root); }
    // For assets, managers and scripts. A component attached to a game object stays out, since it
    // goes with that object.
    void Add(Object* object) { m_Objects.push_back(object); }

private:
    std::vector<Velto::GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

// Registered objects may still change until this call: the managers, for instance, receive
// resources and script lists long after AddObject. Everything registered must be alive here.
bool WriteFile(SerializedFileWriter& writer, const std::filesystem::path& path, std::string* error)
{
    // The whole file is built in memory first, so a failed serialization leaves a file already at
    // the path untouched.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!writer.Write(bytes))
    {
        if (error)
            *error = "could not serialize " + path.string();
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test because buffered bytes may only reach the disk now, and a full disk
    // shows up then. A failed open or write also leaves the stream in a failed state, so one check
    // covers all three.
    out.close();
    if (!out)
    {
        if (error)
            *error = "could not write " + path.string();
        return false;
    }
    return true;
}

// Returns null for a class that is unregistered, abstract or has no factory, which the manager and
// resource loops take as a reason to skip it. The object comes back before Reset; callers run that
// first and set fields afterwards, or Reset would undo them.
Object* MakeObject(ClassID classID)
{
    const ClassRecord* record = GetClassRecord(classID);
    if (record == nullptr || record->isAbstract || record->factory == nullptr)
        return nullptr;
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

std::string ScenePath(const std::string& name)
{
    return "Assets/Scenes/" + name + ".scene";
}

// The engine's managed assemblies first (its API, then the analytics client
// the start-up list names), then the scripts' assemblies.
std::vector<EngineString> ManagedAssemblyNames(const DataBuildOptions& options)
{
    std::vector<EngineString> names = {"VeltoEngine.dll", "VeltoEngine.Analytics.dll"};
    // A name is entered once, where it first appears: entries from A, B and A give the two engine
    // assemblies, then A, then B.
    const auto addAssemblies = [&names](const std::vector<ScriptComponentEntry>& entries)
    {
        for (const ScriptComponentEntry& entry : entries)
            if (std::find(names.begin(), names.end(), EngineString(entry.assembly.c_str())) == names.end())
                names.push_back(entry.assembly.c_str());
    };
    const auto addDescribed = [&names](const SceneObjects& objects)
    {
        for (const SceneScript& script : objects.scripts)
            if (std::find(names.begin(), names.end(), EngineString(script.assembly.c_str())) == names.end())
                names.push_back(script.assembly.c_str());
    };
    // Scripts of every scene count, not just the first scene's. The level files are built with
    // this same list, so an assembly used only in a later scene must be in it too.
    addAssemblies(options.scripts);
    addDescribed(options.objects);
    for (const SceneContent& scene : options.scenes)
    {
        addAssemblies(scene.scripts);
        addDescribed(scene.objects);
    }
    // The menu's and the controls sample's components are listed once
    // their objects exist.
    std::vector<const char*> later;
    if (options.uiMenuScene || options.uiControlsScene)
        later.push_back(kUIMenuAssembly);
    // The controls scene needs both names, the UI assembly from the test above and this one. The
    // loop below drops whichever a script entry has already brought in.
    if (options.uiControlsScene || options.imguiScene)
        later.push_back(sample::kSampleAssembly);
    for (const char* name : later)
        if (std::find(names.begin(), names.end(), EngineString(name)) == names.end())
            names.push_back(name);
    return names;
}

// What the sample project sets beyond the defaults.
void ConfigureManager(Object& manager, const DataBuildOptions& options)
{
    // The choice goes by the object's real class. A manager that matches none of the tests keeps
    // the values its Reset gave it.
    if (MonoManager* mono = dynamic_instanceid_cast<MonoManager>(&manager))
        mono->GetAssemblyNames() = ManagedAssemblyNames(options);
    if (BuildSettings* build = dynamic_instanceid_cast<BuildSettings>(&manager))
    {
        // The order here matches the files: the first scene is index 0 and lives in "mainData",
        // while options.scenes[0] is index 1 and is written as "level0".
        std::vector<EngineString> scenes = {ScenePath(options.firstSceneName).c_str()};
        for (const SceneContent& scene : options.scenes)
            scenes.push_back(ScenePath(scene.name).c_str());
        build->scenes = scenes;
        build->m_Version = "5.2.3p1";
        build->isDebugBuild = false;
        build->m_GraphicsAPIs = {11, 8};
    }
    else if (QualitySettings* quality = dynamic_instanceid_cast<QualitySettings>(&manager);
             quality != nullptr && (options.sampleScene || options.gameContent))
        // The player's own Data and the game's start at the level a build for
        // this (mobile) platform defaults to, not the editor's "Fantastic".
        quality->SetLevels(quality->GetLevels(), kQualitySimple);
    else if (RuntimeInitializeOnLoadManager* startup = dynamic_instanceid_cast<RuntimeInitializeOnLoadManager>(&manager);
             startup != nullptr && (options.gameFlowScenes || options.gameContent))
        ConfigureGameFlowStartup(*startup);
    else if (PlayerSettings* player = dynamic_instanceid_cast<PlayerSettings>(&manager))
    {
        player->companyName = "Velto";
        player->productName = "Velto Sample";
        player->bundleIdentifier = "com.velto.sample";
        player->submitAnalytics = false;
    }
}

// The scripts' classes are found, and their fields written, through the
// lookup tables of the file's own MonoManager while the file is made; the
// running process's tables come back afterwards.
class BuildScriptingTables
{
public:
    // The previous pointers are saved before they are replaced. The new tables are installed while
    // still empty and filled in place, images first, because FillCommonScriptingClasses is passed
    // no image list of its own.
    explicit BuildScriptingTables(const std::vector<EngineString>& assemblies)
        : m_PreviousImages(GetScriptingManagerImages()), m_PreviousCommon(GetCommonScriptingClassesPtr())
    {
        SetScriptingManagerTables(&m_Images, &m_Common);
        LoadScriptingAssemblies(assemblies, m_Images);
        FillCommonScriptingClasses(m_Common);
    }
    // Runs before the members are destroyed, so the process never keeps a pointer to tables that
    // are gone. Nested instances must end in reverse order, which scoped lifetimes give.
    ~BuildScriptingTables() { SetScriptingManagerTables(m_PreviousImages, m_PreviousCommon); }
    // The installed pointers are addresses of this object's own members, so a copy would restore
    // the old tables while the original's were still meant to be in use.
    BuildScriptingTables(const BuildScriptingTables&) = delete;
    BuildScriptingTables& operator=(const BuildScriptingTables&) = delete;

private:
    // Borrowed from whoever installed them, only to be put back.
    const std::vector<ScriptingImagePtr>* m_PreviousImages;
    const CommonScriptingClasses* m_PreviousCommon;
    std::vector<ScriptingImagePtr> m_Images;
    CommonScriptingClasses m_Common;
};

// One script asset per class and a game object with the component per entry;
// with the runtime running, each component gets an instance and its fields.
void AddScriptComponents(const std::vector<ScriptComponentEntry>& entries, SerializedFileWriter& writer, MadeObjects& made,
                         int64_t& pathID, MonoManager* mono, DataBuildReport& report,
                         const std::vector<Velto::GameObject*>& sceneObjects)
{
    // Works in passes over the entries: make and register all objects, bind all scripts, then fill
    // all fields. This list holds one script asset per distinct class, while behaviours and bound
    // run parallel to the entries, so index i means the same entry in all three.
    std::vector<MonoScript*> scripts;
    std::vector<MonoBehaviour*> behaviours;
    std::vector<MonoScript*> bound; // per entry
    std::vector<Velto::GameObject*> created;
    // Without the runtime the objects are still made and written, each component tied to its
    // script asset, but no class is looked up and no fill runs.
    const bool scripting = IsScriptingRuntimeInitialized() && GetCommonScriptingClassesPtr() != nullptr;
    for (const ScriptComponentEntry& entry : entries)
    {
        MonoScript* script = nullptr;
        // Class name, namespace and assembly must all agree. Two entries for one class share a
        // script asset; the same class name in another namespace gets its own.
        for (MonoScript* s : scripts)
            if (s->GetScriptClassName() == entry.className.c_str() && s->GetNameSpace() == entry.nameSpace.c_str() &&
                s->GetAssemblyName() == entry.assembly.c_str())
                script = s;
        if (script == nullptr)
        {
            script = static_cast<MonoScript*>(MakeObject(kClassMonoScript));
            script->Reset();
            script->Init(EngineString(), entry.className.c_str(), entry.nameSpace.c_str(), entry.assembly.c_str(), false);
            script->SetName(entry.className.c_str());
            made.Add(script);
            writer.AddObject(script, pathID++);
            scripts.push_back(script);
            if (mono != nullptr)
                mono->GetScripts().insert(script->GetInstanceID());
        }
        // A game object the scene already holds (written with it) takes the
        // script as one more component.
        Velto::GameObject* existing = nullptr;
        // A plain name is compared with object names; one with a slash, such as "Panel/Play", is
        // also compared with the object's path. The loop does not stop at a match, so with two
        // objects of the same name the later one takes the script.
        for (Velto::GameObject* go : sceneObjects)
            if (entry.gameObject == go->GetName() ||
                (entry.gameObject.find('/') != std::string::npos && entry.gameObject == SceneObjectPath(*go)))
                existing = go;
        Velto::GameObject& go = existing ? *existing : CreateGameObject(entry.gameObject, "Transform", nullptr);
        if (existing == nullptr)
        {
            // Held inactive while its instance is made: the script does not
            // wake in the builder (an Awake that registers a service or keeps
            // its object across loads belongs to the player). It is written active.
            go.SetSelfActive(false);
            // The flag and the cached state change together, here and wherever activity is
            // switched, so that a state worked out earlier is not used for what is attached next.
            go.ClearActiveCache();
            // Remembered for reactivation, but not added to sceneObjects: two entries that name
            // the same missing object make two separate objects.
            created.push_back(&go);
            // These go on ahead of the script, so the components stand in the file as the
            // Transform, the named ones in their given order, then the script.
            for (const std::string& component : entry.components)
                AddComponentByName(go, component.c_str(), nullptr);
        }
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(MakeObject(kClassMonoBehaviour));
        behaviour->Reset();
        go.AttachComponent(*behaviour);
        behaviours.push_back(behaviour);
        bound.push_back(script);
        // An existing object was registered with its earlier components by the step that made it,
        // and it is owned there. Only the new component needs an ID; registering the object again
        // would put it in the file twice.
        if (existing != nullptr)
        {
            writer.AddObject(behaviour, pathID++);
            ++report.sceneObjectCount;
            continue;
        }
        made.AddGameObject(&go);
        writer.AddObject(&go, pathID++);
        // With the game object at path ID 10, a Transform, a Camera and the script take 11, 12 and
        // 13, and the count below goes up by 4.
        for (int i = 0; i < go.GetComponentCount(); ++i)
            writer.AddObject(&go.GetComponentAtIndex(i), pathID++);
        report.sceneObjectCount += 1 + static_cast<size_t>(go.GetComponentCount());
    }
    // A guard rather than a plain loop at the end, because the function also returns early when
    // there is no scripting. Its destructor runs after the fills on either way out, and before the
    // vector it refers to is destroyed.
    struct Reactivate
    {
        std::vector<Velto::GameObject*>& objects;
        ~Reactivate()
        {
            for (Velto::GameObject* go : objects)
            {
                go->SetSelfActive(true);
                go->ClearActiveCache();
            }
        }
    } reactivate{created};
    // Every component is bound, to its script and the script's class at once,
    // when all exist and before any fill runs, so that references between them
    // find their instances. The script assets stay unresolved: a fill may
    // write a component through another shape of its class.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const ScriptComponentEntry& entry = entries[i];
        // A null class still binds the component to its script asset, so the file keeps the link
        // between the two.
        ScriptingClassPtr klass =
            scripting ? FindScriptingClass(entry.assembly.c_str(), entry.nameSpace.c_str(), entry.className.c_str())
                      : nullptr;
        behaviours[i]->SetScript(klass, nullptr, bound[i]);
    }
    if (!scripting)
        return;
    // Compares the text of the entries, not object names, and returns the first match or null. It
    // refers to this function's locals, so a fill may use it during its call but must not keep it.
    const ScriptComponentLookup find = [&](const std::string& gameObject) -> MonoBehaviour*
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].gameObject == gameObject)
                return behaviours[i];
        return nullptr;
    };
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // A component without an instance has no fields to fill. It stays registered and is
        // written as it is.
        if (behaviours[i]->GetInstance() == nullptr)
            continue;
        // An image effect's shader fields name shaders written beside it.
        std::vector<Object*> shaders;
        // Runs ahead of the entry's own fill, which can therefore still replace what was set here.
        // The returned shaders need both an owner and an ID in this file, like any other object
        // made for it.
        FillImageEffectShaders(*behaviours[i], shaders);
        for (Object* shader : shaders)
        {
            made.Add(shader);
            writer.AddObject(shader, pathID++);
            ++report.sceneObjectCount;
        }
        if (entries[i].fill)
            entries[i].fill(*behaviours[i], find);
    }
}

void AddLevelManagers(SerializedFileWriter& writer, MadeObjects& made, int64_t& pathID, DataBuildReport& report);

// Described objects are held inactive while their scripts are added, so that
// none wakes in the builder; they are written with their own active flags.
class HeldInactive
{
public:
    // All flags are read before the first one is changed. Were it one loop, an object listed twice
    // would be saved as active and then as inactive, and would end up inactive.
    explicit HeldInactive(const std::vector<Velto::GameObject*>& objects) : m_Objects(objects)
    {
        for (Velto::GameObject* go : m_Objects)
            m_Active.push_back(go->IsSelfActive());
        for (Velto::GameObject* go : m_Objects)
        {
            go->SetSelfActive(false);
            go->ClearActiveCache();
        }
    }
    // Each object gets its own flag back: a pair that came in as active and inactive leaves that
    // way. Callers end this object's scope before WriteFile, or everything would be written
    // inactive.
    ~HeldInactive()
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            m_Objects[i]->SetSelfActive(m_Active[i]);
            m_Objects[i]->ClearActiveCache();
        }
    }
    HeldInactive(const HeldInactive&) = delete;
    HeldInactive& operator=(const HeldInactive&) = delete;

private:
    // A copy, so that index i keeps matching m_Active[i] even if the caller's list changes
    // meanwhile.
    std::vector<Velto::GameObject*> m_Objects;
    std::vector<bool> m_Active;
};

// The first scene: a camera, a light and a small hierarchy.
void AddFirstScene(SerializedFileWriter& writer, MadeObjects& made, int64_t& pathID, DataBuildReport& report)
{
    Velto::GameObject& camera = CreateGameObject("Main Camera", "Transform", "Camera", nullptr);
    camera.GetTransform().SetLocalPosition(Vector3f(0.0f, 1.0f, -10.0f));
    Velto::GameObject& light = CreateGameObject("Directional Light", "Transform", "Light", nullptr);
    Velto::GameObject& ground = CreateGameObject("Ground", "Transform", nullptr);
    Velto::GameObject& marker = CreateGameObject("Marker", "Transform", nullptr);
    // The parent is set before the position, so the marker ends up 2 units along the ground's own
    // x axis.
    marker.GetTransform().SetParent(&ground.GetTransform(), kLocalPositionStays);
    marker.GetTransform().SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
    // Roots only: destroying a root takes its children along.
    for (Velto::GameObject* go : {&ground, &light, &camera})
        made.AddGameObject(go);
    // The child is listed here although it was left out above: ownership follows the root, but
    // every object and component needs an ID of its own. The camera takes three, for itself, its
    // Transform and its Camera; the ground takes two.
    for (Velto::GameObject* go : {&camera, &light, &ground, &marker})
    {
        writer.AddObject(go, pathID++);
        ++report.sceneObjectCount;
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            writer.AddObject(&go->GetComponentAtIndex(i), pathID++);
            ++report.sceneObjectCount;
        }
    }
    AddLevelManagers(writer, made, pathID, report);
}

// The scene's own managers, as far as their classes exist.
void AddLevelManagers(SerializedFileWriter& writer, MadeObjects& made, int64_t& pathID, DataBuildReport& report)
{
    // Covers the slots from kFirstLevelManagerSlot up; those below it are global and go into
    // "mainData" only.
    for (int slot = kFirstLevelManagerSlot; slot < kManagerSlotCount; ++slot)
    {
        const ClassID classID = NameToClassID(GetManagerSlotClassName(slot));
        Object* manager = classID > 0 ? MakeObject(classID) : nullptr;
        if (manager == nullptr)
        {
            // Runs once per scene file, so a class that does not exist is reported once for
            // "mainData" and again for each level.
            report.skippedSlots.push_back(GetManagerSlotClassName(slot));
            continue;
        }
        manager->Reset();
        made.Add(manager);
        writer.AddObject(manager, pathID++);
        ++report.sceneObjectCount;
    }
}

// A game object among the resources loads as an asset of its own, apart
// from the scene's copy: its scripts load before it (so that its script
// components get their instances), then its hierarchy and components.
void AddPrefabDependency(ResourceManager& resources, Velto::GameObject& root)
{
    ResourceManager_Dependency dependency;
    dependency.m_Object = PPtr<Object>(&root);
    std::vector<PPtr<Object>> parts;
    // Walks the hierarchy with an explicit stack. The last child pushed is taken first: a root
    // with children A and B is visited as root, B, A.
    std::vector<Transform*> pending = {&root.GetTransform()};
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        Velto::GameObject& go = t->GetGameObject();
        // The root is the entry's own object, so only its components are listed among the parts,
        // not the root itself.
        if (&go != &root)
            parts.push_back(PPtr<Object>(&go));
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Velto::Component& component = go.GetComponentAtIndex(i);
            // Scripts go straight into the dependency list while everything else waits in parts,
            // so they end up in front however deep they were found. A script used by two
            // components is listed twice.
            if (auto* behaviour = dynamic_instanceid_cast<MonoBehaviour>(&component))
                if (MonoScript* script = behaviour->GetScript())
                    dependency.m_Dependencies.push_back(PPtr<Object>(script));
            parts.push_back(PPtr<Object>(&component));
        }
        for (size_t i = 0; i < t->GetChildrenCount(); ++i)
            pending.push_back(&t->GetChild(i));
    }
    dependency.m_Dependencies.insert(dependency.m_Dependencies.end(), parts.begin(), parts.end());
    resources.AddDependency(dependency);
}

bool WriteMainData(const std::filesystem::path& folder, const DataBuildOptions& options, DataBuildReport& report,
                   std::string* error)
{
    SerializedFileWriter writer;
    MadeObjects made;
    // Every step below advances this one counter. A step that kept its own would hand out IDs
    // already taken.
    int64_t pathID = 1;
    // These three stay null when the matching manager class does not exist, and the steps that
    // need them are then left out.
    MonoManager* mono = nullptr;
    ResourceManager* flowResources = nullptr;
    ResourceManager* resourceManager = nullptr;
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        const char* name = GetManagerSlotClassName(slot);
        const ClassID classID = NameToClassID(name);
        Object* manager =
            classID > 0 && IsDerivedFrom(classID, kClassGlobalGameManager) ? MakeObject(classID) : nullptr;
        if (manager == nullptr)
        {
            report.skippedSlots.push_back(name);
            continue;
        }
        // Reset comes first, as it would wipe what ConfigureManager sets.
        manager->Reset();
        ConfigureManager(*manager, options);
        std::vector<Object*> shaderObjects;
        // Whatever this makes is registered inside the call, ahead of the manager itself; only
        // ownership is left to settle here.
        AddShaderContent(*manager, writer, pathID, shaderObjects);
        for (Object* object : shaderObjects)
            made.Add(object);
        if (MonoManager* m = dynamic_instanceid_cast<MonoManager>(manager))
            mono = m;
        if (ResourceManager* resources = dynamic_instanceid_cast<ResourceManager>(manager))
            resourceManager = resources;
        if (ResourceManager* resources = dynamic_instanceid_cast<ResourceManager>(manager);
            resources != nullptr && (options.gameFlowScenes || options.gameContent))
        {
            flowResources = resources;
            // With both options on, the game content's resources are used and the game flow's are
            // not.
            for (Object* asset : options.gameContent ? AddGameTextResources(*resources) : AddGameFlowResources(*resources))
            {
                made.Add(asset);
                writer.AddObject(asset, pathID++);
            }
        }
        made.Add(manager);
        writer.AddObject(manager, pathID++);
        report.managers.push_back(name);
    }
    AddFirstScene(writer, made, pathID, report);
    // This and the results below stay named locals to the end of the function, so whatever they
    // hold lives through WriteFile. Locals are destroyed in reverse order, which puts them before
    // the objects in made.
    const MeshContent meshes = AddMeshContent(writer, pathID, report.sceneObjectCount);
    const CameraContent cameraSample = AddCameraContent(writer, pathID, report.sceneObjectCount, options.cameraScene);
    const LightingContent lightingSample =
        AddLightingContent(writer, pathID, report.sceneObjectCount, options.lightingScenePath);
    const ManagedRenderContent managedRender = options.managedRenderScene
                                                   ? AddManagedRenderContent(writer, pathID, report.sceneObjectCount)
                                                   : ManagedRenderContent();
    // In spite of its name, this collects the objects of all samples that a script entry may
    // attach to, and it is what AddScriptComponents searches.
    std::vector<Velto::GameObject*> physicsObjects;
    if (options.physics2DScene)
    {
        // This call only builds the objects. It is not given the writer, so ownership and IDs are
        // settled in the loop.
        physicsObjects = AddPhysics2DScene();
        for (Velto::GameObject* go : physicsObjects)
        {
            made.AddGameObject(go);
            writer.AddObject(go, pathID++);
            ++report.sceneObjectCount;
            for (int i = 0; i < go->GetComponentCount(); ++i)
            {
                writer.AddObject(&go->GetComponentAtIndex(i), pathID++);
                ++report.sceneObjectCount;
            }
        }
    }
    const SampleScene sample = options.sampleScene ? AddSampleScene(writer, pathID, report.sceneObjectCount, folder) : SampleScene();
    // Order matters in these insertions: the search takes the last match, so a name used by two
    // samples goes to the one added later.
    physicsObjects.insert(physicsObjects.end(), sample.scripted.begin(), sample.scripted.end());
    const CanvasContent canvasSample = AddCanvasContent(writer, pathID, report.sceneObjectCount, options.canvasScene);
    physicsObjects.insert(physicsObjects.end(), canvasSample.scripted.begin(), canvasSample.scripted.end());
    const TweenContent tweenSample = AddTweenContent(writer, pathID, report.sceneObjectCount, options.tweenScene);
    physicsObjects.insert(physicsObjects.end(), tweenSample.scripted.begin(), tweenSample.scripted.end());
    const UIMenuContent menu = AddUIMenuContent(writer, pathID, report.sceneObjectCount, options.uiMenuScene);
    physicsObjects.insert(physicsObjects.end(), menu.scripted.begin(), menu.scripted.end());
    const UIControlsContent controls =
        AddUIControlsContent(writer, pathID, report.sceneObjectCount, options.uiControlsScene);
    physicsObjects.insert(physicsObjects.end(), controls.scripted.begin(), controls.scripted.end());
    const SampleContent particleSample =
        AddParticleContent(writer, pathID, report.sceneObjectCount, options.particleScene);
    const SampleContent particleCollisionSample =
        AddParticleCollisionContent(writer, pathID, report.sceneObjectCount, options.particleCollisionScene);
    const SampleContent animationSample =
        AddAnimationContent(writer, pathID, report.sceneObjectCount, options.animationScene);
    const IMGUIContent imgui = AddIMGUIContent(writer, pathID, report.sceneObjectCount, options.imguiScene);
    physicsObjects.insert(physicsObjects.end(), imgui.scripted.begin(), imgui.scripted.end());
    // The described objects and their scripts.
    SampleContent described;
    SampleBuilder builder{writer, pathID, report.sceneObjectCount, described, 0};
    auto refs = std::make_shared<SceneRefs>();
    refs->dataFolder = folder.string();
    std::vector<Velto::GameObject*> describedObjects;
    std::vector<ScriptComponentEntry> describedEntries;
    AddSceneObjects(options.objects, builder, refs, describedObjects, describedEntries);
    // A path that names no described object is passed over, and its resource is not listed.
    if (resourceManager != nullptr)
        for (const auto& [resourcePath, objectPath] : options.objects.resources)
            if (Velto::GameObject* go = refs->Object(objectPath))
            {
                // Resource paths are looked up in lower case.
                std::string lower = resourcePath;
                // "Prefabs/Ball" is stored as "prefabs/ball". The cast to unsigned char is needed
                // because tolower is undefined for negative values, which bytes above 127 can be
                // in a plain char.
                for (char& ch : lower)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                resourceManager->AddResource(lower.c_str(), PPtr<Object>(go));
            }
    physicsObjects.insert(physicsObjects.end(), describedObjects.begin(), describedObjects.end());
    // A copy, because the options are const and these entries can only be listed now that their
    // objects exist. The caller's scripts stay in front, and a lookup by game object during the
    // fills returns the first match.
    DataBuildOptions withMenu = options;
    withMenu.scripts.insert(withMenu.scripts.end(), describedEntries.begin(), describedEntries.end());
    AppendUIMenuScripts(menu, withMenu.scripts);
    AppendUIControlsScripts(controls, withMenu.scripts);
    AppendIMGUIScripts(imgui, withMenu.scripts);
    // Stays in place until the function returns, so the sound table, the script components and
    // WriteFile all work with the assemblies this file lists.
    std::unique_ptr<BuildScriptingTables> tables;
    if (mono != nullptr && !withMenu.scripts.empty() && IsScriptingRuntimeInitialized())
        tables = std::make_unique<BuildScriptingTables>(mono->GetAssemblyNames());
    if (flowResources != nullptr && mono != nullptr && tables != nullptr)
        for (Object* asset : options.gameContent ? AddGameSoundTable(*flowResources, *mono, folder)
                                                 : AddGameFlowSoundTable(*flowResources, *mono, folder))
        {
            made.Add(asset);
            writer.AddObject(asset, pathID++);
        }
    {
        // The extra braces end the hold before the file is written, so each described object is
        // written with its own active flag.
        const HeldInactive held(describedObjects);
        AddScriptComponents(withMenu.scripts, writer, made, pathID, mono, report, physicsObjects);
    }
    // A second pass over the same resources, since the dependencies list every component and
    // script of a hierarchy, and the script components were attached only just above.
    if (resourceManager != nullptr)
        for (const auto& [resourcePath, objectPath] : options.objects.resources)
            if (Velto::GameObject* go = refs->Object(objectPath))
                AddPrefabDependency(*resourceManager, *go);
    if (!WriteFile(writer, folder / "mainData", error))
        return false;
    report.files.push_back("mainData");
    return true;
}

// Scene k (from 1) in "level<k-1>": its managers and its script components,
// whose classes are found through the assemblies "mainData" lists.
bool WriteLevelFile(const std::filesystem::path& folder, int index, const SceneContent& scene,
                    const std::vector<EngineString>& assemblies, DataBuildReport& report, std::string* error)
{
    SerializedFileWriter writer;
    MadeObjects made;
    // Path IDs count within one file, so each level starts again at 1.
    int64_t pathID = 1;
    AddLevelManagers(writer, made, pathID, report);
    // The described objects go before the made ones, with their content.
    SampleContent content;
    SampleBuilder builder{writer, pathID, report.sceneObjectCount, content, 0};
    std::vector<Velto::GameObject*> objects;
    std::vector<ScriptComponentEntry> entries;
    auto refs = std::make_shared<SceneRefs>();
    refs->dataFolder = folder.string();
    AddSceneObjects(scene.objects, builder, refs, objects, entries);
    // Described entries come first and the scene's own follow, so they also win when a fill looks
    // up a component by game object.
    entries.insert(entries.end(), scene.scripts.begin(), scene.scripts.end());
    std::unique_ptr<BuildScriptingTables> tables;
    if (!entries.empty() && IsScriptingRuntimeInitialized())
        tables = std::make_unique<BuildScriptingTables>(assemblies);
    {
        const HeldInactive held(objects);
        // The scripts stay out of "mainData"'s script list: they live in this file.
        AddScriptComponents(entries, writer, made, pathID, nullptr, report, objects);
    }
    // The index counts from 1 because the scene in "mainData" is 0: index 1 gives "level0", index
    // 2 gives "level1".
    const std::string name = "level" + std::to_string(index - 1);
    if (!WriteFile(writer, folder / name, error))
        return false;
    report.files.push_back(name);
    return true;
}

bool WriteLevelFiles(const std::filesystem::path& folder, const DataBuildOptions& options, DataBuildReport& report,
                     std::string* error)
{
    // Worked out once, from the same options as the list in "mainData", so the levels name no
    // assembly the player is not told about. With no further scenes nothing is written and the
    // result is still true.
    const std::vector<EngineString> assemblies = ManagedAssemblyNames(options);
    for (size_t i = 0; i < options.scenes.size(); ++i)
        if (!WriteLevelFile(folder, static_cast<int>(i) + 1, options.scenes[i], assemblies, report, error))
            return false;
    return true;
}

bool WriteSharedAssets(const std::filesystem::path& folder, DataBuildReport& report, std::string* error)
{
    // The first scene references no assets yet; the file holds the texture
    // and procedural material samples.
    SerializedFileWriter writer;
    MadeObjects made;
    // Both calls take the writer but no path ID counter, so they register the objects themselves
    // and only ownership is settled here.
    for (Object* object : AddTextureContent(writer))
        made.Add(object);
    // The sample procedural material with its package and textures.
    for (Object* object : AddSubstanceContent(writer))
        made.Add(object);
    if (!WriteFile(writer, folder / "sharedassets0.assets", error))
        return false;
    report.files.push_back("sharedassets0.assets");
    return true;
}

// IDs come from the table's localID here, not from a running counter, so leaving a row out does
// not shift the others.
bool WriteBuiltinResources(const std::filesystem::path& folder, DataBuildReport& report, std::string* error)
{
    SerializedFileWriter writer;
    MadeObjects made;
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    // Plain pointers for the skin's lookups; the objects belong to made.
    std::vector<std::pair<std::string, Object*>> byName;
    const BuiltinResourceRow* skinRow = nullptr;
    MonoScript* skinScript = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        // Script-bound objects wait for the classes that give them a script;
        // the GUI's game skin is made once its textures and script exist.
        if (rows[i].classID == kClassMonoBehaviour)
        {
            if (std::strcmp(rows[i].name, "GameSkin/GameSkin.guiskin") == 0)
                skinRow = &rows[i];
            continue;
        }
        Object* object = MakeObject(rows[i].classID);
        // A class that cannot be made is left out without a failure or a report entry.
        if (object == nullptr)
            continue;
        object->Reset();
        object->SetName(rows[i].name);
        FillBuiltinResource(*object, rows[i].name);
        FillBuiltinFontResource(*object, rows[i].name);
        FillGUISkinTexture(*object, rows[i].name);
        // Kept because the skin made after the loop must be bound to this very script object.
        if (rows[i].classID == kClassMonoScript && std::strcmp(rows[i].name, "GUISkin") == 0)
            skinScript = static_cast<MonoScript*>(object);
        byName.emplace_back(rows[i].name, object);
        made.Add(object);
        writer.AddObject(object, rows[i].localID);
        ++report.builtinResourceCount;
    }
    std::unique_ptr<BuildScriptingTables> tables;
    // If the row, the script or the runtime is absent, the file is written without the skin and
    // the build still succeeds.
    if (skinRow != nullptr && skinScript != nullptr && IsScriptingRuntimeInitialized())
    {
        tables = std::make_unique<BuildScriptingTables>(std::vector<EngineString>{"VeltoEngine.dll"});
        MonoBehaviour* skin = static_cast<MonoBehaviour*>(MakeObject(kClassMonoBehaviour));
        skin->Reset();
        // Captures nothing; the name list travels through the context pointer. The first entry
        // with the name wins, and an unknown name gives null.
        const auto lookup = [](const char* name, void* context) -> Object* {
            for (const auto& entry : *static_cast<std::vector<std::pair<std::string, Object*>>*>(context))
                if (entry.first == name)
                    return entry.second;
            return nullptr;
        };
        if (FillGUISkin(*skin, *skinScript, lookup, &byName))
        {
            // The skin is handed to made only once it is filled. Until then nothing else owns it,
            // which is why the other branch destroys it itself.
            made.Add(skin);
            writer.AddObject(skin, skinRow->localID);
            ++report.builtinResourceCount;
        }
        else
            DestroySingleObject(skin);
    }
    if (!WriteFile(writer, folder / "velto default resources", error))
        return false;
    report.files.push_back("velto default resources");
    return true;
}
} // namespace

// Does its work once per process; later calls return at once. The flag is a plain bool, so calls
// must not overlap.
void StartEngineForDataBuild()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // The calling thread becomes the engine's main thread, so the first call has to come from the
    // thread that will build.
    SetMainThreadId();
    GetMemoryManager().ThreadInitialize(0);
    StartObjectModelClasses();
}

namespace
{
// The managed runtime refuses to start without the registry's metadata.
bool WriteManagedMetadata(const std::filesystem::path& folder, std::string* error)
{
    const std::filesystem::path metadata = folder / "Managed" / "Metadata";
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, writing the file below
    // fails and gives the reason.
    std::filesystem::create_directories(metadata, ec);
    std::string reason;
    if (!ambrel::WriteMetadataFile((metadata / "global-metadata.dat").c_str(), &reason))
    {
        if (error)
            *error = "cannot write the managed metadata: " + reason;
        return false;
    }
    return true;
}
} // namespace

bool BuildDataFolder(const std::string& folder, DataBuildReport* report, std::string* error)
{
    return BuildDataFolder(folder, DataBuildOptions(), report, error);
}

bool BuildDataFolder(const std::string& folder, const DataBuildOptions& options, DataBuildReport* report,
                     std::string* error)
{
    // Lets the writers fill in a report even when the caller wants none. A report that is passed
    // in is cleared first, so counts of an earlier build do not add up with this one's.
    DataBuildReport local;
    DataBuildReport& out = report ? *report : local;
    out = DataBuildReport();
    std::error_code ec;
    // The code only keeps this from throwing; the test below decides. A folder that already exists
    // is accepted, while a plain file at that path is an error.
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder))
    {
        if (error)
            *error = "cannot create the folder " + folder;
        return false;
    }
    const std::filesystem::path path(folder);
    // The samples add their scripts and scenes to this copy before anything is written, because
    // the assembly list and the scene list in "mainData" are both derived from it.
    DataBuildOptions withSample = options;
    if (options.sampleScene)
        AppendSampleSceneScripts(withSample.scripts);
    if (options.canvasScene)
        AppendCanvasSceneScripts(withSample.scripts);
    if (options.tweenScene)
        AppendTweenSceneScripts(withSample.scripts);
    if (options.gameFlowScenes)
        AppendGameFlowScenes(withSample);
    if (options.gameContent)
        AppendGameScenes(withSample);
    // Evaluated from left to right, stopping at the first failure; files written by then stay in
    // the folder. WriteManagedMetadata is not given the report, so its file is not listed there.
    const bool written = WriteMainData(path, withSample, out, error) && WriteLevelFiles(path, withSample, out, error) &&
                         WriteSharedAssets(path, out, error) &&
                         WriteBuiltinResources(path, out, error) && WriteManagedMetadata(path, error) &&
                         WriteWebContent(path, out, error) && WriteMovieContent(path, out, error) &&
                         WriteGIContent(path, out, error);
    // The scene's script instances are gone with their objects; what they
    // held natively (a text's generators) is given back now.
    if (IsScriptingRuntimeInitialized())
    {
        // A collection only queues the finalizers, so the wait is needed for native memory to be
        // freed before this returns. Both run after a failed build as well.
        ambrel::CollectGarbage();
        ambrel::WaitForPendingFinalizers();
    }
    return written;
}

std::string BuildTemporaryDataFolder(DataBuildReport* report)
{
    return BuildTemporaryDataFolder(DataBuildOptions(), report);
}

std::string BuildTemporaryDataFolder(const DataBuildOptions& options, DataBuildReport* report)
{
    // The string must be writable: mkdtemp replaces the X characters in place, giving for example
    // "velto-data-a1B2c3", and creates that folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "velto-data-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return std::string();
    const std::string data = pattern + "/Data";
    // The error text is dropped here, so a caller learns of a failure only from the empty string.
    if (!BuildDataFolder(data, options, report, nullptr))
    {
        std::error_code ec;
        // Removes the folder mkdtemp made, not just "Data" inside it, so a failed build leaves
        // nothing behind.
        std::filesystem::remove_all(pattern, ec);
        return std::string();
    }
    return data;
}

void RemoveTemporaryDataFolder(const std::string& dataFolder)
{
    // An empty name is what a failed build returns, so callers can pass their result on without
    // testing it.
    if (dataFolder.empty())
        return;
    // Only folders this API made: "<tmp>/velto-data-XXXXXX/Data".
    const std::filesystem::path data(dataFolder);
    const std::filesystem::path parent = data.parent_path();
    // The prefix must stand at the start of the parent's name. "/tmp/velto-data-a1B2c3/Data"
    // passes and the whole parent is removed; with a trailing slash the last part is empty, so the
    // call does nothing.
    if (data.filename() != "Data" || parent.filename().string().rfind("velto-data-", 0) != 0)
        return;
    std::error_code ec;
    std::filesystem::remove_all(parent, ec);
}
} // namespace databuild
