// Cube map blending and mip filtering: mips and faces drawn, completion,
// and the refusals without shaders.
#include "Runtime/camera/effects/CubemapFilter.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/camera/effects/EffectsTestSupport.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace effects_test;

namespace
{
class CubemapFilterTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"})
            if (GetScriptMapper()->FindShader(name) == nullptr)
                RegisterShader(name, 1, "_MainTex (\"t\", CUBE) = \"\" {}");
    }
    void TearDown() override
    {
        for (RenderTexture* t : made)
            DestroySingleObject(t);
        EffectsTest::TearDown();
    }
    RenderTexture* Cube(int size)
    {
        RenderTexture* t = NewObject<RenderTexture>();
        t->Reset();
        t->SetDimension(4);
        t->SetWidth(size);
        t->SetHeight(size);
        t->SetMipMap(size > 1);
        made.push_back(t);
        return t;
    }
    std::vector<RenderTexture*> made;
};
} // namespace

TEST_F(CubemapFilterTest, BlendingDrawsEveryFaceOfEveryMip)
{
    struct Case
    {
        int size;
        size_t quads;
    };
    for (const Case c : {Case{1, 6}, Case{8, 4 * 6}})
    {
        device->ClearAll();
        EXPECT_TRUE(BlendCubemaps(Cube(c.size), Cube(c.size), Cube(c.size), 2.0f));
        EXPECT_EQ(device->immediate.size(), c.quads) << c.size;
    }
    // Texture coordinates are the face's corner directions, corners 0, 3, 2, 1.
    const auto& face0 = device->immediate[0];
    ASSERT_EQ(face0.vertices.size(), 4u);
    EXPECT_EQ(face0.texCoords[0][0], kCubeFaceCorners[0][0]);
    EXPECT_EQ(face0.texCoords[1][0], kCubeFaceCorners[0][3]);
    EXPECT_EQ(face0.texCoords[2][0], kCubeFaceCorners[0][2]);
    EXPECT_FLOAT_EQ(face0.vertices[1].y, 1.0f);
    EXPECT_FLOAT_EQ(face0.vertices[0].z, 1.0f - 1.0f / 65536.0f);
    ExpectFullScreenOrtho(*device);
    EXPECT_EQ(GetActiveRenderTexture(), nullptr) << "back buffer active after";
}

TEST_F(CubemapFilterTest, FilteringCompletesOnlyWhenFaceFiveIsDoneAndDepthSteps)
{
    // 8 x 8: mips 1..3.
    RenderTexture* source = Cube(8);
    RenderTexture* scratch = Cube(8);
    device->ClearAll();
    EXPECT_EQ(FilterCubemapMips(source, scratch, 0, 0x1F, 1, 3, true), 0) << "face 5 left out";
    EXPECT_EQ(FilterCubemapMips(source, scratch, 0, 0x3F, 1, 1, false), 0) << "a window short of the end";
    EXPECT_EQ(source->GetFilterMode(), 0);
    device->ClearAll();
    EXPECT_EQ(FilterCubemapMips(source, scratch, 0, 0x20, 2, 3, false), 1);
    EXPECT_EQ(source->GetFilterMode(), 2) << "trilinear once complete";
    ASSERT_GE(device->immediate.size(), 2u);
    EXPECT_FLOAT_EQ(device->immediate[1].vertices[0].z, device->immediate[0].vertices[0].z - 1.0f / 65536.0f);
    EXPECT_FALSE(device->IsInsideFrame()) << "the frame it began is ended";
}

TEST_F(CubemapFilterTest, MissingTexturesOrShadersAreRefusedAndChangeNothing)
{
    RenderTexture* source = Cube(8);
    RenderTexture* scratch = Cube(8);
    source->SetFilterMode(1);
    EXPECT_EQ(FilterCubemapMips(nullptr, scratch, 0, 0x3F, 1, 3, true), -1);

    ForgetCubemapFilterMaterials();
    Object* saved = GetGlobalManagerPointer(kScriptMapperSlot);
    ScriptMapper* empty = NewObject<ScriptMapper>();
    empty->Reset();
    SetManagerSlot(kScriptMapperSlot, empty);
    device->ClearAll();
    EXPECT_EQ(FilterCubemapMips(source, scratch, 0, 0x3F, 1, 3, true), -1);
    EXPECT_FALSE(BlendCubemaps(source, scratch, source, 0.5f));
    EXPECT_EQ(source->GetFilterMode(), 1) << "left untouched";
    EXPECT_TRUE(device->immediate.empty());
    SetManagerSlot(kScriptMapperSlot, saved);
    DestroySingleObject(empty);
}

