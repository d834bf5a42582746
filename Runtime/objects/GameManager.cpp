/*
 * Keeps a fixed table that maps slot numbers to live manager objects. Initialisation turns the
 * slot names into class IDs, and the load functions use those IDs to match objects from a file, or
 * from the set of live objects, to slots. Global slots are read from a file, with objects built in
 * code as a fallback; after a scene load the whole table is refilled from live objects. The table
 * holds plain pointers, so a manager clears its own entries before it is destroyed. Functions that
 * read the class IDs call EnsureContext first, while those that read only the pointers do not.
 */
#include "Runtime/objects/GameManager.h"

#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/ObjectPersistence.h"

#include <algorithm>
#include <map>

namespace
{
// Indexed by ManagerSlot, so the position of a name must equal its enum value: entry 10 is
// BuildSettings and kBuildSettingsSlot is 10.
const char* const kSlotClassNames[kManagerSlotCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshAreas",
    "Physics2DSettings",
    "VeltoAdsSettings",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "VeltoAnalyticsManager",
    "SceneSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

// Cleared by static initialisation; class IDs arrive at start-up.
ManagerContext gContext = {};
// Until this is set the class IDs in gContext are zero, which the slot loops would take for a real
// class, because only -1 marks a slot without one.
bool gContextInitialized = false;

void EnsureContext()
{
    if (!gContextInitialized)
        InitializeManagerContext();
}

typedef std::vector<SerializedObjectEntry> ManagerList;

// Returns the entries derived from GlobalGameManager, ordered by class ID, or an empty list when
// there is no provider or it cannot list the file.
ManagerList LoadManagersFromFile(const std::string& path)
{
    ManagerList all;
    ManagerList managers;
    PersistentObjectProvider* provider = Service<PersistentObjectProvider>::Get();
    if (provider == nullptr || !provider->ListObjectsInFile(path, all))
        return managers;
    for (const SerializedObjectEntry& entry : all)
    {
        if (IsDerivedFrom(entry.classID, kClassGlobalGameManager))
            managers.push_back(entry);
    }
    // FindLoadedManager searches by halving and depends on this order. The stable sort keeps
    // entries of equal class in the order the provider listed them, so the first one listed is the
    // one found.
    std::stable_sort(managers.begin(), managers.end(),
                     [](const SerializedObjectEntry& a, const SerializedObjectEntry& b)
                     { return a.classID < b.classID; });
    return managers;
}

Object* FindLoadedManager(const ManagerList& list, ClassID classID)
{
    // With class IDs 5, 9, 9, 13 a search for 9 stops at the first 9, and a search for 10 stops at
    // 13, which the class test below turns into null.
    auto it = std::lower_bound(list.begin(), list.end(), classID,
                               [](const SerializedObjectEntry& entry, ClassID id) { return entry.classID < id; });
    if (it == list.end() || it->classID != classID)
        return nullptr;
    Object* obj = InstanceIDToObject(it->instanceID);
    if (obj == nullptr || !IsClassRegistered(obj->GetClassID()))
        return nullptr;
    return obj;
}

// Fallback for a slot that has no loaded object. Reset takes the place of reading data from a
// file, so it has to run before PostLoad. The result is null when the class cannot be produced,
// and the callers store that null in the slot.
Object* CreateManagerFromCode(ClassID classID)
{
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (manager == nullptr)
        return nullptr;
    manager->Reset();
    manager->PostLoad(kPostLoadAddedInactive);
    manager->SetName(ClassIDToName(classID));
    return manager;
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(GameManager)
VELTO_IMPLEMENT_OBJECT_CLASS(GlobalGameManager)
VELTO_IMPLEMENT_OBJECT_CLASS(LevelGameManager)

GameManager::~GameManager() {}

GlobalGameManager::~GlobalGameManager() {}

LevelGameManager::~LevelGameManager() {}

// The scan does not stop at the first match, because SetManagerSlot lets one manager occupy
// several slots and no pointer to it may remain.
void GameManager::OnBeforeDestroy()
{
    for (Object*& slot : gContext.managers)
    {
        if (slot == this)
            slot = nullptr;
    }
}

const char* GetManagerSlotClassName(int slot)
{
    return kSlotClassNames[slot];
}

// Rewrites the class IDs only. The manager pointers keep their values, so a repeated call does not
// empty the slots.
void InitializeManagerContext()
{
    for (int i = 0; i < kManagerSlotCount; ++i)
        gContext.managerClassIDs[i] = -1;
    for (int i = 0; i < kManagerSlotCount; ++i)
        gContext.managerClassIDs[i] = NameToClassID(kSlotClassNames[i]);
    gContextInitialized = true;
}

ManagerContext& GetManagerContext()
{
    EnsureContext();
    return gContext;
}

Object* GetGlobalManager(int slot)
{
    return gContext.managers[slot];
}

Object* GetGlobalManagerPointer(int slot)
{
    return gContext.managers[slot];
}

bool HasGlobalManager(int slot)
{
    return gContext.managers[slot] != nullptr;
}

void SetManagerSlot(int slot, Object* manager)
{
    gContext.managers[slot] = manager;
}

bool IsWorldPlaying()
{
    return true;
}

// Fills six slots in the order of kOrder and stops at the first failure, leaving the later ones as
// they were. A missing BuildSettings object fails at position 2 with slot 10, so the text names
// #10 and i=2. An empty string means success.
EngineString PreloadGlobalManagers(const std::string& path)
{
    EnsureContext();
    const ManagerList list = LoadManagersFromFile(path);
    static const int kOrder[] = {kPlayerSettingsSlot,   kInputManagerSlot,    kBuildSettingsSlot,
                                 kGraphicsSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot};
    for (int position = 0; position < 6; ++position)
    {
        const int slot = kOrder[position];
        const ClassID classID = gContext.managerClassIDs[slot];
        Object* manager = FindLoadedManager(list, classID);
        // The slot is written before the test, so a manager that was not found replaces the
        // earlier pointer with null even though the function then returns an error.
        gContext.managers[slot] = manager;
        if (manager == nullptr || !manager->IsDerivedFromClassID(classID))
            return FormatString("Could..... not preload global game manager #%i   i=%i", slot, position);
    }
    return EngineString();
}

// Handles the global slots, 0 to 20, whose bit is set in mask: 0x5 selects slots 0 and 2.
// ValidateManagerSlots then checks the same mask against the live objects, and an error there
// returns before the instance ID ranges are set up.
EngineString PlayerLoadGlobalManagers(const std::string& path, unsigned mask)
{
    EnsureContext();
    const ManagerList list = LoadManagersFromFile(path);
    for (int i = 0; i <= kVeltoAnalyticsManagerSlot; ++i)
    {
        if ((mask & (1u << i)) == 0)
            continue;
        const ClassID classID = gContext.managerClassIDs[i];
        if (classID == -1)
        {
            gContext.managers[i] = nullptr;
            continue;
        }
        Object* manager = FindLoadedManager(list, classID);
        if (manager == nullptr)
        {
            ConsoleProblemPrintf("Loading manager failed, creating from code %d\n", classID);
            manager = CreateManagerFromCode(classID);
        }
        gContext.managers[i] = manager;
    }
    const EngineString error = ValidateManagerSlots(mask);
    if (!error.empty())
        return FormatString("PlayerLoadGlobalManagers: %s\n", error.c_str());
    if (PersistentObjectProvider* provider = Service<PersistentObjectProvider>::Get())
        provider->SetupInstanceIDRanges();
    else
        ReserveRunTimeInstanceIDRange();
    return EngineString();
}

// Rebuilds the selected slots from the live objects, whatever the slots held before. A slot is
// filled when exactly one live object derives from its class; none or several leave it null. Slots
// above 20 end there silently, while global slots add to the error text, so one call can report
// several of them.
EngineString ValidateManagerSlots(unsigned mask)
{
    EnsureContext();
    std::vector<Object*> live;
    FindAllObjectsDerivedFrom(kClassGameManager, live, false);
    EngineString error;
    for (int i = 0; i < kManagerSlotCount; ++i)
    {
        if ((mask & (1u << i)) == 0)
            continue;
        const ClassID classID = gContext.managerClassIDs[i];
        if (classID == -1)
        {
            gContext.managers[i] = nullptr;
            continue;
        }
        Object* found = nullptr;
        int count = 0;
        for (Object* obj : live)
        {
            if (obj->IsDerivedFromClassID(classID))
            {
                found = obj;
                ++count;
            }
        }
        if (count == 1)
        {
            gContext.managers[i] = found;
            continue;
        }
        gContext.managers[i] = nullptr;
        if (i > kVeltoAnalyticsManagerSlot)
            continue;
        if (count == 0)
            error += " Missing ";
        else
            error += " Too many instances of ";
        error += ClassIDToName(classID);
    }
    return error;
}

// Refills all slots after a scene load. Objects are grouped by exact class ID, unlike in
// ValidateManagerSlots, so an object of a derived class does not fill the slot of its base class.
void FillManagerSlotsAfterLoad(AwakeFromLoadQueue& queue)
{
    EnsureContext();
    // Queued managers are awakened before any slot is refilled, and clearing the queue afterwards
    // keeps a later pass from awakening them again.
    queue.AwakeQueue(AwakeFromLoadQueue::kManagersQueue, kPostLoadFromFile);
    queue.ClearQueue(AwakeFromLoadQueue::kManagersQueue);

    std::vector<Object*> live;
    FindAllObjectsDerivedFrom(kClassGameManager, live, false);
    std::map<ClassID, std::vector<Object*>> groups;
    for (Object* obj : live)
        groups[obj->GetClassID()].push_back(obj);
    // Sorting by address makes the choice below independent of the order in which the live objects
    // were found: the lowest address takes the slot.
    for (auto& group : groups)
        std::sort(group.second.begin(), group.second.end());

    for (int i = 0; i < kManagerSlotCount; ++i)
    {
        const ClassID classID = gContext.managerClassIDs[i];
        if (classID == -1)
        {
            gContext.managers[i] = nullptr;
            continue;
        }
        auto it = groups.find(classID);
        if (it == groups.end() || it->second.empty())
        {
            gContext.managers[i] = CreateManagerFromCode(classID);
            continue;
        }
        if (it->second.size() > 1)
            ErrorString(FormatString("Multiple managers are loaded of type: %s", ClassIDToName(classID)));
        gContext.managers[i] = it->second.front();
    }
}

// Appends to out without clearing it, and sees only managers that a slot points to.
void CollectLevelGameManagers(std::vector<InstanceID>& out, bool onlyDestroyedWithScene)
{
    for (Object* manager : gContext.managers)
    {
        if (manager == nullptr || !manager->IsDerivedFromClassID(kClassLevelGameManager))
            continue;
        if (onlyDestroyedWithScene && !static_cast<GameManager*>(manager)->IsDestroyedWithScene())
            continue;
        out.push_back(manager->GetInstanceID());
    }
}

void DestroyLevelGameManagers()
{
    // The IDs are gathered first because each destroyed manager empties its slots in
    // OnBeforeDestroy. Each ID becomes a pointer again just before use, so no pointer is held
    // across a destruction.
    std::vector<InstanceID> managers;
    CollectLevelGameManagers(managers, false);
    for (InstanceID id : managers)
        DestroyObjectImmediate(Object::IDToPointer(id), false);
}
