// Binding a set to a hierarchy built here and writing evaluated values back:
// paths, missing and duplicate transforms, trimming constant transforms that
// equal the scene, destroyed targets, and the optimised hierarchy.
#include "Runtime/animation/AnimatorBindings.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/ClipSampling.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "tests/animation/AnimationSetTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace animation_test;
using namespace kinetra;

namespace
{
// Holds everything a test builds, so that TearDown can free it. The usual path is: build children
// below Root, make a clip with Clip, create m_Set from it, bind m_Set to the hierarchy as
// m_Generic, then call Evaluate to sample and write. Sets and bindings are freed through
// m_Allocator; sampling buffers and avatars come from m_Arena.
class AnimatorBindingsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Bindings go before the set they were made from, and both before the clips and the
        // hierarchy they point to. A test that frees these itself sets the members back to null,
        // so nothing is freed twice.
        DestroyAnimatorGenericBindings(m_Generic, m_Allocator);
        DestroyAvatarBindingConstant(m_Avatar, m_Allocator);
        DestroyAnimationSetBindings(m_Set, m_Allocator);
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        if (m_Root)
            objects_test::DestroyNow(m_Root);
    }
    Transform& Root()
    {
        // Made on first use; a test that needs another kind of root puts its own object in m_Root
        // beforehand.
        if (m_Root == nullptr)
            m_Root = &CreateGameObject("Root", "Transform", nullptr);
        return m_Root->GetTransform();
    }
    Transform& Child(Transform& parent, const char* name, Vector3f position = Vector3f(0, 0, 0))
    {
        Transform& t = CreateGameObject(name, "Transform", nullptr).GetTransform();
        t.SetParent(&parent, 0);
        // Set after parenting, so the given position is the local one whatever the parent's own
        // transform.
        t.SetLocalPosition(position);
        return t;
    }
    AnimationClip* Clip(const std::vector<ClipBinding>& bindings)
    {
        m_Clips.push_back(MakeClip(bindings));
        return m_Clips.back();
    }
    // Samples clip 0 of the set at time into the bound layout and writes it.
    void Evaluate(float time)
    {
        const AnimationSetClip& record = m_Set->animationSet->m_ClipConstant[0];
        const kinetra::Clip& clip = *record.m_Clip->GetRuntimeAsset()->m_Clip;
        // The buffers fit one clip and one binding layout and are reused between calls, which lets
        // the streamed cache carry on from frame to frame. After binding another set, m_Cache must
        // be null again so that all four are rebuilt.
        if (m_Cache == nullptr)
        {
            m_Cache = CreateStreamedClipCache(clip, ClipCurveCount(clip), m_Arena);
            m_Row = CreateClipValues(clip, m_Arena);
            // Laid out by the bound values, not by the clip, so the slots match those the bindings
            // read.
            m_Values = CreateValueArray(m_Generic->controllerBindingConstant->dynamicValuesConstant, m_Arena);
            m_Mask = CreateValueArrayMask(m_Generic->controllerBindingConstant->dynamicValuesConstant, m_Arena);
        }
        SampleClip(clip, time, *m_Cache, *m_Row);
        // Moves the sampled row from clip order into the bound slots through the set's index
        // tables.
        ValueArrayFromClipValues(*m_Generic->controllerBindingConstant->dynamicValuesDefault, m_Row->m_Values.Get(),
                                 m_Row->m_Count, record.GetIndexTables(), ClipIntTable(), *m_Values, *m_Mask, false);
        SetTransformPropertyValues(*m_Generic, *m_Values, nullptr);
        SetGenericFloatPropertyValues(*m_Generic, *m_Values);
        // Sends the pending transform changes, so a test that wants to see them has to write the
        // values itself.
        SendTransformChanges(Root());
    }

    memory::KinetraAllocator m_Allocator{kMemAnimation};
    memory::ChainedAllocator m_Arena{4096};
    std::vector<AnimationClip*> m_Clips;
    Velto::GameObject* m_Root = nullptr;
    AnimationSetBindings* m_Set = nullptr;
    AnimatorGenericBindingConstant* m_Generic = nullptr;
    AvatarBindingConstant* m_Avatar = nullptr;
    StreamedClipCache* m_Cache = nullptr;
    ClipValues* m_Row = nullptr;
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_Mask = nullptr;
};

