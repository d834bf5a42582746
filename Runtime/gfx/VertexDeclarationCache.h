#pragma once
// Per-device map from a vertex channel layout (compared as bytes) to the back
// end's vertex declaration: a miss asks the owner to create one, clearing
// asks it to destroy each.
#include "core/memory/EngineString.h"
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <array>
#include <cstddef>
#include <map>

class VertexDeclarationCache
{
public:
    typedef VertexDeclaration* (*CreateFunc)(void* owner, const VertexChannelsLayout& layout);
    typedef void (*DestroyFunc)(void* owner, VertexDeclaration* declaration);

    VertexDeclarationCache(void* owner, CreateFunc create, DestroyFunc destroy);
    ~VertexDeclarationCache() { Clear(); }
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    VertexDeclaration* Get(const VertexChannelsLayout& layout);
    void Clear();
    size_t Size() const { return m_Declarations.size(); }

private:
    typedef std::array<uint8_t, sizeof(VertexChannelsLayout)> Key;
    typedef std::map<Key, VertexDeclaration*, std::less<Key>,
                     LabelledAllocator<std::pair<const Key, VertexDeclaration*>, kMemLabelVertexData>>
        DeclarationMap;

    void* m_Owner;
    CreateFunc m_Create;
    DestroyFunc m_Destroy;
    DeclarationMap m_Declarations;
};
