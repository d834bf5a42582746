// Human poses: masks and masked copies, the pose algebra, mirroring, and the
// operations that read a pose or a body through a Human.
#include "Runtime/animation/kinetra/HumanPose.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kinetra;
using databuild::MakeXform;
using kinetra::memory::KinetraAllocator;
using kinetra_test::Near4;
using kinetra_test::NearRotation;

namespace
{
constexpr float kHalfPi = 1.5707963f;

// A pose with a distinct value in every part the operations touch.
HumanPose Sample(float k = 1)
{
    // The factor k scales the muscles, fingers and root rotation, so Sample(1) and Sample(2)
    // differ there. Goal weights, hints and the look-at weight don't depend on k, and neither do y
    // and z of the root position.
    HumanPose p;
    p.m_RootX = MakeXform(1 * k, 2, 3, 0, 1, 0, 0.3f * k);
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        p.m_GoalArray[g].m_X = MakeXform(float(g), k, 0, 1, 0, float(g), 0.2f * float(g + 1));
        p.m_GoalArray[g].m_WeightT = 0.5f;
        p.m_GoalArray[g].m_HintT = float4(1, 1, 1, 0);
    }
    for (int m = 0; m < human::kMuscleCount; ++m)
        p.m_DoFArray[m] = k * 0.01f * float(m + 1);
    for (int m = 0; m < human::kHandMuscleCount; ++m)
    {
        p.m_LeftHandPose.m_DoFArray[m] = k * 0.02f * float(m);
        p.m_RightHandPose.m_DoFArray[m] = -k * 0.03f * float(m);
    }
    for (int i = 0; i < human::kTDoFBoneCount; ++i)
        p.m_TDoFArray[i] = float4(k * float(i), 0.5f, -0.25f * float(i), 0);
    p.m_LookAtWeight = float4(0.1f, 0.2f, 0.3f, 0.4f);
    return p;
}

bool SamePose(const HumanPose& a, const HumanPose& b, float tolerance = 1e-5f)
{
    // Scales, weights, hints and the look-at fields are not compared, so tests that care about
    // them check them separately. A tolerance of 0 asks for exact equality.
    bool same = Near4(a.m_RootX.t, b.m_RootX.t, tolerance) && NearRotation(a.m_RootX.q, b.m_RootX.q, tolerance);
    for (int g = 0; g < human::kGoalCount; ++g)
        same = same && Near4(a.m_GoalArray[g].m_X.t, b.m_GoalArray[g].m_X.t, tolerance) &&
               NearRotation(a.m_GoalArray[g].m_X.q, b.m_GoalArray[g].m_X.q, tolerance);
    for (int m = 0; m < human::kMuscleCount; ++m)
        same = same && std::abs(a.m_DoFArray[m] - b.m_DoFArray[m]) <= tolerance;
    for (int m = 0; m < human::kHandMuscleCount; ++m)
        same = same && std::abs(a.m_LeftHandPose.m_DoFArray[m] - b.m_LeftHandPose.m_DoFArray[m]) <= tolerance &&
               std::abs(a.m_RightHandPose.m_DoFArray[m] - b.m_RightHandPose.m_DoFArray[m]) <= tolerance;
    for (int i = 0; i < human::kTDoFBoneCount; ++i)
        same = same && Near4(a.m_TDoFArray[i], b.m_TDoFArray[i], tolerance);
    return same;
}

// A human with all 24 bones, each its own node under the hips, at the given
// global positions.
struct FullHuman
{
    KinetraAllocator allocator{kMemAnimation};
    Human* human = nullptr;
    SkeletonPose* global = nullptr;

