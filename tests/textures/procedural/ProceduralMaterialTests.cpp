// The procedural material's life: "$time" animation, clones asleep until
// their first request, the reload after a device or texture-limit change,
// merges of snapshots; renderer instances; loads and the unused-asset
// collection that wait for procedural work; and the processing system's
// upload pacing and texture-input requests; the load counter that numbers
// the materials each load reads, on the load's own thread too.
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/loop/PlayerLoopStages.h"
#include "Runtime/objects/PlayerServices.h"
#include "core/threads/JobQueue.h"
#include "Runtime/player/LoadOperation.h"
#include "Runtime/player/LoadOperationBackend.h"
#include "Runtime/player/LoadSceneOperation.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/UnusedAssets.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/support/ScopedService.h"
#include "tests/textures/TextureTestSupport.h"
#include "tests/textures/procedural/ThreadNames.h"
#include "tools/databuild/SubstanceContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

namespace
{
using textures_test::TexturesTest;

class ProceduralMaterials : public TexturesTest
{
protected:
    void SetUp() override
    {
        TexturesTest::SetUp();
        CreateSubstanceSystem();
        sample = databuild::BuildSampleProceduralMaterial(databuild::BuildSampleSubstancePackage(2), nullptr,
                                                          LoadNothing);
        // The material stands first, and one test relies on that when it erases the first entry.
        objects = {sample.material, sample.diffuse, sample.normal, sample.archive};
    }
    void TearDown() override
    {
        // Finishes the queued work while its materials and textures still exist. The system is
        // used here without a null check, so a test that releases it has to create it again before
        // it ends.
        GetSubstanceSystem()->WaitForIdle();
        // Walks backwards, so objects appended by a test go before the sample they were made from.
        // Testing before decrementing lets the unsigned index stop at 0.
        for (size_t i = objects.size(); i-- > 0;)
            DestroySingleObject(objects[i]);
        // Destroying materials can let go of linked data and so queue new work, which has to be
        // finished too.
        GetSubstanceSystem()->WaitForIdle();
        // A generation that looked in the cache started its index thread:
        // it is joined, and the next test's library used.
        DestroyCachingManager();
        TexturesTest::TearDown();
    }
    // Appends an input with the name that animation writes to and returns a reference to it. Later
    // growth of the input list would invalidate that reference, so tests add no further inputs
    // while they hold it.
    SubstanceInput& AddTimeInput()
    {
        SubstanceInput time;
        time.name = "$time";
        time.internalType = 0;
        sample.material->GetInputs().push_back(time);
        return sample.material->GetInputs().back();
    }
    // The sample's textures and material loaded as a scene loads them, the
    // material set to generate.
    void LoadSampleToGenerate()
    {
        // The behaviour must be set before PostLoad, which acts on it. The textures load before
        // the material, which then finds them ready. Afterwards the textures show placeholders and
        // the generation is still pending until the system is updated or waited for.
        sample.material->SetLoadingBehavior(LoadGenerate);
        sample.diffuse->PostLoad(kPostLoadFromFile);
        sample.normal->PostLoad(kPostLoadFromFile);
        sample.material->PostLoad(kPostLoadFromFile);
    }
    databuild::SampleProceduralMaterial sample;
    std::vector<Object*> objects;
};

// The update rate is an interval in milliseconds, 42 by default. From a last time of 1.0, the
// times 1.02 and 1.042 are 20 and 42 ms later and do nothing, while 1.043 exceeds the interval and
// is written to "$time".
TEST_F(ProceduralMaterials, AnimationSetsTimeAtMostOncePerRate)
{
    ProceduralMaterial& m = *sample.material;
    SubstanceInput& time = AddTimeInput();
    m.SetLastAnimationTime(1.0f);
    for (float t : {1.0f, 1.02f, 1.042f})
    {
        m.UpdateAnimation(t);
        EXPECT_EQ(time.value.scalar[0], 0.0f) << t;
    }
    m.UpdateAnimation(1.043f);
    EXPECT_FLOAT_EQ(time.value.scalar[0], 1.043f);
    // A time earlier than the last one is taken at once, so a clock that was reset does not freeze
    // the animation until it catches up.
    m.UpdateAnimation(0.5f);
    EXPECT_FLOAT_EQ(time.value.scalar[0], 0.5f) << "time went back";
    // A rate of zero or less turns animation off, even though 100 seconds would be far past any
    // interval.
    for (int rate : {0, -5})
    {
        m.SetAnimationUpdateRate(rate);
        m.UpdateAnimation(100.0f);
        EXPECT_FLOAT_EQ(time.value.scalar[0], 0.5f) << rate;
    }
}

// A global, because the service table takes a plain function pointer and a lambda with captures
// could not be used. A test sets it before each update.
double gClockTime = 0.0;
GameClock TestClock()
{
    GameClock clock;
    clock.curTime = gClockTime;
    return clock;
}

// Follows a material through registration and updates: it joins the animated list only if it has
// the animated flag at that moment, and only an update that was not told to skip moves its
// "$time".
TEST_F(ProceduralMaterials, TheUpdateMovesAnimatedMaterialsToTheGameTimeUnlessToldToSkip)
{
    // Declared before the scoped service that points to it, so it is destroyed after that service.
    PlayerServiceFunctions services;
    services.getGameClock = &TestClock;
    velto::test::ScopedService<const PlayerServiceFunctions> player{&services};
    ProceduralMaterial& m = *sample.material;
    SubstanceInput& time = AddTimeInput();
    SubstanceSystem& system = *GetSubstanceSystem();
    // Without the animated flag the registration is ignored. The time of 3.0 would otherwise be
    // due, being far more than 42 ms past the initial 0.
    m.SetFlags(0);
    system.RegisterAnimated(m);
    gClockTime = 3.0;
    system.Update(false);
    EXPECT_EQ(time.value.scalar[0], 0.0f) << "a material that does not animate is not taken";
    m.SetFlags(kPMFlagAnimated);
    system.RegisterAnimated(m);
    // Registering a second time must do no harm.
    system.RegisterAnimated(m);
    gClockTime = 5.0;
    system.Update(true);
    EXPECT_EQ(time.value.scalar[0], 0.0f) << "skipped";
    system.Update(false);
    EXPECT_FLOAT_EQ(time.value.scalar[0], 5.0f);
    gClockTime = 9.0;
    // Waiting for idle updates the system too, but with animation left out: the clock already says
    // 9 and the input keeps 5 until the next ordinary update.
    system.WaitForIdle();
    EXPECT_FLOAT_EQ(time.value.scalar[0], 5.0f) << "not while waiting for idle";
    system.Update(false);
    EXPECT_FLOAT_EQ(time.value.scalar[0], 9.0f);
}

// The player loop's step is the update that animates; without a system it
// does nothing.
TEST_F(ProceduralMaterials, ThePlayerLoopsStepAnimatesAndWithoutASystemDoesNothing)
{
    // Looks the callback up by stage and order, as the player loop registers it, so a missing
    // registration fails here and not as a call through null.
    const PlayerLoopCallback step = FindPlayerLoopCallback(kStagePostLateUpdate, kOrderProcedural);
    ASSERT_NE(step, nullptr);
    PlayerServiceFunctions services;
    services.getGameClock = &TestClock;
    velto::test::ScopedService<const PlayerServiceFunctions> player{&services};
    ProceduralMaterial& m = *sample.material;
    SubstanceInput& time = AddTimeInput();
    m.SetFlags(kPMFlagAnimated);
    GetSubstanceSystem()->RegisterAnimated(m);
    gClockTime = 4.0;
    step();
    EXPECT_FLOAT_EQ(time.value.scalar[0], 4.0f);
    // The callback stays registered after the system is gone, so it has to cope with finding none.
    ReleaseSubstanceSystem();
    gClockTime = 8.0;
    step();
    EXPECT_FLOAT_EQ(time.value.scalar[0], 4.0f);
    // TearDown uses the system, so it must exist again.
    CreateSubstanceSystem();
}

// The doomed material is registered first, so its dead entry stands in front of the living one. A
// loop that stopped at it would never reach the sample.
TEST_F(ProceduralMaterials, AnAnimatedMaterialDestroyedMeanwhileIsPassedOver)
{
    PlayerServiceFunctions services;
    services.getGameClock = &TestClock;
    velto::test::ScopedService<const PlayerServiceFunctions> player{&services};
    SubstanceSystem& system = *GetSubstanceSystem();
    ProceduralMaterial* gone = NewObject<ProceduralMaterial>();
    gone->SetFlags(kPMFlagAnimated);
    system.RegisterAnimated(*gone);
    ProceduralMaterial& m = *sample.material;
    SubstanceInput& time = AddTimeInput();
    m.SetFlags(kPMFlagAnimated);
    system.RegisterAnimated(m);
    DestroySingleObject(gone);
    // Two rounds: the first meets the dead entry, and the second shows that dealing with it left
    // the rest of the list intact.
    for (double t : {2.0, 6.0})
    {
        gClockTime = t;
        system.Update(false);
        EXPECT_FLOAT_EQ(time.value.scalar[0], float(t)) << "the one after it still animates";
    }
}

// A fresh clone borrows the source's textures and holds no linked data. Its first request wakes
// it: it gets textures of its own that remember the source's texture, marks its inputs for
// reapplying and goes to the linking queue.
TEST_F(ProceduralMaterials, CloneSleepsOnTheSourceTexturesUntilItsFirstRequest)
{
    ProceduralMaterial& source = *sample.material;
    source.SetFlags(kPMFlagAnimated | kPMFlagConstSizeSeed);
    source.PostLoad(kPostLoadFromFile);
    ProceduralMaterial* clone = CloneProceduralMaterial(source);
    objects.push_back(clone);
    // The animated flag is inherited, the constant size and seed flag is not, and the two clone
    // flags are added.
    EXPECT_EQ(clone->GetFlags(), kPMFlagAnimated | kPMFlagCloneAsleep | kPMFlagClone);
    EXPECT_EQ(clone->GetTextures()[0].GetInstanceID(), sample.diffuse->GetInstanceID());
    EXPECT_EQ(clone->GetInputs().size(), source.GetInputs().size());
    EXPECT_FALSE(clone->GetLinkedHandle());
    // Cleared so that the reapply flag found later can only come from waking.
    clone->GetInputs()[2].flags = 0;
    // The source's own loading may already have put something in this queue, so the test compares
    // against the count before the request.
    const size_t waiting = GetSubstanceSystem()->CountQueued(8);
    clone->RequestRegeneration();
    EXPECT_EQ(clone->GetFlags() & kPMFlagCloneAsleep, 0u);
    ProceduralTexture* own = clone->GetTextures()[0].Get();
    ASSERT_NE(own, nullptr);
    // The textures made on waking belong to the clone but are not destroyed along with it here, so
    // they join the cleanup list.
    objects.push_back(own);
    objects.push_back(clone->GetTextures()[1].Get());
    EXPECT_NE(own, sample.diffuse) << "textures of its own";
    EXPECT_EQ(own->GetSourceTextureID(), sample.diffuse->GetTextureID());
    EXPECT_NE(own->GetDescription().flags & ProceduralTexture::kFlagRebind, 0);
    EXPECT_NE(clone->GetInputs()[2].flags & kInputReapply, 0u);
    // Behaviour 0 generates nothing by itself, so a woken clone would be left with empty textures
    // if it were not forced.
    EXPECT_NE(clone->GetFlags() & kPMFlagForceGenerate, 0u) << "behaviour 0";
    EXPECT_EQ(GetSubstanceSystem()->CountQueued(8), waiting + 1) << "sent to linking";
}

// A woken clone gets textures of its own, except stored-only in a playing
// world, and is generated after linking whatever its request asked exactly
// under the behaviours that generate nothing by themselves (0, 5).
TEST_F(ProceduralMaterials, AWokenCloneIsForcedToGenerateOnlyUnderTheNothingBehaviours)
{
    ProceduralMaterial& source = *sample.material;
    source.PostLoad(kPostLoadFromFile);
    // Covers the behaviours 0 to 5 with a new clone each time, since a clone wakes only once.
    for (int behaviour = LoadNothing; behaviour <= LoadNothingCached; ++behaviour)
    {
        ProceduralMaterial* clone = CloneProceduralMaterial(source);
        objects.push_back(clone);
        // Set after cloning and before the request, because the request reads the behaviour to
        // decide on textures and forcing.
        clone->GetData().loadingBehavior = behaviour;
        clone->RequestRegeneration();
        // Stored-only while playing, it keeps sharing the source's textures.
        for (PPtr<ProceduralTexture>& texture : clone->GetTextures())
            if (texture.Get() != nullptr && texture.Get() != sample.diffuse && texture.Get() != sample.normal)
                objects.push_back(texture.Get());
        ASSERT_EQ(clone->GetFlags() & kPMFlagCloneAsleep, 0u) << behaviour;
        // Behaviour 3 has nothing to compute, so its clone can go on showing the source's
        // textures.
        EXPECT_EQ(clone->GetTextures()[0].Get() == sample.diffuse, behaviour == LoadStoredOnly) << behaviour;
        EXPECT_EQ((clone->GetFlags() & kPMFlagForceGenerate) != 0,
                  behaviour == LoadNothing || behaviour == LoadNothingCached)
            << behaviour;
    }
}

// Waking is the whole of a sleeping clone's first request: even a clone that
// already holds linked data must not also queue a computation.
TEST_F(ProceduralMaterials, WakingASleepingCloneIsAllItsFirstRequestDoes)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    ProceduralMaterial& source = *sample.material;
    sample.diffuse->PostLoad(kPostLoadFromFile);
    sample.normal->PostLoad(kPostLoadFromFile);
    source.PostLoad(kPostLoadFromFile);
    // Links and generates the source first, so that there is linked data for the clone to share.
    source.RequestRegeneration();
    system.WaitForIdle();
    ASSERT_NE(source.GetLinkedHandle(), nullptr);
    ProceduralMaterial* clone = CloneProceduralMaterial(source);
    objects.push_back(clone);
    // Gives the sleeping clone the source's linked record, a state in which an ordinary request
    // would go straight to computing.
    clone->GetData().linkedData = source.GetData().linkedData;
    ASSERT_NE(clone->GetLinkedHandle(), nullptr);
    // Kind 6 is the computation queue. It must be empty beforehand for the zero after the request
    // to mean anything.
    ASSERT_EQ(system.CountQueued(6), 0u);
    clone->RequestRegeneration();
    for (PPtr<ProceduralTexture>& texture : clone->GetTextures())
        if (texture.Get() != nullptr)
            objects.push_back(texture.Get());
    EXPECT_EQ(clone->GetFlags() & kPMFlagCloneAsleep, 0u);
    EXPECT_EQ(system.CountQueued(6), 0u) << "no computation queued";
    EXPECT_EQ(system.CountQueued(8), 0u) << "linked already: nothing to link";
}

