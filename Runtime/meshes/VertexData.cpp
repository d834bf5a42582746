/*
 * Lays out vertex channels in several streams within one memory block, and copies or converts
 * channels between such layouts. BuildLayout is the centre: Resize, CopyFrom and
 * ReadLayoutAndBytes hand it channel masks and formats, and it derives offsets, strides and
 * m_DataSize without touching the bytes. AllocateBlock relies on that size, so the layout comes
 * first and the memory second. CopyChannels then carries data from one layout to the other.
 * m_OwnsData tells whether the block belongs to the object or, after MakeView, to the caller, and
 * FreeBytes releases it only in the first case.
 */
#include "Runtime/meshes/VertexData.h"

#include "core/log/Assert.h"
#include "core/memory/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Indexed by channel. The sizes are 12, 12, 4, 8, 8, 8, 8 and 16 bytes, so a vertex with every
// channel takes 76.
const ChannelFormats kDefaultChannelFormats = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4}, {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4},
};

namespace
{
// Bytes per component, indexed by format. A colour counts as four one-byte components, not as one
// four-byte unit.
constexpr uint8_t kFormatSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
// Zeroed bytes that follow the vertex data in an owned block; m_DataSize does not include them.
constexpr uint32_t kBlockPadding = 16;
constexpr int32_t kBlockAlignment = 32;

// Rounds up to a multiple of 16: 72 becomes 80, and 80 stays 80.
uint32_t AlignTo16(uint32_t v)
{
    return (v + 15u) & ~15u;
}

// T only supplies the width. The work is done on bytes, so p need not be aligned for T.
template <class T> void SwapBytesInPlace(uint8_t* p)
{
    uint8_t tmp[sizeof(T)];
    std::memcpy(tmp, p, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = tmp[sizeof(T) - 1 - i];
}
} // namespace

// Gives 0 for an unknown format, so the table is not read out of range and such a channel adds
// nothing to a stride.
int GetChannelFormatSize(int format)
{
    return format >= 0 && format < kChannelFormatCount ? kFormatSizes[format] : 0;
}

// Rebuilds the float's bits from the half's sign, 5-bit exponent and 10-bit mantissa. 0x3C00 has
// exponent 15 and mantissa 0, giving a float exponent of 15 + 112 = 127, which is 1.0.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    // Exponent 0 means zero or a subnormal, and 31 means infinity or NaN. The rest only move from
    // a bias of 15 to one of 127, hence the 112 below.
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign;
        else
        {
            // Subnormal: normalise into the float's exponent range.
            int e = -1;
            // Shifts until the leading one reaches bit 10; e ends as the number of shifts less
            // one. Mantissa 1 takes ten shifts, so e is 9 and the exponent field 103, which is 2
            // to the power -24.
            do
            {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | (uint32_t(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
        }
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Packs the chosen channels in index order without gaps. Channels 0 and 2 in the default formats
// get offsets 0 and 12 and a stride of 16. offsetsOut may be null, and entries of channels outside
// the mask are left unwritten.
int CalculateStride(uint32_t mask, const ChannelFormats formats, uint8_t* offsetsOut)
{
    int stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        if (offsetsOut)
            offsetsOut[c] = static_cast<uint8_t>(stride);
        stride += GetChannelFormatSize(formats[c].format) * formats[c].dimension;
    }
    return stride;
}

// Puts all chosen channels in stream 0. Entries outside the mask keep what they held, so the
// caller has to clear the table if it reads them.
int BuildDefaultChannelLayout(uint32_t mask, const ChannelFormats formats, ChannelTable out)
{
    int stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        out[c] = {0, static_cast<uint8_t>(stride), formats[c].format, formats[c].dimension};
        stride += GetChannelFormatSize(formats[c].format) * formats[c].dimension;
    }
    return stride;
}

int BuildMergedChannelLayout(uint32_t maskA, const ChannelFormats a, uint32_t maskB, const ChannelFormats b,
                             ChannelTable out)
{
    ChannelFormats merged;
    // Where both masks have a channel, the format from a wins.
    for (int c = 0; c < kShaderChannelCount; ++c)
        merged[c] = (maskA & (1u << c)) ? a[c] : b[c];
    return BuildDefaultChannelLayout(maskA | maskB, merged, out);
}

VertexData::VertexData() : m_VertexSize(0), m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0), m_DataSize(0)
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
}

