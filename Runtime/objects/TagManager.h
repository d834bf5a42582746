#pragma once
// Names for the three small number spaces of the project: tags (16-bit, the
// project's own from 20000 up), the 32 layers, and the ordered sorting layers
// with unique IDs ("Default", unique ID 0, always present).
#include "core/memory/EngineString.h"
#include "Runtime/objects/GameManager.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

struct SortingLayerEntry
{
    EngineString name;
    uint32_t uniqueID = 1;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

enum : int
{
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kLayerCount = 32,
    kFirstUserLayer = 8,
};

class TagManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(TagManager, GlobalGameManager, kClassTagManager, "TagManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    TagManager(MemoryLabel label, ObjectCreationMode mode);
    ~TagManager() override;

    void Reset() override;
    bool ShouldSkipReferenceScan() const override { return true; }

    // Version 2: "tags", "layers" (all 32), "m_SortingLayers". Version 1
    // data holds "Builtin Layer %d" / "User Layer %d" fields instead of
    // "layers". Reading always starts from Reset and renumbers user tags.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        if (transfer.IsReading())
        {
            Reset();
            std::vector<EngineString> tags;
            if (transfer.Transfer(tags, "tags", 0x800))
                ApplyReadTags(tags);
            if (transfer.IsVersionOlderThan(2))
            {
                for (int i = 0; i < kLayerCount; ++i)
                {
                    EngineString name = m_LayerNames[i];
                    if (transfer.Transfer(name, GetVersion1LayerFieldName(i).c_str()) && i >= kFirstUserLayer)
                        RegisterDefaultLayer(i, name);
                }
            }
            else
            {
                std::vector<EngineString> layers(m_LayerNames, m_LayerNames + kLayerCount);
                if (transfer.Transfer(layers, "layers", 0x800))
                    ApplyReadLayers(layers);
            }
            transfer.Transfer(m_SortingLayers, "m_SortingLayers");
            FinishReadSortingLayers();
        }
        else
        {
            std::vector<EngineString> tags = GetUserTagsForWrite();
            transfer.Transfer(tags, "tags", 0x800);
            std::vector<EngineString> layers(m_LayerNames, m_LayerNames + kLayerCount);
            transfer.Transfer(layers, "layers", 0x800);
            transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        }
    }

    // -1 when the name is not registered.
    int StringToTag(std::string_view name) const;
    // The empty string when the number is not registered.
    const EngineString& TagToString(int tag) const;
    int StringToLayer(std::string_view name) const;
    // Logs "Layer index out of bounds" outside 0 to 31.
    const EngineString& LayerToString(int layer) const;

    uint32_t GetSortingLayerUniqueIDFromName(std::string_view name) const;
    int GetSortingLayerValueFromUniqueID(int uniqueID) const;
    bool IsSortingLayerUniqueIDValid(int uniqueID) const;
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    void RegisterDefaultTag(int tag, std::string_view name);
    void RegisterDefaultLayer(int layer, std::string_view name);

    // The steps of reading, shared by every reading transfer kind.
    void ApplyReadTags(const std::vector<EngineString>& tags);
    void ApplyReadLayers(const std::vector<EngineString>& layers);
    void SetSortingLayers(const std::vector<SortingLayerEntry>& layers) { m_SortingLayers = layers; }
    void FinishReadSortingLayers();
    std::vector<EngineString> GetUserTagsForWrite() const;
    static EngineString GetVersion1LayerFieldName(int layer);

private:
    void EnsureDefaultSortingLayer();

    template <class K, class V>
    using ResourceMap = std::map<K, V, std::less<K>, LabelledAllocator<std::pair<const K, V>, kMemLabelResource>>;

    ResourceMap<EngineString, int> m_StringToTag;
    ResourceMap<int, EngineString> m_TagToString;
    ResourceMap<EngineString, int> m_StringToLayer;
    EngineString m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerIndex;
};

TagManager& GetTagManager();
TagManager* GetTagManagerPtr();
