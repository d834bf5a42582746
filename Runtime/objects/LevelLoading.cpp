/*
 * Keeps the state of level loading and runs the registration of modules. Modules add tables of
 * rows, and RegisterModulesOnce calls them to fill the callback lists, then runs the startup
 * entries and the one-time callbacks. Scene records are pushed while they integrate, become loaded
 * when popped, and can be released from then on. Objects meant to survive a load are stored by
 * instance ID and expanded into the full set of objects that must stay with them.
 */
#include "Runtime/objects/LevelLoading.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/memory/LabelledGlobalObject.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/ObjectModelRegistration.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/PlayerServices.h"

#include <cstring>

namespace
{
LabelledGlobalObject<ModuleCallbackLists> gCallbackLists("ModuleCallbackLists", "Objects", kMemManager, 16,
                                                         kLabelledGlobalCreateOnFirstUse, 0);

LevelLoadingState* gLevelLoadingState = nullptr;

void CreateLevelLoadingState(void*)
{
    if (gLevelLoadingState == nullptr)
        gLevelLoadingState = velto::NewWithLabel<LevelLoadingState>(kMemDynamicArray);
}

void DestroyLevelLoadingState(void*)
{
    if (gLevelLoadingState == nullptr)
        return;
    for (SceneLoadRecord* record : gLevelLoadingState->loadedScenes)
        velto::DeleteWithLabel(record, kMemDynamicArray);
    velto::DeleteWithLabel(gLevelLoadingState, kMemDynamicArray);
    // Null makes a second call return early and lets GetLevelLoadingState create a fresh state.
    gLevelLoadingState = nullptr;
}

} // namespace

void AddLevelLoadingStartupEntry()
{
    AddStartupShutdownEntry(&CreateLevelLoadingState, &DestroyLevelLoadingState, 0, nullptr);
}

namespace
{
// Follows the links between game objects, components and transforms. Transforms lead both to
// children and to the parent, so starting at one child collects the whole hierarchy up to its
// root.
void CollectStructuralReferences(Object& obj, std::set<Object*>& objects)
{
    // The set doubles as the visited mark. A component leads back to its game object and a child
    // to its parent, so without this test the recursion would not end.
    if (!objects.insert(&obj).second)
        return;
    if (Velto::GameObject* go = DynamicCastToGameObject(&obj))
    {
        for (const Velto::ComponentPair& pair : go->GetComponentContainer())
        {
            if (pair.component != nullptr)
                CollectStructuralReferences(*pair.component, objects);
        }
        return;
    }
    if (Velto::Component* component = dynamic_instanceid_cast<Velto::Component>(&obj))
    {
        if (Velto::GameObject* go = component->GetGameObjectPtr())
            CollectStructuralReferences(*go, objects);
        if (Transform* transform = dynamic_instanceid_cast<Transform>(component))
        {
            for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                CollectStructuralReferences(transform->GetChild(i), objects);
            if (Transform* father = transform->GetParent())
                CollectStructuralReferences(*father, objects);
        }
    }
}

} // namespace

namespace
{
struct ModuleRowTable
{
    const ModuleRegistrationRow* rows;
    size_t count;
    bool placeholder;
};

ModuleRowTable gModuleRowTables[kMaxModuleRowTables];
int gModuleRowTableCount = 0;

void AddModuleRowTable(const ModuleRegistrationRow* rows, size_t count, bool placeholder)
{
    // Tables are recognized by address, so adding the same one again has no effect, even with
    // another count or kind.
    for (int i = 0; i < gModuleRowTableCount; ++i)
        if (gModuleRowTables[i].rows == rows)
            return;
    VELTO_FAIL_IF(gModuleRowTableCount >= kMaxModuleRowTables, "Too many module row tables.");
    gModuleRowTables[gModuleRowTableCount++] = ModuleRowTable{rows, count, placeholder};
}

// Placeholder tables are passed over, since the question is whether a real module claims the name.
bool HasModuleRow(const char* name)
{
    for (int i = 0; i < gModuleRowTableCount; ++i)
    {
        const ModuleRowTable& table = gModuleRowTables[i];
        if (table.placeholder)
            continue;
        for (size_t r = 0; r < table.count; ++r)
            if (std::strcmp(table.rows[r].name, name) == 0)
                return true;
    }
    return false;
}
} // namespace

void AddModuleRegistrationRows(const ModuleRegistrationRow* rows, size_t count)
{
    AddModuleRowTable(rows, count, false);
}

void AddPlaceholderModuleRows(const ModuleRegistrationRow* rows, size_t count)
{
    AddModuleRowTable(rows, count, true);
}

