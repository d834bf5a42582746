#include "tools/databuild/DataBuilder.h"

#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/CurrentThread.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/RegistrationLists.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/player/PlayerSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace databuild
{
namespace
{
// Objects made for one file; deleted once the file is written.
class MadeObjects
{
public:
    ~MadeObjects()
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectImmediate(*it, true);
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    void AddGameObject(Velto::GameObject* root) { m_GameObjects.push_back(root); }
    void Add(Object* object) { m_Objects.push_back(object); }

private:
    std::vector<Velto::GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

bool WriteFile(SerializedFileWriter& writer, const std::filesystem::path& path, std::string* error)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!writer.Write(bytes))
    {
        if (error)
            *error = "could not serialize " + path.string();
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
    {
        if (error)
            *error = "could not write " + path.string();
        return false;
    }
    return true;
}

Object* MakeObject(ClassID classID)
{
    const ClassRecord* record = GetClassRecord(classID);
    if (record == nullptr || record->isAbstract || record->factory == nullptr)
        return nullptr;
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

// What the sample project sets beyond the defaults.
void ConfigureManager(Object& manager)
{
    if (BuildSettings* build = dynamic_instanceid_cast<BuildSettings>(&manager))
    {
        build->scenes = {"Assets/Scenes/First.scene"};
        build->m_Version = "5.2.3p1";
        build->isDebugBuild = false;
        build->m_GraphicsAPIs = {11, 8};
    }
    else if (PlayerSettings* player = dynamic_instanceid_cast<PlayerSettings>(&manager))
    {
        player->companyName = "Velto";
        player->productName = "Velto Sample";
        player->bundleIdentifier = "com.velto.sample";
        player->submitAnalytics = false;
    }
}

// The first scene: a camera, a light and a small hierarchy.
void AddFirstScene(SerializedFileWriter& writer, MadeObjects& made, int64_t& pathID, DataBuildReport& report)
{
    Velto::GameObject& camera = CreateGameObject("Main Camera", "Transform", "Camera", nullptr);
    camera.GetTransform().SetLocalPosition(Vector3f(0.0f, 1.0f, -10.0f));
    Velto::GameObject& light = CreateGameObject("Directional Light", "Transform", "Light", nullptr);
    Velto::GameObject& ground = CreateGameObject("Ground", "Transform", nullptr);
    Velto::GameObject& marker = CreateGameObject("Marker", "Transform", nullptr);
    marker.GetTransform().SetParent(&ground.GetTransform(), kLocalPositionStays);
    marker.GetTransform().SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
    // Roots only: destroying a root takes its children along.
    for (Velto::GameObject* go : {&ground, &light, &camera})
        made.AddGameObject(go);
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
    // The scene's own managers, as far as their classes exist.
    for (int slot = kFirstLevelManagerSlot; slot < kManagerSlotCount; ++slot)
    {
        const ClassID classID = NameToClassID(GetManagerSlotClassName(slot));
        Object* manager = classID > 0 ? MakeObject(classID) : nullptr;
        if (manager == nullptr)
        {
            report.skippedSlots.push_back(GetManagerSlotClassName(slot));
            continue;
        }
        manager->Reset();
        made.Add(manager);
        writer.AddObject(manager, pathID++);
        ++report.sceneObjectCount;
    }
}

bool WriteMainData(const std::filesystem::path& folder, DataBuildReport& report, std::string* error)
{
    SerializedFileWriter writer;
    MadeObjects made;
    int64_t pathID = 1;
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        const char* name = GetManagerSlotClassName(slot);
        const ClassID classID = NameToClassID(name);
        Object* manager = classID > 0 && IsDerivedFrom(classID, kClassGlobalGameManager) ? MakeObject(classID) : nullptr;
        if (manager == nullptr)
        {
            report.skippedSlots.push_back(name);
            continue;
        }
        manager->Reset();
        ConfigureManager(*manager);
        made.Add(manager);
        writer.AddObject(manager, pathID++);
        report.managers.push_back(name);
    }
    AddFirstScene(writer, made, pathID, report);
    if (!WriteFile(writer, folder / "mainData", error))
        return false;
    report.files.push_back("mainData");
    return true;
}

bool WriteSharedAssets(const std::filesystem::path& folder, DataBuildReport& report, std::string* error)
{
    // The first scene references no assets yet; the file still exists for it.
    SerializedFileWriter writer;
    if (!WriteFile(writer, folder / "sharedassets0.assets", error))
        return false;
    report.files.push_back("sharedassets0.assets");
    return true;
}

bool WriteBuiltinResources(const std::filesystem::path& folder, DataBuildReport& report, std::string* error)
{
    SerializedFileWriter writer;
    MadeObjects made;
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Script-bound objects wait for the classes that give them a script.
        if (rows[i].classID == kClassMonoBehaviour)
            continue;
        Object* object = MakeObject(rows[i].classID);
        if (object == nullptr)
            continue;
        object->Reset();
        object->SetName(rows[i].name);
        made.Add(object);
        writer.AddObject(object, rows[i].localID);
        ++report.builtinResourceCount;
    }
    if (!WriteFile(writer, folder / "velto default resources", error))
        return false;
    report.files.push_back("velto default resources");
    return true;
}
} // namespace

void StartEngineForDataBuild()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    SetMainThreadId();
    GetMemoryManager().ThreadInitialize(0);
    RunStartupEntries();
    InitializeObjectModel();
    RegisterAllClasses();
    InitializeAllClasses();
    CreateMessageHandlerRegistry();
    InitializeManagerContext();
    CallClassInitializers();
    FinalizeMessageHandlers();
}

bool BuildDataFolder(const std::string& folder, DataBuildReport* report, std::string* error)
{
    DataBuildReport local;
    DataBuildReport& out = report ? *report : local;
    out = DataBuildReport();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder))
    {
        if (error)
            *error = "cannot create the folder " + folder;
        return false;
    }
    const std::filesystem::path path(folder);
    return WriteMainData(path, out, error) && WriteSharedAssets(path, out, error) &&
           WriteBuiltinResources(path, out, error);
}

std::string BuildTemporaryDataFolder(DataBuildReport* report)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velto-data-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return std::string();
    const std::string data = pattern + "/Data";
    if (!BuildDataFolder(data, report, nullptr))
    {
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
        return std::string();
    }
    return data;
}

void RemoveTemporaryDataFolder(const std::string& dataFolder)
{
    if (dataFolder.empty())
        return;
    // Only folders this API made: "<tmp>/velto-data-XXXXXX/Data".
    const std::filesystem::path data(dataFolder);
    const std::filesystem::path parent = data.parent_path();
    if (data.filename() != "Data" || parent.filename().string().rfind("velto-data-", 0) != 0)
        return;
    std::error_code ec;
    std::filesystem::remove_all(parent, ec);
}
} // namespace databuild
