#pragma once
// The assets scripts load by path: lower-case paths to objects, and for each
// asset the objects that must load with it. Global manager slot 12.
#include "core/memory/EngineString.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/PPtr.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;
    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(ResourceManager, GlobalGameManager, kClassResourceManager, "ResourceManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    typedef std::pair<EngineString, PPtr<Object>> Entry;
    typedef std::vector<Entry> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~ResourceManager() override;

    bool ShouldSkipReferenceScan() const override { return true; }

    // Entries of the ASCII-lower-cased path, in stored order.
    Range GetPathRange(const std::string& path) const;
    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }
    // Loads the asset's recorded dependencies: scripts first, then the rest.
    void PreloadDependencies(InstanceID id);
    // The asset of an entry, its dependencies loaded first: reading it
    // resolves its references to them, and none may load while it is read.
    Object* LoadWithDependencies(const PPtr<Object>& entry);

    // Adds an entry keeping the path order (equal paths keep insertion order).
    void AddResource(const EngineString& path, PPtr<Object> object);
    void AddDependency(const ResourceManager_Dependency& dependency);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(1);
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_DependentAssets, "m_DependentAssets");
        if (transfer.IsReading())
            SortAfterRead();
    }

private:
    enum VisitMode
    {
        kScriptsOnly,
        kAll
    };
    void Visit(InstanceID id, VisitMode mode, std::set<InstanceID>& visited);
    void SortAfterRead();

    Container m_Container;
    std::vector<ResourceManager_Dependency> m_DependentAssets;
};

ResourceManager* GetResourceManagerPtr();
ResourceManager& GetResourceManager();
// Prefix match on path components, ASCII case-insensitive.
bool IsPathOrSubPath(const std::string& prefix, const std::string& path);
