#pragma once
// One vertex format per distinct channel layout, shared by every mesh, sprite
// and batch that has that layout, with the device declarations it has asked
// for cached per requested channel mask. Main thread.
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/meshes/VertexData.h"

#include <cstdint>
#include <vector>

class GfxDevice;
struct MeshBuffers;

// What the device can feed from its own constant streams (colour on GLES,
// nothing on Metal), and whether it reads half-float vertex data.
uint32_t GetDeviceDefaultChannelMask(const GfxDevice& device);
bool DeviceSupportsHalfVertexData(const GfxDevice& device);

class MeshVertexFormat
{
public:
    MeshVertexFormat(int number, const VertexChannelsLayout& layout, bool realDevice);

    int GetNumber() const { return m_Number; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }

    VertexDeclaration* GetVertexDeclaration(uint32_t requested, const MeshVertexFormat* second = nullptr);
    // Appends the device's default streams for requested channels that the
    // available mask lacks, in the order the declarations number them.
    void AddDefaultStreams(MeshBuffers& buffers, uint32_t vertexCount, uint32_t requested, uint32_t available) const;

    // The layout a declaration is made for; exposed for tests.
    VertexChannelsLayout BuildDeclarationLayout(uint32_t restricted, const MeshVertexFormat* second) const;
    uint32_t RestrictRequest(uint32_t requested) const;
    size_t GetCachedDeclarationCount() const { return m_Cache.size(); }
    // The declarations are the device's: forgotten when it goes.
    void ForgetDeclarations() { m_Cache.clear(); }

private:
    GfxDevice& Device() const;

    struct CacheEntry
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };
    int m_Number;
    uint32_t m_ChannelMask;
    VertexChannelsLayout m_Layout;
    std::vector<CacheEntry> m_Cache;
    bool m_RealDevice;
};

class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager();
    ~MeshVertexFormatManager();
    MeshVertexFormat* GetVertexFormat(const VertexChannelsLayout& layout);
    // One interleaved stream of the default formats, in channel order.
    MeshVertexFormat* GetVertexFormatForMask(uint32_t channels);
    size_t GetFormatCount() const;
    void ForgetDeviceDeclarations();

private:
    struct Impl;
    Impl* m_Impl;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();
void CreateMeshVertexFormatManager();
void DestroyMeshVertexFormatManager();

VertexChannelsLayout ToVertexChannelsLayout(const ChannelInfo* channels);

// A channel mask with its format, looked up once.
struct LazyVertexFormat
{
    uint32_t channels = 0;
    MeshVertexFormat* format = nullptr;
    MeshVertexFormat* Get()
    {
        if (format == nullptr)
            format = GetMeshVertexFormatManager().GetVertexFormatForMask(channels);
        return format;
    }
};
