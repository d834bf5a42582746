#pragma once
// The per-animator records of an avatar and the steps that run on them each
// frame after the playable graph has filled the workspace: root motion with
// the foot pivot, moving the avatar root, retargeting with foot
// stabilisation, IK, and the copy of the human skeleton into the avatar
// skeleton pose. The animator decides when each runs; every step but
// MoveAvatarRoot returns at once for a non-humanoid avatar.
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/ClipEvaluation.h"
#include "Runtime/animation/kinetra/HumanPose.h"
#include "Runtime/animation/kinetra/Math.h"
#include "Runtime/animation/kinetra/Memory.h"
#include "Runtime/animation/kinetra/Skeleton.h"
#include "Runtime/animation/kinetra/ValueArray.h"

#include <cstdint>

namespace kinetra
{
struct AvatarInput
{
    float m_DeltaTime = 0;
    int32_t m_AnimatorWord = -1; // the animator's own
    float m_AnimatorTimes[2] = {1.0f, 1.0f};
    bool m_StabilizeFeet = false;
    bool m_SuppressFirstPose = false;
    bool m_LinearVelocityBlending = false;
    bool m_IKOnFeet = false;
};

struct alignas(16) AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot{0, 0, 0, 0};
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;

    static const char* GetTypeString() { return "AvatarMemory"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(m_AvatarX, "m_AvatarX");
        t.Transfer(m_LeftFootX, "m_LeftFootX");
        t.Transfer(m_RightFootX, "m_RightFootX");
        t.Transfer(m_Pivot, "m_Pivot");
        t.Transfer(m_PivotWeight, "m_PivotWeight");
        t.Transfer(m_FirstEval, "m_FirstEval");
        t.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
        blob::TransferAlign(t);
    }
};

struct AvatarWorkspace
{
    ValueArray* m_Values = nullptr;        // attached by the animator
    ValueArrayMask* m_ValueMask = nullptr; // attached by the animator
    SkeletonPose* m_SkeletonPose = nullptr;
    ClipMotionResult* m_MotionResult = nullptr;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_SecondHumanPose = nullptr; // avatar space: goals, look-at, IK
};

struct alignas(16) AvatarOutput
{
    SkeletonPose* m_LocalPose = nullptr; // human skeleton
    SkeletonPose* m_GlobalPose = nullptr;
    SkeletonPose* m_ScratchPose = nullptr;
    xform m_RootX;
    bool m_Retarget = false;
    bool m_IKPass = false;
    bool m_Write = false;
};

struct EvaluationOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    ClipMotionResult* m_MotionResult = nullptr;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_SecondHumanPose = nullptr;
};

AvatarInput* CreateAvatarInput(memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, bool hasTransformHierarchy, bool applyRootMotion,
                                       memory::Allocator& allocator);
// Frees the attached values and mask too.
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

EvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant* values, bool motion, bool human, bool noSecondPose,
                                         memory::Allocator& allocator);
void DestroyEvaluationOutput(EvaluationOutput* output, memory::Allocator& allocator);
void CopyEvaluationOutput(const EvaluationOutput& source, EvaluationOutput& destination, bool rootMotion, bool human,
                          const HumanPoseMask& mask);

// The avatar root transform, X * (S t, q, s) (S the human scale).
xform AvatarMul(const xform& x, const xform& delta, float scale);

void EvaluateAvatarRootMotion(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                              AvatarOutput& output, AvatarWorkspace& workspace);
void MoveAvatarRoot(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                    AvatarMemory& memory, AvatarOutput& output);
void RetargetAvatarPose(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                        AvatarMemory& memory, AvatarOutput& output, bool singleLayer);
// foot 0 left, 1 right.
void StabilizeFootGoal(int32_t foot, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                       AvatarOutput& output, AvatarWorkspace& workspace);
void EvaluateAvatarIK(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                      AvatarMemory& memory, AvatarOutput& output, bool retarget);
void CopyHumanToAvatarSkeleton(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                               AvatarMemory& memory, AvatarOutput& output);
} // namespace kinetra
