// Image-filter chains (lists, temporaries, the HDR to LDR switch and who
// gives which temporary back) and the blits.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"
#include "core/base/Service.h"
#include "tests/camera/effects/EffectsTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <string>

using namespace effects_test;
using velto::test::ScopedLogCapture;

namespace
{
struct FilterCall
{
    Velto::Component* component;
    RenderTexture* source;
    RenderTexture* destination;
    bool sourceHeld; // handed out by the pool (or the camera's target) when called
    bool destinationHeld;
    int destinationFormat;
    bool inside; // IsInsideImageFilterCall() during the call
};
std::vector<FilterCall> gCalls;
RenderTexture* gCameraTarget = nullptr;

bool Held(RenderTexture* texture)
{
    if (texture == nullptr || texture == gCameraTarget)
        return true;
    const auto& out = GetTemporaryRenderTexturePool()->handedOut;
    return out.count(texture->GetInstanceID()) != 0;
}

void RecordFilter(Velto::Component* component, RenderTexture* source, RenderTexture* destination)
{
    gCalls.push_back(FilterCall{component, source, destination, Held(source), Held(destination),
                                destination ? destination->GetColorFormat() : -1, IsInsideImageFilterCall()});
}

ImageFilterRecord Filter(Velto::Component* component, bool opaque = false, bool toLDR = false)
{
    return ImageFilterRecord{component, &RecordFilter, toLDR, opaque};
}

class ImageFiltersTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        gCalls.clear();
        gCameraTarget = GetTemporaryRenderTexturePool()->GetTemporary(64, 32, 2, 0, 0, 1, 1);
        if (GetScriptMapper()->FindShader("Hidden/BlitCopy") == nullptr)
            RegisterShader("Hidden/BlitCopy", 1, "_MainTex (\"t\", 2D) = \"white\" {}");
    }
    void TearDown() override
    {
        gCameraTarget = nullptr;
        EffectsTest::TearDown();
    }
    // Components on one game object, in component order.
    Velto::Component* Comp(int index)
    {
        while (int(components.size()) <= index)
            components.push_back(&objects_test::AddTestComponent<objects_test::TestCatchAll>(*go));
        return components[size_t(index)];
    }
    Velto::GameObject* go = &objects_test::NewGameObject("Filters");
    std::vector<Velto::Component*> components;
};
} // namespace

TEST_F(ImageFiltersTest, ACameraWithoutFiltersOrForcingTakesNoTemporaries)
{
    ImageFilters filters;
    const size_t before = HandedOutTemporaries();
    filters.Prepare(false, false, 1);
    EXPECT_EQ(filters.GetFirstTemporary(), nullptr);
    filters.Run(gCameraTarget, false, false, false, false);
    EXPECT_EQ(HandedOutTemporaries(), before);
    EXPECT_EQ(filters.GetLastTarget(), nullptr);
}

TEST_F(ImageFiltersTest, ListsKeepComponentOrderAndRemoveEveryMatch)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(Comp(2)));
    filters.AddImageFilter(Filter(Comp(0)));
    filters.AddImageFilter(Filter(Comp(1), true));
    filters.AddImageFilter(Filter(Comp(1)));
    filters.AddImageFilter(Filter(Comp(1)));
    std::vector<Velto::Component*> order;
    for (const ImageFilterRecord& r : filters.GetFinalFilters())
        order.push_back(r.component);
    EXPECT_EQ(order, (std::vector<Velto::Component*>{Comp(0), Comp(1), Comp(1), Comp(2)}));
    ASSERT_EQ(filters.GetOpaqueFilters().size(), 1u);
    filters.RemoveImageFilter(Comp(1), &RecordFilter);
    EXPECT_EQ(filters.GetFinalFilters().size(), 2u);
    EXPECT_TRUE(filters.GetOpaqueFilters().empty());
}

TEST_F(ImageFiltersTest, TwoFinalFiltersPingPongIntoTheCameraTarget)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(Comp(0)));
    filters.AddImageFilter(Filter(Comp(1)));
    const size_t before = HandedOutTemporaries();
    filters.Prepare(false, false, 1);
    ASSERT_NE(filters.GetFirstTemporary(), nullptr);
    EXPECT_EQ(filters.GetFirstTemporary()->GetWidth(), 64) << "the camera's pixel size";
    EXPECT_NE(filters.GetFirstTemporary()->GetDepthFormat(), 0);
    EXPECT_EQ(filters.GetSecondTemporary()->GetDepthFormat(), 0);
    RenderTexture* first = filters.GetFirstTemporary();
    EXPECT_EQ(filters.GetCameraRenderTarget(false, false), first);

    filters.Run(gCameraTarget, false, false, false, false);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].source, first);
    EXPECT_NE(gCalls[0].destination, gCameraTarget);
    EXPECT_NE(gCalls[0].destination, nullptr);
    EXPECT_EQ(gCalls[1].source, gCalls[0].destination);
    EXPECT_EQ(gCalls[1].destination, gCameraTarget);
    EXPECT_EQ(filters.GetLastTarget(), gCameraTarget);
    EXPECT_EQ(filters.GetFirstTemporary(), nullptr) << "the final step gives both back";
    EXPECT_EQ(HandedOutTemporaries(), before);
}

