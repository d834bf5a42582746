// Avatars read from arbitrary bytes (seeded by the writer with both byte
// orders, with and without type trees): reading must fail cleanly or give an
// avatar whose constant is sound after the consistency repair, and a
// humanoid one must go through a frame of retargeting, IK and the copy into
// its skeleton.
#include "Runtime/animation/Avatar.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/AvatarEvaluation.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>

namespace
{
using transfer_read::Require;

void CheckAvatar(Object& object)
{
    Avatar* avatar = dynamic_instanceid_cast<Avatar>(&object);
    if (avatar == nullptr)
        return;
    avatar->CheckConsistency();
    const kinetra::AvatarConstant* constant = avatar->GetAsset();
    if (constant == nullptr)
        return;
    Require(kinetra::CheckConstant(*constant));
    if (!avatar->IsHuman())
        return;
    kinetra::memory::ChainedAllocator arena(4096);
    kinetra::AvatarInput* input = kinetra::CreateAvatarInput(arena);
    kinetra::AvatarMemory* memory = kinetra::CreateAvatarMemory(arena);
    kinetra::AvatarWorkspace* workspace = kinetra::CreateAvatarWorkspace(*constant, true, true, arena);
    kinetra::AvatarOutput* output = kinetra::CreateAvatarOutput(*constant, arena);
    if (!input || !memory || !workspace || !output)
        return;
    input->m_IKOnFeet = true;
    input->m_StabilizeFeet = true;
    input->m_DeltaTime = 0.02f;
    for (int frame = 0; frame < 2; ++frame)
    {
        workspace->m_HumanPose->m_DoFArray[frame] = 0.5f;
        kinetra::EvaluateAvatarRootMotion(*constant, *input, *memory, *output, *workspace);
        kinetra::MoveAvatarRoot(*constant, *input, *workspace, *memory, *output);
        kinetra::RetargetAvatarPose(*constant, *input, *workspace, *memory, *output, frame == 0);
        workspace->m_SecondHumanPose->m_GoalArray[2].m_WeightT = 1;
        workspace->m_SecondHumanPose->m_LookAtWeight = kinetra::float4(0.5f, 1, 1, 1);
        kinetra::EvaluateAvatarIK(*constant, *input, *workspace, *memory, *output, true);
        kinetra::CopyHumanToAvatarSkeleton(*constant, *input, *workspace, *memory, *output);
        memory->m_FirstEval = false;
    }
}

bool IsAvatar(ClassID id)
{
    return id == kClassAvatar;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    transfer_read::ReadEachObject(data, size, 8, &IsAvatar, &CheckAvatar);
    return 0;
}
