// Skeletons and poses: the transform product, local to global over small
// hierarchies, copies, lookups and the index arrays between skeletons.
#include "Runtime/animation/kinetra/Skeleton.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kinetra;
using kinetra::memory::KinetraAllocator;
using databuild::BoneDescription;
using databuild::MakeXform;
using kinetra_test::Near4;
using kinetra_test::NearRotation;

namespace
{
constexpr float kHalfPi = 1.5707963f;

// The global transform computed bone by bone from the formulas, as a check
// independent of the runtime's walk: a point p of bone i maps to the root
// frame through every ancestor.
float4 GlobalPoint(const std::vector<BoneDescription>& bones, int32_t i, float4 p)
{
    // Goes from the bone up to the root, applying the bone's own transform first and each parent's
    // after it. A parent of -1 ends the loop.
    for (int32_t b = i; b >= 0; b = bones[b].parent)
        p = XformApply(bones[b].local, p);
    return p;
}
} // namespace

TEST(KinetraXform, ProductComposesTranslationRotationAndScale)
{
    // a = (t (1, 2, 3), 90 degrees about z), b = (t (1, 0, 0), 90 degrees about x).
    const xform a = MakeXform(1, 2, 3, 0, 0, 1, kHalfPi);
    const xform b = MakeXform(1, 0, 0, 1, 0, 0, kHalfPi);
    const xform r = XformMul(a, b);
    // The rotation of a turns b's translation (1, 0, 0) into (0, 1, 0), and adding a's (1, 2, 3)
    // gives (1, 3, 3).
    EXPECT_TRUE(Near4(r.t, float4(1, 3, 3, 0)));
    EXPECT_TRUE(NearRotation(r.q, float4(0.5f, 0.5f, 0.5f, 0.5f)));
    EXPECT_NEAR(Dot4(r.q, r.q), 1.0f, 1e-6f);

    // The parent's scale acts on the child's translation, 2 * (1, 1, 0) = (2, 2, 0), and the
    // scales multiply to 2 * 3 = 6. The w of the scale stays 1.
    const xform scaled = XformMul(MakeXform(0, 0, 0, 0, 0, 1, 0, 2), MakeXform(1, 1, 0, 0, 0, 1, 0, 3));
    EXPECT_TRUE(Near4(scaled.t, float4(2, 2, 0, 0)));
    EXPECT_TRUE(Near4(scaled.s, float4(6, 6, 6, 1)));
    // Normalising a zero rotation gives the identity, not NaN.
    EXPECT_TRUE(Near4(QuatNormalize(float4(0, 0, 0, 0)), QuatIdentity()));
}