// A reload unloads the textures and then regenerates the material only if all its textures held
// pixels. The first half shows the normal case with two new uploads. In the second, one
// placeholder is enough to keep the material from being generated, although its other texture has
// already been unloaded.
TEST_F(ProceduralMaterials, ReloadTouchesOnlyMaterialsWhoseTexturesHoldPixels)
{
    LoadSampleToGenerate();
    GetSubstanceSystem()->WaitForIdle();
    ASSERT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    const size_t uploads = device.uploads.size();
    ReloadProceduralMaterials(true, true);
    EXPECT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated) << "regenerated";
    EXPECT_EQ(device.uploads.size(), uploads + 2);
    // A placeholder texture keeps the material as it is.
    sample.normal->UploadPlaceholder();
    sample.normal->ResetUploadedParameters();
    // Counted after the placeholder was uploaded, so the comparison sees only what the reload
    // does.
    const size_t before = device.uploads.size();
    ReloadProceduralMaterials(true, true);
    EXPECT_EQ(sample.normal->GetDescription().uploadState, ProceduralTexture::kUploadPlaceholder);
    EXPECT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadNothing)
        << "unloaded, but not regenerated";
    EXPECT_EQ(device.uploads.size(), before);
}

// A texture that is gone is passed over: the material's other texture is
// still unloaded and generated again.
TEST_F(ProceduralMaterials, AReloadPassesOverATextureThatIsGone)
{
    LoadSampleToGenerate();
    GetSubstanceSystem()->WaitForIdle();
    ASSERT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    DestroySingleObject(sample.normal);
    // Taken off the cleanup list as well, or TearDown would destroy it a second time. The material
    // keeps its reference, which now leads to nothing.
    objects.erase(std::find(objects.begin(), objects.end(), sample.normal));
    const size_t uploads = device.uploads.size();
    ReloadProceduralMaterials(true, true);
    EXPECT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(device.uploads.size(), uploads + 1) << "the diffuse output alone";
}

