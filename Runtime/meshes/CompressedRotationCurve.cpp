/*
 * Turns a rotation curve into a compact record and back. Compression writes three independent
 * streams: key times as differences in hundredths of a second, rotations as 32-bit codes, and
 * slopes as floats of 6 bits each. Decompression first checks that the counts of the three streams
 * agree, then decodes each one and joins them key by key. The bit writer and reader share a
 * running bit position, so packing and unpacking must visit the same fields in the same order and
 * with the same widths.
 */
#include "Runtime/meshes/CompressedRotationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Only sets bits and never clears them, so the target bytes must be zero beforehand. The position
// is passed by reference and moves on by `bits`, which lets consecutive calls append fields that
// cross byte borders.
void WriteBits(uint8_t* data, uint64_t& bit, uint32_t value, int bits)
{
    for (int i = 0; i < bits; ++i, ++bit)
        if (value & (1u << i))
            data[bit / 8] |= uint8_t(1u << (bit % 8));
}

uint32_t ReadBits(const uint8_t* data, uint64_t& bit, int bits)
{
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i, ++bit)
        if (data[bit / 8] & (1u << (bit % 8)))
            value |= 1u << i;
    return value;
}
} // namespace

void PackedQuatVector::PackQuats(const Quaternionf* values, int count)
{
    m_NumItems = count > 0 ? uint32_t(count) : 0;
    m_Data.clear();
    // Each item fills exactly four bytes: 3 header bits, one field of 9 and two of 10 make 32. The
    // zero fill is what WriteBits relies on.
    m_Data.resize_initialized(size_t(m_NumItems) * 4, 0);
    uint64_t bit = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const float q[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
        int largest = 0;
        float magnitude = std::fabs(q[0]);
        // The comparison is strict, so on a tie the lower index is dropped.
        for (int c = 1; c < 4; ++c)
            if (std::fabs(q[c]) > magnitude)
            {
                largest = c;
                magnitude = std::fabs(q[c]);
            }
        // Index in bits 0-1, sign in bit 2: a negative w as the largest gives 3 | 4 = 7.
        WriteBits(m_Data.data(), bit, uint32_t(largest) | (q[largest] < 0.0f ? 4u : 0u), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            // The component after the largest wraps around: when w (3) is dropped, x (0) gets the
            // 9 bits. UnpackQuats repeats this choice, and both must change together.
            const int bits = c == (largest + 1) % 4 ? 9 : 10;
            // Maps -1..1 onto the whole code range. With 10 bits, 0.5 gives t = 0.75 and 1023 *
            // 0.75 = 767.25, stored as 767; decoding yields 767 / 511.5 - 1, about 0.4995.
            const float t = std::clamp((q[c] + 1.0f) * 0.5f, 0.0f, 1.0f);
            WriteBits(m_Data.data(), bit, uint32_t(std::floor(float((1u << bits) - 1) * t)), bits);
        }
    }
}

bool PackedQuatVector::UnpackQuats(Quaternionf* destination) const
{
    if (m_Data.size() < size_t(m_NumItems) * 4)
        return false;
    uint64_t bit = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t header = ReadBits(m_Data.data(), bit, 3);
        const int largest = int(header & 3u);
        float q[4] = {0, 0, 0, 0};
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int bits = c == (largest + 1) % 4 ? 9 : 10;
            const uint32_t code = ReadBits(m_Data.data(), bit, bits);
            q[c] = static_cast<float>(code / (double((1u << bits) - 1) * 0.5) - 1.0);
            sum += q[c] * q[c];
        }
        // A sum above 1 would take the root of a negative number.
        const float rest = std::sqrt(std::max(0.0f, 1.0f - sum));
        // The dropped component follows from unit length, so a quaternion that was not normalised
        // before packing does not come back with its own length.
        q[largest] = (header & 4u) ? -rest : rest;
        destination[i] = Quaternionf(q[0], q[1], q[2], q[3]);
    }
    return true;
}

void PackTimes(PackedIntVector& out, const std::vector<QuaternionKey>& keys)
{
    // Starting from 0, the base moves only for negative times. Keys at -0.5, 0 and 1 become 0, 50
    // and 150 hundredths, stored as 0, 50, 100. The base itself is not stored, so they decode as
    // 0, 0.5 and 1.5.
    float base = 0.0f;
    for (const QuaternionKey& k : keys)
        base = std::min(base, k.time);
    std::vector<uint32_t> deltas;
    uint32_t previous = 0;
    for (const QuaternionKey& k : keys)
    {
        // Rounded, not truncated: 0.29 s is 28.999998 hundredths in single
        // precision and would come back a tick early.
        const uint32_t h = static_cast<uint32_t>(std::max(0.0f, std::floor((k.time - base) * 100.0f + 0.5f)));
        deltas.push_back(h - previous);
        previous = h;
    }
    out.PackInts(deltas.data(), int(deltas.size()));
}