TEST(KinetraSkeletonPose, LocalToGlobalMatchesTheChainOfParentTransforms)
{
    struct Case
    {
        const char* name;
        std::vector<BoneDescription> bones;
    };
    // Each list names a parent by its index and puts it before its children. The shapes add one
    // difficulty at a time: a lone root, a deep chain, siblings with their own children, and
    // scales on the way down.
    const Case cases[] = {
        {"single root", {{"Root", -1, MakeXform(1, 2, 3, 0, 1, 0, 0.3f, 2)}}},
        {"chain",
         {{"Root", -1, MakeXform(0, 1, 0)},
          {"A", 0, MakeXform(1, 0, 0, 0, 0, 1, kHalfPi)},
          {"B", 1, MakeXform(1, 0, 0, 1, 0, 0, 0.7f)},
          {"C", 2, MakeXform(0, 0, 2, 0, 1, 0, -1.2f)}}},
        {"branches",
         {{"Root", -1, MakeXform(0, 0, 0, 0, 1, 0, 0.5f)},
          {"Left", 0, MakeXform(-1, 0, 0, 0, 0, 1, 0.4f)},
          {"Right", 0, MakeXform(1, 0, 0, 0, 0, 1, -0.4f)},
          {"LeftTip", 1, MakeXform(0, -1, 0, 1, 1, 0, 1.0f)},
          {"RightTip", 2, MakeXform(0, -1, 0)}}},
        {"scaled parents",
         {{"Root", -1, MakeXform(0, 0, 0, 0, 0, 1, 0, 2)},
          {"A", 0, MakeXform(1, 0, 0, 0, 0, 1, kHalfPi, 0.5f)},
          {"B", 1, MakeXform(0, 3, 0, 1, 0, 0, 0.2f, 3)}}},
    };
    KinetraAllocator allocator(kMemAnimation);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Skeleton* skeleton = databuild::BuildSkeleton(c.bones, allocator);
        SkeletonPose* local = databuild::BuildLocalPose(c.bones, *skeleton, allocator);
        SkeletonPose* global = CreateSkeletonPose(skeleton, allocator);
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
        for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        {
            SCOPED_TRACE(c.bones[i].name);
            // The origin shows only errors in translation. The other two points also catch a wrong
            // rotation or scale, without comparing quaternions whose sign may differ.
            const float4 probes[] = {float4(0, 0, 0, 0), float4(1, 0, 0, 0), float4(0, 1, 2, 0)};
            for (const float4& p : probes)
                EXPECT_TRUE(Near4(XformApply(global->m_X[i], p), GlobalPoint(c.bones, int32_t(i), p), 1e-4f));
            EXPECT_NEAR(Dot4(global->m_X[i].q, global->m_X[i].q), 1.0f, 1e-5f);
        }
        // A root has no parent to combine with, so its global transform must equal the local one
        // exactly, hence the tolerance of 0.
        if (skeleton->m_Count == 1)
        {
            EXPECT_TRUE(Near4(global->m_X[0].t, local->m_X[0].t, 0));
            EXPECT_TRUE(Near4(global->m_X[0].q, local->m_X[0].q, 0));
        }
        DestroySkeletonPose(global, allocator);
        DestroySkeletonPose(local, allocator);
        DestroySkeleton(skeleton, allocator);
    }
}

TEST(KinetraSkeletonPose, CopiesTakeTheCommonPrefixAndIndexedCopiesSkipMissingNodes)
{
    KinetraAllocator allocator(kMemAnimation);
    Skeleton* five = CreateSkeleton(5, 0, allocator);
    Skeleton* three = CreateSkeleton(3, 0, allocator);
    SkeletonPose* a = CreateSkeletonPose(five, allocator);
    SkeletonPose* b = CreateSkeletonPose(three, allocator);
    // The x values 1 to 5 tell which node a copied transform came from. The shorter pose later
    // gets negative ones, which mark what came from it.
    for (uint32_t i = 0; i < 5; ++i)
        a->m_X[i].t = float4(float(i + 1), 0, 0, 0);
    SkeletonPoseCopy(*a, *b);
    EXPECT_EQ(b->m_X[2].t.x, 3.0f);
    for (uint32_t i = 0; i < 3; ++i)
        b->m_X[i].t = float4(-float(i + 1), 0, 0, 0);
    SkeletonPoseCopy(*b, *a);
    EXPECT_EQ(a->m_X[2].t.x, -3.0f);
    EXPECT_EQ(a->m_X[3].t.x, 4.0f) << "beyond the shorter pose nothing changes";

    // Entry i names the node of the target that receives node i of the source. So node 0 goes to
    // node 4, node 1 goes nowhere and node 2 goes to node 0.
    const int32_t index[3] = {4, -1, 0};
    SkeletonPoseCopyByIndex(*b, *a, 3, index);
    EXPECT_EQ(a->m_X[4].t.x, -1.0f);
    EXPECT_EQ(a->m_X[0].t.x, -3.0f);
    // The -2 is left over from the prefix copy above.
    EXPECT_EQ(a->m_X[1].t.x, -2.0f) << "index -1 is skipped";
    DestroySkeletonPose(a, allocator);
    DestroySkeletonPose(b, allocator);
    DestroySkeleton(five, allocator);
    DestroySkeleton(three, allocator);
}

