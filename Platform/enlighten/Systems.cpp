// Systems and probe sets: their releases, parameter setters and the default
// output images.
#include "Platform/enlighten/internal/EnlightenSolver.h"

#include <cstring>

namespace Enlighten
{

namespace
{

// Maps each byte to the range 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2. Only the first three
// bytes are read; a fourth byte in the texel is ignored.
void DecodeAlbedo(const uint8_t* texel, float out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<float>(texel[c]) / 255.0f;
}

} // namespace

BaseSystem::BaseSystem() = default;

BaseSystem::~BaseSystem()
{
    // The solver state belongs to the system and dies with it. The core, workspace and visibility
    // pointers are not freed here. A system that never got a state is fine, since deleting null
    // does nothing.
    delete m_State;
}

// The block starts at the whole object, which may put this base elsewhere.
void BaseSystem::Release()
{
    // Take the address before the destructor runs: the cast needs the live object's type
    // information, which is gone afterwards.
    void* block = dynamic_cast<void*>(this);
    this->~BaseSystem();
    GEO_ALIGNED_FREE(block, "system");
}

void BaseSystem::SetEnvironmentGuid(Geo::GeoGuid environment)
{
    m_EnvironmentId = environment;
}

// The buffers are read now: the host may rewrite them after the command ran.
void BaseSystem::SetAlbedoData(SystemAlbedoData data)
{
    // SetSystemMembers fills both pointers, so a call before that changes nothing.
    if (!m_State || !m_Core)
        return;
    CpuSystemState& s = *m_State;
    const int32_t w = m_Core->m_AlbedoWidth;
    const int32_t h = m_Core->m_AlbedoHeight;
    for (int32_t i = 0; i < s.m_NumPoints; ++i)
    {
        const InputPoint& p = m_InputWorkspace->m_Points[i];
        // A point outside the albedo image is skipped and keeps the albedo and emission it had.
        if (p.m_AlbedoX >= w || p.m_AlbedoY >= h)
            continue;
        // Rows are stored one after another at 4 bytes per texel: with w = 8, x = 3 and y = 2 the
        // offset is (2 * 8 + 3) * 4 = 76. The size_t casts keep large images from overflowing 32
        // bits.
        const size_t texel = (size_t(p.m_AlbedoY) * size_t(w) + size_t(p.m_AlbedoX)) * 4;
        if (data.m_AlbedoBuffer)
            DecodeAlbedo(data.m_AlbedoBuffer + texel, &s.m_Albedo[size_t(i) * 3]);
        // The two buffers differ when null: without an albedo buffer the old albedo stays, without
        // an emissive buffer the emission is reset to zero.
        if (data.m_EmissiveBuffer)
        {
            uint32_t packed;
            // Copied bytewise because a byte buffer need not be aligned for a uint32_t read.
            std::memcpy(&packed, data.m_EmissiveBuffer + texel, 4);
            DecodeRgbm(packed, data.m_EmissiveRange, &s.m_Emission[size_t(i) * 3]);
        }
        else
        {
            s.m_Emission[size_t(i) * 3] = s.m_Emission[size_t(i) * 3 + 1] = s.m_Emission[size_t(i) * 3 + 2] = 0.0f;
        }
    }
}

CpuSystem::CpuSystem() = default;

CpuSystem::~CpuSystem()
{
    for (void*& output : m_DefaultOutputs)
    {
        GEO_ALIGNED_FREE(output, "system output");
        output = nullptr;
    }
}

// Creates one zeroed image, sized from the core, so the core must be set first. A filled slot is
// refused rather than replaced, and the allocator and format arguments are ignored. The system
// keeps ownership of the returned block and frees it in its destructor.
void* CpuSystem::AllocateOutput(IGpuTextureAllocator*, int32_t outputIndex, int32_t)
{
    const RadSystemCore* core = GetRadSystemCore();
    if (!core || outputIndex < 0 || outputIndex >= kNumOutputs || m_DefaultOutputs[outputIndex])
        return nullptr;
    // Four bytes per texel: a 64 by 32 output has rows of 256 bytes and a block of 8192 bytes.
    const int32_t rowBytes = core->m_OutputWidth * 4;
    void* block = GEO_ALIGNED_MALLOC(size_t(rowBytes) * size_t(core->m_OutputHeight), 16, "system output");
    if (!block)
        return nullptr;
    std::memset(block, 0, size_t(rowBytes) * size_t(core->m_OutputHeight));
    m_DefaultOutputs[outputIndex] = block;
    m_DefaultRowBytes[outputIndex] = rowBytes;
    return block;
}

void* CpuSystem::GetOutputPointer(int32_t outputIndex) const
{
    return outputIndex >= 0 && outputIndex < kNumOutputs ? m_DefaultOutputs[outputIndex] : nullptr;
}

int32_t CpuSystem::GetOutputRowBytes(int32_t outputIndex) const
{
    return outputIndex >= 0 && outputIndex < kNumOutputs ? m_DefaultRowBytes[outputIndex] : 0;
}

void CpuSystem::SetOutputUpdated(int32_t outputIndex, bool updated)
{
    if (outputIndex >= 0 && outputIndex < kNumOutputs)
        m_OutputUpdated[outputIndex] = updated ? 1 : 0;
}

void CpuSystem::CommitOutputs()
{
    // The default outputs are the kit's own memory; nothing to hand over.
}

bool CpuSystem::IsOutputUpdated(int32_t outputIndex) const
{
    return outputIndex >= 0 && outputIndex < kNumOutputs && m_OutputUpdated[outputIndex] != 0;
}

BaseProbeSet::~BaseProbeSet()
{
    delete m_State;
}

void BaseProbeSet::Release()
{
    void* block = dynamic_cast<void*>(this);
    this->~BaseProbeSet();
    GEO_ALIGNED_FREE(block, "probe set");
}

int32_t BaseProbeSet::GetNumProbes() const
{
    return m_Core ? m_Core->m_NumProbes : 0;
}

void BaseProbeSet::SetEnvironmentGuid(Geo::GeoGuid environment)
{
    m_EnvironmentId = environment;
}

// Attaches the data to a fresh system. The core must not be null, and the state passes to the
// system, whose destructor deletes it. Call it once per object: an earlier state would be
// overwritten, not deleted.
void UpdateManagerState::SetSystemMembers(BaseSystem& system, const RadSystemCore* core,
                                          const InputWorkspace* workspace,
                                          const PrecomputedVisibilityData* visibility, CpuSystemState* state)
{
    system.m_SystemId = core->m_SystemId;
    system.m_Core = core;
    system.m_InputWorkspace = workspace;
    system.m_Visibility = visibility;
    system.m_State = state;
}

// The state becomes the probe set's own, but the output buffer does not: the destructor leaves it
// alone, so it must outlive the probe set.
void UpdateManagerState::SetProbeSetMembers(BaseProbeSet& probeSet, const RadProbeSetCore* core, float* output,
                                            CpuProbeSetState* state)
{
    probeSet.m_ProbeSetId = core->m_ProbeSetId;
    probeSet.m_Core = core;
    probeSet.m_Output = output;
    probeSet.m_State = state;
}

} // namespace Enlighten
