// The reflection-probe manager: the default reflection from the render
// settings, each renderer's two probes and blend, the tables, and the
// time-sliced rendering of realtime probes over frames.
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/base/Service.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedService.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/LinearColorSpace.h"
#include "core/math/ColorSpace.h"
#include "core/utility/HashFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
AABB Box(const Vector3f& lo, const Vector3f& hi)
{
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

class ReflectionProbesTest : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        // The built-in textures (the black cube among them) are made once,
        // on a device that stays for the process.
        static velto::test::RecordingGfxDevice* device = new velto::test::RecordingGfxDevice();
        SetGfxDevice(device);
        CreateBuiltinTextures();
        ASSERT_NE(GetBlackCubeTexture(), nullptr);
        ASSERT_NE(GetReflectionProbesPointer(), nullptr) << "made when the render settings class starts";
        probes = GetReflectionProbesPointer();
        probes->SetDefaultReflection(0, 1.0f);
    }
    void TearDown() override
    {
        for (ReflectionProbe* p : added)
            probes->RemoveProbe(*p);
        probes->SetDefaultReflection(0, 1.0f);
        for (Object* o : assets)
            DestroySingleObject(o);
        LightFixture::TearDown();
        SetGfxDevice(nullptr);
    }
    // A cube probe whose box spans lo..hi, its transform at the box centre.
    ReflectionProbe& AddProbe(const Vector3f& lo, const Vector3f& hi, int importance = 1)
    {
        Velto::GameObject& go = CreateGameObject("Probe", "Transform", nullptr);
        objects.push_back(&go);
        go.GetTransform().SetPosition((lo + hi) * 0.5f);
        auto probe = std::make_unique<ReflectionProbe>();
        probe->transform = &go.GetTransform();
        probe->boxSize = hi - lo;
        probe->importance = importance;
        probe->customTexture = 0;
        probe->bakedTexture = MakeCube()->GetInstanceID();
        ReflectionProbe& p = *probe;
        owned.push_back(std::move(probe));
        probes->AddProbe(p);
        added.push_back(&p);
        return p;
    }
    Cubemap* MakeCube()
    {
        Cubemap* cube = NewObject<Cubemap>();
        assets.push_back(cube);
        return cube;
    }
    TextureID TextureOf(const ReflectionProbe& p)
    {
        return dynamic_instanceid_cast<Texture>(Object::IDToPointer(p.GetTexture()))->GetTextureID();
    }

    ReflectionProbes* probes = nullptr;
    std::vector<std::unique_ptr<ReflectionProbe>> owned;
    std::vector<ReflectionProbe*> added;
    std::vector<Object*> assets;
};
} // namespace

TEST_F(ReflectionProbesTest, WithoutProbesEveryRendererGetsTheDefaultReflection)
{
    const float inf = std::numeric_limits<float>::infinity();
    {
        // Before any default is handed on: no texture, intensity 1.
        ReflectionProbes fresh;
        float decode[4] = {0, 0, 0, 0};
        fresh.GetDefaultDecodeValues(decode);
        EXPECT_EQ(decode[0], 1.0f);
        EXPECT_EQ(fresh.GetDefaultBlock().samples[0].textureID, GetBlackCubeTextureID());
    }
    // Unresolved: the built-in black cube.
    ReflectionProbeBlock block = probes->GetDefaultBlock();
    EXPECT_EQ(block.samples[0].textureID, GetBlackCubeTextureID());
    EXPECT_EQ(probes->GetDefaultTexture(), GetBlackCubeTexture()->GetInstanceID());

    Cubemap* sky = MakeCube();
    probes->SetDefaultReflection(sky->GetInstanceID(), 1.0f);
    Velto::GameObject& go = CreateGameObject("Shiny", "Transform", "MeshRenderer", nullptr);
    objects.push_back(&go);
    MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
    for (int usage : {0, 1, 2, 3})
    {
        renderer.SetReflectionProbeUsage(usage);
        ClearReflectionProbeBlock(block);
        probes->GetRendererBlock(renderer, Box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), probes->GetDefaultBlock(),
                                 block);
        for (const ReflectionProbeSample& s : block.samples)
        {
            EXPECT_EQ(s.textureID, sky->GetTextureID()) << "usage " << usage;
            EXPECT_EQ(s.boxExtents.x, inf);
            EXPECT_EQ(s.boxProjection, 0.0f);
        }
        EXPECT_EQ(block.blend, 0.0f) << "usage " << usage;
    }
}

