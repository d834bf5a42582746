// The renderer animation bindings: which attribute names bind, and what the
// bound values read and write.
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "Runtime/core/utility/CRC32.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/meshes/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
TEST(RendererAnimationBinding, MaterialPropertyNamesBindByKindAndComponent)
{
    std::unique_ptr<IAnimationBinding> b(CreateRendererAnimationBinding(kBindingRendererMaterialProperty));
    GenericBinding out;
    ASSERT_TRUE(b->GenerateBinding("material._Color.a", false, out));
    EXPECT_EQ(out.attribute >> 30, 1u);
    EXPECT_EQ((out.attribute >> 28) & 3u, 3u);
    ASSERT_TRUE(b->GenerateBinding("material._Glossiness", false, out));
    EXPECT_EQ(out.attribute >> 30, 2u);
    EXPECT_FALSE(b->GenerateBinding("material._Color.rg", false, out));
    EXPECT_FALSE(b->GenerateBinding("material._Color.q", false, out));
    EXPECT_FALSE(b->GenerateBinding("material._Color.r", true, out)) << "object-reference curves do not bind";
    EXPECT_TRUE(b->GenerateBinding("material.", false, out)) << "an empty float property";
}

TEST(RendererAnimationBinding, ValuesGoThroughTheRenderersOwnProperties)
{
    Velto::GameObject& go = CreateGameObject("Animated", "Transform", "SpriteRenderer", nullptr);
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(go.FindComponentExact(kClassSpriteRenderer));
    std::unique_ptr<IAnimationBinding> property(CreateRendererAnimationBinding(kBindingRendererMaterialProperty));
    GenericBinding generic;
    ASSERT_TRUE(property->GenerateBinding("material._Tint.y", false, generic));
    int attribute = 0;
    EXPECT_EQ(property->GetValueType(renderer, generic, &attribute), 100002);
    BoundCurve bound{renderer, kBindingRendererMaterialProperty, uint32_t(attribute)};
    property->SetFloatValue(bound, 0.75f);
    EXPECT_FLOAT_EQ(property->GetFloatValue(bound), 0.75f);
    FastPropertyName tint;
    tint.Init("_Tint");
    ASSERT_NE(renderer->GetCustomProperties()->FindVector(tint.index), nullptr);

    // Material slots past the count read 0 and ignore writes.
    std::unique_ptr<IAnimationBinding> slots(CreateRendererAnimationBinding(kBindingRendererMaterialSlot));
    ASSERT_TRUE(slots->GenerateBinding("m_Materials.Array.data[2]", true, generic));
    BoundCurve slot{renderer, kBindingRendererMaterialSlot, generic.attribute};
    renderer->SetMaterialCount(2);
    slots->SetPPtrValue(slot, 1234);
    EXPECT_EQ(slots->GetPPtrValue(slot), 0);
    slot.attribute = 1;
    slots->SetPPtrValue(slot, 1234);
    EXPECT_EQ(slots->GetPPtrValue(slot), 1234);
    EXPECT_FALSE(slots->GenerateBinding("m_Materials.Array.data[1]", false, generic));

    std::unique_ptr<IAnimationBinding> sprite(CreateRendererAnimationBinding(kBindingSpriteRendererSprite));
    EXPECT_FALSE(sprite->GenerateBinding("m_Sprite", false, generic)) << "a float curve does not bind";
    ASSERT_TRUE(sprite->GenerateBinding("m_Sprite", true, generic));
    Sprite* s = NewObject<Sprite>();
    BoundCurve spriteCurve{renderer, kBindingSpriteRendererSprite, 0};
    sprite->SetPPtrValue(spriteCurve, s->GetInstanceID());
    EXPECT_EQ(sprite->GetPPtrValue(spriteCurve), s->GetInstanceID());
    DestroyGameObjectHierarchy(go);
    DestroySingleObject(s);
}
TEST(RendererAnimationBinding, BlendShapeCurvesBindToTheMeshChannels)
{
    Mesh* mesh = NewObject<Mesh>();
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    const char* names[2] = {"Smile", "Frown"};
    for (int i = 0; i < 2; ++i)
    {
        shapes.shapes.push_back(MeshBlendShape{0, 0, false, false});
        shapes.fullWeights.push_back(100.0f);
        shapes.channels.push_back(MeshBlendShapeChannel{names[i],
                                                        CRC32Finalize(CRC32Update(CRC32Begin(), names[i], std::strlen(names[i]))),
                                                        i, 1});
    }
    Velto::GameObject& go = CreateGameObject("Face", "Transform", "SkinnedMeshRenderer", nullptr);
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(go.FindComponentExact(kClassSkinnedMeshRenderer));
    renderer->SetMesh(mesh);
    std::unique_ptr<IAnimationBinding> b(CreateRendererAnimationBinding(kBindingBlendShape));
    GenericBinding generic;
    EXPECT_FALSE(b->GenerateBinding("Smile", false, generic)) << "no prefix, no curve";
    ASSERT_TRUE(b->GenerateBinding("blendShape.Frown", false, generic));
    int channel = -1;
    EXPECT_EQ(b->GetValueType(renderer, generic, &channel), 100002);
    EXPECT_EQ(channel, 1);
    BoundCurve bound{renderer, kBindingBlendShape, uint32_t(channel)};
    b->SetFloatValue(bound, 40.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 40.0f);
    EXPECT_EQ(b->GetFloatValue(bound), 40.0f);
    ASSERT_TRUE(b->GenerateBinding("blendShape.Wink", false, generic));
    EXPECT_EQ(b->GetValueType(renderer, generic, &channel), -1) << "the mesh lacks the channel";
    DestroyGameObjectHierarchy(go);
    DestroySingleObject(mesh);
}
} // namespace
