// Per-object light choice (main, pixel, vertex and spherical-harmonics
// lights with their blends) and the values written before each pass.
#include "Runtime/GI/ForwardLighting.h"
#include "Runtime/GI/Light.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
int Slot(const char* name)
{
    int index = -1;
    FindBuiltinVector(name, &index);
    return index;
}

class ForwardLightingTest : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        device = std::make_unique<velto::test::RecordingGfxDevice>();
        SetGfxDevice(device.get());
        ambient.SetZero();
        object.worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        object.localExtents = Vector3f(1, 1, 1);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        LightFixture::TearDown();
    }

    // Point lights in the active list with the given importances (in order)
    // and render mode.
    void AddPoints(std::initializer_list<float> importances, int renderMode = kLightRenderAuto)
    {
        for (float importance : importances)
        {
            Light& l = MakeLight(kLightPoint, Vector3f(0, 0, 3));
            l.SetRenderMode(renderMode);
            ActiveLight a;
            a.light = &l;
            a.type = kLightPoint;
            a.renderMode = renderMode;
            a.cullingMask = 0xFFFFFFFFu;
            active.lights.push_back(a);
            refs.push_back({int32_t(active.lights.size() - 1), importance});
        }
        active.counts[kActiveOnscreenPoint] = int(active.lights.size());
    }
    const ForwardLightsBlock& Build(int pixelLightCount, uint32_t flags = 0)
    {
        buffer.clear();
        const size_t offset = BuildForwardLightsBlock(buffer, refs.data(), int(refs.size()), active, object, flags,
                                                      pixelLightCount, ambient);
        return GetForwardLightsBlock(buffer, offset);
    }
    float Importance(const ActiveLight* a) const
    {
        for (const LightReference& r : refs)
            if (&active.lights[size_t(r.lightIndex)] == a)
                return r.importance;
        return -1.0f;
    }
    std::vector<float> Importances(const ActiveLight* const* lights, int count) const
    {
        std::vector<float> out;
        for (int i = 0; i < count; ++i)
            out.push_back(Importance(lights[i]));
        return out;
    }

    std::unique_ptr<velto::test::RecordingGfxDevice> device;
    ActiveLights active;
    std::vector<LightReference> refs;
    ForwardLightingObject object;
    SphericalHarmonicsL2 ambient;
    std::vector<uint8_t> buffer;
};
} // namespace

TEST_F(ForwardLightingTest, PixelLimitReachedAtTheFirstEntryDoesNotBlend)
{
    AddPoints({10, 9, 8});
    const ForwardLightsBlock& b = Build(1);
    EXPECT_EQ(b.mainLight, nullptr);
    EXPECT_EQ(Importances(b.GetLights(), b.addLightCount), (std::vector<float>{10}));
    EXPECT_EQ(Importances(b.GetVertexLights(), b.vertexLightCount), (std::vector<float>{9, 8}));
    EXPECT_EQ(b.lastAddLightBlend, 1.0f);
    EXPECT_EQ(b.lastVertexLightBlend, 1.0f);
}

TEST_F(ForwardLightingTest, TheLastPixelLightBlendsIntoTheFirstVertexLight)
{
    AddPoints({10, 9, 8, 7});
    const ForwardLightsBlock& b = Build(2);
    EXPECT_EQ(Importances(b.GetLights(), b.addLightCount), (std::vector<float>{10, 9}));
    EXPECT_NEAR(b.lastAddLightBlend, 1.0f / 2.001f, 1e-6f);
    EXPECT_EQ(Importances(b.GetVertexLights(), b.vertexLightCount), (std::vector<float>{9, 8, 7}));
    EXPECT_EQ(b.lastVertexLightBlend, 1.0f);
    EXPECT_EQ(b.GetSize(), sizeof(ForwardLightsBlock) + 5 * sizeof(void*));
}

