// The Animator over frames of the director's phases: binding and unbinding,
// its hierarchy and a float property driven through its controller, the
// stored form, the culling modes and visibility, root transform values with
// and without "OnAnimatorMove", events fired on the main thread, and
// callbacks that take the controller away.
#include "tests/animation/AnimatorTestSupport.h"

#include "Runtime/Mono/AnimationBindingRegistry.h"
#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/AnimatorControllerPlayable.h"
#include "Runtime/animation/Avatar.h"
#include "Runtime/animation/director/Director.h"
#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/animation/kinetra/HumanNames.h"
#include "Runtime/animation/kinetra/ValueArray.h"
#include "core/base/CurrentThread.h"
#include "core/utility/CRC32.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/animation/kinetra/HumanBodyFixture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstdio>
#include <string>

using namespace animation_test;

namespace
{
// Adds renderers and a hand-made camera cull to the figure, so a test decides which renderer is in
// view. Show and Hide go through the scene's own notifications and do not touch the animator, so
// they also test the path from the scene to the animator.
class AnimatorTest : public AnimatorFixture
{
protected:
    // Each call makes another child named "Skin" below the root. The tests add their renderers
    // before UseController and then expect to find them in the animator's list.
    Renderer* AddRenderer()
    {
        Velto::GameObject& skin = CreateGameObject("Skin", "Transform", "MeshRenderer", nullptr);
        skin.GetTransform().SetParent(&m_Root->GetTransform(), 0);
        auto* renderer = static_cast<Renderer*>(skin.FindComponentDerivedFrom(kClassRenderer));
        return renderer;
    }
    // A camera's cull this frame that sees the given renderers: the scene
    // tells the ones that newly came into view.
    static void Cull(std::initializer_list<Renderer*> seen)
    {
        RendererScene& scene = GetRendererScene();
        std::vector<int32_t> indices;
        // The dynamic list counts from the end of the static nodes: with 10 static nodes, a
        // renderer with handle 12 becomes index 2. A renderer without a handle (-1) would give a
        // negative index, so Show checks the handle first.
        for (Renderer* r : seen)
            indices.push_back(r->GetSceneHandle() - scene.StaticNodeCount());
        VisibleIndexList lists[kCullRendererListCount];
        // The list holds a raw pointer into the vector, so indices must stay alive and unchanged
        // until OnSceneCulled returns.
        lists[kCullDynamicScene].indices = indices.data();
        lists[kCullDynamicScene].size = int32_t(indices.size());
        scene.OnSceneCulled(lists, CullingRendererLists());
    }
    static void Show(Renderer& renderer)
    {
        // A new renderer waits in a pending list and has no scene handle until the registrations
        // are processed.
        Renderer::ProcessPendingSceneRegistrations(true);
        // A failed ASSERT returns from Show only. The calling test goes on with the renderer still
        // out of view.
        ASSERT_NE(renderer.GetSceneHandle(), -1);
        GetRendererScene().NotifyBecameInvisible();
        Cull({&renderer});
    }
    // A frame whose cull does not see it; the next frame's start tells the
    // renderer, and through it its listeners, that it left the view.
    static void Hide(Renderer&)
    {
        // The first call closes the frame that saw the renderer, the empty cull makes a frame that
        // sees nothing, and the second call reports the loss. The parameter has no name because
        // the empty cull takes every renderer out of view, not just the one passed.
        GetRendererScene().NotifyBecameInvisible();
        Cull({});
        GetRendererScene().NotifyBecameInvisible();
    }
};

// Both curves rise by 1 in a second, so after frame i the arm and the weight stand at 0.25 * i:
// 0.25, 0.5 and 0.75. The loop stops short of 1, which keeps the check clear of what happens at
// the clip's end.
TEST_F(AnimatorTest, DrivesItsHierarchyAndAFloatPropertyThroughItsControllerFrameByFrame)
{
    UseController({ArmClip()});
    ASSERT_TRUE(m_Animator->IsBound());
    ASSERT_NE(m_Animator->GetControllerPlayable(), nullptr);
    ASSERT_NE(m_Animator->GetGraph(), nullptr) << "the controller playable plays on the animator's graph";
    EXPECT_EQ(m_Animator->GetRootPlayable(), m_Animator->GetControllerPlayable());
    for (int i = 1; i <= 3; ++i)
    {
        Frame(0.25f);
        SCOPED_TRACE(i);
        EXPECT_NEAR(ArmX(), 0.25f * i, 1e-4f);
        EXPECT_NEAR(m_Probe->weight, 0.25f * i, 1e-4f);
    }
}

TEST_F(AnimatorTest, ATransitionOfItsControllerKeepsTheBindingsAndPlaysOn)
{
    // Move plays the arm clip; the trigger Go goes at once to Far, whose clip
    // holds the arm at 10.
    m_Clips = {ArmClip(), MakeClip({Animated(TransformBinding("Arm", 1), {{databuild::CurveKey{0, 10, 0, 0},
                                                                            databuild::CurveKey{1, 10, 0, 0}}})})};
    // UseController builds a controller with a single state, so this one is put together by hand.
    // The Leaf numbers index m_Clips: 0 is the arm clip and 1 the clip that holds the arm at 10.
    databuild::ControllerDescription c;
    databuild::StateMachineDescription sm;
    sm.name = "Base";
    databuild::StateDescription move, far;
    move.name = "Move";
    move.motions.push_back(databuild::BlendTreeDescription::Leaf(0));
    databuild::TransitionDescription go;
    go.destination = "Far";
    // The threshold of 0 plays no part in the test: the condition only asks whether Go is set.
    go.conditions = {{kinetra::kConditionIf, "Go", 0}};
    move.transitions = {go};
    far.name = "Far";
    far.motions.push_back(databuild::BlendTreeDescription::Leaf(1));
    sm.states = {move, far};
    c.stateMachines = {sm};
    c.layers = {{"Base"}};
    c.parameters = {{"Go", kinetra::kTriggerType, 0}};
    m_Controller = databuild::BuildAnimatorController(c, m_Clips);
    m_Controller->PostLoad(0);
    m_Animator->SetController(m_Controller);
    Frame(0.25f);
    // Kept from before the trigger, to compare with the playable after the transition.
    const AnimatorControllerPlayable* playable = m_Animator->GetControllerPlayable();
    EXPECT_EQ(m_Animator->SetTriggerID(Animator::StringToHash("Go")), uint32_t(kParameterDone));
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_EQ(m_Animator->GetControllerPlayable(), playable);
    // Far is the second entry of sm.states, hence index 1.
    EXPECT_EQ(playable->GetLayerStateMachineMemory(0)->m_CurrentStateIndex, 1u)
        << "the transition's new playables did not make the animator bind again (which restarts the controller)";
    EXPECT_NEAR(ArmX(), 10.0f, 1e-3f);
}

TEST_F(AnimatorTest, ModifyingTheControllerClearsTheBindingsAndTheNextUpdateBindsAgain)
{
    UseController({ArmClip()});
    Frame(0.25f);
    // Tells the users of the controller about a change, though the test changed nothing in it: the
    // notification alone must clear the bindings.
    m_Controller->NotifyUsers();
    EXPECT_FALSE(m_Animator->IsBound()) << "\"OnDidModifyAnimatorController\" clears the bindings";
    Frame(0.25f);
    EXPECT_TRUE(m_Animator->IsBound());
    // Two frames of 0.25 have run, so a controller that played on would have the arm at 0.5. The
    // value 0.25 shows the restart.
    EXPECT_NEAR(ArmX(), 0.25f, 1e-4f) << "the controller's state starts again on the rebuilt bindings";

    // The rename travels from the clip to the controller and from there to the animator, with no
    // call to NotifyUsers by the test.
    m_Clips[0]->SetName("Renamed");
    EXPECT_FALSE(m_Animator->IsBound()) << "a clip of the controller notifies the animator too";
}

TEST_F(AnimatorTest, AnimatorsOfOneControllerShareItsBindingSetWhichAModificationRebuilds)
{
    UseController({ArmClip()});
    // This object has neither an "Arm" child nor a probe, yet it gets the same set: the set is
    // made from the controller's clips and not from the figure that plays them.
    Velto::GameObject& other = CreateGameObject("Other", "Transform", nullptr);
    AddComponent(other, kClassAnimator, nullptr, nullptr);
    Animator* second = other.QueryComponent<Animator>();
    ASSERT_NE(second, nullptr);
    second->SetController(m_Controller);
    Frame(0.25f);
    ASSERT_TRUE(m_Animator->IsBound() && second->IsBound());
    const AnimationSetBindings* shared = m_Controller->GetAnimationSetBindings();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(m_Animator->GetControllerBinding().m_AnimationSetBindings, shared);
    EXPECT_EQ(second->GetControllerBinding().m_AnimationSetBindings, shared);
    // Taken as a number now, because the set behind the pointer is replaced further down.
    const uint32_t floats = shared->floatBindingCount;

    // A further clip animating another float of the probe: the set of the
    // modified controller has it.
    AnimationClip* more = MakeClip({Animated(FloatBinding("", "other", kClassAnimatorProbe))});
    // Handed to m_Clips so that TearDown destroys it with the others.
    m_Clips.push_back(more);
    // Writes straight into the controller's clip list. The animators hear of it only through
    // NotifyUsers on the next line, so leaving that call out would leave them on the old set.
    m_Controller->GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(more));
    m_Controller->NotifyUsers();
    EXPECT_FALSE(m_Animator->IsBound() || second->IsBound());
    Frame(0.25f);
    ASSERT_TRUE(m_Animator->IsBound() && second->IsBound());
    const AnimationSetBindings* rebuilt = m_Controller->GetAnimationSetBindings();
    ASSERT_NE(rebuilt, nullptr);
    // The new clip has one float that no earlier clip animates, so the count grows by exactly one.
    EXPECT_EQ(rebuilt->floatBindingCount, floats + 1) << "made again from the controller's clips";
    EXPECT_EQ(m_Animator->GetControllerBinding().m_AnimationSetBindings, rebuilt);
    EXPECT_EQ(second->GetControllerBinding().m_AnimationSetBindings, rebuilt);
    EXPECT_NEAR(ArmX(), 0.25f, 1e-4f) << "the first animator plays on over the new set";

