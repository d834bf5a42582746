// Atlased systems and their output textures: the kit writes each system's
// output into the CPU pixels of textures shared by the systems of one
// atlas; the main thread uploads what changed once per frame and releases
// atlases no system uses.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/log/Assert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/Texture2D.h"

#include <cstring>
#include <new>

namespace
{
constexpr int kGIHideFlags = 61;

// Atlases hold instance IDs instead of pointers, so a texture destroyed elsewhere resolves to null
// here rather than dangling. An ID that now names another type of object gives null too.
Texture2D* ResolveTexture(InstanceID id)
{
    if (id == 0)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}
} // namespace

// A run-time texture of that size and format, its pixels private and zeroed;
// lightmap format 2 marks RGBM-encoded lighting.
Texture2D* CreateGITexture(int width, int height, int format, int lightmapFormat, const char* name)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, format, 0, 1, 1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetHideFlags(kGIHideFlags);
    texture->SetName(name);
    texture->SetUsageMode(lightmapFormat);
    texture->UnshareTextureData();
    ImageReference image;
    // Clears 4 bytes per texel, so the format passed in must be that size; both callers in the
    // atlas code use RGBA32. Rows are cleared one by one through their own pointers, which makes
    // no assumption about the row stride.
    if (texture->GetWritableImage(image))
        for (int y = 0; y < image.GetHeight(); ++y)
            std::memset(image.GetRowPtr(y), 0, size_t(image.GetWidth()) * 4);
    texture->Apply(false, false);
    return texture;
}

// Refuses while any system output is still counted, because the kit may be writing into these
// pixels. The IDs are zeroed, so releasing twice does no harm.
void AtlasTextures::Release()
{
    VELTO_FAIL_IF(userCount.load() > 0, "Attempting to release atlas texture that is in use. Cannot release texture.");
    for (InstanceID& id : textures)
    {
        if (Texture2D* texture = ResolveTexture(id))
            DeleteObject(texture);
        id = 0;
    }
}

Enlighten::CpuSystem* CreateAtlasedSystem()
{
    // The kit releases its systems through its own allocator.
    void* block = GEO_ALIGNED_MALLOC(sizeof(AtlasedSystem), alignof(AtlasedSystem), "AtlasedSystem");
    // Constructing in place needs a real block, so a failed allocation is passed on as null.
    return block != nullptr ? new (block) AtlasedSystem() : nullptr;
}

AtlasedSystem::AtlasedSystem() = default;

// AllocateAtlasOutput counts one user per output, not per system, so one count is given back for
// each output that is set: a system with two outputs returns two. The atlas itself stays until
// ReleaseUnusedAtlases finds its count at zero.
AtlasedSystem::~AtlasedSystem()
{
    for (int i = 0; i < kGIOutputCount; ++i)
    {
        if (m_Outputs[i] != nullptr && m_Atlas != nullptr)
            m_Atlas->userCount.fetch_sub(1);
        m_Outputs[i] = nullptr;
        m_OutputRowBytes[i] = 0;
        m_OutputUpdated[i] = 0;
    }
}

// Gives the kit a pointer straight into the atlas pixels instead of memory of its own; the
// allocator and the last argument are ignored. Null tells the kit that the output has no storage.
void* AtlasedSystem::AllocateOutput(Enlighten::IGpuTextureAllocator*, int32_t outputIndex, int32_t)
{
    // The outputs are always 4 bytes per texel, in the atlas textures.
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (manager == nullptr || outputIndex < 0 || outputIndex >= kGIOutputCount)
        return nullptr;
    const Hash128 guid = ToHash128(GetId());
    // This is the stride of the whole atlas, not of the system's own rectangle. Writing rows with
    // the system's width would run into its neighbours.
    m_OutputRowBytes[outputIndex] = manager->GetAtlasRowBytes(guid);
    m_Outputs[outputIndex] = manager->AllocateAtlasOutput(guid, m_Atlas, outputIndex);
    return m_Outputs[outputIndex];
}

void* AtlasedSystem::GetOutputPointer(int32_t outputIndex) const
{
    return outputIndex >= 0 && outputIndex < kGIOutputCount ? m_Outputs[outputIndex] : nullptr;
}

int32_t AtlasedSystem::GetOutputRowBytes(int32_t outputIndex) const
{
    return outputIndex >= 0 && outputIndex < kGIOutputCount ? m_OutputRowBytes[outputIndex] : 0;
}

// Only notes the change on the system; the atlas learns of it in CommitOutputs.
void AtlasedSystem::SetOutputUpdated(int32_t outputIndex, bool updated)
{
    if (outputIndex >= 0 && outputIndex < kGIOutputCount)
        m_OutputUpdated[outputIndex] = updated ? 1 : 0;
}