    FullHuman()
    {
        std::vector<databuild::BoneDescription> bones;
        std::vector<int32_t> boneOf;
        for (int b = 0; b < human::kBoneCount; ++b)
        {
            // Bones are added in numbering order, so the node index equals the bone number. Place
            // and the tests rely on this when they index the global pose by bone.
            bones.push_back({human::HumanBoneName(b), b == 0 ? -1 : 0});
            boneOf.push_back(b);
        }
        human = databuild::BuildHuman(bones, boneOf, allocator);
        global = CreateSkeletonPose(human->m_Skeleton.Get(), allocator);
    }
    ~FullHuman()
    {
        // The poses and the skeleton are released before the human, because the human holds the
        // pointers to its own two.
        DestroySkeletonPose(global, allocator);
        DestroySkeletonPose(human->m_SkeletonPose.Get(), allocator);
        DestroySkeleton(human->m_Skeleton.Get(), allocator);
        memory::Delete(allocator, human);
    }
    // Writes just the global position; the local pose doesn't follow, so this suits functions that
    // read the global pose directly.
    void Place(int bone, float x, float y, float z) { global->m_X[bone].t = float4(x, y, z, 0); }
};
} // namespace

TEST(KinetraHumanPoseMask, BitsCoverRootMusclesGoalsFingersAndTranslations)
{
    const HumanPoseMask full = HumanPoseMaskFull();
    // Bits 64 and 65 are the two lowest of the third word, giving 3. Bit 66 would still fit in
    // that word but lies outside the mask, which the check after the loop confirms.
    EXPECT_EQ(full.word2, 3u);
    for (uint32_t bit = 0; bit < HumanPoseMask::kBitCount; ++bit)
        EXPECT_TRUE(full.Test(bit)) << bit;
    EXPECT_FALSE(full.Test(66));
    HumanPoseMask m;
    m.Set(53);
    EXPECT_TRUE(HumanPoseMaskLeftFootGoal(m));
    EXPECT_FALSE(HumanPoseMaskRightFootGoal(m));
    m.Set(54);
    m.Set(53, false);
    EXPECT_TRUE(HumanPoseMaskRightFootGoal(m));
    // Bit 54 is bit 22 of the second word, and the whole word is compared, so the cleared bit 53
    // must have left nothing behind.
    EXPECT_EQ(m.word1, 1u << (54 - 32));
}

