// The precomputed GI data: the data files, their readers and the store that
// keeps the loaded blocks by hash.
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include "Runtime/GI/Enlighten/EnlightenPlatformAdapters.h"
#include "Platform/enlighten/EnlightenPrecompute.h"
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "core/log/Assert.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{

// The solver-type name of this platform's vector unit.
constexpr const char* kSolverTypeName = "neo";

// With the tag "iws" this gives "iws.neo". The iws, rsc and rpc files are read and written with
// this suffix; the vis, taw, rnt and ecm names are the same whatever the solver type.
EngineString SolverExtension(const char* tag)
{
    return AddFileExtension(tag, kSolverTypeName);
}

EngineString GIFilePath(const char* folder, const char* relativeName)
{
    EngineString path = JoinPath(folder, relativeName);
    // An absolute folder is used exactly as joined. Only a relative one goes through
    // ResolveAbsolutePath, and that happens after the join.
    if (GetFileSystem().IsAbsolutePath(folder))
        return path;
    return ResolveAbsolutePath(path);
}

// Opens the file of the hash and extension and runs the reader over it;
// logs and fails on a null block unless silent.
template <class Block, class ReadFunction>
bool ReadGIDataFile(const Hash128& hash, const char* extension, const char* folder, bool silent, Block*& out,
                    ReadFunction read)
{
    // Cleared before anything can fail, so an early return leaves null rather than a stale
    // pointer. LoadSystemData relies on this when it destroys a partly filled record.
    out = nullptr;
    const EngineString name = GetGIDataFileName(hash, extension);
    FileAccessor file;
    if (!OpenGIDataFile(file, folder, name.c_str(), silent))
    {
        file.Close();
        return false;
    }
    Block* block = nullptr;
    {
        // The inner scope ends the stream's life before the file under it is closed.
        VeltoGeoStream stream(file);
        block = read(stream);
    }
    file.Close();
    VELTO_FAIL_IF_V(!block && !silent, FormatString("Failed reading from: '%s'.\n", name.c_str()), false);
    out = block;
    return true;
}

// Read returns the number of elements it read, so 1 means a whole 4-byte value arrived. The second
// read is not tried when the first fails.
bool Int32Pair(Geo::IGeoStream& stream, int32_t& a, int32_t& b)
{
    return stream.Read(&a, 4, 1) == 1 && stream.Read(&b, 4, 1) == 1;
}

} // namespace

// A hash whose hex form starts with "3f" and the extension "rnt" give "3f/3f....rnt", with all 32
// digits in the file name. WriteDataFile builds its paths with the same function, so a change here
// moves both reading and writing.
EngineString GetGIDataFileName(const Hash128& hash, std::string_view extension)
{
    const EngineString hex = Hash128ToHex(hash);
    return AddFileExtension(JoinPath(std::string_view(hex).substr(0, 2), hex), extension);
}

bool OpenGIDataFile(FileAccessor& file, const char* folder, const char* relativeName, bool silent)
{
    if (file.OpenPath(GIFilePath(folder, relativeName).c_str(), kFileOpenRead, 3))
        return true;
    if (StartsWithPrefix(folder, "archive:/"))
    {
        // The accessor is used again for the second attempt, so the failed first attempt is closed
        // beforehand.
        file.Close();
        // For example "archive:/a/b/c" becomes "archive:/a/Lightmaps": two parents up, then the
        // fixed folder name. The relative name below it stays the same.
        const EngineString fallback = JoinPath(GetParentDirectory(GetParentDirectory(folder)), "Lightmaps");
        if (file.OpenPath(GIFilePath(fallback.c_str(), relativeName).c_str(), kFileOpenRead, 3))
            return true;
    }
    VELTO_FAIL_IF_V(!silent, FormatString("Failed opening GI file: '%s'.\n", relativeName), false);
    return false;
}

// ---- Chart maps and normal textures -------------------------------------