TEST_F(ForwardLightingTest, FlagsAndRenderModesSteerTheChoice)
{
    AddPoints({1004, 1003, 1002, 1001}, kLightRenderImportant);
    EXPECT_EQ(Build(0).addLightCount, 4) << "important lights ignore the pixel limit";
    const ForwardLightsBlock& noAdd = Build(0, kForwardNoAddPass);
    EXPECT_EQ(noAdd.addLightCount, 0);
    EXPECT_EQ(noAdd.vertexLightCount, 4);

    refs.clear();
    active = ActiveLights();
    AddPoints({9, 8, 7, 6, 5, 4});
    const ForwardLightsBlock& lightmapped = Build(1, kForwardLightmapped);
    EXPECT_EQ(lightmapped.addLightCount, 1);
    EXPECT_EQ(lightmapped.vertexLightCount, 0) << "missed pixel slots give nothing to a lightmapped object";
    for (float c : lightmapped.sh.sh)
        EXPECT_EQ(c, 0.0f);

    const ForwardLightsBlock& full = Build(0);
    EXPECT_EQ(full.vertexLightCount, 4);
    EXPECT_NE(full.sh.GetCoefficient(0, 0), 0.0f) << "the fifth and sixth lights go to the harmonics";

    const ForwardLightsBlock& vertexOnly = Build(3, kForwardVertexLitOnly);
    EXPECT_EQ(vertexOnly.addLightCount, 0);
    EXPECT_EQ(vertexOnly.vertexLightCount, 6);
}

TEST_F(ForwardLightingTest, MainLightNeedsTheLayerAndNoCookie)
{
    Light& sun = MakeLight(kLightDirectional);
    ActiveLight a;
    a.light = &sun;
    a.type = kLightDirectional;
    a.cullingMask = 0x1u;
    active.lights.push_back(a);
    active.counts[kActiveDirectional] = 1;
    active.hasMainLight = true;
    refs.push_back({0, 1.0f});
    object.layer = 0;
    EXPECT_EQ(Build(4).mainLight, &active.lights[0]);
    object.layer = 3;
    const ForwardLightsBlock& b = Build(4);
    EXPECT_EQ(b.mainLight, &active.lights[0]) << "a later directional entry may still become the main light";
    active.lights[0].hasCookie = true;
    EXPECT_EQ(Build(4).mainLight, nullptr);
}

TEST_F(ForwardLightingTest, BasePassWritesVertexLightsAndTheMainLight)
{
    AddPoints({3, 2});
    active.lights[1].light->GetGameObject().GetTransform().SetPosition(Vector3f(5, 6, 7));
    active.lights[1].light->SetRange(5.0f);
    const ForwardLightsBlock& b = Build(0);
    ASSERT_EQ(b.vertexLightCount, 2);
    ShaderKeywordSet& keywords = GetSharedPassContext().keywords;
    keywords.Enable(kKeywordSpot);
    const BuiltinVector before = device->GetBuiltinParamValues().vectors[Slot("_WorldSpaceLightPos0")];
    SetupForwardBaseLights(b);
    const BuiltinShaderParamValues& v = device->GetBuiltinParamValues();
    EXPECT_EQ(v.vectors[Slot("velto_4LightPosX0")].y, 5.0f);
    EXPECT_EQ(v.vectors[Slot("velto_4LightPosZ0")].y, 7.0f);
    EXPECT_EQ(v.vectors[Slot("velto_4LightAtten0")].y, 1.0f) << "25 / 5²";
    EXPECT_EQ(v.vectors[Slot("velto_4LightAtten0")].z, 1.0f) << "empty slot";
    EXPECT_EQ(v.vectors[Slot("velto_LightColor0") + 2].x, 0.0f);
    EXPECT_TRUE(keywords.IsEnabled(24)) << "VERTEXLIGHT_ON";
    EXPECT_EQ(v.vectors[Slot("_LightColor0")].x, 0.0f) << "no main light";
    EXPECT_TRUE(keywords.IsEnabled(kKeywordSpot)) << "the light keyword is left as it was";
    EXPECT_EQ(v.vectors[Slot("_WorldSpaceLightPos0")].x, before.x);

    ClearForwardLights();
    EXPECT_FALSE(keywords.IsEnabled(24));
    keywords.Disable(kKeywordSpot);
}

