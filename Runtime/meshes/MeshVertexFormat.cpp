/*
 * Turns the vertex layout of a mesh into device declarations and supplies streams for channels the
 * mesh lacks. The manager keeps one format per distinct layout, and each format caches the
 * declarations built for the channels requested and for an optional second mesh.
 * Mesh::UploadMeshData looks up the format, and Mesh::GetMeshBuffers then asks it for default
 * streams and a declaration. Both must number the streams alike: first those of the mesh, then
 * those of the second mesh, then the defaults.
 */
#include "Runtime/meshes/MeshVertexFormat.h"

#include "core/log/Assert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
// Orders layouts by their raw bytes. The order itself has no meaning; it only has to be
// consistent, and layouts that differ in a single byte count as different formats.
struct LayoutLess
{
    bool operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const
    {
        return std::memcmp(&a, &b, sizeof(a)) < 0;
    }
};

MeshVertexFormatManager* gManager = nullptr;

// Counts up to the highest stream number in use: channels in streams 0 and 1 give 2. An empty
// layout still counts as 1.
int StreamsUsed(const VertexChannelsLayout& layout)
{
    int highest = -1;
    for (const VertexChannelsLayout::Channel& c : layout.channels)
        if (c.dimension != 0)
            highest = std::max<int>(highest, c.stream);
    return highest + 1 > 0 ? highest + 1 : 1;
}

int DefaultStreamKind(int channel)
{
    return channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
}
} // namespace

// Names the channels a default stream can replace. Only colour is ever named, and on Metal nothing
// is, so there a missing colour is left out of the declaration.
uint32_t GetDeviceDefaultChannelMask(const GfxDevice& device)
{
    return device.GetRenderer() == kGfxRendererMetal ? 0u : kChannelMaskColor;
}

bool DeviceSupportsHalfVertexData(const GfxDevice& device)
{
    return device.GetRenderer() != kGfxRendererOpenGLES20;
}

VertexChannelsLayout ToVertexChannelsLayout(const ChannelInfo* channels)
{
    VertexChannelsLayout layout;
    static_assert(sizeof(layout) == sizeof(ChannelInfo) * kShaderChannelCount);
    std::memcpy(&layout, channels, sizeof(layout));
    return layout;
}

// A dimension of 0 marks an absent channel, so channels 0 and 3 alone give the mask 9.
MeshVertexFormat::MeshVertexFormat(int number, const VertexChannelsLayout& layout, bool realDevice)
    : m_Number(number), m_ChannelMask(0), m_Layout(layout), m_RealDevice(realDevice)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (layout.channels[c].dimension != 0)
            m_ChannelMask |= 1u << c;
}

GfxDevice& MeshVertexFormat::Device() const
{
    return m_RealDevice ? GetRealGfxDevice() : GetGfxDevice();
}

// Drops channels that nothing could supply. For a mesh with positions and the first texture set, a
// request for normals is dropped, while one for the second texture set passes and later falls back
// to the first.
uint32_t MeshVertexFormat::RestrictRequest(uint32_t requested) const
{
    // Texture coordinates always pass: another set can serve them.
    return requested & (m_ChannelMask | GetDeviceDefaultChannelMask(Device()) | kChannelMaskTexCoords);
}