VertexData::~VertexData()
{
    FreeBytes();
}

// Leaves the layout fields as they are. Ownership goes back to true because the next block is
// normally the object's own; MakeView sets it to false afterwards.
void VertexData::FreeBytes()
{
    if (m_Data != nullptr && m_OwnsData)
        FreeWithLabel(m_Data, kMemVertexData);
    m_Data = nullptr;
    m_OwnsData = true;
}

// m_DataSize must already be that of the new layout. The block starts zeroed, so channels that
// receive no copied data read as zero.
void VertexData::AllocateBlock()
{
    FreeBytes();
    m_Data = static_cast<uint8_t*>(
        AllocateWithLabel(size_t(m_DataSize) + kBlockPadding, kMemVertexData, 0, kBlockAlignment, "", __LINE__));
    std::memset(m_Data, 0, size_t(m_DataSize) + kBlockPadding);
}

// Recomputes channels, streams and sizes for n vertices; m_Data is left to the caller. Each
// channel may appear in one stream's mask only, and a channel found in no mask is dropped.
void VertexData::BuildLayout(uint32_t n, uint32_t added, uint32_t removed, const StreamMasks masks,
                             const ChannelFormats formats)
{
    const uint32_t old = m_CurrentChannels;
    // Saved before the clearing below, because channels that are kept take their format from here.
    ChannelInfo previous[kShaderChannelCount];
    std::memcpy(previous, m_Channels, sizeof(previous));
    m_CurrentChannels = 0;
    m_VertexCount = n;
    m_VertexSize = 0;
    std::memset(m_Channels, 0, sizeof(m_Channels));
    uint32_t end = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        m_Streams[s] = {0, 0, 0};
        // A channel that is both added and removed stays, with its new format.
        const uint32_t channels = (added | (old & ~removed)) & masks[s];
        if (channels == 0)
            continue;
        m_CurrentChannels |= channels;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(channels & (1u << c)))
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = static_cast<uint8_t>(s);
            info.offset = static_cast<uint8_t>(stride);
            if (added & (1u << c))
            {
                info.format = formats[c].format;
                info.dimension = formats[c].dimension;
            }
            else
            {
                info.format = previous[c].format;
                info.dimension = previous[c].dimension;
            }
            stride += GetChannelFormatSize(info.format) * info.dimension;
        }
        // Callers keep strides within 8 bits; stored layouts are checked first.
        VELTO_ASSERT(stride <= 255);
        // Streams start on 16-byte boundaries. Three vertices with a stride of 24 end at 72, so
        // the next stream starts at 80.
        end = AlignTo16(end);
        m_Streams[s] = {channels, end, static_cast<uint8_t>(stride)};
        // Sum over all streams, so with several streams it is not the stride of any single one.
        m_VertexSize += stride;
        end += n * stride;
    }
    m_DataSize = end;
}

