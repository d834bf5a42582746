// The kit's data blocks: creation, the checked readers, the writers and the
// delete operations.
#include "Platform/enlighten/internal/EnlightenBlocks.h"
#include "core/log/Assert.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Enlighten
{

namespace
{

// Hands out zero-filled storage without running constructors, so T has to be valid as all-zero
// bytes. Null means either an empty request or a failed allocation; callers tell them apart by
// testing the count as well. The count is 64-bit so that a product of two texture sides can be
// passed without overflowing.
template <class T>
T* AllocArray(int64_t count, const char* description)
{
    if (count <= 0)
        return nullptr;
    void* block = GEO_ALIGNED_MALLOC(static_cast<size_t>(count) * sizeof(T), 16, description);
    if (block)
        std::memset(block, 0, static_cast<size_t>(count) * sizeof(T));
    return static_cast<T*>(block);
}

// Memory comes from the kit allocator with at least 16-byte alignment, and T() then
// value-initialises the block in place. Such a block must go back through FreeBlock, not through
// delete.
template <class T>
T* NewBlock(const char* description)
{
    void* block = GEO_ALIGNED_MALLOC(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), description);
    return block ? new (block) T() : nullptr;
}

// Runs the destructor and releases the block itself only. Arrays the block points to must be
// released first, because their pointers are gone afterwards. Null is accepted, which lets the
// creators clean up when just one of two blocks was allocated.
template <class T>
void FreeBlock(T* block, const char* description)
{
    if (!block)
        return;
    block->~T();
    GEO_ALIGNED_FREE(block, description);
}

// Reads little-endian values; any short read marks the reader failed and
// later reads do nothing.
class BlockReader
{
public:
    explicit BlockReader(Geo::IGeoStream& stream) : m_Stream(stream) {}
    // Combines the reader's own sticky failure with the stream's state. Bytes reports only the
    // former, which is why the block readers test Ok() again after their last read.
    bool Ok() const { return m_Ok && m_Stream.IsOk(); }

    // A count of zero succeeds without touching the stream, so the null pointer of an empty array
    // may be passed as out. After a short read the destination may be partly filled and must not
    // be used.
    bool Bytes(void* out, size_t size, size_t count)
    {
        if (!m_Ok)
            return false;
        if (count == 0)
            return true;
        if (m_Stream.Read(out, size, count) != count)
            m_Ok = false;
        return m_Ok;
    }
    int32_t I32()
    {
        // The bytes are copied straight into the integer with no swapping, so the host has to be
        // little-endian too. Starting from 0 gives a defined result when the read is skipped.
        int32_t v = 0;
        Bytes(&v, 4, 1);
        return v;
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        Bytes(&v, 4, 1);
        return v;
    }
    Geo::GeoGuid Guid()
    {
        Geo::GeoGuid g;
        Bytes(&g, 16, 1);
        return g;
    }
    // A count within [0, limit]; anything else fails the read.
    int32_t Count(int32_t limit)
    {
        const int32_t v = I32();
        if (v < 0 || v > limit)
            m_Ok = false;
        // Once anything has failed this gives 0, so a caller can read several counts in a row and
        // test Ok() once before using them. For example, a stored -1 yields 0 here and turns the
        // counts after it into 0 as well.
        return m_Ok ? v : 0;
    }
    // Consumes eight bytes, four of tag and four of version. The version is read even when the tag
    // is wrong, and both are judged together. The tag is compared as raw bytes, with no terminator
    // expected.
    bool Header(const char tag[4])
    {
        char got[4] = {0, 0, 0, 0};
        Bytes(got, 1, 4);
        const uint32_t version = U32();
        if (std::memcmp(got, tag, 4) != 0 || version != kBlockVersion)
            m_Ok = false;
        return m_Ok;
    }

private:
    Geo::IGeoStream& m_Stream;
    bool m_Ok = true;
};

// Counterpart of BlockReader: the first refused write is remembered and later ones are skipped, so
// a writer issues all its fields and asks Ok() once at the end. What was written before a failure
// stays in the stream.
class BlockWriter
{
public:
    explicit BlockWriter(Geo::IGeoStream& stream) : m_Stream(stream) {}
    bool Ok() const { return m_Ok; }
    void Bytes(const void* data, size_t size, size_t count)
    {
        // Testing count first keeps the null pointer of an empty array away from the stream.
        if (m_Ok && count && m_Stream.Write(data, size, count) != count)
            m_Ok = false;
    }
    void I32(int32_t v) { Bytes(&v, 4, 1); }
    void U32(uint32_t v) { Bytes(&v, 4, 1); }
    void Guid(const Geo::GeoGuid& g) { Bytes(&g, 16, 1); }
    void Header(const char tag[4])
    {
        Bytes(tag, 1, 4);
        U32(kBlockVersion);
    }

private:
    Geo::IGeoStream& m_Stream;
    bool m_Ok = true;
};

// Range tests alone are not enough for loaded floats: positive infinity passes a test for >= 0,
// and NaN slips through a rejection written as v < 0.
bool Finite(float v)
{
    return std::isfinite(v);
}

bool FiniteArray(const float* v, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Offsets rising from 0 to total.
bool ValidStarts(const int32_t* start, int32_t n, int32_t total)
{
    // start holds n + 1 entries, and item i owns the range from start[i] up to, not including,
    // start[i + 1]. With n = 3 and total = 5, the offsets 0, 2, 2, 5 give runs of 2, 0 and 3
    // entries; equal neighbours are a valid empty run.
    if (start[0] != 0 || start[n] != total)
        return false;
    // With the two ends fixed, a sequence that never falls also keeps every offset within 0 and
    // total, so no separate range test is needed. Offsets 0, 4, 2, 5 fail at i = 1.
    for (int32_t i = 0; i < n; ++i)
        if (start[i] > start[i + 1])
            return false;
    return true;
}

} // namespace

// ---- Creation and deletion --------------------------------------------

InputWorkspace* CreateInputWorkspace(Geo::GeoGuid system, int32_t numPoints)
{
    // ReadInputWorkspace holds its count to the same limit before calling, so a bad count in a
    // file is turned away there and does not reach this message.
    VELTO_FAIL_IF_V(numPoints < 0 || numPoints > kMaxPoints,
                    "CreateInputWorkspace: point count " + std::to_string(numPoints) + " is out of range", nullptr);
    InputWorkspace* ws = NewBlock<InputWorkspace>("InputWorkspace");
    if (!ws)
        return nullptr;
    ws->m_SystemId = system;
    ws->m_NumPoints = numPoints;
    ws->m_Points = AllocArray<InputPoint>(numPoints, "InputWorkspace points");
    // A workspace without points is valid and keeps a null m_Points; null is a failure only when
    // points were asked for.
    if (numPoints > 0 && !ws->m_Points)
    {
        DeleteInputWorkspace(ws);
        return nullptr;
    }
    return ws;
}

// The points go first because only the block knows where they are. Also used on half-built
// workspaces, whose m_Points may be null.
void DeleteInputWorkspace(InputWorkspace* block)
{
    if (!block)
        return;
    GEO_ALIGNED_FREE(block->m_Points, "InputWorkspace points");
    FreeBlock(block, "InputWorkspace");
}

// The values start at 0 for every point until the caller or the reader fills them in.
PrecomputedVisibilityData* CreatePrecomputedVisibilityData(int32_t numPoints)
{
    VELTO_FAIL_IF_V(numPoints < 0 || numPoints > kMaxPoints,
                    "CreatePrecomputedVisibilityData: point count " + std::to_string(numPoints) + " is out of range",
                    nullptr);
    PrecomputedVisibilityData* vis = NewBlock<PrecomputedVisibilityData>("PrecomputedVisibilityData");
    if (!vis)
        return nullptr;
    vis->m_NumPoints = numPoints;
    vis->m_SkyVisibility = AllocArray<float>(numPoints, "PrecomputedVisibilityData values");
    if (numPoints > 0 && !vis->m_SkyVisibility)
    {
        DeletePrecomputedVisibilityData(vis);
        return nullptr;
    }
    return vis;
}

void DeletePrecomputedVisibilityData(PrecomputedVisibilityData* block)
{
    if (!block)
        return;
    GEO_ALIGNED_FREE(block->m_SkyVisibility, "PrecomputedVisibilityData values");
    FreeBlock(block, "PrecomputedVisibilityData");
}

// Out-of-range sizes give null without a message, while sizes of zero are accepted and leave the
// matching array null.
TextureAlbedoWorkspaceMaterialData* CreateTextureAlbedoWorkspaceMaterialData(int32_t width, int32_t height,
                                                                             int32_t numMaterials)
{
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide || numMaterials < 0 ||
        numMaterials > kMaxMaterials)
        return nullptr;
    auto* taw = NewBlock<TextureAlbedoWorkspaceMaterialData>("TextureAlbedoWorkspaceMaterialData");
    if (!taw)
        return nullptr;
    taw->m_Width = width;
    taw->m_Height = height;
    taw->m_NumMaterials = numMaterials;
    taw->m_Materials = AllocArray<Geo::GeoGuid>(numMaterials, "albedo workspace materials");
    taw->m_TexelMaterials = AllocArray<int32_t>(int64_t(width) * height, "albedo workspace texels");
    if ((numMaterials > 0 && !taw->m_Materials) || (width * height > 0 && !taw->m_TexelMaterials))
    {
        DeleteTextureAlbedoWorkspaceMaterialData(taw);
        return nullptr;
    }
    // -1 marks a texel that no material covers. The zero fill from AllocArray would instead assign
    // every texel to material 0.
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
        taw->m_TexelMaterials[i] = -1;
    return taw;
}

