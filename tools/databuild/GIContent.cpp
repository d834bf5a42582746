// The GI sample's precompute and data files.
#include "tools/databuild/GIContent.h"

#include "Runtime/GI/Enlighten/RadiosityData.h"

#include <cstring>

namespace databuild
{

namespace
{

// Keeps the two 64-bit halves in their order, so a system is known to the kit by the same bits as
// its hash here.
Geo::GeoGuid ToGuid(const Hash128& hash)
{
    return Geo::GeoGuid{hash.hashData.u64[0], hash.hashData.u64[1]};
}

// Copies nine position floats and six UV floats as blocks, which needs the kit's members to hold
// them in the same corner-by-corner order.
Enlighten::PrecomputeTriangle Triangle(const float (&p)[3][3], const float (&uv)[3][2])
{
    Enlighten::PrecomputeTriangle t;
    std::memcpy(t.m_Positions, p, sizeof(p));
    std::memcpy(t.m_Uvs, uv, sizeof(uv));
    return t;
}

} // namespace

// The hashes are constants, not computed from the triangles: changing the geometry keeps the IDs
// and the data file names.
Hash128 GISampleFloorSystemHash()
{
    return Hash128(0x6669000000000001ull, 0x0000000000f1001full);
}
Hash128 GISampleWallSystemHash()
{
    return Hash128(0x6669000000000002ull, 0x00000000000a11aaull);
}
Hash128 GISampleFloorDataHash()
{
    return Hash128(0x7264000000000001ull, 0x00000000d47af100ull);
}
Hash128 GISampleWallDataHash()
{
    return Hash128(0x7264000000000002ull, 0x00000000d47aa11aull);
}
Hash128 GISampleProbeSetHash()
{
    return Hash128(0x7072000000000001ull, 0x000000000000be5eull);
}

// Three x, y, z triples. The outer probes are at z = -1.5 and 1.5, half a unit inside the floor's
// edges at -2 and 2.
std::vector<float> GISampleProbePositions()
{
    // A row above the floor from the open side to the wall.
    return {0.0f, 1.0f, -1.5f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.5f};
}

// The order matters: WriteGIContent pairs these systems with its data hashes by index.
std::vector<Enlighten::PrecomputeSystemInput> GISampleSystems()
{
    const float h = GISampleLayout::kHalfSize;
    const float top = GISampleLayout::kWallHeight;
    Enlighten::PrecomputeSystemInput floor;
    floor.m_SystemId = ToGuid(GISampleFloorSystemHash());
    floor.m_OutputWidth = floor.m_OutputHeight = GISampleLayout::kOutputSize;
    floor.m_Materials = {ToGuid(GISampleFloorSystemHash())};
    // Corners wind so that the floor's normal points to +y and the wall's to -z. With h = 2 the
    // corner (-2, 0, 2) gets u = (-2 + 2) / 4 = 0 and v = (2 + 2) / 4 = 1.
    floor.m_Triangles = {
        Triangle({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}}, {{0, 0}, {0, 1}, {1, 1}}),
        Triangle({{-h, 0, -h}, {h, 0, h}, {h, 0, -h}}, {{0, 0}, {1, 1}, {1, 0}}),
    };
    Enlighten::PrecomputeSystemInput wall;
    wall.m_SystemId = ToGuid(GISampleWallSystemHash());
    wall.m_OutputWidth = wall.m_OutputHeight = GISampleLayout::kOutputSize;
    wall.m_Materials = {ToGuid(GISampleWallSystemHash())};
    wall.m_Triangles = {
        Triangle({{-h, 0, h}, {h, top, h}, {h, 0, h}}, {{0, 0}, {1, 1}, {1, 0}}),
        Triangle({{-h, 0, h}, {-h, top, h}, {h, top, h}}, {{0, 0}, {0, 1}, {1, 1}}),
    };
    return {floor, wall};
}

bool WriteGIContent(const std::filesystem::path& dataFolder, DataBuildReport& report, std::string* error)
{
    Enlighten::PrecomputeProbeSetInput probes;
    probes.m_ProbeSetId = ToGuid(GISampleProbeSetHash());
    probes.m_Positions = GISampleProbePositions();
    std::vector<Enlighten::PrecomputedSystem> systems;
    std::vector<Enlighten::RadProbeSetCore*> probeSets;
    const std::filesystem::path folder = dataFolder / GISampleLayout::kFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = Enlighten::PrecomputeScene(GISampleSystems(), {probes}, systems, probeSets);
    const Hash128 dataHashes[2] = {GISampleFloorDataHash(), GISampleWallDataHash()};
    // The first failure ends the loop and skips the probe set below. Indexing dataHashes by s
    // needs the results in input order and no more than two of them.
    for (size_t s = 0; ok && s < systems.size(); ++s)
        ok = WriteSystemDataFiles(folder.string().c_str(), dataHashes[s], systems[s]);
    if (ok)
        ok = WriteProbeSetDataFile(folder.string().c_str(), GISampleProbeSetHash(), *probeSets[0]);
    // The precomputed systems and probe cores are released here on success and on failure alike,
    // before either return.
    for (Enlighten::PrecomputedSystem& s : systems)
        Enlighten::ReleasePrecomputedSystem(s);
    for (Enlighten::RadProbeSetCore* core : probeSets)
        Enlighten::DeleteRadProbeSetCore(core);
    if (!ok)
    {
        if (error)
            *error = "cannot write the GI sample's data in " + folder.string();
        return false;
    }
    // The kinds are spelled out here, not returned by the writer, so they have to follow what it
    // writes. Two systems with six kinds and one probe set make 13 report entries.
    const char* systemKinds[] = {"iws.neo", "vis", "rsc.neo", "taw", "rnt", "ecm"};
    for (const Hash128& hash : dataHashes)
        for (const char* kind : systemKinds)
            report.files.push_back(std::string(GISampleLayout::kFolder) + "/" + GetGIDataFileName(hash, kind).c_str());
    report.files.push_back(std::string(GISampleLayout::kFolder) + "/" +
                           GetGIDataFileName(GISampleProbeSetHash(), "rpc.neo").c_str());
    return true;
}
} // namespace databuild