    // Destroyed by the test itself, since TearDown only knows the figure's root.
    objects_test::DestroyNow(&other);
    EXPECT_EQ(m_Controller->GetAnimationSetBindings(), rebuilt) << "an animator leaving keeps the controller's set";
}

TEST_F(AnimatorTest, AControllerDestroyedOrGivenNewDataLeavesItsAnimatorsNothingFreedToRead)
{
    UseController({ArmClip()});
    Frame(0.25f);
    ASSERT_TRUE(m_Animator->IsBound());
    // New data for the controller frees the set its animators share.
    m_Controller->SetControllerConstant(m_Controller->GetControllerConstant(),
                                        m_Controller->GetControllerSize());
    EXPECT_FALSE(m_Animator->IsBound()) << "the animators heard that the set went";
    Frame(0.25f);
    EXPECT_TRUE(m_Animator->IsBound());

    objects_test::DestroyNow(m_Controller);
    // Cleared so that TearDown does not destroy the controller a second time.
    m_Controller = nullptr;
    EXPECT_FALSE(m_Animator->IsBound());
    Frame(0.25f); // reads nothing of the destroyed controller
    // The reference to the destroyed controller now resolves to null, without the test having
    // called SetController.
    EXPECT_EQ(m_Animator->GetController(), nullptr);
}

TEST_F(AnimatorTest, DeactivationReleasesTheBindingsAndStopsTheGraphAndActivationStartsAgain)
{
    UseController({ArmClip()});
    Frame(0.25f);
    // Deactivation unbinds at once; the checks below need no frame in between.
    m_Root->Deactivate(Velto::kNormalDeactivate);
    EXPECT_FALSE(m_Animator->IsBound());
    EXPECT_EQ(m_Animator->GetGraph(), nullptr);
    Frame(0.25f);
    // The arm keeps the value of the last write. Unbinding does not put it back to where it stood
    // before the animation.
    EXPECT_NEAR(ArmX(), 0.25f, 1e-4f) << "an inactive animator writes nothing";
    m_Root->Activate();
    // Activation binds by itself, before the next frame runs.
    EXPECT_TRUE(m_Animator->IsBound());
    EXPECT_NE(m_Animator->GetGraph(), nullptr);
    Frame(0.25f);
    EXPECT_GT(ArmX(), 0.0f);
}

TEST_F(AnimatorTest, WithoutAControllerNothingBindsAndParametersReportNoGraph)
{
    Frame(0.25f);
    EXPECT_FALSE(m_Animator->EnsureBound());
    // Starts as true so that the check below shows the getter wrote to it even though it failed.
    bool value = true;
    EXPECT_EQ(m_Animator->GetBoolID(Animator::StringToHash("Flag"), value), Animator::kParameterNoGraph);
    EXPECT_FALSE(value) << "the out value starts false";
    EXPECT_EQ(m_Animator->SetFloatID(Animator::StringToHash("Speed"), 1), Animator::kParameterNoGraph);
    EXPECT_EQ(m_Animator->SetTriggerID(Animator::StringToHash("Go")), Animator::kParameterNoGraph);
    // The call has no result code, so an empty list is how a missing controller shows.
    std::vector<AnimatorClipInfoRecord> clips;
    m_Animator->GetCurrentClipInfo(0, clips);
    EXPECT_TRUE(clips.empty());
}

