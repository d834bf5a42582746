// Lens flares: the texture layouts, per-camera fading with occlusion, handle
// reuse, the flare layer and the quads drawn.
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "Runtime/camera/effects/Flares.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/textures/Texture2D.h"
#include "core/base/Service.h"
#include "tests/camera/effects/EffectsTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/LinearColorSpace.h"

#include <cmath>
#include <cstring>

using namespace effects_test;

namespace
{
FlareAssetView gAsset;
bool gOccluded = false;

class FlaresTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        if (GetScriptMapper()->FindShader("Hidden/Internal-Flare") == nullptr)
            RegisterShader("Hidden/Internal-Flare", 1);
        go = &objects_test::NewGameObject("Flare Camera");
        camera = &objects_test::AddTestComponent<Camera>(*go);
        camera->Reset();
        // A 64 x 32 target gives the camera its pixel rectangle.
        m_SavedSizeHook = Service<const CameraTargetTextureSize>::Get();
        static const CameraTargetTextureSize kSize{[](InstanceID, int& w, int& h)
                                                   {
                                                       w = 64;
                                                       h = 32;
                                                       return true;
                                                   }};
        Service<const CameraTargetTextureSize>::Set(&kSize);
        camera->SetTargetTexture(4242);
        // The engine's fog with the test's asset and occlusion.
        static FlareHooks hooks;
        m_EngineHooks = Service<const FlareHooks>::Get();
        hooks = m_EngineHooks != nullptr ? *m_EngineHooks : FlareHooks();
        hooks.resolveAsset = [](InstanceID id) -> FlareAssetView* { return id == 77 ? &gAsset : nullptr; };
        hooks.raycastHits = [](const Vector3f&, const Vector3f&, float, int32_t) { return gOccluded; };
        Service<const FlareHooks>::Set(&hooks);
        gOccluded = false;
        gAsset = FlareAssetView();
    }
    void TearDown() override
    {
        Service<const FlareHooks>::Set(m_EngineHooks);
        Service<const CameraTargetTextureSize>::Set(m_SavedSizeHook);
        objects_test::DestroyNow(go);
        DestroyFlareManager();
        EffectsTest::TearDown();
    }
    int OnScreenFlare(FlareManager& m, float fadeSpeed)
    {
        const int h = m.AddFlare();
        m.UpdateFlare(h, 77, Vector3f(0, 0, 10), false, ColorRGBA(1, 1, 1, 1), 1, 1 << 2, 1.0f, fadeSpeed);
        return h;
    }
    Velto::GameObject* go = nullptr;
    Camera* camera = nullptr;
    ShaderPassContext context;
    const CameraTargetTextureSize* m_SavedSizeHook = nullptr;
    const FlareHooks* m_EngineHooks = nullptr;
};
} // namespace

