// Precomputed GI data files: any bytes must be refused or read into blocks
// that the kit's queries and solver follow without leaving them. The first
// byte picks the kind; kind 7 is a whole system (workspace, visibility, core,
// then a probe set core) read from one stream and solved; kind 8 reads a file
// through the engine's buffered file stream in steps the bytes choose, and
// every read must deliver the file's own bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenPlatformAdapters.h"
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"

#include "Platform/enlighten/Enlighten.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"

namespace
{

// The selector byte is reduced modulo 9 and the bytes after it feed one reader, whose result is
// used and then released before the input ends. Kinds 0 to 6 read a single structure, and
// workspaces and material data are also queried through Queries and Materials. Solve chains four
// reads on one stream and runs the solver on them, while StreamReads compares file reads with the
// input in memory. Wrong stream results end in abort; elsewhere a fault has to show itself.
void Queries(const Enlighten::InputWorkspace* ws)
{
    const int32_t n = Enlighten::GetNumberOfPointsInInputWorkspace(ws);
    // Four floats per point plus four spare, so data() points at real storage even when the count
    // is zero or negative; 3 points give 16 floats.
    std::vector<float> lighting(size_t(n > 0 ? n : 0) * 4 + 4, 1.0f);
    // Runs one index past each end on purpose: with 3 points it asks for -1, 0, 1, 2 and 3. The
    // cap of 64 bounds the work for a large stored count.
    for (int32_t i = -1; i <= n && i < 64; ++i)
    {
        Enlighten::InputWorkspaceDebugPoint p;
        Enlighten::GetInputWorkspaceDebugPoint(ws, &p, i);
        Enlighten::InputWorkspaceLitDebugPoint lit;
        Enlighten::GetInputWorkspaceLitDebugPoint(ws, &lit, i, lighting.data());
    }
}

void Materials(const Enlighten::TextureAlbedoWorkspaceMaterialData* taw, int32_t w, int32_t h)
{
    const int32_t size = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(taw);
    // Must come before the casts below, where a negative size would turn into an enormous
    // allocation.
    if (size <= 0 || w <= 0 || h <= 0)
        return;
    // Four bytes per texel, so a 16 by 16 target takes 1024 bytes in each texture.
    std::vector<uint8_t> workspace(static_cast<size_t>(size)), albedo(size_t(w) * size_t(h) * 4), emissive(albedo.size());
    const Geo::GeoGuid all{~0ull, ~0ull};
    const Geo::v128 colour{0.5f, 0.25f, 1.0f, 1.0f}, range{97, 97, 97, 97};
    Enlighten::UpdateMaterialInAlbedoTextures(taw, albedo.data(), emissive.data(), w, h, Geo::GeoGuid{1, 1}, all, all,
                                              colour, colour, colour, range, range, workspace.data());
}

void Solve(Geo::IGeoStream& s)
{
    // These four reads share one stream, so their order is the input's layout; swapping two
    // changes which bytes each one sees.
    Enlighten::InputWorkspace* ws = Enlighten::ReadInputWorkspace(s, 4);
    Enlighten::PrecomputedVisibilityData* vis = Enlighten::ReadPrecomputedVisibilityData(s);
    Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(s, 0);
    Enlighten::RadProbeSetCore* probes = Enlighten::ReadRadProbeSetCore(s, 0xffffffffu);
    Enlighten::IUpdateManager* kit = Enlighten::CpuUpdateManager::Create(Enlighten::UpdateManagerProperties());
    Enlighten::BaseSystem* system = kit->AllocateSystem(core, ws, vis, 1);
    // Declared outside the block that fills it because the kit is handed raw pointers into it, and
    // the storage has to last through both updates.
    std::vector<uint8_t> albedo;
    // Twelve floats per probe, so 5 probes give 60; without a probe set it stays empty and the
    // probe step below is skipped.
    std::vector<float> output(probes ? size_t(probes->m_NumProbes) * 12 : 0);
    if (system && kit->EnqueueAddSystem(system))
    {
        int32_t w = 0, h = 0;
        Enlighten::GetTextureAlbedoSize(core, w, h);
        albedo.assign(size_t(w) * size_t(h) * 4, 200);
        kit->EnqueueSetSystemParameter(core->m_SystemId, &Enlighten::BaseSystem::SetAlbedoData,
                                       Enlighten::SystemAlbedoData{0, albedo.data(), albedo.data(), 97.0f});
    }
    if (probes && !output.empty())
        if (Enlighten::BaseProbeSet* set = kit->AllocateProbeSet(probes, nullptr, 0, 4, output.data()))
            kit->EnqueueAddProbeSet(set);
    Enlighten::InputLight light;
    light.m_Type = Enlighten::kInputLightPoint;
    light.m_Position = {0.5f, 2.0f, 0.5f, 1.0f};
    light.m_Colour = {1, 1, 1, 1};
    light.m_Range = 10.0f;
    kit->EnqueueUpdateLight(Geo::GeoGuid{9, 9}, light, 1, 0, 0, 1);
    kit->Update();
    kit->Update();
    // The kit was given pointers to the structures deleted below, so it is released first.
    kit->Release();
    Enlighten::DeleteInputWorkspace(ws);
    Enlighten::DeletePrecomputedVisibilityData(vis);
    Enlighten::DeleteRadSystemCore(core);
    Enlighten::DeleteRadProbeSetCore(probes);
}

// The data is the file; its first bytes also give the reads: per step a
// seek (below the size and a little past it) and an element size and count.
void StreamReads(const uint8_t* data, size_t size)
{
    // Built once per process; the process id keeps fuzzers running side by side from overwriting
    // each other's file.
    static const std::string path = "/tmp/fuzz-gi-stream-" + std::to_string(::getpid()) + ".bin";
    if (!WriteBytesToFile(data, size, path))
        return;
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFileOpenRead, 0))
        return;
    {
        // The inner scope destroys the stream before the file it reads from is closed.
        VeltoGeoStream stream(file);
        std::vector<uint8_t> buffer;
        // Four bytes describe a step, so at most 16 steps run, and an input under 4 bytes makes no
        // reads.
        for (size_t step = 0; step + 4 <= size && step < 64; step += 4)
        {
            uint32_t word;
            std::memcpy(&word, data + step, 4);
            // Bits 0 to 13, wrapped to at most 63 past the end: with 100 bytes, 200 becomes 200 %
            // 164 = 36.
            const uint64_t position = (uint64_t(word) & 0x3fff) % (size + 64);
            // Bits 14 to 16 give an element size of 1 to 8; bits 17 to 29 give a count up to 8191,
            // so a read asks for at most 65528 bytes.
            const size_t elementSize = 1 + ((word >> 14) & 7);
            const size_t count = (word >> 17) & 0x1fff;
            // Without the top bit the read carries on from where the previous one stopped.
            if (word & 0x80000000u)
                stream.Seek(position);
            const uint64_t at = stream.Tell();
            buffer.assign(elementSize * count, 0);
            const size_t got = stream.Read(buffer.data(), elementSize, count);
            const uint64_t available = at < size ? size - at : 0;
            // Only whole elements count: 10 bytes left, size 4 and count 5 must return 2.
            const size_t expected = available >= elementSize * count ? count : size_t(available / elementSize);
            // The start is clamped to the size so that the pointer stays within the input when the
            // position lies past its end.
            if (got != expected ||
                (got > 0 && std::memcmp(buffer.data(), data + (at < size ? at : size), got * elementSize) != 0))
                std::abort();
            // A short read means the file ran out, so the remaining steps are dropped.
            if (got != count)
                break;
        }
    }
    file.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Protects both the selector byte and size - 1, which would wrap round for an empty input.
    if (size < 1)
        return 0;
    Geo::MemoryStream s(data + 1, size - 1);
    switch (data[0] % 9)
    {
    case 0:
    {
        Enlighten::InputWorkspace* ws = Enlighten::ReadInputWorkspace(s, 4);
        Queries(ws);
        Enlighten::DeleteInputWorkspace(ws);
        break;
    }
    case 1:
        Enlighten::DeletePrecomputedVisibilityData(Enlighten::ReadPrecomputedVisibilityData(s));
        break;
    case 2:
    {
        Enlighten::TextureAlbedoWorkspaceMaterialData* taw = Enlighten::ReadTextureAlbedoWorkspaceMaterialData(s, 1);
        if (taw)
            Materials(taw, 16, 16);
        Enlighten::DeleteTextureAlbedoWorkspaceMaterialData(taw);
        break;
    }
    case 3:
    {
        Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(s, 0);
        int32_t w = 0, h = 0;
        Enlighten::GetTextureAlbedoSize(core, w, h);
        Enlighten::DeleteRadSystemCore(core);
        break;
    }
    case 4:
        Enlighten::DeleteRadProbeSetCore(Enlighten::ReadRadProbeSetCore(s, 0xffffffffu));
        break;
    case 5:
        FreeRadiosityNormalTexture(ReadRadiosityNormalTexture(s));
        break;
    case 6:
    {
        ChartMap* map = CreateChartMap(0, 0);
        // The map exists before the read and is destroyed whatever the read made of it.
        ReadChartMap(map, s);
        DestroyChartMap(map);
        break;
    }
    case 7:
        Solve(s);
        break;
    default:
        StreamReads(data + 1, size - 1);
        break;
    }
    return 0;
}