// The last target is what a chain wrote: a step whose list is empty and that
// copies nothing (the opaque step never copies) leaves it as it was; the
// final step records the camera's target when a filter ran or, forced, when
// it copied.
TEST_F(ImageFiltersTest, AStepThatRunsNoFilterAndCopiesNothingLeavesTheLastTarget)
{
    struct Case
    {
        const char* name;
        bool finalFilter, forced;
    };
    for (const Case& c : {Case{"a final filter", true, false}, Case{"forced without filters", false, true}})
    {
        SCOPED_TRACE(c.name);
        ImageFilters filters;
        if (c.finalFilter)
            filters.AddImageFilter(Filter(Comp(0)));
        filters.Prepare(c.forced, false, 1);
        ASSERT_NE(filters.GetFirstTemporary(), nullptr);
        filters.Run(gCameraTarget, c.forced, true, false, false);
        EXPECT_EQ(filters.GetLastTarget(), nullptr) << "the opaque step ran nothing";
        filters.Run(gCameraTarget, c.forced, false, false, false);
        EXPECT_EQ(filters.GetLastTarget(), gCameraTarget);
    }
    EXPECT_EQ(gCalls.size(), 1u);
}

// The camera draws into the second temporary only with opaque filters that
// hand over to later work: final filters or forcing, unless forced without
// opaque rendering. Letting the temporaries go gives both back.
TEST_F(ImageFiltersTest, TheCameraDrawsIntoTheSecondTemporaryOnlyWhenOpaqueFiltersHandOver)
{
    struct Case
    {
        bool opaque, final, forced, opaqueRendering, second;
    };
    const Case cases[] = {
        {true, true, false, false, true},   {true, true, false, true, true},    {true, true, true, false, false},
        {true, true, true, true, true},     {true, false, false, false, false}, {true, false, false, true, false},
        {true, false, true, false, false},  {true, false, true, true, true},    {false, true, false, false, false},
        {false, true, false, true, false},  {false, true, true, false, false},  {false, true, true, true, false},
    };
    const size_t before = HandedOutTemporaries();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "opaque " << c.opaque << ", final " << c.final << ", forced " << c.forced
                                        << ", opaque rendering " << c.opaqueRendering);
        ImageFilters filters;
        if (c.opaque)
            filters.AddImageFilter(Filter(Comp(0), true));
        if (c.final)
            filters.AddImageFilter(Filter(Comp(1)));
        filters.Prepare(false, false, 1);
        ASSERT_NE(filters.GetFirstTemporary(), nullptr);
        ASSERT_NE(filters.GetSecondTemporary(), nullptr);
        EXPECT_EQ(filters.GetCameraRenderTarget(c.forced, c.opaqueRendering),
                  c.second ? filters.GetSecondTemporary() : filters.GetFirstTemporary());
        filters.ReleaseTemporaries();
        EXPECT_EQ(filters.GetFirstTemporary(), nullptr);
        EXPECT_EQ(filters.GetSecondTemporary(), nullptr);
        EXPECT_EQ(HandedOutTemporaries(), before);
    }
}

// Where each step of an opaque and a final filter reads and writes: the
// opaque step writes the second temporary when forced, or when the camera
// did not draw to the screen (final filters follow), else the camera's
// target; the final step reads the first temporary when not forced and the
// camera drew to the screen, else the second. Without opaque filters the
// final step reads the first.
TEST_F(ImageFiltersTest, EachStepReadsAndWritesTheTemporaryItsCaseNames)
{
    struct Case
    {
        bool opaque, forced, renderedToScreen;
        int opaqueWrites, finalReads; // 0 the camera's target, 1 the first temporary, 2 the second
    };
    const Case cases[] = {
        {true, false, false, 2, 2}, {true, false, true, 0, 1}, {true, true, false, 2, 2},
        {true, true, true, 2, 2},   {false, false, false, 0, 1}, {false, true, true, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "opaque " << c.opaque << ", forced " << c.forced << ", to the screen "
                                        << c.renderedToScreen);
        gCalls.clear();
        ImageFilters filters;
        if (c.opaque)
            filters.AddImageFilter(Filter(Comp(0), true));
        filters.AddImageFilter(Filter(Comp(1)));
        filters.Prepare(c.forced, false, 1);
        RenderTexture* const named[] = {gCameraTarget, filters.GetFirstTemporary(), filters.GetSecondTemporary()};
        ASSERT_NE(named[1], nullptr);
        ASSERT_NE(named[2], nullptr);
        filters.Run(gCameraTarget, c.forced, true, c.renderedToScreen, false);
        filters.Run(gCameraTarget, c.forced, false, c.renderedToScreen, false);
        ASSERT_EQ(gCalls.size(), c.opaque ? 2u : 1u);
        if (c.opaque)
        {
            EXPECT_EQ(gCalls[0].source, named[1]) << "the opaque step reads the first temporary";
            EXPECT_EQ(gCalls[0].destination, named[c.opaqueWrites]);
        }
        EXPECT_EQ(gCalls.back().source, named[c.finalReads]);
        EXPECT_EQ(gCalls.back().destination, gCameraTarget);
    }
}

