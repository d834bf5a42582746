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
// Turns a built-in vector's name into its index in the device's vector table. The index starts at
// -1 and the lookup's own result is ignored, while callers use the returned index unchecked, so
// each name passed here has to be a real built-in. Some callers add 1, 2 or j to the slot of a
// name ending in 0 and so rely on numbered vectors lying next to each other.
int Slot(const char* name)
{
    int index = -1;
    FindBuiltinVector(name, &index);
    return index;
}

// A test fills active (the lights) and refs (index and importance, in falling order), calls Build,
// and then checks either the block or what a setup call wrote to the recording device. AddPoints
// fills both lists, while AddDirectionals fills only active, so its callers write refs themselves.
class ForwardLightingTest : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        device = std::make_unique<velto::test::RecordingGfxDevice>();
        // The setup functions take no device argument; they write to the one installed here, which
        // is how the tests can read the values back.
        SetGfxDevice(device.get());
        // With a zero ambient term, anything found in a block's harmonics must have come from a
        // light.
        ambient.SetZero();
        object.worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        object.localExtents = Vector3f(1, 1, 1);
    }
    void TearDown() override
    {
        // The device is a member and outlives TearDown, so uninstalling it first means the global
        // pointer never refers to a destroyed device.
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
            // All layer bits are set, so the object's layer plays no part in tests that use these
            // lights.
            a.cullingMask = 0xFFFFFFFFu;
            active.lights.push_back(a);
            // The index is taken after the push, so it names the entry just added. Repeated calls
            // append, and a test can mix render modes by calling once per mode.
            refs.push_back({int32_t(active.lights.size() - 1), importance});
        }
        // The count covers the whole list, not just this call's lights, which is right only while
        // the list holds nothing but point lights.
        active.counts[kActiveOnscreenPoint] = int(active.lights.size());
    }
    // Directional lights in the active list, the first the main light.
    void AddDirectionals(std::initializer_list<Light*> lights, uint32_t cullingMask = 0xFFFFFFFFu)
    {
        for (Light* l : lights)
        {
            ActiveLight a;
            a.light = l;
            a.type = kLightDirectional;
            a.cullingMask = cullingMask;
            active.lights.push_back(a);
        }
        // Counts this call's lights only, so call it once, on an empty list; the first light
        // passed then sits at index 0 as the main light.
        active.counts[kActiveDirectional] = int(lights.size());
        active.hasMainLight = true;
    }
    // Builds one block at the start of the buffer and returns a reference into that buffer. The
    // next Build clears and refills the same storage, so finish with one block before asking for
    // another, or read a single field straight from the call.
    const ForwardLightsBlock& Build(int pixelLightCount, uint32_t flags = 0)
    {
        buffer.clear();
        const size_t offset = BuildForwardLightsBlock(buffer, refs.data(), int(refs.size()), active, object, flags,
                                                      pixelLightCount, ambient);
        return GetForwardLightsBlock(buffer, offset);
    }
    // Finds a light's importance by comparing addresses with the entries of active.lights, so that
    // expected lists can be written as plain numbers. A light without a reference gives -1, which
    // no test uses as an importance.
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
    // Blocks store pointers to elements of this vector. Adding a light can move the elements, so
    // the list has to be complete before Build.
    ActiveLights active;
    std::vector<LightReference> refs;
    ForwardLightingObject object;
    SphericalHarmonicsL2 ambient;
    std::vector<uint8_t> buffer;
};
} // namespace

// With a limit of 1, light 10 takes the only pixel slot and has no earlier pixel light to fade
// against. It keeps full strength, and 9 and 8 become vertex lights without 10 being repeated in
// front of them.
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
    // The value equals (9 - 8) / (10 - 8 + 0.001), with 10 before the last pixel light and 8 after
    // it: about 0.4998. The closer 9 comes to 8, the less of it stays in the pixel pass, which
    // softens the moment when the two swap places.
    EXPECT_NEAR(b.lastAddLightBlend, 1.0f / 2.001f, 1e-6f);
    // Light 9 appears in both lists, since the part its pixel pass gives up is lit per vertex.
    EXPECT_EQ(Importances(b.GetVertexLights(), b.vertexLightCount), (std::vector<float>{9, 8, 7}));
    EXPECT_EQ(b.lastVertexLightBlend, 1.0f);
    // The pointers follow the block in the buffer: two pixel lights and three vertex lights, with
    // light 9 stored twice.
    EXPECT_EQ(b.GetSize(), sizeof(ForwardLightsBlock) + 5 * sizeof(void*));
}