void DeleteTextureAlbedoWorkspaceMaterialData(TextureAlbedoWorkspaceMaterialData* block)
{
    if (!block)
        return;
    GEO_ALIGNED_FREE(block->m_Materials, "albedo workspace materials");
    GEO_ALIGNED_FREE(block->m_TexelMaterials, "albedo workspace texels");
    FreeBlock(block, "TextureAlbedoWorkspaceMaterialData");
}

// Output sides must be even and at least 2 because the albedo size is exactly half of them: 64 x
// 32 gives 32 x 16, while 63 is refused. At least one dependency is required since slot 0 is
// reserved for the system itself.
RadSystemCore* CreateRadSystemCore(Geo::GeoGuid system, int32_t outputWidth, int32_t outputHeight, int32_t numPoints,
                                   int32_t numDependencies, int32_t numTransfers)
{
    if (outputWidth < 2 || outputHeight < 2 || outputWidth > kMaxTextureSide || outputHeight > kMaxTextureSide ||
        (outputWidth & 1) || (outputHeight & 1) || numPoints < 0 || numPoints > kMaxPoints || numDependencies < 1 ||
        numDependencies > kMaxDependencies || numTransfers < 0 || numTransfers > kMaxTransfers)
        return nullptr;
    RadSystemCore* core = NewBlock<RadSystemCore>("RadSystemCore");
    RadSystemTransfer* t = NewBlock<RadSystemTransfer>("RadSystemTransfer");
    // Either allocation may have failed alone. The transfer is not attached to the core yet, so
    // each is freed on its own here.
    if (!core || !t)
    {
        FreeBlock(core, "RadSystemCore");
        FreeBlock(t, "RadSystemTransfer");
        return nullptr;
    }
    core->m_SystemId = system;
    core->m_OutputWidth = outputWidth;
    core->m_OutputHeight = outputHeight;
    core->m_AlbedoWidth = outputWidth / 2;
    core->m_AlbedoHeight = outputHeight / 2;
    // Attached before the arrays are allocated, so that from here on DeleteRadSystemCore can
    // release everything, however far the creation got.
    core->m_Transfer = t;
    t->m_NumPoints = numPoints;
    t->m_NumDependencies = numDependencies;
    t->m_NumTransfers = numTransfers;
    t->m_Dependencies = AllocArray<Geo::GeoGuid>(numDependencies, "system dependencies");
    // One entry more than there are points, so that the last point's range has an end too. The
    // array therefore exists even for zero points and is checked below without looking at the
    // count.
    t->m_TransferStart = AllocArray<int32_t>(int64_t(numPoints) + 1, "system transfer starts");
    t->m_Transfers = AllocArray<TransferEntry>(numTransfers, "system transfers");
    t->m_Output = AllocArray<OutputSample>(int64_t(outputWidth) * outputHeight, "system output samples");
    if (!t->m_Dependencies || !t->m_TransferStart || (numTransfers > 0 && !t->m_Transfers) || !t->m_Output)
    {
        DeleteRadSystemCore(core);
        return nullptr;
    }
    // Dependency 0 is the system's own GUID. ReadRadSystemCore refuses a core where this does not
    // hold, so code filling in the dependencies must leave this slot alone.
    t->m_Dependencies[0] = system;
    // -1 means that a sample slot uses no point; left at 0, each slot would refer to the first
    // point.
    for (int64_t i = 0; i < int64_t(outputWidth) * outputHeight; ++i)
        for (int k = 0; k < 4; ++k)
            t->m_Output[i].m_Points[k] = -1;
    return core;
}

