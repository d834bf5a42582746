// Light halos: handles, the near fade, the strip layout, the draw limit and
// layer masks.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "Runtime/camera/effects/Halos.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "tests/camera/effects/EffectsTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/LinearColorSpace.h"

#include <cstring>

using namespace effects_test;

namespace
{
// Checks how halo records become vertices by rendering them through a recording device and reading
// the bytes back. A test adds a halo, fills in its colour, layers, position and size through the
// returned handle, calls RenderRenderable, and inspects the last recorded chunk with Drawn(). The
// fixture gives each test a fresh manager and a camera at its defaults, while the device keeps its
// recordings until ClearAll(). Tests that render more than once therefore clear it in between, or
// they would read an earlier chunk.
class HalosTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // Registered only when the mapper has no shader of this name, so set-up works whether or
        // not an earlier test left one behind.
        if (GetScriptMapper()->FindShader("Hidden/Internal-Halo") == nullptr)
            RegisterShader("Hidden/Internal-Halo", 1);
        go = &objects_test::NewGameObject("Halo Camera");
        camera = &objects_test::AddTestComponent<Camera>(*go);
        camera->Reset();
    }
    void TearDown() override
    {
        // The camera sits on this object, so it goes first, while what the base fixture set up
        // still stands.
        objects_test::DestroyNow(go);
        EffectsTest::TearDown();
    }

    // The vertices of the last drawn chunk.
    std::vector<EffectVertex> Drawn()
    {
        const auto& drawn = device->GetRecordingVBO()->drawn;
        // back() on an empty list is undefined, so a render that drew nothing comes back as an
        // empty vector, which callers use to mean "not drawn".
        if (drawn.empty())
            return {};
        std::vector<EffectVertex> out(drawn.back().vertexCount);
        // The recording holds raw bytes; the copy is right only while the drawn layout is exactly
        // EffectVertex.
        std::memcpy(out.data(), drawn.back().vertices.data(), out.size() * sizeof(EffectVertex));
        return out;
    }

    HaloManager halos;
    Velto::GameObject* go = nullptr;
    Camera* camera = nullptr;
    ShaderPassContext context;
};
} // namespace

// A new handle is the last record's plus one, not the record count plus one: with 1 deleted, one
// record remains, and counting would hand out 2 a second time.
TEST_F(HalosTest, HandlesCountUpFromTheLastRecord)
{
    EXPECT_EQ(halos.AddHalo(), 1);
    EXPECT_EQ(halos.AddHalo(), 2);
    halos.DeleteHalo(1);
    EXPECT_EQ(halos.AddHalo(), 3);
    // Handle 1 is gone by now, so the surviving record must still show the defaults checked below.
    halos.UpdateHalo(1, Color32(1, 2, 3, 4), 1, Vector3f(0, 0, 0), 5.0f);
    ASSERT_EQ(halos.GetHalos().size(), 2u);
    EXPECT_EQ(halos.GetHalos()[0].handle, 2) << "order kept";
    EXPECT_EQ(halos.GetHalos()[0].size, 1.0f) << "an unknown handle changes nothing";
    EXPECT_EQ(halos.GetHalos()[0].color, Color32(0, 0, 0, 255));
}

TEST_F(HalosTest, HalosFadeAsTheCameraComesClose)
{
    struct Case
    {
        float sizesInFront;
        bool drawn;
        uint8_t red; // of 200
    };
    // With size 2 the halo lies at z = 2 * sizesInFront. The fade runs from nothing at one size to
    // full at two, so 1.5 gives half of 200. At exactly one size the halo is still drawn, but
    // black; nearer than that it is dropped.
    const Case cases[] = {{0.5f, false, 0}, {1.0f, true, 0}, {1.5f, true, 100}, {2.0f, true, 200}, {5.0f, true, 200}};
    for (const Case& c : cases)
    {
        HaloManager manager;
        const int32_t h = manager.AddHalo();
        manager.UpdateHalo(h, Color32(200, 100, 50, 255), 1, Vector3f(0, 0, 2.0f * c.sizesInFront), 2.0f);
        device->ClearAll();
        manager.RenderRenderable(*camera, false, context);
        const std::vector<EffectVertex> v = Drawn();
        ASSERT_EQ(!v.empty(), c.drawn) << c.sizesInFront;
        if (v.empty())
            continue;
        const Color32 color = Color32::FromWord(v[0].color);
        EXPECT_NEAR(color.r, c.red, 1) << c.sizesInFront;
    }
}

