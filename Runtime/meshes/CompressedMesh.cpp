/*
 * Packs a mesh's channels into bit streams and rebuilds a mesh from them. Compress quantises float
 * channels against one minimum and range per vector and stores integers at the width of the
 * largest; Decompress reverses this after IsConsistent has checked the stored counts, widths and
 * byte sizes against each other. The item count of m_Vertices gives the vertex count that the
 * other channels are measured by. Normals and tangents keep only x, y and signs, and bone weights
 * are stored in 31sts, so the packing and unpacking code for these must change together.
 */
#include "Runtime/meshes/CompressedMesh.h"

#include "core/log/LogAssert.h"
#include "Runtime/meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Appends and reads items of up to 32 bits, least significant bit first.
class BitWriter
{
public:
    // The buffer must start zeroed, since Write only ORs bits in, and must be sized beforehand,
    // since nothing here checks its end.
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    void Write(uint32_t value, int bits)
    {
        int written = 0;
        while (written < bits)
        {
            // An item may straddle bytes. Writing 22 (binary 10110) in 5 bits at bit 6 puts the
            // low two bits, 10, at the top of this byte and the remaining 101 at the bottom of the
            // next.
            const int take = std::min(8 - m_Bit, bits - written);
            const uint32_t part = (value >> written) & ((1u << take) - 1u);
            m_Data[m_Byte] |= static_cast<uint8_t>(part << m_Bit);
            written += take;
            m_Bit += take;
            if (m_Bit == 8)
            {
                m_Bit = 0;
                ++m_Byte;
            }
        }
    }

private:
    uint8_t* m_Data;
    size_t m_Byte = 0;
    int m_Bit = 0;
};

class BitReader
{
public:
    // Reading can start at any item: item 3 of a 10-bit stream begins at bit 30, which is byte 3,
    // bit 6.
    BitReader(const uint8_t* data, uint64_t startBit) : m_Data(data), m_Byte(startBit / 8), m_Bit(int(startBit % 8)) {}
    uint32_t Read(int bits)
    {
        uint64_t value = 0;
        int gathered = 0;
        while (gathered < bits)
        {
            // This takes all the rest of the byte, possibly more than was asked for; the 64-bit
            // value has room for the surplus and the mask on return removes it.
            value |= uint64_t(m_Data[m_Byte] >> m_Bit) << gathered;
            const int took = std::min(8 - m_Bit, bits - gathered);
            gathered += took;
            m_Bit += took;
            if (m_Bit == 8)
            {
                m_Bit = 0;
                ++m_Byte;
            }
        }
        return bits >= 32 ? uint32_t(value) : uint32_t(value & ((uint64_t(1) << bits) - 1));
    }

private:
    const uint8_t* m_Data;
    size_t m_Byte;
    int m_Bit;
};

uint64_t BytesFor(uint64_t items, int bits)
{
    // Rounds up to whole bytes: 3 items of 10 bits are 30 bits and take 4 bytes. The 64-bit
    // product cannot overflow for a 32-bit count and a width of up to 32.
    return (items * uint64_t(bits) + 7) / 8;
}

uint32_t MaxCode(int bits)
{
    // Shifting a 32-bit one by 32 is undefined, so the full width has its own case.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// The bytes must hold every item's bits. A vector of no bits stores no
// bytes: bytes there mean a damaged bit size, whose count the data no longer
// bounds.
bool HoldsItsItems(uint32_t items, uint8_t bits, size_t bytes)
{
    // The width comes from a stored byte and could be as high as 255, while BitReader returns at
    // most 32 bits per item.
    if (bits > 32)
        return false;
    if (bits == 0)
        return bytes == 0;
    return bytes >= BytesFor(items, bits);
}

// Vectors of no bits are all zeros, and nothing in the data bounds their
// count: it must follow from the vertex count. An index buffer of nothing but
// vertex 0 draws nothing; one longer than a triangle per vertex a mesh may
// have is a damaged count.
constexpr uint64_t kMaxZeroBitIndices = 3ull * 65536;

void LogCorrupt()
{
    ErrorString("Corrupt compressed mesh");
}

// The number of bits needed for the largest value: 0 needs none, 5 needs 3. The test for 32 comes
// first so that the shift stays defined.
int BitsOfLargest(uint32_t largest)
{
    int bits = 0;
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    return bits;
}
} // namespace

