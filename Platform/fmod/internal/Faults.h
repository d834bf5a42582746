#pragma once
// The armed failures of FMODTesting.h, as the library's calls consult them.
#include "Platform/fmod/FMODTesting.h"

namespace FMOD::detail
{
// True (with the armed result) when this call of the point is to fail.
bool TakeFault(testing::FaultPoint point, FMOD_RESULT& result);
// The simulated driver list of the no-sound and WAV outputs.
int SimulatedDriverCount();
FMOD_SPEAKERMODE SimulatedSpeakerMode();
} // namespace FMOD::detail