// Works from the inside out: the arrays, the transfer that holds their pointers, then the core. A
// core without a transfer is accepted.
void DeleteRadSystemCore(RadSystemCore* block)
{
    if (!block)
        return;
    if (RadSystemTransfer* t = block->m_Transfer)
    {
        GEO_ALIGNED_FREE(t->m_Dependencies, "system dependencies");
        GEO_ALIGNED_FREE(t->m_TransferStart, "system transfer starts");
        GEO_ALIGNED_FREE(t->m_Transfers, "system transfers");
        GEO_ALIGNED_FREE(t->m_Output, "system output samples");
        FreeBlock(t, "RadSystemTransfer");
    }
    FreeBlock(block, "RadSystemCore");
}

// Unlike a system, a probe set may have no dependencies at all, and slot 0 has no special meaning.
// A set of zero probes is valid too.
RadProbeSetCore* CreateRadProbeSetCore(Geo::GeoGuid probeSet, int32_t numProbes, int32_t numDependencies,
                                       int32_t numTransfers)
{
    if (numProbes < 0 || numProbes > kMaxProbes || numDependencies < 0 || numDependencies > kMaxDependencies ||
        numTransfers < 0 || numTransfers > kMaxTransfers)
        return nullptr;
    RadProbeSetCore* core = NewBlock<RadProbeSetCore>("RadProbeSetCore");
    RadProbeSetTransfer* t = NewBlock<RadProbeSetTransfer>("RadProbeSetTransfer");
    if (!core || !t)
    {
        FreeBlock(core, "RadProbeSetCore");
        FreeBlock(t, "RadProbeSetTransfer");
        return nullptr;
    }
    core->m_ProbeSetId = probeSet;
    core->m_NumProbes = numProbes;
    core->m_Transfer = t;
    t->m_NumProbes = numProbes;
    t->m_NumDependencies = numDependencies;
    t->m_NumTransfers = numTransfers;
    t->m_Dependencies = AllocArray<Geo::GeoGuid>(numDependencies, "probe dependencies");
    // The extra entry closes the last probe's range, as for the points of a system.
    t->m_TransferStart = AllocArray<int32_t>(int64_t(numProbes) + 1, "probe transfer starts");
    t->m_Transfers = AllocArray<ProbeTransferEntry>(numTransfers, "probe transfers");
    t->m_EnvironmentVisibility = AllocArray<float>(numProbes, "probe environment visibility");
    if ((numDependencies > 0 && !t->m_Dependencies) || !t->m_TransferStart || (numTransfers > 0 && !t->m_Transfers) ||
        (numProbes > 0 && !t->m_EnvironmentVisibility))
    {
        DeleteRadProbeSetCore(core);
        return nullptr;
    }
    return core;
}

