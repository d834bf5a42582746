#pragma once
// The vertices of a mesh: up to 8 channels, each with its own component
// format and count, packed into up to 4 streams stored one after another in
// one block. Written only while the owning shared data is not shared; any
// number of threads may read it through a held reference.
#include "core/memory/dynamic_array.h"

#include <cstddef>
#include <cstdint>

enum ShaderChannel : int
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

enum : uint32_t
{
    kChannelMaskVertex = 1u << kShaderChannelVertex,
    kChannelMaskNormal = 1u << kShaderChannelNormal,
    kChannelMaskColor = 1u << kShaderChannelColor,
    kChannelMaskTexCoord0 = 1u << kShaderChannelTexCoord0,
    kChannelMaskTexCoord1 = 1u << kShaderChannelTexCoord1,
    kChannelMaskTexCoords = 0x78u,
    kChannelMaskTangent = 1u << kShaderChannelTangent,
    kChannelMaskAll = 0xFFu,
    // Skinned meshes keep what skinning rewrites in stream 0.
    kChannelMaskSkinnedStream0 = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTangent,
    kChannelMaskSkinnedStream1 = kChannelMaskColor | kChannelMaskTexCoords,
};

enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2, // 8-bit unsigned normalised
    kChannelFormatByte = 3,  // 8-bit signed normalised
    kChannelFormatInt32 = 4, // 4-byte component, not convertible
    kChannelFormatCount = 5,
};

enum
{
    kMaxVertexStreams = 4,
};

struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension; // 0: channel absent

    bool IsValid() const { return dimension != 0; }
    bool operator==(const ChannelInfo&) const = default;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
    static const char* GetTypeString() { return "ChannelInfo"; }
};
static_assert(sizeof(ChannelInfo) == 4);

struct StreamInfo
{
    uint32_t channelMask;
    uint32_t offset;
    uint8_t stride;
    bool operator==(const StreamInfo&) const = default;
};

struct ChannelFormat
{
    uint8_t format;
    uint8_t dimension;
};
typedef ChannelFormat ChannelFormats[kShaderChannelCount];
typedef ChannelInfo ChannelTable[kShaderChannelCount];
typedef StreamInfo StreamTable[kMaxVertexStreams];
typedef uint32_t StreamMasks[kMaxVertexStreams];

// Vertex and normal float x 3, colour 8-bit x 4, texture coordinates float x 2,
// tangent float x 4.
extern const ChannelFormats kDefaultChannelFormats;

int GetChannelFormatSize(int format);
// Interleaved stride of the masked channels; offsets out when given.
int CalculateStride(uint32_t mask, const ChannelFormats formats, uint8_t* offsetsOut = nullptr);
// Each channel of the mask in stream 0 at its running offset, in order.
int BuildDefaultChannelLayout(uint32_t mask, const ChannelFormats formats, ChannelTable out);
int BuildMergedChannelLayout(uint32_t maskA, const ChannelFormats a, uint32_t maskB, const ChannelFormats b,
                             ChannelTable out);

// An address and a step through one channel of a vertex block.
template <class T> struct StrideIterator
{
    T* pointer;
    int stride;
    T& operator*() const { return *pointer; }
    T* operator->() const { return pointer; }
    StrideIterator& operator++()
    {
        pointer = reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + stride);
        return *this;
    }
    T& operator[](size_t k) const { return *reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + k * stride); }
    bool IsNull() const { return pointer == nullptr; }
};

class VertexData
{
public:
    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    void BuildLayout(uint32_t vertexCount, uint32_t added, uint32_t removed, const StreamMasks masks,
                     const ChannelFormats formats);
    void Resize(uint32_t vertexCount, uint32_t added, uint32_t removed, const StreamMasks masks,
                const ChannelFormats formats);
    void CopyFrom(const VertexData& source, uint32_t mask);
    void Swap(VertexData& other);
    void FreeBytes();
    void FillDefault(uint32_t first, uint32_t count, uint32_t mask);
    void SwapEndianness();
    // Describes an external array holding one channel in one stream.
    void MakeView(void* bytes, uint32_t vertexCount, int channel, ChannelFormat format);
    void ClearView() { m_Data = nullptr; }