MeshCompressionBits GetMeshCompressionBits(int level)
{
    // Levels other than 2 and 3 share the default, whose four widths are nowhere smaller than
    // theirs.
    switch (level)
    {
    case 2:
        return {16, 8, 10, 6};
    case 3:
        return {10, 6, 8, 4};
    default:
        return {20, 8, 16, 8};
    }
}

// PackedFloatVector -----------------------------------------------------------

void PackedFloatVector::PackFloats(const float* values, int components, int stride, int chunkCount, int bits,
                                   bool adjustToRange)
{
    // Starting from the infinities lets the first number replace both bounds. A NaN fails both
    // comparisons and leaves them as they are.
    float lo = velto::math::kInfinity, hi = -velto::math::kInfinity;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(values);
    for (int i = 0; i < chunkCount; ++i)
    {
        // stride is in bytes and leads from one chunk to the next, so interleaved vertex data can
        // be packed in place.
        const float* chunk = reinterpret_cast<const float*>(base + size_t(i) * stride);
        for (int c = 0; c < components; ++c)
        {
            lo = std::min(lo, chunk[c]);
            hi = std::max(hi, chunk[c]);
        }
    }
    m_NumItems = uint32_t(components) * uint32_t(std::max(chunkCount, 0));
    if (m_NumItems == 0)
    {
        m_Range = m_Start = 0.0f;
        m_BitSize = 0;
        m_Data.clear_dealloc();
        return;
    }
    // With adjustToRange the width follows the range, which keeps the step between codes about
    // constant: from 8 bits, a range of 4 gives 10 bits and a range of 0.25 gives 6, both a step
    // near 1/256.
    m_Range = hi - lo;
    m_Start = lo;
    // An infinite range (infinite values, or finite ones too far apart) adds
    // no bits: the bit size is clamped below anyway.
    if (adjustToRange && m_Range > 0.0f && std::isfinite(m_Range))
        bits += static_cast<int>(std::ceil(std::log2(m_Range)));
    // Equal finite values need no bits, as m_Start alone restores them. A small range can also
    // bring the width down to 0, and then all items decode to the minimum.
    m_BitSize = lo == hi ? 0 : static_cast<uint8_t>(std::clamp(bits, 0, 32));
    m_Data.clear();
    // BitWriter ORs into these bytes, so they must all be zero, including those an earlier pack
    // used.
    m_Data.resize_initialized(BytesFor(m_NumItems, m_BitSize), 0);
    if (m_BitSize == 0)
        return;
    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    const uint32_t maxCode = MaxCode(m_BitSize);
    BitWriter writer(m_Data.data());
    for (int i = 0; i < chunkCount; ++i)
    {
        const float* chunk = reinterpret_cast<const float*>(base + size_t(i) * stride);
        for (int c = 0; c < components; ++c)
        {
            // A value that is not a number packs as the smallest code.
            const float raw = (chunk[c] - m_Start) * scale;
            const float t = raw >= 0.0f ? std::min(raw, 1.0f) : 0.0f;
            // Rounds to the nearest code. With 8 bits, start 0 and range 2, the value 0.5 gives
            // 255 * 0.25 + 0.5 = 64.25, so code 64, which decodes to about 0.502.
            const float code = std::floor(float(maxCode) * t + 0.5f);
            // Above 24 bits float(maxCode) rounds up to the next power of two, which no longer
            // fits the width, and at 32 bits converting it to uint32_t would be undefined. The
            // comparison returns maxCode itself instead.
            writer.Write(code >= float(maxCode) ? maxCode : uint32_t(code), m_BitSize);
        }
    }
}

bool PackedFloatVector::IsConsistent() const
{
    return HoldsItsItems(m_NumItems, m_BitSize, m_Data.size());
}

