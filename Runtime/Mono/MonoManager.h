#pragma once
// The scripting manager (global manager slot 5): the build's script assets,
// the managed assemblies, the table of common managed classes, and the map
// between native class IDs and the managed classes that wrap them.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstdint>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

class MonoScript;
class PPtrVisitTransfer;
class TypeTreeBuildTransfer;
struct MonoScriptCache;

class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }

    // No bounds check beyond the table: class IDs come from the class registry.
    ScriptingClassPtr GetClassForClassID(ClassID classID) const
    {
        return static_cast<size_t>(classID) < m_ClassArray.size() ? m_ClassArray[static_cast<size_t>(classID)]
                                                                  : nullptr;
    }
    // Maps one class directly (the table grows as needed); also enters it in
    // the class-to-ID list.
    void SetClassForClassID(ClassID classID, ScriptingClassPtr klass);
    // -1 for classes that wrap no native class.
    int GetClassIDForClass(ScriptingClassPtr klass) const;
    virtual void RebuildClassIDMap();
    virtual int GetLastSlot() const { return 0; }

    // Registry of per-class records (shared with every thread that resolves scripts).
    MonoScriptCache* FindScriptCache(uint32_t keyHash, ScriptingClassPtr klass) const;
    void RegisterScriptCache(MonoScriptCache* cache);
    void ReleaseScriptCache(MonoScriptCache* cache);

    // Instance IDs of the build's script assets, ascending.
    std::set<InstanceID>& GetScripts() { return m_Scripts; }
    const std::set<InstanceID>& GetScripts() const { return m_Scripts; }

protected:
    std::set<InstanceID> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    std::vector<ScriptingClassPtr> m_ClassArray;
    std::vector<std::pair<ScriptingClassPtr, int32_t>> m_ClassToID; // sorted by class
    bool m_InstalledLogHook = false;
};

class MonoManager : public ScriptingManager
{
    VELTO_OBJECT_CLASS(MonoManager, ScriptingManager, kClassMonoManager, "MonoManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    MonoManager(MemoryLabel label, ObjectCreationMode mode);
    ~MonoManager() override;

    // The load step: assemblies, the common classes, the class-ID map and
    // the stack-trace log hook.
    void PostLoad(int mode) override;
    void LoadAssemblies();

    std::vector<EngineString>& GetAssemblyNames() { return m_AssemblyNames; }
    ScriptingImagePtr GetImage(int index) const
    {
        return static_cast<size_t>(index) < m_Images.size() ? m_Images[static_cast<size_t>(index)] : nullptr;
    }
    int GetImageIndex(ScriptingImagePtr image) const;
    const std::vector<ScriptingImagePtr>& GetImages() const { return m_Images; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    std::vector<EngineString> m_AssemblyNames;
    std::vector<ScriptingImagePtr> m_Images;
};

// The manager of slot 5 (the same object under both names), or null.
MonoManager* GetMonoManagerPtr();
// Changes whenever a managed-class-to-class-ID map changes or a scripting
// manager comes or goes: caches of class IDs by managed class compare it.
uint32_t GetScriptingClassIDMapGeneration();
MonoManager& GetMonoManager();
inline ScriptingManager& GetScriptingManager()
{
    return GetMonoManager();
}
ScriptingClassPtr GetScriptingClassForClassID(ClassID classID);
// The engine's managed class named like the registered native class (null
// when there is none): looked up in the current lookup tables' images, so it
// needs no manager's class-ID map.
ScriptingClassPtr FindDirectClassForClassID(ClassID classID);

template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The set travels as its ascending list of script references; reading
    // replaces the set.
    std::vector<PPtr<MonoScript>> scripts;
    if constexpr (!TransferFunction::IsReading())
        for (InstanceID id : m_Scripts)
            scripts.push_back(PPtr<MonoScript>::FromInstanceID(id));
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        // Described as what it is, a set; stored like any array.
        PPtr<MonoScript> element;
        transfer.BeginNode("m_Scripts", "set", &m_Scripts, 0);
        transfer.BeginArray("Array", "Array", nullptr, 0);
        transfer.Transfer(element, "data");
        transfer.EndArray();
        transfer.EndNode();
    }
    else
        transfer.Transfer(scripts, "m_Scripts");
    // A visit may have rewritten the references.
    if constexpr (TransferFunction::IsReading() || std::is_same_v<TransferFunction, PPtrVisitTransfer>)
    {
        m_Scripts.clear();
        for (const PPtr<MonoScript>& script : scripts)
            m_Scripts.insert(script.GetInstanceID());
    }
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}