TEST_F(AnimatorTest, ADisabledAnimatorIsSkipped)
{
    UseController({ArmClip()});
    Frame(0.25f);
    // Unlike deactivation of the game object, this test only looks at the arm: a second frame of
    // 0.25 would have moved it to 0.5.
    m_Animator->SetEnabled(false);
    Frame(0.25f);
    EXPECT_NEAR(ArmX(), 0.25f, 1e-4f);
    m_Animator->SetEnabled(true);
    Frame(0.25f);
    EXPECT_GT(ArmX(), 0.25f);
}

TEST_F(AnimatorTest, AZeroTimeStepKeepsTheFirstEvaluationFlag)
{
    UseController({ArmClip()});
    // A step of zero still runs all three director hooks, but it does not count as the first
    // evaluation. The flag falls with the first frame that has a real time step.
    Frame(0);
    EXPECT_TRUE(m_Animator->GetAvatarBinding()->m_AvatarMemory->m_FirstEval);
    Frame(0.25f);
    EXPECT_FALSE(m_Animator->GetAvatarBinding()->m_AvatarMemory->m_FirstEval);
}

TEST_F(AnimatorTest, MovingTheGameObjectMovesTheAvatarRoot)
{
    UseController({ArmClip()});
    m_Root->GetTransform().SetPosition(Vector3f(3, 4, 5));
    // A reference into the avatar memory, so each check below reads the current value. No frame
    // runs in this test: the new position and scale must arrive when the transform changes and not
    // with the next evaluation.
    const kinetra::xform& root = m_Animator->GetAvatarBinding()->m_AvatarMemory->m_AvatarX;
    EXPECT_EQ(root.t.x, 3.0f);
    EXPECT_EQ(root.t.y, 4.0f);
    EXPECT_EQ(root.t.z, 5.0f);
    m_Root->GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(root.s.x, 2.0f);
    // The scale of a transform has three parts, and the fourth component stays at 1.
    EXPECT_EQ(root.s.w, 1.0f);
}

TEST_F(AnimatorTest, AHumanAvatarWithoutTransformHierarchyRunsItsIKPassAndProducesItsGlobalSkeletonPose)
{
    kinetra_test::HumanBody body;
    Avatar* avatar = NewObject<Avatar>();
    kinetra::AvatarConstant* constant =
        kinetra::CreateAvatarConstant(body.human->m_Skeleton.Get(), body.local, body.local, body.human, nullptr, -1,
                                      kinetra::xform(), avatar->GetAllocator());
    avatar->SetAsset(constant, 0);
    ASSERT_TRUE(avatar->IsHuman());
    // Without a transform hierarchy the pose has no bone objects to be written to, so the test
    // reads it from the animator's skeleton pose.
    m_Animator->SetHasTransformHierarchy(false);
    m_Animator->SetAvatar(avatar);
    // Its one layer asks for the scripts' IK pass.
    UseController({ArmClip()}, true);
    // The flag only changes what GetMessageInterest returns. The game object has to be told to ask
    // again, or the IK message would not reach the probe.
    m_Probe->ikInterested = true;
    m_Root->UpdateMessageInterest();
    ASSERT_TRUE(m_Animator->IsBound());
    EXPECT_TRUE(m_Animator->IsHuman());
    bool temporary = false;
    // The out flag says who owns the pose. If it is true, the pose was made for this call and must
    // go back through FreeTemporaryPose; if it is false, it belongs to the animator and must not
    // be freed, as with the second call below.
    kinetra::SkeletonPose* before = m_Animator->GetSkeletonPose(temporary);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(temporary) << "not written yet: made from the default pose";
    m_Animator->FreeTemporaryPose(before);
    // Moved after binding, so the pose has to follow the object and cannot just keep the position
    // it was bound at.
    m_Root->GetTransform().SetPosition(Vector3f(5, 0, 0));
    for (int i = 0; i < 3; ++i)
        Frame(0.25f);
    EXPECT_TRUE(m_Animator->IsSkeletonPoseWritten());
    kinetra::SkeletonPose* pose = m_Animator->GetSkeletonPose(temporary);
    ASSERT_NE(pose, nullptr);
    EXPECT_FALSE(temporary);
    const kinetra::float4 hips = pose->m_X[body.Node(kinetra::human::kHips)].t;
    EXPECT_TRUE(std::isfinite(hips.x) && std::isfinite(hips.y) && std::isfinite(hips.z));
    // The pose is in world space: with the root at x = 5 the hips must be near 5. The wide
    // tolerance leaves room for the body's own offset from the root.
    EXPECT_NEAR(hips.x, 5.0f, 0.5f) << "the pose stands where the game object is";
    EXPECT_EQ(m_Probe->ikLayers, std::vector<int>({0, 0, 0})) << "\"OnAnimatorIK\" once a frame for layer 0";
    // Deactivation releases the bindings, and with them the animator's use of the avatar, before
    // the avatar is destroyed. The fixture's TearDown runs too late for this, after the locals of
    // this test are gone.
    m_Root->Deactivate(Velto::kNormalDeactivate);
    DestroySingleObject(avatar);
}