TEST(FlareLayout, TextureRectanglesFollowTheLayoutTable)
{
    struct Case
    {
        int layout, image;
        float u0, u1, y0, y1;
    };
    const float h = 0.01f;
    const Case cases[] = {
        {0, 0, h, 1 - h, h, 0.5f - h},
        {0, 1, h, 0.5f - h, 0.5f + h, 0.75f - h},
        {0, 2, 0.5f + h, 1 - h, 0.5f + h, 0.75f - h},
        {0, 3, h, 0.5f - h, 0.75f + h, 1 - h},
        {1, 0, 0, 1 - h, 0, 0.5f - h},
        {1, 2, 0, 0.5f - h, 0.75f, 1 - h},
        {1, 3, 0.5f + h, 0.75f - h, 0.5f + h, 0.625f - h},
        {1, 1, 0, 0.5f - h, 0.5f, 0.75f - h},
        {1, 5, 0.5f + h, 0.75f - h, 0.625f + h, 0.75f - h},
        {1, 6, 0.75f + h, 1 - h, 0.625f + h, 0.75f - h},
        {1, 8, 0.75f + h, 1 - h, 0.75f + h, 0.875f - h},
        {3, 1, 0.5f + h, 1 - h, h, 0.5f - h}, // column 1, row 0 of a 2 x 2 grid
        {4, 4, 1 / 3.0f + h, 2 / 3.0f - h, 1 / 3.0f + h, 2 / 3.0f - h}, // the centre of a 3 x 3 grid
        {2, 0, h, 1 - h, h, 1 - h},
    };
    for (const Case& c : cases)
    {
        float r[4];
        GetFlareTextureRect(c.layout, c.image, h, h, r);
        EXPECT_NEAR(r[0], c.u0, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(r[1], c.u1, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(r[2], c.y0, 1e-6f) << c.layout << "/" << c.image;
        EXPECT_NEAR(r[3], c.y1, 1e-6f) << c.layout << "/" << c.image;
    }
    EXPECT_EQ(FlareIntensityToGamma(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(FlareIntensityToGamma(0.002f), 12.92f * 0.002f);
    EXPECT_NEAR(FlareIntensityToGamma(0.5f), 0.7353f, 1e-3f);
    EXPECT_FLOAT_EQ(FlareIntensityToGamma(4.0f), std::pow(4.0f, 0.45454547f));
    EXPECT_EQ(FlareIntensityToGamma(1.0f), 1.0f) << "from 1 the power alone";
}

TEST_F(FlaresTest, FlaresFadeInOnScreenAndOutAtHalfSpeed)
{
    FlareManager m;
    m.AddFlareCamera(*camera);
    const int h = OnScreenFlare(m, 0.25f);
    m.UpdateFlareVisibility(*camera);
    m.UpdateFlareVisibility(*camera);
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.5f);
    gOccluded = true;
    m.UpdateFlareVisibility(*camera);
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.375f) << "hidden: out at half the speed";
    gOccluded = false;
    m.UpdateFlare(h, 77, Vector3f(0, 0, -10), false, ColorRGBA(1, 1, 1, 1), 1, 0, 1.0f, 0.25f); // behind
    m.UpdateFlareVisibility(*camera);
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.25f);
    m.UpdateFlare(h, 77, Vector3f(0, 0, 5000), false, ColorRGBA(1, 1, 1, 1), 1, 0, 1.0f, 0.25f); // past far
    m.UpdateFlareVisibility(*camera);
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.125f);
    for (int i = 0; i < 10; ++i)
        m.UpdateFlareVisibility(*camera);
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.0f);
}

// Only flares in use fade: a deleted one halfway in stays where it was.
TEST_F(FlaresTest, ADeletedFlareFadesNoFurther)
{
    FlareManager m;
    m.AddFlareCamera(*camera);
    const int h = OnScreenFlare(m, 0.25f);
    m.UpdateFlareVisibility(*camera);
    m.UpdateFlareVisibility(*camera);
    ASSERT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.5f);
    m.DeleteFlare(h);
    m.UpdateFlareVisibility(*camera);
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.5f);
}

TEST_F(FlaresTest, ADeletedHandleIsReusedWithNoVisibility)
{
    FlareManager m;
    m.AddFlareCamera(*camera);
    const int a = OnScreenFlare(m, 1.0f);
    const int b = OnScreenFlare(m, 1.0f);
    m.UpdateFlareVisibility(*camera);
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, a), 1.0f);
    m.DeleteFlare(a);
    EXPECT_EQ(m.AddFlare(), a);
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, a), 0.0f);
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, b), 1.0f);
}