// startItem counts single floats, not chunks, and stride is in bytes. A chunkCount of -1 means as
// many whole chunks as the full vector holds. All checks come before the first write, so a false
// return leaves the destination untouched.
bool PackedFloatVector::UnpackFloats(float* destination, int components, int stride, int startItem,
                                     int chunkCount) const
{
    if (components <= 0 || startItem < 0 || !IsConsistent())
        return false;
    if (chunkCount == -1)
        chunkCount = int(m_NumItems / uint32_t(components));
    // The sum is taken in 64 bits so that large arguments cannot wrap around and pass the test.
    if (chunkCount < 0 || uint64_t(startItem) + uint64_t(chunkCount) * components > m_NumItems)
        return false;
    // MaxCode(0) is 0, so the zero-width case must avoid the division. Double precision holds
    // codes of up to 32 bits exactly, which float would not.
    const double scale = m_BitSize == 0 ? double(m_Range) : double(m_Range) / double(MaxCode(m_BitSize));
    BitReader reader(m_Data.data(), uint64_t(startItem) * m_BitSize);
    uint8_t* out = reinterpret_cast<uint8_t*>(destination);
    for (int i = 0; i < chunkCount; ++i, out += stride)
    {
        float* chunk = reinterpret_cast<float*>(out);
        for (int c = 0; c < components; ++c)
        {
            const uint32_t code = m_BitSize ? reader.Read(m_BitSize) : 0;
            chunk[c] = static_cast<float>(scale * code + m_Start);
        }
    }
    return true;
}

// PackedIntVector -------------------------------------------------------------

void PackedIntVector::PackInts(const uint32_t* values, int count)
{
    m_NumItems = count > 0 ? uint32_t(count) : 0;
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    // The largest value sets one width for all items: 3, 9 and 4 take 4 bits each, 12 bits in 2
    // bytes. If all are zero, only the count is stored.
    m_BitSize = count > 0 ? static_cast<uint8_t>(BitsOfLargest(largest)) : 0;
    m_Data.clear();
    m_Data.resize_initialized(BytesFor(m_NumItems, m_BitSize), 0);
    if (m_BitSize == 0)
        return;
    BitWriter writer(m_Data.data());
    for (int i = 0; i < count; ++i)
        writer.Write(values[i], m_BitSize);
}

void PackedIntVector::PackInts(const uint16_t* values, int count)
{
    // Widening to 32 bits lets both overloads share one packer; the width still comes from the
    // values, so it stays at 16 or below.
    std::vector<uint32_t> wide(values, values + std::max(count, 0));
    PackInts(wide.data(), count);
}

bool PackedIntVector::IsConsistent() const
{
    return HoldsItsItems(m_NumItems, m_BitSize, m_Data.size());
}

// The destination must have room for m_NumItems values, as there is no capacity argument to check
// against.
bool PackedIntVector::UnpackInts(uint32_t* destination) const
{
    if (!IsConsistent())
        return false;
    BitReader reader(m_Data.data(), 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        destination[i] = m_BitSize ? reader.Read(m_BitSize) : 0;
    return true;
}

bool PackedIntVector::UnpackInts(uint16_t* destination) const
{
    if (!IsConsistent())
        return false;
    BitReader reader(m_Data.data(), 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        destination[i] = static_cast<uint16_t>(m_BitSize ? reader.Read(m_BitSize) : 0);
    return true;
}

// CompressedMesh --------------------------------------------------------------

bool CompressedMesh::IsConsistent() const
{
    const uint32_t v = m_Vertices.m_NumItems;
    // Positions are stored as three floats per vertex, so any other count gives no vertex count to
    // check the rest against.
    if (v % 3 != 0)
        return false;
    const uint32_t n = v / 3;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    // Normals carry one sign per vertex, for z. Tangents carry two, for z and w, which is why
    // their sign count is doubled.
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;
    // Stored bit sizes and byte counts are checked too: the decoder reads
    // exactly what they claim.
    for (const PackedFloatVector* f : {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors})
        if (!f->IsConsistent())
            return false;
    for (const PackedIntVector* i : {&m_NormalSigns, &m_TangentSigns, &m_Weights, &m_BoneIndices, &m_Triangles})
        if (!i->IsConsistent())
            return false;
    // The index limit keeps the buffer size that Decompress computes, two bytes per index, below
    // 2^31.
    if (n > 65535 || m_Triangles.m_NumItems > 0x7FFFFFFFu / 2)
        return false;
    if (m_Triangles.m_BitSize == 0 && m_Triangles.m_NumItems != 0 &&
        (n == 0 || m_Triangles.m_NumItems > kMaxZeroBitIndices))
        return false;
    // Every vertex's weights add up to 31, so weights of no bits are damage;
    // a vertex names at most four bones.
    if (m_Weights.m_BitSize == 0 && m_Weights.m_NumItems != 0)
        return false;
    if (m_BoneIndices.m_BitSize == 0 && m_BoneIndices.m_NumItems > 4ull * n)
        return false;
    // Texture coordinates must hold what the set table names.
    uint64_t uvItems = 0;
    if (m_UVInfo != 0)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Each set has four bits: 4 marks it as present and the low two hold its dimension
            // less one. For 0x65, set 0 has 2 components and set 1 has 3, so 100 vertices need 500
            // items.
            const uint32_t bits = (m_UVInfo >> (4 * i)) & 0xFu;
            if (bits & 4u)
                uvItems += uint64_t(n) * ((bits & 3u) + 1);
        }
    }
    else if (m_UV.m_NumItems != 0)
        uvItems = m_UV.m_NumItems >= 4ull * n ? 4ull * n : 2ull * n;
    // Surplus items are accepted. With too few, UnpackFloats would refuse a set, and Decompress,
    // which ignores that result, would leave its coordinates unwritten.
    if (uvItems > m_UV.m_NumItems)
        return false;
    return true;
}

