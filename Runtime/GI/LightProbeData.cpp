// The stored probe set: "LPRB", version 1, then the counts of positions,
// tetrahedra, baked probes and probe sets (uint32 each), then positions and
// hull rays (3 floats per probe each), tetrahedra (4 + 4 int32, 9 + 3
// floats), baked SH (27 floats) and probe sets (two uint64, offset and count
// as int32). Little-endian, nothing after the last record.
#include "Runtime/GI/LightProbes.h"

#include "core/log/Assert.h"

#include <cmath>
#include <cstring>

namespace
{
// ReadBody fills whole Vector3f arrays through a pointer to the first x, which works only while
// the struct has no padding.
static_assert(sizeof(Vector3f) == 12, "read as three floats");
const char kMagic[4] = {'L', 'P', 'R', 'B'};
const uint32_t kVersion = 1;
// 4 bytes of magic, 4 of version and four 4-byte counts.
const size_t kHeaderSize = 24;
// 4 indices, 4 neighbours, 9 matrix values and 3 constants make 20 values of 4 bytes, 80 in all.
const size_t kTetrahedronSize = 20 * 4;
const size_t kProbeSetSize = 24;

// A cursor without bounds checks: ReadLightProbeData must have matched the total size against the
// counts before any record is read. It copies with memcpy, so the source needs no alignment.
struct Reader
{
    const uint8_t* p;
    template <class T> T Get()
    {
        T value;
        std::memcpy(&value, p, sizeof(T));
        p += sizeof(T);
        return value;
    }
    // Copies and advances before testing, so on false the output already holds the bad values and
    // the caller has to discard them.
    bool Floats(float* out, size_t count)
    {
        std::memcpy(out, p, count * 4);
        p += count * 4;
        for (size_t i = 0; i < count; ++i)
            if (!std::isfinite(out[i]))
                return false;
        return true;
    }
};

// Appends values as they lie in memory, so the byte order written is the machine's own.
struct Writer
{
    std::vector<uint8_t>& out;
    template <class T> void Put(const T& value)
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), b, b + sizeof(T));
    }
    void Floats(const float* v, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Put(v[i]);
    }
};

// Returns false with the array partly filled; ReadLightProbeData then clears the whole set.
bool ReadTetrahedra(Reader& r, LightProbes& out, uint32_t positions, uint32_t count)
{
    out.tetrahedra.resize(count);
    for (LightProbeTetrahedron& t : out.tetrahedra)
    {
        for (int32_t& index : t.indices)
            index = r.Get<int32_t>();
        for (int32_t& neighbor : t.neighbors)
            neighbor = r.Get<int32_t>();
        VELTO_FAIL_IF_V(!r.Floats(&t.matrix[0][0], 9) || !r.Floats(t.c, 3),
                        "Light probe data: a tetrahedron holds a value that is not a finite number", false);
        // The weight code indexes positions with the first three vertices unchecked, so this loop
        // is what keeps them in range. With 5 probes, 5 is refused in any slot and -1 passes only
        // in the fourth. Widening to int64 keeps -1 from turning into a huge unsigned number in
        // the comparison.
        for (int k = 0; k < 4; ++k)
        {
            // Only the fourth vertex of an outer cell may be negative.
            const bool vertexOk = t.indices[k] < int64_t(positions) && (t.indices[k] >= 0 || k == 3);
            VELTO_FAIL_IF_V(!vertexOk, "Light probe data: a tetrahedron names a probe that does not exist", false);
            VELTO_FAIL_IF_V(t.neighbors[k] < -1 || t.neighbors[k] >= int64_t(count),
                            "Light probe data: a tetrahedron names a neighbour that does not exist", false);
        }
    }
    return true;
}

bool ReadBody(Reader& r, LightProbes& out, uint32_t positions, uint32_t tetrahedra, uint32_t baked,
              uint32_t sets)
{
    out.positions.resize(positions);
    out.hullRays.resize(positions);
    // The zero tests come first because taking element 0 of an empty vector is undefined.
    const bool finite = (positions == 0 || r.Floats(&out.positions[0].x, size_t(positions) * 3)) &&
                        (positions == 0 || r.Floats(&out.hullRays[0].x, size_t(positions) * 3));
    VELTO_FAIL_IF_V(!finite, "Light probe data: a probe position or ray is not a finite number", false);
    if (!ReadTetrahedra(r, out, positions, tetrahedra))
        return false;
    out.bakedCoefficients.resize(baked);
    for (SphericalHarmonicsL2& sh : out.bakedCoefficients)
        VELTO_FAIL_IF_V(!r.Floats(sh.sh, SphericalHarmonicsL2::kFloatCount),
                        "Light probe data: a probe's coefficients are not finite numbers", false);
    out.probeSets.resize(sets);
    for (ProbeSetEntry& entry : out.probeSets)
    {
        entry.hash.hashData.u64[0] = r.Get<uint64_t>();
        entry.hash.hashData.u64[1] = r.Get<uint64_t>();
        entry.offset = r.Get<int32_t>();
        entry.count = r.Get<int32_t>();
        // Summed in 64 bits so that a large offset plus count cannot wrap. With 5 positions,
        // offset 3 and count 2 fit, while count 3 is refused.
        VELTO_FAIL_IF_V(entry.offset < 0 || entry.count < 0 || int64_t(entry.offset) + entry.count > positions,
                        "Light probe data: a probe set lies outside the probes", false);
    }
    return true;
}
} // namespace