TEST_F(FlaresTest, OnlyCamerasWithAnEnabledFlareLayerDrawAndTheyStartHidden)
{
    FlareManager& m = GetFlareManager();
    const int h = OnScreenFlare(m, 1.0f);
    Texture2D* texture = NewObject<Texture2D>();
    texture->Reset();
    texture->InitTexture(16, 16, 4, 0, 1, 1);
    gAsset.texture = texture->GetInstanceID();
    gAsset.elements.resize(2);
    gAsset.elements[0].size = 10.0f;
    gAsset.elements[1].rotate = true;
    gAsset.elements[1].position = 1.0f;

    device->ClearAll();
    m.RenderFlares(*camera, context);
    EXPECT_TRUE(device->GetRecordingVBO()->drawn.empty()) << "no flare layer";

    FlareLayer& layer = objects_test::AddTestComponent<FlareLayer>(*go);
    layer.RegisterWithManagers();
    ASSERT_TRUE(m.HasCamera(*camera));
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.0f);
    m.RenderFlares(*camera, context);
    const auto& drawn = device->GetRecordingVBO()->drawn;
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].vertexCount, 8u) << "four vertices per element";
    EXPECT_EQ(drawn[0].topology, int(kPrimitiveQuads));
    std::vector<EffectVertex> v(8);
    std::memcpy(v.data(), drawn[0].vertices.data(), sizeof(EffectVertex) * 8);
    // Element 0 at the light: half size = 10 * z * 0.01 = -1 at z = -10.
    EXPECT_FLOAT_EQ(v[0].x, 1.0f);
    EXPECT_FLOAT_EQ(v[2].x, -1.0f);
    EXPECT_FLOAT_EQ(v[0].z, -10.0f);
    EXPECT_FLOAT_EQ(v[0].u, 1.0f - 1.0f / 32.0f) << "u1 of image 0";
    EXPECT_EQ(Color32::FromWord(v[0].color).r, 255) << "visibility 1 x brightness 1";

    layer.UnregisterFromManagers();
    EXPECT_FALSE(m.HasCamera(*camera));
    device->ClearAll();
    m.RenderFlares(*camera, context);
    EXPECT_TRUE(device->GetRecordingVBO()->drawn.empty());
}

namespace
{
float gFog = 0.0f;
float gFogZ = 0.0f;

// One flare at view (2, 1, -10) with brightness 0.5 and light colour
// (1, 0.5, 0.25), drawn once at full visibility; its vertices.
class FlareElementsTest : public FlaresTest
{
protected:
    // The test's fog (gFog) unless engineFog: then the engine's own.
    std::vector<EffectVertex> DrawOnce(const Vector3f& position = Vector3f(2, 1, 10), bool engineFog = false)
    {
        static FlareHooks hooks;
        hooks = *Service<const FlareHooks>::Get();
        if (!engineFog)
            hooks.fogFactor = [](float z)
            {
                gFogZ = z;
                return gFog;
            };
        Service<const FlareHooks>::Set(&hooks);
        FlareManager& m = GetFlareManager();
        m.AddFlareCamera(*camera);
        const int h = m.AddFlare();
        m.UpdateFlare(h, 77, position, false, ColorRGBA(1, 0.5f, 0.25f, 1), 1, 0, 0.5f, 1000.0f);
        texture = NewObject<Texture2D>();
        texture->Reset();
        texture->InitTexture(16, 16, 4, 0, 1, 1);
        gAsset.texture = texture->GetInstanceID();
        device->ClearAll();
        m.RenderFlares(*camera, context);
        const auto& drawn = device->GetRecordingVBO()->drawn;
        if (drawn.empty())
            return {};
        std::vector<EffectVertex> v(drawn.back().vertexCount);
        std::memcpy(v.data(), drawn.back().vertices.data(), sizeof(EffectVertex) * v.size());
        return v;
    }
    static FlareElement Element(float position, float size, ColorRGBA color, bool useLight, bool fade, bool zoom,
                                bool rotate)
    {
        FlareElement e;
        e.position = position;
        e.size = size;
        e.color = color;
        e.useLightColor = useLight;
        e.fade = fade;
        e.zoom = zoom;
        e.rotate = rotate;
        return e;
    }
    Texture2D* texture = nullptr;
};

void ExpectRGB(const EffectVertex& v, int r, int g, int b, const char* what)
{
    const Color32 c = Color32::FromWord(v.color);
    EXPECT_NEAR(c.r, r, 1) << what;
    EXPECT_NEAR(c.g, g, 1) << what;
    EXPECT_NEAR(c.b, b, 1) << what;
}
} // namespace

