#pragma once
// The sample module's managed class, SampleModule.Frames of
// "Assembly - SampleModule.dll": managed code reads what the module's step
// counted through its internal call. A program's own class (an
// AMBREL_REGISTER block); an engine module's would be an AMBREL_CLASSES block
// listed by its assembly.
#include "Platform/ambrel/Ambrel.h"

#include <cstdint>

namespace sample_managed
{
struct Frames : ambrel::Object
{
    // The module's step count (internal call).
    static int32_t GetSteps();
};
} // namespace sample_managed