// The reload first lets the work under way finish: a generation still
// pending when it starts is uploaded, then unloaded and generated again.
TEST_F(ProceduralMaterials, AReloadFirstWaitsForTheGenerationUnderWay)
{
    LoadSampleToGenerate();
    // Confirms that the generation has not finished; without pending work the test would not reach
    // the wait it is about.
    ASSERT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadPlaceholder);
    const size_t uploads = device.uploads.size();
    ReloadProceduralMaterials(true, true);
    // Two uploads complete the pending generation and two more come from the reload. The
    // placeholders went up before the count was taken.
    EXPECT_EQ(device.uploads.size(), uploads + 4) << "both outputs generated, then generated again";
    EXPECT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
}

// With no procedural material alive, the reload returns before it waits for the system. A queued
// error serves as the probe: it keeps the system busy and is logged by whichever update runs next.
TEST_F(ProceduralMaterials, AReloadWithoutProceduralMaterialsLeavesTheProcessingWorkAlone)
{
    DestroySingleObject(sample.material);
    // The first entry is the material just destroyed.
    objects.erase(objects.begin());
    SubstanceSystem& system = *GetSubstanceSystem();
    system.PostError("pending", 12345, 3);
    velto::test::ScopedLogCapture log;
    ReloadProceduralMaterials(true, true);
    EXPECT_TRUE(log.Messages().empty()) << "no wait, so no update ran";
    EXPECT_TRUE(system.IsBusy());
    // The error comes out only now, which shows that it was still waiting after the reload.
    system.Update(true);
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_FALSE(system.IsBusy());
}

// Stored-only textures get their pixels back from baked data, with no use of the package. Each
// texture is 4 by 4 pixels of 4 bytes, hence the 64 bytes compared below.
TEST_F(ProceduralMaterials, AStoredOnlyMaterialReloadsItsBakedPixelsAndGeneratesNothing)
{
    ProceduralMaterial& m = *sample.material;
    m.SetLoadingBehavior(LoadStoredOnly);
    for (ProceduralTexture* t : {sample.diffuse, sample.normal})
    {
        t->SetBakedData(std::vector<uint8_t>(4 * 4 * 4, 0x30), TextureParameters{4, 4, 1, kTexFormatRGBA32});
        t->PostLoad(kPostLoadFromFile);
        ASSERT_EQ(t->GetDescription().uploadState, ProceduralTexture::kUploadBaked);
    }
    m.PostLoad(kPostLoadFromFile);
    // Supplies the baked pixels again, so that the textures have something to upload when the
    // reload asks for it.
    for (ProceduralTexture* t : {sample.diffuse, sample.normal})
        t->SetBakedData(std::vector<uint8_t>(4 * 4 * 4, 0x30), TextureParameters{4, 4, 1, kTexFormatRGBA32});
    const size_t uploads = device.uploads.size();
    ReloadProceduralMaterials(true, true);
    ASSERT_EQ(device.uploads.size(), uploads + 2);
    // Starts at the old count, so only the uploads made by the reload are compared.
    for (size_t i = uploads; i < device.uploads.size(); ++i)
        EXPECT_EQ(device.uploads[i].bytes, std::vector<uint8_t>(64, 0x30));
    EXPECT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadBaked);
    EXPECT_EQ(m.GetLinkedHandle(), nullptr) << "nothing linked or generated";
    // Neither the linking queue (8) nor the computation queue (6) received anything.
    EXPECT_EQ(GetSubstanceSystem()->CountQueued(8) + GetSubstanceSystem()->CountQueued(6), 0u);
}

// Without a processing system the reload skips its waits and requests, and
// still uploads stored pixels again.
TEST_F(ProceduralMaterials, WithoutASystemAReloadStillUploadsStoredPixelsAgain)
{
    ReleaseSubstanceSystem();
    ProceduralMaterial& m = *sample.material;
    m.SetLoadingBehavior(LoadStoredOnly);
    for (ProceduralTexture* t : {sample.diffuse, sample.normal})
    {
        t->SetBakedData(std::vector<uint8_t>(4 * 4 * 4, 0x30), TextureParameters{4, 4, 1, kTexFormatRGBA32});
        t->PostLoad(kPostLoadFromFile);
    }
    m.PostLoad(kPostLoadFromFile);
    // A different fill from the first load's 0x30, so the last upload can be told apart from a
    // repeat of the earlier one.
    for (ProceduralTexture* t : {sample.diffuse, sample.normal})
        t->SetBakedData(std::vector<uint8_t>(4 * 4 * 4, 0x31), TextureParameters{4, 4, 1, kTexFormatRGBA32});
    const size_t uploads = device.uploads.size();
    ReloadProceduralMaterials(true, true);
    EXPECT_EQ(device.uploads.size(), uploads + 2);
    EXPECT_EQ(device.uploads.back().bytes, std::vector<uint8_t>(64, 0x31));
    EXPECT_FALSE(m.GetData().IsBroken());
    // Restores the system for the fixture's TearDown.
    CreateSubstanceSystem();
}

// Two general texture events lead to the same regeneration: reloading all textures and changing
// the master texture limit. The upload counts are lower bounds, as other uploads made during the
// event do not matter here.
TEST_F(ProceduralMaterials, TextureReloadAndLimitChangeRegenerate)
{
    LoadSampleToGenerate();
    GetSubstanceSystem()->WaitForIdle();
    size_t uploads = device.uploads.size();
    Texture::ReloadAll(true, true);
    EXPECT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    EXPECT_GE(device.uploads.size(), uploads + 2) << "both outputs generated again";
    uploads = device.uploads.size();
    // The limit is shared by all textures, so the old one is put back at the end for the tests
    // that follow.
    const int limit = Texture::GetMasterTextureLimit();
    Texture::SetMasterTextureLimit(limit + 1);
    EXPECT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    EXPECT_GE(device.uploads.size(), uploads + 2);
    Texture::SetMasterTextureLimit(limit);
}