// Intensity 0.5 encodes to g = 0.7353: the light's colour is used as is
// unless the element fades; an element of its own colour always takes g.
TEST_F(FlareElementsTest, ElementColoursFollowTheLightTheFadeAndTheEncodedIntensity)
{
    gFog = 0.0f;
    gAsset.elements = {Element(0, 10, ColorRGBA(1, 1, 1, 1), true, false, false, false),
                       Element(0, 10, ColorRGBA(1, 1, 1, 1), true, true, false, false),
                       Element(0, 10, ColorRGBA(0.4f, 0.8f, 1, 1), false, false, false, false)};
    const std::vector<EffectVertex> v = DrawOnce();
    ASSERT_EQ(v.size(), 12u);
    ExpectRGB(v[0], 255, 128, 64, "light colour");
    ExpectRGB(v[4], 187, 94, 47, "light colour, faded");
    ExpectRGB(v[8], 75, 150, 187, "own colour x g");
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(v[i].color, v[i - i % 4].color) << "one colour per quad";
}

// Corners of an element halfway along the flare line that zooms with the
// intensity, and of a rotated one turned towards the screen centre.
TEST_F(FlareElementsTest, ZoomedAndRotatedElementsPlaceTheirCornersByTheRule)
{
    gFog = 0.0f;
    gAsset.elements = {Element(0.5f, 10, ColorRGBA(1, 1, 1, 1), false, false, true, false),
                       Element(0, 10, ColorRGBA(1, 1, 1, 1), false, false, false, true)};
    const std::vector<EffectVertex> v = DrawOnce();
    ASSERT_EQ(v.size(), 8u);
    // Zoomed: centre (1, 0.5), s = 10 * -10 * 0.01 * 0.5 = -0.5.
    const float zoomed[4][2] = {{1.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.0f}, {1.5f, 0.0f}};
    // Rotated: centre (2, 1), s = -1, d = (2, 1) / sqrt 5, a = 1.4 s d.x, b = 1.4 s d.y.
    const float a = -1.4f * 2.0f / std::sqrt(5.0f), b = -1.4f / std::sqrt(5.0f);
    const float rotated[4][2] = {{2 - a, 1 - b}, {2 + b, 1 - a}, {2 + a, 1 + b}, {2 - b, 1 + a}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(v[size_t(i)].x, zoomed[i][0], 1e-5f) << "zoomed " << i;
        EXPECT_NEAR(v[size_t(i)].y, zoomed[i][1], 1e-5f) << "zoomed " << i;
        EXPECT_NEAR(v[size_t(4 + i)].x, rotated[i][0], 1e-5f) << "rotated " << i;
        EXPECT_NEAR(v[size_t(4 + i)].y, rotated[i][1], 1e-5f) << "rotated " << i;
        EXPECT_FLOAT_EQ(v[size_t(4 + i)].z, -10.0f) << i;
    }
}

// A flare within sqrt(1e-5) of the screen centre (here exactly at it, left
// of the centre) turns its rotated elements along +x instead of towards
// the centre; one just beyond turns them towards the centre.
TEST_F(FlareElementsTest, RotatedElementsOfAFlareAtTheCentreTurnAlongX)
{
    gFog = 0.0f;
    gAsset.elements = {Element(0, 10, ColorRGBA(1, 1, 1, 1), false, false, false, true)};
    const float atLimit = std::sqrt(1e-5f);
    ASSERT_EQ(atLimit * atLimit, 1e-5f);
    struct Case
    {
        float x, dx;
    };
    for (const Case c : {Case{-atLimit, 1.0f}, Case{-2.0f * atLimit, -1.0f}})
    {
        const std::vector<EffectVertex> v = DrawOnce(Vector3f(c.x, 0, 10));
        ASSERT_EQ(v.size(), 4u);
        // s = -1 at z -10: the first corner is cx - 1.4 s d.x.
        EXPECT_NEAR(v[0].x, c.x + 1.4f * c.dx, 1e-4f) << c.x;
        EXPECT_NEAR(v[0].y, 0.0f, 1e-4f) << c.x;
        DestroyFlareManager();
    }
}