TEST_F(ForwardLightingTest, AnImportantLightThatFillsThePixelSlotsBlendsWithNothing)
{
    // An auto light, then an important one reaching the limit of two: the
    // last pixel light is important, so it is not blended into the vertex
    // lights after it.
    AddPoints({12});
    AddPoints({11}, kLightRenderImportant);
    // The importances still fall across the three calls (12, 11, 10, 9); only the render mode of
    // the second light differs.
    AddPoints({10, 9});
    const ForwardLightsBlock& b = Build(2);
    EXPECT_EQ(b.addLightCount, 2);
    EXPECT_EQ(b.lastAddLightBlend, 1.0f);
    EXPECT_EQ(Importances(b.GetVertexLights(), b.vertexLightCount), (std::vector<float>{10, 9}));
}

TEST_F(ForwardLightingTest, FlagsAndRenderModesSteerTheChoice)
{
    AddPoints({1004, 1003, 1002, 1001}, kLightRenderImportant);
    EXPECT_EQ(Build(0).addLightCount, 4) << "important lights ignore the pixel limit";
    // The same four important lights lose their pixel passes under this flag and move to the
    // vertex list, so the flag outranks the render mode.
    const ForwardLightsBlock& noAdd = Build(0, kForwardNoAddPass);
    EXPECT_EQ(noAdd.addLightCount, 0);
    EXPECT_EQ(noAdd.vertexLightCount, 4);

    // References hold indices into active.lights, so both lists are reset together; stale ones
    // would name the new lights.
    refs.clear();
    active = ActiveLights();
    AddPoints({9, 8, 7, 6, 5, 4});
    // Six auto lights and one pixel slot: 9 gets the slot, and the other five reach neither the
    // vertex list nor the harmonics.
    const ForwardLightsBlock& lightmapped = Build(1, kForwardLightmapped);
    EXPECT_EQ(lightmapped.addLightCount, 1);
    EXPECT_EQ(lightmapped.vertexLightCount, 0) << "missed pixel slots give nothing to a lightmapped object";
    for (float c : lightmapped.sh.sh)
        EXPECT_EQ(c, 0.0f);

    // Without the lightmapped flag the same six lights overflow in order: 9, 8, 7 and 6 fill the
    // four vertex slots, then 5 and 4 are added to the harmonics.
    const ForwardLightsBlock& full = Build(0);
    EXPECT_EQ(full.vertexLightCount, 4);
    EXPECT_NE(full.sh.GetCoefficient(0, 0), 0.0f) << "the fifth and sixth lights go to the harmonics";

    // The vertex-lit path ignores the pixel limit of 3 and the four-slot limit of the base pass:
    // all six lights land in the vertex list.
    const ForwardLightsBlock& vertexOnly = Build(3, kForwardVertexLitOnly);
    EXPECT_EQ(vertexOnly.addLightCount, 0);
    EXPECT_EQ(vertexOnly.vertexLightCount, 6);
    EXPECT_EQ(vertexOnly.lastAddLightBlend, 1.0f);
    EXPECT_EQ(vertexOnly.lastVertexLightBlend, 1.0f) << "the vertex-lit path blends nothing";
}

// Off-screen lights leave the list only of an object that asks for
// on-screen lights, and never of the vertex-lit path.
TEST_F(ForwardLightingTest, OffscreenLightsLeaveOnlyTheListsOfObjectsAskingForOnscreenOnes)
{
    AddPoints({10, 9, 8});
    // This is the light of importance 9, in the middle of the list, so skipping it must not end
    // the walk before 8.
    active.lights[1].offscreen = true;
    struct Case
    {
        bool onscreenOnly;
        uint32_t flags;
        int lights;
    };
    // Only the second row drops the light: the object asks for on-screen lights and the vertex-lit
    // flag is not set. Each of the other rows keeps all three.
    const Case cases[] = {{false, 0, 3}, {true, 0, 2}, {true, kForwardVertexLitOnly, 3}, {false, kForwardVertexLitOnly, 3}};
    for (const Case& c : cases)
    {
        object.onscreenLightsOnly = c.onscreenOnly;
        const ForwardLightsBlock& b = Build(1, c.flags);
        // Adding the two counts is sound because a limit of 1 blends nothing; with a blended light
        // the same light would be counted twice.
        EXPECT_EQ(b.addLightCount + b.vertexLightCount, c.lights) << c.onscreenOnly << ", " << c.flags;
    }
}

TEST_F(ForwardLightingTest, MainLightNeedsTheLayerAndNoCookie)
{
    Light& sun = MakeLight(kLightDirectional);
    // Mask 0x1 admits layer 0 alone.
    AddDirectionals({&sun}, 0x1u);
    refs.push_back({0, 1.0f});
    object.layer = 0;
    EXPECT_EQ(Build(4).mainLight, &active.lights[0]);
    // Layer 3 is bit 0x8, outside the mask, so the light is not accepted as the list's declared
    // main light; it is still picked when its reference is reached as a directional entry.
    object.layer = 3;
    const ForwardLightsBlock& b = Build(4);
    EXPECT_EQ(b.mainLight, &active.lights[0]) << "a later directional entry may still become the main light";
    // The layer is still 3 here, so the cookie closes that second route as well.
    active.lights[0].hasCookie = true;
    EXPECT_EQ(Build(4).mainLight, nullptr);
}