namespace
{
// A unit vector from its x and y and the sign of z; an x, y outside the unit
// circle is scaled onto it (z = 0).
Vector3f RebuildUnitXY(float x, float y, bool positive)
{
    // For (0.6, 0) the missing z is 0.8. For (0.9, 0.6) the squares add up to 1.17, so both are
    // divided by about 1.082, giving (0.832, 0.555, 0). Quantised values near the rim can land
    // outside like this.
    float z;
    const float r = 1.0f - x * x - y * y;
    if (r >= 0.0f)
        z = std::sqrt(r);
    else
    {
        z = 0.0f;
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
    }
    return Vector3f(x, y, positive ? z : -z);
}

// Weights in 31sts, up to three per vertex with the fourth implied by the rest
// of 31; a vertex ends early once its weights reach 31. skin holds n zeroed
// influences.
void UnpackBoneInfluences(const std::vector<uint32_t>& weights, const std::vector<uint32_t>& bones, uint32_t n,
                          dynamic_array<BoneInfluence>& skin)
{
    // weights and bones advance separately, because a fourth influence has a bone index but no
    // stored weight.
    uint32_t vertex = 0, total = 0, boneAt = 0;
    int slot = 0;
    // Stops at the end of either array and never writes past vertex n - 1.
    for (size_t w = 0; w < weights.size() && vertex < n && boneAt < bones.size(); ++w)
    {
        BoneInfluence& b = skin[vertex];
        b.weight[slot] = static_cast<float>(weights[w] / 31.0);
        b.boneIndex[slot] = int32_t(bones[boneAt++]);
        total += weights[w];
        if (total < 31)
        {
            if (slot == 2)
            {
                // Three weights that stay below 31 leave the rest to the fourth: 12, 9 and 6 add
                // up to 27, so it gets 4/31.
                b.weight[3] = static_cast<float>((31 - total) / 31.0);
                b.boneIndex[3] = boneAt < bones.size() ? int32_t(bones[boneAt++]) : 0;
                ++vertex;
                slot = 0;
                total = 0;
            }
            else
                ++slot;
        }
        else
        {
            // A total of 31 or more ends the vertex, and the next weight belongs to the following
            // one. Weights 20 and 11, for example, finish a vertex after two slots.
            for (int l = slot + 1; l < 4; ++l)
            {
                b.weight[l] = 0.0f;
                b.boneIndex[l] = 0;
            }
            ++vertex;
            slot = 0;
            total = 0;
        }
    }
}
} // namespace