// Merging a snapshot takes its input list, flags and other fields, but keeps the live values of
// inputs that both sides have. This way a value set while a computation ran is not overwritten by
// the older one in its snapshot.
TEST_F(ProceduralMaterials, MergeKeepsLiveValuesOfTheCommonInputs)
{
    ProceduralMaterial& m = *sample.material;
    ProceduralMaterialData snapshot = m.GetData();
    // The snapshot drops the third input, and after the merge the material has two inputs as well:
    // the length comes from the snapshot.
    snapshot.inputs.resize(2);
    snapshot.inputs[0].value.scalar[0] = 1;
    snapshot.inputs[1].value.scalar[0] = 2;
    snapshot.inputs[1].flags = 0x40;
    snapshot.flags = kPMFlagCacheWritten;
    m.GetInputs()[1].value.scalar[0] = 33;
    m.MergeComputedState(snapshot);
    ASSERT_EQ(m.GetInputs().size(), 2u);
    // The snapshot said 1 here; the live "$outputsize" value of 9 wins.
    EXPECT_EQ(m.GetInputs()[0].value.scalar[0], 9.0f) << "the live value";
    EXPECT_EQ(m.GetInputs()[1].value.scalar[0], 33.0f);
    EXPECT_EQ(m.GetInputs()[1].flags, 0x40u) << "everything else from the snapshot";
    EXPECT_EQ(m.GetFlags(), kPMFlagCacheWritten);
    // An input only the snapshot has keeps the snapshot's value.
    snapshot = m.GetData();
    // The added input is a copy of the second and so bears its name, yet it keeps its 7 below:
    // inputs are paired by position, not by name.
    snapshot.inputs.push_back(snapshot.inputs[1]);
    snapshot.inputs[2].value.scalar[0] = 7;
    m.MergeComputedState(snapshot);
    ASSERT_EQ(m.GetInputs().size(), 3u);
    EXPECT_EQ(m.GetInputs()[1].value.scalar[0], 33.0f);
    EXPECT_EQ(m.GetInputs()[2].value.scalar[0], 7.0f);
}

// Each output's description goes to its texture, which keeps its own flags
// and upload state; the output learns whether the texture holds pixels. An
// output whose texture is gone is passed over.
TEST_F(ProceduralMaterials, PushedOutputsDescribeTheirTexturesWhichKeepTheirOwnState)
{
    ProceduralMaterial& m = *sample.material;
    m.InitializeOutputs();
    ASSERT_EQ(m.GetData().outputs.size(), 2u);
    SubstanceTextureResult r;
    // 2 by 2 pixels of 4 bytes are 16 bytes. The buffer comes from the system's allocator and must
    // go back through OnFree; uploading a result directly, as here, leaves that to the caller.
    r.pixels = SubstanceSystem::OnMalloc(16, 16);
    r.width = r.height = 2;
    r.mipCount = 1;
    sample.diffuse->UploadGeneratedOutput(r);
    SubstanceSystem::OnFree(r.pixels);
    // Kept for comparison, because the output is about to be given other flags.
    const int diffuseFlags = sample.diffuse->GetDescription().flags;
    ProceduralMaterialData& data = m.GetData();
    data.outputs[0].mipmaps = 7;
    data.outputs[0].flags = 0x40;
    data.outputs[0].uploadState = ProceduralTexture::kUploadBaked;
    // Both upload marks are set wrong on purpose, 0 for the diffuse that holds pixels and 1 for
    // the normal that holds none, so the push has to correct them.
    data.outputs[0].hasBeenUploaded = 0;
    data.outputs[1].mipmaps = 5;
    data.outputs[1].hasBeenUploaded = 1;
    SubstanceOutputDescriptor gone = data.outputs[1];
    gone.textureInstanceID = 987654; // no such object
    // Put in front, so the loop has to continue past the missing texture. It also moves the
    // diffuse to index 1 and the normal to index 2.
    data.outputs.insert(data.outputs.begin(), gone);
    data.PushOutputsToTextures();
    EXPECT_EQ(sample.diffuse->GetDescription().mipmaps, 7);
    EXPECT_EQ(sample.diffuse->GetDescription().flags, diffuseFlags) << "its own flags";
    EXPECT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated) << "its own state";
    EXPECT_EQ(data.outputs[1].hasBeenUploaded, 1) << "the diffuse holds pixels";
    EXPECT_EQ(sample.normal->GetDescription().mipmaps, 5);
    EXPECT_EQ(data.outputs[2].hasBeenUploaded, 0) << "the normal holds none";
    // Its mark keeps the 1 copied from the normal, since there was no texture to correct it.
    EXPECT_EQ(data.outputs[0].hasBeenUploaded, 1) << "nothing to ask of a texture that is gone";
}

TEST_F(ProceduralMaterials, MaterialWithoutPackageIsBrokenUnlessStoredOnly)
{
    // Stored-only last: the others stop before the outputs are made.
    for (int behaviour : {0, 1, 2, 4, 5, 3})
    {
        ProceduralMaterial& m = *sample.material;
        // Removes the broken mark of the round before, so that each behaviour is judged by itself.
        m.SetFlags(0);
        m.SetLoadingBehavior(behaviour);
        m.SetPackage(nullptr);
        m.InitializeOutputs();
        EXPECT_EQ(m.GetData().IsBroken(), behaviour != 3) << behaviour;
        EXPECT_FALSE(m.GetData().packageData) << behaviour;
        EXPECT_EQ(m.GetData().outputs.size(), behaviour == 3 ? 2u : 0u) << behaviour;
    }
}

// One update uploads the outputs of at most 40 materials and leaves the rest for the next, which
// spreads the cost over frames. With 45 materials of one output each, 40 go first, 5 remain and a
// second update finishes them.
TEST_F(ProceduralMaterials, UploadsAtMostFortyMaterialsPerUpdate)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 45; ++i)
    {
        // The limit counts materials, so every output needs one of its own; they can all share the
        // diffuse as their target.
        ProceduralMaterial* m = NewObject<ProceduralMaterial>();
        objects.push_back(m);
        SubstanceSystem::Command ready;
        ready.kind = 12;
        ready.materialID = m->GetInstanceID();
        ready.textureID = sample.diffuse->GetInstanceID();
        // Ownership of the pixels passes to the system with the command, so the test does not free
        // them.
        ready.result.pixels = SubstanceSystem::OnMalloc(16, 16);
        ready.result.width = ready.result.height = 2;
        ready.result.mipCount = 1;
        system.ProcessCommand(ready, true);
    }
    EXPECT_EQ(system.GetPendingOutputs(), 45);
    system.Update(true);
    EXPECT_EQ(system.GetPendingOutputs(), 5);
    system.Update(true);
    EXPECT_EQ(system.GetPendingOutputs(), 0);
}

TEST_F(ProceduralMaterials, AnUploadedOutputCountsAsHoldingPixelsAndItsSiblingDoesNot)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    ProceduralMaterial& m = *sample.material;
    sample.diffuse->PostLoad(kPostLoadFromFile);
    sample.normal->PostLoad(kPostLoadFromFile);
    m.PostLoad(kPostLoadFromFile);
    // A reference to the live list, so the checks after the update see the new marks. It stays
    // valid because nothing resizes the list in between.
    const std::vector<SubstanceOutputDescriptor>& outputs = m.GetData().outputs;
    ASSERT_EQ(outputs.size(), 2u);
    ASSERT_EQ(outputs[0].textureInstanceID, sample.diffuse->GetInstanceID());
    ASSERT_EQ(outputs[0].hasBeenUploaded + outputs[1].hasBeenUploaded, 0) << "placeholders hold no pixels";
    SubstanceSystem::Command ready;
    ready.kind = 12;
    ready.materialID = m.GetInstanceID();
    ready.textureID = sample.diffuse->GetInstanceID();
    ready.result.pixels = SubstanceSystem::OnMalloc(16, 16);
    ready.result.width = ready.result.height = 2;
    ready.result.mipCount = 1;
    // Kind 12 hands over a finished output, as the processing side does after a computation.
    // Nothing reaches the texture until the update below.
    system.ProcessCommand(ready, true);
    system.Update(true);
    EXPECT_EQ(outputs[0].hasBeenUploaded, 1) << "the diffuse's pixels arrived";
    EXPECT_EQ(outputs[1].hasBeenUploaded, 0) << "the normal still shows its placeholder";
}