// Turns pairs of end values into straight one-second curves: both tangents equal the rise b - a,
// which keeps the cubic on the line. The pair (0, 2) gives 0.5 at time 0.25.
std::vector<std::vector<databuild::CurveKey>> Lines(std::vector<std::pair<float, float>> ends)
{
    std::vector<std::vector<databuild::CurveKey>> out;
    for (auto [a, b] : ends)
        out.push_back({databuild::CurveKey{0, a, b - a, b - a}, databuild::CurveKey{1, b, b - a, b - a}});
    return out;
}

TEST_F(AnimatorBindingsTest, AClipDrivesTheHierarchyByPathOverFrames)
{
    Transform& arm = Child(Root(), "Arm", Vector3f(5, 5, 5));
    Transform& twin = Child(Root(), "Arm", Vector3f(7, 7, 7)); // same path: the first in walk order wins
    Transform& hand = Child(arm, "Hand");
    AnimationClip* clip = Clip({Animated(TransformBinding("Arm", 1), Lines({{0, 2}, {1, 1}, {0, -2}})),
                                Animated(TransformBinding("Arm/Hand", 3), Lines({{1, 3}, {1, 3}, {1, 3}})),
                                Animated(TransformBinding("Missing", 1)),
                                Animated(FloatBinding("Arm/Hand", "m_IsActive", kClassGameObject),
                                         Lines({{1, 0}}))});
    m_Set = CreateClipAnimationSetBindings({clip}, m_Allocator);
    m_Generic = CreateAnimatorGenericBindings(*m_Set, Root(), nullptr, nullptr, false, m_Allocator);
    // The path without a transform still counts, next to Arm's position and Hand's scale. The
    // activity curve is a generic binding and is not among them.
    ASSERT_EQ(m_Generic->transformBindingsCount, 3u);
    EXPECT_EQ(m_Generic->transformChangedMask, 3 | 8);
    EXPECT_FALSE(m_Generic->compareBeforeSet);
    EXPECT_EQ(m_Generic->rootPositionIndex, -1);

    // Defaults come from the scene.
    const ValueArray& defaults = *m_Generic->controllerBindingConstant->dynamicValuesDefault;
    // Slots of a kind follow the order of path hashes, so Arm's slot depends on which hash is
    // lower. The value is the scene's 5, not the curve's 0.
    EXPECT_EQ(defaults.m_PositionValues[Hash("Arm") < Hash("Missing") ? 0 : 1].x, 5.0f);
    EXPECT_EQ(defaults.m_FloatValues[0], 1.0f);

    // At 0.25 the arm's x is 0 + 0.25 * 2 = 0.5 and the hand's scale 1 + 0.25 * 2 = 1.5. The
    // activity curve has dropped to 0.75 there and still counts as active; at 1 it reaches 0.
    const struct
    {
        float time;
        Vector3f armPosition;
        float handScale;
        bool handActive;
    } frames[] = {{0.0f, {0, 1, 0}, 1, true}, {0.25f, {0.5f, 1, -0.5f}, 1.5f, true}, {1.0f, {2, 1, -2}, 3, false}};
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.time);
        Evaluate(f.time);
        EXPECT_NEAR(arm.GetLocalPosition().x, f.armPosition.x, 1e-5f);
        EXPECT_NEAR(arm.GetLocalPosition().y, f.armPosition.y, 1e-5f);
        EXPECT_NEAR(arm.GetLocalPosition().z, f.armPosition.z, 1e-5f);
        EXPECT_NEAR(hand.GetLocalScale().x, f.handScale, 1e-5f);
        EXPECT_EQ(hand.GetGameObject().IsSelfActive(), f.handActive);
        EXPECT_EQ(twin.GetLocalPosition().x, 7.0f);
        EXPECT_EQ(arm.GetPendingChanges(), 0) << "changes were sent";
    }
}