// A renderer takes the default block when its probe usage is off, or when
// there is no probe to blend.
TEST_F(ReflectionProbesTest, OnlyARendererUsingProbesWithProbesAroundSkipsTheDefaultBlock)
{
    Velto::GameObject& go = CreateGameObject("Shiny", "Transform", "MeshRenderer", nullptr);
    objects.push_back(&go);
    MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
    for (int usage : {0, 1, 2, 3})
    {
        renderer.SetReflectionProbeUsage(usage);
        EXPECT_TRUE(probes->TakesDefaultBlock(renderer)) << "no probes, usage " << usage;
    }
    AddProbe(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    for (int usage : {0, 1, 2, 3})
    {
        renderer.SetReflectionProbeUsage(usage);
        EXPECT_EQ(probes->TakesDefaultBlock(renderer), usage == 0) << "usage " << usage;
    }
}

TEST_F(ReflectionProbesTest, TheRenderSettingsHandTheirDefaultReflectionOnWhenTheyLoad)
{
    Cubemap* custom = MakeCube();
    RenderSettings* settings = NewObject<RenderSettings>();
    settings->Reset();
    // Mode 0 takes the generated sky reflection, any other the custom one.
    settings->SetDefaultReflection(1, custom->GetInstanceID(), 0.5f);
    EXPECT_EQ(probes->GetDefaultTexture(), custom->GetInstanceID());
    EXPECT_FLOAT_EQ(probes->GetDefaultIntensity(), 0.5f);
    settings->SetDefaultReflection(0, custom->GetInstanceID(), 1.0f);
    EXPECT_EQ(probes->GetDefaultTexture(), GetBlackCubeTexture()->GetInstanceID()) << "no generated reflection yet";
    settings->SetDefaultReflection(1, custom->GetInstanceID(), 1.0f);
    settings->PostLoad(0);
    EXPECT_EQ(probes->GetDefaultBlock().samples[0].textureID, custom->GetTextureID());
    DestroySingleObject(settings);
}

TEST_F(ReflectionProbesTest, TheBlendFollowsCoverageImportanceAndContainment)
{
    // The renderer's box: 0..2 on each axis (volume 8).
    const AABB renderer = Box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    struct Case
    {
        const char* what;
        int usage;
        Vector3f lo0, hi0;
        int importance0;
        Vector3f lo1, hi1; // hi1.x < lo1.x: no second probe
        int importance1;
        float blend;
        int first; // which probe is sample 0
    } cases[] = {
        {"one probe over half, blended with the sky", 2, {-5, -5, -5}, {1, 5, 5}, 1, {1, 0, 0}, {0, 0, 0}, 1, 0.5f, 0},
        {"one probe over half, probes only", 1, {-5, -5, -5}, {1, 5, 5}, 1, {1, 0, 0}, {0, 0, 0}, 1, 1.0f, 0},
        {"simple: the first probe whole, side by side", 3, {-1, -1, -1}, {1.5f, 3, 3}, 1, {1.5f, -1, -1},
         {5, 3, 3}, 1, 1.0f, 0},
        {"the more important probe first, by its coverage", 1, {-5, -5, -5}, {5, 5, 0.5f}, 1, {-5, -5, -5},
         {5, 5, 5}, 2, 1.0f, 1},
        {"the more important probe first though it covers less", 1, {-5, -5, -5}, {5, 5, 5}, 1, {-5, -5, -5},
         {1, 5, 5}, 2, 0.5f, 1},
        {"equal, the first inside the second: its coverage", 1, {-1, -1, -1}, {3, 3, 1}, 1, {-5, -5, -5},
         {5, 5, 1}, 1, 0.5f, 0},
        {"equal, the second inside the first: one less the second's coverage", 1, {-1, -1, -1}, {1.5f, 3, 3}, 1,
         {-5, -5, -5}, {5, 5, 5}, 1, 0.25f, 1},
        {"equal, side by side: the weights' share", 1, {-1, -1, -1}, {1.5f, 3, 3}, 1, {1.5f, -1, -1},
         {5, 3, 3}, 1, 0.75f, 0},
        {"equal in importance and coverage: the nearer to the centre first", 1, {-5, -5, -5}, {1, 5, 5}, 1,
         {1, -5, -5}, {4, 5, 5}, 1, 0.5f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReflectionProbe& p0 = AddProbe(c.lo0, c.hi0, c.importance0);
        ReflectionProbe* p1 = c.hi1.x > c.lo1.x ? &AddProbe(c.lo1, c.hi1, c.importance1) : nullptr;
        ReflectionProbeBlock block;
        probes->ComputeBlend(renderer, nullptr, c.usage, block);
        EXPECT_NEAR(block.blend, c.blend, 1e-4f);
        const ReflectionProbe& first = c.first == 0 ? p0 : *p1;
        EXPECT_EQ(block.samples[0].textureID, TextureOf(first));
        if (p1 == nullptr)
        {
            EXPECT_EQ(block.samples[1].textureID, GetBlackCubeTextureID()) << "the default reflection";
        }
        for (ReflectionProbe* p : added)
            probes->RemoveProbe(*p);
        added.clear();
    }
}

// Weights that differ by exactly 1e-5 in square do not differ "by more":
// the probe nearer to the renderer's centre comes first although it covers
// less. The boxes are cut so that every volume is exact.
TEST_F(ReflectionProbesTest, CoveragesThatDifferByExactlyTheToleranceRankByNearness)
{
    const AABB renderer = Box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    // x overlaps of 2^-13 and 2^-13 + d / 4, times 2 x 2 across y and z.
    const float d = 0x1.9e7c6ep-9f;
    ASSERT_EQ(d * d, 1e-5f);
    const float small = 0x1p-13f, large = 0x1.de7c6ep-11f;
    ASSERT_EQ(4.0f * large - 4.0f * small, d);
    ReflectionProbe& nearer = AddProbe(Vector3f(-small, -3, -5), Vector3f(small, 5, 5));  // at (0, 1, 0)
    ReflectionProbe& farther = AddProbe(Vector3f(-large, -5, -5), Vector3f(large, 5, 5)); // at (0, 0, 0)
    ReflectionProbeBlock block;
    probes->ComputeBlend(renderer, nullptr, 1, block);
    EXPECT_EQ(block.samples[0].textureID, TextureOf(nearer));
    EXPECT_EQ(block.samples[1].textureID, TextureOf(farther));
}

TEST_F(ReflectionProbesTest, AnAnchorWithAProbeUsesItAloneAndBoxProjectionEnclosesTheRenderer)
{
    ReflectionProbe& far = AddProbe(Vector3f(20, 0, 0), Vector3f(22, 2, 2));
    ReflectionProbe& near = AddProbe(Vector3f(-5, -5, -5), Vector3f(5, 5, 5));
    ReflectionProbeBlock block;
    probes->ComputeBlend(Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), far.transform, 1, block);
    EXPECT_EQ(block.samples[0].textureID, TextureOf(far));
    EXPECT_EQ(block.blend, 1.0f);
    {
        // A probe whose index lies past the tables is no anchor probe: the
        // bounds move to the anchor, where (its box moved away) no box is.
        far.boxOffset = Vector3f(100, 0, 0);
        probes->RebuildTables();
        far.index = int(probes->GetCubeData().size());
        probes->ComputeBlend(Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), far.transform, 1, block);
        EXPECT_EQ(block.samples[0].textureID, GetBlackCubeTextureID());
        far.boxOffset = Vector3f(0, 0, 0);
        probes->RebuildTables();
    }
    // An anchor without a probe moves the renderer's bounds to itself.
    Velto::GameObject& anchor = CreateGameObject("Anchor", "Transform", nullptr);
    objects.push_back(&anchor);
    anchor.GetTransform().SetPosition(Vector3f(21, 1, 1));
    probes->ComputeBlend(Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), &anchor.GetTransform(), 1, block);
    EXPECT_EQ(block.samples[0].textureID, TextureOf(far)) << "the anchor's place";
    anchor.GetTransform().SetPosition(Vector3f(0, 0, 0));
    probes->ComputeBlend(Box(Vector3f(20, 0, 0), Vector3f(21, 1, 1)), &anchor.GetTransform(), 1, block);
    EXPECT_EQ(block.samples[0].textureID, TextureOf(near)) << "the anchor's place";

    near.boxProjection = true;
    probes->RebuildTables();
    probes->ComputeBlend(Box(Vector3f(4, 0, 0), Vector3f(8, 1, 1)), nullptr, 1, block);
    EXPECT_EQ(block.samples[0].textureID, TextureOf(near));
    EXPECT_EQ(block.samples[0].boxProjection, 1.0f);
    EXPECT_FLOAT_EQ(block.samples[0].boxCenter.x + block.samples[0].boxExtents.x, 8.0f) << "grown to the renderer";
    EXPECT_FLOAT_EQ(block.samples[0].boxCenter.x - block.samples[0].boxExtents.x, -5.0f);
}