// What the camera core asks of its filters through the effects' hooks:
// whether it has any (after opaque geometry or at all), and which textures
// it draws into or grabs.
TEST_F(ImageFiltersTest, TheCameraHooksAnswerFromTheCamerasOwnFilters)
{
    const CameraRenderHooks* hooks = Service<const CameraRenderHooks>::Get();
    ASSERT_NE(hooks, nullptr);
    ASSERT_NE(hooks->getGrabTexture, nullptr);
    Velto::GameObject& holder = objects_test::NewGameObject("Hooked Camera");
    Camera& camera = objects_test::AddTestComponent<Camera>(holder);
    camera.Reset();
    const int id = camera.GetInstanceID();

    EXPECT_FALSE(hooks->hasImageFilters(camera, false));
    EXPECT_EQ(hooks->getGrabTexture(camera, false), nullptr);
    EXPECT_EQ(hooks->getFilterTexture(camera, false), nullptr);
    EXPECT_EQ(hooks->getFilterTexture(camera, true), nullptr);

    // Forced into a texture without filters: the camera draws into the first.
    hooks->prepareImageFilters(camera, true, false, 1);
    ImageFilters* filters = FindCameraImageFilters(id);
    ASSERT_NE(filters, nullptr);
    ASSERT_NE(filters->GetFirstTemporary(), nullptr);
    EXPECT_FALSE(hooks->hasImageFilters(camera, false));
    EXPECT_EQ(hooks->getGrabTexture(camera, false), filters->GetFirstTemporary());
    EXPECT_EQ(hooks->getFilterTexture(camera, false), filters->GetFirstTemporary());
    filters->ReleaseTemporaries();

    // Opaque filters alone hand nothing over: the camera's drawing, not
    // forced, stays in the first, which the opaque step reads.
    filters->AddImageFilter(Filter(Comp(0), true));
    hooks->prepareImageFilters(camera, false, false, 1);
    ASSERT_NE(filters->GetSecondTemporary(), nullptr);
    EXPECT_EQ(hooks->getFilterTexture(camera, true), filters->GetFirstTemporary()) << "opaque filters alone";
    filters->ReleaseTemporaries();
    filters->RemoveImageFilter(Comp(0), &RecordFilter);

    filters->AddImageFilter(Filter(Comp(1)));
    EXPECT_TRUE(hooks->hasImageFilters(camera, false));
    EXPECT_FALSE(hooks->hasImageFilters(camera, true)) << "no filter after opaque geometry";
    filters->AddImageFilter(Filter(Comp(0), true));
    EXPECT_TRUE(hooks->hasImageFilters(camera, true));
    // Opaque and final filters: the camera's own drawing goes to the second.
    hooks->prepareImageFilters(camera, false, false, 1);
    ASSERT_NE(filters->GetSecondTemporary(), nullptr);
    EXPECT_EQ(hooks->getFilterTexture(camera, true), filters->GetSecondTemporary());
    EXPECT_EQ(hooks->getFilterTexture(camera, false), filters->GetFirstTemporary());
    filters->ReleaseTemporaries();
    ForgetCameraImageFilters(id);
    EXPECT_EQ(FindCameraImageFilters(id), nullptr);
    objects_test::DestroyNow(&holder);
}

// After the chain, drawing goes on with the camera's depth buffer (the
// first temporary's) when it matches the final target in size and samples;
// a target of another size keeps its own.
TEST_F(ImageFiltersTest, TheChainLeavesTheCamerasDepthBufferActiveWhenItFitsTheTarget)
{
    struct Case
    {
        int width, height;
        bool keepsCameraDepth;
    };
    for (const Case& c : {Case{64, 32, true}, Case{32, 32, false}, Case{64, 16, false}})
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        RenderTexture* target = GetTemporaryRenderTexturePool()->GetTemporary(c.width, c.height, 2, 0, 0, 1, 1);
        gCameraTarget = target;
        ImageFilters filters;
        filters.AddImageFilter(Filter(Comp(0)));
        filters.Prepare(false, false, 1);
        ASSERT_NE(filters.GetFirstTemporary(), nullptr);
        RenderSurfaceBase* cameraDepth = filters.GetFirstTemporary()->GetDepthSurface();
        ASSERT_NE(cameraDepth, nullptr);
        filters.Run(target, false, false, false, false);
        RenderSurfaceBase* active = GetGfxDevice().GetActiveRenderDepthSurface();
        if (c.keepsCameraDepth)
            EXPECT_EQ(active, cameraDepth);
        else
            EXPECT_NE(active, cameraDepth);
        RenderTexture::SetActive(nullptr);
        GetTemporaryRenderTexturePool()->ReleaseTemporary(target);
    }
}

RenderTexture* gLeftActive = nullptr;

void LeaveAnotherTargetActive(Velto::Component*, RenderTexture*, RenderTexture*)
{
    RenderTexture::SetActive(gLeftActive);
}

