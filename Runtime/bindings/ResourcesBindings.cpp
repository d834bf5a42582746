// VeltoEngine.Resources and VeltoEngine.TextAsset: the native side of their
// internal calls, registered in this order.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/player/UnusedAssets.h"

#include <string>
#include <vector>

namespace
{
std::string LowerPath(ICallString path)
{
    return path.IsNull() ? std::string() : std::string(ToLower(std::string_view(path.ToUTF8().c_str())).c_str());
}

// The entry path lies at or below the searched folder: the empty folder holds
// everything; otherwise equal, or the folder followed by '/' (ASCII letters
// compared without case; both are lower case here).
bool PathStartsWithDirectory(const std::string& entry, const std::string& folder)
{
    if (folder.empty())
        return true;
    if (entry.compare(0, folder.size(), folder) != 0)
        return false;
    return entry.size() == folder.size() || folder.back() == '/' || entry[folder.size()] == '/';
}

// The object itself when its wrapper is of the requested class; a game
// object's first component of that class; otherwise null.
ScriptingObjectPtr MatchRequested(Object& object, ScriptingClassPtr requested, ScriptingObjectPtr systemType)
{
    ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(&object);
    if (wrapper != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), requested))
        return wrapper;
    if (Velto::GameObject* go = dynamic_instanceid_cast<Velto::GameObject>(&object))
    {
        ComponentQuery query;
        query.gameObject = go;
        query.systemType = systemType;
        query.single = true;
        query.includeInactive = true;
        query.typedResult = true;
        return FindScriptingComponents(query);
    }
    return nullptr;
}

Object* LoadEntry(ResourceManager& manager, const PPtr<Object>& entry)
{
    return manager.LoadWithDependencies(entry);
}

ScriptingObjectPtr Resources_CUSTOM_Load(ICallString path, ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
        RaiseNullException("(null)");
    ScriptingClassPtr requested = ScriptingClassFromSystemType(systemType);
    ResourceManager* manager = GetResourceManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const ResourceManager::Range range = manager->GetPathRange(LowerPath(path));
    for (auto it = range.first; it != range.second; ++it)
    {
        Object* object = LoadEntry(*manager, it->second);
        if (object == nullptr)
            continue;
        if (ScriptingObjectPtr found = MatchRequested(*object, requested, systemType))
            return found;
    }
    return nullptr;
}

ScriptingArrayPtr Resources_CUSTOM_LoadAll(ICallString path, ScriptingObjectPtr systemType)
{
    if (path.IsNull())
        RaiseArgumentException("Input path is null.");
    if (systemType == nullptr)
        RaiseNullException("(null)");
    ScriptingClassPtr requested = ScriptingClassFromSystemType(systemType);
    std::vector<InstanceID> found;
    if (ResourceManager* manager = GetResourceManagerPtr())
    {
        const std::string folder = LowerPath(path);
        const ResourceManager::Range all = manager->GetAll();
        for (auto it = all.first; it != all.second; ++it)
        {
            if (!PathStartsWithDirectory(std::string(it->first.c_str()), folder))
                continue;
            Object* object = LoadEntry(*manager, it->second);
            if (object == nullptr)
                continue;
            if (ScriptingObjectPtr match = MatchRequested(*object, requested, systemType))
                found.push_back(GetInstanceIDOfScriptingObject(match));
        }
    }
    return CreateScriptingArrayOfInstanceIDs(kClassObject, found.data(), int(found.size()));
}

ScriptingObjectPtr Resources_CUSTOM_UnloadUnusedAssets()
{
    AsyncOperation* operation = CreateUnloadUnusedAssetsOperation(true);
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingObjectPtr wrapper =
        common && common->asyncOperation ? NewScriptingObject(common->asyncOperation) : nullptr;
    if (wrapper == nullptr)
    {
        // Nobody could release the operation: it runs on without a handle.
        operation->Release();
        return nullptr;
    }
    // The managed object takes over the operation's first reference.
    SetNativePtrOfScriptingObject(wrapper, operation);
    return wrapper;
}

ScriptingStringPtr TextAsset_Get_Custom_PropText(ScriptingObjectPtr self)
{
    // The text ends at the first zero byte.
    return NewScriptingString(ResolveSelf<TextAsset>(self)->GetScript().c_str());
}
} // namespace

void RegisterResourcesBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Resources::Load", &Resources_CUSTOM_Load},
        {"VeltoEngine.Resources::LoadAll", &Resources_CUSTOM_LoadAll},
        {"VeltoEngine.Resources::UnloadUnusedAssets", &Resources_CUSTOM_UnloadUnusedAssets},
        {"VeltoEngine.TextAsset::get_text", &TextAsset_Get_Custom_PropText},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