void UnpackTimes(const PackedIntVector& in, std::vector<QuaternionKey>& keys)
{
    std::vector<uint32_t> deltas(in.m_NumItems);
    // The keys get their final count before decoding, so on a failed unpack the count is right but
    // no time has been written.
    keys.resize(in.m_NumItems);
    if (!in.UnpackInts(deltas.data()))
        return;
    uint32_t sum = 0;
    for (size_t i = 0; i < deltas.size(); ++i)
    {
        sum += deltas[i];
        keys[i].time = static_cast<float>(sum * 0.01);
    }
}

void CompressedAnimationCurve::CompressQuaternionCurve(const QuaternionCurve& source)
{
    const int n = static_cast<int>(source.keys.size());
    PackTimes(m_Times, source.keys);
    std::vector<Quaternionf> values;
    std::vector<float> slopes;
    // Out-slopes are stored whenever one differs from its in-slope (a NaN
    // never equals itself, so it keeps them too); dropping them otherwise
    // would lose the curve's broken tangents.
    bool outSlopesDiffer = false;
    for (const QuaternionKey& k : source.keys)
    {
        values.push_back(k.value);
        for (float f : {k.inSlope.x, k.inSlope.y, k.inSlope.z, k.inSlope.w})
            slopes.push_back(f);
        outSlopesDiffer = outSlopesDiffer || !(k.inSlope.x == k.outSlope.x && k.inSlope.y == k.outSlope.y &&
                                               k.inSlope.z == k.outSlope.z && k.inSlope.w == k.outSlope.w);
    }
    // All out-slopes follow all in-slopes instead of alternating with them, so leaving them out is
    // just a matter of packing the first 4 * n floats.
    for (const QuaternionKey& k : source.keys)
        for (float f : {k.outSlope.x, k.outSlope.y, k.outSlope.z, k.outSlope.w})
            slopes.push_back(f);
    m_Values.PackQuats(values.data(), n);
    const int count = outSlopesDiffer ? 8 * n : 4 * n;
    m_Slopes.PackFloats(slopes.data(), 1, 4, count, 6, false);
    m_PreInfinity = source.preInfinity;
    m_PostInfinity = source.postInfinity;
    m_Path = source.path;
}

bool CompressedAnimationCurve::DecompressQuaternionCurve(QuaternionCurve& destination) const
{
    destination.preInfinity = m_PreInfinity;
    destination.postInfinity = m_PostInfinity;
    destination.path = m_Path;
    // Every count comes from the stored record; only the rotations' bytes
    // bound them (times and slopes of no bits hold any count in no bytes), so
    // nothing is sized before the three agree with the rotations held.
    const uint32_t n = m_Values.m_NumItems;
    const uint64_t slopeCount = m_Slopes.m_NumItems;
    // Four slope floats per key mean in-slopes only, eight mean both: three keys need 12 or 24.
    if (m_Values.m_Data.size() < uint64_t(n) * 4 || m_Times.m_NumItems != n ||
        (slopeCount != 4ull * n && slopeCount != 8ull * n))
    {
        destination.keys.clear();
        return false;
    }
    UnpackTimes(m_Times, destination.keys);
    std::vector<Quaternionf> values(n);
    bool ok = m_Values.UnpackQuats(values.data());
    std::vector<float> slopes(m_Slopes.m_NumItems);
    // The call stands before `&& ok` so that the slopes are decoded even when the rotations
    // failed.
    ok = m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, int(m_Slopes.m_NumItems)) && ok;
    const bool both = m_Slopes.m_NumItems == 8 * n;
    for (uint32_t i = 0; i < n && i < destination.keys.size(); ++i)
    {
        QuaternionKey& k = destination.keys[i];
        k.value = values[i];
        // Slopes past the stored items are left as the keys had them.
        if (slopes.size() >= 4 * size_t(i) + 4)
            k.inSlope = Quaternionf(slopes[4 * i], slopes[4 * i + 1], slopes[4 * i + 2], slopes[4 * i + 3]);
        // With three keys, key 1 has its in-slope at 4-7 and its out-slope at 12 + 4 = 16-19.
        // Without a second half, the out-slope is read from 4-7 as well.
        const size_t out = both ? 4 * size_t(n) + 4 * i : 4 * size_t(i);
        if (slopes.size() >= out + 4)
            k.outSlope = Quaternionf(slopes[out], slopes[out + 1], slopes[out + 2], slopes[out + 3]);
    }
    return ok;
}