ChartMap* CreateChartMap(int32_t width, int32_t height)
{
    ChartMap* map = velto::NewWithLabel<ChartMap>(kMemGI);
    map->width = width;
    map->height = height;
    // Outside this range the map still records the size but its values stay null, so test values
    // before using them. Allocated values are not initialised.
    if (width > 0 && height > 0 && width <= kMaxGIDataTextureSide && height <= kMaxGIDataTextureSide)
        map->values = static_cast<uint32_t*>(VELTO_MALLOC_ALIGNED(kMemGI, size_t(width) * size_t(height) * 4, 16));
    return map;
}

// Frees the values along with the map. A caller that wants to keep the values must take the
// pointer and null the member first, as ReadNormalsAndChartMap does.
void DestroyChartMap(ChartMap* map)
{
    if (!map)
        return;
    if (map->values)
        VELTO_FREE(kMemGI, map->values);
    velto::DeleteWithLabel(map, kMemGI);
}

// The map is changed only once the read has fully succeeded. On false it still holds its former
// size and values.
bool ReadChartMap(ChartMap* map, Geo::IGeoStream& stream)
{
    int32_t width = 0, height = 0;
    if (!map || !Int32Pair(stream, width, height))
        return false;
    // The product is taken in 64 bits because the sides come straight from the file: 65536 x 65536
    // would wrap to 0 in 32 bits and pass for an empty map. Here it is 4294967296 and goes on to
    // the range test. A zero side, or exactly one negative side, ends in this branch and counts as
    // a successful read.
    if (int64_t(width) * int64_t(height) <= 0)
    {
        // No values, but the size read is the map's.
        if (map->values)
            VELTO_FREE(kMemGI, map->values);
        // Nulled after the free, or DestroyChartMap would free the same block again.
        map->values = nullptr;
        map->width = width;
        map->height = height;
        return true;
    }
    // Both negative multiplies to a positive count; no system has either.
    if (width < 0 || height < 0 || width > kMaxGIDataTextureSide || height > kMaxGIDataTextureSide)
        return false;
    // The range test above bounds this to 4096 x 4096 values, which is 64 MiB.
    const size_t count = size_t(width) * size_t(height);
    // The values go into a new block, and the old one is released only after the read is complete;
    // that is what keeps the map intact on a short read.
    uint32_t* values = static_cast<uint32_t*>(VELTO_MALLOC_ALIGNED(kMemGI, count * 4, 16));
    if (stream.Read(values, 4, count) != count)
    {
        VELTO_FREE(kMemGI, values);
        return false;
    }
    if (map->values)
        VELTO_FREE(kMemGI, map->values);
    map->values = values;
    map->width = width;
    map->height = height;
    return true;
}

RadiosityNormalTexture* ReadRadiosityNormalTexture(Geo::IGeoStream& stream)
{
    int32_t width = 0, height = 0;
    if (!Int32Pair(stream, width, height))
        return nullptr;
    // The sides are checked before they size the allocation. Unlike ReadChartMap, a zero side has
    // no branch of its own: the count is then 0 and the block is just its 16-byte header.
    if (width < 0 || height < 0 || width > kMaxGIDataTextureSide || height > kMaxGIDataTextureSide)
        return nullptr;
    const size_t count = size_t(width) * size_t(height);
    // One allocation holds header and texels. A 4 x 2 texture has 8 texels and takes 8 x 4 + 16 =
    // 48 bytes.
    void* block = GEO_ALIGNED_MALLOC(count * 4 + 16, 16, "RadiosityNormalTexture");
    if (!block)
        return nullptr;
    auto* texture = static_cast<RadiosityNormalTexture*>(block);
    texture->width = width;
    texture->height = height;
    // Points into the same block, so it must never be freed by itself and is valid only as long as
    // the texture.
    texture->texels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(block) + 16);
    if (stream.Read(texture->texels, 4, count) != count)
    {
        GEO_ALIGNED_FREE(block, "RadiosityNormalTexture");
        return nullptr;
    }
    return texture;
}

// One free releases header and texels together. Callers also pass null, for instance when the rnt
// file could not be read, so null has to be a valid argument.
void FreeRadiosityNormalTexture(RadiosityNormalTexture* texture)
{
    GEO_ALIGNED_FREE(texture, "RadiosityNormalTexture");
}

