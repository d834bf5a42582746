// The avatar constant and human description: creation and its index arrays,
// the human defaults, round trips, the rebuilds after reading older layouts
// (with their former field names), and damaged avatars refused.
#include "Runtime/animation/kinetra/Avatar.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

using namespace kinetra;
using databuild::BoneDescription;
using databuild::MakeXform;
using kinetra::memory::KinetraAllocator;
using namespace kinetra_test;

namespace avatar_test
{
// The columns are name, parent index, local transform and axes index, the last given only for
// Spine. Row order sets the node numbers used in the checks: Root 0, Hips 1, Spine 2, Head 3, Tail
// 4.
const std::vector<BoneDescription> kAvatarBones = {
    {"Root"},
    {"Hips", 0, MakeXform(0, 1, 0)},
    {"Spine", 1, MakeXform(0, 0.2f, 0), 0},
    {"Head", 2, MakeXform(0, 0.5f, 0)},
    {"Tail", 1, MakeXform(0, 0, -0.3f)},
};
// Four human bones, with no counterpart for Root and Tail. "Missing" has no namesake among the
// avatar bones, so it must map to -1.
const std::vector<BoneDescription> kHumanBones = {
    {"Hips", -1, MakeXform(0, 1, 0)}, {"Spine", 0, MakeXform(0, 0.2f, 0)}, {"Head", 1}, {"Missing", 1}};
// Runs parallel to kHumanBones: entry i is the human bone that row i stands for, so
// m_HumanBoneIndex[kHead] becomes 2 and m_HumanBoneIndex[kJaw] becomes 3.
const std::vector<int32_t> kHumanBoneOf = {human::kHips, human::kSpine, human::kHead, human::kJaw};

// A humanoid avatar made the way the data builder makes one.
AvatarConstant* MakeHumanoid(memory::Allocator& a)
{
    // Every record comes from the allocator passed in. The tests pass an arena and make no Destroy
    // calls for these records.
    Skeleton* skeleton = databuild::BuildSkeleton(kAvatarBones, a, 1);
    SkeletonPose* pose = databuild::BuildLocalPose(kAvatarBones, *skeleton, a);
    SkeletonPose* defaults = databuild::BuildLocalPose(kAvatarBones, *skeleton, a);
    Human* h = databuild::BuildHuman(kHumanBones, kHumanBoneOf, a);
    h->m_Scale = 1.25f;
    h->m_HasTDoF = true;
    // With a single collider, 0 is the only index that may point into the array; the test of
    // damaged avatars uses 1, one past the end.
    memory::AllocateArray(a, h->m_ColliderCount, h->m_ColliderArray, 1);
    h->m_ColliderIndex[human::kHead] = 0;
    h->m_ColliderArray[0].m_MaxLimitY = 30;
    memory::AllocateArray(a, h->m_HandlesCount, h->m_Handles, 1);
    h->m_Handles[0].m_ParentHumanIndex = human::kHead;
    return CreateAvatarConstant(skeleton, pose, defaults, h, nullptr, -1, xform(), a);
}

// A generic avatar whose root motion comes from "Hips".
AvatarConstant* MakeGeneric(memory::Allocator& a)
{
    Skeleton* skeleton = databuild::BuildSkeleton(kAvatarBones, a, 1);
    SkeletonPose* pose = databuild::BuildLocalPose(kAvatarBones, *skeleton, a);
    // Two bones that match avatar nodes 0 and 1, so the stored root-motion index differs from the
    // five-node copy made when version 1 is read.
    Skeleton* rootMotion = databuild::BuildSkeleton({{"Root"}, {"Hips", 0}}, a);
    return CreateAvatarConstant(skeleton, pose, nullptr, nullptr, rootMotion, 1, MakeXform(0, 1, 0), a);
}

// An older stored layout: version 1 without the root-motion skeleton and the
// reverse human index, with the former names of the avatar skeleton and its
// pose; version 2 with the root-motion skeleton, still without the reverse
// index, under the current names.
template <int kVersion>
struct OldAvatar
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_NameCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_IndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    // A member in both versions, but Transfer writes it only from version 2, so ReadOld can set it
    // without asking which version it builds.
    OffsetPtr<Skeleton> m_RootMotionSkeleton;