// A texture input is requested first and served by a later update. An ID that leads to no texture
// still counts as served, with a fill of opaque red, so that the requester never waits forever.
TEST_F(ProceduralMaterials, TextureInputThatCannotBeExtractedIsOpaqueRed)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    Image destination(2, 2, kTexFormatRGBA32);
    // The system keeps a pointer to the destination, so the image must stay alive until the
    // request has been served.
    system.RequestTextureInput(sample.material->GetInstanceID(), 987654321, &destination);
    EXPECT_FALSE(system.TextureInputServed());
    system.Update(true);
    EXPECT_TRUE(system.TextureInputServed());
    uint8_t* p = destination.GetImageData();
    EXPECT_EQ((std::vector<uint8_t>(p, p + 4)), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Served once: later updates leave the destination alone.
    std::fill(p, p + 16, uint8_t(7));
    system.Update(true);
    EXPECT_EQ((std::vector<uint8_t>(p, p + 16)), std::vector<uint8_t>(16, 7));
}
// Texture rows run from bottom to top while the copy is wanted from top to bottom, so the upper
// row (50, 60, 70, 80) comes first in the destination. The failures both give red, but only a
// texture that exists without readable pixels is reported; a missing one stays silent.
TEST_F(ProceduralMaterials, ATextureInputIsExtractedUpsideDownOrReportedAndRed)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    // Rows bottom to top: (10, 20, 30, 40), then (50, 60, 70, 80).
    Texture2D* withPixels = CreateTexture2DObject(kMemTexture);
    objects.push_back(withPixels);
    ASSERT_TRUE(withPixels->InitTexture(1, 2, kTexFormatRGBA32));
    const Color32 rows[2] = {Color32(10, 20, 30, 40), Color32(50, 60, 70, 80)};
    ASSERT_TRUE(withPixels->SetPixels32(0, rows, 2));
    Texture2D* withoutPixels = CreateTexture2DObject(kMemTexture);
    objects.push_back(withoutPixels);
    struct Case
    {
        const char* what;
        int32_t texture;
        std::vector<uint8_t> pixels;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"pixels in RAM", withPixels->GetInstanceID(), {50, 60, 70, 80, 10, 20, 30, 40}, {}},
        {"no pixels in RAM", withoutPixels->GetInstanceID(), {255, 0, 0, 255, 255, 0, 0, 255},
         {"Texture is not accessible.",
          "ProceduralMaterial(bricks): Unexpected error (Texture input is not in RAM), try a reimport"}},
        {"no texture", 987654321, {255, 0, 0, 255, 255, 0, 0, 255}, {}},
    };
    for (const Case& c : cases)
    {
        Image destination(1, 2, kTexFormatRGBA32);
        // A new capture for each case, so that messages from one do not count for the next.
        velto::test::ScopedLogCapture log;
        system.RequestTextureInput(sample.material->GetInstanceID(), c.texture, &destination);
        system.Update(true);
        EXPECT_TRUE(system.TextureInputServed()) << c.what;
        const uint8_t* p = destination.GetImageData();
        EXPECT_EQ(std::vector<uint8_t>(p, p + 8), c.pixels) << c.what;
        EXPECT_EQ(log.Messages(), c.errors) << c.what;
    }
}

// Without a system, loading and requesting must simply have no effect: the material is not broken,
// nothing is linked and the texture goes on showing its placeholder.
TEST_F(ProceduralMaterials, WithoutAProcessingSystemAMaterialLoadsAndKeepsItsPlaceholder)
{
    // Released before the second sample is built, so that its whole life passes without a system.
    ReleaseSubstanceSystem();
    ASSERT_EQ(GetSubstanceSystem(), nullptr);
    databuild::SampleProceduralMaterial other = databuild::BuildSampleProceduralMaterial(
        databuild::BuildSampleSubstancePackage(2), nullptr, LoadGenerate);
    objects.insert(objects.end(), {other.material, other.diffuse, other.normal, other.archive});
    other.material->SetFlags(kPMFlagAnimated);
    other.diffuse->PostLoad(kPostLoadFromFile);
    other.material->PostLoad(kPostLoadFromFile);
    other.material->RequestRegeneration();
    EXPECT_FALSE(other.material->GetData().IsBroken());
    EXPECT_EQ(other.material->GetLinkedHandle(), nullptr);
    EXPECT_EQ(other.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadPlaceholder);
    CreateSubstanceSystem();
}

// PostLoad makes one image record per texture input and completes the alpha sources. An alpha
// source identifier has the package's number in its upper 32 bits and the output's in its lower
// 32; if the upper half is missing, it is taken from the sibling texture's package number.
TEST_F(ProceduralMaterials, PostLoadBindsImageInputsAndFillsMissingAlphaSources)
{
    ProceduralMaterial& m = *sample.material;
    Texture2D* picture = CreateTexture2DObject(kMemTexture);
    objects.push_back(picture);
    SubstanceInput image;
    image.internalType = 5;
    image.value.texture = PPtr<Texture2D>(picture);
    SubstanceInput gone = image;
    gone.value.texture = PPtr<Texture2D>::FromInstanceID(987654321); // resolves to nothing
    // One image input goes to the front and one to the end, so positions among the image records
    // (0 and 1) differ from those among the inputs (0 and 4).
    m.GetInputs().insert(m.GetInputs().begin(), image);
    m.GetInputs().push_back(gone);
    SubstanceOutputDescriptor& diffuse = sample.diffuse->GetDescription();
    SubstanceOutputDescriptor& normal = sample.normal->GetDescription();
    diffuse.type = 1;
    normal.type = 2;
    // The normal takes its alpha from the diffuse and has just the lower half, 77. The diffuse's
    // identifier already has 55 in its upper half and must come through unchanged.
    normal.alphaSource = 1;
    normal.alphaSourceUID = 77; // the linked half only
    diffuse.alphaSource = 2;
    diffuse.alphaSourceUID = (uint64_t(55) << 32) | 5; // already whole
    m.PostLoad(kPostLoadFromFile);
    ASSERT_FALSE(m.GetData().IsBroken());
    ASSERT_EQ(m.GetData().imageInputs.size(), 2u);
    EXPECT_EQ(m.GetData().imageInputs[0].textureInstanceID, picture->GetInstanceID());
    EXPECT_EQ(m.GetData().imageInputs[1].textureInstanceID, 0);
    EXPECT_EQ(m.GetInputs().back().value.texture.GetInstanceID(), 0) << "a reference to nothing is cleared";
    const std::vector<SubstanceOutputDescriptor>& outputs = m.GetData().outputs;
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].alphaSourceUID, (uint64_t(diffuse.PackageUid()) << 32) | 77);
    EXPECT_EQ(outputs[0].alphaSourceUID, (uint64_t(55) << 32) | 5);

    // A texture reference that resolves to nothing breaks the material.
    m.GetTextures()[1] = PPtr<ProceduralTexture>::FromInstanceID(987654321);
    m.PostLoad(kPostLoadFromFile);
    EXPECT_TRUE(m.GetData().IsBroken());
    // The dead reference is cleared too, and the output's texture ID with it, so that nothing
    // looks it up again.
    EXPECT_EQ(m.GetTextures()[1].GetInstanceID(), 0);
    EXPECT_EQ(m.GetData().outputs[1].textureInstanceID, 0);
}

// Outputs are matched to textures by position. If a texture is missing, the material is broken but
// its output stays in the list, so the positions of the others still hold.
TEST_F(ProceduralMaterials, AMissingTextureBreaksTheMaterialAndItsOutputTakesTheDescriptionDefaults)
{
    ProceduralMaterial& m = *sample.material;
    SubstanceOutputDescriptor& normal = sample.normal->GetDescription();
    // Values that differ from the defaults, copied into the output by the first call; the second
    // call must reset them and not leave them standing.
    normal.format = 1;
    normal.textureFormat = kTexFormatRGBA32;
    normal.alphaSourceIsGrayscale = 0;
    normal.alphaSourceIsInverted = 1;
    normal.mipmaps = 3;
    m.InitializeOutputs();
    ASSERT_FALSE(m.GetData().IsBroken());
    ASSERT_EQ(m.GetData().outputs[1].textureFormat, kTexFormatRGBA32);
    m.GetTextures()[1] = PPtr<ProceduralTexture>(); // its texture is gone
    m.InitializeOutputs();
    EXPECT_TRUE(m.GetData().IsBroken());
    ASSERT_EQ(m.GetData().outputs.size(), 2u);
    EXPECT_EQ(m.GetData().outputs[0].textureInstanceID, sample.diffuse->GetInstanceID());
    const SubstanceOutputDescriptor& reset = m.GetData().outputs[1];
    EXPECT_EQ(reset.textureInstanceID, 0);
    EXPECT_EQ(reset.format, 0);
    EXPECT_EQ(reset.textureFormat, 33) << "the texture format of Format 0";
    EXPECT_EQ(reset.alphaSourceIsGrayscale, 1);
    EXPECT_EQ(reset.alphaSourceIsInverted, 0);
    EXPECT_EQ(reset.mipmaps, 0);
    EXPECT_EQ(reset.textureUID, 0u);
    EXPECT_EQ(reset.uploadState, 0);
    EXPECT_EQ(reset.hasBeenUploaded, 0);
    EXPECT_EQ(reset.usageMode, 0);
}