// On a 64-bit build the two sides take 8 bytes and the pointer another 8, which fills the header
// exactly. A further member would overlap the first texels, so the offset and the allocation size
// would have to grow with it.
static_assert(sizeof(RadiosityNormalTexture) <= 16, "the normal texture header fits its 16 bytes");

// ---- Readers --------------------------------------------------------------

bool ReadInputWorkspaceFile(const Hash128& hash, const char* folder, bool silent, Enlighten::InputWorkspace*& out)
{
    return ReadGIDataFile(hash, SolverExtension("iws").c_str(), folder, silent, out,
                          [](Geo::IGeoStream& s) { return Enlighten::ReadInputWorkspace(s, 4); });
}

bool ReadVisibilityDataFile(const Hash128& hash, const char* folder, bool silent,
                            Enlighten::PrecomputedVisibilityData*& out)
{
    return ReadGIDataFile(hash, "vis", folder, silent, out,
                          [](Geo::IGeoStream& s) { return Enlighten::ReadPrecomputedVisibilityData(s); });
}

bool ReadAlbedoWorkspaceFile(const Hash128& hash, const char* folder, bool silent,
                             Enlighten::TextureAlbedoWorkspaceMaterialData*& out)
{
    return ReadGIDataFile(hash, "taw", folder, silent, out, [](Geo::IGeoStream& s) {
        return Enlighten::ReadTextureAlbedoWorkspaceMaterialData(s, 1);
    });
}

bool ReadRadSystemCoreFile(const Hash128& hash, const char* folder, bool silent, Enlighten::RadSystemCore*& out)
{
    return ReadGIDataFile(hash, SolverExtension("rsc").c_str(), folder, silent, out,
                          [](Geo::IGeoStream& s) { return Enlighten::ReadRadSystemCore(s, 0); });
}

bool ReadNormalTextureFile(const Hash128& hash, const char* folder, bool silent, RadiosityNormalTexture*& out)
{
    return ReadGIDataFile(hash, "rnt", folder, silent, out, &ReadRadiosityNormalTexture);
}

bool ReadChartMapFile(const Hash128& hash, const char* folder, bool silent, ChartMap*& out)
{
    // The return type is spelled out because the body returns both nullptr and a ChartMap pointer,
    // from which the compiler cannot deduce a single type.
    return ReadGIDataFile(hash, "ecm", folder, silent, out, [](Geo::IGeoStream& s) -> ChartMap* {
        // Starts as an empty map with no values; ReadChartMap allocates them once it knows the
        // size.
        ChartMap* map = CreateChartMap(0, 0);
        if (!ReadChartMap(map, s))
        {
            DestroyChartMap(map);
            return nullptr;
        }
        return map;
    });
}

bool ReadProbeSetFile(const Hash128& hash, const char* folder, bool silent, Enlighten::RadProbeSetCore*& out)
{
    return ReadGIDataFile(hash, SolverExtension("rpc").c_str(), folder, silent, out,
                          [](Geo::IGeoStream& s) { return Enlighten::ReadRadProbeSetCore(s, 0xffffffffu); });
}

// ---- RadiosityData --------------------------------------------------------

bool RadiosityData::GetAlbedoSize(int32_t& width, int32_t& height) const
{
    // Without a core the two outputs are left untouched, so the caller must look at the result
    // before using them.
    if (!systemCore)
        return false;
    return Enlighten::GetTextureAlbedoSize(systemCore, width, height);
}

