// Light halos: handles, the near fade, the strip layout, the draw limit and
// layer masks.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "Runtime/camera/effects/Halos.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "tests/camera/effects/EffectsTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cstring>

using namespace effects_test;

namespace
{
class HalosTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        if (GetScriptMapper()->FindShader("Hidden/Internal-Halo") == nullptr)
            RegisterShader("Hidden/Internal-Halo", 1);
        go = &objects_test::NewGameObject("Halo Camera");
        camera = &objects_test::AddTestComponent<Camera>(*go);
        camera->Reset();
    }
    void TearDown() override
    {
        objects_test::DestroyNow(go);
        EffectsTest::TearDown();
    }

    // The vertices of the last drawn chunk.
    std::vector<EffectVertex> Drawn()
    {
        const auto& drawn = device->GetRecordingVBO()->drawn;
        if (drawn.empty())
            return {};
        std::vector<EffectVertex> out(drawn.back().vertexCount);
        std::memcpy(out.data(), drawn.back().vertices.data(), out.size() * sizeof(EffectVertex));
        return out;
    }

    HaloManager halos;
    Velto::GameObject* go = nullptr;
    Camera* camera = nullptr;
    ShaderPassContext context;
};
} // namespace

TEST_F(HalosTest, HandlesCountUpFromTheLastRecord)
{
    EXPECT_EQ(halos.AddHalo(), 1);
    EXPECT_EQ(halos.AddHalo(), 2);
    halos.DeleteHalo(1);
    EXPECT_EQ(halos.AddHalo(), 3);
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

TEST_F(HalosTest, EachHaloIsOneStripOfTwentyOneVerticesInViewSpace)
{
    const int32_t h = halos.AddHalo();
    halos.UpdateHalo(h, Color32(255, 255, 255, 255), 1, Vector3f(1, 2, 10), 1.0f); // 10 in front: view z -10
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
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device->GetViewMatrix(), Matrix4x4f().MakeTranslation(Vector3f(5, 5, 5))))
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
    EXPECT_EQ(Drawn().size(), size_t(HaloManager::kMaxHalos - 1) * 21) << "the first is on no layer";

    device->ClearAll();
    camera->SetCullingMask(2);
    halos.RenderRenderable(*camera, false, context);
    EXPECT_TRUE(device->GetRecordingVBO()->drawn.empty()) << "no halo shares a layer with the camera";

    device->ClearAll();
    camera->SetCullingMask(~0u);
    halos.RenderRenderable(*camera, true, context);
    EXPECT_TRUE(device->GetRecordingVBO()->drawn.empty()) << "nothing for replacement-shader culls";
}