// One quad per selected face for every blur step, every copy between the
// two textures and every finishing resample, by the window asked for.
TEST_F(CubemapFilterTest, EachWindowDrawsItsBlursCopiesAndFinishingResamples)
{
    struct Case
    {
        const char* what;
        int size, flags, firstMip, lastMip;
        bool finish;
        size_t quadsPerFace;
        int result;
    };
    const Case cases[] = {
        // Blurs 1..3; copies of mips 0 and 2; resamples into mips 1..3.
        {"whole chain, finished", 8, 0, 1, 3, true, 3 + 2 + 3, 1},
        // Blur 1, its odd mip copied back.
        {"first step only", 8, 0, 1, 1, false, 1 + 1, 0},
        // Blurs 2 and 3, mip 3 copied back.
        {"rest of the chain", 8, 0, 2, 3, false, 2 + 1, 1},
        // Mip 2 copied ahead of the window, blur 3, copies of mips 0..2, resamples.
        {"last step, finished", 8, 0, 3, 3, true, 1 + 1 + 3 + 3, 1},
        {"last step, finished, no copy ahead", 8, 1, 3, 3, true, 1 + 3 + 3, 1},
        // No mips to blur: mip 0 copied, nothing to resample.
        {"one texel, finished", 1, 0, 1, 1, true, 1, 1},
    };
    for (const Case& c : cases)
    {
        RenderTexture* source = Cube(c.size);
        RenderTexture* scratch = Cube(c.size);
        device->ClearAll();
        EXPECT_EQ(FilterCubemapMips(source, scratch, uint32_t(c.flags), 0x21, c.firstMip, c.lastMip, c.finish),
                  c.result)
            << c.what;
        EXPECT_EQ(device->immediate.size(), 2 * c.quadsPerFace) << c.what;
        EXPECT_EQ(scratch->GetFilterMode(), c.finish ? 2 : 0) << c.what << ": the scratch is resampled trilinear";
    }
}

// Every face is drawn with its material's pass applied just before it: the
// blend's for a blend; in a filter step the blur's, then the copy's for the
// mips copied back.
TEST_F(CubemapFilterTest, EveryFaceIsDrawnWithThePassOfItsMaterial)
{
    // The programs of the last pass applied before each quad ("" for none).
    const auto passBefore = [&]
    {
        std::vector<std::string> out;
        for (const auto& quad : device->immediate)
        {
            std::string last;
            for (size_t i = 0; i < quad.callsBefore; ++i)
                if (device->calls[i].name == "SetShadersThreadable")
                    last = device->calls[i].args;
            out.push_back(last);
        }
        return out;
    };
    device->ClearAll();
    ASSERT_TRUE(BlendCubemaps(Cube(1), Cube(1), Cube(1), 0.5f));
    ASSERT_EQ(device->immediate.size(), 6u);
    EXPECT_GE(device->Count("SetShadersThreadable"), 6u) << "a pass applied for each face";
    for (const std::string& pass : passBefore())
        EXPECT_NE(pass, "") << "a face drawn with no pass applied";

    device->ClearAll();
    ASSERT_EQ(FilterCubemapMips(Cube(8), Cube(8), 0, 0x21, 1, 1, false), 0);
    const std::vector<std::string> passes = passBefore();
    ASSERT_EQ(passes.size(), 4u) << "faces 0 and 5 blurred, then copied back";
    EXPECT_NE(passes[0], "");
    EXPECT_EQ(passes[1], passes[0]);
    EXPECT_NE(passes[2], passes[0]) << "the copy back is drawn with the copy's pass";
    EXPECT_EQ(passes[3], passes[2]);
}