// A fogged asset loses intensity by the fog factor at the flare's depth; an
// asset that ignores fog keeps it.
TEST_F(FlareElementsTest, FogDimsOnlyAssetsThatUseIt)
{
    struct Case
    {
        bool useFog;
        float zoomedHalfSize; // of intensity 0.5, fog 0.5
    };
    for (const Case c : {Case{true, 0.25f}, Case{false, 0.5f}})
    {
        gFog = 0.5f;
        gFogZ = 0.0f;
        gAsset.useFog = c.useFog;
        gAsset.elements = {Element(0, 10, ColorRGBA(1, 1, 1, 1), false, false, true, false)};
        const std::vector<EffectVertex> v = DrawOnce();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_NEAR(v[1].x, 2.0f - c.zoomedHalfSize, 1e-5f) << c.useFog;
        if (c.useFog)
        {
            EXPECT_FLOAT_EQ(gFogZ, -10.0f) << "the fog factor at the view-space depth";
        }
        DestroyFlareManager();
    }
}

// The engine's fog follows the render settings' one curve whatever the fog
// mode, 1 - exp(-(density x distance)^2), and is none with fog off or
// without render settings: a zoomed element of intensity 0.5 at depth 10
// and density 0.05 keeps 0.5 exp(-0.25) of it.
TEST_F(FlareElementsTest, TheEnginesFogIsTheRenderSettingsCurveInEveryMode)
{
    struct Case
    {
        const char* what;
        bool settings, fog;
        int mode;
        float intensity;
    };
    const float fogged = 0.5f * std::exp(-0.25f);
    const Case cases[] = {
        {"linear", true, true, kFogLinear, fogged},  {"exponential", true, true, kFogExp, fogged},
        {"exp2", true, true, kFogExp2, fogged},      {"fog off", true, false, kFogExp2, 0.5f},
        {"no render settings", false, true, 0, 0.5f},
    };
    ASSERT_NE(Service<const FlareHooks>::Get()->fogFactor, nullptr);
    for (const Case& c : cases)
    {
        RenderSettings* settings = nullptr;
        if (c.settings)
        {
            settings = NewObject<RenderSettings>();
            settings->Reset();
            settings->SetFogMode(c.mode);
            settings->SetFogDensity(0.05f);
            settings->SetLinearFog(0.0f, 100.0f);
            settings->SetFogEnabled(c.fog);
            SetManagerSlot(kRenderSettingsSlot, settings);
        }
        gAsset.useFog = true;
        gAsset.elements = {Element(0, 10, ColorRGBA(1, 1, 1, 1), false, false, true, false)};
        const std::vector<EffectVertex> v = DrawOnce(Vector3f(2, 1, 10), true);
        SetManagerSlot(kRenderSettingsSlot, nullptr);
        if (settings != nullptr)
            DestroySingleObject(settings);
        DestroyFlareManager();
        ASSERT_EQ(v.size(), 4u) << c.what;
        EXPECT_NEAR(v[1].x, 2.0f - c.intensity, 1e-5f) << c.what;
    }
}

// An element samples its image of the layout half a texel in from each
// edge: image 0 of layout 0 on a 16 x 16 texture is u 1/32 .. 31/32 and
// y 1/32 .. 0.5 - 1/32, with v = 1 - y.
TEST_F(FlareElementsTest, AnElementSamplesItsImageHalfATexelInFromEachEdge)
{
    gFog = 0.0f;
    gAsset.textureLayout = 0;
    gAsset.elements = {Element(0, 10, ColorRGBA(1, 1, 1, 1), false, false, false, false)};
    const std::vector<EffectVertex> v = DrawOnce();
    ASSERT_EQ(v.size(), 4u);
    const float h = 1.0f / 32.0f;
    const float uv[4][2] = {{1 - h, 1 - h}, {h, 1 - h}, {h, 0.5f + h}, {1 - h, 0.5f + h}};
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(v[k].u, uv[k][0]) << k;
        EXPECT_FLOAT_EQ(v[k].v, uv[k][1]) << k;
    }
}

// In linear space each packed byte is converted back to linear.
TEST_F(FlareElementsTest, InLinearSpaceTheColourBytesAreConvertedToLinear)
{
    velto::test::ProvideLinearColorSpace();
    struct Restore
    {
        ~Restore() { velto::test::ClearColorSpaceSlots(); }
    } restore;
    gFog = 0.0f;
    gAsset.elements = {Element(0, 10, ColorRGBA(1, 1, 1, 1), true, false, false, false)};
    const std::vector<EffectVertex> v = DrawOnce();
    ASSERT_EQ(v.size(), 4u);
    ExpectRGB(v[0], 255, 55, 13, "(255, 128, 64) to linear");
}