// A core the kit rejects has no albedo size: such a system gets no buffers.
bool RadiosityData::AllocateAlbedoBuffers()
{
    // Returns before the frees below, so without a core the buffers already held are kept.
    if (!systemCore)
        return false;
    // The result of the size query is not tested. The sides start at -1, so if the query writes
    // nothing the check below still sees an unusable size.
    int32_t width = -1, height = -1;
    Enlighten::GetTextureAlbedoSize(systemCore, width, height);
    // Both buffers go before the new size is judged, so a rejected size leaves both null. Pointers
    // handed out earlier by the getters are invalid from here on.
    GEO_ALIGNED_FREE(albedoBuffer, "albedo buffer");
    GEO_ALIGNED_FREE(emissiveBuffer, "emissive buffer");
    albedoBuffer = nullptr;
    emissiveBuffer = nullptr;
    if (width <= 0 || height <= 0)
        return false;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    albedoBuffer = static_cast<uint8_t*>(GEO_ALIGNED_MALLOC(bytes, 16, "albedo buffer"));
    emissiveBuffer = static_cast<uint8_t*>(GEO_ALIGNED_MALLOC(bytes, 16, "emissive buffer"));
    if (albedoBuffer)
        std::memset(albedoBuffer, 0, bytes);
    if (emissiveBuffer)
        std::memset(emissiveBuffer, 0, bytes);
    // False can also mean that just one of the two allocations succeeded. That buffer stays in the
    // record and is freed by Destroy or by the next allocation.
    return albedoBuffer && emissiveBuffer;
}

uint8_t* RadiosityData::GetAlbedoBuffer()
{
    // Allocation replaces both buffers, so an emissive pointer fetched earlier does not survive if
    // this call has to allocate. The result is null when there is no core or its size is unusable.
    if (!albedoBuffer)
        AllocateAlbedoBuffers();
    return albedoBuffer;
}

uint8_t* RadiosityData::GetEmissiveBuffer()
{
    if (!emissiveBuffer)
        AllocateAlbedoBuffers();
    return emissiveBuffer;
}

// Each block goes back through the allocator it came from: kit blocks through the kit's delete
// functions, texture and buffers through the GEO free, chart values through the engine's. The
// closing reset nulls every pointer, so a second call finds nothing to free twice.
void RadiosityData::Destroy()
{
    Enlighten::DeleteInputWorkspace(inputWorkspace);
    Enlighten::DeletePrecomputedVisibilityData(visibilityData);
    Enlighten::DeleteRadSystemCore(systemCore);
    Enlighten::DeleteTextureAlbedoWorkspaceMaterialData(albedoWorkspace);
    FreeRadiosityNormalTexture(normalTexture);
    GEO_ALIGNED_FREE(albedoBuffer, "albedo buffer");
    GEO_ALIGNED_FREE(emissiveBuffer, "emissive buffer");
    if (chartMapValues)
        VELTO_FREE(kMemGI, chartMapValues);
    *this = RadiosityData();
}

// ---- RadiosityDataManager -------------------------------------------------

RadiosityDataManager::~RadiosityDataManager()
{
    // RadiosityData has no destructor and owns raw pointers, so clearing the map alone would leak
    // every block.
    for (auto& entry : m_Systems)
        entry.second.Destroy();
    for (auto& entry : m_ProbeSets)
        Enlighten::DeleteRadProbeSetCore(entry.second);
}

// Creates an empty record when the hash has none. The loaders call it only after their files have
// read, so a failed read does not leave an empty entry behind.
RadiosityData& RadiosityDataManager::Entry(const Hash128& hash)
{
    return m_Systems[hash];
}

bool RadiosityDataManager::LoadInputWorkspace(const Hash128& hash, const char* folder)
{
    Enlighten::InputWorkspace* block = nullptr;
    // Read into a local first: on failure the entry keeps the block it had. This loader and the
    // two after it fill a single block and do not record the hash as added; LoadSystemCore and
    // LoadSystemData do that.
    if (!ReadInputWorkspaceFile(hash, folder, false, block))
        return false;
    RadiosityData& data = Entry(hash);
    Enlighten::DeleteInputWorkspace(data.inputWorkspace);
    data.inputWorkspace = block;
    return true;
}

bool RadiosityDataManager::LoadVisibilityData(const Hash128& hash, const char* folder)
{
    Enlighten::PrecomputedVisibilityData* block = nullptr;
    if (!ReadVisibilityDataFile(hash, folder, false, block))
        return false;
    RadiosityData& data = Entry(hash);
    // The old block is deleted only now that its replacement is in hand.
    Enlighten::DeletePrecomputedVisibilityData(data.visibilityData);
    data.visibilityData = block;
    return true;
}