// Changes the vertex count, the channels or both, and keeps the data of channels present before
// and after, up to the smaller count. The old layout is saved first because BuildLayout overwrites
// it while the bytes still follow it.
void VertexData::Resize(uint32_t n, uint32_t added, uint32_t removed, const StreamMasks masks,
                        const ChannelFormats formats)
{
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;
    const uint32_t oldMask = m_CurrentChannels;
    BuildLayout(n, added, removed, masks, formats);
    // The new channel layout remains even though no bytes do.
    if (n == 0)
    {
        FreeBytes();
        return;
    }
    // Stream offsets are compared too. A single stream stays at offset 0 for any count, but with
    // several a new count usually moves the later ones, and then the bytes must be copied channel
    // by channel.
    const bool sameLayout = std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
                            std::equal(oldStreams, oldStreams + kMaxVertexStreams, m_Streams);
    // A view's memory belongs to the caller and must not be reallocated, so it takes the copying
    // path even when the layout is unchanged.
    if (m_Data != nullptr && m_OwnsData && sameLayout)
    {
        m_Data = static_cast<uint8_t*>(
            ReallocateWithLabel(m_Data, size_t(m_DataSize) + kBlockPadding, kBlockAlignment, kMemVertexData, 0, "",
                                __LINE__));
        // Reallocation leaves the bytes past the old data undefined; this clears them, padding
        // included.
        if (m_DataSize + kBlockPadding > oldSize)
            std::memset(m_Data + oldSize, 0, size_t(m_DataSize) + kBlockPadding - oldSize);
        return;
    }
    uint8_t* oldData = m_Data;
    const bool ownedOld = m_OwnsData;
    // Detached first, since AllocateBlock calls FreeBytes and would otherwise release the bytes
    // still to be copied.
    m_Data = nullptr;
    m_OwnsData = true;
    AllocateBlock();
    if (oldData != nullptr)
    {
        // A temporary that describes the old bytes with the old layout, so that CopyChannels can
        // read them.
        VertexData source;
        std::memcpy(source.m_Channels, oldChannels, sizeof(oldChannels));
        std::memcpy(source.m_Streams, oldStreams, sizeof(oldStreams));
        source.m_Data = oldData;
        source.m_VertexCount = oldCount;
        source.m_CurrentChannels = oldMask;
        CopyChannels(oldMask & m_CurrentChannels, std::min(oldCount, n), source, *this);
        // Cleared before the temporary is destroyed, so that freeing depends on ownedOld alone and
        // a caller's buffer is left untouched.
        source.m_Data = nullptr;
        if (ownedOld)
            FreeWithLabel(oldData, kMemVertexData);
    }
}

// Takes over the source's vertex count, stream arrangement and formats for the channels in mask.
// The source must be another object, because this one's bytes and layout are discarded before the
// source is read.
void VertexData::CopyFrom(const VertexData& source, uint32_t mask)
{
    FreeBytes();
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_CurrentChannels = 0;
    StreamMasks masks;
    source.GetStreamMasks(masks);
    ChannelFormats formats;
    source.GetChannelFormats(formats);
    BuildLayout(source.m_VertexCount, mask, 0, masks, formats);
    if (m_VertexCount == 0 || m_DataSize == 0)
        return;
    AllocateBlock();
    // A source without bytes still yields a zeroed block of the right size.
    if (source.m_Data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyChannels(m_CurrentChannels & source.m_CurrentChannels, m_VertexCount, source, *this);
}

// Exchanges pointers, not bytes. Ownership travels with the pointer, so a view remains a view in
// its new object.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_ReadValid, other.m_ReadValid);
    std::swap(m_OwnsData, other.m_OwnsData);
}

// Describes the caller's tightly packed array as a single channel in stream 0. The memory must
// outlive the view, and unlike an owned block it is not assumed to have padding after it.
void VertexData::MakeView(void* bytes, uint32_t vertexCount, int channel, ChannelFormat format)
{
    FreeBytes();
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    const int size = GetChannelFormatSize(format.format) * format.dimension;
    m_Channels[channel] = {0, 0, format.format, format.dimension};
    m_Streams[0] = {1u << channel, 0, static_cast<uint8_t>(size)};
    m_CurrentChannels = 1u << channel;
    m_VertexCount = vertexCount;
    m_VertexSize = size;
    m_DataSize = vertexCount * size;
    m_Data = static_cast<uint8_t*>(bytes);
    m_OwnsData = false;
}

void VertexData::GetChannelFormats(ChannelFormats out) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = {m_Channels[c].format, m_Channels[c].dimension};
}

void VertexData::GetStreamMasks(StreamMasks out) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out[s] = m_Streams[s].channelMask;
}