    // Has to be the name of the current type, because the stored data is read back as an
    // AvatarConstant.
    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(kVersion);
        const char* skeletonName = kVersion == 1 ? "m_Skeleton" : "m_AvatarSkeleton";
        const char* poseName = kVersion == 1 ? "m_SkeletonPose" : "m_AvatarSkeletonPose";
        blob::TransferOffsetPtr(t, m_AvatarSkeleton, skeletonName);
        blob::TransferOffsetPtr(t, m_AvatarSkeletonPose, poseName);
        blob::TransferOffsetPtr(t, m_DefaultPose, "m_DefaultPose");
        blob::TransferArray(t, m_NameCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        blob::TransferOffsetPtr(t, m_Human, "m_Human");
        blob::TransferArray(t, m_IndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        t.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        t.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        if constexpr (kVersion >= 2)
            blob::TransferOffsetPtr(t, m_RootMotionSkeleton, "m_RootMotionSkeleton");
    }
};

// Accepts everything, since this layout exists only to be written. The soundness that the tests
// look at is that of the AvatarConstant read from it.
template <int V>
bool CheckConstant(const OldAvatar<V>&)
{
    return true;
}

// Stores an old avatar from the records of current (no reverse index) and
// reads it back as the current layout.
template <int V>
void ReadOld(BlobAsset<AvatarConstant>& out, const AvatarConstant& current, int32_t rootMotionBone)
{
    BlobAsset<OldAvatar<V>> old;
    OldAvatar<V>* root = memory::New<OldAvatar<V>>(old.arena, 16);
    // The old root points at the records of current and copies none of them, so current and its
    // arena must live until the data has been written.
    root->m_AvatarSkeleton.Set(current.m_AvatarSkeleton.Get());
    root->m_AvatarSkeletonPose.Set(current.m_AvatarSkeletonPose.Get());
    root->m_DefaultPose.Set(current.m_DefaultPose.Get());
    root->m_Human.Set(current.m_Human.Get());
    root->m_IndexCount = current.m_HumanSkeletonIndexCount;
    root->m_HumanSkeletonIndexArray.Set(current.m_HumanSkeletonIndexArray.Get());
    root->m_RootMotionBoneIndex = rootMotionBone;
    root->m_RootMotionSkeleton.Set(current.m_RootMotionSkeleton.Get());
    old.root = root;
    // The old type tree goes along with the data, so fields are matched by name and version. That
    // is what lets the former names be found and the rebuilds run.
    ReadTypeChecked(out, Write(old), BuildTree(old));
}
} // namespace avatar_test

namespace kinetra_test
{
using avatar_test::CheckConstant;
}

using namespace avatar_test;

TEST(KinetraHuman, DefaultMassesAddUpToOneAndBonesAreAbsent)
{
    Human h;
    float sum = 0;
    for (float m : h.m_HumanBoneMass)
        sum += m;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // Masses are shares of the whole body: 12 / 82.5 is about 0.145 for the hips and 24 / 82.5
    // about 0.291 for the chest. The jaw has none.
    EXPECT_NEAR(h.m_HumanBoneMass[human::kHips], 12 / 82.5f, 1e-7f);
    EXPECT_NEAR(h.m_HumanBoneMass[human::kChest], 24 / 82.5f, 1e-7f);
    EXPECT_EQ(h.m_HumanBoneMass[human::kJaw], 0.0f);
    EXPECT_EQ(h.m_HumanBoneIndex[5], -1);
    EXPECT_EQ(h.m_ColliderIndex[23], -1);
    EXPECT_EQ(h.m_ArmStretch, 0.05f);
    EXPECT_EQ(h.m_UpperLegTwist, 0.5f);
    Hand hand;
    EXPECT_EQ(hand.m_HandBoneIndex[14], -1);
    Handle handle;
    // The field is unsigned, so "no parent" is -1 in its unsigned form.
    EXPECT_EQ(handle.m_ParentHumanIndex, 0xFFFFFFFFu);
    Collider collider;
    EXPECT_EQ(collider.m_Type, 1u);
}