// In the fade every byte, alpha too, becomes (c * k) / 256 in integers: at
// one and a half sizes in front, k = 129.
TEST_F(HalosTest, TheNearFadeScalesEveryByteInIntegers)
{
    const int32_t h = halos.AddHalo();
    halos.UpdateHalo(h, Color32(255, 128, 63, 255), 1, Vector3f(0, 0, 3.0f), 2.0f);
    device->ClearAll();
    halos.RenderRenderable(*camera, false, context);
    const std::vector<EffectVertex> v = Drawn();
    ASSERT_FALSE(v.empty());
    // 255 * 129 / 256 = 128.5, 128 * 129 / 256 = 64.5 and 63 * 129 / 256 = 31.7, each cut down,
    // not rounded.
    EXPECT_EQ(Color32::FromWord(v[0].color), Color32(128, 64, 31, 128));
}

TEST_F(HalosTest, EachHaloIsOneStripOfTwentyOneVerticesInViewSpace)
{
    const int32_t h = halos.AddHalo();
    halos.UpdateHalo(h, Color32(255, 255, 255, 255), 1, Vector3f(1, 2, 10), 1.0f); // 10 in front: view z -10
    // Deliberately differs from the camera's own view: the vertices must follow the camera, not
    // this matrix, and the matrix must be back after the draw.
    device->SetViewMatrix(Matrix4x4f().MakeTranslation(Vector3f(5, 5, 5)));
    halos.RenderRenderable(*camera, false, context);
    const std::vector<EffectVertex> v = Drawn();
    ASSERT_EQ(v.size(), 21u);
    EXPECT_EQ(device->GetRecordingVBO()->drawn.back().topology, int(kPrimitiveTriangleStrip));
    const float cz = -10.0f + 0.333f;
    for (int i : {0, 1, 3, 19, 20})
    {
        EXPECT_FLOAT_EQ(v[size_t(i)].z, cz) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].u, 0.5f) << i;
    }
    // Rim: (x - size, y) first, then the corners going round, z unchanged.
    EXPECT_FLOAT_EQ(v[2].x, 0.0f);
    EXPECT_FLOAT_EQ(v[2].y, 2.0f);
    EXPECT_FLOAT_EQ(v[2].z, -10.0f);
    EXPECT_FLOAT_EQ(v[4].x, 0.0f);
    EXPECT_FLOAT_EQ(v[4].y, 1.0f);
    EXPECT_FLOAT_EQ(v[4].v, 0.0f);
    EXPECT_FLOAT_EQ(v[18].x, 0.0f) << "closes where it started";
    EXPECT_TRUE(
        Matrix4x4f::CompareApproximately(device->GetViewMatrix(), Matrix4x4f().MakeTranslation(Vector3f(5, 5, 5))))
        << "the view is restored";
}

TEST_F(HalosTest, AtMostTheLimitIsDrawnAndLayerMasksAreHonoured)
{
    for (int i = 0; i < 4000; ++i)
    {
        const int32_t h = halos.AddHalo();
        halos.UpdateHalo(h, Color32(255, 255, 255, 255), i == 0 ? 0 : 1, Vector3f(0, 0, 10), 1.0f);
    }
    halos.RenderRenderable(*camera, false, context);
    // Halo 0 has an empty layer mask yet uses up a place within the limit. Were the limit counted
    // after the layer test, kMaxHalos halos would be drawn. Drawn() sees one chunk, so they must
    // all share it.
    EXPECT_EQ(Drawn().size(), size_t(HaloManager::kMaxHalos - 1) * 21) << "the first is on no layer";

    device->ClearAll();
    // Mask 2 is bit 1 alone, while the halos have bit 0 or no bit.
    camera->SetCullingMask(2);
    halos.RenderRenderable(*camera, false, context);
    EXPECT_TRUE(device->GetRecordingVBO()->drawn.empty()) << "no halo shares a layer with the camera";

    device->ClearAll();
    // Every layer is let through again, so only the true flag can explain an empty result.
    camera->SetCullingMask(~0u);
    halos.RenderRenderable(*camera, true, context);
    EXPECT_TRUE(device->GetRecordingVBO()->drawn.empty()) << "nothing for replacement-shader culls";
}