TEST_F(AnimatorTest, AHumanAvatarRetargetsItsClipOntoTheTransformHierarchyKeepingTheBoneLengths)
{
    // The body's nodes as game objects below the root ("N1", "N1/N2", ...),
    // each at its rest transform; the skeleton knows them by path.
    kinetra_test::HumanBody body;
    kinetra::Skeleton& skeleton = *body.human->m_Skeleton;
    std::vector<Transform*> node(skeleton.m_Count, nullptr);
    std::vector<std::string> path(skeleton.m_Count);
    node[0] = &m_Root->GetTransform();
    // Node 0 is the root itself. Its path is empty, and the identifier of an empty path is 0.
    skeleton.m_ID[0] = 0;
    // The loop relies on each parent having a lower index than its children, since path[parent]
    // and node[parent] must be filled in before they are read.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        const std::string name = "N" + std::to_string(i);
        // A node below the root gets its bare name, with no leading slash. With node 1 under the
        // root and node 2 under node 1, the paths are "N1" and "N1/N2".
        path[i] = parent > 0 ? path[parent] + "/" + name : name;
        // The identifier is the CRC-32 of the whole path, not of the name. It has to match the
        // path of the game object made below, or the bone would not be found.
        skeleton.m_ID[i] = CRC32Finalize(CRC32Update(CRC32Begin(), path[i].data(), path[i].size()));
        Velto::GameObject& go = CreateGameObject(name.c_str(), "Transform", nullptr);
        node[i] = &go.GetTransform();
        // The parent is set first, so that the local position and rotation given next hold
        // relative to it.
        node[i]->SetParent(node[parent], 0);
        const kinetra::xform& x = body.local->m_X[i];
        node[i]->SetLocalPosition(Vector3f(x.t.x, x.t.y, x.t.z));
        node[i]->SetLocalRotation(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
    }
    // Measured on the game objects while they still stand at rest, before any frame can move them.
    // Entry 0 stays 0 and is not used.
    std::vector<float> restLength(skeleton.m_Count);
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        restLength[i] = Magnitude(node[i]->GetLocalPosition());

    Avatar* avatar = NewObject<Avatar>();
    avatar->SetAsset(kinetra::CreateAvatarConstant(&skeleton, body.local, body.local, body.human, nullptr, -1,
                                                   kinetra::xform(), avatar->GetAllocator()),
                     0);
    ASSERT_TRUE(avatar->IsHuman());
    m_Animator->SetAvatar(avatar);

    // A clip swinging the left upper leg forward and back: its muscle goes
    // from -1 to 1 over a second.
    int32_t muscle = -1;
    for (int32_t m = 0; m < int32_t(kinetra::human::kMuscleCount); ++m)
        if (std::string(kinetra::human::MuscleName(m)) == "Left Upper Leg Front-Back")
            muscle = m;
    ASSERT_GE(muscle, 0);
    databuild::ClipChannel channel;
    channel.attribute = kinetra::human::MuscleName(muscle);
    channel.classID = kClassAnimator;
    // The value rises by 2 in one second, so a slope of 2 at both keys makes the curve a straight
    // line: 2 * t - 1 at time t.
    channel.components = {{{0, -1, 2, 2}, {1, 1, 2, 2}}};
    AnimationClip* clip = databuild::BuildAnimationClip({channel}, 0, 1);
    // The index array says which curve of the clip drives which muscle. The clip has a single
    // channel, so its curve is number 0.
    clip->GetRuntimeAsset()->m_IndexArray[kinetra::kMuscleCurveMuscles + muscle] = 0;
    // No foot IK: the clip has no goals for the feet to reach.
    UseController({clip}, false, false);
    ASSERT_TRUE(m_Animator->IsBound());
    ASSERT_TRUE(m_Animator->IsHuman());

    const int32_t upperLeg = body.Node(kinetra::human::kLeftUpperLeg);
    const int32_t rightUpperLeg = body.Node(kinetra::human::kRightUpperLeg);
    const int32_t foot = body.Node(kinetra::human::kLeftFoot);
    // The rest rotation of the leg that no curve drives, read before the first frame.
    const Quaternionf rightRest = node[rightUpperLeg]->GetLocalRotation();
    std::vector<Vector3f> footAt;
    // Each turn runs one frame of 0.25, so t is the clip time after that frame. The values must
    // stay in step with the frame length.
    for (float t : {0.25f, 0.5f, 0.75f})
    {
        Frame(0.25f);
        // What the muscle says the leg's local rotation is.
        kinetra::HumanPose pose;
        kinetra::HumanPoseInit(pose);
        // The same line as the clip's curve: -0.5 at 0.25, 0 at 0.5 and 0.5 at 0.75.
        pose.m_DoFArray[muscle] = 2 * t - 1;
        // The scratch pose is set back in each turn, so that the expected rotation does not build
        // on that of the turn before.
        kinetra::SkeletonPoseCopy(*body.human->m_SkeletonPose, *body.scratch);
        kinetra::SetHumanBonesFromMuscles(*body.human, pose, *body.scratch);
        const kinetra::float4 want = body.scratch->m_X[upperLeg].q;
        const Quaternionf got = node[upperLeg]->GetLocalRotation();
        const float dot = got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w;
        // A quaternion and its negative are the same rotation, so the dot product may come out
        // near 1 or near -1. Its absolute value accepts both.
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-3f) << "the left upper leg as the muscle says at " << t;
        const Quaternionf r = node[rightUpperLeg]->GetLocalRotation();
        EXPECT_NEAR(std::fabs(r.x * rightRest.x + r.y * rightRest.y + r.z * rightRest.z + r.w * rightRest.w), 1.0f,
                    1e-3f)
            << "the right leg is not animated";
        // Retargeting may turn the bones but not stretch them, so the length of each local
        // position has to stay at its rest value.
        for (uint32_t i = 2; i < skeleton.m_Count; ++i)
            EXPECT_NEAR(Magnitude(node[i]->GetLocalPosition()), restLength[i], 1e-4f) << "bone " << i << " at " << t;
        // Taken relative to the upper leg, so that a movement of the whole body does not count as
        // a swing.
        footAt.push_back(node[foot]->GetPosition() - node[upperLeg]->GetPosition());
    }
    // Entries 0 and 2 are the samples at 0.25 and 0.75, where the muscle stands at -0.5 and 0.5,
    // the widest swing measured.
    EXPECT_GT(Magnitude(footAt[0] - footAt[2]), 0.1f) << "the swing moves the foot";
    for (const Vector3f& leg : footAt)
        EXPECT_NEAR(Magnitude(leg), Magnitude(footAt[1]), 1e-3f) << "the leg keeps its length through the swing";

    // As in the test above, the animator lets go of the avatar before it is destroyed.
    m_Root->Deactivate(Velto::kNormalDeactivate);
    DestroySingleObject(avatar);
}

// ---- stored form ------------------------------------------------------------------------------------------------

TEST_F(AnimatorTest, TheStoredFormKeepsEveryFieldInEachReadKind)
{
    // Supplies a real controller, so that the reference in the stored form has something to
    // resolve to.
    UseController({ArmClip()});
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        Animator* from = NewObject<Animator>();
        from->SetController(m_Controller);
        from->SetCullingMode(CullingSkipAll);
        from->SetUpdateMode(UpdateUnscaled);
        from->SetApplyRootMotion(true);
        from->SetLinearVelocityBlending(true);
        from->SetHasTransformHierarchy(false);
        from->SetAllowConstantClipSamplingOptimization(false);
        // A new pair for each read kind, so no value can be left over from the read before.
        Animator* to = NewObject<Animator>();
        RoundTrip(*from, *to, kind);
        EXPECT_EQ(to->GetController(), m_Controller);
        // No avatar was set, so this checks that a null reference comes back as null.
        EXPECT_EQ(to->GetAvatar(), nullptr);
        EXPECT_EQ(to->GetCullingMode(), CullingSkipAll);
        EXPECT_EQ(to->GetUpdateMode(), UpdateUnscaled);
        EXPECT_TRUE(to->GetApplyRootMotion());
        EXPECT_TRUE(to->GetLinearVelocityBlending());
        EXPECT_FALSE(to->GetHasTransformHierarchy());
        EXPECT_FALSE(to->GetAllowConstantClipSamplingOptimization());
        DestroySingleObject(from);
        DestroySingleObject(to);
    }
}