// For a lightmapped object a realtime light (lightmap mode 0) is excluded: it
// never becomes the main light, and as the active main light it is not
// skipped but goes on to the pixel lights. A lightmapped light is not.
TEST_F(ForwardLightingTest, ALightmappedObjectExcludesRealtimeLightsFromTheMainLight)
{
    // The entry is filled by hand because AddDirectionals would force hasMainLight on, and the
    // cases below switch it.
    Light& sun = MakeLight(kLightDirectional);
    ActiveLight a;
    a.light = &sun;
    a.type = kLightDirectional;
    a.cullingMask = 0xFFFFFFFFu;
    active.lights.push_back(a);
    active.counts[kActiveDirectional] = 1;
    refs.push_back({0, 1.0f});
    const struct
    {
        bool hasMainLight;
        uint32_t flags;
        int lightmapMode;
        // This and pixelLights are checked separately because one light can be both: in the third
        // row it stays the main light and also takes a pixel slot. In the last row, with no
        // declared main light, it is a pixel light only.
        bool isMain;
        int pixelLights;
    } cases[] = {
        {true, 0, kActiveRealtime, true, 0},
        {true, kForwardLightmapped, kActiveBaked, true, 0},
        {true, kForwardLightmapped, kActiveRealtime, true, 1},
        {false, 0, kActiveRealtime, true, 0},
        {false, kForwardLightmapped, kActiveBaked, true, 0},
        {false, kForwardLightmapped, kActiveRealtime, false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "main " << c.hasMainLight << ", flags " << c.flags << ", mode "
                                        << c.lightmapMode);
        active.hasMainLight = c.hasMainLight;
        active.lights[0].lightmapMode = c.lightmapMode;
        // One pixel slot is enough for the single light, so it cannot spill into the vertex list
        // and the zero expected there holds in every case.
        const ForwardLightsBlock& b = Build(1, c.flags);
        EXPECT_EQ(b.mainLight, c.isMain ? &active.lights[0] : nullptr);
        EXPECT_EQ(b.addLightCount, c.pixelLights);
        EXPECT_EQ(b.vertexLightCount, 0);
    }
}

TEST_F(ForwardLightingTest, BasePassWritesVertexLightsAndTheMainLight)
{
    // With a pixel limit of 0 both lights go to the vertex list, in order, so light 1 is read from
    // the y component of each packed vector below.
    AddPoints({3, 2});
    active.lights[1].light->GetGameObject().GetTransform().SetPosition(Vector3f(5, 6, 7));
    active.lights[1].light->SetRange(5.0f);
    const ForwardLightsBlock& b = Build(0);
    ASSERT_EQ(b.vertexLightCount, 2);
    // This keyword set is shared, not local to the test, so whatever is enabled here lasts until
    // something disables it.
    ShaderKeywordSet& keywords = GetSharedPassContext().keywords;
    keywords.Enable(kKeywordSpot);
    // Copied by value: the device's table is overwritten in place, and a reference would show the
    // new value.
    const BuiltinVector before = device->GetBuiltinParamValues().vectors[Slot("_WorldSpaceLightPos0")];
    // The base pass has four vertex slots; the fifth colour belongs to the
    // vertex-lit passes and is left alone.
    device->GetBuiltinParamValues().vectors[Slot("velto_LightColor4")] = {9, 9, 9, 9};
    SetupForwardBaseLights(b);
    const BuiltinShaderParamValues& v = device->GetBuiltinParamValues();
    EXPECT_EQ(v.vectors[Slot("velto_LightColor4")].x, 9.0f);
    // Positions are stored by axis: one vector holds the x of all four lights, the next the y,
    // then the z. Component y is therefore the second light, placed at (5, 6, 7).
    EXPECT_EQ(v.vectors[Slot("velto_4LightPosX0")].y, 5.0f);
    EXPECT_EQ(v.vectors[Slot("velto_4LightPosZ0")].y, 7.0f);
    EXPECT_EQ(v.vectors[Slot("velto_4LightAtten0")].y, 1.0f) << "25 / 5²";
    // An empty slot gets attenuation 1 with a black colour, so it adds no light and its
    // attenuation is never 0.
    EXPECT_EQ(v.vectors[Slot("velto_4LightAtten0")].z, 1.0f) << "empty slot";
    EXPECT_EQ(v.vectors[Slot("velto_LightColor0") + 2].x, 0.0f);
    EXPECT_TRUE(keywords.IsEnabled(24)) << "VERTEXLIGHT_ON";
    EXPECT_EQ(v.vectors[Slot("_LightColor0")].x, 0.0f) << "no main light";
    EXPECT_TRUE(keywords.IsEnabled(kKeywordSpot)) << "the light keyword is left as it was";
    EXPECT_EQ(v.vectors[Slot("_WorldSpaceLightPos0")].x, before.x);

    ClearForwardLights();
    EXPECT_FALSE(keywords.IsEnabled(24));
    // Undoes the Enable above, so that later tests do not start with SPOT on in the shared set.
    keywords.Disable(kKeywordSpot);
}

