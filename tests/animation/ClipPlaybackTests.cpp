// A clip made by the data builder, stored and loaded back, played frame by
// frame onto a small hierarchy: it moves one transform, turns and scales
// another and drives the colour of the renderer below through the material
// property binding.
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/ClipAssetBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace animation_test;
using databuild::ClipChannel;
using databuild::CurveKey;

namespace
{
// Straight lines between the keys: each key's slopes are the line's.
std::vector<CurveKey> Line(float v0, float v1, float duration = 1.0f)
{
    const float slope = (v1 - v0) / duration;
    return {CurveKey{0, v0, slope, slope}, CurveKey{duration, v1, slope, slope}};
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

class ClipPlayback : public testing::Test
{
protected:
    void SetUp() override
    {
        // The material property binding, as the renderers register it when
        // the animation module is present.
        if (GetIAnimationBinding(kBindingRendererMaterialProperty) == nullptr)
        {
            m_Binding.reset(CreateRendererAnimationBinding(kBindingRendererMaterialProperty));
            RegisterIAnimationBinding(kClassRenderer, kBindingRendererMaterialProperty, m_Binding.get());
        }
    }
    void TearDown() override
    {
        if (m_Binding)
            UnregisterIAnimationBinding(kBindingRendererMaterialProperty);
    }
    std::unique_ptr<IAnimationBinding> m_Binding;
};

TEST_F(ClipPlayback, ABuiltClipMovesTurnsScalesAndColoursAHierarchyOverFrames)
{
    Velto::GameObject& root = CreateGameObject("Figure", "Transform", nullptr);
    Velto::GameObject& arm = CreateGameObject("Arm", "Transform", nullptr);
    Velto::GameObject& hand = CreateGameObject("Hand", "Transform", "MeshRenderer", nullptr);
    arm.GetTransform().SetParent(&root.GetTransform(), 0);
    hand.GetTransform().SetParent(&arm.GetTransform(), 0);

    const float halfTurn = 0.70710678f; // sin and cos of 45 degrees: a quarter turn about z at the end
    std::vector<ClipChannel> channels(3);
    channels[0].kind = ClipChannel::kPosition;
    channels[0].path = "Arm";
    channels[0].components = {Line(0, 2), Line(1, 1), Line(0, -1)};
    channels[1].kind = ClipChannel::kRotation;
    channels[1].path = "Arm/Hand";
    channels[1].components = {Line(0, 0), Line(0, 0), Line(0, halfTurn), Line(1, halfTurn)};
    channels[2].kind = ClipChannel::kScale;
    channels[2].path = "Arm/Hand";
    channels[2].components = {Line(1, 3), Line(1, 3), Line(1, 3)};
    const char* colour[] = {"material._Color.r", "material._Color.g", "material._Color.b", "material._Color.a"};
    const float from[] = {0, 1, 0.5f, 1}, to[] = {1, 0, 0.5f, 0.25f};
    for (int c = 0; c < 4; ++c)
    {
        ClipChannel ch;
        ch.path = "Arm/Hand";
        ch.attribute = colour[c];
        ch.classID = kClassRenderer;
        ch.customType = kBindingRendererMaterialProperty;
        ch.components = {Line(from[c], to[c])};
        channels.push_back(ch);
    }
    AnimationClip* built = databuild::BuildAnimationClip(channels, 0, 1);
    ASSERT_NE(built->GetRuntimeAsset(), nullptr);
    EXPECT_FLOAT_EQ(built->GetLength(), 1.0f);

    // Played from its stored form, as a loaded clip is.
    AnimationClip* clip = NewObject<AnimationClip>();
    RoundTrip(*built, *clip, ReadKind::kTypeChecked);
    ASSERT_EQ(clip->GetBindingConstant().genericBindings.size(), 7u);

    ClipPlayer player(*clip, root.GetTransform());
    EXPECT_EQ(player.BoundCount(), 7);
    FastPropertyName colourName;
    colourName.Init("_Color");
    Renderer* renderer = hand.QueryComponent<Renderer>();
    ASSERT_NE(renderer, nullptr);
    for (int frame = 0; frame <= 30; ++frame)
    {
        const float t = frame / 30.0f;
        player.Sample(t);
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const Vector3f p = arm.GetTransform().GetLocalPosition();
        EXPECT_NEAR(p.x, 2 * t, 1e-4f);
        EXPECT_NEAR(p.y, 1, 1e-4f);
        EXPECT_NEAR(p.z, -t, 1e-4f);
        const float z = Lerp(0, halfTurn, t), w = Lerp(1, halfTurn, t), length = std::sqrt(z * z + w * w);
        const Quaternionf q = hand.GetTransform().GetLocalRotation();
        EXPECT_NEAR(q.z, z / length, 1e-4f);
        EXPECT_NEAR(q.w, w / length, 1e-4f);
        EXPECT_NEAR(q.x, 0, 1e-5f);
        EXPECT_NEAR(hand.GetTransform().GetLocalScale().y, 1 + 2 * t, 1e-4f);
        EXPECT_EQ(root.GetTransform().GetLocalPosition(), Vector3f(0, 0, 0)) << "the root is not animated";
        ColorRGBA c;
        ASSERT_NE(renderer->GetCustomProperties(), nullptr);
        ASSERT_TRUE(renderer->GetCustomProperties()->GetColor(colourName.index, c));
        EXPECT_NEAR(c.r, t, 1e-4f);
        EXPECT_NEAR(c.g, 1 - t, 1e-4f);
        EXPECT_NEAR(c.b, 0.5f, 1e-4f);
        EXPECT_NEAR(c.a, Lerp(1, 0.25f, t), 1e-4f);
    }
    // Past its end a clip holds its last keys.
    player.Sample(1.5f);
    EXPECT_NEAR(arm.GetTransform().GetLocalPosition().x, 2, 1e-4f);
    objects_test::DestroyNow(&root);
    DestroySingleObject(built);
    DestroySingleObject(clip);
}
} // namespace