// A filter that leaves another target active gets the camera's depth buffer
// back only when that target's depth matches it in size and samples.
TEST_F(ImageFiltersTest, TheCamerasDepthComesBackAfterAFilterOnlyWhereTheSamplesMatch)
{
    RenderTexture* target = GetTemporaryRenderTexturePool()->GetTemporary(64, 32, 2, 0, 0, 1, 1);
    gCameraTarget = target;
    for (const int samples : {1, 4})
    {
        SCOPED_TRACE(samples);
        gLeftActive = GetTemporaryRenderTexturePool()->GetTemporary(64, 32, 2, 0, 0, 1, samples);
        ImageFilters filters;
        filters.AddImageFilter(ImageFilterRecord{Comp(0), &LeaveAnotherTargetActive, false, false});
        filters.Prepare(false, false, 1);
        ASSERT_NE(filters.GetFirstTemporary(), nullptr);
        RenderSurfaceBase* cameraDepth = filters.GetFirstTemporary()->GetDepthSurface();
        filters.Run(target, false, false, false, false);
        RenderSurfaceBase* active = GetGfxDevice().GetActiveRenderDepthSurface();
        if (samples == 1)
            EXPECT_EQ(active, cameraDepth);
        else
            EXPECT_EQ(active, gLeftActive->GetDepthSurface());
        RenderTexture::SetActive(nullptr);
        GetTemporaryRenderTexturePool()->ReleaseTemporary(gLeftActive);
    }
    GetTemporaryRenderTexturePool()->ReleaseTemporary(target);
}

// Past two filters the chain ping-pongs: each source becomes the next
// working texture, so the third filter reads what the second wrote into the
// camera's own texture.
TEST_F(ImageFiltersTest, ThreeFinalFiltersWriteBackIntoTheSourceBeforeTheTarget)
{
    ImageFilters filters;
    for (int i = 0; i < 3; ++i)
        filters.AddImageFilter(Filter(Comp(i)));
    filters.Prepare(false, false, 1);
    RenderTexture* first = filters.GetFirstTemporary();
    ASSERT_NE(first, nullptr);
    filters.Run(gCameraTarget, false, false, false, false);
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].source, first);
    EXPECT_NE(gCalls[0].destination, first);
    EXPECT_EQ(gCalls[1].source, gCalls[0].destination);
    EXPECT_EQ(gCalls[1].destination, first) << "the old source is the next working texture";
    EXPECT_EQ(gCalls[2].source, first);
    EXPECT_EQ(gCalls[2].destination, gCameraTarget);
}

TEST_F(ImageFiltersTest, AnHDRChainTurningLDRGivesEveryTemporaryBackOnceAndNeverReadsOneGivenBack)
{
    const int hdr = device->GetDefaultHDRRenderTextureFormat();
    const int ldr = device->GetDefaultRenderTextureFormat();
    ASSERT_NE(hdr, ldr);
    for (int filtersAfterTheSwitch : {0, 1, 2, 3})
    {
        SCOPED_TRACE(filtersAfterTheSwitch);
        gCalls.clear();
        ImageFilters filters;
        filters.AddImageFilter(Filter(Comp(0), true));
        filters.AddImageFilter(Filter(Comp(1), true, true));
        for (int i = 0; i < filtersAfterTheSwitch; ++i)
            filters.AddImageFilter(Filter(Comp(2 + i), true));
        filters.AddImageFilter(Filter(Comp(9)));
        const size_t before = HandedOutTemporaries();
        ScopedLogCapture log;
        filters.Prepare(false, true, 1);
        EXPECT_EQ(filters.GetFirstTemporary()->GetColorFormat(), hdr);
        EXPECT_EQ(filters.GetSecondTemporary()->GetColorFormat(), ldr) << "an opaque filter goes LDR";
        filters.Run(gCameraTarget, false, true, false, true);
        filters.Run(gCameraTarget, false, false, false, true);

        ASSERT_EQ(gCalls.size(), size_t(3 + filtersAfterTheSwitch));
        for (size_t i = 0; i < gCalls.size(); ++i)
        {
            EXPECT_TRUE(gCalls[i].sourceHeld) << "filter " << i << " read a texture already given back";
            EXPECT_TRUE(gCalls[i].destinationHeld) << "filter " << i << " wrote a texture already given back";
        }
        EXPECT_EQ(gCalls[0].destinationFormat, hdr) << "still HDR before the switch";
        for (size_t i = 1; i < gCalls.size(); ++i)
            EXPECT_EQ(gCalls[i].destinationFormat, ldr) << "filter " << i;
        EXPECT_EQ(gCalls.back().destination, gCameraTarget);
        EXPECT_FALSE(log.Contains("Attempting to release RenderTexture")) << "given back twice";
        EXPECT_EQ(HandedOutTemporaries(), before) << "none kept";
    }
}

// A filter's callback runs inside the filter call; between and after the
// calls the chain is outside it.
TEST_F(ImageFiltersTest, OnlyTheFiltersOwnCallRunsInsideTheFilterCall)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(Comp(0)));
    filters.AddImageFilter(Filter(Comp(1)));
    EXPECT_FALSE(IsInsideImageFilterCall());
    filters.Prepare(false, false, 1);
    filters.Run(gCameraTarget, false, false, false, false);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_TRUE(gCalls[0].inside);
    EXPECT_TRUE(gCalls[1].inside);
    EXPECT_FALSE(IsInsideImageFilterCall());
}