// Constants are cut only from the end of the set's order. One that equals the scene is kept when a
// later one differs, which is why a difference in the middle keeps two of the three. A difference
// of 8e-6 counts as equal and one of 2e-5 does not.
TEST_F(AnimatorBindingsTest, TrimmingKeepsConstantsUpToTheLastThatDiffersFromTheScene)
{
    // Three constant positions; the scene holds (1, 2, 3) at each child.
    const struct
    {
        const char* name;
        // Added to y, in the set's order of constants rather than by name.
        float offsets[3];
        uint32_t kept; // constant bindings kept
    } cases[] = {
        {"all match", {0, 0, 0}, 0},
        {"only the middle differs", {0, 2e-5f, 0}, 2},
        {"the last differs", {0, 0, 2e-5f}, 3},
        {"within the tolerance", {8e-6f, 0, -8e-6f}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform& a = Child(Root(), "A", Vector3f(1, 2, 3));
        Transform& b = Child(Root(), "B", Vector3f(1, 2, 3));
        Transform& d = Child(Root(), "C", Vector3f(1, 2, 3));
        // The animated rotation is not trimmed, so the expected counts below are 1 plus the
        // constants kept.
        std::vector<ClipBinding> bindings = {Animated(TransformBinding("A", 2))};
        // The set orders constants by path hash; give each its offset by path.
        const char* names[] = {"A", "B", "C"};
        m_Set = nullptr;
        std::vector<std::pair<uint32_t, int>> byHash;
        for (int i = 0; i < 3; ++i)
            byHash.emplace_back(Hash(names[i]), i);
        // Sorting by hash makes offsets[i] land on the set's i-th constant, whichever of the names
        // hashes lowest. Without it the middle case could put its difference at either end.
        std::sort(byHash.begin(), byHash.end());
        for (int i = 0; i < 3; ++i)
        {
            const int n = byHash[i].second;
            bindings.push_back(Constant(TransformBinding(names[n], 1), {1, 2 + c.offsets[i], 3}));
        }
        AnimationClip* clip = Clip(bindings);
        m_Set = CreateClipAnimationSetBindings({clip}, m_Allocator);
        ASSERT_EQ(m_Set->transformBindingCount, 4u);
        m_Generic = CreateAnimatorGenericBindings(*m_Set, Root(), nullptr, nullptr, true, m_Allocator);
        EXPECT_EQ(m_Generic->transformBindingsCount, 1 + c.kept);
        // True only when every constant was trimmed; a single one kept turns it off.
        EXPECT_EQ(m_Generic->allowConstantClipSamplingOptimization, c.kept == 0);
        EXPECT_EQ(m_Generic->controllerBindingConstant->dynamicValuesConstant->m_Count, 1 + c.kept);
        DestroyAnimatorGenericBindings(m_Generic, m_Allocator);
        // Binds the same set again as a control: trimming has not altered the set, and the flag
        // alone decides.
        m_Generic = CreateAnimatorGenericBindings(*m_Set, Root(), nullptr, nullptr, false, m_Allocator);
        EXPECT_EQ(m_Generic->transformBindingsCount, 4u) << "without trimming all are kept";
        DestroyAnimatorGenericBindings(m_Generic, m_Allocator);
        m_Generic = nullptr;
        DestroyAnimationSetBindings(m_Set, m_Allocator);
        m_Set = nullptr;
        // The next case makes children of the same names, and the first in walk order would win,
        // so the old ones have to go.
        for (Transform* t : {&a, &b, &d})
            objects_test::DestroyNow(t->GetGameObjectPtr());
    }
}

TEST_F(AnimatorBindingsTest, ADestroyedChildIsSkippedAndTheOthersStillWrite)
{
    Transform& arm = Child(Root(), "Arm");
    Transform& leg = Child(Root(), "Leg");
    AnimationClip* clip = Clip({Animated(TransformBinding("Arm", 1), Lines({{0, 4}, {0, 4}, {0, 4}})),
                                Animated(TransformBinding("Leg", 1), Lines({{0, 2}, {0, 2}, {0, 2}}))});
    m_Set = CreateClipAnimationSetBindings({clip}, m_Allocator);
    m_Generic = CreateAnimatorGenericBindings(*m_Set, Root(), nullptr, nullptr, false, m_Allocator);
    objects_test::DestroyNow(arm.GetGameObjectPtr());
    for (uint32_t i = 0; i < m_Generic->transformBindingsCount; ++i)
        EXPECT_NE(m_Generic->transformBindings[i].transform, &arm);
    Evaluate(0.5f);
    EXPECT_NEAR(leg.GetLocalPosition().x, 1.0f, 1e-5f);
}

// Whichever binding of a kind loses its transform, the later ones of that
// kind keep reading their own slots, not their neighbour's.
TEST_F(AnimatorBindingsTest, ADestroyedChildAnywhereInTheBindingsLeavesTheOthersTheirOwnValues)
{
    const char* names[] = {"A", "B", "C"};
    for (uint32_t destroyed = 0; destroyed < 3; ++destroyed)
    {
        SCOPED_TRACE(destroyed);
        Transform* children[3];
        std::vector<ClipBinding> bindings;
        for (int i = 0; i < 3; ++i)
        {
            children[i] = &Child(Root(), names[i]);
            // Flat curves at 10, 20 and 30 give each child its own value for position and scale,
            // so reading a neighbour's slot would be off by at least 10.
            const float x = float(10 * (i + 1));
            bindings.push_back(Animated(TransformBinding(names[i], 1), Lines({{x, x}, {0, 0}, {0, 0}})));
            bindings.push_back(Animated(TransformBinding(names[i], 3), Lines({{x, x}, {1, 1}, {1, 1}})));
        }
        m_Set = CreateClipAnimationSetBindings({Clip(bindings)}, m_Allocator);
        m_Generic = CreateAnimatorGenericBindings(*m_Set, Root(), nullptr, nullptr, false, m_Allocator);
        ASSERT_EQ(m_Generic->transformBindingsCount, 6u);
        // The destroyed child is the one bound at this position among the positions.
        Transform* victim = nullptr;
        // Picks the victim by place in the bindings, not by name, since the order of the paths
        // comes from their hashes. The counter moves only on position bindings, because the
        // attribute is tested first; with destroyed at 1, the first position is passed over and
        // the second taken.
        for (uint32_t i = 0, positions = 0; i < 6 && victim == nullptr; ++i)
            if (m_Generic->transformBindings[i].attribute == 1 && positions++ == destroyed)
                victim = m_Generic->transformBindings[i].transform;
        ASSERT_NE(victim, nullptr);
        objects_test::DestroyNow(victim->GetGameObjectPtr());
        Evaluate(0.5f);
        for (int i = 0; i < 3; ++i)
        {
            if (children[i] == victim)
                continue;
            SCOPED_TRACE(names[i]);
            EXPECT_NEAR(children[i]->GetLocalPosition().x, 10.0f * (i + 1), 1e-4f);
            EXPECT_NEAR(children[i]->GetLocalScale().x, 10.0f * (i + 1), 1e-4f);
        }
        DestroyAnimatorGenericBindings(m_Generic, m_Allocator);
        DestroyAnimationSetBindings(m_Set, m_Allocator);
        m_Generic = nullptr;
        m_Set = nullptr;
        // The buffers belong to the freed layout; null makes Evaluate build new ones for the next
        // round.
        m_Cache = nullptr;
        objects_test::DestroyNow(m_Root);
        m_Root = nullptr;
    }
}

TEST_F(AnimatorBindingsTest, RootValuesAreWrittenOnlyWithoutRootMotion)
{
    Root().SetLocalPosition(Vector3f(9, 9, 9));
    AnimationClip* clip = Clip({Animated(TransformBinding("", 1), Lines({{0, 1}, {0, 1}, {0, 1}}))});
    m_Set = CreateClipAnimationSetBindings({clip}, m_Allocator);
    m_Generic = CreateAnimatorGenericBindings(*m_Set, Root(), nullptr, nullptr, false, m_Allocator);
    // The empty path addresses the root, whose position takes slot 0; the first test has no root
    // binding and gets -1.
    ASSERT_EQ(m_Generic->rootPositionIndex, 0);
    EXPECT_TRUE(HasRootTransformValues(*m_Generic, false));
    EXPECT_FALSE(HasRootTransformValues(*m_Generic, true));
    Evaluate(1.0f);
    // Put back after Evaluate, so the checks below depend on SetRootTransformValues alone.
    Root().SetLocalPosition(Vector3f(9, 9, 9));
    // With root motion the values are held back and the 9 stays; the call without it writes the
    // curve's end value 1.
    SetRootTransformValues(*m_Generic, *m_Values, Root(), true);
    EXPECT_EQ(Root().GetLocalPosition().x, 9.0f);
    SetRootTransformValues(*m_Generic, *m_Values, Root(), false);
    EXPECT_NEAR(Root().GetLocalPosition().x, 1.0f, 1e-5f);
}

// Without a hierarchy, a curve whose path names no skeleton node must not
// animate some unrelated child that has no node either.
TEST_F(AnimatorBindingsTest, OptimisedHierarchyLeavesCurvesOfUnknownPathsUnbound)
{
    Transform& body = Child(Root(), "Body");
    Transform& prop = Child(Root(), "Prop"); // no node of the avatar
    std::vector<databuild::BoneDescription> bones = {databuild::BoneDescription(""),
                                                     databuild::BoneDescription("Body", 0,
                                                                                databuild::MakeXform(0, 4, 0))};
    Skeleton* skeleton = databuild::BuildSkeleton(bones, m_Arena);
    SkeletonPose* pose = databuild::BuildLocalPose(bones, *skeleton, m_Arena);
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, xform(), m_Arena);
    // The name identifiers run parallel to the nodes: 0 for the root and the hash of Body for node
    // 1.
    memory::AllocateArray(m_Arena, avatar->m_SkeletonNameIDCount, avatar->m_SkeletonNameIDArray, 2);
    avatar->m_SkeletonNameIDArray[0] = 0;
    avatar->m_SkeletonNameIDArray[1] = Hash("Body");
    (void)body;

    // Neither Elsewhere nor Prop has a node. A search that treated two failed lookups as equal
    // would bind the first curve to Prop.
    AnimationClip* clip = Clip({Animated(FloatBinding("Elsewhere", "m_IsActive", kClassGameObject), Lines({{0, 0}})),
                                Animated(FloatBinding("Body", "m_IsActive", kClassGameObject), Lines({{1, 1}}))});
    m_Set = CreateClipAnimationSetBindings({clip}, m_Allocator);
    m_Avatar = CreateAvatarBindingConstantOpt(Root(), *avatar, m_Allocator);
    m_Generic = CreateAnimatorGenericBindingsOpt(*m_Set, Root(), *avatar, nullptr, *m_Avatar, false, m_Allocator);
    EXPECT_EQ(m_Generic->transformBindingsCount, 0u);
    // An unbound curve keeps its entry, with kind kBoundNone; only Body's is bound.
    ASSERT_EQ(m_Generic->genericBindingsCount, 2u);
    int bound = 0;
    for (uint32_t i = 0; i < 2; ++i)
    {
        const GenericBoundCurve& curve = m_Generic->genericBindings[i];
        EXPECT_NE(curve.target, prop.GetGameObjectPtr());
        bound += curve.kind != kBoundNone;
    }
    EXPECT_EQ(bound, 1);

    // The exposed child takes its world pose from the avatar's.
    ASSERT_EQ(m_Avatar->exposedTransformCount, 1u);
    SkeletonPose* global = CreateSkeletonPose(skeleton, m_Arena);
    // The stored pose is local to each parent, so it is made global first; Body ends up at 0 + 4 =
    // 4.
    SkeletonPoseComputeGlobal(*skeleton, *pose, *global);
    SetFlattenedSkeletonTransforms(*m_Avatar, *m_Generic, *global);
    EXPECT_NEAR(body.GetPosition().y, 4.0f, 1e-5f);
    DestroyAvatarConstant(avatar, m_Arena);
}
} // namespace

