// The animation module in the started engine: its slot and skinning hook,
// the bindings the other modules register through it, a blend-shape curve
// played through those bindings, and stop and start.
#include "Runtime/Mono/AnimationBindingRegistry.h"
#include "Runtime/animation/Animation.h"
#include "Runtime/animation/KinetraAnimation.h"
#include "core/utility/CRC32.h"
#include "core/base/Service.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/ClipAssetBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using databuild::ClipChannel;
using databuild::CurveKey;

// The class ID is compared as well as the pointer, because a binding stored under the right kind
// but for another class would still be non-null. Each failure prints its kind, since the loop
// shares two checks among all rows.
TEST(AnimationModule, TheStartedEngineHoldsTheModuleAndEveryBindingRegisteredThroughIt)
{
    objects_test::EnsureObjectModel();
    EXPECT_NE(Service<IAnimation>::Get(), nullptr);
    EXPECT_NE(Service<IAnimatorSkinning>::Get(), nullptr);
    EXPECT_NE(Service<const SkinMatrixJobRunner>::Get(), nullptr);
    EXPECT_NE(Service<IAnimationStateNetworkProvider>::Get(), nullptr);
    // The classes initialise after the start-up entries, so each module saw
    // the slot set when it registered.
    const struct
    {
        int kind;
        ClassID classID;
    } rows[] = {
        {kBindingBlendShape, kClassSkinnedMeshRenderer},      {kBindingRendererMaterialSlot, kClassRenderer},
        {kBindingRendererMaterialProperty, kClassRenderer},   {kBindingSpriteRendererSprite, kClassSpriteRenderer},
        {24, kClassMonoBehaviour},
    };
    for (const auto& row : rows)
    {
        EXPECT_NE(GetIAnimationBinding(row.kind), nullptr) << "kind " << row.kind;
        EXPECT_EQ(GetIAnimationBindingClassID(row.kind), row.classID) << "kind " << row.kind;
    }
}

// The mesh has two channels and only the second is animated, so a lookup that ignored the name and
// took channel 0 would fail both weight checks.
TEST(AnimationModule, ABlendShapeCurveDrivesTheRenderersWeightThroughTheGenericBindings)
{
    objects_test::EnsureObjectModel();
    Mesh* mesh = NewObject<Mesh>();
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    const char* names[2] = {"Smile", "Frown"};
    for (int i = 0; i < 2; ++i)
    {
        shapes.shapes.push_back(MeshBlendShape{0, 0, false, false});
        shapes.fullWeights.push_back(100.0f);
        // The hash covers exactly strlen bytes, without the terminating zero. Channel i uses the
        // one shape and the one full weight pushed just before it.
        shapes.channels.push_back(MeshBlendShapeChannel{
            names[i], CRC32Finalize(CRC32Update(CRC32Begin(), names[i], std::strlen(names[i]))), i, 1});
    }
    Velto::GameObject& root = CreateGameObject("Figure", "Transform", nullptr);
    Velto::GameObject& face = CreateGameObject("Face", "Transform", "SkinnedMeshRenderer", nullptr);
    face.GetTransform().SetParent(&root.GetTransform(), 0);
    SkinnedMeshRenderer* renderer = face.QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    renderer->SetMesh(mesh);

    ClipChannel frown;
    // The path is relative to the transform given to the player, here root, so it names the child
    // and not "Figure/Face".
    frown.path = "Face";
    frown.attribute = "blendShape.Frown";
    frown.classID = kClassSkinnedMeshRenderer;
    frown.customType = kBindingBlendShape;
    // Both slopes equal the rise per second, so the curve is a straight line: at 0.25 the weight
    // is 25.
    frown.components = {{CurveKey{0, 0, 100, 100}, CurveKey{1, 100, 100, 100}}};
    AnimationClip* clip = databuild::BuildAnimationClip({frown}, 0, 1);
    ASSERT_NE(clip->GetRuntimeAsset(), nullptr);
    {
        // The inner block ends the player's life before the hierarchy and the clip it was built on
        // are destroyed.
        animation_test::ClipPlayer player(*clip, root.GetTransform());
        ASSERT_EQ(player.BoundCount(), 1);
        for (float t : {0.0f, 0.25f, 1.0f})
        {
            player.Sample(t);
            EXPECT_NEAR(renderer->GetBlendShapeWeight(1), 100 * t, 1e-3f) << "at " << t;
            EXPECT_EQ(renderer->GetBlendShapeWeight(0), 0.0f) << "the other channel stays";
        }
    }
    // Destroying the root takes its child Face along; the clip and the mesh belong to no game
    // object and are destroyed separately.
    DestroyGameObjectHierarchy(root);
    DestroySingleObject(clip);
    DestroySingleObject(mesh);
}

// The services are shared by the whole process, so the test ends with the module started again;
// leaving it stopped would break tests that run later and expect the slots to be set.
TEST(AnimationModule, StopClearsTheSlotAndTheHookAndStartSetsThemAgain)
{
    objects_test::EnsureObjectModel();
    ASSERT_NE(Service<IAnimation>::Get(), nullptr);
    StopAnimationModule(nullptr);
    EXPECT_EQ(Service<IAnimation>::Get(), nullptr);
    EXPECT_EQ(Service<IAnimatorSkinning>::Get(), nullptr);
    EXPECT_EQ(Service<const SkinMatrixJobRunner>::Get(), nullptr);
    StopAnimationModule(nullptr); // a second stop finds nothing to free
    StartAnimationModule(nullptr);
    EXPECT_NE(Service<IAnimation>::Get(), nullptr);
    EXPECT_NE(Service<IAnimatorSkinning>::Get(), nullptr);
    // This one is an ASSERT because the next line dereferences the pointer.
    ASSERT_NE(Service<const SkinMatrixJobRunner>::Get(), nullptr);
    EXPECT_EQ(Service<const SkinMatrixJobRunner>::Get()->run, &RunSkinMatrixJob);
}
