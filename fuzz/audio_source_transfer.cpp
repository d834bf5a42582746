// The stored forms of the audio source (current, and the version-1 and
// version-2 forms it converts) and of the listener, read from arbitrary bytes
// (seeded by the writer with both byte orders, with and without type trees):
// reading must fail cleanly or give a source whose repairs leave every
// setting in range and every curve with a key, and whose curves can be read.
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <cstdint>

namespace
{
using transfer_read::Require;

void CheckRepaired(Object& object)
{
    object.CheckConsistency();
    AudioSource* source = dynamic_instanceid_cast<AudioSource>(&object);
    if (source == nullptr)
        return;
    Require(source->GetVolume() >= 0.0f && source->GetVolume() <= 1.0f);
    Require(source->GetPitch() >= -3.0f && source->GetPitch() <= 3.0f);
    Require(source->GetPriority() >= 0 && source->GetPriority() <= 256);
    Require(source->GetDopplerLevel() >= 0.0f && source->GetDopplerLevel() <= 5.0f);
    Require(source->GetMinDistance() >= 0.0f);
    Require(source->GetMaxDistance() >= source->GetMinDistance());
    for (int i = 0; i < AudioSource::kCurveCount; ++i)
    {
        Require(source->GetCustomCurve(i).GetKeyCount() >= 1);
        for (const float d : {0.0f, 1.0f, source->GetMaxDistance() * 0.5f})
            (void)source->GetCurveValue(i, d);
    }
    const float gain = source->GetAttenuation();
    Require(!(gain < 0.0f) && !(gain > 1.0f));
}

bool IsAudioComponent(ClassID id)
{
    return id == kClassAudioSource || id == kClassAudioListener;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    transfer_read::ReadEachObject(data, size, 16, &IsAudioComponent, &CheckRepaired);
    return 0;
}