namespace
{
using databuild::BoneDescription;
using databuild::MakeXform;

// Skeleton node identifiers are the path hashes of the transforms they
// stand for.
const std::vector<BoneDescription> kBodyBones = {
    {""},
    {"Hips", 0, MakeXform(0, 1, 0)},
    {"Hips/Spine", 1, MakeXform(0, 0.2f, 0)},
    {"Hips/Spine/Head", 2, MakeXform(0, 0.5f, 0)},
    {"Hips/Tail", 1, MakeXform(0, 0, -0.3f)},
};

// With a human avatar, clip curves on human bones stay without a transform, and the human pose
// writes those bones instead. Tail, which is no human bone, is still driven by its curve.
TEST_F(AnimatorBindingsTest, HumanBonesAreLeftToTheHumanPose)
{
    // Parents are indices within this list, so Spine has parent 0 here and 1 in the body skeleton.
    const std::vector<BoneDescription> humanBones = {
        {"Hips", -1, MakeXform(0, 1, 0)}, {"Hips/Spine", 0, MakeXform(0, 0.2f, 0)}, {"Hips/Spine/Head", 1}};
    Skeleton* skeleton = databuild::BuildSkeleton(kBodyBones, m_Arena);
    SkeletonPose* pose = databuild::BuildLocalPose(kBodyBones, *skeleton, m_Arena);
    Human* h = databuild::BuildHuman(humanBones, {human::kHips, human::kSpine, human::kHead}, m_Arena);
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, pose, h, nullptr, -1, xform(), m_Arena);