    // Copies or converts each channel of the mask; unsupported pairs log and
    // leave that destination channel as it was.
    static void CopyChannels(uint32_t mask, uint32_t vertexCount, const VertexData& source, VertexData& destination);

    void GetChannelFormats(ChannelFormats out) const;
    void GetStreamMasks(StreamMasks out) const;

    const ChannelInfo& GetChannel(int c) const { return m_Channels[c]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int s) const { return m_Streams[s]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    bool HasChannel(int c) const { return m_Channels[c].dimension != 0; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() { return m_Data; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    uint32_t GetChannelOffset(int c) const { return m_Streams[m_Channels[c].stream].offset + m_Channels[c].offset; }
    uint32_t GetChannelStride(int c) const { return m_Streams[m_Channels[c].stream].stride; }

    // {element of vertex 0, stride}; {null, 0} on a format or dimension
    // mismatch, {null, 1} without bytes or channel.
    template <class T> StrideIterator<T> MakeStrideIterator(int channel, int format, int minDimension)
    {
        const ChannelInfo& c = m_Channels[channel];
        if (m_Data == nullptr || c.dimension == 0)
            return {nullptr, 1};
        if (c.format != format || c.dimension < minDimension)
            return {nullptr, 0};
        return {reinterpret_cast<T*>(m_Data + GetChannelOffset(channel)), static_cast<int>(GetChannelStride(channel))};
    }
    template <class T> StrideIterator<T> MakeEndIterator(int channel, int format, int minDimension)
    {
        StrideIterator<T> it = MakeStrideIterator<T>(channel, format, minDimension);
        if (it.pointer != nullptr)
            it.pointer = reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(it.pointer) + size_t(m_VertexCount) * it.stride);
        return it;
    }

    // True when the stored layout read last was sound (stream numbers, strides,
    // formats and the stored byte count agree); false leaves the data empty.
    bool LastReadWasValid() const { return m_ReadValid; }
    // Checks the tables against each other and the block size.
    bool IsLayoutConsistent() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "VertexData"; }

private:
    void ReadLayoutAndBytes(uint32_t currentChannels, uint32_t vertexCount, const ChannelInfo* stored, size_t count);
    void AllocateBlock();

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint64_t m_VertexSize;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    bool m_ReadValid = true;
    bool m_OwnsData = true;
};

// IEEE 754 half to single, exact for zeros, subnormals, infinities and NaNs.
float HalfToFloat(uint16_t half);

template <class TransferFunction> void VertexData::Transfer(TransferFunction& transfer)
{
    uint32_t currentChannels = m_CurrentChannels;
    uint32_t vertexCount = m_VertexCount;
    transfer.Transfer(currentChannels, "m_CurrentChannels");
    transfer.Transfer(vertexCount, "m_VertexCount");
    dynamic_array<ChannelInfo> channels(kMemDynamicArray);
    if (!transfer.IsReading())
        channels.assign(m_Channels, m_Channels + kShaderChannelCount);
    transfer.Transfer(channels, "m_Channels");
    if (!transfer.IsReading())
    {
        uint32_t size = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferTypelessData(size, "m_DataSize");
        transfer.TransferTypelessDataBytes(size, m_Data);
        return;
    }
    ReadLayoutAndBytes(currentChannels, vertexCount, channels.data(), channels.size());
    uint32_t storedSize = 0;
    transfer.TransferTypelessData(storedSize, "m_DataSize");
    // The stored count must be the size the layout computes: anything else
    // would let later reads run past the block.
    if (!m_ReadValid || storedSize != m_DataSize)
    {
        transfer.TransferTypelessDataBytes(storedSize, nullptr);
        m_ReadValid = false;
        StreamMasks none = {0, 0, 0, 0};
        FreeBytes();
        BuildLayout(0, 0, kChannelMaskAll, none, kDefaultChannelFormats);
        return;
    }
    AllocateBlock();
    transfer.TransferTypelessDataBytes(storedSize, m_Data);
}
