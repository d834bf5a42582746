#pragma once
// The project's shaders by the name their text gives them: script lookups,
// the engine's lookups of built-in shaders and the builder's Fallback,
// Dependency and UsePass names. Global manager in slot 4.
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/serialize/StoredMap.h"
#include "Runtime/objects/serialize/TransferFlags.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Shader;

// One stored (shader, name) pair.
struct ShaderNameEntry
{
    PPtr<Shader> first;
    std::string second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
        transfer.Align();
    }
};

// The stored name table: its one field is the (shader, name) map.
struct ShaderNameTable
{
    serialize_detail::StoredMap<ShaderNameEntry> m_ObjectToName;
    static const char* GetTypeString() { return "NameToObjectMap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    }
};

class ScriptMapper : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(ScriptMapper, GlobalGameManager, kClassScriptMapper, "ScriptMapper", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~ScriptMapper() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    Shader* FindShader(const std::string& name) const;
    static Shader* FindShaderForDependency(const std::string& name, std::vector<PPtr<Shader>>* dependencies,
                                           bool baked);
    // Adds (or renames) a shader; the name index follows.
    void AddShader(Shader* shader, const std::string& name);
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    const std::map<InstanceID, std::string>& GetObjectToName() const { return m_ObjectToName; }

private:
    void RebuildNameIndex();
    Shader* FindExact(const std::string& name) const;

    bool m_PreloadShaders = false;
    std::map<InstanceID, std::string> m_ObjectToName;
    std::multimap<std::string, InstanceID> m_NameIndex;
};

ScriptMapper* GetScriptMapper();
// The rename table's new name for an old built-in name; null when none.
const char* FindRenamedBuiltinShader(const std::string& name);

template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    const bool skipShaders = (transfer.GetFlags() & kDontCreateMonoBehaviourScriptWrapper) != 0 && !m_PreloadShaders;
    if (!skipShaders)
    {
        ShaderNameTable table;
        serialize_detail::StoredMap<ShaderNameEntry>& entries = table.m_ObjectToName;
        if (!transfer.IsReading())
            for (const auto& e : m_ObjectToName)
                entries.push_back(ShaderNameEntry{PPtr<Shader>::FromInstanceID(e.first), e.second});
        transfer.Transfer(table, "m_Shaders");
        if (transfer.IsReading() || !transfer.IsWriting())
        {
            // Reads fill the map (the first of a duplicated shader wins);
            // reference visits may have changed the references.
            m_ObjectToName.clear();
            for (const ShaderNameEntry& e : entries)
                m_ObjectToName.emplace(e.first.GetInstanceID(), e.second);
            RebuildNameIndex();
        }
    }
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
    transfer.Align();
}
