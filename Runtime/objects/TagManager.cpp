/*
 * Maps names to numbers and back for tags and layers, and keeps the sorting layers in drawing-list
 * order with the index of the default one. Reset clears everything and registers the built-in
 * names; a read starts from that state, then applies the stored tags and layers, and finishes with
 * the sorting layers. Registration uses emplace, so the first entry for a name or number stays in
 * the maps. Lookups do not change this state and answer unknown names or numbers with -1, 0 or an
 * empty string.
 */
#include "Runtime/objects/TagManager.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"

#include <cstdio>

namespace
{
// Lookups return references, so a miss needs a string that outlives the call.
const EngineString& EmptyName()
{
    // A process-wide constant, destroyed at exit.
    static const EngineString empty;
    return empty;
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(TagManager)

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_DefaultSortingLayerIndex(0)
{
}

TagManager::~TagManager()
{
    m_StringToTag.clear();
    m_TagToString.clear();
    m_StringToLayer.clear();
    for (EngineString& name : m_LayerNames)
        name.clear();
}

void TagManager::Reset()
{
    Super::Reset();
    // The tables must be empty before the built-in names are registered, because emplace would
    // keep old entries and log duplicates.
    m_StringToTag.clear();
    m_TagToString.clear();
    m_StringToLayer.clear();
    for (EngineString& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    // Set explicitly, since a new SortingLayerEntry starts with unique ID 1 and the default layer
    // is recognised by 0.
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayerIndex = 0;

    RegisterDefaultTag(0, "Untagged");
    RegisterDefaultTag(1, "Respawn");
    RegisterDefaultTag(2, "Finish");
    RegisterDefaultTag(3, "EditorOnly");
    RegisterDefaultTag(5, "MainCamera");
    RegisterDefaultTag(7, "GameController");
    RegisterDefaultTag(6, "Player");

    RegisterDefaultLayer(0, "Default");
    RegisterDefaultLayer(1, "TransparentFX");
    RegisterDefaultLayer(2, "Ignore Raycast");
    RegisterDefaultLayer(4, "Water");
    RegisterDefaultLayer(5, "UI");
}

// The two directions are filled independently. If a user tag 20000 is also called "Player", the
// name still finds tag 6, while number 20000 gives "Player".
void TagManager::RegisterDefaultTag(int tag, std::string_view name)
{
    const EngineString key(name);
    if (!m_StringToTag.emplace(key, tag).second && !name.empty())
        VELTO_LOG_ENTRY("Default GameObject Tag: " + key + " already registered", kLogModeMessage, GetInstanceID());
    if (!m_TagToString.emplace(tag, key).second)
        VELTO_LOG_ENTRY("Default GameObject Tag for name: " + key + " already registered", kLogModeMessage,
                        GetInstanceID());
}

void TagManager::RegisterDefaultLayer(int layer, std::string_view name)
{
    const EngineString key(name);
    // Unnamed layers all share the empty key, so a repeated empty name is not reported.
    if (!m_StringToLayer.emplace(key, layer).second && !name.empty())
        VELTO_LOG_ENTRY("Default GameObject BitMask: " + key + " already registered", kLogModeMessage, GetInstanceID());
    if (layer < 0 || layer >= kLayerCount)
        return;
    VELTO_FAIL_IF_MODE(!m_LayerNames[layer].empty(),
                       "Default GameObject BitMask for name: " + key + " already registered", kLogModeMessage,
                       GetInstanceID());
    m_LayerNames[layer] = key;
}

int TagManager::StringToTag(std::string_view name) const
{
    // The map's comparator takes only EngineString, so the view is copied into a key first.
    auto it = m_StringToTag.find(EngineString(name));
    return it == m_StringToTag.end() ? -1 : it->second;
}

// The reference points into the map and stays valid until Reset clears it.
const EngineString& TagManager::TagToString(int tag) const
{
    auto it = m_TagToString.find(tag);
    return it == m_TagToString.end() ? EmptyName() : it->second;
}

int TagManager::StringToLayer(std::string_view name) const
{
    auto it = m_StringToLayer.find(EngineString(name));
    return it == m_StringToLayer.end() ? -1 : it->second;
}

const EngineString& TagManager::LayerToString(int layer) const
{
    VELTO_FAIL_IF_V(layer < 0 || layer >= kLayerCount, "Layer index out of bounds", EmptyName());
    return m_LayerNames[layer];
}

// The result 0 is also the default layer's ID, so a caller cannot tell an unknown name from the
// default layer. With duplicate names the first entry wins.
uint32_t TagManager::GetSortingLayerUniqueIDFromName(std::string_view name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.name == name)
            return entry.uniqueID;
    }
    return 0;
}

int TagManager::GetSortingLayerValueFromUniqueID(int uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        // The value is the signed distance from the default layer. For the IDs 7, 0, 9 the default
        // index is 1, so ID 7 gives -1 and ID 9 gives 1. An unknown ID falls back to the default
        // layer's 0.
        if (m_SortingLayers[i].uniqueID == static_cast<uint32_t>(uniqueID))
            return static_cast<int>(i) - m_DefaultSortingLayerIndex;
    }
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(int uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == static_cast<uint32_t>(uniqueID))
            return true;
    }
    return false;
}