TEST(KinetraAvatarConstant, WithoutAnAvatarEveryMemberIsEmpty)
{
    kinetra_test::CountingAllocator counting;
    AvatarConstant* c = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), counting);
    EXPECT_FALSE(IsHumanoid(*c));
    EXPECT_FALSE(HasRootMotionBone(*c));
    EXPECT_TRUE(c->m_AvatarSkeleton.IsNull() && c->m_Human.IsNull() && c->m_RootMotionSkeleton.IsNull());
    EXPECT_EQ(c->m_HumanSkeletonIndexCount + c->m_HumanSkeletonReverseIndexCount + c->m_RootMotionSkeletonIndexCount,
              0u);
    EXPECT_TRUE(Near4(c->m_RootMotionBoneX.q, QuatIdentity(), 0));
    EXPECT_TRUE(CheckConstant(*c));
    // The constant itself is the one allocation; counts of zero get no arrays. Such an empty
    // avatar also passes CheckConstant, so empty is a valid state.
    EXPECT_EQ(counting.Live(), 1u);
    DestroyAvatarConstant(c, counting);
    DestroyAvatarConstant(nullptr, counting);
    EXPECT_EQ(counting.Live(), 0u);
}

TEST(KinetraAvatarConstant, IndexArraysMapTheHumanOntoTheAvatarAndBack)
{
    KinetraAllocator allocator(kMemAnimation);
    memory::ChainedAllocator arena(4096);
    AvatarConstant* c = MakeHumanoid(arena);
    EXPECT_TRUE(IsHumanoid(*c));
    ASSERT_EQ(c->m_HumanSkeletonIndexCount, 4u);
    // One entry per human bone, holding its avatar node: Hips 1, Spine 2, Head 3, and -1 for the
    // bone the avatar lacks.
    const int32_t forward[4] = {1, 2, 3, -1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c->m_HumanSkeletonIndexArray[i], forward[i]) << i;
    ASSERT_EQ(c->m_HumanSkeletonReverseIndexCount, 5u);
    // The inverse, one entry per avatar node. Root and Tail have no human bone and get -1; node 3
    // is Head, which is human bone 2.
    const int32_t reverse[5] = {-1, 0, 1, 2, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c->m_HumanSkeletonReverseIndexArray[i], reverse[i]) << i;
    EXPECT_EQ(c->m_RootMotionSkeletonIndexCount, 0u);
    EXPECT_TRUE(CheckConstant(*c));

    AvatarConstant* g = MakeGeneric(arena);
    EXPECT_FALSE(IsHumanoid(*g));
    EXPECT_TRUE(HasRootMotionBone(*g));
    ASSERT_EQ(g->m_RootMotionSkeletonIndexCount, 2u);
    EXPECT_EQ(g->m_RootMotionSkeletonIndexArray[1], 1);
    // CreateAvatarConstant is given neither name IDs nor a root-motion pose, so both stay null,
    // and CheckConstant must accept that.
    EXPECT_TRUE(g->m_SkeletonNameIDArray.IsNull());
    EXPECT_TRUE(g->m_RootMotionSkeletonPose.IsNull());
    EXPECT_TRUE(CheckConstant(*g));
}