// Same order as DeleteRadSystemCore, and likewise able to take a core whose arrays were only
// partly allocated.
void DeleteRadProbeSetCore(RadProbeSetCore* block)
{
    if (!block)
        return;
    if (RadProbeSetTransfer* t = block->m_Transfer)
    {
        GEO_ALIGNED_FREE(t->m_Dependencies, "probe dependencies");
        GEO_ALIGNED_FREE(t->m_TransferStart, "probe transfer starts");
        GEO_ALIGNED_FREE(t->m_Transfers, "probe transfers");
        GEO_ALIGNED_FREE(t->m_EnvironmentVisibility, "probe environment visibility");
        FreeBlock(t, "RadProbeSetTransfer");
    }
    FreeBlock(block, "RadProbeSetCore");
}

// ---- Readers ----------------------------------------------------------

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t)
{
    BlockReader r(stream);
    if (!r.Header(kInputWorkspaceTag))
        return nullptr;
    const Geo::GeoGuid id = r.Guid();
    const int32_t n = r.Count(kMaxPoints);
    // One test covers the header, GUID and count, and it comes before the allocation so that no
    // block is made for a failed read.
    if (!r.Ok())
        return nullptr;
    InputWorkspace* ws = CreateInputWorkspace(id, n);
    if (!ws)
        return nullptr;
    // The points are loaded as a memory image, so the layout of InputPoint is the file format:
    // changing its fields changes what stored blocks mean. WriteInputWorkspace depends on the same
    // layout.
    bool ok = r.Bytes(ws->m_Points, sizeof(InputPoint), size_t(n)) && r.Ok();
    for (int32_t i = 0; ok && i < n; ++i)
    {
        const InputPoint& p = ws->m_Points[i];
        // The block does not store the size of the albedo texture, so the texel coordinates can
        // only be held to the general limit here, not to the system's real albedo size.
        ok = FiniteArray(p.m_Position, 3) && FiniteArray(p.m_Normal, 3) && Finite(p.m_Area) && p.m_Area >= 0.0f &&
             p.m_AlbedoX >= 0 && p.m_AlbedoY >= 0 && p.m_AlbedoX < kMaxTextureSide && p.m_AlbedoY < kMaxTextureSide;
    }
    if (!ok)
    {
        DeleteInputWorkspace(ws);
        return nullptr;
    }
    return ws;
}

PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoStream& stream)
{
    BlockReader r(stream);
    // This block alone starts with a length, ahead of the tag. It is checked only once the point
    // count is known.
    const uint32_t length = r.U32();
    if (!r.Header(kVisibilityTag))
        return nullptr;
    const int32_t n = r.Count(kMaxPoints);
    // The length counts the bytes after itself: 12 for tag, version and count, plus 4 for each
    // value. Ten points need 52. The sum is done in 64 bits so that it cannot wrap.
    if (!r.Ok() || uint64_t(length) != 12u + 4u * uint64_t(n))
        return nullptr;
    PrecomputedVisibilityData* vis = CreatePrecomputedVisibilityData(n);
    if (!vis)
        return nullptr;
    bool ok = r.Bytes(vis->m_SkyVisibility, 4, size_t(n)) && r.Ok();
    // Each visibility is a fraction from 0 to 1; one value outside rejects the whole block.
    for (int32_t i = 0; ok && i < n; ++i)
        ok = Finite(vis->m_SkyVisibility[i]) && vis->m_SkyVisibility[i] >= 0.0f && vis->m_SkyVisibility[i] <= 1.0f;
    if (!ok)
    {
        DeletePrecomputedVisibilityData(vis);
        return nullptr;
    }
    return vis;
}

TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, int32_t)
{
    BlockReader r(stream);
    if (!r.Header(kAlbedoWorkspaceTag))
        return nullptr;
    const int32_t w = r.Count(kMaxTextureSide);
    const int32_t h = r.Count(kMaxTextureSide);
    const int32_t m = r.Count(kMaxMaterials);
    if (!r.Ok())
        return nullptr;
    auto* taw = CreateTextureAlbedoWorkspaceMaterialData(w, h, m);
    if (!taw)
        return nullptr;
    const int64_t texels = int64_t(w) * h;
    // The order of the reads is the order in the file, materials before texels, and a failed first
    // read skips the second.
    bool ok = r.Bytes(taw->m_Materials, 16, size_t(m)) && r.Bytes(taw->m_TexelMaterials, 4, size_t(texels)) && r.Ok();
    // Each texel holds an index into the block's own materials, or -1 for none. With m = 0, only
    // -1 passes.
    for (int64_t i = 0; ok && i < texels; ++i)
        ok = taw->m_TexelMaterials[i] >= -1 && taw->m_TexelMaterials[i] < m;
    if (!ok)
    {
        DeleteTextureAlbedoWorkspaceMaterialData(taw);
        return nullptr;
    }
    return taw;
}