// The range first to first + count must lie within the vertex count, as it is not checked here.
// Channels that are not present are skipped.
void VertexData::FillDefault(uint32_t first, uint32_t count, uint32_t mask)
{
    if (m_Data == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(mask & (1u << c)) || !HasChannel(c))
            continue;
        const ChannelInfo& info = m_Channels[c];
        const size_t size = size_t(GetChannelFormatSize(info.format)) * info.dimension;
        const uint32_t stride = GetChannelStride(c);
        uint8_t* p = m_Data + GetChannelOffset(c) + size_t(first) * stride;
        // For a one-byte colour format this is opaque white; other channels become zero.
        const int value = c == kShaderChannelColor ? 0xFF : 0;
        for (uint32_t k = 0; k < count; ++k, p += stride)
            std::memset(p, value, size);
    }
}

// Reverses the bytes of each component in place, so calling it twice restores the data. One-byte
// components need no change.
void VertexData::SwapEndianness()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        uint8_t* vertex = m_Data + stream.offset;
        for (uint32_t k = 0; k < m_VertexCount; ++k, vertex += stream.stride)
        {
            // Walks the vertex without using the channel offsets, which works because BuildLayout
            // packs channels in index order without gaps.
            uint8_t* p = vertex;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if (!(stream.channelMask & (1u << c)))
                    continue;
                const ChannelInfo& info = m_Channels[c];
                const int size = GetChannelFormatSize(info.format);
                for (int d = 0; d < info.dimension; ++d, p += size)
                {
                    if (info.format == kChannelFormatFloat)
                        SwapBytesInPlace<uint32_t>(p);
                    else if (info.format == kChannelFormatFloat16)
                        SwapBytesInPlace<uint16_t>(p);
                }
            }
        }
    }
}

// Copies or converts channel by channel; the two sides may differ in stream, stride, format and
// dimension. vertexCount must not exceed either side's count.
void VertexData::CopyChannels(uint32_t mask, uint32_t vertexCount, const VertexData& source, VertexData& destination)
{
    for (int c = 0; c < kShaderChannelCount && (mask >> c) != 0; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        const ChannelInfo& s = source.m_Channels[c];
        const ChannelInfo& d = destination.m_Channels[c];
        // A dimension of 0 marks an absent channel, so mask may name channels that one side does
        // not have.
        if (s.dimension == 0 || d.dimension == 0 || source.m_Data == nullptr || destination.m_Data == nullptr)
            continue;
        const uint8_t* src = source.m_Data + source.GetChannelOffset(c);
        uint8_t* dst = destination.m_Data + destination.GetChannelOffset(c);
        const uint32_t srcStride = source.GetChannelStride(c);
        const uint32_t dstStride = destination.GetChannelStride(c);
        // Extra source components are dropped and extra destination components become zero: two
        // floats copied into three give x, y, 0.
        const int common = std::min(s.dimension, d.dimension);
        const int dstSize = GetChannelFormatSize(d.format) * d.dimension;
        if (s.format == d.format)
        {
            const int copy = common * GetChannelFormatSize(s.format);
            for (uint32_t k = 0; k < vertexCount; ++k, src += srcStride, dst += dstStride)
            {
                // The branches do the same work; fixed sizes let the compiler replace the call
                // with plain moves for common channels.
                if (copy == 12)
                    std::memcpy(dst, src, 12);
                else if (copy == 8)
                    std::memcpy(dst, src, 8);
                else if (copy == 4)
                    std::memcpy(dst, src, 4);
                else
                    std::memcpy(dst, src, size_t(copy));
                if (dstSize > copy)
                    std::memset(dst + copy, 0, size_t(dstSize - copy));
            }
            continue;
        }
        // Beyond equal formats, these are the conversions handled: half, colour or signed byte to
        // float, and float to colour or signed byte. Anything else reports an error and leaves the
        // destination channel as it was.
        const bool toFloat = d.format == kChannelFormatFloat &&
                             (s.format == kChannelFormatFloat16 || s.format == kChannelFormatColor ||
                              s.format == kChannelFormatByte);
        const bool fromFloat =
            s.format == kChannelFormatFloat && (d.format == kChannelFormatColor || d.format == kChannelFormatByte);
        if (!toFloat && !fromFloat)
        {
            ErrorString("Unsupported conversion of vertex formats");
            continue;
        }
        for (uint32_t k = 0; k < vertexCount; ++k, src += srcStride, dst += dstStride)
        {
            for (int i = 0; i < d.dimension; ++i)
            {
                if (toFloat)
                {
                    float v = 0.0f;
                    if (i < common)
                    {
                        if (s.format == kChannelFormatFloat16)
                        {
                            uint16_t h;
                            std::memcpy(&h, src + 2 * i, 2);
                            // Each source kind has its own scale: a half keeps its value, a colour
                            // byte of 255 becomes 1.0 and a signed byte of 127 becomes 1.0.
                            v = HalfToFloat(h);
                        }
                        else if (s.format == kChannelFormatColor)
                            v = src[i] / 255.0f;
                        else
                            v = static_cast<int8_t>(src[i]) * (1.0f / 127.0f);
                    }
                    std::memcpy(dst + 4 * i, &v, 4);
                }
                else
                {
                    uint8_t out = 0;
                    if (i < common)
                    {
                        float v;
                        std::memcpy(&v, src + 4 * i, 4);
                        // Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
                        if (d.format == kChannelFormatColor)
                            out = v < 0.0f ? 0 : v > 1.0f ? 255 : static_cast<uint8_t>(std::trunc(v * 255.0f + 0.5f));
                        else
                        {
                            // Clamps to -1..1 and rounds with floor, so -1 gives floor(-126.5) =
                            // -127 and 0.5 gives 64. The value -128 is not produced.
                            const float clamped = v < -1.0f ? -1.0f : v;
                            out = static_cast<uint8_t>(
                                clamped > 1.0f ? 127 : static_cast<int8_t>(std::floor(clamped * 127.0f + 0.5f)));
                        }
                    }
                    dst[i] = out;
                }
            }
        }
    }
}