// Consistency is checked before anything is touched, so a corrupt object returns false and leaves
// the mesh as it was. The results of the unpack calls below are ignored on the strength of that
// check.
bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!IsConsistent())
    {
        LogCorrupt();
        return false;
    }
    const uint32_t n = m_Vertices.m_NumItems / 3;
    // Must come before the const_cast below: the index buffer is written in place, and other users
    // of shared data must not see that.
    mesh.UnshareMeshData();
    SharedMeshData& data = const_cast<SharedMeshData&>(mesh.GetSharedData());
    data.indexBuffer.resize_uninitialized(size_t(m_Triangles.m_NumItems) * 2);
    m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(data.indexBuffer.data()));

    ChannelFormats formats;
    // Starts from the default formats and changes only what the stored data calls for: the
    // dimension of texture coordinate sets and the format of colours.
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    uint32_t mask = 0;
    if (m_Vertices.m_NumItems != 0)
        mask |= kChannelMaskVertex;
    if (m_Normals.m_NumItems != 0)
        mask |= kChannelMaskNormal;
    if (m_UVInfo != 0)
    {
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t bits = (m_UVInfo >> (4 * i)) & 0xFu;
            if (bits & 4u)
            {
                mask |= 1u << (kShaderChannelTexCoord0 + i);
                formats[kShaderChannelTexCoord0 + i].dimension = static_cast<uint8_t>((bits & 3u) + 1);
            }
        }
    }
    else if (m_UV.m_NumItems != 0)
    {
        mask |= kChannelMaskTexCoord0;
        // Without a set table the coordinates are two-component sets, so four items per vertex
        // mean a second set.
        if (m_UV.m_NumItems == 4 * n)
            mask |= kChannelMaskTexCoord1;
    }
    if (m_Tangents.m_NumItems != 0)
        mask |= kChannelMaskTangent;
    if (m_FloatColors.m_NumItems != 0)
    {
        mask |= kChannelMaskColor;
        // Byte colours can only hold 0 to 1. If the stored minimum or maximum lies outside that,
        // the channel becomes four floats.
        if (m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f)
            formats[kShaderChannelColor] = {kChannelFormatFloat, 4};
    }
    mesh.ResizeVertices(n, mask, &formats);
    VertexData& vd = mesh.GetWritableVertexData();
    // Comes before colour bytes are written; its counterpart, ConvertColorsToDeviceOrder, follows
    // once they are in place.
    mesh.ConvertColorsToStoredOrder();
    // An empty mesh is a success, not a failure; its index buffer and channel layout have been set
    // by now.
    if (n == 0)
        return true;
    uint8_t* bytes = vd.GetDataPtr();
    if (bytes == nullptr)
        return true;
    m_Vertices.UnpackFloats(reinterpret_cast<float*>(bytes + vd.GetChannelOffset(kShaderChannelVertex)), 3,
                            vd.GetChannelStride(kShaderChannelVertex), 0, int(n));
    // The sets lie one after another in m_UV, not interleaved. With 100 vertices and a
    // two-component set 0, set 1 starts at item 200. Absent sets take no items and do not move the
    // start.
    int uvStart = 0;
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
    {
        if (!vd.HasChannel(c))
            continue;
        const int d = vd.GetChannel(c).dimension;
        m_UV.UnpackFloats(reinterpret_cast<float*>(bytes + vd.GetChannelOffset(c)), d, vd.GetChannelStride(c), uvStart,
                          int(n));
        uvStart += int(n) * d;
    }
    if (m_Normals.m_NumItems != 0)
    {
        std::vector<float> xy(2 * size_t(n));
        std::vector<uint32_t> signs(n);
        // Unpacks into a tight array of pairs, 8 bytes apart, because z has to be rebuilt before
        // the vertex can be written.
        m_Normals.UnpackFloats(xy.data(), 2, 8, 0, int(n));
        m_NormalSigns.UnpackInts(signs.data());
        uint8_t* p = bytes + vd.GetChannelOffset(kShaderChannelNormal);
        for (uint32_t k = 0; k < n; ++k, p += vd.GetChannelStride(kShaderChannelNormal))
        {
            const Vector3f v = RebuildUnitXY(xy[2 * k], xy[2 * k + 1], signs[k] != 0);
            std::memcpy(p, &v, 12);
        }
    }
    if (m_Tangents.m_NumItems != 0)
    {
        std::vector<float> xy(2 * size_t(n));
        std::vector<uint32_t> signs(2 * size_t(n));
        m_Tangents.UnpackFloats(xy.data(), 2, 8, 0, int(n));
        m_TangentSigns.UnpackInts(signs.data());
        uint8_t* p = bytes + vd.GetChannelOffset(kShaderChannelTangent);
        for (uint32_t k = 0; k < n; ++k, p += vd.GetChannelStride(kShaderChannelTangent))
        {
            const Vector3f v = RebuildUnitXY(xy[2 * k], xy[2 * k + 1], signs[2 * k] != 0);
            // Only the sign of w is stored, so it comes back as exactly 1 or -1.
            const float t[4] = {v.x, v.y, v.z, signs[2 * k + 1] != 0 ? 1.0f : -1.0f};
            std::memcpy(p, t, 16);
        }
    }
    if (m_FloatColors.m_NumItems != 0)
    {
        std::vector<float> colors(4 * size_t(n));
        m_FloatColors.UnpackFloats(colors.data(), 4, 16, 0, int(n));
        uint8_t* p = bytes + vd.GetChannelOffset(kShaderChannelColor);
        // The format is read back from the resized vertex data, so the bytes written here match
        // the channel's actual layout: 4 for byte colours, 16 for floats.
        const bool byteColors = vd.GetChannel(kShaderChannelColor).format == kChannelFormatColor;
        for (uint32_t k = 0; k < n; ++k, p += vd.GetChannelStride(kShaderChannelColor))
        {
            const float* c = &colors[4 * k];
            if (byteColors)
            {
                const Color32 c32 = ColorRGBAToColor32(ColorRGBA(c[0], c[1], c[2], c[3]));
                std::memcpy(p, &c32, 4);
            }
            else
                std::memcpy(p, c, 16);
        }
        if (byteColors)
            mesh.ConvertColorsToDeviceOrder();
    }
    if (m_Weights.m_NumItems != 0)
    {
        std::vector<uint32_t> weights(m_Weights.m_NumItems);
        std::vector<uint32_t> bones(m_BoneIndices.m_NumItems);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
        dynamic_array<BoneInfluence>& skin = mesh.GetSkinWritable();
        skin.resize_uninitialized(n);
        // The resize leaves the memory undefined, and unpacking may stop before the last vertex if
        // either array runs out. Vertices it does not reach keep zero weights and bone 0.
        std::memset(skin.data(), 0, sizeof(BoneInfluence) * n);
        UnpackBoneInfluences(weights, bones, n, skin);
    }
    return true;
}