// Pins the starting values that reading relies on when stored data lacks a field. The sizes are 9,
// like the sample's, and the animation interval is 42 ms.
TEST_F(ProceduralMaterials, NewRecordsStartFromTheirDefaults)
{
    ProceduralMaterial* m = NewObject<ProceduralMaterial>();
    objects.push_back(m);
    EXPECT_EQ(m->GetWidth(), 9);
    EXPECT_EQ(m->GetHeight(), 9);
    EXPECT_TRUE(m->GetGenerateMipmaps());
    EXPECT_EQ(m->GetAnimationUpdateRate(), 42);
    EXPECT_EQ(m->GetLastAnimationTime(), 0.0f);
    EXPECT_EQ(m->GetFlags(), 0u);
    EXPECT_EQ(m->GetLoadingBehavior(), LoadGenerate);
    EXPECT_TRUE(m->GetTextures().empty());

    SubstanceLinkedData* linked = SubstanceLinkedData::Create();
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->block, nullptr);
    EXPECT_EQ(linked->engineHandle, nullptr);
    // A new record belongs to nobody. The first holder has to retain it, and the release that
    // brings the count back to 0 ends the record, so it must not be touched after the pair of
    // calls below.
    EXPECT_EQ(linked->referenceCount.load(), 0);
    EXPECT_FALSE(linked->blockNotOwned);
    EXPECT_EQ(linked->budgetLevel, 0);
    EXPECT_EQ(linked->secondBudgetLevel, 4);
    linked->Retain();
    linked->Release();
}

// An image record owns its pixel buffer, so copies take the texture ID and the description but
// start without pixels. Sharing the pointer would free the same memory twice. Snapshots of a
// material's data copy these records and follow the same rule.
TEST_F(ProceduralMaterials, ACopiedImageInputCarriesItsTextureAndDescriptionButNoPixels)
{
    SubstanceInputImage source;
    source.textureInstanceID = 5;
    source.description[0] = 9;
    source.description[31] = 7;
    source.buffer = SubstanceSystem::OnMalloc(16, 16);
    ASSERT_NE(source.buffer, nullptr);
    SubstanceInputImage copy(source);
    EXPECT_EQ(copy.textureInstanceID, 5);
    EXPECT_EQ(copy.description[0], 9);
    EXPECT_EQ(copy.description[31], 7);
    EXPECT_EQ(copy.buffer, nullptr);
    EXPECT_EQ(copy.image, nullptr);
    SubstanceInputImage assigned;
    assigned.buffer = SubstanceSystem::OnMalloc(16, 16); // freed by the assignment
    assigned = source;
    EXPECT_EQ(assigned.textureInstanceID, 5);
    EXPECT_EQ(assigned.description[31], 7);
    EXPECT_EQ(assigned.buffer, nullptr);
    SubstanceInputImage& self = source;
    // An assignment that freed the old buffer before looking at its source would lose the pixels
    // here.
    source = self;
    EXPECT_NE(source.buffer, nullptr) << "assigned to itself, it keeps its own";
    ProceduralMaterialData data;
    data.imageInputs.push_back(source);
    ProceduralMaterialData snapshot(data);
    ASSERT_EQ(snapshot.imageInputs.size(), 1u);
    EXPECT_EQ(snapshot.imageInputs[0].textureInstanceID, 5);
    EXPECT_EQ(snapshot.imageInputs[0].buffer, nullptr);
}

// A player without worker threads does the processing on the thread that
// updates the system and starts no thread of its own.
TEST_F(ProceduralMaterials, WithoutWorkerThreadsNoProcessingThreadIsStarted)
{
    // The precondition of the test: with a worker queue the system could process on a thread of
    // its own.
    ASSERT_EQ(GetWorkerJobQueue(), nullptr);
    LoadSampleToGenerate();
    GetSubstanceSystem()->WaitForIdle();
    ASSERT_NE(sample.material->GetLinkedHandle(), nullptr) << "linked on this thread";
    // The linked handle above shows that the work was done, so the missing thread is not just a
    // system with nothing to do.
    EXPECT_TRUE(procedural_test::NiceOfThreadsNamed("SubstanceWorker").empty());
}

// An engine handle cannot be released in the middle of processing. If its last reference goes away
// there, the release becomes a command of kind 10 that runs in a later round.
TEST_F(ProceduralMaterials, AHandleLetGoWhileTheProcessingSideRunsIsReleasedAfterIt)
{
    ASSERT_EQ(GetWorkerJobQueue(), nullptr) << "the processing side runs on this thread";
    SubstanceSystem& system = *GetSubstanceSystem();
    ProceduralMaterial& m = *sample.material;
    sample.diffuse->PostLoad(kPostLoadFromFile);
    sample.normal->PostLoad(kPostLoadFromFile);
    m.PostLoad(kPostLoadFromFile);
    m.RequestRegeneration();
    system.WaitForIdle();
    ASSERT_NE(m.GetLinkedHandle(), nullptr);
    // The forced request's snapshot holds the last reference once the
    // material lets go; it dies on the processing side.
    system.QueueMaterial(m, true);
    ASSERT_EQ(system.CountQueued(1), 1u);
    // The queued request now holds the only reference, so the handle is dropped when the
    // processing side finishes with that request.
    m.ReleaseLinkedData();
    system.Update(true);
    // A single update leaves the release queued, which also keeps the system busy until the wait
    // runs it.
    EXPECT_EQ(system.CountQueued(10), 1u) << "queued: the processing side was busy";
    system.WaitForIdle();
    EXPECT_EQ(system.CountQueued(10), 0u);
    EXPECT_FALSE(system.IsBusy());
}

// An explicit request is honoured even under LoadNothing, which generates nothing by itself;
// stored-only is the behaviour that refuses it.
TEST_F(ProceduralMaterials, ARequestQueuesWorkUnlessTheMaterialIsStoredOnly)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    ProceduralMaterial& m = *sample.material;
    sample.diffuse->PostLoad(kPostLoadFromFile);
    sample.normal->PostLoad(kPostLoadFromFile);
    m.PostLoad(kPostLoadFromFile);
    m.SetLoadingBehavior(LoadStoredOnly);
    m.RequestRegeneration();
    EXPECT_EQ(system.CountQueued(8) + system.CountQueued(6), 0u) << "stored only";
    m.SetLoadingBehavior(LoadNothing);
    m.RequestRegeneration();
    EXPECT_EQ(system.CountQueued(8), 1u) << "sent to linking";
    // The budget of a record without an engine handle is left alone.
    SubstanceLinkedData* bare = SubstanceLinkedData::Create();
    // Holds the record while the system is using it. It is removed from the system before the
    // release, so no pointer to a dead record stays behind.
    bare->Retain();
    velto::test::ScopedLogCapture log;
    system.SetActiveHandle(bare);
    EXPECT_TRUE(log.Messages().empty());
    system.RemoveHandle(bare);
    bare->Release();
}