// Moves the system's update marks to its atlas, where UploadAtlasTextures picks them up. Systems
// of one atlas set the same flags, so several updates lead to one upload.
void AtlasedSystem::CommitOutputs()
{
    for (int i = 0; i < kGIOutputCount; ++i)
    {
        if (m_OutputUpdated[i] == 0)
            continue;
        m_OutputUpdated[i] = 0;
        // Output 1 lives in texture 1 and the others in texture 0, the same choice as in
        // AllocateAtlasOutput. Texture 2 is not marked here, since its contents are copied in at
        // allocation and do not come from an output.
        if (m_Atlas != nullptr)
            m_Atlas->needsUpload[i == 1 ? 1 : 0].store(1);
    }
}

// Four bytes per texel across the atlas: a size of 512 gives 2048. Returns 0 for a system without
// an atlas.
int32_t EnlightenRuntimeManager::GetAtlasRowBytes(const Hash128& guid) const
{
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    const EnlightenSystemAtlasInformation* atlas = mapping != nullptr ? mapping->FindSystemAtlas(guid) : nullptr;
    return atlas != nullptr ? atlas->atlasSize * 4 : 0;
}

// Finds or creates the atlas of a system, makes sure the texture for this output exists, and
// returns the address of the system's first texel in it. Output 1 also brings in the
// directionality texture, filled from the system's stored normals.
uint8_t* EnlightenRuntimeManager::AllocateAtlasOutput(const Hash128& guid, AtlasTextures*& atlasOut,
                                                     int32_t outputIndex)
{
    atlasOut = nullptr;
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    const EnlightenSystemInformation* system = mapping != nullptr ? mapping->FindSystem(guid) : nullptr;
    const EnlightenSystemAtlasInformation* info = mapping != nullptr ? mapping->GetSystemAtlas(system) : nullptr;
    if (info == nullptr || info->atlasSize <= 0)
        return nullptr;
    // A system that does not fit its atlas would be written out of bounds.
    SystemData data;
    const bool haveData = FindSystemData(GetDataHashOfGuid(guid), data);
    // Without loaded data the size is unknown and only the sign of the offsets is checked. With
    // data, an offset of 200 and a width of 64 in an atlas of 256 is refused, as 264 passes the
    // edge.
    VELTO_FAIL_IF_V(system->atlasOffsetX < 0 || system->atlasOffsetY < 0 ||
                        (haveData && data.core != nullptr &&
                         (system->atlasOffsetX + data.core->m_OutputWidth > info->atlasSize ||
                          system->atlasOffsetY + data.core->m_OutputHeight > info->atlasSize)),
                    "GI system does not fit its atlas.", nullptr);
    // Systems with the same atlas hash share one slot; the lookup creates an empty one on first
    // use. Each call adds a user, which keeps ReleaseUnusedAtlases away from the textures.
    std::unique_ptr<AtlasTextures>& slot = m_Atlases[info->atlasHash];
    if (slot == nullptr)
    {
        slot = std::make_unique<AtlasTextures>();
        slot->userCount.store(1);
    }
    else
        slot->userCount.fetch_add(1);
    AtlasTextures& atlas = *slot;
    const int t = outputIndex == 1 ? 1 : 0;
    Texture2D* texture = ResolveTexture(atlas.textures[t]);
    // Reached on first use and also when the texture was destroyed in the meantime, since its ID
    // then no longer resolves.
    if (texture == nullptr)
    {
        texture = CreateGITexture(info->atlasSize, info->atlasSize, kTexFormatRGBA32, 2, "Velto GI SystemTex RGBM");
        atlas.textures[t] = texture != nullptr ? texture->GetInstanceID() : 0;
        atlas.needsUpload[t].store(1);
    }
    if (outputIndex == 1)
    {
        Texture2D* directionality = ResolveTexture(atlas.textures[2]);
        if (directionality == nullptr)
        {
            // Created with lightmap format 0 because it holds directions, not RGBM lighting.
            directionality = CreateGITexture(info->atlasSize, info->atlasSize, kTexFormatRGBA32, 0,
                                             "Velto GI SystemTex Directionality");
            atlas.textures[2] = directionality != nullptr ? directionality->GetInstanceID() : 0;
        }
        ImageReference image;
        if (directionality != nullptr && haveData && data.normalTexels != nullptr &&
            directionality->GetWritableImage(image))
        {
            // Clipped to the atlas, whatever the stored size says.
            const int w = std::min(data.normalWidth, info->atlasSize - system->atlasOffsetX);
            const int h = std::min(data.normalHeight, info->atlasSize - system->atlasOffsetY);
            // The source advances by its full stored width even when fewer texels are copied, or
            // clipped rows would shear. With width 40 at offset 224 in an atlas of 256, 32 texels
            // are copied and the next row still starts 40 further on. A negative width is raised
            // to 0, as it would turn into a huge size.
            for (int y = 0; y < h; ++y)
                std::memcpy(image.GetRowPtr(system->atlasOffsetY + y) + size_t(system->atlasOffsetX) * 4,
                            data.normalTexels + size_t(y) * data.normalWidth, size_t(std::max(w, 0)) * 4);
        }
        atlas.needsUpload[2].store(1);
    }
    if (texture == nullptr)
        return nullptr;
    // The kit keeps writing through the returned address, so the pixels must be private before it
    // is taken; unsharing afterwards could move them.
    texture->UnshareTextureData();
    ImageReference pixels;
    if (!texture->GetWritableImage(pixels))
        return nullptr;
    atlasOut = &atlas;
    // Rows first, then texels: offset (32, 16) in an atlas of 256 is 16 * 1024 + 32 * 4 = 16512
    // bytes in.
    return pixels.GetImageData() + size_t(system->atlasOffsetY) * (size_t(info->atlasSize) * 4) +
           size_t(system->atlasOffsetX) * 4;
}