// The main light of the base pass: its direction towards the light (minus
// its forward axis, w 0) and its final colour at full strength.
TEST_F(ForwardLightingTest, TheBasePassPointsTheMainLightAgainstItsForwardAxisAtFullColour)
{
    // The rotation gives a forward axis of about (0.866, -0.5, 0), so the expected vector is about
    // (-0.866, 0.5, 0). The non-zero position would show up if the light's place were written
    // instead of its direction.
    Light& sun = MakeLight(kLightDirectional, Vector3f(4, 5, 6), Vector3f(30, 90, 0));
    sun.SetColor(ColorRGBA(1, 0.5f, 0.25f, 1));
    sun.SetIntensity(2.0f);
    AddDirectionals({&sun});
    refs = {{0, 2.0f}};
    const ForwardLightsBlock& b = Build(1);
    ASSERT_EQ(b.mainLight, &active.lights[0]);
    // Of the built-in matrices only the light's own is written.
    int lightMatrix = -1;
    ASSERT_TRUE(FindBuiltinMatrix("_LightMatrix0", &lightMatrix));
    // Every matrix is filled with a marker value first, so a write to any matrix other than the
    // light's own shows up as something other than 7.
    for (BuiltinMatrix& m : device->GetBuiltinParamValues().matrices)
        std::fill(std::begin(m.m), std::end(m.m), 7.0f);
    SetupForwardBaseLights(b);
    const BuiltinShaderParamValues& v = device->GetBuiltinParamValues();
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
    {
        if (i != lightMatrix)
        {
            for (float e : v.matrices[i].m)
                ASSERT_EQ(e, 7.0f) << "matrix " << i;
        }
    }
    const BuiltinVector& pos = v.vectors[Slot("_WorldSpaceLightPos0")];
    const Vector3f forward = sun.GetForward();
    // Guards the sign check: if forward were near zero on x, forward and its negation would look
    // alike there.
    ASSERT_GT(std::fabs(forward.x), 0.5f);
    EXPECT_NEAR(pos.x, -forward.x, 1e-6f);
    EXPECT_NEAR(pos.y, -forward.y, 1e-6f);
    EXPECT_NEAR(pos.z, -forward.z, 1e-6f);
    EXPECT_EQ(pos.w, 0.0f);
    const BuiltinVector& colour = v.vectors[Slot("_LightColor0")];
    // Exact equality, not a tolerance: the main light's colour must pass through without any fade.
    EXPECT_EQ(colour.x, sun.GetFinalColor().r);
    EXPECT_EQ(colour.y, sun.GetFinalColor().g);
    EXPECT_EQ(colour.z, sun.GetFinalColor().b);
    EXPECT_GT(colour.x, 0.0f);
    ClearForwardLights();
}

// Slot j of the four vertex lights holds light j's own position, range and
// colour; only the blended ends are dimmed: the first by what the last pixel
// light kept, the last by the vertex blend.
TEST_F(ForwardLightingTest, EachVertexSlotHoldsItsOwnLightAndOnlyTheBlendedEndsAreDimmed)
{
    struct Case
    {
        std::initializer_list<float> importances;
        int pixelLights;
        std::vector<float> vertexImportances;
        // One factor per vertex light, by which its final colour is expected to be scaled.
        std::vector<float> factors;
    };
    // Both cases give the same number: (9 - 8) / (10 - 8 + 0.001) at the pixel limit in the first,
    // and (7 - 6) / (8 - 6 + 0.001) at the fourth vertex slot in the second.
    const float blend = 1.0f / 2.001f;
    const Case cases[] = {
        // Pixel lights 10 and 9; 9 is blended in front of the vertex lights.
        {{10, 9, 8, 7}, 2, {9, 8, 7}, {1.0f - blend, 1, 1}},
        // Four vertex lights; the fourth fades against the fifth.
        {{10, 9, 8, 7, 6, 5}, 0, {10, 9, 8, 7}, {1, 1, 1, blend}},
    };
    for (const Case& c : cases)
    {
        refs.clear();
        active = ActiveLights();
        AddPoints(c.importances);
        for (size_t i = 0; i < active.lights.size(); ++i)
        {
            Light& l = *active.lights[i].light;
            // Gives each light its own values so that a swapped slot cannot pass. Light index 1
            // gets f = 2: position (2, 12, 22), range 2, and so an attenuation of 25 / 4 = 6.25.
            const float f = float(i + 1);
            l.GetGameObject().GetTransform().SetPosition(Vector3f(f, 10 + f, 20 + f));
            l.SetRange(f);
            l.SetColor(ColorRGBA(0.1f * f, 0.05f * f, 0.02f * f, 1));
        }
        const ForwardLightsBlock& b = Build(c.pixelLights);
        // An assertion, because the loop below uses these positions to index both the light list
        // and the factors.
        ASSERT_EQ(Importances(b.GetVertexLights(), b.vertexLightCount), c.vertexImportances);
        SetupForwardBaseLights(b);
        const BuiltinShaderParamValues& v = device->GetBuiltinParamValues();
        // The four components x, y, z, w are read as an array, so x[j] belongs to light j.
        const float* x = &v.vectors[Slot("velto_4LightPosX0")].x;
        const float* y = &v.vectors[Slot("velto_4LightPosY0")].x;
        const float* z = &v.vectors[Slot("velto_4LightPosZ0")].x;
        const float* atten = &v.vectors[Slot("velto_4LightAtten0")].x;
        for (int j = 0; j < 4; ++j)
        {
            const BuiltinVector& colour = v.vectors[Slot("velto_LightColor0") + j];
            // Reached in the first case only, where three vertex lights leave slot 3 empty.
            if (j >= b.vertexLightCount)
            {
                EXPECT_EQ(Vector3f(x[j], y[j], z[j]), Vector3f(0, 0, 0)) << j;
                EXPECT_EQ(atten[j], 1.0f) << j;
                EXPECT_EQ(colour.x, 0.0f) << j;
                continue;
            }
            const Light& l = *b.GetVertexLights()[j]->light;
            EXPECT_EQ(Vector3f(x[j], y[j], z[j]), l.GetWorldPosition()) << j;
            EXPECT_FLOAT_EQ(atten[j], 25.0f / (l.GetRange() * l.GetRange())) << j;
            const ColorRGBA want = l.GetFinalColor() * c.factors[size_t(j)];
            EXPECT_NEAR(colour.x, want.r, 1e-6f) << j;
            EXPECT_NEAR(colour.y, want.g, 1e-6f) << j;
            EXPECT_NEAR(colour.z, want.b, 1e-6f) << j;
        }
    }
}

