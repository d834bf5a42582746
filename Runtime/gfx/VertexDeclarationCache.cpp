/*
 * Finds or creates one declaration per distinct layout and keeps it until Clear, which the
 * destructor also calls; callers only borrow the pointers.
 */
#include "Runtime/gfx/VertexDeclarationCache.h"

#include <cstring>

VertexDeclarationCache::VertexDeclarationCache(void* owner, CreateFunc create, DestroyFunc destroy)
    : m_Owner(owner), m_Create(create), m_Destroy(destroy)
{
}

VertexDeclaration* VertexDeclarationCache::Get(const VertexChannelsLayout& layout)
{
    Key key;
    // The key takes in padding bytes too, so callers should zero a layout before filling it.
    std::memcpy(key.data(), &layout, key.size());
    DeclarationMap::iterator it = m_Declarations.find(key);
    if (it != m_Declarations.end())
        return it->second;
    VertexDeclaration* declaration = m_Create(m_Owner, layout);
    m_Declarations.emplace(key, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    for (const auto& entry : m_Declarations)
        m_Destroy(m_Owner, entry.second);
    m_Declarations.clear();
}