// Numbers follow the list order, and empty names use none up: "A", "", "B" become 20000 and 20001.
void TagManager::ApplyReadTags(const std::vector<EngineString>& tags)
{
    int next = kFirstUserTag;
    for (const EngineString& name : tags)
    {
        if (name.empty())
            continue;
        RegisterDefaultTag(next++, name);
    }
}

void TagManager::ApplyReadLayers(const std::vector<EngineString>& layers)
{
    // Starts at layer 8, so stored names for the built-in layers are ignored. A shorter list
    // leaves the remaining layers unnamed, and entries past 31 are dropped.
    for (size_t i = kFirstUserLayer; i < layers.size() && i < static_cast<size_t>(kLayerCount); ++i)
        RegisterDefaultLayer(static_cast<int>(i), layers[i]);
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == 0)
            return;
    }
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    // Inserting at the front moves the other layers up by one, so the default index has to be
    // found again afterwards.
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
}

// Must run after the sorting layer list is replaced, since layer values are measured from the
// index found here.
void TagManager::FinishReadSortingLayers()
{
    EnsureDefaultSortingLayer();
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerIndex = static_cast<int>(i);
            break;
        }
    }
}

std::vector<EngineString> TagManager::GetUserTagsForWrite() const
{
    std::vector<EngineString> tags;
    // The map is ordered by number, so tags are written in ascending order. Numbers themselves are
    // not stored: 20000 and 20002 would be read back as 20000 and 20001.
    for (auto it = m_TagToString.lower_bound(kFirstUserTag); it != m_TagToString.end() && it->first <= kLastUserTag;
         ++it)
        tags.push_back(it->second);
    return tags;
}

EngineString TagManager::GetVersion1LayerFieldName(int layer)
{
    char buffer[64];
    // Layer 7 gives "Builtin Layer 7" and layer 8 gives "User Layer 8"; the text must match the
    // old data's field names exactly.
    if (layer < kFirstUserLayer)
        std::snprintf(buffer, sizeof(buffer), "Builtin Layer %d", layer);
    else
        std::snprintf(buffer, sizeof(buffer), "User Layer %d", layer);
    return EngineString(buffer);
}

TagManager* GetTagManagerPtr()
{
    return dynamic_instanceid_cast<TagManager>(GetGlobalManagerPointer(kTagManagerSlot));
}

// For callers that know the manager exists; others take GetTagManagerPtr and test it for null.
TagManager& GetTagManager()
{
    return *GetTagManagerPtr();
}