namespace
{

// Fills the arrays CreateRadSystemCore allocated, trusting the counts in t for their sizes. On
// failure they may hold unchecked data; nothing is freed here, and the caller has to delete the
// core.
bool ReadSystemTransfer(BlockReader& r, RadSystemTransfer& t, int64_t outputTexels)
{
    const int32_t n = t.m_NumPoints;
    if (!r.Bytes(t.m_Dependencies, 16, size_t(t.m_NumDependencies)) ||
        !r.Bytes(t.m_TransferStart, 4, size_t(n) + 1) ||
        !r.Bytes(t.m_Transfers, sizeof(TransferEntry), size_t(t.m_NumTransfers)) ||
        !r.Bytes(t.m_Output, sizeof(OutputSample), size_t(outputTexels)) || !r.Ok())
        return false;
    if (!ValidStarts(t.m_TransferStart, n, t.m_NumTransfers))
        return false;
    for (int32_t i = 0; i < t.m_NumTransfers; ++i)
    {
        // Dependency 0 is this system, so its point index can be checked against n at once. With n
        // = 100, point 150 is refused for dependency 0 but passes for dependency 1 if it is below
        // kMaxPoints.
        const TransferEntry& e = t.m_Transfers[i];
        // Points of other systems are checked against those systems when
        // the solver meets them.
        if (e.m_Dependency < 0 || e.m_Dependency >= t.m_NumDependencies || e.m_Point < 0 ||
            e.m_Point >= kMaxPoints || (e.m_Dependency == 0 && e.m_Point >= n) || !Finite(e.m_FormFactor) ||
            e.m_FormFactor < 0.0f)
            return false;
    }
    for (int64_t i = 0; i < outputTexels; ++i)
    {
        // Point indices run from -1, an unused slot, to n - 1. The weight must be finite even in
        // an unused slot; its sign and the sum of the four are not checked.
        const OutputSample& s = t.m_Output[i];
        for (int k = 0; k < 4; ++k)
            if (s.m_Points[k] < -1 || s.m_Points[k] >= n || !Finite(s.m_Weights[k]))
                return false;
    }
    return true;
}

} // namespace

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t)
{
    BlockReader r(stream);
    if (!r.Header(kSystemCoreTag))
        return nullptr;
    const Geo::GeoGuid id = r.Guid();
    const int32_t ow = r.Count(kMaxTextureSide);
    const int32_t oh = r.Count(kMaxTextureSide);
    const uint32_t flags = r.U32();
    const int32_t points = r.Count(kMaxPoints);
    const int32_t deps = r.Count(kMaxDependencies);
    const int32_t transfers = r.Count(kMaxTransfers);
    // Unknown flag bits reject the block: 0 and 1 are accepted, 2 is not.
    if (!r.Ok() || (flags & ~uint32_t(kRadSystemHasDirectionalOutput)))
        return nullptr;
    // The counts read above may still be 0 or odd. Creation applies the stricter rules, even
    // output sides of at least 2 and at least one dependency, and its null is passed on.
    RadSystemCore* core = CreateRadSystemCore(id, ow, oh, points, deps, transfers);
    if (!core)
        return nullptr;
    core->m_Flags = flags;
    // Reading the dependencies overwrites the GUID that creation put in slot 0, so the slot is
    // compared with the system's id again.
    if (!ReadSystemTransfer(r, *core->m_Transfer, int64_t(ow) * oh) || core->m_Transfer->m_Dependencies[0] != id)
    {
        DeleteRadSystemCore(core);
        return nullptr;
    }
    return core;
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t)
{
    BlockReader r(stream);
    if (!r.Header(kProbeSetCoreTag))
        return nullptr;
    const Geo::GeoGuid id = r.Guid();
    const int32_t probes = r.Count(kMaxProbes);
    const int32_t deps = r.Count(kMaxDependencies);
    const int32_t transfers = r.Count(kMaxTransfers);
    if (!r.Ok())
        return nullptr;
    RadProbeSetCore* core = CreateRadProbeSetCore(id, probes, deps, transfers);
    if (!core)
        return nullptr;
    RadProbeSetTransfer& t = *core->m_Transfer;
    // ValidStarts comes last in the chain, so it only sees offsets that were read completely.
    bool ok = r.Bytes(t.m_Dependencies, 16, size_t(deps)) && r.Bytes(t.m_TransferStart, 4, size_t(probes) + 1) &&
              r.Bytes(t.m_Transfers, sizeof(ProbeTransferEntry), size_t(transfers)) &&
              r.Bytes(t.m_EnvironmentVisibility, 4, size_t(probes)) && r.Ok() &&
              ValidStarts(t.m_TransferStart, probes, transfers);
    for (int32_t i = 0; ok && i < transfers; ++i)
    {
        // No dependency stands for the probe set itself, so each point index is held only to the
        // general limit. The four m_Sh values may be negative but must be finite.
        const ProbeTransferEntry& e = t.m_Transfers[i];
        ok = e.m_Dependency >= 0 && e.m_Dependency < deps && e.m_Point >= 0 && e.m_Point < kMaxPoints &&
             FiniteArray(e.m_Sh, 4);
    }
    for (int32_t i = 0; ok && i < probes; ++i)
        ok = Finite(t.m_EnvironmentVisibility[i]) && t.m_EnvironmentVisibility[i] >= 0.0f &&
             t.m_EnvironmentVisibility[i] <= 1.0f;
    if (!ok)
    {
        DeleteRadProbeSetCore(core);
        return nullptr;
    }
    return core;
}

