// The precomputed GI data store: file names, the load of a system's six
// files and a probe set's one, damaged or missing files (one log line, no
// data kept), and the added and loaded sets through commits and unloads.
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include "Platform/enlighten/EnlightenGeo.h"
#include "Platform/enlighten/EnlightenPrecompute.h"
#include "Platform/enlighten/EnlightenUpdateManager.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "tests/Platform/enlighten/KitAllocators.h"
#include "tests/support/ProcessTempFolder.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using velto::test::ScopedLogCapture;

namespace
{

// The lists are copied flat from the first element on and nothing checks their length, so a caller
// passes nine position floats (three corners of x, y, z) and six UV floats in the same corner
// order.
Enlighten::PrecomputeTriangle Tri(std::initializer_list<float> p, std::initializer_list<float> uv)
{
    Enlighten::PrecomputeTriangle t;
    std::copy(p.begin(), p.end(), &t.m_Positions[0][0]);
    std::copy(uv.begin(), uv.end(), &t.m_Uvs[0][0]);
    return t;
}

// The values only have to differ from one another. The probe hash also serves as a hash that no
// system has, when a removal of something absent is tried.
const Hash128 kSystemHash(0x1111222233334444ull, 0x5555666677778888ull);
const Hash128 kOtherHash(0x9999aaaabbbbccccull, 0xddddeeeeffff0000ull);
const Hash128 kProbeHash(0x0102030405060708ull, 0x1112131415161718ull);

// A floor system and one probe, written into a fresh folder under two
// system hashes.
struct DataFolder
{
    std::string folder;
    // Runs the real precompute and the real writers, so the loaders are tested against files of
    // the true layout. It checks with EXPECT because gtest's ASSERT macros return from the
    // function, which a constructor does not allow.
    DataFolder()
    {
        // Two objects alive at the same time have different addresses, so they never share a
        // folder. A loop that builds one per pass may meet the same address again;
        // create_directories accepts a folder that is already there.
        folder = velto::test::MakeProcessTempFolder("gi-data").string() + "/" +
                 std::to_string(reinterpret_cast<uintptr_t>(this));
        std::filesystem::create_directories(folder);
        std::vector<Enlighten::PrecomputeSystemInput> in(1);
        in[0].m_SystemId = {7, 7};
        // The loading test finds this 8 again as the width of the normal texture and of the chart
        // map.
        in[0].m_OutputWidth = 8;
        in[0].m_OutputHeight = 8;
        in[0].m_Materials = {{1, 2}};
        // The two triangles share the diagonal of a 2 x 2 square in the plane y = 0, wound so that
        // the normal is +y. The UV is (x / 2, z / 2): corner (2, 0, 2) maps to (1, 1), so the
        // floor fills the whole output.
        in[0].m_Triangles = {Tri({0, 0, 0, 0, 0, 2, 2, 0, 2}, {0, 0, 0, 1, 1, 1}),
                             Tri({0, 0, 0, 2, 0, 2, 2, 0, 0}, {0, 0, 1, 1, 1, 0})};
        Enlighten::PrecomputeProbeSetInput probes;
        probes.m_ProbeSetId = {8, 8};
        // Three floats make one probe, here one unit above the middle of the floor. The loading
        // test expects a probe count of 1 from them.
        probes.m_Positions = {1, 1, 1};
        std::vector<Enlighten::PrecomputedSystem> systems;
        std::vector<Enlighten::RadProbeSetCore*> sets;
        EXPECT_TRUE(Enlighten::PrecomputeScene(in, {probes}, systems, sets));
        EXPECT_TRUE(WriteSystemDataFiles(folder.c_str(), kSystemHash, systems[0]));
        // The same blocks go out under a second hash, so that a test can damage one system's files
        // and still load a whole one from the same folder.
        EXPECT_TRUE(WriteSystemDataFiles(folder.c_str(), kOtherHash, systems[0]));
        EXPECT_TRUE(WriteProbeSetDataFile(folder.c_str(), kProbeHash, *sets[0]));
        // The files now hold everything the tests read, so the precomputed blocks are given back
        // here. They are raw pointers that no destructor of the vectors would free.
        Enlighten::ReleasePrecomputedSystem(systems[0]);
        Enlighten::DeleteRadProbeSetCore(sets[0]);
    }
    // Takes the name from the function the store's files are named by, so the two-digit subfolder
    // is part of the path and a test touches the very file the loader opens.
    std::string Path(const Hash128& hash, const char* extension) const
    {
        return folder + "/" + std::string(GetGIDataFileName(hash, extension).c_str());
    }
    // Reads the file in binary, so no byte is translated on the way. A file that cannot be opened
    // gives an empty vector, not an error.
    std::vector<char> Bytes(const Hash128& hash, const char* extension) const
    {
        std::ifstream in(Path(hash, extension), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }
    // Truncates first, so writing fewer bytes than the file held leaves no old tail. An output
    // stream makes no folders: the hash's subfolder must exist, which it does once the constructor
    // has written the hash's files.
    void Put(const Hash128& hash, const char* extension, const std::vector<char>& bytes) const
    {
        std::ofstream out(Path(hash, extension), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
};

TEST(RadiosityData, FileNamesAreTheHashInHexUnderItsFirstTwoDigits)
{
    Hash128 hash;
    // Sixteen different bytes show the order as well as the digits: byte 0 comes first and also
    // names the folder, and byte 10 must appear as "0a" with its leading zero kept.
    for (int i = 0; i < 16; ++i)
        hash.hashData.u8[i] = uint8_t(i);
    EXPECT_STREQ(GetGIDataFileName(hash, "rsc.neo").c_str(), "00/000102030405060708090a0b0c0d0e0f.rsc.neo");
    EXPECT_STREQ(GetGIDataFileName(hash, "ecm").c_str(), "00/000102030405060708090a0b0c0d0e0f.ecm");
}

TEST(RadiosityData, LoadsASystemsFilesAndItsDataSolvesInTheKit)
{
    DataFolder data;
    RadiosityDataManager store;
    // Made before the load, so that the empty log checked below covers everything the six files
    // could have reported.
    ScopedLogCapture log;
    ASSERT_TRUE(LoadSystemDataSequence(store, kSystemHash, data.folder.c_str()));
    EXPECT_TRUE(log.Messages().empty());
    RadiosityData* system = store.FindSystemData(kSystemHash);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->inputWorkspace && system->visibilityData && system->systemCore && system->albedoWorkspace &&
                system->normalTexture && system->chartMapValues);
    EXPECT_EQ(system->normalTexture->width, 8);
    EXPECT_EQ(system->chartMapWidth, 8);
    // The texels must start 16 bytes into the loaded block itself. A pointer taken over from the
    // file unchanged would point to nowhere in this process.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(system->normalTexture->texels), reinterpret_cast<uint8_t*>(system->normalTexture) + 16);
    // The floor faces up: its normal texels map (0, 1, 0) to bytes.
    EXPECT_EQ(system->normalTexture->texels[0] & 0xffffff, 0x80ff80u);
    // A load only marks the hash as added. It counts as loaded after CommitAddedData, which is
    // called at the end of this test.
    EXPECT_TRUE(store.GetAddedSystems().Contains(kSystemHash));
    EXPECT_FALSE(store.GetLoadedSystems().Contains(kSystemHash));

    int32_t w = 0, h = 0;
    ASSERT_TRUE(system->GetAlbedoSize(w, h));
    // Loading does not make the albedo buffers. Asking for the emissive one makes both, which is
    // why the albedo buffer is there two lines later without having been asked for.
    EXPECT_EQ(system->GetAlbedoBufferIfAllocated(), nullptr);
    uint8_t* emissive = system->GetEmissiveBuffer();
    ASSERT_NE(emissive, nullptr);
    ASSERT_NE(system->GetAlbedoBufferIfAllocated(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(emissive) % 16, 0u);
    // Four bytes a texel, all zero before anything has been rendered into them.
    EXPECT_EQ(std::vector<uint8_t>(emissive, emissive + w * h * 4), std::vector<uint8_t>(size_t(w * h * 4), 0));

    // The loaded blocks fit together for the kit.
    Enlighten::IUpdateManager* kit = Enlighten::CpuUpdateManager::Create(Enlighten::UpdateManagerProperties());
    Enlighten::BaseSystem* solver =
        kit->AllocateSystem(system->systemCore, system->inputWorkspace, system->visibilityData, 1);
    ASSERT_NE(solver, nullptr);
    // The add is only queued here; the Update after it gives the kit its chance to run the command
    // on the loaded blocks.
    EXPECT_TRUE(kit->EnqueueAddSystem(solver));
    kit->Update();
    // The kit was given pointers to blocks that belong to the store, so it goes first, while the
    // store still holds them.
    kit->Release();

    ASSERT_TRUE(store.LoadProbeSetData(kProbeHash, data.folder.c_str()));
    ASSERT_NE(store.FindProbeSetData(kProbeHash), nullptr);
    // The lookup gives the address of the stored pointer, hence the two dereferences. The line
    // before must stay, since an unknown hash gives null.
    EXPECT_EQ((*store.FindProbeSetData(kProbeHash))->m_NumProbes, 1);
    // One commit moves both kinds: the system added at the top and the probe set added just now.
    store.CommitAddedData();
    EXPECT_TRUE(store.GetLoadedSystems().Contains(kSystemHash));
    EXPECT_TRUE(store.GetLoadedProbeSets().Contains(kProbeHash));
    EXPECT_TRUE(store.GetAddedSystems().Empty());
}

// Allocating the albedo buffers replaces both with zeroed ones of the albedo
// size and succeeds only when both were had; a system without its core has
// none to allocate.
TEST(RadiosityData, AllocatingTheAlbedoBuffersReplacesBothWithZeroedOnes)
{
    RadiosityData bare;
    EXPECT_FALSE(bare.AllocateAlbedoBuffers()) << "no core";
    EXPECT_EQ(bare.GetAlbedoBufferIfAllocated(), nullptr);
    EXPECT_EQ(bare.GetEmissiveBufferIfAllocated(), nullptr);

    DataFolder data;
    RadiosityDataManager store;
    ASSERT_TRUE(LoadSystemDataSequence(store, kSystemHash, data.folder.c_str()));
    RadiosityData* system = store.FindSystemData(kSystemHash);
    ASSERT_NE(system, nullptr);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(system->GetAlbedoSize(w, h));
    const size_t bytes = size_t(w) * size_t(h) * 4;
    // The buffers are filled with 7 and 9 first, so zeros afterwards can only come from the new
    // allocation and not from buffers that were never touched.
    std::memset(system->GetAlbedoBuffer(), 7, bytes);
    std::memset(system->GetEmissiveBuffer(), 9, bytes);
    ASSERT_TRUE(system->AllocateAlbedoBuffers());
    for (uint8_t* buffer : {system->GetAlbedoBufferIfAllocated(), system->GetEmissiveBufferIfAllocated()})
    {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + bytes), std::vector<uint8_t>(bytes, 0));
    }
    // Each name is the description the buffer's allocation carries, and the allocator refuses by
    // it. The two passes therefore fail one allocation each, and both must make the whole call
    // fail.
    for (const char* refused : {"albedo buffer", "emissive buffer"})
    {
        enlighten_test::RefusingAllocator allocator(refused);
        Geo::SetMemoryAllocator(&allocator);
        EXPECT_FALSE(system->AllocateAlbedoBuffers()) << refused;
        // The allocator is a local of this pass and must be taken out before it is destroyed, or
        // the next allocation would go through a dead object.
        Geo::SetMemoryAllocator(nullptr);
        const bool albedo = std::strcmp(refused, "albedo buffer") == 0;
        // The refused buffer must read as null even though one stood there before: the old buffer
        // is not kept when its replacement cannot be had.
        EXPECT_EQ((albedo ? system->GetAlbedoBufferIfAllocated() : system->GetEmissiveBufferIfAllocated()), nullptr);
    }
}

TEST(RadiosityData, DamagedOrMissingFilesKeepNothingAndLogOnce)
{
    // A shortened file still opens, even at zero bytes, so its message is about reading; only a
    // removed file gives the message about opening. Each message ends at the quote, and the test
    // adds the file name to it.
    const struct
    {
        const char* extension;
        size_t keep;     // bytes kept of the file; SIZE_MAX removes it
        const char* message;
    } cases[] = {
        {"iws.neo", 30, "Failed reading from: '"},
        {"vis", 0, "Failed reading from: '"},
        {"rsc.neo", 60, "Failed reading from: '"},
        {"rsc.neo", SIZE_MAX, "Failed opening GI file: '"},
        // A normal texture that ends after its header, a chart map cut short.
        {"rnt", 8, "Failed reading from: '"},
        {"ecm", 12, "Failed reading from: '"},
        {"ecm", SIZE_MAX, "Failed opening GI file: '"},
        {"taw", 20, "Failed reading from: '"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.extension) + " kept " + std::to_string(c.keep));
        DataFolder data;
        if (c.keep == SIZE_MAX)
            std::filesystem::remove(data.Path(kSystemHash, c.extension));
        else
        {
            std::vector<char> bytes = data.Bytes(kSystemHash, c.extension);
            // A file shorter than the count would be padded with zeros instead of cut, so each
            // count in the table has to lie below the file's true length.
            bytes.resize(c.keep);
            data.Put(kSystemHash, c.extension, bytes);
        }
        RadiosityDataManager store;
        ScopedLogCapture log;
        EXPECT_FALSE(LoadSystemDataSequence(store, kSystemHash, data.folder.c_str()));
        const std::string name = GetGIDataFileName(kSystemHash, c.extension).c_str();
        EXPECT_EQ(log.CountExact(std::string(c.message) + name + "'.\n"), 1u);
        EXPECT_EQ(log.Count("Failed loading system data for hash: 0x" + std::string(Hash128ToHex(kSystemHash).c_str())),
                  1u);
        // Two lines in all: one names the file and one names the system by its hash. A loader that
        // went on to complain about the other files would show up here.
        EXPECT_EQ(log.Messages().size(), 2u);
        // The files that did load are not kept, and the hash is not marked
        // added: a sync would otherwise hand the kit half a system.
        EXPECT_EQ(store.FindSystemData(kSystemHash), nullptr);
        EXPECT_EQ(store.GetSystemDataCount(), 0u);
        EXPECT_FALSE(store.GetAddedSystems().Contains(kSystemHash));
        // A whole system beside it loads as before.
        EXPECT_TRUE(LoadSystemDataSequence(store, kOtherHash, data.folder.c_str()));
        // One entry, not two: the failed hash left nothing behind, not even an empty record.
        EXPECT_EQ(store.GetSystemDataCount(), 1u);
    }
}

// A probe set whose file is damaged or missing is named once and kept
// nowhere: no entry, not marked added.
TEST(RadiosityData, ADamagedOrMissingProbeSetFileKeepsNothingAndLogsOnce)
{
    const struct
    {
        bool remove;
        const char* message;
    } cases[] = {{false, "Failed reading from: '"}, {true, "Failed opening GI file: '"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        DataFolder data;
        const char* extension = "rpc.neo";
        // Checked before the damage, so that a wrong extension cannot make the removal case pass
        // by looking for a file that never existed.
        ASSERT_TRUE(std::filesystem::exists(data.Path(kProbeHash, extension)));
        if (c.remove)
            std::filesystem::remove(data.Path(kProbeHash, extension));
        else
        {
            std::vector<char> bytes = data.Bytes(kProbeHash, extension);
            // Half of the true length cuts the file short whatever its size is.
            bytes.resize(bytes.size() / 2);
            data.Put(kProbeHash, extension, bytes);
        }
        RadiosityDataManager store;
        ScopedLogCapture log;
        EXPECT_FALSE(store.LoadProbeSetData(kProbeHash, data.folder.c_str()));
        const std::string name = GetGIDataFileName(kProbeHash, extension).c_str();
        EXPECT_EQ(log.CountExact(std::string(c.message) + name + "'.\n"), 1u);
        EXPECT_EQ(store.FindProbeSetData(kProbeHash), nullptr);
        EXPECT_FALSE(store.GetAddedProbeSets().Contains(kProbeHash));
    }
}

// The data writer writes a system whole or not at all: a system lacking
// any of its four blocks is refused before a file is made.
TEST(RadiosityData, TheWriterRefusesASystemLackingABlock)
{
    std::vector<Enlighten::PrecomputeSystemInput> in(1);
    in[0].m_SystemId = {7, 7};
    in[0].m_OutputWidth = 8;
    in[0].m_OutputHeight = 8;
    in[0].m_Materials = {{1, 2}};
    in[0].m_Triangles = {Tri({0, 0, 0, 0, 0, 2, 2, 0, 2}, {0, 0, 0, 1, 1, 1})};
    std::vector<Enlighten::PrecomputedSystem> systems;
    std::vector<Enlighten::RadProbeSetCore*> sets;
    ASSERT_TRUE(Enlighten::PrecomputeScene(in, {}, systems, sets));
    // A reference, so the release at the end frees the blocks of the vector's own element. The
    // partial systems below are shallow copies that share these blocks and must not be released
    // themselves.
    Enlighten::PrecomputedSystem& whole = systems[0];
    for (int lacking = 0; lacking < 4; ++lacking)
    {
        SCOPED_TRACE(lacking);
        Enlighten::PrecomputedSystem partial = whole;
        if (lacking == 0)
            partial.m_InputWorkspace = nullptr;
        if (lacking == 1)
            partial.m_Visibility = nullptr;
        if (lacking == 2)
            partial.m_Core = nullptr;
        if (lacking == 3)
            partial.m_AlbedoWorkspace = nullptr;
        // Each pass has a folder of its own, because the check below is that the folder is
        // completely empty.
        const std::string folder = velto::test::MakeProcessTempFolder("gi-write").string() + "/" +
                                   std::to_string(lacking);
        std::filesystem::create_directories(folder);
        EXPECT_FALSE(WriteSystemDataFiles(folder.c_str(), kSystemHash, partial));
        // Not even the two-digit subfolder of the hash may have been made, so the check for
        // missing blocks has to come before any path is created.
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
    Enlighten::ReleasePrecomputedSystem(whole);
}

TEST(RadiosityData, AnEmptyChartMapLoadsAndAHugeOneIsRefused)
{
    DestroyChartMap(nullptr); // nothing to free

    // Width times height decides. 0 x 7 and -3 x 5 have no values and load; -2 x -2 is refused
    // though its product is a positive 4. 2^20 x 2^20 is 2^40, which would wrap to 0 in 32 bits
    // and pass for empty. 5000 x 1 promises values that the file does not hold.
    const struct
    {
        int32_t width, height;
        bool loads;
    } cases[] = {{0, 7, true}, {-3, 5, true}, {-2, -2, false}, {1 << 20, 1 << 20, false}, {5000, 1, false}};
    for (const auto& c : cases)
    {
        DataFolder data;
        // The file is a header alone: width, then height, four bytes each, with no values after
        // them.
        std::vector<char> bytes(8);
        std::memcpy(bytes.data(), &c.width, 4);
        std::memcpy(bytes.data() + 4, &c.height, 4);
        data.Put(kSystemHash, "ecm", bytes);
        RadiosityDataManager store;
        ScopedLogCapture log;
        // The chart map is read along with the system's core, so a bad map fails this loader
        // although the core's own file is whole.
        EXPECT_EQ(store.LoadSystemCore(kSystemHash, data.folder.c_str()), c.loads) << c.width << " x " << c.height;
        if (c.loads)
        {
            RadiosityData* system = store.FindSystemData(kSystemHash);
            ASSERT_NE(system, nullptr);
            // No values, and the size the header gave.
            EXPECT_EQ(system->chartMapValues, nullptr);
            EXPECT_EQ(system->chartMapWidth, c.width);
            EXPECT_EQ(system->chartMapHeight, c.height);
        }
    }
}

TEST(RadiosityData, SetsKeepEachHashOnceAndUnloadWhatIsNotWanted)
{
    DataFolder data;
    RadiosityDataManager store;
    // The first hash is loaded twice on purpose: three loads must end as two entries and two
    // loaded hashes.
    ASSERT_TRUE(store.LoadSystemCore(kSystemHash, data.folder.c_str()));
    ASSERT_TRUE(store.LoadSystemCore(kSystemHash, data.folder.c_str()));
    ASSERT_TRUE(store.LoadSystemCore(kOtherHash, data.folder.c_str()));
    store.CommitAddedData();
    EXPECT_EQ(store.GetLoadedSystems().Size(), 2u);
    EXPECT_EQ(store.GetSystemDataCount(), 2u);

    // Removing a hash that is not there changes nothing.
    store.RemoveSystemData(kProbeHash);
    EXPECT_EQ(store.GetLoadedSystems().Size(), 2u);
    EXPECT_EQ(store.GetSystemDataCount(), 2u);

    HashedSortedSet<Hash128> wanted;
    wanted.Add(kOtherHash);
    // Hashes missing from the wanted set lose both their data and their place in the loaded set;
    // the wanted one keeps both.
    store.UnloadSystemsNotIn(wanted);
    EXPECT_EQ(store.FindSystemData(kSystemHash), nullptr);
    EXPECT_NE(store.FindSystemData(kOtherHash), nullptr);
    EXPECT_EQ(store.GetLoadedSystems().Size(), 1u);

    ASSERT_TRUE(store.LoadProbeSetData(kProbeHash, data.folder.c_str()));
    store.CommitAddedData();
    // An empty wanted set unloads everything that is loaded, here the one probe set committed on
    // the line before.
    store.UnloadProbeSetsNotIn(HashedSortedSet<Hash128>());
    EXPECT_EQ(store.FindProbeSetData(kProbeHash), nullptr);
    EXPECT_TRUE(store.GetLoadedProbeSets().Empty());
}

} // namespace

// The single-file loaders put their block into the system's entry, replacing
// one loaded before; a missing or damaged file loads nothing.
TEST(RadiosityData, EachSingleFileLoaderTakesItsBlockOrNothing)
{
    using Loader = bool (RadiosityDataManager::*)(const Hash128&, const char*);
    const struct
    {
        const char* extension;
        // A pointer to member lets one loop body drive all three loaders, which share a signature.
        // The function beside it tells which block the loader should have filled.
        Loader load;
        bool (*present)(const RadiosityData&);
    } cases[] = {
        {"iws.neo", &RadiosityDataManager::LoadInputWorkspace,
         [](const RadiosityData& d) { return d.inputWorkspace != nullptr; }},
        {"vis", &RadiosityDataManager::LoadVisibilityData,
         [](const RadiosityData& d) { return d.visibilityData != nullptr; }},
        {"taw", &RadiosityDataManager::LoadAlbedoWorkspace,
         [](const RadiosityData& d) { return d.albedoWorkspace != nullptr; }},
    };
    // One folder serves all cases: each damages only its own extension under the other hash, so
    // the first hash's files stay whole throughout.
    DataFolder data;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extension);
        // A new store per case, so that the count of 1 below speaks of this loader alone.
        RadiosityDataManager store;
        ASSERT_TRUE((store.*c.load)(kSystemHash, data.folder.c_str()));
        ASSERT_NE(store.FindSystemData(kSystemHash), nullptr);
        EXPECT_TRUE(c.present(*store.FindSystemData(kSystemHash)));
        EXPECT_TRUE((store.*c.load)(kSystemHash, data.folder.c_str())) << "a second load replaces the first";
        EXPECT_EQ(store.GetSystemDataCount(), 1u);

        std::vector<char> bytes = data.Bytes(kOtherHash, c.extension);
        bytes.resize(bytes.size() / 2);
        data.Put(kOtherHash, c.extension, bytes);
        ScopedLogCapture log;
        EXPECT_FALSE((store.*c.load)(kOtherHash, data.folder.c_str()));
        EXPECT_EQ(store.FindSystemData(kOtherHash), nullptr);
        // The same hash fails once cut short and once missing. Neither may leave an entry, since
        // an entry without its block would look like loaded data to a lookup.
        std::filesystem::remove(data.Path(kOtherHash, c.extension));
        EXPECT_FALSE((store.*c.load)(kOtherHash, data.folder.c_str()));
        EXPECT_EQ(store.FindSystemData(kOtherHash), nullptr);
        EXPECT_EQ(store.GetSystemDataCount(), 1u);
    }
}