// Checks magic, version and exact size before allocating from the counts, then reads the records
// in stored order. On every failure out is left as a default-constructed set, never half loaded.
bool ReadLightProbeData(const void* data, size_t size, LightProbes& out)
{
    out = LightProbes();
    VELTO_FAIL_IF_V(data == nullptr || size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0,
                    "Light probe data: not a probe set", false);
    Reader r{static_cast<const uint8_t*>(data) + 4};
    const uint32_t version = r.Get<uint32_t>();
    VELTO_FAIL_IF_V(version != kVersion, "Light probe data: unknown version", false);
    const uint32_t positions = r.Get<uint32_t>(), tetrahedra = r.Get<uint32_t>(), baked = r.Get<uint32_t>(),
                   sets = r.Get<uint32_t>();
    // 64-bit sums of 32-bit counts cannot overflow.
    const uint64_t expected = kHeaderSize + uint64_t(positions) * 24 + uint64_t(tetrahedra) * kTetrahedronSize +
                              uint64_t(baked) * SphericalHarmonicsL2::kFloatCount * 4 + uint64_t(sets) * kProbeSetSize;
    // Equality refuses both truncated data and trailing bytes, and ties the later allocations to
    // the size of the input. For example, 4 positions, 1 tetrahedron, 4 baked probes and no sets
    // need 24 + 96 + 80 + 432 = 632 bytes.
    VELTO_FAIL_IF_V(expected != size, "Light probe data: the counts do not match the size", false);
    // Cell and probe indices are int32, so larger counts could not be addressed.
    VELTO_FAIL_IF_V(positions > uint32_t(INT32_MAX) || tetrahedra > uint32_t(INT32_MAX),
                    "Light probe data: too many probes", false);
    if (!ReadBody(r, out, positions, tetrahedra, baked, sets))
    {
        out = LightProbes();
        return false;
    }
    // The lookup index is not stored, so it has to be derived once the probe sets are in place.
    LightProbes::RebuildProbeSetIndex(out);
    return true;
}

// Must keep the field order of ReadBody and ReadTetrahedra; a change to one side needs the same
// change on the other, and in the size constants. Realtime coefficients and the probe set index
// are not written.
std::vector<uint8_t> WriteLightProbeData(const LightProbes& probes)
{
    // The header has no count for hull rays: the reader takes as many as there are positions, so
    // unequal arrays would shift all that follows.
    VELTO_ASSERT(probes.hullRays.size() == probes.positions.size());
    std::vector<uint8_t> bytes(kMagic, kMagic + 4);
    Writer w{bytes};
    w.Put(kVersion);
    w.Put(uint32_t(probes.positions.size()));
    w.Put(uint32_t(probes.tetrahedra.size()));
    w.Put(uint32_t(probes.bakedCoefficients.size()));
    w.Put(uint32_t(probes.probeSets.size()));
    for (const Vector3f& v : probes.positions)
        w.Floats(&v.x, 3);
    for (const Vector3f& v : probes.hullRays)
        w.Floats(&v.x, 3);
    for (const LightProbeTetrahedron& t : probes.tetrahedra)
    {
        for (int32_t i : t.indices)
            w.Put(i);
        for (int32_t i : t.neighbors)
            w.Put(i);
        w.Floats(&t.matrix[0][0], 9);
        w.Floats(t.c, 3);
    }
    for (const SphericalHarmonicsL2& sh : probes.bakedCoefficients)
        w.Floats(sh.sh, SphericalHarmonicsL2::kFloatCount);
    for (const ProbeSetEntry& e : probes.probeSets)
    {
        w.Put(e.hash.hashData.u64[0]);
        w.Put(e.hash.hashData.u64[1]);
        w.Put(e.offset);
        w.Put(e.count);
    }
    return bytes;
}