// The object is reset first, so channels the mesh lacks end up empty and m_UVInfo, which is built
// up by OR, starts at zero.
void CompressedMesh::Compress(Mesh& mesh, const MeshCompressionBits& bits)
{
    *this = CompressedMesh();
    const VertexData& vd = mesh.GetVertexData();
    const uint32_t n = vd.GetVertexCount();
    const uint8_t* bytes = vd.GetDataPtr();
    // A channel in another format, or with fewer components than asked for, is left out of the
    // result without an error.
    auto isFloat = [&](int c, int dim) {
        return vd.HasChannel(c) && vd.GetChannel(c).format == kChannelFormatFloat && vd.GetChannel(c).dimension >= dim;
    };
    if (bytes != nullptr && isFloat(kShaderChannelVertex, 3))
        m_Vertices.PackFloats(reinterpret_cast<const float*>(bytes + vd.GetChannelOffset(kShaderChannelVertex)), 3,
                              vd.GetChannelStride(kShaderChannelVertex), int(n), bits.vertex, false);
    const SharedMeshData& data = mesh.GetSharedData();
    m_Triangles.PackInts(data.GetIndices(), int(data.GetIndexCount()));
    std::vector<float> uvs;
    for (int i = 0; i < 4; ++i)
    {
        const int c = kShaderChannelTexCoord0 + i;
        if (!isFloat(c, 1) || bytes == nullptr)
            continue;
        const int d = vd.GetChannel(c).dimension;
        // Writes the table entry that IsConsistent and Decompress read: a two-component set gives
        // 1 | 4 = 5, shifted to its own four bits.
        m_UVInfo |= uint32_t((d - 1) | 4) << (4 * i);
        const uint8_t* p = bytes + vd.GetChannelOffset(c);
        for (uint32_t k = 0; k < n; ++k, p += vd.GetChannelStride(c))
            for (int j = 0; j < d; ++j)
            {
                float f;
                std::memcpy(&f, p + 4 * j, 4);
                uvs.push_back(f);
            }
    }
    // All sets are packed as a single chunk, so the stride of 0 is never used to step. They share
    // one minimum and range, and adjustToRange widens the codes when one set spans a lot.
    if (!uvs.empty())
        m_UV.PackFloats(uvs.data(), int(uvs.size()), 0, 1, bits.uv, true);
    // The length of the vector is not stored, so it decodes as a unit vector whatever it was. A z
    // or w of exactly 0 counts as negative. Callers must have checked that bytes is not null.
    auto packDirections = [&](int channel, PackedFloatVector& xy, PackedIntVector& signs, bool withW) {
        std::vector<float> values(2 * size_t(n));
        std::vector<uint32_t> s(withW ? 2 * size_t(n) : n);
        const uint8_t* p = bytes + vd.GetChannelOffset(channel);
        for (uint32_t k = 0; k < n; ++k, p += vd.GetChannelStride(channel))
        {
            float v[4] = {0, 0, 0, 0};
            std::memcpy(v, p, withW ? 16 : 12);
            values[2 * k] = v[0];
            values[2 * k + 1] = v[1];
            if (withW)
            {
                s[2 * k] = v[2] > 0.0f;
                s[2 * k + 1] = v[3] > 0.0f;
            }
            else
                s[k] = v[2] > 0.0f;
        }
        xy.PackFloats(values.data(), 2, 8, int(n), bits.normal, false);
        signs.PackInts(s.data(), int(s.size()));
    };
    if (bytes != nullptr && isFloat(kShaderChannelNormal, 3))
        packDirections(kShaderChannelNormal, m_Normals, m_NormalSigns, false);
    if (bytes != nullptr && isFloat(kShaderChannelTangent, 4))
        packDirections(kShaderChannelTangent, m_Tangents, m_TangentSigns, true);
    if (bytes != nullptr && vd.HasChannel(kShaderChannelColor))
    {
        std::vector<ColorRGBA> colors;
        mesh.GetColors(colors);
        // A colour count that differs from the vertex count would fail IsConsistent later, so such
        // colours are left out. The empty test below matters for a mesh of no vertices, where
        // front() would be undefined.
        if (colors.size() == n)
            m_FloatColors.PackFloats(colors.empty() ? nullptr : &colors.front().r, 4, 16, int(n), bits.color, false);
    }
    const dynamic_array<BoneInfluence>& skin = data.skin;
    if (!skin.empty())
    {
        std::vector<uint32_t> weights, bones;
        for (const BoneInfluence& b : skin)
        {
            // m becomes the last slot with a non-zero weight, or 0 if there is none; zero weights
            // before it are still stored, as the reader relies on slot order.
            int m = 0;
            for (int l = 1; l < 4; ++l)
                if (b.weight[l] != 0.0f)
                    m = l;
            uint32_t total = 0;
            int stored = 0;
            // Ends after three weights, after slot m or once the total reaches 31, matching the
            // points where UnpackBoneInfluences moves to the next vertex.
            for (int l = 0; l < 3 && l <= m && total <= 30; ++l)
            {
                // Weights outside 0..1 (or not numbers) are clamped into 31sts.
                const float scaled = b.weight[l] * 31.0f;
                // The conversion truncates, so weights that add up to 1 do not exceed 31 in total.
                // What is lost is made up for below.
                const uint32_t code = scaled >= 0.0f ? static_cast<uint32_t>(std::min(scaled, 31.0f)) : 0u;
                weights.push_back(code);
                bones.push_back(uint32_t(b.boneIndex[l]));
                total += code;
                ++stored;
            }
            // The reader ends a vertex early only at 31, so the remainder must go somewhere. With
            // a fourth influence only its bone is stored and the weight is implied. Otherwise the
            // last stored weight takes it: 0.5, 0.3 and 0.2 become 15, 9 and 6, and the 6 is
            // raised to 7. A vertex whose weights are all zero ends up with 31 on its first bone.
            if (m == 3 && total <= 30)
                bones.push_back(uint32_t(b.boneIndex[3]));
            else if (m <= 2 && total <= 30 && stored > 0)
                weights.back() += 31 - total;
        }
        m_Weights.PackInts(weights.data(), int(weights.size()));
        m_BoneIndices.PackInts(bones.data(), int(bones.size()));
    }
}
