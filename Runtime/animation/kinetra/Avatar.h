#pragma once
// The AvatarConstant: the constant description of one animated character,
// its full transform hierarchy with reference poses, the mapping of that
// hierarchy onto the human body description (Human) when the character is
// humanoid, and the bone that carries root motion when it is not. It lives as
// a blob in the Avatar asset; evaluation reads it and never writes it.
#include <cstdint>

#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/HumanNames.h"
#include "Runtime/animation/kinetra/Math.h"
#include "Runtime/animation/kinetra/Memory.h"
#include "Runtime/animation/kinetra/Skeleton.h"

namespace kinetra
{
// Per finger bone (3 x finger + phalanx): its node in the human skeleton.
struct Hand
{
    int32_t m_HandBoneIndex[human::kHandBoneCount];

    Hand()
    {
        for (auto& i : m_HandBoneIndex)
            i = -1;
    }
    static const char* GetTypeString() { return "Hand"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferStaticArray(t, m_HandBoneIndex, "m_HandBoneIndex");
    }
};

// An attachment point: an offset from a human bone.
struct Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "Handle"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_X, "m_X");
        t.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        t.Transfer(m_ID, "m_ID");
    }
};

// A body collider relative to its bone (shape and motion kinds are kept,
// not interpreted here).
struct Collider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0;
    float m_MaxLimitX = 0;
    float m_MaxLimitY = 0;
    float m_MaxLimitZ = 0;

    static const char* GetTypeString() { return "Collider"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_X, "m_X");
        t.Transfer(m_Type, "m_Type");
        t.Transfer(m_XMotionType, "m_XMotionType");
        t.Transfer(m_YMotionType, "m_YMotionType");
        t.Transfer(m_ZMotionType, "m_ZMotionType");
        t.Transfer(m_MinLimitX, "m_MinLimitX");
        t.Transfer(m_MaxLimitX, "m_MaxLimitX");
        t.Transfer(m_MaxLimitY, "m_MaxLimitY");
        t.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};

// The human body description: the human skeleton with its reference pose,
// where each of the 24 human bones sits in it, the hands, and the body's
// masses, twists and stretches.
struct Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[human::kBoneCount];
    float m_HumanBoneMass[human::kBoneCount];
    int32_t m_ColliderIndex[human::kBoneCount];
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    // Bone indices and collider indices -1; the default masses, which add up
    // to 1.
    Human();
    static const char* GetTypeString() { return "Human"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_RootX, "m_RootX");
        blob::TransferOffsetPtr(t, m_Skeleton, "m_Skeleton");
        blob::TransferOffsetPtr(t, m_SkeletonPose, "m_SkeletonPose");
        blob::TransferOffsetPtr(t, m_LeftHand, "m_LeftHand");
        blob::TransferOffsetPtr(t, m_RightHand, "m_RightHand");
        blob::TransferCount(t, m_HandlesCount);
        blob::TransferArray(t, m_HandlesCount, m_Handles, "m_Handles");
        blob::TransferCount(t, m_ColliderCount);
        blob::TransferArray(t, m_ColliderCount, m_ColliderArray, "m_ColliderArray");
        blob::TransferStaticArray(t, m_HumanBoneIndex, "m_HumanBoneIndex");
        blob::TransferStaticArray(t, m_HumanBoneMass, "m_HumanBoneMass");
        blob::TransferStaticArray(t, m_ColliderIndex, "m_ColliderIndex");
        t.Transfer(m_Scale, "m_Scale");
        t.Transfer(m_ArmTwist, "m_ArmTwist");
        t.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        t.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        t.Transfer(m_LegTwist, "m_LegTwist");
        t.Transfer(m_ArmStretch, "m_ArmStretch");
        t.Transfer(m_LegStretch, "m_LegStretch");
        t.Transfer(m_FeetSpacing, "m_FeetSpacing");
        t.Transfer(m_HasLeftHand, "m_HasLeftHand");
        t.Transfer(m_HasRightHand, "m_HasRightHand");
        t.Transfer(m_HasTDoF, "m_HasTDoF");
        blob::TransferAlign(t);
    }
};

// The default bone masses before they are divided by their sum (82.5).
extern const float kDefaultHumanBoneMass[human::kBoneCount];

struct AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    static constexpr int kVersion = 3;
    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(kVersion);
        blob::TransferOffsetPtr(t, m_AvatarSkeleton, "m_AvatarSkeleton");
        blob::TransferOffsetPtr(t, m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        blob::TransferOffsetPtr(t, m_DefaultPose, "m_DefaultPose");
        blob::TransferCount(t, m_SkeletonNameIDCount);
        blob::TransferArray(t, m_SkeletonNameIDCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        blob::TransferOffsetPtr(t, m_Human, "m_Human");
        blob::TransferCount(t, m_HumanSkeletonIndexCount);
        blob::TransferArray(t, m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        blob::TransferCount(t, m_HumanSkeletonReverseIndexCount);
        blob::TransferArray(t, m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray,
                            "m_HumanSkeletonReverseIndexArray");
        t.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        t.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        blob::TransferOffsetPtr(t, m_RootMotionSkeleton, "m_RootMotionSkeleton");
        blob::TransferOffsetPtr(t, m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        blob::TransferCount(t, m_RootMotionSkeletonIndexCount);
        blob::TransferArray(t, m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray,
                            "m_RootMotionSkeletonIndexArray");
        blob::TransferAlign(t);
        if constexpr (blob::kIsTypeCheckedRead<TF>)
        {
            if (t.IsStoredVersionAtMost(kVersion - 1))
                UpgradeFromStoredVersion(t.IsStoredVersionAtMost(1), blob::TransferAllocator(t));
        }
    }

    // The rebuilds after reading an older layout: version 1 had no root-motion
    // skeleton, version 2 no reverse human index.
    void UpgradeFromStoredVersion(bool versionOne, memory::Allocator* allocator);
};

// Points the constant members at the given records (they stay the caller's)
// and builds the index arrays: human to avatar skeleton and back when there
// is a human, root-motion skeleton to avatar skeleton when there is not but a
// root-motion bone is named. Every pointer may be null.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose,
                                     SkeletonPose* defaultPose, Human* human, Skeleton* rootMotionSkeleton,
                                     int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     memory::Allocator& allocator);
// Frees the three index arrays and the record; the skeletons, poses and the
// human are the caller's.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

// A human with a skeleton of at least one node.
bool IsHumanoid(const AvatarConstant& constant);
bool HasRootMotionBone(const AvatarConstant& constant);

// Whether every index of the constant lies inside the arrays it names: node
// parents and joint frames, poses as long as their skeletons (avatar poses
// may be empty, as a pose not given is written), the index and reverse-index
// arrays, the human bone, finger bone and collider tables, the root-motion
// bone.
bool CheckConstant(const Human& human);
bool CheckConstant(const AvatarConstant& constant);
} // namespace kinetra