// Checks that the channel table, the stream table, m_CurrentChannels and m_DataSize agree. It
// reads the layout only, so it also works without a block.
bool VertexData::IsLayoutConsistent() const
{
    uint32_t end = 0;
    uint32_t present = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (info.dimension == 0)
            continue;
        if (info.stream >= kMaxVertexStreams || info.format >= kChannelFormatCount || info.dimension > 4)
            return false;
        const StreamInfo& s = m_Streams[info.stream];
        // The stream has to list the channel, and the channel has to end within the stride.
        if (!(s.channelMask & (1u << c)) ||
            info.offset + GetChannelFormatSize(info.format) * info.dimension > s.stride)
            return false;
        present |= 1u << c;
    }
    if (present != m_CurrentChannels)
        return false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_Streams[s].channelMask == 0)
            continue;
        // Streams must follow each other in index order, without overlap and on 16-byte
        // boundaries, as BuildLayout places them.
        if (m_Streams[s].offset < end || (m_Streams[s].offset & 15u) != 0)
            return false;
        end = m_Streams[s].offset + m_VertexCount * m_Streams[s].stride;
    }
    return end <= m_DataSize;
}

// Rebuilds the layout from a stored channel table; m_Data is null afterwards, so the bytes are a
// separate step. When the data is refused, m_ReadValid is false and the layout is empty.
void VertexData::ReadLayoutAndBytes(uint32_t currentChannels, uint32_t vertexCount, const ChannelInfo* stored,
                                    size_t count)
{
    m_ReadValid = true;
    FreeBytes();
    m_CurrentChannels = currentChannels;
    // Without a table the channels get the default formats in one stream further down. A stored
    // mask of 0x21 becomes 0x81.
    if (count == 0)
    {
        // Old data without a table: the tangent moves from bit 5 to bit 7.
        m_CurrentChannels = (currentChannels & 0x1Fu) | ((currentChannels & 0x20u) << 2);
        std::memset(m_Channels, 0, sizeof(m_Channels));
    }
    else if (count == 6)
    {
        // In a six-entry table the last entry is the tangent, which belongs at channel 7; channels
        // 5 and 6 did not exist and are marked absent.
        std::memcpy(m_Channels, stored, 5 * sizeof(ChannelInfo));
        m_Channels[5] = m_Channels[6] = ChannelInfo{0, 0, 0, 0};
        m_Channels[7] = stored[5];
        // Component sizes are counted in bytes, so a colour needs dimension 4 to take up its four
        // bytes.
        if (m_Channels[kShaderChannelColor].format == kChannelFormatColor)
            m_Channels[kShaderChannelColor].dimension = 4;
    }
    else if (count == 8)
        std::memcpy(m_Channels, stored, sizeof(m_Channels));
    else
    {
        ErrorString("Unknown shader channel count");
        m_CurrentChannels = 0;
    }
    StreamMasks masks = {0, 0, 0, 0};
    uint32_t present = 0;
    int64_t strides[kMaxVertexStreams] = {0, 0, 0, 0};
    ChannelFormats formats;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        formats[c] = {info.format, info.dimension};
        if (info.dimension == 0)
            continue;
        // A stream outside the table, an unknown format or a stride past 8
        // bits cannot be laid out: the data is refused.
        if (info.stream >= kMaxVertexStreams || info.format >= kChannelFormatCount)
        {
            m_ReadValid = false;
            continue;
        }
        masks[info.stream] |= 1u << c;
        present |= 1u << c;
        // Summed in 64 bits, so that an oversized stride is seen below before it is narrowed to 8
        // bits.
        strides[info.stream] += int64_t(GetChannelFormatSize(info.format)) * info.dimension;
    }
    for (int64_t stride : strides)
        if (stride > 255)
            m_ReadValid = false;
    if (!m_ReadValid)
    {
        StreamMasks none = {0, 0, 0, 0};
        std::memset(m_Channels, 0, sizeof(m_Channels));
        m_CurrentChannels = 0;
        // With no channel in any stream mask, this leaves a layout with no streams and no data.
        BuildLayout(0, 0, kChannelMaskAll, none, kDefaultChannelFormats);
        return;
    }
    // The block must stay addressable with 32-bit offsets.
    uint64_t total = 0;
    if (present != 0)
    {
        // The 15 allows for the largest gap that 16-byte alignment can add before a stream. A
        // stride of 76 with 30 million vertices gives about 2.28 billion bytes, above the limit,
        // and is refused.
        for (int64_t stride : strides)
            total += uint64_t(stride) * vertexCount + 15;
        if (total > 0x7FFFFFF0u)
        {
            m_ReadValid = false;
            StreamMasks none = {0, 0, 0, 0};
            std::memset(m_Channels, 0, sizeof(m_Channels));
            m_CurrentChannels = 0;
            BuildLayout(0, 0, kChannelMaskAll, none, kDefaultChannelFormats);
            return;
        }
        m_CurrentChannels = 0;
        // Every present channel counts as added, so it takes its format from the stored table.
        // Stored offsets are not used: BuildLayout packs the channels afresh.
        BuildLayout(vertexCount, present, ~present, masks, formats);
    }
    else
    {
        // Reached when no table entry has a dimension. All channels named by the mask then share
        // stream 0.
        StreamMasks first = {m_CurrentChannels, 0, 0, 0};
        const uint32_t mask = m_CurrentChannels;
        uint64_t stride = uint64_t(CalculateStride(mask, kDefaultChannelFormats));
        if (stride * vertexCount > 0x7FFFFFF0u)
        {
            m_ReadValid = false;
            m_CurrentChannels = 0;
            StreamMasks none = {0, 0, 0, 0};
            BuildLayout(0, 0, kChannelMaskAll, none, kDefaultChannelFormats);
            return;
        }
        m_CurrentChannels = 0;
        BuildLayout(vertexCount, mask, ~mask, first, kDefaultChannelFormats);
    }
}