// A probe's texture by its mode: a realtime one shows the black cube until
// its own texture exists and has been rendered.
TEST_F(ReflectionProbesTest, AProbesTextureIsItsModesAndARealtimeOneIsBlackUntilRendered)
{
    const InstanceID baked = MakeCube()->GetInstanceID();
    const InstanceID custom = MakeCube()->GetInstanceID();
    const InstanceID realtime = MakeCube()->GetInstanceID();
    const InstanceID black = GetBlackCubeTexture()->GetInstanceID();
    const struct
    {
        int mode;
        InstanceID realtimeTexture;
        bool rendered;
        InstanceID texture;
    } cases[] = {
        {kReflectionProbeBaked, realtime, true, baked},
        {kReflectionProbeCustom, realtime, true, custom},
        {kReflectionProbeRealtime, realtime, true, realtime},
        {kReflectionProbeRealtime, realtime, false, black},
        {kReflectionProbeRealtime, 0, true, black},
    };
    for (const auto& c : cases)
    {
        ReflectionProbe p;
        p.bakedTexture = baked;
        p.customTexture = custom;
        p.mode = c.mode;
        p.realtimeTexture = c.realtimeTexture;
        p.hasRealtimeTexture = c.rendered;
        EXPECT_EQ(p.GetTexture(), c.texture) << "mode " << c.mode << ", own texture " << c.realtimeTexture
                                             << ", rendered " << c.rendered;
    }
}