TEST(KinetraHumanPose, InitResetClearAndCopiesTouchTheirPartsOnly)
{
    HumanPose p = Sample();
    // The three calls go from mild to thorough: Reset gives identity transforms and keeps the
    // weights, Clear makes even the quaternions zero, and Init also brings the goal weights to 0
    // and the scales back to 1.
    HumanPoseReset(p);
    EXPECT_TRUE(Near4(p.m_RootX.q, QuatIdentity(), 0));
    EXPECT_EQ(p.m_DoFArray[10], 0.0f);
    EXPECT_EQ(p.m_GoalArray[1].m_WeightT, 0.5f) << "weights are kept";
    EXPECT_TRUE(Near4(p.m_LookAtWeight, float4(0.1f, 0.2f, 0.3f, 0.4f), 0));
    HumanPoseClear(p);
    EXPECT_TRUE(Near4(p.m_GoalArray[3].m_X.q, float4(0, 0, 0, 0), 0));
    HumanPoseInit(p);
    EXPECT_EQ(p.m_GoalArray[1].m_WeightT, 0.0f);
    EXPECT_TRUE(Near4(p.m_RootX.s, float4(1, 1, 1, 1), 0));

    const HumanPose s = Sample(2);
    HumanPose d;
    HumanPoseCopy(d, s, true);
    // The destination starts at its defaults, so a root position that is still zero shows that
    // this form of the copy passed it by.
    EXPECT_TRUE(Near4(d.m_RootX.t, float4(0, 0, 0, 0), 0)) << "muscles only";
    EXPECT_EQ(d.m_DoFArray[51], s.m_DoFArray[51]);
    EXPECT_EQ(d.m_GoalArray[0].m_WeightT, 0.0f) << "weights are never copied";
    HumanPoseCopy(d, s);
    EXPECT_TRUE(SamePose(d, s, 0));

    // Only bit 0: the root, everything else reset.
    HumanPoseMask rootOnly;
    rootOnly.Set(0);
    // Filled with other values first, so that parts outside the mask are seen to be reset and not
    // merely left at a default.
    HumanPose r = Sample(3);
    HumanPoseCopyMasked(r, s, rootOnly);
    EXPECT_TRUE(Near4(r.m_RootX.t, s.m_RootX.t, 0));
    EXPECT_TRUE(Near4(r.m_GoalArray[2].m_X.t, float4(0, 0, 0, 0), 0));
    EXPECT_EQ(r.m_DoFArray[5], 0.0f);
    EXPECT_EQ(r.m_LeftHandPose.m_DoFArray[5], 0.0f);
    EXPECT_TRUE(Near4(r.m_TDoFArray[3], float4(0, 0, 0, 0), 0));
    HumanPose f;
    HumanPoseCopyMasked(f, s, HumanPoseMaskFull());
    EXPECT_TRUE(SamePose(f, s, 0));
    HumanPoseMask fingers;
    fingers.Set(HumanPoseMask::kRightFingersBit);
    fingers.Set(HumanPoseMask::kFirstMuscleBit + 7);
    HumanPose a = s;
    // Works in place: what the mask selects stays as it was, and the rest is zeroed.
    HumanPoseApplyMask(a, fingers);
    EXPECT_EQ(a.m_RightHandPose.m_DoFArray[4], s.m_RightHandPose.m_DoFArray[4]);
    EXPECT_EQ(a.m_LeftHandPose.m_DoFArray[4], 0.0f);
    EXPECT_EQ(a.m_DoFArray[7], s.m_DoFArray[7]);
    EXPECT_EQ(a.m_DoFArray[8], 0.0f);
}