    // No Head transform; two children named Hips (the first one counts).
    Transform& hips = Child(Root(), "Hips", Vector3f(0, 1, 0));
    Transform& otherHips = Child(Root(), "Hips", Vector3f(0, 9, 0));
    // Differs from the avatar's 0.2, so the check of the bound pose can tell the scene from the
    // avatar.
    Transform& spine = Child(hips, "Spine", Vector3f(0, 0.25f, 0));
    Transform& tail = Child(hips, "Tail");

    m_Avatar = CreateAvatarBindingConstant(Root(), *avatar, m_Allocator);
    ASSERT_EQ(m_Avatar->skeletonBindingsCount, 5u);
    // Head has no transform. Tail has one, but its node stays null here and the transform is
    // reached through the generic bindings instead.
    const Transform* expected[] = {&Root(), &hips, &spine, nullptr, nullptr};
    for (uint32_t n = 0; n < 5; ++n)
        EXPECT_EQ(m_Avatar->skeletonBindings[n], expected[n]) << "node " << n;
    EXPECT_NE(m_Avatar->skeletonBindings[1], &otherHips);
    EXPECT_EQ(m_Avatar->transformChangedMask, 3);
    EXPECT_EQ(m_Avatar->skeletonPose->m_X[2].t.y, 0.25f) << "the scene pose of a bound node";