// ---- Writers ----------------------------------------------------------

bool WriteInputWorkspace(const InputWorkspace& block, Geo::IGeoStream& stream)
{
    // The order and sizes of these writes must match ReadInputWorkspace step by step. The contents
    // are not validated, so a block with bad values is written without complaint and refused on
    // reading.
    BlockWriter w(stream);
    w.Header(kInputWorkspaceTag);
    w.Guid(block.m_SystemId);
    w.I32(block.m_NumPoints);
    w.Bytes(block.m_Points, sizeof(InputPoint), size_t(block.m_NumPoints));
    return w.Ok();
}

bool WritePrecomputedVisibilityData(const PrecomputedVisibilityData& block, Geo::IGeoStream& stream)
{
    BlockWriter w(stream);
    // The same sum the reader checks: tag, version and count make 12 bytes, and the length field
    // does not count itself.
    w.U32(12u + 4u * uint32_t(block.m_NumPoints));
    w.Header(kVisibilityTag);
    w.I32(block.m_NumPoints);
    w.Bytes(block.m_SkyVisibility, 4, size_t(block.m_NumPoints));
    return w.Ok();
}

bool WriteTextureAlbedoWorkspaceMaterialData(const TextureAlbedoWorkspaceMaterialData& block, Geo::IGeoStream& stream)
{
    BlockWriter w(stream);
    w.Header(kAlbedoWorkspaceTag);
    w.I32(block.m_Width);
    w.I32(block.m_Height);
    w.I32(block.m_NumMaterials);
    w.Bytes(block.m_Materials, 16, size_t(block.m_NumMaterials));
    // The texel count is not stored; the reader works it out again from width and height.
    w.Bytes(block.m_TexelMaterials, 4, size_t(int64_t(block.m_Width) * block.m_Height));
    return w.Ok();
}

bool WriteRadSystemCore(const RadSystemCore& block, Geo::IGeoStream& stream)
{
    // Checked before anything is written, so a core without a transfer leaves the stream
    // untouched.
    const RadSystemTransfer* t = block.m_Transfer;
    if (!t)
        return false;
    BlockWriter w(stream);
    w.Header(kSystemCoreTag);
    w.Guid(block.m_SystemId);
    // Only the output size is stored. The albedo size is left out because CreateRadSystemCore
    // derives it by halving when the block is read.
    w.I32(block.m_OutputWidth);
    w.I32(block.m_OutputHeight);
    w.U32(block.m_Flags);
    w.I32(t->m_NumPoints);
    w.I32(t->m_NumDependencies);
    w.I32(t->m_NumTransfers);
    w.Bytes(t->m_Dependencies, 16, size_t(t->m_NumDependencies));
    // Writes the closing offset as well, hence one more than the number of points.
    w.Bytes(t->m_TransferStart, 4, size_t(t->m_NumPoints) + 1);
    w.Bytes(t->m_Transfers, sizeof(TransferEntry), size_t(t->m_NumTransfers));
    w.Bytes(t->m_Output, sizeof(OutputSample), size_t(int64_t(block.m_OutputWidth) * block.m_OutputHeight));
    return w.Ok();
}

bool WriteRadProbeSetCore(const RadProbeSetCore& block, Geo::IGeoStream& stream)
{
    const RadProbeSetTransfer* t = block.m_Transfer;
    if (!t)
        return false;
    BlockWriter w(stream);
    w.Header(kProbeSetCoreTag);
    w.Guid(block.m_ProbeSetId);
    // The probe count comes from the transfer, whose arrays are written below, and not from the
    // core's own copy; CreateRadProbeSetCore sets both to the same value.
    w.I32(t->m_NumProbes);
    w.I32(t->m_NumDependencies);
    w.I32(t->m_NumTransfers);
    w.Bytes(t->m_Dependencies, 16, size_t(t->m_NumDependencies));
    w.Bytes(t->m_TransferStart, 4, size_t(t->m_NumProbes) + 1);
    w.Bytes(t->m_Transfers, sizeof(ProbeTransferEntry), size_t(t->m_NumTransfers));
    w.Bytes(t->m_EnvironmentVisibility, 4, size_t(t->m_NumProbes));
    return w.Ok();
}

} // namespace Enlighten