TEST_F(ForwardLightingTest, AVertexLightListHoldsItsCountAndOnePointerPerLightUpToEight)
{
    // These locals hide the fixture's members of the same name; the list builder needs no object,
    // device or ambient term.
    ActiveLights active;
    active.lights.resize(12);
    std::vector<LightReference> refs;
    for (int32_t i = 0; i < 12; ++i)
        refs.push_back({11 - i, 1.0f});
    for (const int count : {2, 12})
    {
        std::vector<uint8_t> buffer(8, 0); // a record the buffer held before (pointer-aligned, as its records are)
        // The eight bytes already in the buffer make the returned offset differ from 0, which
        // shows that the list is appended and the offset is relative to the buffer's start.
        const size_t offset = BuildVertexLightList(buffer, active, refs.data(), count);
        const int64_t kept = std::min(count, 8);
        // The layout is a 64-bit count followed by the pointers. With 12 lights eight are kept, so
        // on a 64-bit platform the record takes 8 + 8 * 8 = 72 bytes.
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
        // Read back from where it was appended.
        const ActiveLight* const* lights = nullptr;
        ASSERT_EQ(GetVertexLightList(buffer, offset, &lights), int(kept));
        for (int64_t i = 0; i < kept; ++i)
            EXPECT_EQ(lights[i], &active.lights[size_t(11 - i)]) << i;
    }
}

TEST_F(ForwardLightingTest, AnAddedLightsPositionIsTowardsADirectionalOneOrWhereAPointOneIs)
{
    Light& sun = MakeLight(kLightDirectional, Vector3f(4, 5, 6), Vector3f(30, 90, 0));
    Light& lamp = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    const Vector3f forward = sun.GetForward();
    ASSERT_GT(std::fabs(forward.x), 0.5f);
    // The order matters: the sun leaves w at 0 in the shared slot, so the lamp's w of 1 proves
    // that the whole vector is rewritten for each light.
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
        // A cone of 0 degrees makes the half-angle and quarter-angle cosines both 1, so the usual
        // 1 / difference would divide by zero.
        l.spotAngle = 0.0f;
        l.range = 2.0f;
        l.color = ColorRGBA(1, 1, 1, 1);
        l.position = Vector4f(0, 0, 1, 1);
    }
    ShaderKeywordSet keywords;
    SetupVertexLights(10, lights.data(), keywords);
    // A reference to the live table, so the checks after the second SetupVertexLights see that
    // call's values.
    const BuiltinShaderParamValues& v = device->GetBuiltinParamValues();
    EXPECT_EQ(v.vectors[Slot("velto_VertexLightParams")].x, 8.0f);
    EXPECT_EQ(v.vectors[Slot("velto_LightAtten0")].y, 1.0f) << "a zero cone difference gives 1";
    EXPECT_EQ(v.vectors[Slot("velto_LightAtten0")].w, 4.0f);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordSpot));

    lights[0].type = kLightPoint;
    SetupVertexLights(1, lights.data(), keywords);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordSpot));
    EXPECT_TRUE(keywords.IsEnabled(3)) << "POINT";
    // The first call left white in slot 1. A shorter list has to clear the slots it does not use,
    // or lights of the previous object would stay lit.
    EXPECT_EQ(v.vectors[Slot("velto_LightColor0") + 1].x, 0.0f) << "unused slots go dark";
    EXPECT_EQ(v.vectors[Slot("velto_LightPosition0") + 1].z, 1.0f);
}

