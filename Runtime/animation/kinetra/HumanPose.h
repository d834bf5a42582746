#pragma once
// Human animation as a character-independent pose: the body root, four IK
// goals, look-at data, 52 body muscles, 20 finger muscles per hand and seven
// translation offsets (orders in HumanNames.h). Clips produce poses, mixers
// and layers combine them with the algebra below, root motion reads and
// mirrors them; the operations with a Human connect a pose with a body.
#include <cstdint>

#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/HumanNames.h"
#include "Runtime/animation/kinetra/Math.h"
#include "Runtime/animation/kinetra/Skeleton.h"

namespace kinetra
{
struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0;
    float m_WeightR = 0;
    float4 m_HintT{0, 0, 0, 0};
    float m_HintWeightT = 0;

    static const char* GetTypeString() { return "HumanGoal"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_X, "m_X");
        t.Transfer(m_WeightT, "m_WeightT");
        t.Transfer(m_WeightR, "m_WeightR");
        t.Transfer(m_HintT, "m_HintT");
        t.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[human::kHandMuscleCount] = {};
    float m_Override = 0;
    float m_CloseOpen = 0;
    float m_InOut = 0;
    float m_Grab = 0;

    static const char* GetTypeString() { return "HandPose"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_GrabX, "m_GrabX");
        blob::TransferStaticArray(t, m_DoFArray, "m_DoFArray");
        t.Transfer(m_Override, "m_Override");
        t.Transfer(m_CloseOpen, "m_CloseOpen");
        t.Transfer(m_InOut, "m_InOut");
        t.Transfer(m_Grab, "m_Grab");
    }
};

struct HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition{0, 0, 0, 0};
    float4 m_LookAtWeight{0, 0, 0, 0};
    HumanGoal m_GoalArray[human::kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[human::kMuscleCount] = {};
    float4 m_TDoFArray[human::kTDoFBoneCount];

    static const char* GetTypeString() { return "HumanPose"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_RootX, "m_RootX");
        t.Transfer(m_LookAtPosition, "m_LookAtPosition");
        t.Transfer(m_LookAtWeight, "m_LookAtWeight");
        blob::TransferStaticArray(t, m_GoalArray, "m_GoalArray");
        t.Transfer(m_LeftHandPose, "m_LeftHandPose");
        t.Transfer(m_RightHandPose, "m_RightHandPose");
        blob::TransferStaticArray(t, m_DoFArray, "m_DoFArray");
        blob::TransferStaticArray(t, m_TDoFArray, "m_TDoFArray");
    }
};

// 66 bits from bit 0 of word0: 0 the root, 1 + m body muscle m, 53 ... 56
// goals 0 ... 3, 57 left-hand fingers, 58 right-hand fingers, 59 ... 65
// translation offsets 0 ... 6.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;

    bool Test(uint32_t bit) const
    {
        const uint32_t w = bit < 32 ? word0 : bit < 64 ? word1 : word2;
        return bit < kBitCount && ((w >> (bit & 31)) & 1u) != 0;
    }
    void Set(uint32_t bit, bool on = true)
    {
        if (bit >= kBitCount)
            return;
        uint32_t& w = bit < 32 ? word0 : bit < 64 ? word1 : word2;
        w = on ? (w | (1u << (bit & 31))) : (w & ~(1u << (bit & 31)));
    }

    static constexpr uint32_t kBitCount = 66;
    static constexpr uint32_t kRootBit = 0;
    static constexpr uint32_t kFirstMuscleBit = 1;
    static constexpr uint32_t kFirstGoalBit = 53;
    static constexpr uint32_t kLeftFingersBit = 57;
    static constexpr uint32_t kRightFingersBit = 58;
    static constexpr uint32_t kFirstTDoFBit = 59;

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(word0, "word0");
        t.Transfer(word1, "word1");
        t.Transfer(word2, "word2");
    }
};

HumanPoseMask HumanPoseMaskFull();
bool HumanPoseMaskLeftFootGoal(const HumanPoseMask& mask);
bool HumanPoseMaskRightFootGoal(const HumanPoseMask& mask);

// Every transform identity; look-at, goal weights, hints, hand values,
// muscles and translations 0.
void HumanPoseInit(HumanPose& pose);
void HandPoseInit(HandPose& hand);
void HandPoseCopyMuscles(const HandPose& source, HandPose& destination);
// Root and goal transforms identity; muscles, fingers, translations 0;
// look-at, goal weights and hints kept.
void HumanPoseReset(HumanPose& pose);
// As Reset with every root and goal rotation (0, 0, 0, 0): the start of a
// weighted sum.
void HumanPoseClear(HumanPose& pose);
// Unless musclesOnly: root and goal transforms; always muscles, finger values
// and translations.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly = false);
// Parts whose bit is set are copied, the others reset.
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
// Resets every part whose bit is clear.
void HumanPoseApplyMask(HumanPose& pose, const HumanPoseMask& mask);

// The algebra: the same rule for the root and the four goal transforms;
// muscles, finger values and translations value by value; look-at, goal
// weights and hints untouched. out may be one of the inputs.
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseSubtract(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseScale(HumanPose& out, const HumanPose& a, float w);
void HumanPoseWeightedAdd(HumanPose& sum, const HumanPose& a, float w);
// Fills the weight missing below 1 with the identity rotation, then
// normalises every root and goal rotation.
void HumanPoseNormalizeSum(HumanPose& sum, float weightSum);
void HumanPoseBlend(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w);
void HumanPoseAddMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w);
// Mirrors in place, x becoming -x; twice restores the pose.
void HumanPoseMirror(HumanPose& pose);

// Moves the muscles of absent neck, chest and shoulders onto their
// neighbours.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
// The local rotation of every present body and finger bone from its muscles
// (bones without a muscle on an axis take 0 there).
void SetHumanBonesFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local);
// normalise(q * m_PostQ) of the node's joint frame (identity without one).
float4 JointFrameRotation(const Human& human, int32_t node, const float4& q);
float4 InverseJointFrameRotation(const Human& human, int32_t node, const float4& q);
// Where bone b's mass sits in the global pose of the human skeleton. Bones
// the formula needs but the human lacks count as the origin.
float4 BoneMassPoint(const Human& human, const SkeletonPose& global, int32_t bone);
// The mass-weighted mean of the present bones' mass points (the origin when
// their masses add up to 0).
float4 HumanCenterOfMass(const Human& human, const SkeletonPose& global);
// The body frame (up from the hips' to the arms' middle, side from left to
// right) relative to the human's root rotation.
float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global);
// The elbow of a hand goal, the knee of a foot goal moved down along the
// foot's joint-frame y axis.
float4 GoalHintPosition(const Human& human, const SkeletonPose& global, int32_t goal);
} // namespace kinetra