TEST(KinetraHumanPose, AddSubtractAndScaleFollowTheTransformRules)
{
    HumanPose a, b, out;
    a.m_RootX = MakeXform(1, 2, 3, 0, 0, 1, kHalfPi);
    b.m_RootX = MakeXform(1, 0, 0, 1, 0, 0, kHalfPi);
    a.m_DoFArray[3] = 0.25f;
    b.m_DoFArray[3] = 0.5f;
    HumanPoseAdd(out, a, b);
    // The second position is rotated by the first rotation before it is added: (1, 0, 0) turned 90
    // degrees about z is (0, 1, 0), and (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
    EXPECT_TRUE(Near4(out.m_RootX.t, float4(1, 3, 3, 0)));
    // The first rotation stands on the left of the product. With the order reversed, the y
    // component would be -0.5.
    EXPECT_TRUE(NearRotation(out.m_RootX.q, float4(0.5f, 0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(out.m_DoFArray[3], 0.75f);

    // a - a: zero positions, identity rotations, unit scales, zero values.
    const HumanPose s = Sample();
    HumanPoseSubtract(out, s, s);
    HumanPose zero;
    EXPECT_TRUE(SamePose(out, zero));
    EXPECT_TRUE(Near4(out.m_GoalArray[2].m_X.s, float4(1, 1, 1, 1), 0));
    // (a - b) added back onto b gives a (positions and rotations).
    HumanPose d, back;
    const HumanPose t = Sample(2);
    HumanPoseSubtract(d, t, s);
    // The base goes first and the difference second, as rotations don't commute.
    HumanPoseAdd(back, s, d);
    EXPECT_TRUE(SamePose(back, t, 1e-4f));

    HumanPoseScale(out, s, 0);
    EXPECT_TRUE(SamePose(out, zero));
    HumanPoseScale(out, s, 1);
    EXPECT_TRUE(SamePose(out, s));
    EXPECT_TRUE(Near4(out.m_RootX.s, float4(1, 1, 1, 1), 0));
}

TEST(KinetraHumanPose, AWeightedSumFillsTheMissingWeightWithTheIdentity)
{
    HumanPose sum;
    // The sum has to start from zero quaternions; an identity would add a weight of its own to w.
    HumanPoseClear(sum);
    HumanPose a;
    a.m_RootX.q = float4(0, 0, 1, 0);
    a.m_RootX.t = float4(4, 0, 0, 0);
    a.m_DoFArray[0] = 2;
    HumanPoseWeightedAdd(sum, a, 0.5f);
    HumanPose opposite = a;
    opposite.m_RootX.q = float4(0, 0, -1, 0);
    // The weight is 0.25. The rotation is negated to match the sum so far, giving 0.5 + 0.25 =
    // 0.75 instead of 0.25. Positions and muscles add plainly: 4 * 0.75 = 3 and 2 * 0.75 = 1.5.
    HumanPoseWeightedAdd(sum, opposite, -0.25f + 0.5f);
    // Sign-aligned: -q adds like q.
    EXPECT_TRUE(Near4(sum.m_RootX.q, float4(0, 0, 0.75f, 0)));
    EXPECT_TRUE(Near4(sum.m_RootX.t, float4(3, 0, 0, 0)));
    EXPECT_NEAR(sum.m_DoFArray[0], 1.5f, 1e-6f);

    HumanPose quarter;
    quarter.m_RootX.q = float4(0, 0, 0.5f, 0);
    // With a total weight of 0.25, the missing 0.75 goes to w as identity, and (0, 0, 0.5, 0.75)
    // is then normalised to about (0, 0, 0.55, 0.83).
    HumanPoseNormalizeSum(quarter, 0.25f);
    EXPECT_TRUE(Near4(quarter.m_RootX.q, QuatNormalize(float4(0, 0, 0.5f, 0.75f))));
    HumanPose whole;
    whole.m_RootX.q = float4(0, 0, 0.5f, 0);
    // A total above 1 has nothing missing, so the sum is just normalised.
    HumanPoseNormalizeSum(whole, 1.5f);
    EXPECT_TRUE(Near4(whole.m_RootX.q, float4(0, 0, 1, 0)));
}

TEST(KinetraHumanPose, BlendAndAddMaskedChangeOnlyMaskedParts)
{
    const HumanPose s = Sample(2);
    const HumanPose base = Sample(1);
    HumanPoseMask mask;
    mask.Set(0);
    mask.Set(HumanPoseMask::kFirstMuscleBit + 2);
    HumanPose d = base;
    HumanPoseBlend(d, s, mask, 0);
    EXPECT_TRUE(SamePose(d, base, 0)) << "w 0 leaves the destination";
    // A weight of 1 must give the source exactly, hence the tolerance of 0.
    HumanPoseBlend(d, s, mask, 1);
    EXPECT_TRUE(Near4(d.m_RootX.t, s.m_RootX.t, 0));
    EXPECT_EQ(d.m_DoFArray[2], s.m_DoFArray[2]);
    EXPECT_EQ(d.m_DoFArray[3], base.m_DoFArray[3]) << "not masked";
    d = base;
    HumanPoseBlend(d, s, mask, 0.5f);
    // Muscle 2 is 0.03 in the base and 0.06 in the source, so half way is 0.045.
    EXPECT_NEAR(d.m_DoFArray[2], 0.5f * (base.m_DoFArray[2] + s.m_DoFArray[2]), 1e-6f);
    EXPECT_TRUE(Near4(d.m_RootX.t, Lerp(base.m_RootX.t, s.m_RootX.t, 0.5f)));
    EXPECT_TRUE(Near4(d.m_GoalArray[1].m_X.t, base.m_GoalArray[1].m_X.t, 0));

    d = base;
    HumanPose add;
    add.m_RootX = MakeXform(1, 0, 0, 0, 0, 1, 0.6f);
    add.m_DoFArray[2] = 0.4f;
    HumanPoseAddMasked(d, add, mask, 0.5f);
    EXPECT_NEAR(d.m_DoFArray[2], base.m_DoFArray[2] + 0.2f, 1e-6f);
    // Half of the added offset, (0.5, 0, 0), is turned into the frame of the base rotation before
    // it is added.
    EXPECT_TRUE(Near4(d.m_RootX.t, base.m_RootX.t + QuatRotate(base.m_RootX.q, float4(0.5f, 0, 0, 0)), 1e-5f));
    // A part of the rotation: normalise(w xyz, w), composed on the right.
    const float4 part = QuatNormalize(float4(add.m_RootX.q.x * 0.5f, add.m_RootX.q.y * 0.5f,
                                             add.m_RootX.q.z * 0.5f, add.m_RootX.q.w));
    // Scaling xyz and keeping w is close to half the angle but not equal to it: 0.6 radians at
    // weight 0.5 becomes about 0.307, so an expectation of 0.3 would miss the tolerance.
    EXPECT_TRUE(NearRotation(d.m_RootX.q, QuatMul(base.m_RootX.q, part), 1e-5f));
}

TEST(KinetraHumanPose, MirroringTwiceRestoresThePose)
{
    const HumanPose s = Sample(1.5f);
    HumanPose m = s;
    HumanPoseMirror(m);
    // Some muscles change sign and others keep it, while those of the limbs swap sides. The sample
    // has different values left and right, so a missed exchange can't go unnoticed.
    EXPECT_EQ(m.m_DoFArray[1], -s.m_DoFArray[1]);
    EXPECT_EQ(m.m_DoFArray[0], s.m_DoFArray[0]);
    EXPECT_EQ(m.m_DoFArray[18], s.m_DoFArray[26]) << "legs exchange";
    EXPECT_EQ(m.m_DoFArray[43], s.m_DoFArray[34]) << "arms exchange";
    EXPECT_EQ(m.m_LeftHandPose.m_DoFArray[3], s.m_RightHandPose.m_DoFArray[3]);
    EXPECT_EQ(m.m_RootX.t.x, -s.m_RootX.t.x);
    // Goals swap in pairs as well as flipping x: goal 1 sits at x = 1 in the sample, so goal 0
    // ends up at -1.
    EXPECT_EQ(m.m_GoalArray[0].m_X.t.x, -s.m_GoalArray[1].m_X.t.x);
    EXPECT_TRUE(Near4(m.m_TDoFArray[3], float4(-s.m_TDoFArray[4].x, s.m_TDoFArray[4].y, s.m_TDoFArray[4].z, 0)));
    HumanPoseMirror(m);
    EXPECT_TRUE(SamePose(m, s, 1e-5f));
}

TEST(KinetraHuman, MusclesOfMissingBonesFoldOntoTheirNeighbours)
{
    FullHuman full;
    Human& h = *full.human;
    HumanPose p = Sample();
    const HumanPose before = p;
    FoldMissingBoneMuscles(h, p);
    EXPECT_TRUE(SamePose(p, before, 0)) << "every bone present: nothing moves";
    // An index of -1 marks a bone as missing. The first fold changed nothing, so p still equals
    // before at this point.
    h.m_HumanBoneIndex[human::kLeftShoulder] = -1;
    h.m_HumanBoneIndex[human::kNeck] = -1;
    FoldMissingBoneMuscles(h, p);
    // The shoulder's muscles pass on just a share of their value to the upper arm: 0.37 + 0.15 *
    // 0.35 = 0.4225.
    EXPECT_NEAR(p.m_DoFArray[36], before.m_DoFArray[36] + 0.15f * before.m_DoFArray[34], 1e-6f);
    EXPECT_NEAR(p.m_DoFArray[37], before.m_DoFArray[37] + 0.28125f * before.m_DoFArray[35], 1e-6f);
    // The source muscle is emptied after the fold, so its motion isn't counted twice.
    EXPECT_EQ(p.m_DoFArray[34], 0.0f);
    EXPECT_EQ(p.m_DoFArray[35], 0.0f);
    // The neck's value moves over whole: 0.11 + 0.08 = 0.19.
    EXPECT_NEAR(p.m_DoFArray[10], before.m_DoFArray[10] + before.m_DoFArray[7], 1e-6f);
    EXPECT_EQ(p.m_DoFArray[7], 0.0f);
    EXPECT_EQ(p.m_DoFArray[44], before.m_DoFArray[44]) << "the right shoulder is present";
}

TEST(KinetraHuman, CenterOfMassOrientationAndHintsComeFromTheGlobalPose)
{
    FullHuman full;
    Human& h = *full.human;
    // Every bone at one point: every mass point and the centre are there.
    for (int b = 0; b < human::kBoneCount; ++b)
        full.Place(b, 1, 2, 3);
    // A weighted average of equal points is that point only if the weights add up to 1, so this
    // checks their sum without naming them.
    EXPECT_TRUE(Near4(HumanCenterOfMass(h, *full.global), float4(1, 2, 3, 0)));
    h.m_HumanBoneIndex[human::kChest] = -1;
    // Without a chest, the spine's mass point has to come from other bones, which are still at the
    // same place.
    EXPECT_TRUE(Near4(BoneMassPoint(h, *full.global, human::kSpine), float4(1, 2, 3, 0)));
    // The node index equals the bone number here, so this restores the original entry for the
    // checks that follow.
    h.m_HumanBoneIndex[human::kChest] = human::kChest;

    // Legs below the arms, left at -x: the body frame is the root frame.
    full.Place(human::kLeftUpperLeg, -0.1f, 1, 0);
    full.Place(human::kRightUpperLeg, 0.1f, 1, 0);
    full.Place(human::kLeftUpperArm, -0.2f, 1.5f, 0);
    full.Place(human::kRightUpperArm, 0.2f, 1.5f, 0);
    EXPECT_TRUE(NearRotation(HumanBodyOrientation(h, *full.global), QuatIdentity()));
    // The same body turned about y turns the frame with it.
    const float4 turn = MakeXform(0, 0, 0, 0, 1, 0, 0.8f).q;
    // Turning just these four joints is enough, because the orientation is derived from the hips
    // and shoulders of the limbs.
    for (int b : {human::kLeftUpperLeg, human::kRightUpperLeg, human::kLeftUpperArm, human::kRightUpperArm})
        full.global->m_X[b].t = QuatRotate(turn, full.global->m_X[b].t);
    EXPECT_TRUE(NearRotation(HumanBodyOrientation(h, *full.global), turn, 1e-5f));
    // Relative to the human's own root rotation.
    h.m_RootX.q = turn;
    // The body is turned exactly as far as the root, so nothing is left once the root's rotation
    // is taken out.
    EXPECT_TRUE(NearRotation(HumanBodyOrientation(h, *full.global), QuatIdentity(), 1e-5f));

    full.Place(human::kLeftLowerArm, -0.5f, 1.2f, 0.1f);
    // An arm's hint is the elbow itself, while the right leg's hint below, taken with a scale of
    // 2, lies 0.5 under the knee.
    EXPECT_TRUE(Near4(GoalHintPosition(h, *full.global, 2), float4(-0.5f, 1.2f, 0.1f, 0)));
    full.Place(human::kRightLowerLeg, 0.1f, 0.5f, 0.05f);
    h.m_Scale = 2;
    EXPECT_TRUE(Near4(GoalHintPosition(h, *full.global, 1), float4(0.1f, 0.5f - 0.5f, 0.05f, 0)));
    EXPECT_TRUE(Near4(JointFrameRotation(h, 3, turn), turn)) << "no joint frame: the rotation itself";
}