TEST_F(ImageFiltersTest, ForcedWithoutFinalFiltersCopiesIntoTheTarget)
{
    ImageFilters filters;
    filters.Prepare(true, false, 1);
    ASSERT_NE(filters.GetFirstTemporary(), nullptr);
    device->ClearAll();
    filters.Run(gCameraTarget, true, false, false, false);
    EXPECT_EQ(device->immediate.size(), 1u) << "one copy quad";
    EXPECT_EQ(filters.GetLastTarget(), gCameraTarget);
}

TEST_F(ImageFiltersTest, BlitDrawsThePassesItIsAskedFor)
{
    Material* material = MakeMaterial(2, "_MainTex (\"t\", 2D) = \"white\" {}");
    RenderTexture* source = GetTemporaryRenderTexturePool()->GetTemporary(8, 8, 0, 0, 0, 1, 1);
    ScopedLogCapture log;
    struct Case
    {
        int pass;
        size_t quads;
    };
    for (const Case c : {Case{-1, 2}, Case{1, 1}, Case{5, 0}, Case{-2, 0}})
    {
        device->ClearAll();
        Blit(source, gCameraTarget, material, c.pass, true, -1);
        EXPECT_EQ(device->immediate.size(), c.quads) << c.pass;
    }
    EXPECT_TRUE(log.Contains("Invalid pass number (5) for Graphics.Blit. Material=Test/"));
    EXPECT_TRUE(log.Contains(", npasses=2"));
    EXPECT_EQ(GetActiveRenderTexture(), gCameraTarget);
    EXPECT_EQ(material->GetTexture(FastPropertyName::IndexForName("_MainTex")), nullptr) << "reset after the draw";

    // A full-screen quad; an upside-down source flips v.
    source->SetTexelFlip(false);
    const bool flipped = source->GetTexelSizeY() < 0;
    device->ClearAll();
    Blit(source, gCameraTarget, material, 0, true, -1);
    ASSERT_EQ(device->immediate.size(), 1u);
    const auto& quad = device->immediate[0];
    ASSERT_EQ(quad.vertices.size(), 4u);
    EXPECT_EQ(quad.type, int(kPrimitiveQuads));
    EXPECT_FLOAT_EQ(quad.vertices[2].x, 1.0f);
    EXPECT_FLOAT_EQ(quad.vertices[2].y, 1.0f);
    EXPECT_FLOAT_EQ(quad.texCoords[0][0].y, flipped ? 1.0f : 0.0f);
    ExpectFullScreenOrtho(*device);
}

// A blit without a source leaves the material's own main texture alone:
// only a texture the blit set is taken back.
TEST_F(ImageFiltersTest, ABlitWithoutSourceKeepsTheMaterialsMainTexture)
{
    Material* material = MakeMaterial(1, "_MainTex (\"t\", 2D) = \"white\" {}");
    RenderTexture* own = GetTemporaryRenderTexturePool()->GetTemporary(8, 8, 0, 0, 0, 1, 1);
    const int mainTex = FastPropertyName::IndexForName("_MainTex");
    material->SetTexture(mainTex, own);
    device->ClearAll();
    Blit(nullptr, gCameraTarget, material, 0, true, -1);
    EXPECT_EQ(device->immediate.size(), 1u);
    EXPECT_EQ(material->GetTexture(mainTex), own);
}