TEST_F(ForwardLightingTest, AVertexLightListHoldsItsCountAndOnePointerPerLightUpToEight)
{
    ActiveLights active;
    active.lights.resize(12);
    std::vector<LightReference> refs;
    for (int32_t i = 0; i < 12; ++i)
        refs.push_back({11 - i, 1.0f});
    for (const int count : {2, 12})
    {
        std::vector<uint8_t> buffer(4, 0); // what the buffer held before
        const size_t offset = BuildVertexLightList(buffer, active, refs.data(), count);
        const int64_t kept = std::min(count, 8);
        ASSERT_EQ(buffer.size(), offset + sizeof(int64_t) + size_t(kept) * sizeof(const ActiveLight*)) << count;
        int64_t n = 0;
        std::memcpy(&n, buffer.data() + offset, sizeof(n));
        EXPECT_EQ(n, kept);
        for (int64_t i = 0; i < kept; ++i)
        {
            const ActiveLight* a = nullptr;
            std::memcpy(&a, buffer.data() + offset + sizeof(n) + size_t(i) * sizeof(a), sizeof(a));
            EXPECT_EQ(a, &active.lights[size_t(11 - i)]) << i;
        }
    }
}

TEST_F(ForwardLightingTest, AnAddedLightsPositionIsTowardsADirectionalOneOrWhereAPointOneIs)
{
    Light& sun = MakeLight(kLightDirectional, Vector3f(4, 5, 6), Vector3f(30, 90, 0));
    Light& lamp = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    const Vector3f forward = sun.GetForward();
    ASSERT_GT(std::fabs(forward.x), 0.5f);
    for (Light* light : {&sun, &lamp})
    {
        ActiveLight a;
        a.light = light;
        a.type = light->GetType();
        SetupForwardAddLight(a, 1.0f);
        const BuiltinVector& pos = device->GetBuiltinParamValues().vectors[Slot("_WorldSpaceLightPos0")];
        if (light == &sun)
        {
            EXPECT_NEAR(pos.x, -forward.x, 1e-6f);
            EXPECT_NEAR(pos.y, -forward.y, 1e-6f);
            EXPECT_NEAR(pos.z, -forward.z, 1e-6f);
            EXPECT_EQ(pos.w, 0.0f);
        }
        else
        {
            EXPECT_EQ(pos.x, 1.0f);
            EXPECT_EQ(pos.y, 2.0f);
            EXPECT_EQ(pos.z, 3.0f);
            EXPECT_EQ(pos.w, 1.0f);
        }
    }
}

TEST_F(ForwardLightingTest, VertexLitPassesTakeAtMostEight)
{
    std::vector<LightVertexCache> lights(10);
    for (LightVertexCache& l : lights)
    {
        l.type = kLightSpot;
        l.spotAngle = 0.0f;
        l.range = 2.0f;
        l.color = ColorRGBA(1, 1, 1, 1);
        l.position = Vector4f(0, 0, 1, 1);
    }
    ShaderKeywordSet keywords;
    SetupVertexLights(10, lights.data(), keywords);
    const BuiltinShaderParamValues& v = device->GetBuiltinParamValues();
    EXPECT_EQ(v.vectors[Slot("velto_VertexLightParams")].x, 8.0f);
    EXPECT_EQ(v.vectors[Slot("velto_LightAtten0")].y, 1.0f) << "a zero cone difference gives 1";
    EXPECT_EQ(v.vectors[Slot("velto_LightAtten0")].w, 4.0f);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordSpot));

    lights[0].type = kLightPoint;
    SetupVertexLights(1, lights.data(), keywords);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordSpot));
    EXPECT_TRUE(keywords.IsEnabled(3)) << "POINT";
    EXPECT_EQ(v.vectors[Slot("velto_LightColor0") + 1].x, 0.0f) << "unused slots go dark";
    EXPECT_EQ(v.vectors[Slot("velto_LightPosition0") + 1].z, 1.0f);
}
