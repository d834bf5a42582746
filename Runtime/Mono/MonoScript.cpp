/*
 * Ties a script asset, which stores names, to the managed class they name and to that class's
 * shared record. Loading looks the class up by name while SetClass is handed it, and both end in
 * RebuildCache, which swaps the held record. The class and script type are read through that
 * record, and its reference is given back on destruction. The finders walk the manager's set of
 * script IDs, or the live script objects when there is no manager.
 */
#include "Runtime/Mono/MonoScript.h"

#include <cstring>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "core/files/PathNameUtility.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/ObjectDefines.h"

VELTO_IMPLEMENT_OBJECT_CLASS(TextAsset)
VELTO_IMPLEMENT_OBJECT_CLASS(MonoScript)

namespace
{
// The ScriptTypeState values are zero or negative, so 1 cannot be mistaken for a recorded state.
constexpr int kNoRecordedState = 1;
}

TextAsset::~TextAsset() {}

MonoScript::MonoScript(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_ScriptCache(nullptr), m_IsEditorScript(false),
      m_RecordedState(kNoRecordedState)
{
}

MonoScript::~MonoScript()
{
    MonoScriptCache::Release(m_ScriptCache);
}

void MonoScript::OnBeforeDestroy()
{
    // The member is cleared before the release, so the destructor's own release later sees null
    // and does not drop the same reference twice.
    MonoScriptCache* record = m_ScriptCache;
    m_ScriptCache = nullptr;
    MonoScriptCache::Release(record);
    TextAsset::OnBeforeDestroy();
}

void MonoScript::PostLoad(int mode)
{
    TextAsset::PostLoad(mode);
    // Scripts read from a file resolved their class on the loading thread.
    if ((mode & 2) == 0)
        Rebuild();
}

void MonoScript::PostLoadOnLoadingThread()
{
    Rebuild();
}

void MonoScript::Init(const EngineString& scriptText, const EngineString& className, const EngineString& nameSpace,
                      const EngineString& assemblyName, bool isEditorScript)
{
    SetScript(scriptText);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    // The manager keeps a set of instance IDs, so calling Init again does not list the script
    // twice.
    AddScriptToManager(*this);
}

void MonoScript::InitFromClass(ScriptingClassPtr klass)
{
    const char* image = ScriptingClassGetImageName(klass);
    EngineString assembly(image);
    // Image names already carry their extension.
    if (assembly.size() < 4 || assembly.compare(assembly.size() - 4, 4, ".dll") != 0)
        assembly = AddFileExtension(image, "dll");
    Init(EngineString(), EngineString(ScriptingClassGetName(klass)), EngineString(ScriptingClassGetNamespace(klass)),
         assembly, false);
}

void MonoScript::Rebuild()
{
    const EngineString name = GetDefinedName();
    // A failed lookup passes null on, and null gets a shared record too, so afterwards the script
    // holds a record whose type says that the class was not found.
    RebuildCache(FindScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), name.c_str()));
}

void MonoScript::RebuildCache(ScriptingClassPtr klass)
{
    MonoScriptCache* previous = m_ScriptCache;
    // The new record is acquired before the old one is released. When both are the same record,
    // its count never drops far enough for it to be freed and built again.
    m_ScriptCache = AcquireMonoScriptCache(klass, this);
    MonoScriptCache::Release(previous);
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache ? m_ScriptCache->klass : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache ? m_ScriptCache->scriptType : kScriptTypeBuilding;
}

int MonoScript::GetScriptTypeState() const
{
    if (m_RecordedState != kNoRecordedState)
        return m_RecordedState;
    switch (GetScriptType())
    {
        case kScriptTypeMonoBehaviourDerived:
            return kScriptTypeValid;
        // A scriptable object class is a usable script, but not for a component, which is what
        // this state is about.
        case kScriptTypeScriptableObjectDerived:
        case kScriptTypeNotInitialized:
            return kScriptTypeNotBehaviourState;
        case kScriptTypeClassIsAbstract:
            return kScriptTypeAbstract;
        case kScriptTypeClassIsGeneric:
            return kScriptTypeGeneric;
        // Covers a class that was not found and a script that holds no record yet.
        default:
            return kScriptTypeNoClassInfo;
    }
}

void MonoScript::SetClass(ScriptingClassPtr klass)
{
    m_ClassName = ScriptingClassGetName(klass);
    m_Namespace = ScriptingClassGetNamespace(klass);
    m_AssemblyName = ScriptingClassGetImageName(klass);
    AddScriptToManager(*this);
    // The class is already known, so it goes straight to the cache without a lookup by name.
    RebuildCache(klass);
}

EngineString MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

MonoScript* CastToMonoScript(Object* object)
{
    // The exact class ID is compared, which is what makes the static_cast valid.
    return object != nullptr && object->GetClassID() == kClassMonoScript ? static_cast<MonoScript*>(object) : nullptr;
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    MonoScript* script = NewObject<MonoScript>();
    if (script == nullptr)
        return nullptr;
    script->Reset();
    script->InitFromClass(klass);
    script->SetName(ScriptingClassGetName(klass));
    // Comes after InitFromClass because resolving the class reads the names set there.
    script->PostLoad(kPostLoadCreatedByCode);
    return script;
}

void AddScriptToManager(MonoScript& script)
{
    // Without a manager nothing is recorded; FindScript then searches the live objects instead.
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->GetScripts().insert(script.GetInstanceID());
}

namespace
{
// Returns the first script that satisfies match, in ascending instance ID order when there is a
// manager. A search can also shrink the manager's set, as it drops IDs that no longer lead to a
// script.
template <class Match> MonoScript* FindScript(Match match)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
    {
        // Without a scripting manager the live script assets are all there is.
        std::vector<Object*> scripts;
        FindAllObjectsDerivedFrom(kClassMonoScript, scripts, true);
        for (Object* object : scripts)
            if (match(*static_cast<MonoScript*>(object)))
                return static_cast<MonoScript*>(object);
        return nullptr;
    }
    std::set<InstanceID>& ids = manager->GetScripts();
    for (auto it = ids.begin(); it != ids.end();)
    {
        MonoScript* script = CastToMonoScript(InstanceIDToObject(*it));
        if (script == nullptr)
        {
            // erase returns the next position, so the loop continues without the increment at its
            // end.
            it = ids.erase(it);
            continue;
        }
        if (match(*script))
            return script;
        ++it;
    }
    return nullptr;
}
} // namespace

MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass)
{
    // Scripts with no resolved class report null from GetClass, so a null argument would match the
    // first of them.
    if (klass == nullptr)
        return nullptr;
    return FindScript([klass](const MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* FindMonoScriptByClassName(const char* className)
{
    if (className == nullptr)
        return nullptr;
    // The namespace is not compared, so of two scripts with the same class name the first one
    // reached is returned.
    return FindScript([className](const MonoScript& script) { return script.GetDefinedName() == className; });
}