// A spot, a directional and a point light through their dirty vertex caches:
// each slot takes the cache's kind of position, spot direction and
// attenuation, seen through a view that moves the world.
TEST_F(ForwardLightingTest, VertexLightsFromActiveRefreshTheCachesAndWriteEachKind)
{
    Light& spot = MakeLight(kLightSpot, Vector3f(1, 2, 3), Vector3f(0, 90, 0)); // forward +x
    spot.SetRange(5.0f);
    spot.SetSpotAngle(60.0f);
    spot.SetColor(ColorRGBA(0.5f, 0.25f, 1.0f, 0.5f));
    Light& sun = MakeLight(kLightDirectional, Vector3f(9, 9, 9), Vector3f(-90, 0, 0)); // forward +y
    sun.SetRange(7.0f);
    Light& point = MakeLight(kLightPoint, Vector3f(4, 5, 6));
    point.SetRange(2.0f);
    for (Light* l : {&spot, &sun, &point})
    {
        l->SetIntensity(1.0f);
        // The refresh under test happens only for a dirty light, so a clean one here would make
        // the cache checks meaningless.
        ASSERT_TRUE(l->IsDirty());
    }
    ActiveLight records[3];
    Light* lights[3] = {&spot, &sun, &point};
    const float fades[3] = {0.5f, 1.0f, 0.25f};
    const ActiveLight* pointers[3];
    for (int i = 0; i < 3; ++i)
    {
        records[i].light = lights[i];
        records[i].type = lights[i]->GetType();
        // The fade belongs to the active record, not to the light, so it must show in the slots
        // but not in the light's cache.
        records[i].fade = fades[i];
        pointers[i] = &records[i];
    }
    Matrix4x4f view;
    // A pure translation tells points from directions: a vector with w 1 moves by (10, 20, 30),
    // one with w 0 stays as it is.
    view.MakeTranslation(Vector3f(10, 20, 30));
    device->SetViewMatrix(view);
    ShaderKeywordSet keywords;
    // Some other light keyword is switched on first so that the call has something to clear.
    keywords.Enable(4);
    SetupVertexLightsFromActive(3, pointers, keywords);

    // The caches, refreshed once and marked clean.
    const LightVertexCache& s = spot.GetVertexCache();
    EXPECT_FALSE(spot.IsDirty());
    EXPECT_EQ(s.type, kLightSpot);
    // The cache keeps world space; the view is applied only when a slot is written, so a camera
    // move alone does not make the cache wrong.
    EXPECT_NEAR(s.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(s.position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(s.position.z, 3.0f, 1e-5f);
    EXPECT_EQ(s.position.w, 1.0f);
    EXPECT_NEAR(s.spotDirection.x, 1.0f, 1e-5f);
    EXPECT_EQ(s.spotDirection.w, 0.0f);
    EXPECT_EQ(s.spotAngle, 60.0f);
    EXPECT_NEAR(s.quadAttenuation, 25.0f / 25.0f, 1e-6f);
    EXPECT_EQ(s.range, 5.0f);
    const LightVertexCache& d = sun.GetVertexCache();
    EXPECT_FALSE(sun.IsDirty());
    EXPECT_NEAR(d.position.y, 1.0f, 1e-5f) << "a directional light's slot holds its forward axis";
    EXPECT_EQ(d.position.w, 0.0f);
    EXPECT_EQ(d.quadAttenuation, 0.0f);
    // An angle of -1 marks a light without a cone; the point light's cache has it too.
    EXPECT_EQ(d.spotAngle, -1.0f);
    EXPECT_EQ(d.spotDirection.x, 1.0f);
    const LightVertexCache& p = point.GetVertexCache();
    EXPECT_FALSE(point.IsDirty());
    EXPECT_EQ(p.position.x, 4.0f);
    EXPECT_EQ(p.position.y, 5.0f);
    EXPECT_EQ(p.position.w, 1.0f);
    EXPECT_EQ(p.spotAngle, -1.0f);
    EXPECT_NEAR(p.quadAttenuation, 25.0f / 4.0f, 1e-5f);
    EXPECT_EQ(p.spotDirection.x, 1.0f);
    EXPECT_EQ(p.spotDirection.z, 0.0f);

    // The slots.
    const BuiltinShaderParamValues& v = device->GetBuiltinParamValues();
    const BuiltinVector* colour = &v.vectors[Slot("velto_LightColor0")];
    const BuiltinVector* position = &v.vectors[Slot("velto_LightPosition0")];
    const BuiltinVector* direction = &v.vectors[Slot("velto_SpotDirection0")];
    const BuiltinVector* atten = &v.vectors[Slot("velto_LightAtten0")];
    EXPECT_NEAR(colour[0].x, spot.GetFinalColor().r * 0.5f, 1e-6f) << "scaled by the fade";
    EXPECT_NEAR(colour[0].y, spot.GetFinalColor().g * 0.5f, 1e-6f);
    // The light's own alpha is 0.5 and its fade is 0.5, yet the slot's alpha is 1: neither reaches
    // it.
    EXPECT_EQ(colour[0].w, 1.0f) << "alpha 1";
    EXPECT_NEAR(colour[2].z, point.GetFinalColor().b * 0.25f, 1e-6f);
    EXPECT_NEAR(position[0].x, 11.0f, 1e-4f) << "a spot's position is moved by the view";
    EXPECT_NEAR(position[0].y, 22.0f, 1e-4f);
    EXPECT_NEAR(position[0].z, 33.0f, 1e-4f);
    EXPECT_EQ(position[0].w, 1.0f);
    EXPECT_NEAR(position[1].x, 0.0f, 1e-5f) << "a direction is never moved, and points to the light";
    // The cache holds the forward axis (0, 1, 0) and the slot its negation, so the sign is turned
    // while writing, not while caching.
    EXPECT_NEAR(position[1].y, -1.0f, 1e-5f);
    EXPECT_NEAR(position[1].z, 0.0f, 1e-5f);
    EXPECT_EQ(position[1].w, 0.0f);
    EXPECT_NEAR(position[2].x, 14.0f, 1e-4f);
    EXPECT_NEAR(position[2].z, 36.0f, 1e-4f);
    EXPECT_NEAR(direction[0].x, -1.0f, 1e-5f) << "the spot's axis, negated";
    EXPECT_EQ(direction[0].w, 0.0f);
    // Lights without a cone get neutral values: a fixed direction along z, a cosine limit of -1,
    // which no angle falls below, and a scale of 1.
    for (int i : {1, 2})
    {
        EXPECT_EQ(direction[i].z, 1.0f) << i;
        EXPECT_EQ(direction[i].x, 0.0f) << i;
        EXPECT_EQ(atten[i].x, -1.0f) << i;
        EXPECT_EQ(atten[i].y, 1.0f) << i;
    }
    const float cosHalf = std::cos(30.0f * 3.1415927f / 180.0f);
    const float cosQuarter = std::cos(15.0f * 3.1415927f / 180.0f);
    EXPECT_NEAR(atten[0].x, cosHalf, 1e-5f);
    // For 60 degrees the cosines are about 0.866 at the half angle and 0.966 at the quarter angle,
    // so the scale is about 1 / 0.0999 = 10.01. The tolerance is wider here because a small
    // difference is being inverted.
    EXPECT_NEAR(atten[0].y, 1.0f / (cosQuarter - cosHalf), 1e-3f);
    EXPECT_NEAR(atten[0].z, 1.0f, 1e-6f);
    EXPECT_EQ(atten[0].w, 25.0f) << "range squared";
    // A directional light has no distance falloff, but its range is still squared into w: 7 * 7 =
    // 49.
    EXPECT_EQ(atten[1].z, 0.0f);
    EXPECT_EQ(atten[1].w, 49.0f);
    EXPECT_NEAR(atten[2].z, 6.25f, 1e-5f);
    EXPECT_EQ(atten[2].w, 4.0f);
    EXPECT_EQ(v.vectors[Slot("velto_VertexLightParams")].x, 3.0f);
    EXPECT_EQ(v.vectors[Slot("velto_VertexLightParams")].z, 1.0f);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordSpot));
    EXPECT_FALSE(keywords.IsEnabled(4)) << "the other light keywords are cleared";
    // The list also holds a point light, so one spot light is enough to select SPOT over POINT.
    EXPECT_FALSE(keywords.IsEnabled(3));

    // Only directional lights: neither SPOT nor POINT.
    SetupVertexLightsFromActive(1, &pointers[1], keywords);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordSpot));
    EXPECT_FALSE(keywords.IsEnabled(3));
}