TEST(KinetraAvatarConstant, EveryReadKindReproducesTheAvatar)
{
    BlobAsset<AvatarConstant> in;
    in.root = MakeHumanoid(in.arena);
    in.size = blob::ComputeBlobSize(*in.root);
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        BlobAsset<AvatarConstant> out;
        RoundTrip(in, out, kind);
        ASSERT_TRUE(out.sound);
        const AvatarConstant& c = *out.root;
        EXPECT_TRUE(IsHumanoid(c));
        EXPECT_EQ(c.m_AvatarSkeleton->m_Count, 5u);
        EXPECT_EQ(c.m_AvatarSkeleton->m_Node[2].m_AxesId, 0);
        EXPECT_TRUE(Near4(c.m_DefaultPose->m_X[1].t, float4(0, 1, 0, 0), 0));
        EXPECT_EQ(c.m_HumanSkeletonReverseIndexArray[3], 2);
        const Human& h = *c.m_Human;
        EXPECT_EQ(h.m_HumanBoneIndex[human::kHead], 2);
        EXPECT_EQ(h.m_HumanBoneIndex[human::kJaw], 3);
        EXPECT_EQ(h.m_HumanBoneIndex[human::kChest], -1);
        EXPECT_NEAR(h.m_HumanBoneMass[human::kHips], 12 / 82.5f, 1e-7f);
        EXPECT_EQ(h.m_Scale, 1.25f);
        EXPECT_TRUE(h.m_HasTDoF);
        EXPECT_FALSE(h.m_HasLeftHand);
        // After a read the pointer alone does not tell whether there is a hand; m_HasLeftHand
        // does. The root-motion skeleton likewise comes back as an empty record instead of null.
        ASSERT_FALSE(h.m_LeftHand.IsNull()) << "a missing hand is written as a default one";
        EXPECT_EQ(h.m_LeftHand->m_HandBoneIndex[0], -1);
        EXPECT_EQ(h.m_ColliderArray[0].m_MaxLimitY, 30.0f);
        EXPECT_EQ(h.m_Handles[0].m_ParentHumanIndex, uint32_t(human::kHead));
        EXPECT_EQ(c.m_RootMotionBoneIndex, -1);
        // Nothing was rebuilt: the stored version is the current one.
        EXPECT_EQ(c.m_RootMotionSkeleton->m_Count, 0u);
    }
    const TypeTree tree = BuildTree(in);
    // One above the versions 1 and 2 that OldAvatar writes; reading this one must trigger no
    // rebuild.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "m_Blob")->m_Version, 3);
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "m_Blob.m_Human.data.m_HumanBoneIndex").Type(), "staticvector");
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "m_Blob.m_Human.data.m_HasTDoF")->m_MetaFlag & kAlignBytesFlag);
}

TEST(KinetraAvatarConstant, OlderLayoutsAreReadUnderTheirFormerNamesAndRebuilt)
{
    memory::ChainedAllocator arena(4096);
    AvatarConstant* humanoid = MakeHumanoid(arena);
    AvatarConstant* generic = MakeGeneric(arena);

    // Version 1 with a root-motion bone: a full copy of the avatar skeleton
    // with an identity index.
    {
        BlobAsset<AvatarConstant> out;
        // Version 1 has no field for the two-bone root-motion skeleton that MakeGeneric made, so
        // it is lost on writing. The rebuild can only take the whole avatar skeleton, which gives
        // five nodes, an index of 0 to 4 and the avatar's pose.
        ReadOld<1>(out, *generic, 1);
        ASSERT_TRUE(out.sound);
        const AvatarConstant& c = *out.root;
        ASSERT_EQ(c.m_AvatarSkeleton->m_Count, 5u) << "read under the former name m_Skeleton";
        EXPECT_EQ(c.m_AvatarSkeletonPose->m_Count, 5u) << "read under the former name m_SkeletonPose";
        ASSERT_FALSE(c.m_RootMotionSkeleton.IsNull());
        EXPECT_EQ(c.m_RootMotionSkeleton->m_Count, 5u);
        EXPECT_EQ(c.m_RootMotionSkeleton->m_ID[3], c.m_AvatarSkeleton->m_ID[3]);
        ASSERT_EQ(c.m_RootMotionSkeletonIndexCount, 5u);
        EXPECT_EQ(c.m_RootMotionSkeletonIndexArray[4], 4);
        EXPECT_TRUE(Near4(c.m_RootMotionSkeletonPose->m_X[1].t, float4(0, 1, 0, 0), 0));
    }
    // Version 1 without one: nothing to build.
    {
        BlobAsset<AvatarConstant> out;
        // With a bone index of -1 the rebuild is skipped. The version 1 data holds no such field
        // either, so the pointer stays null.
        ReadOld<1>(out, *generic, -1);
        EXPECT_TRUE(out.root->m_RootMotionSkeleton.IsNull());
        EXPECT_EQ(out.root->m_RootMotionSkeletonIndexCount, 0u);
    }
    // Version 2 humanoid: the reverse index is made from the stored one.
    {
        BlobAsset<AvatarConstant> out;
        // Here only the forward index 1, 2, 3, -1 is stored. Inverting it gives one entry for each
        // of the five avatar nodes: node 1 leads to human bone 0, and Tail to -1.
        ReadOld<2>(out, *humanoid, -1);
        ASSERT_TRUE(out.sound);
        ASSERT_EQ(out.root->m_HumanSkeletonReverseIndexCount, 5u);
        EXPECT_EQ(out.root->m_HumanSkeletonReverseIndexArray[1], 0);
        EXPECT_EQ(out.root->m_HumanSkeletonReverseIndexArray[4], -1);
        EXPECT_EQ(out.root->m_RootMotionSkeletonIndexCount, 0u) << "version 2 builds no root-motion copy";
    }
}