namespace
{
struct OcclusionRay
{
    Vector3f origin, direction;
    float length;
    int32_t mask;
};
std::vector<OcclusionRay> gRays;
} // namespace

// The occlusion ray runs from the camera: to a positional light over its
// distance, for a directional one against its direction over 10000, both
// against every layer but the ignored ones; a light off screen casts none.
TEST_F(FlaresTest, TheOcclusionRayRunsFromTheCameraTowardsTheLight)
{
    static FlareHooks hooks;
    hooks = *Service<const FlareHooks>::Get();
    hooks.raycastHits = [](const Vector3f& origin, const Vector3f& direction, float length, int32_t mask)
    {
        gRays.push_back(OcclusionRay{origin, direction, length, mask});
        return false;
    };
    Service<const FlareHooks>::Set(&hooks);
    struct Case
    {
        const char* what;
        Vector3f position;
        bool directional;
        size_t rays;
        Vector3f direction;
        float length;
    };
    const Case cases[] = {
        {"positional", Vector3f(1.2f, 1, 1.6f), false, 1, Vector3f(0.6f, 0, 0.8f), 2.0f},
        {"directional", Vector3f(0, 0, 2), true, 1, Vector3f(0, 0, -1), 10000.0f},
        {"directional, behind", Vector3f(0, 0, -2), true, 0, Vector3f(), 0.0f},
        {"positional, off to the side", Vector3f(40, 1, 4), false, 0, Vector3f(), 0.0f},
    };
    // The camera stands at (0, 1, 0): the ray starts there, not at the origin.
    objects_test::TransformOf(*go).SetPosition(Vector3f(0, 1, 0));
    for (const Case& c : cases)
    {
        FlareManager m;
        m.AddFlareCamera(*camera);
        const int h = m.AddFlare();
        m.UpdateFlare(h, 77, c.position, c.directional, ColorRGBA(1, 1, 1, 1), 1, 1 << 2, 1.0f, 1.0f);
        gRays.clear();
        m.UpdateFlareVisibility(*camera);
        ASSERT_EQ(gRays.size(), c.rays) << c.what;
        EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), c.rays == 1 ? 1.0f : 0.0f) << c.what;
        if (c.rays == 0)
            continue;
        EXPECT_TRUE(CompareApproximately(gRays[0].origin, camera->GetPosition())) << c.what;
        EXPECT_TRUE(CompareApproximately(gRays[0].direction, c.direction)) << c.what;
        EXPECT_FLOAT_EQ(gRays[0].length, c.length) << c.what;
        EXPECT_EQ(gRays[0].mask, ~(1 << 2)) << c.what;
    }
}

TEST_F(FlaresTest, ARemovedCameraKeepsNoVisibility)
{
    FlareManager m;
    m.AddFlareCamera(*camera);
    const int h = OnScreenFlare(m, 1.0f);
    m.UpdateFlareVisibility(*camera);
    ASSERT_FLOAT_EQ(m.GetVisibility(*camera, h), 1.0f);
    m.RemoveFlareCamera(*camera);
    EXPECT_FALSE(m.HasCamera(*camera));
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.0f);
    m.AddFlareCamera(*camera);
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.0f) << "added again, it starts hidden";
}

// Visibility is kept only for cameras with a flare layer: updating another
// camera changes nothing and adds no entry.
TEST_F(FlaresTest, ACameraWithoutAnEntryKeepsNoVisibility)
{
    FlareManager m;
    const int h = OnScreenFlare(m, 1.0f);
    m.UpdateFlareVisibility(*camera);
    EXPECT_FALSE(m.HasCamera(*camera));
    EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), 0.0f);
}