bool RadiosityDataManager::LoadAlbedoWorkspace(const Hash128& hash, const char* folder)
{
    Enlighten::TextureAlbedoWorkspaceMaterialData* block = nullptr;
    if (!ReadAlbedoWorkspaceFile(hash, folder, false, block))
        return false;
    RadiosityData& data = Entry(hash);
    Enlighten::DeleteTextureAlbedoWorkspaceMaterialData(data.albedoWorkspace);
    data.albedoWorkspace = block;
    return true;
}

namespace
{
// "rnt", then "ecm" only when that read; the chart map's values move into
// the record and the chart-map record itself goes.
bool ReadNormalsAndChartMap(const Hash128& hash, const char* folder, RadiosityData& into)
{
    RadiosityNormalTexture* normals = nullptr;
    ChartMap* chart = nullptr;
    if (!ReadNormalTextureFile(hash, folder, false, normals) || !ReadChartMapFile(hash, folder, false, chart))
    {
        // Covers both failures: normals is null if rnt failed and a loaded texture if ecm failed.
        // The record passed in has not been touched at this point.
        FreeRadiosityNormalTexture(normals);
        return false;
    }
    // Overwrites without freeing, so the record must not already hold a texture or chart values.
    // Both callers pass a freshly made one.
    into.normalTexture = normals;
    into.chartMapValues = chart->values;
    into.chartMapWidth = chart->width;
    into.chartMapHeight = chart->height;
    // The record now owns the values; without this line DestroyChartMap would free them under it.
    chart->values = nullptr;
    DestroyChartMap(chart);
    return true;
}

// Moves the core, the normal texture and the chart map of a loaded record
// into the entry, freeing what the entry held.
void TakeCoreBlocks(RadiosityData& entry, RadiosityData& loaded)
{
    Enlighten::DeleteRadSystemCore(entry.systemCore);
    FreeRadiosityNormalTexture(entry.normalTexture);
    if (entry.chartMapValues)
        VELTO_FREE(kMemGI, entry.chartMapValues);
    // Each exchange takes the pointer and leaves null behind, so a block has one owner at a time.
    // The entry's workspaces and visibility data are not touched.
    entry.systemCore = std::exchange(loaded.systemCore, nullptr);
    entry.normalTexture = std::exchange(loaded.normalTexture, nullptr);
    entry.chartMapValues = std::exchange(loaded.chartMapValues, nullptr);
    entry.chartMapWidth = loaded.chartMapWidth;
    entry.chartMapHeight = loaded.chartMapHeight;
}
} // namespace

bool RadiosityDataManager::LoadSystemCore(const Hash128& hash, const char* folder)
{
    RadiosityData loaded;
    // A failure here leaves an existing entry as it was, unlike a failure of the two files that
    // follow.
    if (!ReadRadSystemCoreFile(hash, folder, false, loaded.systemCore))
        return false;
    if (!ReadNormalsAndChartMap(hash, folder, loaded))
    {
        loaded.Destroy();
        // Removes the whole entry, including blocks loaded earlier by the single-block loaders,
        // and takes the hash out of both sets.
        RemoveSystemData(hash);
        return false;
    }
    TakeCoreBlocks(Entry(hash), loaded);
    m_AddedSystems.Add(hash);
    return true;
}