    AnimationClip* clip = Clip({Animated(TransformBinding("Hips", 1)), Animated(TransformBinding("Hips/Spine", 2)),
                                Animated(TransformBinding("Hips/Tail", 2))});
    m_Set = CreateClipAnimationSetBindings({clip}, m_Allocator);
    m_Generic = CreateAnimatorGenericBindings(*m_Set, Root(), avatar, nullptr, false, m_Allocator);
    ASSERT_EQ(m_Generic->transformBindingsCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const bool isTail = m_Set->transformBindings[i].path == Hash("Hips/Tail");
        EXPECT_EQ(m_Generic->transformBindings[i].transform, isTail ? &tail : nullptr) << i;
    }
    // The tail's rotation is found through its node.
    const TransformValueBinding& tailSlots = m_Generic->controllerBindingConstant->skeletonBindings[4];
    EXPECT_NE(tailSlots.m_QuaternionIndex, kNoValueSlot);
    EXPECT_EQ(tailSlots.m_PositionIndex, kNoValueSlot);

    // The human pose goes straight onto the bound nodes.
    SkeletonPose* humanPose = CreateSkeletonPose(skeleton, m_Arena);
    humanPose->m_X[2].t = float4(0, 2, 0, 0);
    humanPose->m_X[2].q = float4(0, 0, 2, 0); // not normalised
    // Writing starts at node 1, so the root keeps its position. Spine's quaternion (0, 0, 2, 0)
    // has length 2 and is stored as (0, 0, 1, 0).
    SetHumanTransformPropertyValues(*m_Avatar, *humanPose, 1);
    EXPECT_EQ(spine.GetLocalPosition().y, 2.0f);
    EXPECT_NEAR(spine.GetLocalRotation().z, 1.0f, 1e-6f);
    EXPECT_EQ(Root().GetLocalPosition().y, 0.0f) << "nodes before the first are left";
    DestroyAvatarConstant(avatar, m_Arena);
}