VertexChannelsLayout MeshVertexFormat::BuildDeclarationLayout(uint32_t restricted, const MeshVertexFormat* second) const
{
    int streamsUsed = StreamsUsed(m_Layout);
    VertexChannelsLayout secondLayout = {};
    if (second != nullptr)
    {
        secondLayout = second->m_Layout;
        // Moves the second set behind the streams of this mesh, in a copy, so the other format
        // keeps its own numbering.
        for (VertexChannelsLayout::Channel& c : secondLayout.channels)
            if (c.dimension != 0)
                c.stream = static_cast<uint8_t>(c.stream + streamsUsed);
        streamsUsed += StreamsUsed(second->m_Layout);
    }
    const uint32_t defaults = GetDeviceDefaultChannelMask(Device());
    VertexChannelsLayout out = {};
    VertexChannelsLayout::Channel lastTexCoord = {};
    bool haveTexCoord = false;
    int kindStream[2] = {-1, -1};
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= restricted; ++c)
    {
        // Where both meshes have a channel, the second one wins.
        VertexChannelsLayout::Channel candidate = m_Layout.channels[c];
        if (second != nullptr && secondLayout.channels[c].dimension != 0)
            candidate = secondLayout.channels[c];
        const bool texCoord = c >= kShaderChannelTexCoord0 && c <= kShaderChannelTexCoord3;
        // Noted even if the set was not requested, so that a later missing set can reuse the
        // nearest lower one that has data.
        if (texCoord && candidate.dimension != 0)
        {
            lastTexCoord = candidate;
            haveTexCoord = true;
        }
        if (!(restricted & (1u << c)))
            continue;
        if (candidate.dimension != 0)
            out.channels[c] = candidate;
        else if (texCoord && haveTexCoord)
            out.channels[c] = lastTexCoord;
        else if (defaults & (1u << c))
        {
            const int kind = DefaultStreamKind(c);
            // The first channel of a kind opens a new stream behind the real ones; later channels
            // of that kind share it.
            if (kindStream[kind] < 0)
                kindStream[kind] = streamsUsed++;
            const uint8_t offset = (c == kShaderChannelNormal || c == kShaderChannelColor) ? 0 : 4;
            out.channels[c] = {static_cast<uint8_t>(kindStream[kind]), offset, kChannelFormatColor, 4};
        }
    }
    return out;
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t requested, const MeshVertexFormat* second)
{
    const uint32_t restricted = RestrictRequest(requested);
    // The low half holds the channels and the high half the number of the second format. Numbers
    // start at 1, so 0 there means no second mesh. Using the restricted mask lets requests that
    // differ only in dropped channels share an entry.
    const uint64_t key = uint64_t(restricted) | (second ? uint64_t(uint32_t(second->m_Number)) << 32 : 0);
    auto it = std::lower_bound(m_Cache.begin(), m_Cache.end(), key,
                               [](const CacheEntry& e, uint64_t k) { return e.key < k; });
    if (it != m_Cache.end() && it->key == key)
        return it->declaration;
    const VertexChannelsLayout layout = BuildDeclarationLayout(restricted, second);
    VertexDeclaration* declaration = Device().GetVertexDeclaration(layout);
    // Inserting at the position lower_bound found keeps the cache sorted, which the next search
    // relies on.
    m_Cache.insert(it, CacheEntry{key, declaration});
    return declaration;
}

// Appends at most one stream per kind for requested channels that neither mesh supplies. It must
// run after the real streams are in place, since the declaration expects the defaults last.
void MeshVertexFormat::AddDefaultStreams(MeshBuffers& buffers, uint32_t vertexCount, uint32_t requested,
                                         uint32_t available) const
{
    GfxDevice& device = Device();
    const uint32_t missing = requested & ~available & GetDeviceDefaultChannelMask(device);
    bool added[2] = {false, false};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(missing & (1u << c)))
            continue;
        const int kind = DefaultStreamKind(c);
        if (added[kind] || buffers.streamCount >= kMaxVertexStreams)
            continue;
        added[kind] = true;
        uint32_t stride = 0;
        VertexBuffer* buffer = device.GetDefaultVertexBuffer(kind, std::max<int>(1, int(vertexCount)), &stride);
        buffers.streams[buffers.streamCount++] = {buffer, 8};
    }
}

struct MeshVertexFormatManager::Impl
{
    std::map<VertexChannelsLayout, MeshVertexFormat*, LayoutLess> formats;
    int lastNumber = 0;
};

MeshVertexFormatManager::MeshVertexFormatManager() : m_Impl(new Impl) {}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (auto& entry : m_Impl->formats)
        delete entry.second;
    delete m_Impl;
}

// Equal layouts yield the same pointer. The manager owns the format until it is destroyed, so
// meshes hold it without releasing it.
MeshVertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelsLayout& layout)
{
    auto it = m_Impl->formats.find(layout);
    if (it != m_Impl->formats.end())
        return it->second;
    MeshVertexFormat* format = new MeshVertexFormat(++m_Impl->lastNumber, layout, false);
    m_Impl->formats.emplace(layout, format);
    return format;
}

MeshVertexFormat* MeshVertexFormatManager::GetVertexFormatForMask(uint32_t channels)
{
    ChannelInfo table[kShaderChannelCount] = {};
    BuildDefaultChannelLayout(channels, kDefaultChannelFormats, table);
    return GetVertexFormat(ToVertexChannelsLayout(table));
}

size_t MeshVertexFormatManager::GetFormatCount() const
{
    return m_Impl->formats.size();
}

// The formats themselves stay, so the pointers held by meshes remain usable and declarations are
// built again on request.
void MeshVertexFormatManager::ForgetDeviceDeclarations()
{
    for (auto& entry : m_Impl->formats)
        entry.second->ForgetDeclarations();
}

void CreateMeshVertexFormatManager()
{
    if (gManager == nullptr)
        gManager = new MeshVertexFormatManager();
}

// Deletes all formats, so pointers still held by meshes become invalid. A later
// GetMeshVertexFormatManager starts an empty manager.
void DestroyMeshVertexFormatManager()
{
    delete gManager;
    gManager = nullptr;
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    // Tests and tools may draw before the start-up table ran.
    if (gManager == nullptr)
        CreateMeshVertexFormatManager();
    return *gManager;
}