// Goes from the data hash to the loaded record, from its guid to the running system, and from
// there to the atlas. Any missing link gives null, which PublishAtlasTextures replaces with black.
Texture2D* EnlightenRuntimeManager::GetAtlasTexture(const Hash128& dataHash, int textureIndex) const
{
    if (textureIndex < 0 || textureIndex > 2)
        return nullptr;
    const GILoadedRecord* record = m_LoadedSystems.Find(dataHash);
    if (record == nullptr)
        return nullptr;
    auto it = m_Systems.find(record->guid);
    if (it == m_Systems.end() || it->second == nullptr || it->second->GetAtlas() == nullptr)
        return nullptr;
    return ResolveTexture(it->second->GetAtlas()->textures[textureIndex]);
}

// Uses find because indexing the map would insert an empty slot for an unknown hash.
const AtlasTextures* EnlightenRuntimeManager::FindAtlas(const Hash128& atlasHash) const
{
    auto it = m_Atlases.find(atlasHash);
    return it != m_Atlases.end() ? it->second.get() : nullptr;
}

// Hands the renderer a flat list with three textures per atlas. The first system of an atlas
// stands for the others, as they share its textures. Without a mapping the list is empty, which
// withdraws the textures published before.
void EnlightenRuntimeManager::PublishAtlasTextures()
{
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    std::vector<TextureID> entries;
    if (mapping != nullptr)
        for (const EnlightenSystemAtlasInformation& atlas : mapping->GetSystemAtlases())
        {
            const int first = atlas.firstSystemId;
            // Skips the atlas as a whole, so the list remains a multiple of three.
            if (first < 0 || size_t(first) >= mapping->GetSystems().size())
                continue;
            const EnlightenSystemInformation& system = mapping->GetSystems()[size_t(first)];
            Texture2D* textures[3];
            for (int i = 0; i < 3; ++i)
                textures[i] = GetAtlasTexture(system.radiositySystemHash, i);
            if (textures[0] == nullptr)
                WarningString(FormatString("GI output for inputsystem: %s (%s) is missing.",
                                     Hash128ToHex(system.inputSystemHash).c_str(),
                                     Hash128ToHex(system.radiositySystemHash).c_str()));
            // A missing texture still takes its place, because the settings receive only the
            // number of triples: six entries mean two atlases.
            for (Texture2D* texture : textures)
                entries.push_back(texture != nullptr ? texture->GetTextureID() : GetBlackTextureID());
        }
    if (LightmapSettings* settings = GetLightmapSettingsPointer())
        settings->SetDynamicLightmapTextures(entries.data(), static_cast<int>(entries.size() / 3));
}

// Uploads each changed texture once, however many systems wrote to it, and raises the output
// version at most once per call.
void EnlightenRuntimeManager::UploadAtlasTextures()
{
    bool uploaded = false;
    for (auto& [hash, atlas] : m_Atlases)
        for (int i = 0; i < 3; ++i)
        {
            // Reads and clears the flag in one step before uploading. A mark set during the upload
            // then survives for the next call, whereas clearing afterwards would lose it.
            if (atlas->needsUpload[i].exchange(0) == 0)
                continue;
            uploaded = true;
            if (Texture2D* texture = ResolveTexture(atlas->textures[i]))
                texture->Apply(false, false);
        }
    if (uploaded)
        ++m_OutputVersion;
}

// Collects the hashes first, because erasing from the map while looping over it would invalidate
// the loop's iterator.
void EnlightenRuntimeManager::ReleaseUnusedAtlases()
{
    std::vector<Hash128> unused;
    for (const auto& [hash, atlas] : m_Atlases)
        if (atlas->userCount.load() == 0)
            unused.push_back(hash);
    for (const Hash128& hash : unused)
    {
        m_Atlases[hash]->Release();
        m_Atlases.erase(hash);
    }
}

// Systems must be destroyed before this: Release refuses an atlas with users, and their
// destructors still reach the atlas through a plain pointer that clearing the map leaves dangling.
void EnlightenRuntimeManager::ReleaseAllAtlases()
{
    for (auto& [hash, atlas] : m_Atlases)
        atlas->Release();
    m_Atlases.clear();
}