TEST_F(AnimatorBindingsTest, ControllerParametersAndLayersReachTheBindingConstant)
{
    Skeleton* skeleton = databuild::BuildSkeleton(kBodyBones, m_Arena);
    SkeletonPose* pose = databuild::BuildLocalPose(kBodyBones, *skeleton, m_Arena);
    // Root motion is taken from node 1, Hips, so a layer passes it according to what its mask says
    // about Hips.
    Skeleton* rootMotion = databuild::BuildSkeleton({{""}, {"Hips", 0}}, m_Arena);
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, pose, nullptr, rootMotion, 1, xform(), m_Arena);

    auto mask = [&](std::vector<SkeletonMaskElement> elements) {
        SkeletonMask* m = memory::New<SkeletonMask>(m_Arena);
        memory::AllocateArray(m_Arena, m->m_Count, m->m_Data, uint32_t(elements.size()));
        for (size_t i = 0; i < elements.size(); ++i)
            m->m_Data[i] = elements[i];
        return m;
    };
    // Four layers cover the four mask cases: no mask, Hips at 1, Hips at 0, and a mask that does
    // not list Hips. Only the first two let root motion through.
    ControllerConstant* controller =
        MakeController({"Speed", "Blend"},
                       {nullptr, mask({{Hash("Hips"), 1}}), mask({{Hash("Hips"), 0}}), mask({{Hash("Tail"), 1}})},
                       m_Arena, {0.25f, 0.75f});
    // Only Blend is animated, so there is one float slot. It has to take 0.75, the default of the
    // second parameter, rather than Speed's 0.25 from the same index.
    AnimationClip* clip = Clip({Animated(FloatBinding("", "Blend", kClassAnimator))});
    m_Set = CreateControllerAnimationSetBindings(controller, {PPtr<AnimationClip>(clip)}, m_Allocator);
    m_Generic = CreateAnimatorGenericBindings(*m_Set, Root(), avatar, controller, false, m_Allocator);
    const AnimatorControllerBindingConstant& cb = *m_Generic->controllerBindingConstant;
    ASSERT_EQ(cb.dynamicValuesDefault->m_FloatCount, 1u);
    EXPECT_EQ(cb.dynamicValuesDefault->m_FloatValues[0], 0.75f) << "the parameter's default";
    ASSERT_EQ(cb.layerCount, 4u);
    const uint8_t passes[] = {1, 1, 0, 0};
    for (uint32_t l = 0; l < 4; ++l)
        EXPECT_EQ(cb.rootMotionLayerMask[l], passes[l]) << "layer " << l;
    // The constant points to the controller and the set instead of copying them, so both must
    // outlive the bindings.
    EXPECT_EQ(cb.controller, controller);
    EXPECT_EQ(cb.animationSet, m_Set->animationSet);
    DestroyAvatarConstant(avatar, m_Arena);
}