// Counts the fences the upload step inserts and the processing side waits on.
class FenceDevice : public textures_test::TextureDevice
{
public:
    uint32_t InsertCPUFence() override
    {
        // Numbers run from 100 upwards, so the first fence is 100 and cannot be confused with a
        // default of 0.
        inserted.push_back(uint32_t(100 + inserted.size()));
        return inserted.back();
    }
    void WaitOnCPUFence(uint32_t fence) override { waited.push_back(fence); }
    std::vector<uint32_t> inserted, waited;
};

// After an update that uploads the last ready outputs, one fence is inserted and passed on as a
// command of kind 13. The system counts as busy until its processing side has waited on that
// fence. An update with nothing to upload inserts none.
TEST_F(ProceduralMaterials, TheUploadThatEmptiesTheReadyOutputsEndsWithOneFenceTheProcessingSideWaitsOn)
{
    FenceDevice fences;
    // Replaces the fixture's device, which must be put back before the local one goes out of
    // scope.
    SetGfxDevice(&fences);
    SubstanceSystem& system = *GetSubstanceSystem();
    // Feeds finished outputs for the sample material, alternating between the diffuse and the
    // normal, so ready(2) completes both.
    auto ready = [&](int outputs)
    {
        for (int i = 0; i < outputs; ++i)
        {
            SubstanceSystem::Command command;
            command.kind = 12;
            command.materialID = sample.material->GetInstanceID();
            command.textureID = (i % 2 == 0 ? sample.diffuse : sample.normal)->GetInstanceID();
            command.result.pixels = SubstanceSystem::OnMalloc(16, 16);
            command.result.width = command.result.height = 2;
            command.result.mipCount = 1;
            system.ProcessCommand(command, true);
        }
    };
    system.Update(true);
    EXPECT_TRUE(fences.inserted.empty()) << "nothing uploaded, no fence";
    ready(2);
    EXPECT_TRUE(system.IsBusy()) << "outputs pending";
    system.Update(true);
    // Two outputs were uploaded but there is one fence: it covers the round, not the single
    // output.
    EXPECT_EQ(fences.inserted, std::vector<uint32_t>{100}) << "one for the round";
    EXPECT_EQ(system.CountQueued(13), 1u);
    EXPECT_TRUE(system.IsBusy()) << "until the processing side waited on it";
    system.WaitForIdle();
    EXPECT_EQ(fences.waited, std::vector<uint32_t>{100});
    EXPECT_FALSE(system.IsBusy());
    SetGfxDevice(&device);
}

// Asking for a renderer's own instance of a procedural material goes through the procedural clone,
// so flags, inputs and shared textures follow the rules for clones, while properties and keywords
// are copied as for any material. Asking again with the instance returns it, without another copy.
TEST_F(ProceduralMaterials, ARendererInstanceIsASleepingCloneWithTheMaterialHalfCopied)
{
    ProceduralMaterial& source = *sample.material;
    source.SetFlags(kPMFlagConstSizeSeed);
    source.PostLoad(kPostLoadFromFile);
    source.GetSavedProperties().m_Floats[FastPropertyName::IndexForName("_Glossiness")] = 0.25f;
    source.SetShaderKeywords("_NORMALMAP");
    const InstanceID renderer = 4242;
    Material* instance = Material::InstantiateForRenderer(&source, renderer, 0, 1);
    ASSERT_NE(instance, nullptr);
    objects.push_back(instance);
    ASSERT_EQ(instance->GetClassID(), kClassProceduralMaterial) << "not a plain material copy";
    // The cast relies on the class ID asserted just above.
    ProceduralMaterial& clone = *static_cast<ProceduralMaterial*>(instance);
    EXPECT_STREQ(clone.GetName(), "bricks (Instance)");
    EXPECT_EQ(clone.GetOwnerRenderer(), renderer);
    EXPECT_EQ(clone.GetFlags(), kPMFlagCloneAsleep | kPMFlagClone);
    EXPECT_EQ(clone.GetTextures()[1].GetInstanceID(), sample.normal->GetInstanceID());
    EXPECT_EQ(clone.GetInputs().size(), source.GetInputs().size());
    EXPECT_EQ(clone.GetSavedProperties().m_Floats, source.GetSavedProperties().m_Floats);
    EXPECT_EQ(clone.GetShaderKeywords(), "_NORMALMAP");
    EXPECT_EQ(Material::InstantiateForRenderer(instance, renderer, 0, 1), instance) << "already the renderer's";
}