// Every vertex of one halo's strip: the centre (raised by a third of the
// size towards the camera) alternating with the eight rim points, going
// round from the left, and the doubled centres at both ends.
TEST_F(HalosTest, TheStripAlternatesTheCentreWithTheRimGoingRoundFromTheLeft)
{
    const int32_t h = halos.AddHalo();
    halos.UpdateHalo(h, Color32(255, 255, 255, 255), 1, Vector3f(1, 2, 10), 2.0f); // view (1, 2, -10)
    halos.RenderRenderable(*camera, false, context);
    const std::vector<EffectVertex> v = Drawn();
    ASSERT_EQ(v.size(), 21u);
    // (x offset, y offset, u, v) in sizes, in strip order.
    const float rim[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0},  {0, -1, 0.5f, 0}, {1, -1, 1, 0},   {1, 0, 1, 0.5f},
                             {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},    {-1, 0, 0, 0.5f}};
    const float cz = -10.0f + 2.0f * 0.333f;
    auto expectCentre = [&](size_t i)
    {
        EXPECT_FLOAT_EQ(v[i].x, 1.0f) << i;
        EXPECT_FLOAT_EQ(v[i].y, 2.0f) << i;
        EXPECT_NEAR(v[i].z, cz, 1e-5f) << i;
        EXPECT_FLOAT_EQ(v[i].u, 0.5f) << i;
        EXPECT_FLOAT_EQ(v[i].v, 0.5f) << i;
    };
    expectCentre(0);
    // Centre and rim alternate: k = 0 gives vertices 1 and 2, k = 8 gives 17 and 18. The ninth rim
    // point repeats the first to close the ring. The repeated centres at the ends make triangles
    // without area, so consecutive halos can share one strip without a visible join.
    for (size_t k = 0; k < 9; ++k)
    {
        expectCentre(1 + 2 * k);
        const EffectVertex& r = v[2 + 2 * k];
        EXPECT_FLOAT_EQ(r.x, 1.0f + rim[k][0] * 2.0f) << "rim " << k;
        EXPECT_FLOAT_EQ(r.y, 2.0f + rim[k][1] * 2.0f) << "rim " << k;
        EXPECT_FLOAT_EQ(r.z, -10.0f) << "rim " << k;
        EXPECT_FLOAT_EQ(r.u, rim[k][2]) << "rim " << k;
        EXPECT_FLOAT_EQ(r.v, rim[k][3]) << "rim " << k;
    }
    expectCentre(19);
    expectCentre(20);
}

// In linear colour space the faded sRGB bytes are converted to linear: red,
// green and blue only, after the near fade.
TEST_F(HalosTest, InLinearSpaceTheFadedColourIsConvertedToLinear)
{
    velto::test::ProvideLinearColorSpace();
    // A destructor does the clean-up because a failing ASSERT returns from the test early, which
    // would leave linear space on for later tests.
    struct Restore
    {
        ~Restore() { velto::test::ClearColorSpaceSlots(); }
    } restore;
    struct Case
    {
        float sizesInFront;
        int r, g, b; // of (200, 100, 50)
    };
    // The second case fixes the order: 200 fades to 100, which converts to 32. Converting first
    // would give 147, fading to about 74.
    const Case cases[] = {{5.0f, 147, 32, 8}, {1.5f, 32, 8, 2}};
    for (const Case& c : cases)
    {
        HaloManager manager;
        const int32_t h = manager.AddHalo();
        manager.UpdateHalo(h, Color32(200, 100, 50, 200), 1, Vector3f(0, 0, 2.0f * c.sizesInFront), 2.0f);
        device->ClearAll();
        manager.RenderRenderable(*camera, false, context);
        const std::vector<EffectVertex> v = Drawn();
        ASSERT_FALSE(v.empty());
        const Color32 got = Color32::FromWord(v[0].color);
        EXPECT_NEAR(got.r, c.r, 1) << c.sizesInFront;
        EXPECT_NEAR(got.g, c.g, 1) << c.sizesInFront;
        EXPECT_NEAR(got.b, c.b, 1) << c.sizesInFront;
        // At 1.5 sizes alpha is only faded: 200 * 129 / 256 = 100.
        EXPECT_NEAR(got.a, c.sizesInFront > 2.0f ? 200 : 100, 1) << "alpha is not converted";
    }
}

// The running engine draws the halos as its one renderable of queue 3000.
TEST_F(HalosTest, HalosDrawAtRenderQueueThreeThousand)
{
    size_t at3000 = 0;
    // These callbacks are registered outside the test, and the fixture's own manager plays no
    // part; a second registration at 3000 would fail the count.
    for (const auto& c : GetCameraManager().GetCustomRenderQueueCallbacks())
        at3000 += c.queue == 3000;
    EXPECT_EQ(at3000, 1u);
}