bool RadiosityDataManager::LoadSystemData(const Hash128& hash, const char* folder)
{
    // Every file is read, so every damaged one is reported; the system is
    // kept only whole, so a failure leaves no entry and marks nothing added.
    RadiosityData loaded;
    bool ok = ReadInputWorkspaceFile(hash, folder, false, loaded.inputWorkspace);
    // The read stands on the left of && so that it runs, and logs its own failure, even when ok is
    // already false. With the operands swapped, the first failure would skip the reads after it.
    ok = ReadVisibilityDataFile(hash, folder, false, loaded.visibilityData) && ok;
    // These three are chained: a failing rsc skips rnt and ecm, and a failing rnt skips ecm. The
    // taw read below still runs.
    ok = ReadRadSystemCoreFile(hash, folder, false, loaded.systemCore) && ReadNormalsAndChartMap(hash, folder, loaded) &&
         ok;
    ok = ReadAlbedoWorkspaceFile(hash, folder, false, loaded.albedoWorkspace) && ok;
    if (!ok)
    {
        // Some blocks may have loaded; this local record is their only owner, and it would not
        // free them when it goes out of scope.
        loaded.Destroy();
        return false;
    }
    RadiosityData& entry = Entry(hash);
    // Frees everything a previous load left, the albedo and emissive buffers included. The new
    // record starts without buffers, and the getters allocate them on demand.
    entry.Destroy();
    // A plain pointer copy that hands ownership to the entry. The local must not be destroyed
    // after this.
    entry = loaded;
    m_AddedSystems.Add(hash);
    return true;
}

bool RadiosityDataManager::LoadProbeSetData(const Hash128& hash, const char* folder)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!ReadProbeSetFile(hash, folder, false, core))
        return false;
    // A new slot starts as null, so the first load passes null to the delete below and a reload
    // passes the old core.
    Enlighten::RadProbeSetCore*& slot = m_ProbeSets[hash];
    Enlighten::DeleteRadProbeSetCore(slot);
    slot = core;
    m_AddedProbeSets.Add(hash);
    return true;
}

RadiosityData* RadiosityDataManager::FindSystemData(const Hash128& hash)
{
    // Uses find because operator[] would insert an empty record for each unknown hash. The
    // returned pointer stays valid while other systems are added or removed, until this one is
    // removed.
    auto it = m_Systems.find(hash);
    return it == m_Systems.end() ? nullptr : &it->second;
}

// Returns the address of the map's slot, not the core itself. After a reload of the same hash the
// slot holds the new core, whereas a core pointer copied out of it would be dangling.
Enlighten::RadProbeSetCore** RadiosityDataManager::FindProbeSetData(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    return it == m_ProbeSets.end() ? nullptr : &it->second;
}

void RadiosityDataManager::RemoveSystemData(const Hash128& hash)
{
    auto it = m_Systems.find(hash);
    if (it != m_Systems.end())
    {
        // Erasing frees only the map node, so the blocks have to be released first.
        it->second.Destroy();
        m_Systems.erase(it);
    }
    // Both sets are cleaned even if no entry was found. A hash left in the added set would be
    // marked as loaded by the next CommitAddedData.
    m_LoadedSystems.Remove(hash);
    m_AddedSystems.Remove(hash);
}

void RadiosityDataManager::RemoveProbeSetData(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    if (it != m_ProbeSets.end())
    {
        // The map holds a raw pointer, so the core is deleted before its slot disappears.
        Enlighten::DeleteRadProbeSetCore(it->second);
        m_ProbeSets.erase(it);
    }
    m_LoadedProbeSets.Remove(hash);
    m_AddedProbeSets.Remove(hash);
}

// Moves the hashes recorded since the last commit into the loaded sets. The unload functions
// compare only the loaded sets, so data that is added but not yet committed is not considered by
// them.
void RadiosityDataManager::CommitAddedData()
{
    for (const Hash128& hash : m_AddedSystems.Elements())
        m_LoadedSystems.Add(hash);
    m_AddedSystems.Clear();
    for (const Hash128& hash : m_AddedProbeSets.Elements())
        m_LoadedProbeSets.Add(hash);
    m_AddedProbeSets.Clear();
}

void RadiosityDataManager::UnloadSystemsNotIn(const HashedSortedSet<Hash128>& wanted)
{
    std::vector<Hash128> added, removed;
    // With A and B loaded and B and C wanted, A is removed. C lands in the added list, which is
    // ignored: nothing is loaded here.
    if (ComputeSetDifference(m_LoadedSystems, wanted, added, removed) == 0)
        return;
    // The loop runs over a separate vector, because RemoveSystemData changes m_LoadedSystems on
    // each step.
    for (const Hash128& hash : removed)
        RemoveSystemData(hash);
}