TEST(AnimatorStoredForm, TheBytesFollowTheFieldTable)
{
    objects_test::EnsureObjectModel();
    Animator* a = NewObject<Animator>();
    a->SetCullingMode(CullingSkipWrite);
    a->SetUpdateMode(UpdateFixedStep);
    // The test looks at the names in the type tree. The two references are checked one level
    // deeper, down to the file and path identifiers they are stored as.
    const TypeTree tree = ObjectTree(*a);
    const char* fields[] = {"m_Avatar",         "m_Controller",
                            "m_CullingMode",    "m_UpdateMode",
                            "m_ApplyRootMotion", "m_LinearVelocityBlending",
                            "m_HasTransformHierarchy", "m_AllowConstantClipSamplingOptimization"};
    for (const char* f : fields)
        EXPECT_FALSE(FindNode(tree, f).IsNull()) << f;
    EXPECT_FALSE(FindNode(tree, "m_Avatar.m_FileID").IsNull());
    EXPECT_FALSE(FindNode(tree, "m_Controller.m_PathID").IsNull());
    DestroySingleObject(a);
}

// Version 2 chose the fixed step with a flag.
struct AnimatePhysicsLayout
{
    int32_t updateMode;
    bool animatePhysics;
    template <class TF> void Transfer(TF& t)
    {
        // Marks the data as version 2, which makes the Animator look for the flag. Fields this
        // layout leaves out are simply not in the data.
        t.SetVersion(2);
        t.Transfer(updateMode, "m_UpdateMode");
        t.Transfer(animatePhysics, "m_AnimatePhysics");
    }
};

TEST(AnimatorStoredForm, AVersionTwoAnimatePhysicsFlagChoosesTheUpdateMode)
{
    objects_test::EnsureObjectModel();
    const struct
    {
        int32_t stored;
        bool animatePhysics;
        AnimatorUpdateMode expected;
    } cases[] = {{UpdateNormal, true, UpdateFixedStep},
                 {UpdateUnscaled, true, UpdateFixedStep},
                 {UpdateUnscaled, false, UpdateNormal},
                 {UpdateFixedStep, false, UpdateNormal}};
    for (const auto& c : cases)
    {
        // The last digit is the flag and the digits before it are the stored mode.
        SCOPED_TRACE(c.stored * 10 + c.animatePhysics);
        Animator* read = NewObject<Animator>();
        AnimatePhysicsLayout layout{c.stored, c.animatePhysics};
        ReadLayout(*read, layout);
        EXPECT_EQ(read->GetUpdateMode(), c.expected);
        DestroySingleObject(read);
    }
}

// Writes the seeds of the component's fuzz target (run by hand with
// --gtest_also_run_disabled_tests after a layout change).
TEST_F(AnimatorTest, DISABLED_WriteFuzzSeeds)
{
    UseController({ArmClip()});
    Animator* a = NewObject<Animator>();
    a->SetController(m_Controller);
    a->SetCullingMode(CullingSkipAll);
    a->SetUpdateMode(UpdateFixedStep);
    a->SetApplyRootMotion(true);
    // Two byte orders, each with and without type trees, give four files.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = big;
            options.typeTrees = trees;
            SerializedFileWriter writer(options);
            writer.AddObject(a, 1);
            // The controller goes into the same file as the animator that refers to it, so the
            // seed holds both ends of the reference.
            writer.AddObject(m_Controller, 2);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(writer.Write(bytes));
            // The four names run from "animator_little_plain" to "animator_big_trees".
            const std::string path = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/animator_component_transfer/" +
                                     "animator" + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain");
            // fopen does not create folders, so the corpus folder has to exist already; otherwise
            // the ASSERT below ends the run.
            FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    DestroySingleObject(a);
}

// ---- culling and visibility ---------------------------------------------------------------------------------------

TEST_F(AnimatorTest, CullingNoneIsVisibleWithoutRenderersTheOthersAreNot)
{
    UseController({ArmClip()});
    EXPECT_TRUE(m_Animator->IsVisible());
    for (AnimatorCullingMode mode : {CullingSkipWrite, CullingSkipAll})
    {
        // Changing the mode works out the visibility again at once. With no renderer to be seen,
        // these two modes give false, while CullingNone does not ask for renderers.
        m_Animator->SetCullingMode(mode);
        EXPECT_FALSE(m_Animator->IsVisible()) << mode;
        Frame(0.25f);
        EXPECT_FALSE(m_Animator->IsVisible()) << "and stays cleared";
    }
    m_Animator->SetCullingMode(CullingNone);
    EXPECT_TRUE(m_Animator->IsVisible());
}

TEST_F(AnimatorTest, CullingSkipWriteEvaluatesWhileInvisibleButWritesNothing)
{
    Renderer* renderer = AddRenderer();
    UseController({ArmClip()});
    m_Animator->SetCullingMode(CullingSkipWrite);
    ASSERT_EQ(m_Animator->GetRenderers().size(), 1u);
    Frame(0.25f);
    Frame(0.25f);
    // EvaluatedWeight reads the animator's workspace, while ArmX and the probe's weight read the
    // scene. The gap between them is what shows an evaluation without a write.
    EXPECT_NEAR(EvaluatedWeight(), 0.5f, 1e-4f) << "evaluated";
    // Compared exactly, because the arm must still hold its starting value.
    EXPECT_EQ(ArmX(), 0.0f) << "not written";
    EXPECT_EQ(m_Probe->weight, 0.0f);
    Show(*renderer);
    EXPECT_TRUE(m_Animator->IsVisible());
    // No frame runs between Show and this check. The arm jumps to the value last evaluated.
    EXPECT_NEAR(ArmX(), 0.5f, 1e-4f) << "written at once when it became visible";
    Frame(0.25f);
    EXPECT_NEAR(ArmX(), 0.75f, 1e-4f);
    Hide(*renderer);
    EXPECT_FALSE(m_Animator->IsVisible());
    // If this frame were written, the arm would stand at 0.85.
    Frame(0.1f);
    EXPECT_NEAR(ArmX(), 0.75f, 1e-4f);
}

TEST_F(AnimatorTest, CullingSkipAllEvaluatesUntilItsFirstWriteThenSkipsWhileInvisible)
{
    Renderer* renderer = AddRenderer();
    UseController({ArmClip()});
    m_Animator->SetCullingMode(CullingSkipAll);
    Frame(0.25f);
    Frame(0.25f);
    // The first write has not happened yet, so the mode that skips everything still evaluates
    // here: two frames of 0.25 give 0.5.
    EXPECT_NEAR(EvaluatedWeight(), 0.5f, 1e-4f) << "never written: evaluated every frame";
    Show(*renderer);
    Frame(0.25f);
    EXPECT_NEAR(ArmX(), 0.75f, 1e-4f);
    Hide(*renderer);
    // An evaluation would have brought the workspace to 0.875. It stays at 0.75, so this time the
    // evaluation itself was skipped and not just the write.
    Frame(0.125f);
    EXPECT_NEAR(EvaluatedWeight(), 0.75f, 1e-4f) << "written once: skipped while invisible";
    EXPECT_NEAR(ArmX(), 0.75f, 1e-4f);
}