// A directional light that is neither the main light nor a pixel light goes
// into the object's harmonics whole, from the direction it shines from.
TEST_F(ForwardLightingTest, ADirectionalLightBeyondThePixelLimitGoesIntoTheHarmonicsAtFullWeight)
{
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(90, 0, 0));    // shining down
    Light& second = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, 90, 0)); // shining along +x
    second.SetColor(ColorRGBA(1, 0.5f, 0.25f, 1));
    AddDirectionals({&sun, &second});
    refs = {{0, 2.0f}, {1, 1.0f}};
    ambient.SetZero();
    // A non-zero start shows that the light is added to the ambient term and does not replace it.
    ambient.sh[0] = 0.125f;
    // The limit of 0 leaves the main light in place, since it takes no pixel slot; only the second
    // light is pushed out. Directional lights do not use the vertex slots either, so it goes
    // straight to the harmonics.
    const ForwardLightsBlock& b = Build(0);
    EXPECT_EQ(b.mainLight, &active.lights[0]);
    EXPECT_EQ(b.addLightCount, 0);
    EXPECT_EQ(b.vertexLightCount, 0);
    SphericalHarmonicsL2 expected = ambient;
    expected.AddDirectionalLight(second.GetForward() * -1.0f, second.GetFinalColor());
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_NEAR(b.sh.sh[i], expected.sh[i], 1e-6f) << i;
    // Without this check the comparison could also pass if AddDirectionalLight did nothing,
    // because both sides would then equal the ambient term.
    EXPECT_GT(std::fabs(b.sh.sh[1] - ambient.sh[1]) + std::fabs(b.sh.sh[3] - ambient.sh[3]), 1e-3f)
        << "the light changed the harmonics";
}