void RadiosityDataManager::UnloadProbeSetsNotIn(const HashedSortedSet<Hash128>& wanted)
{
    std::vector<Hash128> added, removed;
    if (ComputeSetDifference(m_LoadedProbeSets, wanted, added, removed) == 0)
        return;
    for (const Hash128& hash : removed)
        RemoveProbeSetData(hash);
}

bool LoadSystemDataSequence(RadiosityDataManager& manager, const Hash128& hash, const char* folder)
{
    // The readers have already logged each file that failed; this adds one line that names the
    // system's hash.
    VELTO_FAIL_IF_V(!manager.LoadSystemData(hash, folder),
                    FormatString("Failed loading system data for hash: 0x%s", Hash128ToHex(hash).c_str()), false);
    return true;
}

// ---- Writing (the data builder) ---------------------------------------------

namespace
{

bool WriteDataFile(const char* folder, const Hash128& hash, const char* extension, const Geo::MemoryStream& bytes)
{
    const EngineString path = JoinPath(folder, GetGIDataFileName(hash, extension));
    // The path includes the hash's two-digit sub-folder, which may not exist yet, so it is made
    // before the write.
    GetFileSystem().MakeDirectoryPath(GetParentDirectory(path).c_str());
    return WriteBytesToFile(bytes.GetData(), bytes.GetSize(), path);
}

// Width, height, then the values: the "rnt" and "ecm" layout.
template <class T>
bool WriteGrid(Geo::MemoryStream& out, int32_t width, int32_t height, const std::vector<T>& values)
{
    // Elements are written as 4 bytes each, so T must be 4 bytes wide. The readers work out the
    // count from the two sides, so values has to hold width x height elements: a 2 x 2 grid gives
    // 8 + 16 = 24 bytes. An empty grid is just the 8-byte size.
    return out.Write(&width, 4, 1) == 1 && out.Write(&height, 4, 1) == 1 &&
           (values.empty() || out.Write(values.data(), 4, values.size()) == values.size());
}

} // namespace

bool WriteSystemDataFiles(const char* folder, const Hash128& hash, const Enlighten::PrecomputedSystem& system)
{
    Geo::MemoryStream iws, vis, rsc, taw, rnt, ecm;
    // The null tests come first because the calls below dereference these pointers. All six blocks
    // are serialised in memory before the first file is written, so a failure here leaves the
    // folder untouched.
    if (!system.m_InputWorkspace || !system.m_Visibility || !system.m_Core || !system.m_AlbedoWorkspace ||
        !Enlighten::WriteInputWorkspace(*system.m_InputWorkspace, iws) ||
        !Enlighten::WritePrecomputedVisibilityData(*system.m_Visibility, vis) ||
        !Enlighten::WriteRadSystemCore(*system.m_Core, rsc) ||
        !Enlighten::WriteTextureAlbedoWorkspaceMaterialData(*system.m_AlbedoWorkspace, taw) ||
        !WriteGrid(rnt, system.m_Width, system.m_Height, system.m_NormalTexels) ||
        !WriteGrid(ecm, system.m_Width, system.m_Height, system.m_ChartIds))
        return false;
    // Writing stops at the first failure, and the files written before it stay in the folder.
    return WriteDataFile(folder, hash, SolverExtension("iws").c_str(), iws) &&
           WriteDataFile(folder, hash, "vis", vis) &&
           WriteDataFile(folder, hash, SolverExtension("rsc").c_str(), rsc) &&
           WriteDataFile(folder, hash, "taw", taw) && WriteDataFile(folder, hash, "rnt", rnt) &&
           WriteDataFile(folder, hash, "ecm", ecm);
}

bool WriteProbeSetDataFile(const char* folder, const Hash128& hash, const Enlighten::RadProbeSetCore& core)
{
    Geo::MemoryStream rpc;
    // Uses the same solver suffix as ReadProbeSetFile, which is how the reader finds this file.
    return Enlighten::WriteRadProbeSetCore(core, rpc) && WriteDataFile(folder, hash, SolverExtension("rpc").c_str(), rpc);
}
