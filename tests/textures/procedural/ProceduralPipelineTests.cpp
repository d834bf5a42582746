// Procedural materials end to end over the kit stand-in: linking on the
// processing side, computation, uploads in the main thread's update, input
// changes, the output cache across "runs" (fresh objects of the same hash),
// damaged cache entries and damaged packages.
#include "Platform/substance/Substance.h"
#include "core/threads/JobQueue.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceLinkingInternal.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "tests/support/ProcessTempFolder.h"
#include "tests/support/ScopedService.h"
#include "tests/textures/TextureTestSupport.h"
#include "tests/textures/procedural/ThreadNames.h"
#include "tools/databuild/SubstanceContent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <thread>

namespace
{
using procedural_test::NiceOfThreadsNamed;
using textures_test::TexturesTest;
namespace fs = std::filesystem;

// Holds the characters LibraryPath() hands out, so a returned pointer lasts until the next test's
// SetUp assigns a new folder. It is empty before the first SetUp.
std::string gLibrary;
const char* LibraryPath()
{
    return gLibrary.c_str();
}
// Carries a function pointer, not a path: a lookup after SetUp sees that test's folder although
// this constant is built once.
const CacheLibraryPath kLibrary{&LibraryPath};

// Fixture that runs the real system over a sample package. Load() queues a material, WaitForIdle()
// drives linking, computation and uploads to the end, and LastUpload() and Stats() then show what
// reached the device and what was computed. Reading either of them earlier would race with the
// processing side.
class ProceduralPipeline : public TexturesTest
{
protected:
    void SetUp() override
    {
        TexturesTest::SetUp();
        // The processing side runs on the engine's workers, as in the player.
        if (GetWorkerJobQueue() == nullptr)
            CreateWorkerJobQueue(2);
        // Set before the substance system exists, so no lookup by that system can see the previous
        // test's folder.
        gLibrary = velto::test::MakeProcessTempFolder("substance-cache").string();
        CreateSubstanceSystem();
        made.reserve(16); // the tests hold references into it
    }
    void TearDown() override
    {
        // Idle first: the processing side may still be reading the materials and textures
        // destroyed below. This needs a live system, so a test that releases the system has to
        // create another before it ends.
        GetSubstanceSystem()->WaitForIdle();
        for (databuild::SampleProceduralMaterial& s : made)
            for (Object* o : std::initializer_list<Object*>{s.material, s.diffuse, s.normal, s.archive})
                DestroySingleObject(o);
        // Drains whatever the destructions may have queued before the services underneath go away.
        GetSubstanceSystem()->WaitForIdle();
        // The cache's index thread is joined, and the next test's library used.
        DestroyCachingManager();
        TexturesTest::TearDown();
    }
    // A new material over the sample package, loaded (post-load queues it).
    // "Format" of both textures: 1 raw RGBA, 0 and 2 the compressed ones.
    // The outputs are 2^sizeLog2 pixels a side.
    databuild::SampleProceduralMaterial& Load(int behaviour, std::vector<uint8_t> package = {}, int format = 1,
                                              int sizeLog2 = 3)
    {
        // An empty vector stands for the intact sample package; tests of damage pass their own
        // bytes.
        if (package.empty())
            package = databuild::BuildSampleSubstancePackage(3);
        made.push_back(databuild::BuildSampleProceduralMaterial(package, nullptr, behaviour));
        databuild::SampleProceduralMaterial& s = made.back();
        // The settings go in before post-load, since the material may be linked and generated from
        // them as soon as it is queued.
        s.diffuse->GetDescription().format = s.normal->GetDescription().format = format;
        // Input 0 is the output size as a pair of base-2 logarithms: 3 gives 8 x 8 pixels, 9 gives
        // 512 x 512.
        s.material->GetInputs()[0].value.scalar[0] = s.material->GetInputs()[0].value.scalar[1] = float(sizeLog2);
        // Textures before the material: the material's post-load is what queues it, and by then
        // its textures should be ready to receive pixels.
        s.diffuse->PostLoad(kPostLoadFromFile);
        s.normal->PostLoad(kPostLoadFromFile);
        s.material->PostLoad(kPostLoadFromFile);
        return s;
    }
    // Searches from the newest upload back, so after a regeneration it finds the new pixels. The
    // bytes are copied, which lets a test keep them across later uploads. A texture with no upload
    // gives an empty vector, and two of those compare equal, so a test should also check a size or
    // the upload state.
    std::vector<uint8_t> LastUpload(const ProceduralTexture& texture) const
    {
        for (size_t i = device.uploads.size(); i-- > 0;)
            if (device.uploads[i].texture == texture.GetTextureID())
                return device.uploads[i].bytes;
        return {};
    }
    // The counters belong to the linked handle, so materials linked in one pass share them.
    // Without a handle they are zero, which means "computed nothing" is proof only next to a check
    // that the material was linked or its textures generated.
    SubstanceHandleStats Stats(const ProceduralMaterial& m) const
    {
        SubstanceHandleStats stats{};
        if (m.GetLinkedHandle() != nullptr)
            substanceHandleGetStats(m.GetLinkedHandle(), &stats);
        return stats;
    }
    std::string CacheFolder(const ProceduralMaterial& m) const { return GetSubstanceCacheFolder(m.GetData()); }
    // As a member it is registered before SetUp and withdrawn after TearDown, so the library path
    // can be looked up during both.
    velto::test::ScopedService<const CacheLibraryPath> library{&kLibrary};
    // Owns the records, while TearDown destroys the objects they point to. Past 16 entries
    // push_back would reallocate and the references returned by Load() would dangle.
    std::vector<databuild::SampleProceduralMaterial> made;
};

// The update queues a dispatch for the processing side only when materials
// were queued for linking since the last one: not while a linked material
// generates (a dispatch queued while the side is busy would wait in the
// queue), and not once all is done (every queued command counts as pending
// work). Large outputs keep the side busy over many updates.
TEST_F(ProceduralPipeline, UpdatesDispatchOnlyWhenMaterialsWereQueuedForLinking)
{
    // 512 x 512 outputs, so that many updates fall within one computation; at the default 8 x 8 it
    // could be over before the loop had tested much.
    databuild::SampleProceduralMaterial& s = Load(LoadGenerate, {}, 1, 9);
    SubstanceSystem& system = *GetSubstanceSystem();
    // Post-load has queued the material for linking, and nothing has run yet because no update was
    // made.
    ASSERT_EQ(system.CountQueued(8), 1u);
    int updates = 0;
    // The bound turns a hang into a failure: 100000 updates with a sleep of at least 100
    // microseconds each give up after 10 seconds or more, and the assertion after the loop reports
    // it.
    for (; updates < 100000 && system.IsBusy(); ++updates)
    {
        system.Update(true);
        ASSERT_EQ(system.CountQueued(3), 0u) << "update " << updates;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_FALSE(system.IsBusy());
    EXPECT_EQ(s.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(s.diffuse->GetDataWidth(), 512);
    for (int i = 0; i < 50; ++i)
    {
        // An idle update that queued anything would make the system busy again, and waiting for
        // idle might then never end.
        system.Update(true);
        ASSERT_FALSE(system.IsBusy()) << "idle update " << i;
    }
}

TEST_F(ProceduralPipeline, GeneratesOnLoadAndFollowsTheSeed)
{
    databuild::SampleProceduralMaterial& s = Load(LoadGenerate);
    // No race with the worker: uploads happen in the main thread's update, and none has run since
    // Load().
    EXPECT_EQ(s.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadPlaceholder) << "until generated";
    GetSubstanceSystem()->WaitForIdle();
    ASSERT_FALSE(s.material->GetData().IsBroken());
    ASSERT_NE(s.material->GetLinkedHandle(), nullptr);
    for (ProceduralTexture* t : {s.diffuse, s.normal})
    {
        EXPECT_EQ(t->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
        EXPECT_EQ(t->GetDataWidth(), 8);
        EXPECT_EQ(t->CountMipmaps(), 4) << "full chain of 8 x 8";
    }
    const std::vector<uint8_t> first = LastUpload(*s.diffuse);
    // The chain is 64 + 16 + 4 + 1 = 85 pixels of 4 bytes, 340 bytes in one upload. Checking the
    // size here also rules out an empty result in the comparisons below.
    ASSERT_EQ(first.size(), size_t(8 * 8 + 4 * 4 + 2 * 2 + 1) * 4);
    EXPECT_NE(first, LastUpload(*s.normal));

    SubstanceValue seed;
    seed.scalar[0] = 77;
    s.material->SetInputByName("$randomseed", seed);
    s.material->RequestRegeneration();
    GetSubstanceSystem()->WaitForIdle();
    const std::vector<uint8_t> seeded = LastUpload(*s.diffuse);
    EXPECT_NE(seeded, first);
    // Back to the seed the sample starts with, so the first pixels must return.
    seed.scalar[0] = 0;
    s.material->SetInputByName("$randomseed", seed);
    s.material->RequestRegeneration();
    GetSubstanceSystem()->WaitForIdle();
    EXPECT_EQ(LastUpload(*s.diffuse), first) << "the same inputs give the same pixels";
    // One computation on load and one for each seed change. Going back to 0 is computed again, not
    // answered from the earlier result.
    EXPECT_EQ(Stats(*s.material).computeCalls, 3u);
}

TEST_F(ProceduralPipeline, EveryFormatSettingGeneratesItsTextureFormat)
{
    // The default setting 0 and setting 2 generate compressed textures, as
    // setting 1 generates raw RGBA: none leaves the material broken.
    const struct
    {
        int setting, textureFormat;
    } cases[] = {{0, kTexFormatPVRTC_RGBA4}, {2, kTexFormatPVRTC_RGB4}, {1, kTexFormatRGBA32}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting);
        // Each pass adds a material and the earlier ones stay alive; LastUpload() goes by texture
        // ID, so their uploads do not mix.
        databuild::SampleProceduralMaterial& s = Load(LoadGenerate, {}, c.setting);
        GetSubstanceSystem()->WaitForIdle();
        ASSERT_FALSE(s.material->GetData().IsBroken());
        for (ProceduralTexture* t : {s.diffuse, s.normal})
        {
            EXPECT_EQ(t->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
            EXPECT_EQ(t->GetDescription().textureFormat, c.textureFormat);
            ASSERT_FALSE(device.uploads.empty());
            // Four levels, 8 x 8 down to 1 x 1, in the size the format itself asks for: 340 bytes
            // for raw RGBA, fewer for the compressed formats.
            EXPECT_EQ(LastUpload(*t).size(), CalculateImageChainSize(8, 8, c.textureFormat, 4));
        }
        EXPECT_EQ(device.uploads.back().format, c.textureFormat);
    }
}

TEST_F(ProceduralPipeline, GenerationRunsOnAThreadOfItsOwnBelowTheNormalShare)
{
    databuild::SampleProceduralMaterial& s = Load(LoadGenerate);
    GetSubstanceSystem()->WaitForIdle();
    ASSERT_EQ(s.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    // One processing thread, niced, so that the frame's threads go first;
    // the engine's shared workers keep the normal share.
    const std::vector<int> processing = NiceOfThreadsNamed("SubstanceWorker");
    // Exactly one: none would mean the work ran on some other thread, two that a thread was
    // started more than once.
    ASSERT_EQ(processing.size(), 1u);
    // A higher nice value means a smaller share of the processor.
    EXPECT_GE(processing[0], 10);
    // On Linux a zero id means the calling thread, so this reads the test's own value. It expects
    // the test process to have been started at the normal nice value of 0.
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0) << "the calling thread is untouched";
}

TEST_F(ProceduralPipeline, ReleasingTheSystemEndsItsProcessingThread)
{
    Load(LoadGenerate);
    GetSubstanceSystem()->WaitForIdle();
    ASSERT_EQ(NiceOfThreadsNamed("SubstanceWorker").size(), 1u);
    // The materials go before the system they are registered with; clearing the list afterwards
    // keeps TearDown from destroying them a second time.
    for (databuild::SampleProceduralMaterial& s : made)
        for (Object* o : std::initializer_list<Object*>{s.material, s.diffuse, s.normal, s.archive})
            DestroySingleObject(o);
    made.clear();
    ReleaseSubstanceSystem();
    ASSERT_EQ(GetSubstanceSystem(), nullptr);
    ReleaseSubstanceSystem(); // with none, nothing to release
    // A joined thread may linger in the task list for a moment; one never
    // told to stop stays.
    for (int i = 0; i < 200 && !NiceOfThreadsNamed("SubstanceWorker").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(NiceOfThreadsNamed("SubstanceWorker").empty());
    // Also gives TearDown the system it waits on.
    CreateSubstanceSystem();
    Load(LoadGenerate);
    GetSubstanceSystem()->WaitForIdle();
    EXPECT_EQ(made.back().diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated)
        << "a new system starts a thread of its own";
}

TEST_F(ProceduralPipeline, NothingChangedComputesNothing)
{
    databuild::SampleProceduralMaterial& s = Load(LoadGenerate);
    GetSubstanceSystem()->WaitForIdle();
    const size_t uploads = device.uploads.size();
    // No input was changed since the load, so this request must end without a computation or an
    // upload. Tests that want a real recomputation mark an input with kInputChanged first.
    s.material->RequestRegeneration();
    GetSubstanceSystem()->WaitForIdle();
    EXPECT_EQ(Stats(*s.material).computeCalls, 1u) << "inputs unchanged, textures hold pixels";
    EXPECT_EQ(device.uploads.size(), uploads);
}

TEST_F(ProceduralPipeline, SecondRunReadsTheOutputsFromTheCache)
{
    databuild::SampleProceduralMaterial& first = Load(LoadGenerateCached);
    GetSubstanceSystem()->WaitForIdle();
    // The flag tells that the outputs were stored; without it the second load would have nothing
    // to find.
    ASSERT_NE(first.material->GetFlags() & kPMFlagCacheWritten, 0u);
    const std::string folder = CacheFolder(*first.material);
    EXPECT_EQ(fs::path(folder).filename().string(), SubstanceCacheFolderName(first.material->GetData().hash));
    ASSERT_TRUE(fs::exists(folder + "/10.cache"));
    ASSERT_TRUE(fs::exists(folder + "/11.cache"));
    const std::vector<uint8_t> generated = LastUpload(*first.diffuse);

    // Fresh objects over the same package have the same hash and so the same cache folder, which
    // is how one process plays a second run. The first material was already linked, so this one
    // gets a handle and counters of its own.
    databuild::SampleProceduralMaterial& second = Load(LoadGenerateCached);
    GetSubstanceSystem()->WaitForIdle();
    // Zero would also be the answer without a handle; the upload state and the pixels checked next
    // show that the textures really were filled.
    EXPECT_EQ(Stats(*second.material).computedOutputs, 0u) << "both outputs came from the cache";
    EXPECT_EQ(second.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(LastUpload(*second.diffuse), generated);
    // Inputs left marked for reapplying would show that the cached outputs were not taken as the
    // result of the current inputs.
    for (const SubstanceInput& input : second.material->GetInputs())
        EXPECT_EQ(input.flags & kInputReapply, 0u);
}

TEST_F(ProceduralPipeline, DamagedCacheEntryIsDeletedAndRecomputed)
{
    databuild::SampleProceduralMaterial& first = Load(LoadGenerateCached);
    GetSubstanceSystem()->WaitForIdle();
    const std::string folder = CacheFolder(*first.material);
    const std::vector<uint8_t> generated = LastUpload(*first.diffuse);
    // Taken before the damage, to compare with the rewritten file.
    const auto goodSize = fs::file_size(folder + "/10.cache");
    {
        // The inner scope closes the stream, so the extra byte is on disk before the second load.
        // One byte over the good length of N + 12 is the smallest excess there is: the length must
        // match exactly, not merely suffice.
        std::ofstream grow(folder + "/10.cache", std::ios::binary | std::ios::app);
        grow.put(0); // N + 13 bytes
    }
    databuild::SampleProceduralMaterial& second = Load(LoadGenerateCached);
    GetSubstanceSystem()->WaitForIdle();
    // The entry of the other output is intact and still used, so damage costs one output and not
    // the whole material.
    EXPECT_EQ(Stats(*second.material).computedOutputs, 1u) << "only the damaged output";
    EXPECT_EQ(LastUpload(*second.diffuse), generated);
    EXPECT_EQ(fs::file_size(folder + "/10.cache"), goodSize) << "rewritten whole";
}

TEST_F(ProceduralPipeline, CacheEntryWhosePixelsAreNotItsChainIsRecomputed)
{
    databuild::SampleProceduralMaterial& first = Load(LoadGenerateCached);
    GetSubstanceSystem()->WaitForIdle();
    const std::string folder = CacheFolder(*first.material);
    const std::vector<uint8_t> generated = LastUpload(*first.diffuse);
    {
        // Length N + 12 as it should be, but a header of 64 x 64: an upload
        // of that size would read past the pixels.
        std::fstream file(folder + "/10.cache", std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(0);
        // Width and height as 16-bit little-endian numbers, 64 and 64. The top level alone would
        // need 64 x 64 x 4 = 16384 bytes, while the whole 8 x 8 chain has 340.
        const char wide[4] = {64, 0, 64, 0};
        file.write(wide, 4);
    }
    databuild::SampleProceduralMaterial& second = Load(LoadGenerateCached);
    GetSubstanceSystem()->WaitForIdle();
    EXPECT_EQ(Stats(*second.material).computedOutputs, 1u);
    // The size in the damaged header must not have reached the texture.
    EXPECT_EQ(second.diffuse->GetDataWidth(), 8);
    EXPECT_EQ(LastUpload(*second.diffuse), generated);
}

TEST_F(ProceduralPipeline, LastDamagedFileRemovesTheFolder)
{
    databuild::SampleProceduralMaterial& first = Load(LoadGenerateCached);
    GetSubstanceSystem()->WaitForIdle();
    const std::string folder = CacheFolder(*first.material);
    // Five bytes are fewer than the 12 that a good file has on top of N, so not even the fixed
    // part is complete.
    fs::resize_file(folder + "/10.cache", 5);
    // With its neighbour gone, the damaged file is the last one, and deleting it leaves the folder
    // empty.
    fs::remove(folder + "/11.cache");
    std::vector<EngineString> files;
    // The loader is called directly, on a copy, so the flag change and whatever the loader sets do
    // not touch the flags of the live material.
    ProceduralMaterialData copy = first.material->GetData();
    copy.flags &= ~kPMFlagCacheWritten;
    std::set<uint32_t> loaded;
    // A failed load reports false and names no output as loaded, so the caller would compute both.
    EXPECT_FALSE(LoadSubstanceOutputsFromCache(copy, loaded));
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(fs::exists(folder)) << "its file list became empty";
}

TEST_F(ProceduralPipeline, DamagedPackageBreaksTheMaterialWithOneMessage)
{
    std::vector<uint8_t> package = databuild::BuildSampleSubstancePackage(3);
    package.resize(package.size() / 2);
    // Capturing starts before the load, so messages from post-load and from linking are both
    // counted; the comparison below allows exactly one.
    velto::test::ScopedLogCapture log;
    databuild::SampleProceduralMaterial& s = Load(LoadGenerate, package);
    GetSubstanceSystem()->WaitForIdle();
    EXPECT_TRUE(s.material->GetData().IsBroken());
    EXPECT_EQ(s.material->GetLinkedHandle(), nullptr);
    EXPECT_EQ(s.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadPlaceholder);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"});
    // Later requests are ignored.
    s.material->RequestRegeneration();
    // Read without an update in between, so a wrongly queued command could not have been drained
    // before the count.
    EXPECT_EQ(GetSubstanceSystem()->CountQueued(6) + GetSubstanceSystem()->CountQueued(8), 0u);
}

TEST_F(ProceduralPipeline, MaterialWithoutTexturesIsBrokenAndNeverLinked)
{
    // Built by hand because Load() would run post-load before the texture list could be emptied.
    // The two textures stay in the record, so TearDown still destroys them.
    made.push_back(databuild::BuildSampleProceduralMaterial(databuild::BuildSampleSubstancePackage(3), nullptr,
                                                            LoadGenerate));
    ProceduralMaterial& m = *made.back().material;
    m.GetTextures().clear();
    m.PostLoad(kPostLoadFromFile);
    // Decided within post-load itself: no update has run, and nothing was queued for linking.
    EXPECT_TRUE(m.GetData().IsBroken());
    EXPECT_EQ(GetSubstanceSystem()->CountQueued(8), 0u);
}

TEST_F(ProceduralPipeline, TwoMaterialsOfOnePrototypeShareOneLink)
{
    // Both are loaded before an update runs, so they wait for linking together and end up in one
    // pass; a wait between the two loads would separate them.
    databuild::SampleProceduralMaterial& a = Load(LoadGenerate);
    databuild::SampleProceduralMaterial& b = Load(LoadGenerate);
    SubstanceValue seed;
    seed.scalar[0] = 5;
    // Written straight into the input with no changed flag: the material has not generated yet, so
    // its first computation picks the value up. Material a keeps the seed 0.
    b.material->GetInputs()[1].value = seed;
    GetSubstanceSystem()->WaitForIdle();
    ASSERT_NE(a.material->GetLinkedHandle(), nullptr);
    EXPECT_EQ(a.material->GetLinkedHandle(), b.material->GetLinkedHandle()) << "linked in one pass";
    // In a shared handle the UID is what tells the materials' outputs apart; equal ones would send
    // one material's pixels to the other's texture.
    EXPECT_NE(a.material->GetData().outputs[0].LinkedUid(), b.material->GetData().outputs[0].LinkedUid())
        << "the second push renamed the UIDs";
    EXPECT_NE(LastUpload(*a.diffuse), LastUpload(*b.diffuse)) << "each with its own seed";
}

TEST_F(ProceduralPipeline, SecondRequestWhileTheFirstWaitsAddsNoCommand)
{
    databuild::SampleProceduralMaterial& s = Load(LoadGenerate);
    GetSubstanceSystem()->WaitForIdle();
    // Makes the request one that has something to compute.
    s.material->GetInputs()[2].flags |= kInputChanged;
    s.material->RequestRegeneration();
    s.material->RequestRegeneration();
    // No update runs between the two requests, so the first is still waiting when the second
    // arrives. TearDown lets it finish.
    EXPECT_EQ(GetSubstanceSystem()->CountQueued(6), 1u);
}

TEST_F(ProceduralPipeline, AForcedRequestWaitsOncePerHandleAPlainOneOncePerMaterial)
{
    databuild::SampleProceduralMaterial& a = Load(LoadGenerate);
    databuild::SampleProceduralMaterial& b = Load(LoadGenerate);
    SubstanceSystem& system = *GetSubstanceSystem();
    system.WaitForIdle();
    ASSERT_NE(a.material->GetLinkedHandle(), nullptr);
    ASSERT_EQ(a.material->GetLinkedHandle(), b.material->GetLinkedHandle());
    // Set by hand on a material that linked well, so the flag is the one reason for its requests
    // to be ignored.
    a.material->SetFlags(a.material->GetFlags() | kPMFlagBroken);
    system.QueueMaterial(*a.material, true);
    system.QueueMaterial(*a.material, false);
    EXPECT_EQ(system.CountQueued(1) + system.CountQueued(6), 0u) << "a broken material asks for nothing";
    a.material->SetFlags(a.material->GetFlags() & ~kPMFlagBroken);
    system.QueueMaterial(*a.material, true);
    system.QueueMaterial(*b.material, true);
    // The budget belongs to the handle, so the request through b finds the one from a still
    // waiting and adds nothing.
    EXPECT_EQ(system.CountQueued(1), 1u) << "one budget change for the shared handle";
    system.QueueMaterial(*a.material, false);
    system.QueueMaterial(*a.material, false);
    EXPECT_EQ(system.CountQueued(6), 1u);
    system.QueueMaterial(*b.material, false);
    // Inputs and outputs belong to the material, so sharing a handle does not merge the plain
    // requests.
    EXPECT_EQ(system.CountQueued(6), 2u) << "one per material";
    system.WaitForIdle();
    EXPECT_FALSE(system.IsBusy());
    EXPECT_EQ(system.CountQueued(1) + system.CountQueued(6), 0u);
}

// A forced request frees the decoded input images of every material on its
// handle; a material that let its linked data go is no longer on it.
TEST_F(ProceduralPipeline, AForcedRequestDropsTheInputImagesOfTheMaterialsStillOnItsHandle)
{
    // Three loads before the first wait, so that all three materials share one handle.
    databuild::SampleProceduralMaterial& a = Load(LoadGenerate);
    databuild::SampleProceduralMaterial& b = Load(LoadGenerate);
    databuild::SampleProceduralMaterial& c = Load(LoadGenerate);
    SubstanceSystem& system = *GetSubstanceSystem();
    system.WaitForIdle();
    ASSERT_NE(a.material->GetLinkedHandle(), nullptr);
    ASSERT_EQ(a.material->GetLinkedHandle(), b.material->GetLinkedHandle());
    ASSERT_EQ(a.material->GetLinkedHandle(), c.material->GetLinkedHandle());
    // Makes sure the material has a decoded image in slot 0, as if an input image had been read:
    // adds the slot if there is none and a 2 x 2 image if the slot is empty. An image already
    // there is kept, so a refill does not leak it.
    auto decoded = [](databuild::SampleProceduralMaterial& s) -> Image*&
    {
        std::vector<SubstanceInputImage>& images = s.material->GetData().imageInputs;
        if (images.empty())
            images.emplace_back();
        if (images[0].image == nullptr)
            images[0].image = velto::NewWithLabel<Image>(kMemSubstance, 2, 2, kTexFormatRGBA32);
        return images[0].image;
    };
    decoded(a), decoded(b), decoded(c);
    // Reads slot 0 without creating anything; decoded() must have run on the material before.
    const auto image = [](databuild::SampleProceduralMaterial& s) { return s.material->GetData().imageInputs[0].image; };
    system.QueueMaterial(*b.material, true);
    // Checked before the wait: the images are dropped inside QueueMaterial, on the calling thread,
    // not when the queued command runs.
    EXPECT_EQ(image(a), nullptr);
    EXPECT_EQ(image(b), nullptr);
    EXPECT_EQ(image(c), nullptr);
    system.WaitForIdle();

    // Refilled, so a null pointer below can come only from the second forced request.
    decoded(a), decoded(b), decoded(c);
    c.material->ReleaseLinkedData();
    system.QueueMaterial(*a.material, true);
    EXPECT_EQ(image(a), nullptr);
    EXPECT_EQ(image(b), nullptr) << "b shares a's handle";
    EXPECT_NE(image(c), nullptr) << "c left the handle";
    system.WaitForIdle();
}

// The second budget level of new linked data is 4: one byte, which no
// output fits in.
TEST_F(ProceduralPipeline, AForcedRequestGivesTheHandleItsInactiveBudgetUntilItComputesAgain)
{
    databuild::SampleProceduralMaterial& s = Load(LoadGenerate);
    SubstanceSystem& system = *GetSubstanceSystem();
    system.WaitForIdle();
    SubstanceHandle* handle = s.material->GetLinkedHandle();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(s.material->GetData().linkedData->secondBudgetLevel, 4);
    // Pushes one output and computes it on the handle directly, past the system, and returns the
    // first error code. Call it with the system idle, or the processing thread could be using the
    // same handle.
    const auto computeOnce = [&]
    {
        const unsigned uid = s.material->GetData().outputs[0].LinkedUid();
        unsigned code = substanceHandlePushOutputs(handle, kSubstancePushOutputs, &uid, 1, nullptr);
        if (code == 0)
            code = substanceHandleCompute(handle, 0);
        // No update will collect these results, so their pixels are freed here; clearing the map
        // alone would leak them.
        for (auto& entry : system.GetResults())
            SubstanceSystem::OnFree(entry.second.pixels);
        system.GetResults().clear();
        return code;
    };
    EXPECT_EQ(computeOnce(), unsigned(kSubstanceErrMemory)) << "the link's forced request came after the computation";
    // Without a changed input the request would compute nothing, and the handle would stay on its
    // inactive budget.
    s.material->GetInputs()[2].flags |= kInputChanged;
    s.material->RequestRegeneration();
    system.WaitForIdle();
    EXPECT_EQ(computeOnce(), unsigned(kSubstanceOk)) << "its computation made it active: 64 MiB";
    system.QueueMaterial(*s.material, true);
    system.WaitForIdle();
    EXPECT_EQ(computeOnce(), unsigned(kSubstanceErrMemory)) << "inactive again";
}

TEST_F(ProceduralPipeline, ALinkedMaterialGeneratesUnlessItsBehaviourGeneratesNothingAndNothingForcesIt)
{
    struct Case
    {
        const char* what;
        int behaviour;
        // Added to the flags the material already has, not put in their place.
        uint32_t flags;
        bool generated;
    };
    const Case cases[] = {
        {"nothing", LoadNothing, 0, false},
        {"nothing, cached", LoadNothingCached, 0, false},
        {"nothing, forced", LoadNothing, kPMFlagForceGenerate, true},
        {"generate", LoadGenerate, 0, true},
        {"generate and keep", LoadGenerateKeep, 0, true},
    };
    for (const Case& c : cases)
    {
        // Loaded under "nothing" so post-load queues nothing; then handed to
        // linking as it is.
        databuild::SampleProceduralMaterial& s = Load(LoadNothing);
        // The behaviour changes after post-load has run, so what follows tests the decision made
        // at linking and not the one made at post-load.
        s.material->GetData().loadingBehavior = c.behaviour;
        s.material->SetFlags(s.material->GetFlags() | c.flags);
        GetSubstanceSystem()->QueueForProcessing(*s.material);
        // Each case is finished before the next is loaded, so it is linked on its own and its
        // computation count starts at zero.
        GetSubstanceSystem()->WaitForIdle();
        EXPECT_NE(s.material->GetLinkedHandle(), nullptr) << c.what << ": linked in every case";
        EXPECT_EQ(Stats(*s.material).computeCalls != 0, c.generated) << c.what;
        EXPECT_EQ(s.diffuse->GetDescription().uploadState == ProceduralTexture::kUploadGenerated, c.generated)
            << c.what;
    }
}

TEST_F(ProceduralPipeline, ErrorOfADestroyedMaterialNamesItInvalid)
{
    velto::test::ScopedLogCapture log;
    // The number stands for a material ID that no live object has, as when a material is destroyed
    // after its error was posted. The lookup by ID must then give a placeholder name instead of
    // following a stale pointer.
    GetSubstanceSystem()->PostError("Failed to start substance computation", 123456789, 6);
    // The log is read after an update on the main thread, which gives the posted error its chance
    // to be reported.
    GetSubstanceSystem()->Update(true);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Failed to start substance computation Material(INVALID) Error Code (6)"});
}
} // namespace
