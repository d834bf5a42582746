#pragma once
// The table of the engine's own assets in "Library/velto default resources":
// (name, class ID) -> local ID in that file -> instance ID. Objects load from
// the file on first request.
#include "core/memory/EngineString.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <string>
#include <vector>

class Object;

struct BuiltinResourceEntry
{
    const char* name;
    ClassID classID;
    int64_t localID;
    InstanceID instanceID;
};

class BuiltinResourceManager
{
public:
    static const char* const kResourcePath;

    void InitializeResources();
    // Null (with an error) when the entry is missing, does not load or is of
    // another class; null without a message while the table is not filled.
    Object* GetResource(ClassID classID, const std::string& name);
    InstanceID GetResourceInstanceID(ClassID classID, const std::string& name) const;
    void DestroyAllResources();

    // Binds (name, class) to an object already in memory, replacing an entry
    // of the same key. The name must outlive the table.
    void RegisterResource(ClassID classID, const char* name, InstanceID id);
    bool AreAllResourcesAccessible() const { return m_AllResourcesAccessible; }
    const std::vector<BuiltinResourceEntry>& GetEntries() const { return m_Resources; }

private:
    void RegisterResource(int64_t localID, const char* name, ClassID classID);
    void Sort();

    std::vector<BuiltinResourceEntry> m_Resources;
    EngineString m_Path;
    bool m_AllResourcesAccessible = false;
};

BuiltinResourceManager& GetBuiltinResourceManager();

// One row of the fixed table the resources file is built against.
struct BuiltinResourceRow
{
    int64_t localID;
    const char* name;
    ClassID classID;
};
const BuiltinResourceRow* GetBuiltinResourceRows(size_t& count);