// A cube probe's decode values are its texture's, scaled by the probe's own
// intensity; a probe without a texture takes the default reflection's.
TEST_F(ReflectionProbesTest, AProbesDecodeValuesAreItsTexturesAtItsIntensity)
{
    probes->SetDefaultReflection(0, 0.5f);
    ReflectionProbe& baked = AddProbe(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    baked.intensity = 2.0f;
    ReflectionProbe& bare = AddProbe(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    bare.mode = kReflectionProbeCustom; // and no custom texture
    bare.intensity = 3.0f;
    probes->RebuildTables();
    float defaults[4];
    probes->GetDefaultDecodeValues(defaults);
    EXPECT_EQ(defaults[0], 0.5f) << "the default intensity";
    EXPECT_EQ(probes->GetCubeData()[size_t(baked.index)].hdrDecode[0], 2.0f) << "an 8-bit cube at intensity 2";
    const float* bareDecode = probes->GetCubeData()[size_t(bare.index)].hdrDecode;
    EXPECT_EQ(std::vector<float>(bareDecode, bareDecode + 4), std::vector<float>(defaults, defaults + 4));
}

TEST_F(ReflectionProbesTest, AnUnknownModeSaysSoAndGivesTheBlackCubeInTheTables)
{
    ReflectionProbe& p = AddProbe(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    p.mode = 7;
    velto::test::ScopedLogCapture log;
    probes->RebuildTables();
    EXPECT_TRUE(log.Contains("Unknown probe mode: 7"));
    EXPECT_EQ(probes->GetCubeData()[0].textureID, GetBlackCubeTextureID());
}

namespace
{
// Render hooks that note the steps and keep a switch.
struct StepLog
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool& Enabled()
    {
        static bool on = true;
        return on;
    }
};
const ReflectionProbeRenderHooks kLoggingHooks{
    .realtimeProbesEnabled = [] { return StepLog::Enabled(); },
    .createStateTextures = [](ProbeRenderState&, const ReflectionProbe&) { return true; },
    .renderFaces = [](ProbeRenderState&, const ReflectionProbe*, int mask)
    { StepLog::Lines().push_back("faces " + std::to_string(mask)); },
    .convolve = [](ProbeRenderState&, int stage) { StepLog::Lines().push_back("convolve " + std::to_string(stage)); },
    .finish = [](ProbeRenderState&, ReflectionProbe&) -> InstanceID
    {
        StepLog::Lines().push_back("finish");
        return GetBlackCubeTexture()->GetInstanceID();
    },
};
} // namespace

TEST_F(ReflectionProbesTest, RealtimeProbesRenderOneStepPerFrameWhileTheSwitchIsOn)
{
    velto::test::ScopedService<const ReflectionProbeRenderHooks> hooks{&kLoggingHooks};
    struct Case
    {
        int slicing;
        int frames;
    } cases[] = {{kReflectionProbeAllFacesAtOnce, 3}, {kReflectionProbeIndividualFaces, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slicing);
        ReflectionProbe& p = AddProbe(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
        p.mode = kReflectionProbeRealtime;
        StepLog::Lines().clear();
        StepLog::Enabled() = false;
        probes->RequestRender(p, c.slicing, 0, false);
        for (int i = 0; i < 4; ++i)
            probes->ExecuteSteps();
        EXPECT_TRUE(StepLog::Lines().empty()) << "nothing renders with the switch off";
        EXPECT_EQ(probes->GetQueuedStepCount(), size_t(c.frames)) << "the requests stay queued";
        EXPECT_TRUE(p.renderPending);
        StepLog::Enabled() = true;
        int frames = 0;
        while (p.renderPending && frames < 20)
        {
            probes->ExecuteSteps();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(StepLog::Lines().back(), "finish");
        EXPECT_TRUE(p.hasRealtimeTexture);
        EXPECT_EQ(p.renderState, nullptr) << "the render state is free again";
        EXPECT_FALSE(p.renderRequested) << "finishing clears the request";
        probes->RemoveProbe(p);
        added.clear();
    }
    // No time slicing renders everything at once, in the same frame.
    ReflectionProbe& p = AddProbe(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    p.mode = kReflectionProbeRealtime;
    StepLog::Lines().clear();
    probes->RequestRender(p, kReflectionProbeNoTimeSlicing, 0, false);
    EXPECT_TRUE(p.renderPending) << "until the frame's steps run";
    probes->ExecuteSteps();
    EXPECT_EQ(StepLog::Lines(), (std::vector<std::string>{"faces 63", "convolve 0", "convolve 1", "finish"}));
    EXPECT_FALSE(p.renderPending);
    {
        // Without a way to render faces the other steps still run.
        ReflectionProbeRenderHooks faceless = kLoggingHooks;
        faceless.renderFaces = nullptr;
        velto::test::ScopedService<const ReflectionProbeRenderHooks> noFaces{&faceless};
        StepLog::Lines().clear();
        probes->RequestRender(p, kReflectionProbeNoTimeSlicing, 0, true);
        probes->ExecuteSteps();
        EXPECT_EQ(StepLog::Lines(), (std::vector<std::string>{"convolve 0", "convolve 1", "finish"}));
    }
    // A forced request while that step is still queued queues no second one.
    StepLog::Lines().clear();
    probes->RequestRender(p, kReflectionProbeNoTimeSlicing, 0, false);
    probes->RequestRender(p, kReflectionProbeNoTimeSlicing, 0, true);
    probes->ExecuteSteps();
    EXPECT_EQ(StepLog::Lines(), (std::vector<std::string>{"faces 63", "convolve 0", "convolve 1", "finish"}));
}

// A probe starts idle. A request clears what was pending; one that queues
// nothing (a baked probe asked to render at once, a probe the manager does
// not list) leaves the probe idle.
TEST_F(ReflectionProbesTest, ARequestThatQueuesNothingLeavesTheProbeIdle)
{
    velto::test::ScopedService<const ReflectionProbeRenderHooks> hooks{&kLoggingHooks};
    ReflectionProbe& baked = AddProbe(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    ReflectionProbe unlisted;
    unlisted.mode = kReflectionProbeRealtime;
    const struct
    {
        const char* what;
        ReflectionProbe* probe;
        int slicing;
    } cases[] = {{"baked, at once", &baked, kReflectionProbeNoTimeSlicing},
                 {"not listed, all faces", &unlisted, kReflectionProbeAllFacesAtOnce},
                 {"not listed, at once", &unlisted, kReflectionProbeNoTimeSlicing}};
    // A probe starts idle: nothing requested, pending or rendered.
    for (const ReflectionProbe* p : {&baked, &unlisted})
    {
        EXPECT_FALSE(p->renderRequested);
        EXPECT_FALSE(p->renderPending);
        EXPECT_FALSE(p->hasRealtimeTexture);
        EXPECT_EQ(p->renderState, nullptr);
        EXPECT_EQ(p->realtimeTexture, 0);
        EXPECT_EQ(p->targetTexture, 0);
    }
    for (const auto& c : cases)
    {
        c.probe->renderPending = true;
        probes->RequestRender(*c.probe, c.slicing, 0, true);
        EXPECT_FALSE(c.probe->renderPending) << c.what;
        EXPECT_EQ(probes->GetQueuedStepCount(), 0u) << c.what;
    }
    StepLog::Lines().clear();
    probes->ExecuteSteps();
    EXPECT_TRUE(StepLog::Lines().empty());
}

// An immediate render is queued once per probe: a second request of the same
// probe adds nothing, another probe's request its own step.
TEST_F(ReflectionProbesTest, EachRealtimeProbeQueuesItsOwnImmediateRender)
{
    ReflectionProbe& first = AddProbe(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    ReflectionProbe& second = AddProbe(Vector3f(2, -1, -1), Vector3f(4, 1, 1));
    for (ReflectionProbe* p : {&first, &second})
        p->mode = kReflectionProbeRealtime;
    probes->RequestRender(first, kReflectionProbeNoTimeSlicing, 0, true);
    EXPECT_EQ(probes->GetQueuedStepCount(), 1u);
    probes->RequestRender(first, kReflectionProbeNoTimeSlicing, 0, true);
    EXPECT_EQ(probes->GetQueuedStepCount(), 1u) << "already queued for that probe";
    probes->RequestRender(second, kReflectionProbeNoTimeSlicing, 0, true);
    EXPECT_EQ(probes->GetQueuedStepCount(), 2u) << "the other probe's own";
    for (ReflectionProbe* p : added)
        probes->RemoveProbe(*p);
    added.clear();
}

// The frame update renders the realtime probes that refresh every frame with
// the time slicing each stores: 0 all faces at once (faces, convolution,
// finish over three frames), 1 one face a frame, 2 everything in the first
// frame. The record holds plain numbers, as a loaded component gives them.
TEST_F(ReflectionProbesTest, TheFrameUpdateRendersEachProbeWithItsStoredTimeSlicing)
{
    velto::test::ScopedService<const ReflectionProbeRenderHooks> hooks{&kLoggingHooks};
    StepLog::Enabled() = true;
    const struct
    {
        int32_t mode, refreshMode, timeSlicing;
        int frames; // until rendered; 0: never requested
    } cases[] = {
        {1, 1, 0, 3}, {1, 1, 1, 8}, {1, 1, 2, 1},
        {1, 0, 2, 0}, // realtime, but not every frame
        {0, 1, 2, 0}, // baked
        {2, 1, 2, 0}, // custom
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", refresh " << c.refreshMode << ", slicing "
                                        << c.timeSlicing);
        ReflectionProbe& p = AddProbe(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
        p.mode = c.mode;
        p.refreshMode = c.refreshMode;
        p.timeSlicing = c.timeSlicing;
        StepLog::Lines().clear();
        int frames = 0;
        while (frames < 20)
        {
            probes->Update();
            ++frames;
            if (!StepLog::Lines().empty() && StepLog::Lines().back() == "finish")
                break;
        }
        EXPECT_EQ(frames == 20 ? 0 : frames, c.frames);
        EXPECT_EQ(p.hasRealtimeTexture, c.frames != 0);
        probes->RemoveProbe(p);
        added.clear();
    }
}

namespace
{
int& StatesMade()
{
    static int made = 0;
    return made;
}
const ReflectionProbeRenderHooks kCountingHooks{
    .realtimeProbesEnabled = [] { return true; },
    .createStateTextures = [](ProbeRenderState&, const ReflectionProbe&)
    {
        ++StatesMade();
        return true;
    },
    .renderFaces = [](ProbeRenderState&, const ReflectionProbe*, int) {},
    .convolve = nullptr,
    .finish = [](ProbeRenderState&, ReflectionProbe&) -> InstanceID { return GetBlackCubeTexture()->GetInstanceID(); },
};
} // namespace

TEST_F(ReflectionProbesTest, AFinishedRenderFreesItsTexturesForTheNextProbeOfTheSameKind)
{
    velto::test::ScopedService<const ReflectionProbeRenderHooks> hooks{&kCountingHooks};
    ReflectionProbe& first = AddProbe(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    ReflectionProbe& second = AddProbe(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    first.mode = second.mode = kReflectionProbeRealtime;
    probes->RequestRender(first, kReflectionProbeNoTimeSlicing, 0, false);
    probes->ExecuteSteps();
    ASSERT_FALSE(first.renderPending);
    const int made = StatesMade();
    for (int i = 0; i < 3; ++i)
    {
        probes->RequestRender(i % 2 ? first : second, kReflectionProbeNoTimeSlicing, 0, false);
        probes->ExecuteSteps();
    }
    EXPECT_EQ(StatesMade(), made) << "same type, resolution and HDR: the freed textures are taken again";
    // Two renders in flight at once need two sets.
    probes->RequestRender(first, kReflectionProbeAllFacesAtOnce, 0, false);
    probes->RequestRender(second, kReflectionProbeAllFacesAtOnce, 0, false);
    for (int i = 0; i < 10 && (first.renderPending || second.renderPending); ++i)
        probes->ExecuteSteps();
    EXPECT_FALSE(first.renderPending || second.renderPending);
    EXPECT_LE(StatesMade(), made + 1);
    // A probe of another resolution or HDR never takes textures of another
    // kind, free as they are.
    const struct
    {
        const char* what;
        void (*change)(ReflectionProbe&);
    } kinds[] = {
        {"resolution", [](ReflectionProbe& p) { p.resolution *= 2; }},
        {"HDR", [](ReflectionProbe& p) { p.hdr = !p.hdr; }},
    };
    for (const auto& k : kinds)
    {
        ReflectionProbe& other = AddProbe(Vector3f(8, 8, 8), Vector3f(9, 9, 9));
        other.mode = kReflectionProbeRealtime;
        k.change(other);
        const int before = StatesMade();
        probes->RequestRender(other, kReflectionProbeNoTimeSlicing, 0, false);
        probes->ExecuteSteps();
        EXPECT_FALSE(other.renderPending) << k.what;
        EXPECT_EQ(StatesMade(), before + 1) << k.what;
    }
}

namespace
{
// Notes the flat table's texture while a probe renders.
struct FlatTextureSeen
{
    static TextureID& Value()
    {
        static TextureID id = 0;
        return id;
    }
};
const ReflectionProbeRenderHooks kFlatSeeingHooks{
    .realtimeProbesEnabled = [] { return true; },
    .createStateTextures = [](ProbeRenderState&, const ReflectionProbe&) { return true; },
    .renderFaces = [](ProbeRenderState&, const ReflectionProbe*, int)
    { FlatTextureSeen::Value() = GetReflectionProbes().GetFlatData()[0].textureID; },
    .convolve = nullptr,
    .finish = [](ProbeRenderState&, ReflectionProbe&) -> InstanceID { return GetBlackCubeTexture()->GetInstanceID(); },
};
} // namespace

TEST_F(ReflectionProbesTest, AFlatProbeFillsTheFlatTablesAndRenderersKeepTheDefault)
{
    Velto::GameObject& go = CreateGameObject("Flat", "Transform", nullptr);
    objects.push_back(&go);
    go.GetTransform().SetPosition(Vector3f(1, 2, 3));
    // Turned a quarter about +y: forward becomes +x, right becomes -z.
    go.GetTransform().SetRotation(FromToQuaternion(Vector3f(0, 0, 1), Vector3f(1, 0, 0)));
    go.GetTransform().SetLocalScale(Vector3f(4, 0.001f, 1));
    owned.push_back(std::make_unique<ReflectionProbe>());
    ReflectionProbe& flat = *owned.back();
    flat.transform = &go.GetTransform();
    flat.type = kReflectionProbeFlat;
    Texture2D* mirror = NewObject<Texture2D>();
    assets.push_back(mirror);
    flat.mode = ReflectionProbeMode(2); // custom, as the component stores it
    flat.customTexture = mirror->GetInstanceID();
    probes->AddProbe(flat);
    added.push_back(&flat);
    // A cube probe listed after it still takes the first cube index.
    ReflectionProbe& cube = AddProbe(Vector3f(50, 50, 50), Vector3f(52, 52, 52));

    ASSERT_EQ(probes->GetFlatTransforms().size(), 1u);
    ASSERT_EQ(probes->GetFlatData().size(), 1u);
    EXPECT_EQ(flat.index, 0);
    EXPECT_EQ(cube.index, 0);
    EXPECT_EQ(probes->GetCubeData().size(), 1u);
    const FlatProbeTransform& t = probes->GetFlatTransforms()[0];
    const FlatProbeData& d = probes->GetFlatData()[0];
    auto near = [](const Vector3f& a, const Vector3f& b) { return Magnitude(a - b) < 1e-3f; };
    EXPECT_TRUE(near(t.position, Vector3f(1, 2, 3)));
    EXPECT_TRUE(near(t.normal, Vector3f(1, 0, 0))) << "the forward axis";
    EXPECT_TRUE(near(d.firstAxis, Vector3f(0, 0, -0.25f))) << "right over the width";
    EXPECT_TRUE(near(d.secondAxis, Vector3f(0, 100, 0))) << "up over a scale of at least 0.01";
    EXPECT_EQ(d.textureID, mirror->GetTextureID());

    // Without a texture the flat table holds the black 2D texture.
    flat.customTexture = 0;
    probes->RebuildTables();
    EXPECT_EQ(probes->GetFlatData()[0].textureID, GetBlackTextureID());

    // Renderers sample cube probes only: one beside the flat probe and away
    // from the cube gets the default reflection.
    ReflectionProbeBlock block;
    ClearReflectionProbeBlock(block);
    probes->ComputeBlend(Box(Vector3f(0, 1, 2), Vector3f(2, 3, 4)), nullptr, 1, block);
    EXPECT_EQ(block.samples[0].textureID, GetBlackCubeTextureID());
    EXPECT_EQ(block.samples[0].boxExtents.x, std::numeric_limits<float>::infinity());

    // With one bounce the probe being rendered sees no probe's texture, the
    // flat ones included; the tables come back after.
    flat.customTexture = mirror->GetInstanceID();
    cube.mode = kReflectionProbeRealtime;
    probes->RebuildTables();
    ASSERT_EQ(probes->GetFlatData()[0].textureID, mirror->GetTextureID());
    velto::test::ScopedService<const ReflectionProbeRenderHooks> hooks{&kFlatSeeingHooks};
    FlatTextureSeen::Value() = 0;
    probes->RequestRender(cube, kReflectionProbeNoTimeSlicing, 0, false);
    probes->ExecuteSteps();
    EXPECT_EQ(FlatTextureSeen::Value(), GetBlackTextureID());
    EXPECT_EQ(probes->GetFlatData()[0].textureID, mirror->GetTextureID());
    // A render sliced face by face gives the tables back after each face,
    // for the frames drawn in between.
    FlatTextureSeen::Value() = 0;
    probes->RequestRender(cube, kReflectionProbeIndividualFaces, 0, false);
    probes->ExecuteSteps();
    EXPECT_TRUE(cube.renderPending) << "one face of six";
    EXPECT_EQ(FlatTextureSeen::Value(), GetBlackTextureID());
    EXPECT_EQ(probes->GetFlatData()[0].textureID, mirror->GetTextureID());
    for (int i = 0; i < 10 && cube.renderPending; ++i)
        probes->ExecuteSteps();
    EXPECT_FALSE(cube.renderPending);
}

// The render-state key: the hash of the device value, type, resolution, HDR,
// colour space and sRGB flag laid end to end, so states are shared exactly
// between probes that render alike.
TEST(ReflectionProbeRenderStateKey, HashesTheSixFieldsInOrder)
{
    struct Case
    {
        bool linear;
        int32_t type;
        int32_t resolution;
        bool hdr;
    } cases[] = {{true, kReflectionProbeCube, 128, false},
                 {true, kReflectionProbeCube, 64, true},
                 {false, kReflectionProbeCube, 256, false},
                 {true, 2, 32, false}};
    for (const Case& c : cases)
    {
        if (c.linear)
            velto::test::ProvideLinearColorSpace();
        ReflectionProbe probe;
        probe.type = c.type;
        probe.resolution = c.resolution;
        probe.hdr = c.hdr;
        uint64_t key[2];
        ComputeProbeRenderStateKey(probe, key);
        const int32_t space = GetActiveColorSpace();
        uint8_t bytes[22] = {};
        std::memcpy(bytes + 8, &c.type, 4);
        std::memcpy(bytes + 12, &c.resolution, 4);
        bytes[16] = c.hdr ? 1 : 0;
        std::memcpy(bytes + 17, &space, 4);
        bytes[21] = c.linear && !c.hdr ? 1 : 0;
        uint64_t expected[2] = {0, 0};
        SpookyHash::Hash128(bytes, sizeof(bytes), &expected[0], &expected[1]);
        EXPECT_EQ(key[0], expected[0]) << c.resolution;
        EXPECT_EQ(key[1], expected[1]) << c.resolution;
        velto::test::ClearColorSpaceSlots();
    }
}