TEST_F(AnimatorTest, BecomingVisibleUpdatesAtOnceWithoutAdvancingTheGraphASecondTime)
{
    Renderer* renderer = AddRenderer();
    UseController({ArmClip()});
    m_Animator->SetCullingMode(CullingSkipAll);
    Frame(0.25f);
    Frame(0.25f);
    // Read after both frames, so only Show could still change it.
    const double time = m_Animator->GetGraph()->GetTime();
    Show(*renderer);
    // Compared exactly on purpose: the time must be untouched, not just close.
    EXPECT_EQ(m_Animator->GetGraph()->GetTime(), time) << "the director advanced this frame already";
    // A second advance by the last step would have given 0.75.
    EXPECT_NEAR(ArmX(), 0.5f, 1e-4f) << "the pose of this frame's time, not one step ahead";
    Frame(0.25f);
    EXPECT_NEAR(ArmX(), 0.75f, 1e-4f);
}

TEST_F(AnimatorTest, ADestroyedRendererLeavesTheListAndTheRestDecideVisibility)
{
    Renderer* first = AddRenderer();
    Renderer* second = AddRenderer();
    UseController({ArmClip()});
    m_Animator->SetCullingMode(CullingSkipWrite);
    ASSERT_EQ(m_Animator->GetRenderers().size(), 2u);
    // The cull lists the first renderer only, so the second one stays out of view.
    Show(*first);
    EXPECT_TRUE(m_Animator->IsVisible());
    // The renderer goes with its game object, and the list and the visibility are right straight
    // away, without a frame.
    objects_test::DestroyNow(first->GetGameObjectPtr());
    EXPECT_EQ(m_Animator->GetRenderers().size(), 1u);
    EXPECT_FALSE(m_Animator->IsVisible()) << "the one left is not visible";
    Show(*second);
    EXPECT_TRUE(m_Animator->IsVisible());
}

TEST_F(AnimatorTest, MaterialValuesItAnimatesAreClearedWhenItDeactivatesAndADestroyedRendererIsForgotten)
{
    Renderer* renderer = AddRenderer();
    // Puts back the registered binding for this kind when the test ends, so the one registered
    // below does not stay for later tests.
    const animation_test::AnimationBindingRestore restore(kBindingRendererMaterialProperty);
    std::unique_ptr<IAnimationBinding> property(CreateRendererAnimationBinding(kBindingRendererMaterialProperty));
    // Registered as a raw pointer: the unique_ptr above stays the owner.
    RegisterIAnimationBinding(kClassRenderer, kBindingRendererMaterialProperty, property.get());
    GenericBinding glow;
    // Bindings hold the hash of the path, so the text must be the name that AddRenderer gives its
    // object.
    glow.path = Hash("Skin");
    glow.classID = kClassRenderer;
    glow.bindingKind = kBindingRendererMaterialProperty;
    // Path, class and kind are filled in by hand; GenerateBinding adds what it reads out of the
    // property's name.
    ASSERT_TRUE(property->GenerateBinding("material._Glow", false, glow));
    UseController({MakeClip({Animated(TransformBinding("Arm", 1)), Animated(glow)})});
    // The renderers whose values are animated are kept apart from those that decide visibility,
    // which GetRenderers returns.
    ASSERT_EQ(m_Animator->GetBoundRenderers().size(), 1u);
    EXPECT_EQ(m_Animator->GetBoundRenderers()[0], renderer);
    Frame(0.25f);
    EXPECT_NE(renderer->GetCustomProperties(), nullptr) << "the animated value went into its property block";
    EXPECT_TRUE(m_Animator->IsVisible()) << "a bound renderer does not take part in culling";

    m_Root->Deactivate(Velto::kNormalDeactivate);
    EXPECT_TRUE(m_Animator->GetBoundRenderers().empty());
    // Either having no property block or having an empty one counts as cleared.
    EXPECT_TRUE(renderer->GetCustomProperties() == nullptr || renderer->GetCustomProperties()->IsEmpty());
    m_Root->Activate();
    // The renderer has to be back in the list first, or its removal below would prove nothing.
    ASSERT_EQ(m_Animator->GetBoundRenderers().size(), 1u);
    objects_test::DestroyNow(renderer->GetGameObjectPtr());
    EXPECT_TRUE(m_Animator->GetBoundRenderers().empty()) << "a destroyed renderer leaves the list";
    Frame(0.25f);
    EXPECT_GT(ArmX(), 0.0f);
}

// ---- root motion and callbacks --------------------------------------------------------------------------------------

TEST_F(AnimatorTest, OnAnimatorMoveTakesTheRootTransformValuesOverWhateverApplyRootMotionSays)
{
    // The root's own position curve.
    UseController({MakeClip({Animated(TransformBinding("", 1)), Animated(TransformBinding("Arm", 1))})});
    const struct
    {
        bool interested;
        bool applyRootMotion;
        // The root is written only while nobody listens to the message. The last two cases differ
        // just in applyRootMotion and expect the same.
        bool rootMoves;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.interested * 10 + c.applyRootMotion);
        // Set back to exactly 0 in each case, so any other x afterwards was written by this frame.
        m_Root->GetTransform().SetLocalPosition(Vector3f(0, 0, 0));
        m_Probe->interested = c.interested;
        m_Probe->moves = 0;
        // Makes the game object read the probe's interest again. Without it, the flag set above
        // would have no effect.
        m_Root->UpdateMessageInterest();
        m_Animator->SetApplyRootMotion(c.applyRootMotion);
        Frame(0.25f);
        EXPECT_EQ(m_Probe->moves, c.interested ? 1 : 0);
        EXPECT_EQ(m_Root->GetTransform().GetLocalPosition().x != 0.0f, c.rootMoves);
        EXPECT_GT(ArmX(), 0.0f) << "the other transforms are written";
    }
}