TEST_F(AnimatorBindingsTest, OptimisedHierarchyScalesOnlyBelowAScaleCurve)
{
    // Node A has a default scale of 2, unlike the scene's transform, so the check at the end shows
    // where the default came from.
    const std::vector<BoneDescription> bones = {{""}, {"A", 0, MakeXform(0, 0, 0, 0, 0, 1, 0, 2)}, {"A/B", 1}, {"C", 0}};
    Skeleton* skeleton = databuild::BuildSkeleton(bones, m_Arena);
    SkeletonPose* pose = databuild::BuildLocalPose(bones, *skeleton, m_Arena);
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, xform(), m_Arena);
    memory::AllocateArray(m_Arena, avatar->m_SkeletonNameIDCount, avatar->m_SkeletonNameIDArray, 4);
    for (uint32_t i = 0; i < 4; ++i)
        avatar->m_SkeletonNameIDArray[i] = skeleton->m_ID[i];
    Transform& a = Child(Root(), "A");
    Child(a, "B");
    Transform& c = Child(Root(), "C");
    Child(Root(), "D"); // no node: not exposed

    AnimationClip* clip = Clip({Animated(TransformBinding("A", 3))});
    m_Set = CreateClipAnimationSetBindings({clip}, m_Allocator);
    m_Avatar = CreateAvatarBindingConstantOpt(Root(), *avatar, m_Allocator);
    // A and C are exposed; B, which sits below A, and D are not.
    ASSERT_EQ(m_Avatar->exposedTransformCount, 2u);
    m_Generic = CreateAnimatorGenericBindingsOpt(*m_Set, Root(), *avatar, nullptr, *m_Avatar, false, m_Allocator);
    ASSERT_EQ(m_Generic->scaleEnableCount, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const Transform* t = m_Avatar->exposedTransforms[i].transform;
        // The clip scales A and nothing above C, so A is enabled and C is not.
        EXPECT_EQ(m_Generic->scaleEnable[i], t == &a ? 1 : 0) << (t == &c ? "C" : "A");
    }
    // The scale default comes from the avatar's default pose through the node.
    EXPECT_EQ(m_Generic->controllerBindingConstant->skeletonBindings[1].m_ScaleIndex, 0u);
    EXPECT_EQ(m_Generic->controllerBindingConstant->dynamicValuesDefault->m_ScaleValues[0].x, 2.0f);
    DestroyAvatarConstant(avatar, m_Arena);
}
} // namespace

namespace
{
// The root's class decides: with a rectangle root, values equal to the current ones are not stored
// again, even on a child that is a plain transform.
TEST_F(AnimatorBindingsTest, RectangleTransformsAreComparedBeforeTheyAreSet)
{
    const struct
    {
        const char* rootClass;
        bool compared;
    } cases[] = {{"Transform", false}, {"RectTransform", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rootClass);
        m_Root = &CreateGameObject("Panel", c.rootClass, nullptr);
        Transform& child = Child(Root(), "Label", Vector3f(1, 1, 1));
        AnimationClip* clip = Clip({Animated(TransformBinding("Label", 1), Lines({{1, 1}, {1, 1}, {1, 1}}))});
        m_Set = CreateClipAnimationSetBindings({clip}, m_Allocator);
        m_Generic = CreateAnimatorGenericBindings(*m_Set, Root(), nullptr, nullptr, false, m_Allocator);
        EXPECT_EQ(m_Generic->compareBeforeSet, c.compared);
        // The values are written by hand, as Evaluate would send the pending changes this test
        // looks at. The clip has a single position binding, so its slot is 0.
        ValueArray* values = CreateValueArray(m_Generic->controllerBindingConstant->dynamicValuesConstant, m_Arena);
        values->m_PositionValues[0] = float4(1, 1, 1, 0);
        SetTransformPropertyValues(*m_Generic, *values, nullptr);
        EXPECT_EQ(child.GetPendingChanges() & kPositionChanged, c.compared ? 0 : kPositionChanged)
            << "an unchanged value marks a change only when stored without comparing";
        values->m_PositionValues[0] = float4(2, 1, 1, 0);
        // The child is passed as the one to leave out, so its x stays 1; the same values without
        // an exclusion then set it to 2.
        SetTransformPropertyValues(*m_Generic, *values, &child);
        EXPECT_EQ(child.GetLocalPosition().x, 1.0f) << "the excluded transform is not written";
        SetTransformPropertyValues(*m_Generic, *values, nullptr);
        EXPECT_EQ(child.GetLocalPosition().x, 2.0f);
        DestroyAnimatorGenericBindings(m_Generic, m_Allocator);
        m_Generic = nullptr;
        DestroyAnimationSetBindings(m_Set, m_Allocator);
        m_Set = nullptr;
        objects_test::DestroyNow(m_Root);
        m_Root = nullptr;
    }
}
} // namespace