// Each face drawn, in order: the texture, mip and face it lands in and the
// level, texel step, scale and radius it is drawn with. Blurs alternate
// between the two textures (odd mips in the scratch, even ones in the
// source); a finished chain copies the source's mips below the window and its
// even ones into the scratch, then resamples every mip back into the source
// at a level that grows with the mip.
TEST_F(CubemapFilterTest, EachFaceLandsInItsMipWithItsLevel)
{
    RenderTexture* target = Cube(4);
    device->ClearAll();
    ASSERT_TRUE(BlendCubemaps(Cube(4), Cube(4), target, 0.5f));
    ASSERT_EQ(device->immediate.size(), 3u * 6u);
    for (size_t k = 0; k < device->immediate.size(); ++k)
    {
        const auto& quad = device->immediate[k];
        EXPECT_EQ(quad.target, target) << k;
        EXPECT_EQ(quad.mip, int(k / 6)) << k;
        EXPECT_EQ(quad.face, int(k % 6)) << k;
        EXPECT_FLOAT_EQ(quad.Float("_Level"), float(k / 6)) << k;
    }

    RenderTexture* source = Cube(8);
    RenderTexture* scratch = Cube(8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Draw
    {
        RenderTexture* target;
        int mip;
        float level, texel;
    };
    // Size 8, log2 3: mip 1 (w = (1/3)^1.5 * 16) samples level 0 + (w - 2) / 2,
    // mip 2 (w = (2/3)^1.5 * 16) level 2 + (w - 8) / 8, the last mip level 7.
    const float w1 = std::pow(1.0f / 3.0f, 1.5f) * 16.0f, w2 = std::pow(2.0f / 3.0f, 1.5f) * 16.0f;
    struct Window
    {
        int firstMip, lastMip;
        bool finish;
        int result;
        std::vector<Draw> draws;
    };
    const Window windows[] = {
        {1, 3, true, 0,
         {
             {scratch, 1, 0, 0.25f}, {source, 2, 1, 0.5f}, {scratch, 3, 2, 1.0f},                 // blurs
             {scratch, 0, 0, nan}, {scratch, 2, 2, nan},                                          // copies
             {source, 1, (w1 - 2) / 2, nan}, {source, 2, 2 + (w2 - 8) / 8, nan}, {source, 3, 7, nan}, // resamples
         }},
        // An odd first mip: the even mip below it is copied ahead into the
        // scratch at its own level, which the blur of mip 3 (from the
        // source) leaves alone; the odd mip is copied back.
        {3, 3, false, 0, {{scratch, 2, 2, nan}, {scratch, 3, 2, 1.0f}, {source, 3, 3, nan}}},
    };
    for (const Window& window : windows)
    {
        SCOPED_TRACE(testing::Message() << "mips " << window.firstMip << " to " << window.lastMip);
        device->ClearAll();
        ASSERT_EQ(FilterCubemapMips(source, scratch, 0, 0x10, window.firstMip, window.lastMip, window.finish),
                  window.result);
        ASSERT_EQ(device->immediate.size(), window.draws.size());
        for (size_t k = 0; k < window.draws.size(); ++k)
        {
            const auto& quad = device->immediate[k];
            const Draw& d = window.draws[k];
            EXPECT_EQ(quad.target, d.target) << k;
            EXPECT_EQ(quad.mip, d.mip) << k;
            EXPECT_EQ(quad.face, 4) << k;
            EXPECT_NEAR(quad.Float("_Level"), d.level, 1e-5f) << k;
            if (std::isnan(d.texel))
                continue;
            EXPECT_FLOAT_EQ(quad.Float("_Texel"), d.texel) << k;
            EXPECT_FLOAT_EQ(quad.Float("_Scale"), 1.0f) << k;
            EXPECT_FLOAT_EQ(quad.Float("_Radius"), 3.0f) << k;
        }
    }
}

// Large cubes: the finishing resample of mip t samples at (D - 1) + (w - 2^D)
// / 2^D with w = (t / log2 size)^1.5 x size x 2 and D the largest integer
// not above 8 with w >= 2^D, so wide mips of big cubes sample past level 8.
TEST_F(CubemapFilterTest, TheFinishingResampleHoldsItsOctaveAtEight)
{
    for (int size : {512, 1024})
    {
        RenderTexture* source = Cube(size);
        RenderTexture* scratch = Cube(size);
        const int logSize = int(std::lround(std::log2(float(size))));
        device->ClearAll();
        ASSERT_EQ(FilterCubemapMips(source, scratch, 0, 0x10, logSize, logSize, true), 0);
        ASSERT_GE(device->immediate.size(), size_t(logSize));
        const size_t first = device->immediate.size() - size_t(logSize);
        for (int t = 1; t <= logSize; ++t)
        {
            const auto& quad = device->immediate[first + size_t(t - 1)];
            EXPECT_EQ(quad.target, source) << size << ", mip " << t;
            EXPECT_EQ(quad.mip, t) << size;
            float level = 7.0f;
            if ((size >> t) >= 2)
            {
                const float w = std::pow(float(t) / float(logSize), 1.5f) * float(size) * 2.0f;
                const int d = std::min(8, int(std::floor(std::log2(w))));
                level = float(d - 1) + (w - std::ldexp(1.0f, d)) / std::ldexp(1.0f, d);
            }
            EXPECT_NEAR(quad.Float("_Level"), level, 1e-4f) << size << ", mip " << t;
        }
    }
}

// A built-in effect material is made once and reused; destroyed, it is made
// again.
TEST_F(CubemapFilterTest, AnEffectMaterialIsMadeOnceAndRemadeOnlyWhenGone)
{
    EffectMaterial copy("Hidden/CubeCopy");
    Material* made = copy.Get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetHideFlags(), 61) << "hidden, never saved, never unloaded";
    EXPECT_EQ(copy.Get(), made);
    const InstanceID id = made->GetInstanceID();
    copy.Forget();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    Material* again = copy.Get();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetInstanceID(), id);
    copy.Forget();
}

// A cube pass state applies pass 0 of a material only when the material
// changes: setting the one it holds again applies nothing.
TEST_F(CubemapFilterTest, APassIsAppliedOnlyWhenTheMaterialChanges)
{
    Material* a = MakeMaterial(1, "_MainTex (\"t\", CUBE) = \"\" {}");
    Material* b = MakeMaterial(1, "_MainTex (\"t\", CUBE) = \"\" {}");
    CubePassState state;
    const struct
    {
        Material* material;
        size_t applied;
    } steps[] = {{a, 1}, {a, 0}, {b, 1}, {b, 0}, {a, 1}};
    for (size_t k = 0; k < std::size(steps); ++k)
    {
        device->ClearAll();
        SetCubePassMaterial(state, steps[k].material);
        EXPECT_EQ(device->Count("SetShadersThreadable"), steps[k].applied) << "step " << k;
        EXPECT_EQ(state.material, steps[k].material) << "step " << k;
        EXPECT_EQ(state.pass, 0) << "step " << k;
    }
    DestroySingleObject(a);
    DestroySingleObject(b);
}
