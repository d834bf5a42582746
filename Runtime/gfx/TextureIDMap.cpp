/*
 * Holds the map behind a pointer that Initialize creates and Cleanup deletes. Register creates it
 * on demand, while Query, Unregister and Count treat a missing map as empty. Nothing here locks,
 * so calls must not overlap.
 */
#include "Runtime/gfx/TextureIDMap.h"

#include <sparsehash/dense_hash_map>

namespace
{
typedef google::dense_hash_map<TextureID, NativeTexturePtr> NativeTextureMap;

// Open addressing with keys no texture gets.
constexpr TextureID kEmptyKey = static_cast<TextureID>(-1);
constexpr TextureID kDeletedKey = static_cast<TextureID>(-2);

NativeTextureMap* gMap = nullptr;

NativeTextureMap& Map()
{
    if (gMap == nullptr)
        TextureIDMap::Initialize();
    return *gMap;
}
} // namespace

namespace TextureIDMap
{
void Initialize()
{
    if (gMap != nullptr)
        return;
    gMap = new NativeTextureMap(32);
    // dense_hash_map needs its empty key before the first insert and its deleted key before the
    // first erase.
    gMap->set_empty_key(kEmptyKey);
    gMap->set_deleted_key(kDeletedKey);
    gMap->set_resizing_parameters(0.2f, 0.5f);
}

void Cleanup()
{
    delete gMap;
    gMap = nullptr;
}

void Register(TextureID texture, NativeTexturePtr native)
{
    // The map uses these two keys as slot markers and cannot store them, so such IDs are dropped.
    if (texture == kEmptyKey || texture == kDeletedKey)
        return;
    Map()[texture] = native;
}

void Unregister(TextureID texture)
{
    if (gMap != nullptr && texture != kEmptyKey && texture != kDeletedKey)
        gMap->erase(texture);
}

NativeTexturePtr Query(TextureID texture)
{
    if (gMap == nullptr || texture == kEmptyKey || texture == kDeletedKey)
        return 0;
    NativeTextureMap::const_iterator it = gMap->find(texture);
    return it == gMap->end() ? 0 : it->second;
}

size_t Count()
{
    return gMap != nullptr ? gMap->size() : 0;
}
} // namespace TextureIDMap