// A point light past the four vertex slots lights the harmonics from its
// direction as seen from the object's centre, attenuated at the larger of its
// squared distance and the object's squared extent, and dimmed further by
// range^2 / extent^2 when the object is larger than its range.
TEST_F(ForwardLightingTest, ALocalLightBeyondTheVertexSlotsLightsTheHarmonicsFromTheObjectsCentre)
{
    const struct
    {
        const char* what;
        Vector3f centre, extents, light;
        float range;
    } cases[] = {
        {"straight ahead", Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(0, 0, 3), 10.0f},
        {"an object away from the origin", Vector3f(4, -2, 1), Vector3f(1, 1, 1), Vector3f(4, 1, 1), 10.0f},
        {"an object larger than the range", Vector3f(4, -2, 1), Vector3f(3, 3, 3), Vector3f(4, -2, 2), 4.0f},
        {"a light at the centre", Vector3f(2, 2, 2), Vector3f(0.5f, 0.5f, 0.5f), Vector3f(2, 2, 2), 10.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        active = ActiveLights();
        refs.clear();
        // The box in world space keeps an extent of 1 while localExtents varies, so the expected
        // attenuation can only match if the size is taken from localExtents and just the centre
        // from the world bounds.
        object.worldBounds = AABB(c.centre, Vector3f(1, 1, 1));
        object.localExtents = c.extents;
        // Fills the four vertex slots, so the fifth light, with the lowest importance, is the only
        // one left for the harmonics.
        AddPoints({5, 4, 3, 2});
        Light& fifth = MakeLight(kLightPoint, c.light);
        fifth.SetRange(c.range);
        fifth.SetColor(ColorRGBA(1, 0.5f, 0.25f, 1));
        ActiveLight a;
        a.light = &fifth;
        a.type = kLightPoint;
        a.cullingMask = 0xFFFFFFFFu;
        active.lights.push_back(a);
        refs.push_back({int32_t(active.lights.size() - 1), 1.0f});
        active.counts[kActiveOnscreenPoint] = int(active.lights.size());
        const ForwardLightsBlock& b = Build(0);
        ASSERT_EQ(b.vertexLightCount, 4);

        const Vector3f toLight = c.light - c.centre;
        const float s = SqrMagnitude(toLight), e = SqrMagnitude(c.extents), r2 = c.range * c.range;
        // First case: s = 9, e = 3, r2 = 100, giving 1 / (2.25 + 1), about 0.308. Taking the
        // larger of s and e keeps a light inside a large object from becoming too bright.
        float attenuation = 1.0f / (25.0f * std::max(s, e) / r2 + 1.0f);
        // Only the third case gets here: e = 27 and r2 = 16, so 1 / 43.1875 is scaled by 16 / 27,
        // to about 0.0137.
        if (e > r2)
            attenuation *= r2 / e;
        SphericalHarmonicsL2 expected;
        expected.SetZero();
        // A light exactly at the centre has no direction; the zero vector avoids dividing by a
        // zero length.
        expected.AddDirectionalLight(s > 0.0f ? toLight / std::sqrt(s) : Vector3f(0, 0, 0),
                                     fifth.GetFinalColor() * attenuation);
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            EXPECT_NEAR(b.sh.sh[i], expected.sh[i], 1e-6f) << i;
    }
}

// The object lighting flags the render loops pass, bit by bit.
TEST(ForwardLightingFlags, EachFlagHasItsBit)
{
    // Each value is a separate power of two, so flags can be combined with a bitwise or:
    // lightmapped together with no add pass is 5.
    EXPECT_EQ(uint32_t(kForwardLightmapped), 1u);
    EXPECT_EQ(uint32_t(kForwardVertexLitOnly), 2u);
    EXPECT_EQ(uint32_t(kForwardNoAddPass), 4u);
    EXPECT_EQ(uint32_t(kForwardBakedProbesAvailable), 8u);
    EXPECT_EQ(uint32_t(kForwardRealtimeProbesAvailable), 16u);
}