// A source whose vertical texel size is negative is upside down: the quad's
// v runs from 1 to 0 over its corners; an upright one runs from 0 to 1.
TEST_F(ImageFiltersTest, BlitFlipsTheQuadForAnUpsideDownSource)
{
    Material* material = MakeMaterial(1, "_MainTex (\"t\", 2D) = \"white\" {}");
    RenderTexture* source = GetTemporaryRenderTexturePool()->GetTemporary(8, 8, 0, 0, 0, 1, 1);
    TextureCaps& caps = GetTextureCaps();
    const bool glStyle = caps.usesGLStyleProjection;
    caps.usesGLStyleProjection = false;
    for (const bool upright : {true, false})
    {
        SCOPED_TRACE(upright ? "upright" : "upside down");
        source->SetTexelFlip(upright);
        ASSERT_EQ(source->GetTexelSizeY() < 0.0f, !upright);
        device->ClearAll();
        Blit(source, gCameraTarget, material, 0, true, -1);
        ASSERT_EQ(device->immediate.size(), 1u);
        const auto& quad = device->immediate[0];
        ASSERT_EQ(quad.vertices.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
        {
            const float y = quad.vertices[k].y;
            EXPECT_FLOAT_EQ(quad.texCoords[k][0].x, quad.vertices[k].x) << k;
            EXPECT_FLOAT_EQ(quad.texCoords[k][0].y, upright ? y : 1.0f - y) << k;
        }
    }
    source->SetTexelFlip(true);
    caps.usesGLStyleProjection = glStyle;
}

// Where render targets are drawn with the inverted projection, what the
// camera and each filter draw into a temporary is upright: a filter's blit
// from it must not flip the picture.
TEST_F(ImageFiltersTest, TheChainsTemporariesAreUprightWhereTargetsAreDrawnWithTheInvertedProjection)
{
    TextureCaps& caps = GetTextureCaps();
    const bool glStyle = caps.usesGLStyleProjection;
    caps.usesGLStyleProjection = false;
    static std::vector<bool> upright;
    upright.clear();
    const auto record = [](Velto::Component*, RenderTexture* source, RenderTexture*) {
        upright.push_back(source != nullptr && source->GetTexelSizeY() > 0.0f);
    };
    ImageFilters filters;
    for (int i = 0; i < 3; ++i)
        filters.AddImageFilter(ImageFilterRecord{Comp(i), record, false, false});
    filters.Prepare(false, false, 1);
    filters.Run(gCameraTarget, false, false, false, false);
    EXPECT_EQ(upright, (std::vector<bool>{true, true, true})) << "the camera's picture, then each filter's";
    caps.usesGLStyleProjection = glStyle;
}

// Only a source of usage mode 6 has its coordinates scaled to the part of
// its (power-of-two) texture its data fills: 48 x 20 in 64 x 32.
TEST_F(ImageFiltersTest, BlitScalesTheCoordinatesOfAUsageSixSourceToItsData)
{
    Material* material = MakeMaterial(1, "_MainTex (\"t\", 2D) = \"white\" {}");
    TextureCaps& caps = GetTextureCaps();
    const TextureCaps saved = caps;
    caps.npotSupport = 0;
    caps.usesGLStyleProjection = false;
    Texture2D* source = NewObject<Texture2D>();
    source->Reset();
    source->InitTexture(48, 20, 4, 0, 1, 1);
    ASSERT_EQ(source->GetGLWidth(), 64);
    ASSERT_EQ(source->GetGLHeight(), 32);
    struct Case
    {
        int usage;
        float u, v; // at the far corner
    };
    for (const Case c : {Case{6, 0.75f, 0.625f}, Case{0, 1.0f, 1.0f}, Case{5, 1.0f, 1.0f}})
    {
        source->SetUsageMode(c.usage);
        device->ClearAll();
        Blit(source, gCameraTarget, material, 0, true, -1);
        ASSERT_EQ(device->immediate.size(), 1u) << c.usage;
        const auto& quad = device->immediate[0];
        ASSERT_EQ(quad.vertices.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(quad.texCoords[k][0].x, quad.vertices[k].x * c.u) << c.usage << " corner " << k;
            EXPECT_FLOAT_EQ(quad.texCoords[k][0].y, quad.vertices[k].y * c.v) << c.usage << " corner " << k;
        }
    }
    caps = saved;
    DestroySingleObject(source);
}

// Without a source the copy comes from the screen: the current camera's
// pixel rectangle, rounded (a quarter of 64 x 32 from (16, 16) here, and
// 6.4, 3.2 rounding down).
TEST_F(ImageFiltersTest, BlitCopyWithoutSourceGrabsTheCurrentCamerasPixelRectangle)
{
    Velto::GameObject& holder = objects_test::NewGameObject("Grab Camera");
    Camera& camera = objects_test::AddTestComponent<Camera>(holder);
    camera.Reset();
    camera.SetTargetTexture(gCameraTarget->GetInstanceID());
    GetCameraManager().SetCurrentCamera(&camera);
    struct Case
    {
        Rectf viewport;
        const char* grab;
    };
    for (const Case& c : {Case{Rectf(0.25f, 0.5f, 0.5f, 0.5f), "16 16 32 16"},
                          Case{Rectf(0.1f, 0.1f, 0.75f, 0.5f), "6 3 48 16"}})
    {
        camera.SetNormalizedViewportRect(c.viewport);
        device->ClearAll();
        BlitCopy(nullptr, gCameraTarget);
        EXPECT_EQ(device->Count("GrabIntoRenderTexture"), 1u) << c.grab;
        EXPECT_NE(device->LastArgs("GrabIntoRenderTexture").find(c.grab), std::string::npos)
            << device->LastArgs("GrabIntoRenderTexture") << " for " << c.grab;
    }
    objects_test::DestroyNow(&holder);
    EXPECT_EQ(GetCameraManager().GetCurrentCamera(), nullptr);
}

TEST_F(ImageFiltersTest, BlitCopyWithoutSourceGrabsTheScreenAndWithoutShaderRefuses)
{
    ASSERT_EQ(GetCameraManager().GetCurrentCamera(), nullptr);
    device->ClearAll();
    BlitCopy(nullptr, gCameraTarget);
    EXPECT_EQ(device->Count("GrabIntoRenderTexture"), 1u);
    EXPECT_NE(device->LastArgs("GrabIntoRenderTexture").find("0 0 64 32"), std::string::npos)
        << device->LastArgs("GrabIntoRenderTexture");

    // Without the shader.
    ForgetImageFilterMaterials();
    Object* saved = GetGlobalManagerPointer(kScriptMapperSlot);
    ScriptMapper* empty = NewObject<ScriptMapper>();
    empty->Reset();
    SetManagerSlot(kScriptMapperSlot, empty);
    {
        ScopedLogCapture log;
        device->ClearAll();
        BlitCopy(gCameraTarget, nullptr);
        EXPECT_TRUE(log.Contains("Unable to use Blit. Shader is not yet initialized!"));
        EXPECT_TRUE(device->immediate.empty());
    }
    SetManagerSlot(kScriptMapperSlot, saved);
    DestroySingleObject(empty);
    device->ClearAll();
    BlitCopy(gCameraTarget, nullptr);
    EXPECT_EQ(device->immediate.size(), 1u) << "found again once the shader is there";
}

// A grab keeps the screen's rows as they lie: where render targets are drawn
// with the inverted projection the grabbed picture is the other way up, so a
// blit from it turns it, and the device's texel-for-texel copy, which turns
// nothing, takes only an upright source.
TEST_F(ImageFiltersTest, AGrabbedPictureIsMarkedTheWayUpItLiesAndOnlyAnUprightOneIsCopiedTexelForTexel)
{
    TextureCaps& caps = GetTextureCaps();
    const bool glStyle = caps.usesGLStyleProjection;
    RenderTexture* grabbed = GetTemporaryRenderTexturePool()->GetTemporary(64, 32, 0, 0, 0, 1, 1);
    for (const bool inverted : {false, true})
    {
        SCOPED_TRACE(inverted ? "targets drawn inverted" : "GL-style targets");
        caps.usesGLStyleProjection = !inverted;
        grabbed->SetTexelFlip(true);
        BlitCopy(nullptr, grabbed);
        EXPECT_EQ(grabbed->GetTexelSizeY() < 0.0f, inverted);
        device->ClearAll();
        EXPECT_EQ(CopyTexels(grabbed, gCameraTarget), !inverted);
        EXPECT_EQ(device->copies, inverted ? 0 : 1);
    }
    // An upright source is copied where targets are drawn inverted too.
    grabbed->SetTexelFlip(true);
    device->ClearAll();
    EXPECT_TRUE(CopyTexels(grabbed, gCameraTarget));
    EXPECT_EQ(device->copies, 1);
    caps.usesGLStyleProjection = glStyle;
    GetTemporaryRenderTexturePool()->ReleaseTemporary(grabbed);
}

TEST_F(ImageFiltersTest, MultiTapOffsetsEveryTapInSourceTexels)
{
    Material* material = MakeMaterial(1, "_MainTex (\"t\", 2D) = \"white\" {}");
    RenderTexture* source = GetTemporaryRenderTexturePool()->GetTemporary(8, 4, 0, 0, 0, 1, 1);
    source->SetTexelFlip(true);
    const Vector2f offsets[2] = {Vector2f(1, 0), Vector2f(0, 2)};
    device->ClearAll();
    BlitMultiTap(source, gCameraTarget, material, 2, offsets, -1);
    ASSERT_EQ(device->immediate.size(), 1u);
    const auto& quad = device->immediate[0];
    ASSERT_EQ(quad.vertices.size(), 4u);
    // Corner (0, 0): tap 0 one texel right, tap 1 two texels up.
    EXPECT_FLOAT_EQ(quad.texCoords[0][0].x, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(quad.texCoords[0][1].y, 2.0f / 4.0f);
    const ColorRGBA blur = material->GetColor(FastPropertyName::IndexForName("_BlurOffsets"));
    EXPECT_FLOAT_EQ(blur.r, 1.0f);
    EXPECT_FLOAT_EQ(blur.a, 0.0f);
    for (const Vector3f& corner : quad.vertices)
        EXPECT_FLOAT_EQ(corner.z, 0.1f) << "the quad lies at depth 0.1";
    ExpectFullScreenOrtho(*device);
}

// Without a source the taps have no texel size and nothing is flipped:
// every tap samples the corner itself and the offsets say "upright".
TEST_F(ImageFiltersTest, MultiTapWithoutSourceSamplesTheCornersUnflipped)
{
    Material* material = MakeMaterial(1, "_MainTex (\"t\", 2D) = \"white\" {}");
    const Vector2f offsets[2] = {Vector2f(1, 0), Vector2f(0, 2)};
    device->ClearAll();
    BlitMultiTap(nullptr, gCameraTarget, material, 2, offsets, -1);
    ASSERT_EQ(device->immediate.size(), 1u);
    const auto& quad = device->immediate[0];
    ASSERT_EQ(quad.vertices.size(), 4u);
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (size_t k = 0; k < 4; ++k)
        for (size_t tap = 0; tap < 2; ++tap)
        {
            EXPECT_FLOAT_EQ(quad.texCoords[k][tap].x, corners[k][0]) << k << " tap " << tap;
            EXPECT_FLOAT_EQ(quad.texCoords[k][tap].y, corners[k][1]) << k << " tap " << tap;
        }
    const ColorRGBA blur = material->GetColor(FastPropertyName::IndexForName("_BlurOffsets"));
    EXPECT_FLOAT_EQ(blur.a, 0.0f);
}

// The whole multi-tap quad for an upright and an upside-down source: each
// tap's offset in source texels (y negated when flipped), the corner's v
// flipped with the source, the flip in _BlurOffsets' alpha, and the main
// texture the blit set taken back after the draw.
TEST_F(ImageFiltersTest, MultiTapFlipsWithTheSourceAndGivesBackItsMainTexture)
{
    Material* material = MakeMaterial(1, "_MainTex (\"t\", 2D) = \"white\" {}");
    RenderTexture* source = GetTemporaryRenderTexturePool()->GetTemporary(8, 4, 0, 0, 0, 1, 1);
    const int mainTex = FastPropertyName::IndexForName("_MainTex");
    TextureCaps& caps = GetTextureCaps();
    const bool glStyle = caps.usesGLStyleProjection;
    caps.usesGLStyleProjection = false;
    const Vector2f offsets[2] = {Vector2f(1, -1), Vector2f(-2, 2)};
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const bool upright : {true, false})
    {
        SCOPED_TRACE(upright ? "upright" : "upside down");
        source->SetTexelFlip(upright);
        ASSERT_EQ(source->GetTexelSizeY() < 0.0f, !upright);
        device->ClearAll();
        BlitMultiTap(source, gCameraTarget, material, 2, offsets, -1);
        ASSERT_EQ(device->immediate.size(), 1u);
        const auto& quad = device->immediate[0];
        ASSERT_EQ(quad.vertices.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(quad.vertices[k].x, corners[k][0]) << k;
            EXPECT_FLOAT_EQ(quad.vertices[k].y, corners[k][1]) << k;
            const float v = upright ? corners[k][1] : 1.0f - corners[k][1];
            for (size_t tap = 0; tap < 2; ++tap)
            {
                const float dy = (upright ? offsets[tap].y : -offsets[tap].y) / 4.0f;
                EXPECT_FLOAT_EQ(quad.texCoords[k][tap].x, corners[k][0] + offsets[tap].x / 8.0f) << k << " tap " << tap;
                EXPECT_FLOAT_EQ(quad.texCoords[k][tap].y, v + dy) << k << " tap " << tap;
            }
        }
        const ColorRGBA blur = material->GetColor(FastPropertyName::IndexForName("_BlurOffsets"));
        EXPECT_FLOAT_EQ(blur.r, 1.0f);
        EXPECT_FLOAT_EQ(blur.g, -1.0f);
        EXPECT_FLOAT_EQ(blur.b, 0.0f);
        EXPECT_FLOAT_EQ(blur.a, upright ? 0.0f : 1.0f);
        EXPECT_EQ(material->GetTexture(mainTex), nullptr) << "the source is taken back after the draw";
        EXPECT_EQ(GetActiveRenderTexture(), gCameraTarget);
    }
    // Without a source the material's own main texture stays.
    material->SetTexture(mainTex, source);
    device->ClearAll();
    BlitMultiTap(nullptr, gCameraTarget, material, 2, offsets, -1);
    EXPECT_EQ(device->immediate.size(), 1u);
    EXPECT_EQ(material->GetTexture(mainTex), source);
    source->SetTexelFlip(true);
    caps.usesGLStyleProjection = glStyle;
}

// Without render textures a chain with filters takes nothing and says so
// once, however many cameras or frames ask.
TEST_F(ImageFiltersTest, WithoutRenderTexturesFiltersAreSkippedWithOneError)
{
    ForgetImageFilterMaterials();
    const bool had = GetGfxCaps().hasRenderTextures;
    GetGfxCaps().hasRenderTextures = false;
    ImageFilters a, b;
    a.AddImageFilter(Filter(Comp(0)));
    b.AddImageFilter(Filter(Comp(1)));
    const size_t before = HandedOutTemporaries();
    {
        ScopedLogCapture log;
        a.Prepare(false, false, 1);
        a.Prepare(false, false, 1);
        b.Prepare(true, false, 1);
        EXPECT_EQ(log.Count("can't use image filters"), 1u);
    }
    EXPECT_EQ(a.GetFirstTemporary(), nullptr);
    EXPECT_EQ(b.GetFirstTemporary(), nullptr);
    EXPECT_EQ(HandedOutTemporaries(), before);
    GetGfxCaps().hasRenderTextures = had;
    ForgetImageFilterMaterials();
}

// Without a device there is no format to make a temporary in: none is made.
TEST_F(ImageFiltersTest, WithoutADeviceNoTemporaryIsMade)
{
    const size_t before = HandedOutTemporaries();
    SetGfxDevice(nullptr);
    RenderTexture* t = GetImageEffectTemporary(false, false, 1, false, false);
    SetGfxDevice(device);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(HandedOutTemporaries(), before);
}

// A temporary the pool cannot make (no camera to size it, an anti-aliasing
// it does not know) is none, and nothing is handed out.
TEST_F(ImageFiltersTest, ATemporaryThePoolCannotMakeIsNone)
{
    const size_t before = HandedOutTemporaries();
    const RenderTextureCameraSize* cameraSize = Service<const RenderTextureCameraSize>::Get();
    Service<const RenderTextureCameraSize>::Set(nullptr);
    EXPECT_EQ(GetImageEffectTemporary(false, false, 1, false, false), nullptr) << "no camera";
    EXPECT_EQ(GetImageEffectTemporary(true, true, 1, true, true), nullptr) << "no camera, half size";
    Service<const RenderTextureCameraSize>::Set(cameraSize);
    EXPECT_EQ(GetImageEffectTemporary(false, false, 3, false, false), nullptr) << "anti-aliasing 3";
    EXPECT_EQ(HandedOutTemporaries(), before);
}
