// Animator components read from arbitrary bytes (seeded by the writer with
// both byte orders, with and without type trees): whatever the modes and
// references read, the component must load, answer its parameter calls
// with a result code, change visibility and release everything.
#include "Runtime/animation/Animator.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>
#include <vector>

namespace
{
using transfer_read::Require;

void CheckAnimator(Object& object)
{
    Animator* animator = dynamic_instanceid_cast<Animator>(&object);
    if (animator == nullptr)
        return;
    animator->PostLoad(0);
    const uint32_t id = Animator::StringToHash("Speed");
    const uint32_t codes[] = {animator->SetFloatID(id, 1), animator->SetBoolID(id, true), animator->SetTriggerID(id)};
    for (uint32_t code : codes)
        Require(code == 0 || code == Animator::kParameterNoGraph || (code & ~31u) == 0);
    bool value = true;
    animator->GetBoolID(id, value);
    std::vector<AnimatorClipInfoRecord> clips;
    animator->GetCurrentClipInfo(0, clips);
    animator->SetVisible(true);
    animator->SetVisible(false);
    animator->ClearBindings();
    Require(!animator->IsBound());
}

bool IsAnimator(ClassID id)
{
    return id == kClassAnimator;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    transfer_read::ReadEachObject(data, size, 8, &IsAnimator, &CheckAnimator);
    return 0;
}
