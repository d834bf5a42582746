// SampleModule.Frames: the native side of its internal call.
#include "Runtime/Mono/InternalCallRegistry.h"
#include "core/base/Service.h"
#include "tests/sample-module/SampleModule.h"

namespace
{
int32_t SampleFrames_CUSTOM_GetSteps()
{
    const SampleFrames* frames = Service<const SampleFrames>::Get();
    // Reads 0 while no SampleFrames service is set, so the managed call has an answer before
    // RegisterSampleModule.
    return frames != nullptr ? frames->steps() : 0;
}
} // namespace

void RegisterSampleBindings()
{
    // The name here carries no parameter list, while the managed side asks with "()".
    static const InternalCallEntry kCalls[] = {
        {"SampleModule.Frames::GetSteps", &SampleFrames_CUSTOM_GetSteps},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