void RegisterModules(ModuleCallbackLists& lists)
{
    // The first pass registers the real rows, the second the placeholders whose name no real row
    // has. If a real and a placeholder table both list "Physics", just the real row runs,
    // whichever table was added first.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool placeholders = pass == 1;
        for (int i = 0; i < gModuleRowTableCount; ++i)
        {
            const ModuleRowTable& table = gModuleRowTables[i];
            if (table.placeholder != placeholders)
                continue;
            for (size_t r = 0; r < table.count; ++r)
                if (!placeholders || !HasModuleRow(table.rows[r].name))
                    table.rows[r].registerModule(lists);
        }
    }
}

ModuleCallbackLists& GetCallbackLists()
{
    return *gCallbackLists.GetOrCreate();
}

// The order matters: rows fill the lists, startup entries run next, and the one-time callbacks
// follow. didRunOnce is set after the last callback, so it still reads false while they run.
void RegisterModulesOnce(ModuleCallbackLists& lists)
{
    if (lists.didRunOnce)
        return;
    RegisterModules(lists);
    RunStartupEntries();
    for (uint32_t i = 0; i < lists.runOnce.GetCount(); ++i)
    {
        if (auto callback = lists.runOnce.Get(i))
            callback(lists);
    }
    lists.didRunOnce = true;
}

LevelLoadingState& GetLevelLoadingState()
{
    // Covers use before the startup entry has run; that entry later finds the state and leaves it
    // alone.
    if (gLevelLoadingState == nullptr)
        CreateLevelLoadingState(nullptr);
    return *gLevelLoadingState;
}

void PushIntegratingScene(LevelLoadingState& state, SceneLoadRecord* record)
{
    state.integratingScenes.push_back(record);
}

void PopIntegratingScene(LevelLoadingState& state)
{
    if (state.integratingScenes.empty())
        return;
    // The record pushed last is finished first. Setting loaded is what allows ReleaseSceneRecord
    // to act on it.
    state.integratingScenes.back()->loaded = true;
    state.integratingScenes.pop_back();
}

// Announces that the scene is gone and, on request, destroys its root objects first. The record
// itself isn't freed; that is left to the caller. Records still integrating are ignored.
void ReleaseSceneRecord(SceneLoadRecord* record, bool destroyRoots)
{
    if (record == nullptr || !record->loaded)
        return;
    if (destroyRoots)
    {
        for (InstanceID id : record->roots)
        {
            // Roots are held by ID because they may have been destroyed since loading; such an ID
            // gives null and is skipped.
            Transform* root = dynamic_instanceid_cast<Transform>(Object::IDToPointer(id));
            if (root != nullptr && root->GetGameObjectPtr() != nullptr)
                DestroyObjectImmediate(root->GetGameObjectPtr(), false);
        }
        record->roots.clear();
    }
    GetGlobalCallbacks().sceneRecordRemoved.Invoke(record->handle);
}

// Frees the loaded records and moves the others forward in their old order. With A and C loaded
// and B not, the list A, B, C becomes B. The scenes' root objects are not destroyed here.
void ReleaseLoadedSceneRecords(dynamic_array<SceneLoadRecord*>& records)
{
    size_t kept = 0;
    for (size_t i = 0; i < records.size(); ++i)
    {
        SceneLoadRecord* record = records[i];
        if (record->loaded)
        {
            ReleaseSceneRecord(record, false);
            velto::DeleteWithLabel(record, kMemDynamicArray);
        }
        else
        {
            records[kept++] = record;
        }
    }
    records.resize_uninitialized(kept);
}

SceneLoadRecord* FindSceneRecord(LevelLoadingState& state, int handle)
{
    for (SceneLoadRecord* record : state.loadedScenes)
    {
        if (record->handle == handle)
            return record;
    }
    return nullptr;
}

void AddDontDestroyOnLoad(LevelLoadingState& state, Object& obj)
{
    // An ID can outlive its object without dangling. Adding an object twice stores it twice, which
    // does no harm as the results go into a set.
    state.keptObjects.push_back(obj.GetInstanceID());
}

// Replaces the contents of objects and, as a side effect, drops the IDs of objects that no longer
// exist.
void CollectObjectsKeptAcrossLoads(LevelLoadingState& state, std::set<Object*>& objects)
{
    objects.clear();
    // The transfer framework's full walk when it is there, else the structure.
    const ReferencedObjectCollector* collector = Service<const ReferencedObjectCollector>::Get();
    void (*collect)(Object&, std::set<Object*>&) =
        collector != nullptr ? collector->collect : &CollectStructuralReferences;
    dynamic_array<InstanceID>& kept = state.keptObjects;
    for (size_t i = 0; i < kept.size();)
    {
        Object* obj = InstanceIDToObject(kept[i]);
        if (obj == nullptr)
        {
            // The last ID fills the gap and i stays put, so the moved ID is tested next. If 7 is
            // gone, 7, 8, 9 becomes 9, 8.
            kept[i] = kept.back();
            kept.pop_back();
            continue;
        }
        collect(*obj, objects);
        ++i;
    }
}
