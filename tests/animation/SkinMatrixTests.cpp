// Skin matrices from an animator's skeleton pose: bones found by path hash on
// the skeleton, R⁻¹ × G × B per bone with the root's scale kept, and the
// job's identity answer when there is no pose.
#include "Runtime/animation/KinetraAnimation.h"
#include "Runtime/animation/kinetra/Skeleton.h"
#include "core/math/Quaternion.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/AnimationBuilders.h"

#include <gtest/gtest.h>

#include <vector>

using databuild::AnimationNameID;
using databuild::BoneDescription;
using databuild::MakeXform;
using kinetra::memory::KinetraAllocator;

namespace
{
constexpr float kHalfPi = 1.5707963f;

Matrix4x4f Trs(const kinetra::xform& x)
{
    Matrix4x4f m;
    m.MakeTranslationRotationScale(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w),
                                   Vector3f(x.s.x, x.s.y, x.s.z));
    return m;
}

// A pose of the given global transforms; stays where it was made.
struct Pose
{
    explicit Pose(const std::vector<kinetra::xform>& nodes) : xforms(nodes)
    {
        pose.m_Count = uint32_t(xforms.size());
        pose.m_X.Set(xforms.data());
    }
    std::vector<kinetra::xform> xforms;
    kinetra::SkeletonPose pose;
};
} // namespace

TEST(SkinMatrices, BonesAreFoundByPathHashAndTheFirstMissingOneStopsTheLookup)
{
    KinetraAllocator allocator(kMemAnimation);
    const std::vector<BoneDescription> bones = {{"Hips"}, {"Hips/Spine", 0}, {"Hips/Spine/Head", 1}};
    kinetra::Skeleton* skeleton = databuild::BuildSkeleton(bones, allocator);
    {
        const uint32_t hashes[] = {AnimationNameID("Hips/Spine/Head"), AnimationNameID("Hips")};
        uint16_t out[2] = {};
        EXPECT_TRUE(FindSkeletonBoneIndices(*skeleton, hashes, 2, out));
        EXPECT_EQ(out[0], 2);
        EXPECT_EQ(out[1], 0);
    }
    {
        const uint32_t hashes[] = {AnimationNameID("Hips/Spine"), AnimationNameID("Hips"), AnimationNameID("Tail"),
                                   AnimationNameID("Hips/Spine/Head")};
        uint16_t out[4] = {7, 7, 7, 7};
        EXPECT_FALSE(FindSkeletonBoneIndices(*skeleton, hashes, 4, out));
        EXPECT_EQ(out[0], 1);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 0xFFFF);
        EXPECT_EQ(out[3], 7) << "the lookup stops at the missing bone";
    }
    kinetra::DestroySkeleton(skeleton, allocator);
}

TEST(SkinMatrices, TheRootsTranslationAndRotationAreTakenOutButItsScaleStays)
{
    // Root at (1, 2, 0), a quarter turn about z, scale 2; a bone beside it.
    const kinetra::xform root = MakeXform(1, 2, 0, 0, 0, 1, kHalfPi, 2);
    const kinetra::xform bone = MakeXform(3, 0, 1, 1, 0, 0, kHalfPi, 0.5f);
    Pose pose({root, bone});
    Matrix4x4f bind;
    bind.MakeTranslation(Vector3f(0, -1, 0));
    const uint16_t indices[] = {0, 1, 1};
    Matrix4x4f out[3];
    ComputeSkinMatricesFromPose(pose.pose, 0, indices, 3, &bind, 1, out);

    Matrix4x4f inverseRoot;
    inverseRoot.MakeInverseTranslationRotation(Vector3f(1, 2, 0), Quaternionf(0, 0, 0.70710678f, 0.70710678f));
    Matrix4x4f scale2;
    scale2.MakeScale(Vector3f(2, 2, 2));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(out[0], scale2 * bind, 1e-5f))
        << "the root bone's matrix keeps the root's scale of 2";
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(out[1], inverseRoot * Trs(bone), 1e-5f))
        << "no bind pose past the bind pose count";
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(out[2], inverseRoot * Trs(bone), 1e-5f));

    // A point of the second bone lands where the pose puts it, relative to
    // the root's position and turn.
    const Vector3f p = out[1].MultiplyPoint3(Vector3f(0, 2, 0));
    const Vector3f world = Trs(bone).MultiplyPoint3(Vector3f(0, 2, 0));
    const Vector3f expected = inverseRoot.MultiplyPoint3(world);
    EXPECT_NEAR(p.x, expected.x, 1e-5f);
    EXPECT_NEAR(p.y, expected.y, 1e-5f);
    EXPECT_NEAR(p.z, expected.z, 1e-5f);
}

TEST(SkinMatrices, NodesOutsideThePoseGiveTheIdentity)
{
    Pose pose({MakeXform(5, 0, 0, 0, 0, 1, 0, 3)});
    const uint16_t indices[] = {0, 4, 0xFFFF};
    Matrix4x4f out[3];
    // The root index is outside too: nothing is taken out.
    ComputeSkinMatricesFromPose(pose.pose, 9, indices, 3, nullptr, 0, out);
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(out[0], Trs(pose.xforms[0]), 1e-6f));
    EXPECT_TRUE(out[1].IsIdentity());
    EXPECT_TRUE(out[2].IsIdentity());
}