// The arm clip plus Motion curves moving the root 2 units along x in a
// second.
AnimationClip* MotionClip()
{
    // The order matters: the arm takes curves 0 to 2 and the weight curve 3, so the motion curves
    // appended below start at 4.
    std::vector<ClipBinding> bindings = {Animated(TransformBinding("Arm", 1)),
                                         Animated(FloatBinding("", "weight", kClassAnimatorProbe))};
    const char* motion[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    for (int i = 0; i < 7; ++i)
    {
        // a is the value at time 0 and b the value at time 1. MotionT.x goes from 0 to 2,
        // MotionQ.w stays at 1, and the other five stay at 0, so the motion is a straight move
        // with no rotation. The slope b - a makes each curve a line.
        const float a = i == 6 ? 1.0f : 0.0f, b = i == 0 ? 2.0f : a;
        bindings.push_back(Animated(FloatBinding("", motion[i], kClassAnimator),
                                    {{databuild::CurveKey{0, a, b - a, b - a}, databuild::CurveKey{1, b, b - a, b - a}}}));
    }
    // The motion slots of the runtime asset are then pointed at these curves: MotionT.x at curve 4
    // and MotionQ.w at curve 10. A change to the bindings above has to be followed here.
    AnimationClip* clip = MakeClip(bindings);
    // The arm's three curves and the weight come first.
    for (int i = 0; i < 7; ++i)
        clip->GetRuntimeAsset()->m_IndexArray[kinetra::kMuscleCurveMotion + i] = 4 + i;
    return clip;
}

TEST_F(AnimatorTest, RootMotionMovesTheTransformUnlessOnAnimatorMoveOrTheSwitchSayOtherwise)
{
    UseController({MotionClip()});
    const struct
    {
        bool interested;
        bool applyRootMotion;
        bool moves;
    } cases[] = {{false, true, true}, {false, false, false}, {true, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.interested * 10 + c.applyRootMotion);
        m_Probe->interested = c.interested;
        m_Probe->moves = 0;
        m_Root->UpdateMessageInterest();
        m_Animator->SetApplyRootMotion(c.applyRootMotion);
        // The root is not put back between the cases, so the movement is measured from where the
        // frame began.
        const float before = m_Root->GetTransform().GetPosition().x;
        Frame(0.25f);
        // At 2 units a second, a step of 0.25 gives 0.5. The animator reports the motion in all
        // three cases, even when it does not apply it.
        EXPECT_NEAR(m_Animator->GetDeltaPosition().x, 0.5f, 1e-3f) << "the motion of a quarter second";
        EXPECT_NEAR(m_Animator->GetVelocity().x, 2.0f, 1e-2f);
        EXPECT_NEAR(m_Root->GetTransform().GetPosition().x - before, c.moves ? 0.5f : 0.0f, 1e-3f);
        EXPECT_EQ(m_Probe->moves, c.interested ? 1 : 0);
    }
}

TEST_F(AnimatorTest, RemovingTheControllerInsideOnAnimatorMoveStopsTheRestOfTheFrame)
{
    UseController({ArmClip()});
    // One ordinary frame first, so that a later write would show as 0.5 instead of 0.25.
    Frame(0.25f);
    m_Probe->interested = true;
    m_Root->UpdateMessageInterest();
    // Runs in the middle of the frame, after the evaluation and before the write. The animator has
    // to notice on return that its bindings are gone.
    m_Probe->onMove = [this] { m_Animator->SetController(nullptr); };
    Frame(0.25f);
    EXPECT_EQ(m_Probe->moves, 1);
    EXPECT_EQ(m_Animator->GetController(), nullptr);
    EXPECT_NEAR(ArmX(), 0.25f, 1e-4f) << "no write after the controller went";
    EXPECT_NEAR(m_Probe->weight, 0.25f, 1e-4f);
    // Later frames have no controller to play and leave the arm alone as well.
    Frame(0.25f);
    EXPECT_NEAR(ArmX(), 0.25f, 1e-4f);
}

// The thread and the destruction state are noted inside the callback, since the test could not
// find them out afterwards.
struct FiredEvent
{
    std::string name;
    bool mainThread;
    bool destroyForbidden;
};
// Globals, because the service holds a plain function pointer, which cannot carry the fixture
// along.
std::vector<FiredEvent> gFired;
std::function<void()> gOnEvent;

void RecordEvent(AnimationEvent& event, Object*, const void*, const void*)
{
    // Recorded before gOnEvent runs, so the event is counted even when the callback unbinds the
    // animator.
    gFired.push_back({event.functionName, IsMainThread(), IsImmediateDestroyForbidden() != 0});
    if (gOnEvent)
        gOnEvent();
}

// Replaces the service that fires animation events with RecordEvent for one test at a time, and
// gives the figure a clip with one event, "Hit". The former service is kept in m_PreviousFire and
// put back in TearDown.
class AnimatorEventTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        m_PreviousFire = Service<const AnimationEventFire>::Get();
        // Static, because the service is given its address and uses it after SetUp has returned.
        static const AnimationEventFire kRecordEvent{&RecordEvent};
        Service<const AnimationEventFire>::Set(&kRecordEvent);
        gFired.clear();
        gOnEvent = nullptr;
        AnimationClip* clip = ArmClip();
        AnimationEvent hit;
        // Lies between the ends of the first two frames, 0.25 and 0.5, so the first frame must not
        // fire it and the second must.
        hit.time = 0.3f;
        hit.functionName = "Hit";
        // Added before UseController, so the clip already has its event when the controller is
        // built and bound.
        clip->GetEvents().push_back(hit);
        UseController({clip});
    }
    void TearDown() override
    {
        Service<const AnimationEventFire>::Set(m_PreviousFire);
        // A test's callback may hold a pointer to this fixture, so it must not outlive it.
        gOnEvent = nullptr;
        AnimatorTest::TearDown();
    }
    const AnimationEventFire* m_PreviousFire = nullptr;
};

TEST_F(AnimatorEventTest, EventsFireOnTheMainThreadWithImmediateDestructionRefused)
{
    Frame(0.25f);
    EXPECT_TRUE(gFired.empty());
    Frame(0.25f);
    ASSERT_EQ(gFired.size(), 1u);
    EXPECT_EQ(gFired[0].name, "Hit");
    EXPECT_TRUE(gFired[0].mainThread);
    EXPECT_TRUE(gFired[0].destroyForbidden);
    // The refusal covers the callbacks only. Left in place, it would also stop the immediate
    // destruction that later code relies on.
    EXPECT_EQ(IsImmediateDestroyForbidden(), 0) << "allowed again after the callbacks";
    // The frame from 0.5 to 0.75 has passed the event already, so the count stays at 1.
    Frame(0.25f);
    EXPECT_EQ(gFired.size(), 1u);
}

TEST_F(AnimatorEventTest, UnbindingInsideAnEventStopsTheRestOfTheFrame)
{
    Frame(0.25f);
    // The probe listens for the move message, so a count of 0 below means that the step was
    // skipped and not that nobody was listening.
    m_Probe->interested = true;
    m_Root->UpdateMessageInterest();
    gOnEvent = [this] { m_Animator->SetController(nullptr); };
    Frame(0.25f);
    ASSERT_EQ(gFired.size(), 1u);
    EXPECT_EQ(m_Probe->moves, 0) << "no root motion step after the event unbound it";
    // A frame that ran to its end would have written 0.5.
    EXPECT_NEAR(ArmX(), 0.25f, 1e-4f) << "and no write";
}

// ---- parameters -------------------------------------------------------------------------------------------------