// A light counts as on screen only strictly inside the viewport: on an edge
// or past one side alone it stays hidden. The orthographic camera of size 4
// over a 2:1 target spans x in [-8, 8] and y in [-4, 4], so the edges fall
// on exact viewport values.
TEST_F(FlaresTest, AFlareShowsOnlyStrictlyInsideTheViewport)
{
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(4.0f);
    struct Case
    {
        float x, y;
        bool visible;
    };
    const Case cases[] = {
        {0, 0, true},      {7.5f, 3.5f, true}, {-7.5f, -3.5f, true}, {-8, 0, false}, {8, 0, false},
        {0, -4, false},    {0, 4, false},      {-9, 0, false},       {9, 0, false},  {0, -5, false},
        {0, 5, false},     {-9, -5, false},
    };
    for (const Case& c : cases)
    {
        FlareManager m;
        m.AddFlareCamera(*camera);
        const int h = m.AddFlare();
        m.UpdateFlare(h, 77, Vector3f(c.x, c.y, 10), false, ColorRGBA(1, 1, 1, 1), 1, 0, 1.0f, 1.0f);
        m.UpdateFlareVisibility(*camera);
        EXPECT_FLOAT_EQ(m.GetVisibility(*camera, h), c.visible ? 1.0f : 0.0f) << c.x << ", " << c.y;
    }
}

// A flare deleted while it shows is drawn no more, though nothing has faded
// it for the camera yet.
TEST_F(FlareElementsTest, ADeletedFlareIsDrawnNoMoreWhileItWasShowing)
{
    gAsset.elements = {Element(0, 10, ColorRGBA(1, 1, 1, 1), false, false, false, false)};
    ASSERT_EQ(DrawOnce().size(), 4u);
    FlareManager& m = GetFlareManager();
    const int h = 0;
    ASSERT_GT(m.GetVisibility(*camera, h), 0.0f);
    m.DeleteFlare(h);
    device->ClearAll();
    m.RenderFlares(*camera, context);
    EXPECT_TRUE(device->GetRecordingVBO()->drawn.empty());
}

// The camera's flare step draws the flares only for a camera the manager
// keeps visibility for (one with a flare layer).
TEST_F(FlaresTest, TheCamerasFlareStepDrawsOnlyForACameraWithAnEntry)
{
    const CameraRenderHooks* hooks = Service<const CameraRenderHooks>::Get();
    ASSERT_NE(hooks, nullptr);
    ASSERT_NE(hooks->renderFlares, nullptr);
    FlareManager& m = GetFlareManager();
    OnScreenFlare(m, 1.0f);
    Texture2D* texture = NewObject<Texture2D>();
    texture->Reset();
    texture->InitTexture(16, 16, 4, 0, 1, 1);
    gAsset.texture = texture->GetInstanceID();
    gAsset.elements.resize(1);
    gAsset.elements[0].size = 10.0f;
    device->ClearAll();
    hooks->renderFlares(*camera);
    EXPECT_TRUE(device->GetRecordingVBO()->drawn.empty()) << "no entry";
    m.AddFlareCamera(*camera);
    hooks->renderFlares(*camera);
    EXPECT_EQ(device->GetRecordingVBO()->drawn.size(), 1u);
    m.RemoveFlareCamera(*camera);
    DestroySingleObject(texture);
}

// A handle the manager never gave out changes nothing, on either side of the
// records (past the end it would write outside them).
TEST_F(FlaresTest, AnUnknownHandleChangesNoRecord)
{
    FlareManager m;
    const int h = m.AddFlare();
    for (const int unknown : {-1, h + 1})
        m.UpdateFlare(unknown, 77, Vector3f(1, 2, 3), true, ColorRGBA(1, 1, 1, 1), 1, 0, 1.0f, 1.0f);
    ASSERT_EQ(m.GetFlares().size(), 1u);
    EXPECT_EQ(m.GetFlares()[0].flare, 0);
    EXPECT_FALSE(m.GetFlares()[0].directional);
    EXPECT_EQ(m.AddFlare(), h + 1);
    EXPECT_EQ(m.GetFlares()[1].flare, 0) << "a new record starts from the defaults";
    EXPECT_EQ(m.GetFlares()[1].brightness, 0.0f);
}