TEST(KinetraSkeleton, IndexArraysMatchNodesByIdentifierFirstWinning)
{
    KinetraAllocator allocator(kMemAnimation);
    // Hips appears twice, at 1 and 3, to pin down which node a lookup returns. The second skeleton
    // has one name that this one lacks.
    const std::vector<BoneDescription> avatar = {{"Root"}, {"Hips", 0}, {"Spine", 1}, {"Hips", 0}, {"Tail", 0}};
    const std::vector<BoneDescription> human = {{"Hips"}, {"Spine", 0}, {"Missing", 1}};
    Skeleton* big = databuild::BuildSkeleton(avatar, allocator);
    Skeleton* small = databuild::BuildSkeleton(human, allocator);
    EXPECT_EQ(SkeletonFindNode(*big, databuild::AnimationNameID("Hips")), 1) << "the first of duplicate identifiers";
    EXPECT_EQ(SkeletonFindNode(*big, databuild::AnimationNameID("Nothing")), -1);

    // One entry for each node of the small skeleton, holding the matching node of the big one or
    // -1.
    int32_t index[3];
    SkeletonBuildIndexArray(index, *small, *big);
    EXPECT_EQ(index[0], 1);
    EXPECT_EQ(index[1], 2);
    EXPECT_EQ(index[2], -1);
    // The reverse array needs one entry for each node of the big skeleton, five here and not
    // three.
    int32_t reverse[5];
    SkeletonBuildReverseIndexArray(reverse, index, *small, *big);
    // Node 3 is the second Hips. The forward array never names it, so it stays at -1, as do Root
    // and Tail, which the small skeleton doesn't have.
    const int32_t expected[5] = {-1, 0, 1, -1, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reverse[i], expected[i]) << i;

    // The target is made with the same node and axes counts, so that the copy has room for every
    // entry.
    Skeleton* copy = CreateSkeleton(big->m_Count, big->m_AxesCount, allocator);
    SkeletonCopy(*big, *copy);
    for (uint32_t i = 0; i < big->m_Count; ++i)
    {
        EXPECT_EQ(copy->m_ID[i], big->m_ID[i]);
        EXPECT_EQ(copy->m_Node[i].m_ParentId, big->m_Node[i].m_ParentId);
    }
    DestroySkeleton(copy, allocator);
    DestroySkeleton(big, allocator);
    DestroySkeleton(small, allocator);
}

TEST(KinetraSkeleton, ASoundSkeletonHasEveryParentBeforeItsChild)
{
    KinetraAllocator allocator(kMemAnimation);
    struct Case
    {
        const char* name;
        std::vector<int32_t> parents;
        std::vector<int32_t> axes;
        bool sound;
    };
    // Each unsound row breaks one rule and keeps the rest, so a failure names the check that is
    // missing. In the second row node 0 is its own parent.
    const Case cases[] = {
        {"chain", {-1, 0, 1}, {-1, 0, -1}, true},
        {"root with a parent", {0, 0}, {-1, -1}, false},
        {"parent after child", {-1, 2, 0}, {-1, -1, -1}, false},
        {"parent below -1", {-1, -5}, {-1, -1}, false},
        {"joint frame outside the axes", {-1, 0}, {-1, 1}, false},
    };
    for (const Case& c : cases)
    {
        // There is one axes entry, so the only axes indices that can pass are -1 for none and 0.
        // The last row's 1 is just past the end.
        Skeleton* s = CreateSkeleton(uint32_t(c.parents.size()), 1, allocator);
        for (size_t i = 0; i < c.parents.size(); ++i)
        {
            s->m_Node[i].m_ParentId = c.parents[i];
            s->m_Node[i].m_AxesId = c.axes[i];
        }
        EXPECT_EQ(CheckConstant(*s), c.sound) << c.name;
        DestroySkeleton(s, allocator);
    }
}