TEST(AnimatorParameters, TheIdentifierIsTheCrc32OfTheText)
{
    // Null and the empty text share the identifier 0, so neither can name a parameter.
    EXPECT_EQ(Animator::StringToHash(nullptr), 0u);
    EXPECT_EQ(Animator::StringToHash(""), 0u);
    EXPECT_EQ(Animator::StringToHash("hello"), 0x3610A686u);
    EXPECT_EQ(Animator::StringToHash("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    // Two parameters with such names could not be told apart by their identifiers.
    EXPECT_EQ(Animator::StringToHash("plumless"), Animator::StringToHash("buckeroo")) << "a known collision";
}

TEST(AnimatorParameters, OnlyTheTableCodesHaveATextAndItIsReportedWithTheName)
{
    objects_test::EnsureObjectModel();
    EXPECT_STREQ(Animator::ParameterErrorFormat(2), "Parameter type '%s' does not match.");
    EXPECT_STREQ(Animator::ParameterErrorFormat(4), "Parameter '%s' does not exist.");
    EXPECT_STREQ(Animator::ParameterErrorFormat(16), "Parameter '%s' is controlled by a curve.");
    // 6 is 2 | 4 and 20 is 16 | 4: a combination of codes has no text, so the code must match a
    // table entry exactly and is not tested bit by bit.
    for (uint32_t code : {0u, 1u, 6u, 8u, 64u, 20u})
        EXPECT_EQ(Animator::ParameterErrorFormat(code), nullptr) << code;
    Animator* a = NewObject<Animator>();
    objects_test::LogCapture log;
    EXPECT_EQ(a->ReportParameterError(4, "Jump"), "Parameter 'Jump' does not exist.");
    EXPECT_EQ(a->ReportParameterError(1, "Jump"), "");
    // The two reports leave a single entry: code 1 has no text, so it returns an empty string and
    // logs nothing.
    ASSERT_EQ(log.Entries().size(), 1u) << "a failed set is not silent";
    EXPECT_EQ(log.Entries()[0].message, "Parameter 'Jump' does not exist.");
    // The entry carries the animator's identifier, so a message can be traced to its object.
    EXPECT_EQ(log.Entries()[0].instanceID, a->GetInstanceID());
    DestroySingleObject(a);
}

TEST_F(AnimatorTest, ParameterOperationsForwardToTheControllerWithItsResultCodes)
{
    AnimationClip* clip = ArmClip();
    UseController({clip});
    const uint32_t speed = Animator::StringToHash("Speed"), flag = Animator::StringToHash("Flag");
    const uint32_t go = Animator::StringToHash("Go"), count = Animator::StringToHash("Count");
    EXPECT_EQ(m_Animator->SetFloatID(speed, 2), uint32_t(kParameterDone));
    EXPECT_EQ(m_Animator->SetIntegerID(count, 3), uint32_t(kParameterDone));
    EXPECT_EQ(m_Animator->SetBoolID(flag, true), uint32_t(kParameterDone));
    // The parameter exists but is a bool, which gives a different code from the unknown name on
    // the next line.
    EXPECT_EQ(m_Animator->SetFloatID(flag, 2), uint32_t(kParameterWrongType));
    EXPECT_EQ(m_Animator->SetFloatID(Animator::StringToHash("Nope"), 2), uint32_t(kParameterMissing));
    EXPECT_EQ(m_Animator->SetTriggerID(go), uint32_t(kParameterDone));
    EXPECT_EQ(m_Animator->SetTriggerID(speed), uint32_t(kParameterWrongType));
    bool b = false;
    EXPECT_EQ(m_Animator->GetBoolID(flag, b), uint32_t(kParameterDone));
    EXPECT_TRUE(b);
    // A trigger can be read as a bool: true while it is set and false after the reset.
    EXPECT_EQ(m_Animator->GetBoolID(go, b), uint32_t(kParameterDone));
    EXPECT_TRUE(b);
    EXPECT_EQ(m_Animator->ResetTriggerID(go), uint32_t(kParameterDone));
    EXPECT_EQ(m_Animator->GetBoolID(go, b), uint32_t(kParameterDone));
    EXPECT_FALSE(b);
    float f = 0;
    EXPECT_EQ(m_Animator->GetFloatID(speed, f), uint32_t(kParameterDone));
    // The failed calls above left the value of Speed as it was set.
    EXPECT_EQ(f, 2.0f);

    Frame(0.25f);
    std::vector<AnimatorClipInfoRecord> clips;
    m_Animator->GetCurrentClipInfo(0, clips);
    // State Move plays a single clip, so there is one record and it has the full weight.
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].m_ClipInstanceID, clip->GetInstanceID());
    EXPECT_EQ(clips[0].m_Weight, 1.0f);
}

TEST_F(AnimatorTest, ATriggerReachesOnlyTheFirstControllerPlayableAValueReachesAll)
{
    UseController({ArmClip()});
    // A second controller playable below the animator's own.
    kinetra::memory::KinetraAllocator heap{kMemAnimation};
    // Made from the test's own allocator, so it has to be destroyed with the same one at the end.
    AnimatorControllerPlayable* second = CreateAnimatorControllerPlayable(heap);
    // Both playables use the same controller but keep their parameter values apart, which is what
    // lets the test tell them from each other.
    second->SetController(m_Controller);
    ASSERT_TRUE(ConnectAnimationPlayable(second, m_Animator->GetControllerPlayable(), -1, 0));
    ASSERT_EQ(m_Animator->GetControllerPlayables().size(), 2u);
    AnimatorControllerPlayable* first = m_Animator->GetControllerPlayables()[0];
    EXPECT_EQ(first, m_Animator->GetControllerPlayable()) << "the root first";

    const uint32_t go = Animator::StringToHash("Go"), speed = Animator::StringToHash("Speed");
    EXPECT_EQ(m_Animator->SetTriggerID(go), uint32_t(kParameterDone));
    bool b = false;
    EXPECT_EQ(first->GetBool(go, b), kParameterDone);
    EXPECT_TRUE(b);
    EXPECT_EQ(second->GetBool(go, b), kParameterDone);
    EXPECT_FALSE(b) << "the trigger stays with the first";
    EXPECT_EQ(m_Animator->SetFloatID(speed, 3), uint32_t(kParameterDone));
    float f = 0;
    second->GetFloat(speed, f);
    EXPECT_EQ(f, 3.0f);
    // Go is a trigger in both playables, so each reports the wrong type, and joining two equal
    // codes gives that code again.
    EXPECT_EQ(m_Animator->SetFloatID(Animator::StringToHash("Go"), 3), uint32_t(kParameterWrongType))
        << "the codes of both, or-ed";

    // The second playable sits at input 1. It must be taken off the animator's tree before it is
    // destroyed, and before heap goes out of scope, because the fixture's TearDown runs after
    // that.
    DisconnectAnimationPlayable(m_Animator->GetControllerPlayable(), 1);
    ReleaseRecursive(second);
    second->DestroyTree(heap);
}
} // namespace