// Steps the loading queue until the processing system is idle; false when it
// never gets there.
bool StepLoadingUntilIdle()
{
    // Bounded at 30000 steps of at least a millisecond each, so a system that never becomes idle
    // fails the test after about half a minute and does not hang it.
    for (int i = 0; i < 30000 && GetSubstanceSystem()->IsBusy(); ++i)
    {
        GetPreloadManager().UpdateSingleStep(0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !GetSubstanceSystem()->IsBusy();
}

// A load may integrate only when the procedural system is idle. Since the load itself is waiting,
// the loading step must also drive the system's update, or both would stand still.
TEST_F(ProceduralMaterials, ALoadIsNotReadyWhileProceduralWorkRunsAndTheLoadingStepMovesIt)
{
    LoadOperation* load = new LoadOperation();
    EXPECT_TRUE(load->IsReadyForIntegration(INT_MAX)) << "nothing queued, nothing generating";
    LoadSampleToGenerate();
    ASSERT_TRUE(GetSubstanceSystem()->IsBusy());
    // The queue limit is at its largest here, so the answer can only be due to the procedural
    // work.
    EXPECT_FALSE(load->IsReadyForIntegration(INT_MAX)) << "empty queue, but generating";
    ASSERT_TRUE(StepLoadingUntilIdle()) << "the loading step never ran the system's update";
    EXPECT_TRUE(load->IsReadyForIntegration(INT_MAX));
    EXPECT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    load->Release();
    ReleasePreloadOperationQueue();
}

// The record holds where to write the progress, the scale, and the done and total counts. Progress
// is done divided by total, times the scale, and the wait adds its own work to both counts.
TEST_F(ProceduralMaterials, WaitingForTheWorkReportsItsShareOfTheProgressScale)
{
    ProceduralMaterial& m = *sample.material;
    LoadSampleToGenerate();
    ASSERT_TRUE(GetSubstanceSystem()->IsBusy());
    float progress = -1.0f;
    SubstanceSystem::ProgressRecord record{&progress, 0.5f, 0, 4};
    GetSubstanceSystem()->WaitForIdle(&record);
    EXPECT_FALSE(GetSubstanceSystem()->IsBusy());
    // done of total, times the scale: never more than the scale.
    EXPECT_GE(progress, 0.0f);
    EXPECT_LE(progress, 0.5f);
    EXPECT_LE(record.done, record.total);

    // Each wait below has one material to link, which it adds to the total
    // and, once dispatched, to the done count, up to the total.
    struct Case
    {
        int done, total;
        int doneAfter, totalAfter;
        float progress;
    };
    // Trace of the rows: 0 of 4 becomes 1 of 5, so 0.2 times 0.5 is 0.1; 2 of 4 becomes 3 of 5 and
    // gives 0.3; 5 of 4 stays at 5 of 5 and gives the full 0.5. A total of -1 becomes 0, which
    // cannot be divided by: done stays 0 and the progress is reported as 1.0, without the scale.
    const Case cases[] = {{0, 4, 1, 5, 0.1f}, {2, 4, 3, 5, 0.3f}, {5, 4, 5, 5, 0.5f}, {0, -1, 0, 0, 1.0f}};
    for (const Case& c : cases)
    {
        // Dropping the link and taking the package again makes the next request start with
        // linking, so each round has exactly one material to link.
        m.ReleaseLinkedData();
        m.InitializeOutputs(); // takes the package again
        m.RequestRegeneration();
        ASSERT_EQ(GetSubstanceSystem()->CountQueued(8), 1u);
        // A marker that no real progress can equal, so a wait that wrote nothing would be noticed.
        progress = -1.0f;
        record = SubstanceSystem::ProgressRecord{&progress, 0.5f, c.done, c.total};
        GetSubstanceSystem()->WaitForIdle(&record);
        EXPECT_EQ(record.done, c.doneAfter) << c.done << " of " << c.total;
        EXPECT_EQ(record.total, c.totalAfter) << c.done << " of " << c.total;
        EXPECT_FLOAT_EQ(progress, c.progress) << c.done << " of " << c.total;
        ASSERT_FALSE(m.GetData().IsBroken());
    }
}

TEST_F(ProceduralMaterials, CollectingUnusedAssetsMovesProceduralWorkOn)
{
    for (Object* object : objects)
        object->SetHideFlags(object->GetHideFlags() | 32);
    LoadSampleToGenerate();
    ASSERT_TRUE(GetSubstanceSystem()->IsBusy());
    // Nothing else updates the system here: only the collection's step can
    // bring the outputs to their textures.
    UnloadUnusedAssetsOperation* op = new UnloadUnusedAssetsOperation(false);
    // Calls the collection's main-thread step repeatedly, with the same bound as the loading
    // helper; the pause gives other threads time to run.
    for (int i = 0; i < 30000 && GetSubstanceSystem()->IsBusy(); ++i)
    {
        op->IntegrateMainThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(GetSubstanceSystem()->IsBusy());
    EXPECT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(sample.normal->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    op->Release();
}
// Reads a procedural material for every object a load asks for: made on
// the load's own thread, as the persistent manager would make it.
class MaterialReadingBackend : public LoadOperationBackend
{
public:
    std::vector<ProceduralMaterial*> read;
    bool TryLockIntegration() override { return true; }
    void IntegrateThreadedObject(InstanceID) override {}
    void Lock() override {}
    void Unlock() override {}
    // Creates one material per requested ID and ignores the IDs themselves, so the tests may ask
    // for numbers that exist nowhere.
    void LoadObjectsThreaded(const InstanceID*, int count, LoadProgress&) override
    {
        for (int i = 0; i < count; ++i)
            read.push_back(NewObject<ProceduralMaterial>());
    }
    void QueueAllThreadedObjects(LoadedObjectQueue&) override {}
    InstanceID InstanceIDForPathAndLocalID(const EngineString&, int64_t) override { return 0; }
    Object* LoadObject(InstanceID) override { return nullptr; }
    EngineString GetLoadError(const EngineString&) override { return EngineString(); }
    // Claims that any file holds a single procedural material, which makes a scene load go on to
    // read exactly one.
    void ListFileObjects(const EngineString&, dynamic_array<int64_t>& localIDs,
                         dynamic_array<int32_t>& classIDs) override
    {
        localIDs.push_back(1);
        classIDs.push_back(kClassProceduralMaterial);
    }
    void LoadFileObjects(const EngineString&, const int64_t*, InstanceID* outIDs, int count, int,
                         LoadProgress&) override
    {
        for (int i = 0; i < count; ++i)
        {
            read.push_back(NewObject<ProceduralMaterial>());
            // The caller may pass no array for the IDs.
            if (outIDs != nullptr)
                outIDs[i] = read.back()->GetInstanceID();
        }
    }
    void MoveThreadedObjectsToAwakeFromLoadQueue(const InstanceID*, int, AwakeFromLoadQueue&) override {}
    bool IsStreamedFile(const EngineString&) override { return false; }
    void UnloadSerializedFile(const EngineString&, bool) override {}
    void UnloadUnusedSerializedFiles() override {}
};

// Each load advances the system's counter once before reading, and a new material takes the number
// current at that moment. The first load reads two materials that both get the next number; the
// scene load reads one with the number after that.
TEST_F(ProceduralMaterials, EachLoadNumbersTheProceduralMaterialsItReads)
{
    const int32_t before = GetSubstanceSystem()->GetLoadCounter();
    EXPECT_EQ(sample.material->GetLoadCounter(), before) << "made outside a load: the count as it stands";
    MaterialReadingBackend backend;
    Service<LoadOperationBackend>::Set(&backend);
    // An asset load, then a scene load: each advances the counter before it
    // reads anything.
    LoadOperation* assets = new LoadOperation();
    assets->GetObjectList().push_back(InstanceID(1000001));
    assets->GetObjectList().push_back(InstanceID(1000003));
    // Runs on this thread, so the order of the two loads, and with it the numbering, is fixed.
    assets->Perform();
    LoadSceneOperation* scene = new LoadSceneOperation(nullptr, "level9", kSceneLoadAdditive, false);
    scene->Perform();
    // Unregisters the backend before it goes out of scope, as the service holds just a pointer to
    // it.
    Service<LoadOperationBackend>::Set(nullptr);
    ASSERT_EQ(backend.read.size(), 3u);
    EXPECT_EQ(backend.read[0]->GetLoadCounter(), before + 1);
    EXPECT_EQ(backend.read[1]->GetLoadCounter(), before + 1) << "one number for the whole load";
    EXPECT_EQ(backend.read[2]->GetLoadCounter(), before + 2);
    EXPECT_EQ(GetSubstanceSystem()->GetLoadCounter(), before + 2);
    // A clone made after the loads carries the count as it stands.
    ProceduralMaterial* clone = CloneProceduralMaterial(*sample.material);
    EXPECT_EQ(clone->GetLoadCounter(), before + 2);
    objects.push_back(clone);
    for (ProceduralMaterial* m : backend.read)
        objects.push_back(m);
    assets->Release();
    scene->Release();
}

// Holds the load on its own thread, after it advanced the counter, until
// the main thread lets it read.
class HeldReadingBackend : public MaterialReadingBackend
{
public:
    std::atomic<bool> reading{false}, proceed{false};
    void LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress& progress) override
    {
        // Reached from inside the load, after the counter moved on. Seeing this flag therefore
        // tells the main thread that later clones must carry the new number.
        reading.store(true);
        // Waits actively but yields, so the main thread can go on even on a single core.
        while (!proceed.load())
            std::this_thread::yield();
        MaterialReadingBackend::LoadObjectsThreaded(ids, count, progress);
    }
};

// The counter is advanced on the loading thread while the main thread reads it for its clones. A
// clone made during that time may carry the old number or the new one, but nothing else.
TEST_F(ProceduralMaterials, ALoadOnItsThreadNumbersItsMaterialsWhileTheMainThreadClones)
{
    const int32_t before = GetSubstanceSystem()->GetLoadCounter();
    HeldReadingBackend backend;
    Service<LoadOperationBackend>::Set(&backend);
    LoadOperation* assets = new LoadOperation();
    assets->GetObjectList().push_back(InstanceID(1000001));
    // The load runs where the preload manager runs it; the main thread makes
    // clones meanwhile, as scripts do.
    std::thread loader([assets] { assets->Perform(); });
    std::vector<ProceduralMaterial*> clones;
    // Goes on cloning until the load reports that it is reading; the cap keeps the number of
    // materials bounded.
    while (!backend.reading.load() && clones.size() < 10000)
        clones.push_back(CloneProceduralMaterial(*sample.material));
    ProceduralMaterial* after = CloneProceduralMaterial(*sample.material);
    // Must come before the join: the loader waits for this flag, and joining first would block
    // both threads for good.
    backend.proceed.store(true);
    loader.join();
    // After the join, because the loader calls the backend until it ends.
    Service<LoadOperationBackend>::Set(nullptr);
    for (ProceduralMaterial* clone : clones)
        EXPECT_TRUE(clone->GetLoadCounter() == before || clone->GetLoadCounter() == before + 1);
    EXPECT_EQ(after->GetLoadCounter(), before + 1) << "made after the load advanced the counter";
    ASSERT_EQ(backend.read.size(), 1u);
    EXPECT_EQ(backend.read[0]->GetLoadCounter(), before + 1);
    clones.push_back(after);
    objects.insert(objects.end(), clones.begin(), clones.end());
    objects.push_back(backend.read[0]);
    assets->Release();
}
} // namespace