TEST(KinetraAvatarConstant, AnAvatarWhoseIndicesLeaveItsArraysIsRefused)
{
    struct Case
    {
        const char* name;
        void (*damage)(AvatarConstant&);
    };
    // Most rows go just one past a limit: 4 human nodes, 1 collider, 24 human bones, 5 avatar
    // nodes. The others shorten a count so that it no longer agrees with its skeleton, or make
    // node 3 its own parent, which breaks the rule that a parent comes before its child.
    const Case cases[] = {
        {"human bone beyond the human skeleton", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[7] = 4; }},
        {"collider index beyond the colliders", [](AvatarConstant& c) { c.m_Human->m_ColliderIndex[1] = 1; }},
        {"handle on no human bone", [](AvatarConstant& c) { c.m_Human->m_Handles[0].m_ParentHumanIndex = 24; }},
        {"human index beyond the avatar", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[3] = 5; }},
        {"reverse index beyond the human", [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexArray[0] = 4; }},
        {"reverse index of another length", [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexCount = 4; }},
        {"pose shorter than its skeleton", [](AvatarConstant& c) { c.m_DefaultPose->m_Count = 2; }},
        {"human pose shorter than its skeleton", [](AvatarConstant& c) { c.m_Human->m_SkeletonPose->m_Count = 0; }},
        {"root-motion bone beyond the avatar", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 5; }},
        {"a second parentless skeleton order", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[3].m_ParentId = 3; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (ReadKind kind : {ReadKind::kBinary, ReadKind::kSwapped, ReadKind::kTypeChecked})
        {
            SCOPED_TRACE(ReadKindName(kind));
            BlobAsset<AvatarConstant> in;
            // Built anew for each read, because the damage is done in place.
            in.root = MakeHumanoid(in.arena);
            c.damage(*in.root);
            // Checked in memory first, so the damage is known to be caught before any reading
            // takes place.
            EXPECT_FALSE(CheckConstant(*in.root));
            // Opened just before the read and for each one anew, so the count of 1 below belongs
            // to this read alone.
            velto::test::ScopedLogCapture log;
            BlobAsset<AvatarConstant> out;
            RoundTrip(in, out, kind);
            EXPECT_FALSE(out.sound);
            EXPECT_EQ(log.Count("is damaged"), 1u);
            // A refused read still leaves a root, but an empty one, so code that uses it meets an
            // avatar without a skeleton and not a half-read one.
            EXPECT_FALSE(IsHumanoid(*out.root));
            EXPECT_TRUE(out.root->m_AvatarSkeleton.IsNull());
        }
    }
}
